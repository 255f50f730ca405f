// What the player sees of the rolling ball and the info-panel digits: the assets made by our
// writers, loaded by the game's loaders and drawn through the sprite-instance path onto
// the screen, at several ball poses and sizes and in the three screen widths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BallFontFixtures.h"
#include "GraphicsFixtures.h"
#include "core/Memory.h"
#include "graphics/BallSprite.h"
#include "graphics/Blitters.h"
#include "graphics/MapsFile.h"
#include "graphics/Palette.h"
#include "graphics/RollingBall.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteInstance.h"
#include "graphics/TextSprite.h"

using namespace balltest;

namespace {

constexpr u8 kShade = 120;  // the sphere pixels of the test ball
constexpr i32 kBallSize = 41;
constexpr i32 kBallCentre = 20;

// The blend table of the test: texel t over sphere pixel d shows t + 100 - d / 8.
u8 Blend(u32 d, u32 t) { return static_cast<u8>(t + 100 - d / 8); }

class BallAndPanelDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetBallFontState(); }
  void TearDown() override {
    ResetBallFontState();
    ShutdownRenderer();
    TextSprites = saved_;
  }

  // Screen, renderer, blend table, ball map 0 (texel (x, y) = 16 + x + 16 y on a 16 x 16
  // map) and the ball sprite (one 41 x 41 frame: a disc of kShade, key 0 around it).
  void SetUpBall(u32 pixelMode) {
    SetScreen(1024, 768, pixelMode);
    ASSERT_EQ(InitRenderer(), 1);
    Bytes table(BallBlendTableSize);
    for (u32 i = 0; i < BallBlendTableSize; ++i) table[i] = Blend(i >> 8, i & 0xFF);
    u8* bytes = nullptr;
    u32 size = 0;
    ASSERT_EQ(EncodeMapsFile(table.data(), &bytes, &size), 1);
    WriteAsset(BallBlendFileName, bytes, size);
    MemFree(bytes);
    ASSERT_EQ(ReadMapsFile(BallBlendFileName, BallBlendTable), 1);

    ScreenPicture map = MakeMapPicture(16, 16, [](u32 x, u32 y) { return 16 + x + 16 * y; });
    WriteAsset(BallMapFileName, EncodeScreen(map));
    FreeScreenPicture(&map);
    ASSERT_EQ(LoadBallMap(0, BallMapFileName), 1);

    SpriteObject ball{};
    std::memcpy(ball.magic, "SPRITE", 7);
    ball.version = 1;
    ball.bitsPerPixel = 8;
    ball.paletteDepth = 1;
    ball.paletteCount = 1;
    ASSERT_EQ(AllocFrameTable(&ball, 1), 1);
    SpriteFrame& f = ball.frames[0];
    f.width = f.height = kBallSize;
    f.hotspotX = f.hotspotY = kBallCentre;
    f.pixelCount = f.storedSize = kBallSize * kBallSize;
    f.pixels = static_cast<u8*>(MemAlloc(static_cast<u64>(f.pixelCount)));
    for (i32 y = 0; y < kBallSize; ++y) {
      for (i32 x = 0; x < kBallSize; ++x) {
        const bool inside = std::hypot(x - kBallCentre, y - kBallCentre) <= 20.0;
        f.pixels[y * kBallSize + x] = inside ? kShade : 0;
      }
    }
    ball.palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
    std::memcpy(ball.palette, GamePalette, SpritePaletteSize);
    u8* file = nullptr;
    u32 fileSize = 0;
    ASSERT_EQ(EncodeSpriteFile(&ball, 0, 1, nullptr, 0, &file, &fileSize), 1);
    FreeSprite(&ball);
    WriteAsset(BallSpriteFileName, file, fileSize);
    MemFree(file);
    ASSERT_EQ(LoadBallSprite(&SpriteObjects[0], BallSpriteFileName), 1);

    screen_.assign(static_cast<std::size_t>(Screen.width) * Screen.height * Screen.bytesPerPixel, 0);
    Screen.renderTarget = screen_.data();
    Screen.framePixels = screen_.data();
    SpriteInstance* ball0 = &SpriteInstances[0];
    SetInstanceSprite(&SpriteObjects[0], ball0);
    SetInstanceBallFlags(ball0, 1);
    SetInstancePosition(ball0, 300, 200, 10);
  }

  // Draws ball 0 with the pose on a cleared screen.
  void DrawBall(const BallPose& pose) {
    std::fill(screen_.begin(), screen_.end(), 0);
    SetInstanceBallTexture(&SpriteInstances[0], &pose);
    DrawSpriteInstance(&SpriteInstances[0], 0);
  }
  // The palette index at screen point (x, y) in the 8-bit mode.
  u8 At(i32 x, i32 y) const { return screen_[static_cast<std::size_t>(y) * Screen.width + x]; }
  u32 At32(i32 x, i32 y) const {
    u32 v;
    std::memcpy(&v, &screen_[(static_cast<std::size_t>(y) * Screen.width + x) * 4], 4);
    return v;
  }

  ScratchFolder folder_;
  std::vector<u8> screen_;
  TextSpriteSet saved_ = TextSprites;
};

