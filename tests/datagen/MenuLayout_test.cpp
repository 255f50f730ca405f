// The menus of the generated data set at the three screen widths: the items of each menu
// stay apart and on the screen, pictures drawn over the menu backdrop continue it without
// a seam, the help screen's hit areas lie on the buttons it shows, the title leaves room
// for its prompt, and the palette keeps the display's own entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "DataSetTestKit.h"
#include "GameView.h"
#include "graphics/J24Sprite.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "platform/Display.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"

namespace {

// The suite runs once for each of these widths, and ModeOfWidth derives the height, so the screens
// are 640x480, 800x600 and 1024x768.
const u32 Widths[3] = {640, 800, 1024};

// A window procedure that answers 0 to every message; the palette test needs one only to create
// its window.
platform::LResult Quiet(platform::WindowHandle, u32, platform::WParam, platform::LParam) { return 0; }

// Multiplying before dividing keeps the integer arithmetic exact: 800 * 3 / 4 is 600.
datagen::DisplayMode ModeOfWidth(u32 width, u32 pixelMode = 4) { return {width, width * 3 / 4, pixelMode}; }

// The edges count as part of the picture, so two pictures sharing a single column or row overlap:
// spans 10 to 20 and 20 to 30 do, 10 to 20 and 21 to 30 do not.
bool Overlap(const PlacedPicture& a, const PlacedPicture& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Brightness from 0 for black to 1 for white, with red in bits 16 to 23, green in 8 to 15 and blue
// in 0 to 7.
f64 Luma(u32 c) { return (0.299 * ((c >> 16) & 255) + 0.587 * ((c >> 8) & 255) + 0.114 * (c & 255)) / 255.0; }

// Sums the differences of the three channels, from 0 to 765; 0x102030 against 0x0F2232 gives 1 + 2
// + 2 = 5. The casts to signed come before the subtraction, which would otherwise wrap when b is
// the larger.
i32 ChannelDistance(u32 a, u32 b) {
  return std::abs(static_cast<i32>((a >> 16) & 255) - static_cast<i32>((b >> 16) & 255)) +
         std::abs(static_cast<i32>((a >> 8) & 255) - static_cast<i32>((b >> 8) & 255)) +
         std::abs(static_cast<i32>(a & 255) - static_cast<i32>(b & 255));
}

class MenuLayout : public ::testing::TestWithParam<u32> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.ok()) << "no data set at " << GameArchivePath();
    ASSERT_EQ(datagen::PrepareGameLoaders(ModeOfWidth(GetParam())), 1);
  }
  // The caller frees every picture returned. A failed load is still appended, so that index i of
  // the result goes on matching index i of the file list.
  std::vector<PlacedPicture> Load(const std::vector<const char*>& files) {
    std::vector<PlacedPicture> out;
    for (const char* f : files) {
      PlacedPicture p;
      EXPECT_TRUE(LoadPlacedPicture(*FindMenuPicture(f), &p)) << f;
      out.push_back(p);
    }
    return out;
  }
  MountedDataSet data_;
};

TEST_P(MenuLayout, ItemsOfEachMenuStayApart) {
  // Each inner list is one menu. Pictures are compared only within their own list, so items of
  // different menus may share a place.
  const std::vector<std::vector<const char*>> menus = {
      {"RES\\UI\\MMCONT.J24", "RES\\UI\\MMNEW.J24", "RES\\UI\\MMOPT.J24", "RES\\UI\\MMHSC.J24", "RES\\UI\\MMHE.J24",
       "RES\\UI\\MMAB.J24", "RES\\UI\\MMMORE.J24", "RES\\UI\\MMQU.J24"},
      {"RES\\UI\\PMTIT.J24", "RES\\UI\\PMRET.J24", "RES\\UI\\PMOPT.J24", "RES\\UI\\PMQM.J24", "RES\\UI\\PMQW.J24"},
      {"RES\\UI\\SELECTM.J24", "RES\\UI\\MISSION1.J24", "RES\\UI\\MISSION2.J24", "RES\\UI\\MISSION3.J24",
       "RES\\UI\\MISSION4.J24", "RES\\UI\\MISSION5.J24", "RES\\UI\\MISSION6.J24", "RES\\UI\\SKILL.J24", "RES\\UI\\SKILL0.J24",
       "RES\\UI\\SKILL1.J24", "RES\\UI\\SKILL2.J24", "RES\\UI\\SELHELP.J24", "RES\\UI\\PLAYBUT.J24"}};
  for (const auto& menu : menus) {
    std::vector<PlacedPicture> items = Load(menu);
    for (size_t i = 0; i < items.size(); ++i) {
      for (size_t j = i + 1; j < items.size(); ++j) {
        EXPECT_FALSE(Overlap(items[i], items[j])) << menu[i] << " and " << menu[j] << " at width " << GetParam();
      }
    }
    for (PlacedPicture& p : items) FreePlacedPicture(&p);
  }
}

