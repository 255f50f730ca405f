// Every asset of the generated data set loads through the game's own loaders in each of
// the fifteen display modes, with the frames and sizes its users expect, and no keyed art
// turns transparent where it was not meant to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DataSetTestKit.h"
#include "GameView.h"
#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/Font.h"
#include "graphics/J24Sprite.h"
#include "graphics/JpegPicture.h"
#include "graphics/MapsFile.h"
#include "graphics/Palette.h"
#include "graphics/RollingBall.h"
#include "graphics/ScreenFormat.h"
#include "graphics/ScreenImage.h"
#include "graphics/SpriteFile.h"

namespace {

using datagen::DisplayMode;
using datagen::DisplayModes;

bool IsGameColour(u32 index) { return index >= FirstGameColour && index <= LastGameColour; }

std::string ModeName(const ::testing::TestParamInfo<DisplayMode>& info) {
  const u32 bits[5] = {8, 15, 16, 24, 32};
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "x" + std::to_string(bits[info.param.pixelMode]);
}

class DataSetLoads : public ::testing::TestWithParam<DisplayMode> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.ok()) << "no data set at " << GameArchivePath();
    ASSERT_EQ(datagen::PrepareGameLoaders(GetParam()), 1);
  }
  MountedDataSet data_;
};

TEST_P(DataSetLoads, FullScreenPicturesBecomeScreenSizedPictures) {
  for (const std::string& name : ExpectedAssetNames()) {
    if (name.find(".JPG") == std::string::npos) continue;
    ImageRecord img{};
    ASSERT_EQ(LoadJpegImage(&img, name.c_str()), 1) << name;
    EXPECT_EQ(img.width, 1024) << name;
    EXPECT_EQ(img.height, 768) << name;
    ASSERT_EQ(ConvertImageToScreenFormat(&img, &Screen), 1) << name;
    EXPECT_EQ(img.width, static_cast<i32>(Screen.width)) << name;
    EXPECT_EQ(img.height, static_cast<i32>(Screen.height)) << name;
    EXPECT_EQ(img.pixelMode, Screen.pixelMode) << name;
    FreeImageRecord(&img);
  }
}

TEST_P(DataSetLoads, MenuPicturesHaveTheFramesTheirMenusDrawAndStayOnScreen) {
  for (const MenuPicture& p : MenuPictures()) {
    PlacedPicture placed;
    ASSERT_TRUE(LoadPlacedPicture(p, &placed)) << p.file;
    EXPECT_GE(placed.sprite.frameCount, p.framesUsed) << p.file;
    for (i32 f = 0; f < placed.sprite.frameCount; ++f) EXPECT_NE(placed.sprite.frames[f], nullptr) << p.file << " frame " << f;
    EXPECT_GE(placed.left, 0) << p.file;
    EXPECT_GE(placed.top, 0) << p.file;
    EXPECT_LE(placed.right, static_cast<i32>(Screen.width)) << p.file;
    EXPECT_LE(placed.bottom, static_cast<i32>(Screen.height)) << p.file;
    if (p.blackFill) {  // the full-screen pictures cover the screen exactly
      EXPECT_EQ(placed.sprite.width, static_cast<i32>(Screen.width)) << p.file;
      EXPECT_EQ(placed.sprite.height, static_cast<i32>(Screen.height)) << p.file;
    }
    FreePlacedPicture(&placed);
  }
}

// The file's own description of a ".J24" picture: design position, frame size and mask.
struct J24File {
  i32 x, y, width, height, maskMode;
  std::vector<u8> mask;
};

bool ReadJ24File(const char* name, J24File* out) {
  u32 size = 0;
  u8* bytes = LoadWholeFile(name, &size);
  if (bytes == nullptr || size < J24HeaderSize) {
    MemFree(bytes);
    return false;
  }
  auto at = [&](u32 offset) {
    i32 v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
  };
  *out = J24File{at(32), at(36), at(24), at(28), at(56), {}};
  if (out->maskMode == 1) out->mask.assign(bytes + J24HeaderSize, bytes + J24HeaderSize + out->width * out->height);
  MemFree(bytes);
  return true;
}

// Whether the loader must make a frame pixel transparent: where the picture's mask is 0 or
// outside what the resampler fills from the frame (its edge rows and columns at the
// smaller widths); never for the pictures loaded with the black fill.
bool MustBeKey(const J24File& f, const J24Sprite& s, i32 col, i32 row, bool blackFill) {
  if (!Screen.scaled) return !f.mask.empty() && f.mask[static_cast<size_t>(row) * f.width + col] == 0;
  if (blackFill) return false;
  const i32 sx = s.x + col;
  const i32 sy = s.y + row;
  if (col == 0 || row == 0 || col == s.width - 1 || row == s.height - 1) return true;
  const i32 ix = static_cast<i32>(std::trunc(sx * Screen.inverseScale));
  const i32 iy = static_cast<i32>(std::trunc(sy * Screen.inverseScale));
  if (!(f.x < ix && ix < f.x + f.width - 1) || !(f.y < iy && iy < f.y + f.height - 1)) return true;
  if (f.mask.empty()) return false;
  const i32 mx = std::clamp(ix - f.x, 0, f.width - 1);
  const i32 my = std::clamp(iy - f.y, 0, f.height - 1);
  return f.mask[static_cast<size_t>(my) * f.width + mx] == 0;
}

