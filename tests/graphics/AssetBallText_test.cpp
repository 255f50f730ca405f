// ov2tool asset png --ball and --text: the rolling ball at several poses and sizes and the
// info-panel digits of each screen width, as the game's loaders and instance drawing show them.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BallFontFixtures.h"
#include "GraphicsFixtures.h"
#include "core/Memory.h"
#include "graphics/BallSprite.h"
#include "graphics/FontStrip.h"
#include "graphics/MapsFile.h"
#include "graphics/Palette.h"
#include "graphics/RollingBall.h"
#include "graphics/SpriteFile.h"

using namespace balltest;

namespace {

int RunTool(const std::vector<std::string>& args) {
  const std::string tool = std::string(OV2_BINARY_DIR) + "/tools/ov2tool/ov2tool";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Png {
  u32 width = 0, height = 0;
  std::vector<u8> rgb;
  u32 At(u32 x, u32 y) const {
    const u8* p = &rgb[(static_cast<u64>(y) * width + x) * 3];
    return (static_cast<u32>(p[0]) << 16) | (p[1] << 8) | p[2];
  }
  std::vector<u32> Cell(u32 left, u32 top, u32 w, u32 h) const {
    std::vector<u32> cell;
    for (u32 y = top; y < top + h; ++y) {
      for (u32 x = left; x < left + w; ++x) cell.push_back(At(x, y));
    }
    return cell;
  }
};

Png ReadPng(const std::string& path) {
  Png out;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return Png{};
  out.width = image.width;
  out.height = image.height;
  return out;
}

u32 Grey(u32 v) { return (v << 16) | (v << 8) | v; }
constexpr u32 kBackground = 0x0040A0u;

constexpr u8 kShade = 120;
u8 Blend(u32 d, u32 t) { return static_cast<u8>(t + 100 - d / 8); }
u8 Texel(u32 x, u32 y) { return static_cast<u8>(16 + ((x / 4 + y / 4) & 1) * 60 + x + y); }

class AssetBallText : public ::testing::Test {
 protected:
  // The game palette (a grey ramp with a pure blue at 200 for the sheet's background), the
  // blend table, a 16 x 16 ball map and a 53 x 67 ball sprite: a disc of kShade of radius 21
  // about the ball's design centre (26, 33).
  void SetUp() override {
    ResetBallFontState();
    for (u32 i = 0; i < 256; ++i) palette_[i * 3] = palette_[i * 3 + 1] = palette_[i * 3 + 2] = static_cast<u8>(i);
    palette_[200 * 3] = 0x00;
    palette_[200 * 3 + 1] = 0x40;
    palette_[200 * 3 + 2] = 0xA0;
    WriteAsset("RES\\TABLES\\P_FIELD.PAL", Bytes(palette_, palette_ + 768));
    Bytes table(BallBlendTableSize);
    for (u32 i = 0; i < BallBlendTableSize; ++i) table[i] = Blend(i >> 8, i & 0xFF);
    u8* bytes = nullptr;
    u32 size = 0;
    ASSERT_EQ(EncodeMapsFile(table.data(), &bytes, &size), 1);
    WriteAsset(BallBlendFileName, TakeBytes(bytes, size));
    ScreenPicture map = MakeMapPicture(16, 16, [](u32 x, u32 y) { return Texel(x, y); });
    WriteAsset(BallMapFileName, EncodeScreen(map));
    FreeScreenPicture(&map);

    SpriteObject ball{};
    std::memcpy(ball.magic, "SPRITE", 7);
    ball.version = 1;
    ball.bitsPerPixel = 8;
    ball.paletteDepth = 1;
    ball.paletteCount = 1;
    ASSERT_EQ(AllocFrameTable(&ball, 1), 1);
    SpriteFrame& f = ball.frames[0];
    f.width = 53;
    f.height = 67;
    f.pixelCount = f.storedSize = 53 * 67;
    f.pixels = static_cast<u8*>(MemAlloc(53 * 67));
    for (i32 y = 0; y < 67; ++y) {
      for (i32 x = 0; x < 53; ++x) f.pixels[y * 53 + x] = std::hypot(x - 26, y - 33) <= 21.0 ? kShade : 0;
    }
    ball.palette = static_cast<u8*>(MemAlloc(768));
    std::memcpy(ball.palette, palette_, 768);
    ASSERT_EQ(EncodeSpriteFile(&ball, 1, 1, nullptr, 0, &bytes, &size), 1);
    FreeSprite(&ball);
    WriteAsset(BallSpriteFileName, TakeBytes(bytes, size));
  }
  void TearDown() override { ResetBallFontState(); }

  // A digit strip in the game palette: glyph i of the table in colour 20 + i, its top-left
  // pixel transparent.
  void WriteDigits(const Font& font) {
    const Bytes pixels = MakeStripPixels(font.characters, static_cast<u32>(font.glyphHeight));
    u8* bytes = nullptr;
    u32 size = 0;
    ASSERT_EQ(EncodeFontStrip(font.characters, static_cast<u32>(font.glyphHeight), pixels.data(), palette_, 1, &bytes,
                              &size),
              1);
    WriteAsset(font.path, TakeBytes(bytes, size));
  }

  ScratchFolder folder_;
  u8 palette_[768];
};

TEST_F(AssetBallText, TheBallSheetShowsPosesAlongAndSizesDown) {
  ASSERT_EQ(RunTool({"asset", "png", "RES\\TGA\\BALLMAP.LSC", "ball.png", "--ball"}), 0);
  const Png sheet = ReadPng("ball.png");
  const u32 cellW = 53 + 4;  // each ball with two pixels around it
  const u32 cellH = 67 + 4;
  ASSERT_EQ(sheet.width, cellW * 6);
  ASSERT_EQ(sheet.height, cellH * 4);
  EXPECT_EQ(sheet.At(0, 0), kBackground);
  EXPECT_EQ(sheet.At(2, 2), kBackground) << "the key around the ball";
  const u32 cx = 2 + 26;
  const u32 cy = 2 + 33;
  // Row 0 has no texture: six plain spheres.
  for (u32 column = 0; column < 6; ++column) {
    EXPECT_EQ(sheet.At(column * cellW + cx, cy), Grey(kShade)) << column;
    EXPECT_EQ(sheet.Cell(column * cellW, 0, cellW, cellH), sheet.Cell(0, 0, cellW, cellH)) << column;
  }
  // The whole ball (radius 26) at the untouched pose: the texel at the texture origin
  // (trunc 8.5, trunc 8.5) blended over the sphere at the centre; the outer quarter (from
  // 19 pixels out) keeps the sphere's shade.
  EXPECT_EQ(sheet.At(cx, 3 * cellH + cy), Grey(Blend(kShade, Texel(8, 8))));
  EXPECT_EQ(sheet.At(cx + 19, 3 * cellH + cy), Grey(kShade));
  EXPECT_NE(sheet.At(cx + 18, 3 * cellH + cy), Grey(kShade));
  // Radius 8 (row 1): textured within 6 pixels of the centre only.
  EXPECT_EQ(sheet.At(cx, cellH + cy), Grey(Blend(kShade, Texel(8, 8))));
  EXPECT_EQ(sheet.At(cx + 6, cellH + cy), Grey(kShade));
  // Every pose of a textured row differs from the others.
  for (u32 row = 1; row < 4; ++row) {
    for (u32 column = 1; column < 6; ++column) {
      EXPECT_NE(sheet.Cell(column * cellW, row * cellH, cellW, cellH), sheet.Cell(0, row * cellH, cellW, cellH))
          << row << "," << column;
    }
  }
}

TEST_F(AssetBallText, TheBallSheetInTheSmallModeUsesTheResampledSprite) {
  ASSERT_EQ(RunTool({"asset", "png", "RES\\TGA\\BALLMAP.LSC", "ball.png", "--ball", "--mode", "640", "480", "8"}), 0);
  const Png sheet = ReadPng("ball.png");
  // The 53 x 67 frame resampled at 0.625 is 34 x 42, its centre (17, 21).
  const u32 cellW = 34 + 4;
  const u32 cellH = 42 + 4;
  ASSERT_EQ(sheet.width, cellW * 6);
  ASSERT_EQ(sheet.height, cellH * 4);
  EXPECT_EQ(sheet.At(2 + 17, 2 + 21), Grey(kShade));
  EXPECT_EQ(sheet.At(2 + 17, 3 * cellH + 2 + 21), Grey(Blend(kShade, Texel(8, 8))));
  EXPECT_EQ(sheet.At(2 + 17 + 14, 2 + 21), kBackground) << "cut to the measured circle";
}

TEST_F(AssetBallText, InfoPanelDigitsInEachScreenWidth) {
  struct Case {
    const Font* font;
    const char* width;
    const char* height;
    const char* bits;
    i32 measured;  // "1,234" with spacing
  } cases[] = {
      {&DigitFont1024, "1024", "768", "32", 6 + 4 + 12 + 12 + 15 + 5 * 2},
      {&DigitFont800, "800", "600", "16", 6 + 4 + 10 + 10 + 12 + 5 * 1},
      {&DigitFont640, "640", "480", "8", 4 + 2 + 7 + 7 + 8 + 5 * 1},
  };
  for (const Case& c : cases) {
    WriteDigits(*c.font);
    ASSERT_EQ(RunTool({"asset", "png", c.font->path, "digits.png", "--text", "1,234", "--mode", c.width, c.height,
                       c.bits}),
              0)
        << c.width;
    const Png png = ReadPng("digits.png");
    ASSERT_EQ(png.width, static_cast<u32>(c.measured + 8)) << c.width;
    ASSERT_EQ(png.height, static_cast<u32>(c.font->glyphHeight + 8)) << c.width;
    // Ink from column 4 to the end of the '4', rows 4 to 4 + glyph height - 1, on the
    // sheet's background (as the mode shows it).
    const u32 background = png.At(0, 0);
    u32 left = png.width, right = 0, top = png.height, bottom = 0;
    for (u32 y = 0; y < png.height; ++y) {
      for (u32 x = 0; x < png.width; ++x) {
        if (png.At(x, y) == background) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    EXPECT_EQ(left, 4u) << c.width;
    EXPECT_EQ(right, static_cast<u32>(4 + c.measured - c.font->letterSpacing - 1)) << c.width;
    EXPECT_EQ(top, 4u) << c.width;
    EXPECT_EQ(bottom, static_cast<u32>(4 + c.font->glyphHeight - 1)) << c.width;
    const u8 one = StripColour(c.font->characters, '1');
    if (std::strcmp(c.bits, "16") != 0) {
      EXPECT_EQ(background, kBackground) << c.width;
      EXPECT_EQ(png.At(4, 5), Grey(one)) << c.width;
    }
  }
}

TEST_F(AssetBallText, MissingAssetsAndBadArgumentsFail) {
  WriteDigits(DigitFont640);
  EXPECT_EQ(RunTool({"asset", "png", "RES\\FONT\\OTHER.IMG", "x.png", "--text", "12"}), 1) << "not one of the fonts";
  EXPECT_EQ(RunTool({"asset", "png", "RES\\FONT\\DIG_800.IMG", "x.png", "--text", "12"}), 1) << "no such strip";
  EXPECT_EQ(RunTool({"asset", "png", "RES\\TGA\\NONE.LSC", "x.png", "--ball"}), 1) << "no such map";
  EXPECT_EQ(RunTool({"asset", "png", "RES\\FONT\\DIG_640.IMG", "x.png", "--ball", "--text", "1"}), 1);
  EXPECT_EQ(RunTool({"asset", "png", "RES\\FONT\\DIG_640.IMG", "x.png", "--text"}), 1);
  WriteAsset("RES\\ANIM\\BALL.IMG", Bytes(10, 0));
  EXPECT_EQ(RunTool({"asset", "png", "RES\\TGA\\BALLMAP.LSC", "x.png", "--ball"}), 1) << "no ball sprite";
  EXPECT_EQ(RunTool({"asset", "png", "RES\\FONT\\DIG_640.IMG", "x.png", "--text", "12"}), 0);
}

}  // namespace