// Pictures drawn over the menu backdrop or the start-up picture carry that picture's pixels
// around their plates: along their outer edge they must match what lies under them.
TEST_P(MenuLayout, PicturesOverAPictureContinueItWithoutASeam) {
  // The backdrop and the start-up picture stay loaded through the whole loop as the reference
  // pixels. Both are indexed by screen position below, which needs them to cover the screen from
  // its top left corner.
  PlacedPicture backdrop;
  ASSERT_TRUE(LoadPlacedPicture(*FindMenuPicture("RES\\UI\\SELGAME.J24"), &backdrop));
  ImageRecord startup{};
  ASSERT_EQ(LoadJpegImage(&startup, "RES\\TGA\\FS_0000.JPG"), 1);
  ASSERT_EQ(ConvertImageToScreenFormat(&startup, &Screen), 1);
  for (const MenuPicture& m : MenuPictures()) {
    const std::string file = m.file;
    if (m.blackFill || file.find("\\PM") != std::string::npos) continue;  // full screen, or over the table
    const bool overStartup = file == "RES\\UI\\LOADING.J24";
    PlacedPicture p;
    ASSERT_TRUE(LoadPlacedPicture(m, &p)) << file;
    // The outer 2.5 design pixels of frame 0 are the picture under it (the plate lies further in).
    const i32 ringWidth = std::max(2, static_cast<i32>(2.5 * Screen.scale + 0.5));
    i64 total = 0;
    i64 count = 0;
    for (i32 row = 0; row < p.sprite.height; ++row) {
      for (i32 col = 0; col < p.sprite.width; ++col) {
        // The ring is the band along all four sides; at a scale of 1 it is 3 pixels wide (2.5 +
        // 0.5), and it never drops below 2.
        const bool ring = row < ringWidth || col < ringWidth || row >= p.sprite.height - ringWidth || col >= p.sprite.width - ringWidth;
        const u64 i = static_cast<u64>(row) * p.sprite.width + col;
        if (!ring || datagen::IsJ24Key(p.sprite, p.sprite.frames[0], i)) continue;  // the backdrop shows there anyway
        // Turns the picture's own row and column into a screen index: with a screen 640 wide, top
        // 10, left 100, row 2 and column 5 give 12 * 640 + 105 = 7785.
        const u64 under = static_cast<u64>(p.top + row) * Screen.width + (p.left + col);
        const u32 below = overStartup ? datagen::ScreenPixelRgb(startup.pixels, under)
                                      : datagen::J24PixelRgb(backdrop.sprite, backdrop.sprite.frames[0], under);
        total += ChannelDistance(datagen::J24PixelRgb(p.sprite, p.sprite.frames[0], i), below);
        ++count;
      }
    }
    // A ring made up entirely of key pixels would have compared nothing, and the mean below would
    // divide by zero.
    ASSERT_GT(count, 0) << file;
    // The limit applies to the mean of the summed channel differences, about 4 per channel, so
    // scattered pixels may differ more as long as the ring as a whole matches.
    EXPECT_LT(static_cast<f64>(total) / static_cast<f64>(count), 12.0) << file << " at width " << GetParam();
    FreePlacedPicture(&p);
  }
  FreeImageRecord(&startup);
  FreePlacedPicture(&backdrop);
}