TEST_P(DataSetLoads, KeyedMenuArtIsTransparentOnlyWhereItsMaskOrEdgeSaysSo) {
  for (const MenuPicture& p : MenuPictures()) {
    J24File file;
    ASSERT_TRUE(ReadJ24File(p.file, &file)) << p.file;
    J24Sprite s{};
    ResampleFillBlack = p.blackFill ? 1 : 0;
    ASSERT_EQ(datagen::LoadJ24Asset(&s, p.file), 1) << p.file;
    ResampleFillBlack = 0;
    i32 wrong = 0;
    i32 firstCol = -1;
    i32 firstRow = -1;
    for (i32 f = 0; f < s.frameCount; ++f) {
      for (i32 row = 0; row < s.height; ++row) {
        for (i32 col = 0; col < s.width; ++col) {
          // Pixels where the expectation changes within one pixel are left out: there the
          // rounding of the scale decides.
          const bool expected = MustBeKey(file, s, col, row, p.blackFill);
          bool settled = true;
          for (i32 dy = -1; dy <= 1 && settled && Screen.scaled; ++dy) {
            for (i32 dx = -1; dx <= 1; ++dx) {
              const i32 c = std::clamp(col + dx, 0, s.width - 1);
              const i32 r = std::clamp(row + dy, 0, s.height - 1);
              if (MustBeKey(file, s, c, r, p.blackFill) != expected) settled = false;
            }
          }
          if (!settled) continue;
          const bool key = datagen::IsJ24Key(s, s.frames[f], static_cast<u64>(row) * s.width + col);
          if (key != expected && wrong++ == 0) {
            firstCol = col;
            firstRow = row;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << p.file << ": first at column " << firstCol << ", row " << firstRow;
    FreeJ24Sprite(&s);
  }
}

TEST_P(DataSetLoads, TitlePromptBlinksInFramesOfOneSizeCentredOnItsPosition) {
  static SpriteObject prompt;
  ASSERT_EQ(LoadSpriteFile(&prompt, "RES\\ANIM\\FM_02.IMG"), 1);
  ASSERT_GE(prompt.frameCount, 2);
  for (i32 f = 0; f < prompt.frameCount; ++f) {
    const SpriteFrame& fr = prompt.frames[f];
    EXPECT_EQ(fr.width, prompt.frames[0].width);
    EXPECT_EQ(fr.height, prompt.frames[0].height);
    EXPECT_NEAR(fr.hotspotX, fr.width / 2, 1);
    EXPECT_NEAR(fr.hotspotY, fr.height / 2, 1);
    ASSERT_EQ(PrepareSpriteFrame(&prompt, f), 1);
    const u8* px = ReadableFramePixels(&prompt, f);
    i32 opaque = 0;
    for (i32 i = 0; i < fr.width * fr.height; ++i) {
      if (px[i] == fr.keyIndex) continue;
      ++opaque;
      if (Screen.pixelMode == PixelMode8) {
        ASSERT_TRUE(IsGameColour(px[i])) << "frame " << f << " index " << int(px[i]);
      }
    }
    EXPECT_GT(opaque, fr.width * fr.height / 8) << "frame " << f;
  }
  FreeSprite(&prompt);
}

TEST_P(DataSetLoads, FontStripsHoldEveryGlyphAtItsTableWidth) {
  Font* fonts[5] = {&BigFont, &MessageFont, &DigitFont1024, &DigitFont800, &DigitFont640};
  for (Font* font : fonts) {
    ASSERT_EQ(LoadFont(font), 1) << font->path;
    u32 width = 0;
    for (const FontCharacter* c = font->characters; c->character != 0 && c->character != 255; ++c) width += c->width;
    EXPECT_EQ(font->stripWidth, width) << font->path;
    EXPECT_EQ(font->stripHeight, static_cast<u32>(font->glyphHeight)) << font->path;
    for (const FontCharacter* c = font->characters; c->character != 0 && c->character != 255; ++c) {
      const FontGlyph& g = font->glyphs[c->character];
      i32 ink = 0;
      for (u32 y = 0; y < font->stripHeight; ++y) {
        for (u32 x = g.offset; x < g.offset + g.width && x < font->stripWidth; ++x) {
          const u8 v = font->stripPixels[y * font->stripWidth + x];
          if (v == 0) continue;
          ++ink;
          EXPECT_TRUE(IsGameColour(v)) << font->path << " '" << c->character << "'";
        }
      }
      EXPECT_GT(ink, 0) << font->path << " has an empty glyph for '" << c->character << "'";
    }
    FreeFont(font);
  }
}

TEST_P(DataSetLoads, BallMapsAndTheBlendTableUseOnlyTheGameColours) {
  // Slot 0 holds the steel ball's map, slot 1 the fireball's, as start-up loads them.
  const char* maps[2] = {"RES\\TGA\\BALLMAP.LSC", "RES\\TGA\\BALLMAPR.LSC"};
  for (u32 slot = 0; slot < 2; ++slot) {
    ASSERT_EQ(LoadBallMap(slot, maps[slot]), 1) << maps[slot];
    const ScreenPicture& pic = BallMapSlots[slot].picture;
    EXPECT_EQ(pic.width, 128u);
    EXPECT_EQ(pic.height, 128u);
    for (u32 i = 0; i < pic.size; ++i) ASSERT_TRUE(IsGameColour(pic.pixels[i])) << maps[slot] << " pixel " << i;
    // The colour cycle runs through the map's colours, brightest first.
    EXPECT_EQ(CycleBallMapColours(slot, 0.02f), 1) << maps[slot];
    FreeBallMap(slot);
  }
  std::vector<u8> blend(BallBlendTableSize);
  ASSERT_EQ(ReadMapsFile("RES\\TABLES\\P_FIELD.MAM", blend.data()), 1);
  for (u32 i = 0; i < BallBlendTableSize; ++i) ASSERT_TRUE(IsGameColour(blend[i])) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(AllModes, DataSetLoads, ::testing::ValuesIn(DisplayModes), ModeName);

}  // namespace