TEST_F(BallAndPanelDrawTest, TheBallShowsItsTextureByPoseAndSize) {
  SetUpBall(PixelMode8);
  const i32 cx = 300;
  const i32 cy = 200;
  // The texel under the ball's centre is at the texture origin (trunc(u + 8.5), trunc(v +
  // 8.5)); the points of the outer quarter keep the sphere's own pixel.
  struct Case {
    const char* name;
    BallPose pose;
    u32 centreTexel;
  } cases[] = {
      {"untouched pose", {0, 12, kBallCentre, kBallCentre, 0.0f, 0.0f, 0.0f}, 16 + 8 + 16 * 8},
      {"rolled right", {0, 12, kBallCentre, kBallCentre, 3.0f, 0.0f, 0.0f}, 16 + 11 + 16 * 8},
      {"rolled down", {0, 12, kBallCentre, kBallCentre, 0.0f, -5.0f, 1.0f}, 16 + 8 + 16 * 3},
      {"wrapped", {0, 12, kBallCentre, kBallCentre, 9.0f, 9.0f, 2.0f}, 16 + 1 + 16 * 1},
      {"large ball", {0, 19, kBallCentre, kBallCentre, 0.0f, 0.0f, 0.0f}, 16 + 8 + 16 * 8},
  };
  std::vector<std::vector<u8>> pictures;
  for (const Case& c : cases) {
    DrawBall(c.pose);
    EXPECT_EQ(At(cx, cy), Blend(kShade, c.centreTexel)) << c.name;
    const i32 inner = static_cast<i32>(0.75 * c.pose.radius);
    EXPECT_EQ(At(cx + inner, cy), kShade) << c.name << ": the outer quarter keeps its shading";
    EXPECT_NE(At(cx + inner - 1, cy), kShade) << c.name << ": inside it the texture shows";
    EXPECT_EQ(At(cx - 21, cy), 0) << c.name << ": the key around the ball is not drawn";
    EXPECT_EQ(At(cx + 20, cy), kShade) << c.name;
    pictures.push_back(screen_);
  }
  for (std::size_t i = 1; i < pictures.size(); ++i) EXPECT_NE(pictures[i], pictures[0]) << cases[i].name;

  // Radius 0 shows the plain sphere; the texture never changes the frame itself.
  DrawBall({0, 0, kBallCentre, kBallCentre, 5.0f, 5.0f, 1.0f});
  EXPECT_EQ(At(cx, cy), kShade);
  EXPECT_EQ(SpriteObjects[0].frames[0].pixels[kBallCentre * kBallSize + kBallCentre], kShade);
  // A pose without a map shows the plain sphere too.
  DrawBall({3, 12, kBallCentre, kBallCentre, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(At(cx, cy), kShade);
}

TEST_F(BallAndPanelDrawTest, TheTexturedBallGoesThroughTheScreenColoursInHighColour) {
  SetUpBall(PixelMode32);
  DrawBall({0, 12, kBallCentre, kBallCentre, 0.0f, 0.0f, 0.0f});
  const u8 index = Blend(kShade, 16 + 8 + 16 * 8);
  const u32 grey = (static_cast<u32>(index) << 16) | (static_cast<u32>(index) << 8) | index;
  EXPECT_EQ(At32(300, 200), grey);
  EXPECT_EQ(At32(300 + 19, 200), (120u << 16) | (120u << 8) | 120u);
  EXPECT_EQ(At32(300 - 21, 200), 0u);
}

TEST_F(BallAndPanelDrawTest, InfoPanelDigitsInTheThreeScreenWidths) {
  struct Case {
    u32 width, height;
    i32 panelX, panelY;  // panel 3 on the screen
    i32 inkWidth;        // "1,234" with spacing, less the spacing after the last glyph
    i32 glyphHeight;
  } cases[] = {
      {1024, 768, 850, 636, 6 + 4 + 12 + 12 + 15 + 4 * 2, 14},
      {800, 600, 664, 496, 6 + 4 + 10 + 10 + 12 + 4 * 1, 10},
      {640, 480, 531, 397, 4 + 2 + 7 + 7 + 8 + 4 * 1, 8},
  };
  for (const Case& c : cases) {
    ResetBallFontState();
    TextSprites = saved_;
    SetScreen(c.width, c.height, PixelMode8);
    ASSERT_EQ(InitRenderer(), 1);
    WriteAsset(MessageFont.path, EncodeStrip(MessageFont.characters, 22, 1));
    WriteAsset(BigFont.path, EncodeStrip(BigFont.characters, 8, 1));
    WriteAsset(DigitFont1024.path, EncodeStrip(DigitFont1024.characters, 14, 1));
    WriteAsset(DigitFont800.path, EncodeStrip(DigitFont800.characters, 10, 1));
    WriteAsset(DigitFont640.path, EncodeStrip(DigitFont640.characters, 8, 1));
    ASSERT_EQ(LoadAllFonts(), 1);
    screen_.assign(static_cast<std::size_t>(c.width) * c.height, 0);
    Screen.renderTarget = screen_.data();
    Screen.framePixels = screen_.data();

    // The score right-aligned at design column 140, 30 rows down the panel: the caller
    // scales the text position (trunc(p x scale + 0.5)); the glyphs keep their size.
    const f64 scale = c.width / 1024.0;
    const i32 textX = static_cast<i32>(140 * scale + 0.5);
    const i32 textY = static_cast<i32>(30 * scale + 0.5);
    TextSprite* panel = &TextSprites.infoPanel3;
    DrawTextIntoSprite(panel, textX, textY, "1,234", TextAlignRight, 1);
    DrawSpriteInstance(&SpriteInstances[panel->instanceIndex], 0);
    i32 left = -1, right = -1, top = -1, bottom = -1;
    for (u32 y = 0; y < c.height; ++y) {
      for (u32 x = 0; x < c.width; ++x) {
        if (At(static_cast<i32>(x), static_cast<i32>(y)) == 0) continue;
        if (left < 0 || static_cast<i32>(x) < left) left = static_cast<i32>(x);
        if (static_cast<i32>(x) > right) right = static_cast<i32>(x);
        if (top < 0) top = static_cast<i32>(y);
        bottom = static_cast<i32>(y);
      }
    }
    const Font* digits = DigitFontForWidth(c.width);
    const i32 spacing = digits->letterSpacing;
    EXPECT_EQ(right, c.panelX + textX - spacing - 1) << c.width;
    EXPECT_EQ(right - left + 1, c.inkWidth) << c.width;
    EXPECT_EQ(top, c.panelY + textY) << c.width;
    EXPECT_EQ(bottom - top + 1, c.glyphHeight) << c.width;
    // The first glyph's colour on its second row, at the panel's own scaled position.
    EXPECT_EQ(At(left, top + 1), StripColour(digits->characters, '1')) << c.width;
    ShutdownRenderer();
  }
}

}  // namespace