// Where along a line across one edge of a hit area the picture changes most sharply, in
// design pixels from the edge, positive inside the area (looked for from 5 outside to 12
// inside: the two areas lie 4 apart).
f64 SharpestEdge(const J24Sprite& help, f64 edge, f64 along, bool vertical, f64 inwards) {
  // Starting below zero lets the first step win even when it is flat. A picture with no change at
  // all therefore reports -5, which the caller's lower limit of -1 rejects. Among equal steps the
  // outermost is kept.
  f64 best = -1;
  f64 where = 0;
  const f64 s = Screen.scale;
  // One step is one screen pixel expressed in design pixels, so at a scale of 0.5 d advances by 2.
  for (f64 d = -5; d <= 12; d += 1.0 / s) {
    // The sign of inwards makes d grow into the area from either side: for a right edge at 962
    // with inwards -1, d = -5 looks at 967 and d = 12 at 950.
    const f64 a = edge + d * inwards;
    const f64 b = a + inwards / s;
    // With vertical set, pos runs down the picture and along is the fixed column; otherwise pos
    // runs across and along is the fixed row.
    auto sample = [&](f64 pos) {
      const i32 x = static_cast<i32>((vertical ? along : pos) * s);
      const i32 y = static_cast<i32>((vertical ? pos : along) * s);
      return Luma(datagen::J24PixelRgb(help, help.frames[0], static_cast<u64>(y) * help.width + x));
    };
    const f64 step = std::fabs(sample(b) - sample(a));
    if (step > best) {
      best = step;
      where = d;
    }
  }
  return where;
}

TEST_P(MenuLayout, HelpHitAreasLieOnTheButtonsThePictureShows) {
  PlacedPicture help;
  ASSERT_TRUE(LoadPlacedPicture(*FindMenuPicture("RES\\UI\\HELP.J24"), &help));
  struct Area {
    const char* name;
    f64 left, top, right, bottom;
  };
  // The manual link and the close button, in design coordinates.
  const Area areas[2] = {{"manual link", 692, 632, 962, 688}, {"close button", 644, 692, 1008, 748}};
  for (const Area& a : areas) {
    // Only the column for the top and bottom edges moves with t: the manual link is crossed at x
    // 746 and 908. The left and right edges are measured at mid-height.
    for (f64 t : {0.2, 0.8}) {
      const f64 x = a.left + (a.right - a.left) * t;
      const f64 y = a.top + (a.bottom - a.top) * 0.5;
      const f64 left = SharpestEdge(help.sprite, a.left, y, false, 1);
      const f64 right = SharpestEdge(help.sprite, a.right, y, false, -1);
      // The drawn edge may lie up to 1 design pixel outside the area or 8 inside it. The search
      // reaches beyond both limits, so a misplaced edge can show up as a value out of range.
      EXPECT_GE(left, -1.0) << a.name << " left edge";
      EXPECT_LE(left, 8.0) << a.name << " left edge";
      EXPECT_GE(right, -1.0) << a.name << " right edge";
      EXPECT_LE(right, 8.0) << a.name << " right edge";
      const f64 top = SharpestEdge(help.sprite, a.top, x, true, 1);
      const f64 bottom = SharpestEdge(help.sprite, a.bottom, x, true, -1);
      EXPECT_GE(top, -1.0) << a.name << " top edge";
      EXPECT_LE(top, 8.0) << a.name << " top edge";
      EXPECT_GE(bottom, -1.0) << a.name << " bottom edge";
      EXPECT_LE(bottom, 8.0) << a.name << " bottom edge";
    }
  }
  FreePlacedPicture(&help);
}

TEST_P(MenuLayout, TitleLeavesADarkPlaceForItsPrompt) {
  ImageRecord title{};
  ASSERT_EQ(LoadJpegImage(&title, "RES\\TGA\\F_0000.JPG"), 1);
  ASSERT_EQ(ConvertImageToScreenFormat(&title, &Screen), 1);
  // Being static, the object is shared by the runs at all widths, so FreeSprite at the end has to
  // release it before the next run loads into it.
  static SpriteObject prompt;
  ASSERT_EQ(LoadSpriteFile(&prompt, "RES\\ANIM\\FM_02.IMG"), 1);
  const SpriteFrame& f = prompt.frames[0];
  // The prompt's instance stands at design (654, 265), scaled and truncated.
  const i32 left = static_cast<i32>(std::trunc(654 * Screen.scale)) - f.hotspotX;
  // The hotspot is the point of the frame that sits on the instance's position, so subtracting it
  // gives the frame's top left corner. At a scale of 0.625, 265 becomes 165.625 and truncates to
  // 165 before the subtraction.
  const i32 top = static_cast<i32>(std::trunc(265 * Screen.scale)) - f.hotspotY;
  // These four bounds keep the pixel reads below inside the title picture; a negative row would
  // wrap to a huge index when cast to u64.
  ASSERT_GE(left, 0);
  ASSERT_GE(top, 0);
  ASSERT_LE(left + f.width, static_cast<i32>(Screen.width));
  ASSERT_LE(top + f.height, static_cast<i32>(Screen.height));
  f64 sum = 0;
  for (i32 y = 0; y < f.height; ++y) {
    for (i32 x = 0; x < f.width; ++x) sum += Luma(datagen::ScreenPixelRgb(title.pixels, static_cast<u64>(top + y) * Screen.width + left + x));
  }
  // The mean covers the frame's whole rectangle, so a few bright pixels are tolerated on a mostly
  // dark ground.
  EXPECT_LT(sum / (f.width * f.height), 0.2);
  FreeSprite(&prompt);
  FreeImageRecord(&title);
}

// The suffix makes the runs readable in the test output, as Width640, Width800 and Width1024.
INSTANTIATE_TEST_SUITE_P(ThreeWidths, MenuLayout, ::testing::ValuesIn(Widths),
                         [](const ::testing::TestParamInfo<u32>& info) { return "Width" + std::to_string(info.param); });

TEST(GamePalette, KeepsTheDisplaysOwnEntriesAndGivesTheGameDistinctColours) {
  MountedDataSet data;
  ASSERT_TRUE(data.ok());
  // Three bytes, red, green and blue, for each of the 256 entries.
  u8 palette[768];
  ASSERT_EQ(LoadPaletteFile("RES\\TABLES\\P_FIELD.PAL", palette), 1);
  // The order matters: the backend goes in before the window and the mode are requested, and the
  // entries are read once the 8-bit mode is set.
  platform::null::Install();
  ASSERT_NE(platform::CreateMainWindow(nullptr, "palette", 640, 480, Quiet), 0u);
  ASSERT_EQ(platform::SetDisplayMode(640, 480, 8), 1);
  platform::PaletteEntry display[256];
  ASSERT_EQ(platform::GetPaletteEntries(0, 256, display), 1);
  // Outside the range from FirstGameColour to LastGameColour, both ends included, the file must
  // repeat the display's entries exactly.
  for (u32 i = 0; i < 256; ++i) {
    if (i >= FirstGameColour && i <= LastGameColour) continue;
    EXPECT_EQ(palette[i * 3], display[i].red) << i;
    EXPECT_EQ(palette[i * 3 + 1], display[i].green) << i;
    EXPECT_EQ(palette[i * 3 + 2], display[i].blue) << i;
  }
  for (u32 i = FirstGameColour; i <= LastGameColour; ++i) {
    for (u32 j = i + 1; j <= LastGameColour; ++j) {
      // Two entries clash only when all three channels agree; a difference of 1 in a single
      // channel is enough to pass.
      EXPECT_FALSE(palette[i * 3] == palette[j * 3] && palette[i * 3 + 1] == palette[j * 3 + 1] && palette[i * 3 + 2] == palette[j * 3 + 2])
          << i << " and " << j;
    }
  }
}

}  // namespace
