// Text sprites: making them, drawing texts into them left, centred and right, clipping, and
// showing and hiding them through their instances; and the start-up load of every font.
#include "graphics/TextSprite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BallFontFixtures.h"
#include "GraphicsFixtures.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteInstance.h"

using namespace balltest;

namespace {

class TextSpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBallFontState();
    SetScreen(1024, 768, PixelMode8);
    saved_ = TextSprites;
  }
  void TearDown() override {
    ResetBallFontState();
    TextSprites = saved_;
  }

  // A text sprite (160 x 20 unless asked) in slot and instance `slot` with the 1024 digit
  // font loaded.
  TextSprite MakeDigitSprite(u32 width = 160, u32 height = 20, u32 slot = 460) {
    if (DigitFont1024.stripPixels == nullptr) {
      WriteAsset(DigitFont1024.path, EncodeStrip(DigitFont1024.characters, 14, 0));
      EXPECT_EQ(LoadFont(&DigitFont1024), 1);
    }
    TextSprite ts{slot, slot, 100, 200, 5000, width, height, &DigitFont1024, 0, nullptr, 0};
    EXPECT_EQ(CreateTextSprite(&ts), 1);
    return ts;
  }

  static u8 At(const TextSprite& ts, i32 x, i32 y) { return ts.pixels[y * ts.width + x]; }
  static u8 Colour(char c) { return StripColour(DigitFont1024.characters, static_cast<u8>(c)); }
  // The first column of the row that is not transparent, or -1.
  static i32 FirstInk(const TextSprite& ts, i32 y) {
    for (u32 x = 0; x < ts.width; ++x) {
      if (At(ts, static_cast<i32>(x), y) != 0) return static_cast<i32>(x);
    }
    return -1;
  }
  static i32 LastInk(const TextSprite& ts, i32 y) {
    for (i32 x = static_cast<i32>(ts.width) - 1; x >= 0; --x) {
      if (At(ts, x, y) != 0) return x;
    }
    return -1;
  }
  static std::vector<u8> Picture(const TextSprite& ts) { return {ts.pixels, ts.pixels + ts.width * ts.height}; }

  ScratchFolder folder_;
  TextSpriteSet saved_;
};

TEST_F(TextSpriteTest, CreateTextSpriteMakesAOneFramePictureShownAtTheScaledPosition) {
  SetScreen(800, 600, PixelMode565);
  TextSprite ts = MakeDigitSprite(150, 120);
  const SpriteObject& object = SpriteObjects[460];
  ASSERT_EQ(object.frameCount, 1);
  EXPECT_EQ(object.bitsPerPixel, 8);
  EXPECT_EQ(object.packMode, 0u);
  EXPECT_EQ(object.frames[0].width, 150);
  EXPECT_EQ(object.frames[0].height, 120);
  EXPECT_EQ(object.frames[0].hotspotX, 0);
  EXPECT_EQ(object.frames[0].keyIndex, 0);
  EXPECT_EQ(object.frames[0].pixels, ts.pixels);
  EXPECT_EQ(Picture(ts), std::vector<u8>(150 * 120, 0));
  // Screen colours from the font's palette: index 23 is (23, 232, 11) in 565.
  ASSERT_NE(object.screenColours, nullptr);
  const u16 entry = static_cast<const u16*>(object.screenColours)[23];
  EXPECT_EQ(entry >> 11, (23 + 4) >> 3);
  EXPECT_EQ((entry >> 5) & 63, (232 + 2) >> 2);
  const SpriteInstance& instance = SpriteInstances[460];
  EXPECT_EQ(instance.sprite, &object);
  EXPECT_EQ(instance.x, 78);   // trunc(100 x 0.78125)
  EXPECT_EQ(instance.y, 156);  // trunc(200 x 0.78125)
  EXPECT_EQ(instance.depth, 5000);
  EXPECT_EQ(ts.visible, 1u);
  EXPECT_EQ(ts.msLeft, 0u);

  // Making it again replaces the picture of the slot.
  ts.width = 40;
  ASSERT_EQ(CreateTextSprite(&ts), 1);
  EXPECT_EQ(SpriteObjects[460].frames[0].width, 40);
  EXPECT_EQ(SpriteInstances[460].sprite, &SpriteObjects[460]);
}

TEST_F(TextSpriteTest, CreateTextSpriteRefusesBadSlotsInstancesFontsAndSizes) {
  MakeDigitSprite();
  struct Case {
    const char* name;
    TextSprite ts;
  } cases[] = {
      {"slot 512", {512, 460, 0, 0, 1, 10, 10, &DigitFont1024, 0, nullptr, 0}},
      {"instance 1024", {461, 1024, 0, 0, 1, 10, 10, &DigitFont1024, 0, nullptr, 0}},
      {"no font", {461, 461, 0, 0, 1, 10, 10, nullptr, 0, nullptr, 0}},
      {"no width", {461, 461, 0, 0, 1, 0, 10, &DigitFont1024, 0, nullptr, 0}},
      {"no height", {461, 461, 0, 0, 1, 10, 0, &DigitFont1024, 0, nullptr, 0}},
  };
  for (Case& c : cases) {
    EXPECT_EQ(CreateTextSprite(&c.ts), 0) << c.name;
    EXPECT_EQ(c.ts.pixels, nullptr) << c.name;
  }
  // A text sprite that was never made ignores every request.
  TextSprite unmade{461, 461, 0, 0, 1, 10, 10, &DigitFont1024, 0, nullptr, 0};
  DrawTextIntoSprite(&unmade, 0, 0, "123", TextAlignLeft, 1);
  ClearTextSprite(&unmade);
  ShowTextSprite(&unmade);
  HideTextSprite(&unmade);
  MoveTextSprite(&unmade, 1, 2, 3);
  EXPECT_EQ(unmade.visible, 0u);
  EXPECT_EQ(unmade.x, 0);
  EXPECT_EQ(SpriteInstances[461].sprite, nullptr);
}

TEST_F(TextSpriteTest, CentredTextStartsHalfItsWidthLeftOfX) {
  TextSprite ts = MakeDigitSprite();
  // "1,234" measures 59 with spacing: centred on 70 it starts at 70 - 29 = 41.
  DrawTextIntoSprite(&ts, 70, 2, "1,234", TextAlignCentre, 1);
  EXPECT_EQ(FirstInk(ts, 3), 41);
  EXPECT_EQ(At(ts, 41, 3), Colour('1'));
  EXPECT_EQ(At(ts, 41, 2), 0) << "the glyph's transparent pixel leaves the picture as it was";
  EXPECT_EQ(At(ts, 42, 2), Colour('1'));
  EXPECT_EQ(At(ts, 41 + 6 + 2, 3), Colour(','));
  EXPECT_EQ(At(ts, 41 + 6 + 2 + 4 + 2, 3), Colour('2'));
  EXPECT_EQ(LastInk(ts, 3), 41 + 59 - 2 - 1) << "the last glyph ends before its spacing";
  EXPECT_EQ(FirstInk(ts, 1), -1);
  EXPECT_EQ(FirstInk(ts, 2 + 14), -1) << "glyph height 14 from row 2";
  EXPECT_NE(FirstInk(ts, 2 + 13), -1);
}

TEST_F(TextSpriteTest, LeftAndRightAlignmentAndSpacing) {
  TextSprite ts = MakeDigitSprite();
  DrawTextIntoSprite(&ts, 150, 0, "1,234", TextAlignRight, 1);
  EXPECT_EQ(FirstInk(ts, 1), 150 - 59);
  EXPECT_EQ(LastInk(ts, 1), 150 - 2 - 1);

  TextSprite plain = MakeDigitSprite(160, 20, 461);
  DrawTextIntoSprite(&plain, 10, 0, "12", TextAlignLeft, 0);
  EXPECT_EQ(FirstInk(plain, 1), 10);
  EXPECT_EQ(At(plain, 10 + 5, 1), Colour('1'));
  EXPECT_EQ(At(plain, 10 + 6, 1), Colour('2')) << "no spacing asked: glyphs touch";
  EXPECT_EQ(LastInk(plain, 1), 10 + 6 + 12 - 1);
  for (i32 align : {3, -1}) {
    TextSprite other = MakeDigitSprite(160, 20, 462);
    DrawTextIntoSprite(&other, 10, 0, "12", align, 0);
    EXPECT_EQ(Picture(other), Picture(plain)) << "align " << align << " is left";
  }
}

TEST_F(TextSpriteTest, MissingCharactersAreSkippedWithoutAdvanceAndSpacesAdvance) {
  TextSprite a = MakeDigitSprite();
  DrawTextIntoSprite(&a, 5, 0, "12", TextAlignLeft, 1);
  TextSprite b = MakeDigitSprite(160, 20, 461);
  DrawTextIntoSprite(&b, 5, 0, "1xA\xFF" "2", TextAlignLeft, 1);
  EXPECT_EQ(Picture(a), Picture(b));
  TextSprite c = MakeDigitSprite(160, 20, 462);
  DrawTextIntoSprite(&c, 5, 0, ". .", TextAlignLeft, 1);
  EXPECT_EQ(At(c, 5 + 1, 1), Colour('.'));
  EXPECT_EQ(At(c, 5 + 4 + 2 + 6, 1), Colour('.')) << "the space width between the points";
  EXPECT_EQ(At(c, 5 + 4 + 2 + 5, 1), 0);
}

TEST_F(TextSpriteTest, TextIsClippedAtThePictureEdges) {
  TextSprite ts = MakeDigitSprite(30, 10);
  // Wider than the picture, starting left of it and running below its bottom.
  DrawTextIntoSprite(&ts, -8, 3, "8888888888", TextAlignLeft, 1);
  EXPECT_EQ(At(ts, 0, 5), Colour('8'));
  EXPECT_EQ(At(ts, 29, 5), Colour('8'));
  EXPECT_EQ(At(ts, 29, 9), Colour('8'));
  EXPECT_EQ(FirstInk(ts, 2), -1);
  // Above the top: only the glyph rows that fall inside are drawn.
  TextSprite top = MakeDigitSprite(30, 10, 461);
  DrawTextIntoSprite(&top, 0, -12, "0", TextAlignLeft, 1);
  EXPECT_EQ(At(top, 1, 0), Colour('0'));
  EXPECT_EQ(At(top, 1, 1), Colour('0'));
  EXPECT_EQ(FirstInk(top, 2), -1);
  // Wholly outside: nothing.
  TextSprite away = MakeDigitSprite(30, 10, 462);
  for (auto [x, y] : {std::pair{40, 0}, {-100, 0}, {0, 10}, {0, -14}}) {
    DrawTextIntoSprite(&away, x, y, "0123", TextAlignLeft, 1);
  }
  EXPECT_EQ(Picture(away), std::vector<u8>(300, 0));
}

TEST_F(TextSpriteTest, GlyphsAreClippedToAStripShorterThanTheFont) {
  // A 1024 digit font whose strip has only 5 of its 14 rows.
  WriteAsset(DigitFont1024.path, EncodeStrip(DigitFont1024.characters, 5, 0));
  ASSERT_EQ(LoadFont(&DigitFont1024), 1);
  TextSprite ts{460, 460, 0, 0, 1, 60, 20, &DigitFont1024, 0, nullptr, 0};
  ASSERT_EQ(CreateTextSprite(&ts), 1);
  DrawTextIntoSprite(&ts, 0, 0, "9/9", TextAlignLeft, 1);
  EXPECT_EQ(At(ts, 1, 4), Colour('9'));
  for (i32 y = 5; y < 20; ++y) EXPECT_EQ(FirstInk(ts, y), -1) << "row " << y;
}

TEST_F(TextSpriteTest, DrawingStopsAtAGlyphBeyondANarrowStrip) {
  // The 640 strip (86 columns) under the 1024 table: '7' lies at 84..93, past the strip.
  WriteAsset(DigitFont1024.path, EncodeStrip(DigitFont640.characters, 14, 0));
  ASSERT_EQ(LoadFont(&DigitFont1024), 1);
  ASSERT_EQ(DigitFont1024.stripWidth, 86u);
  TextSprite ts{460, 460, 0, 0, 1, 100, 20, &DigitFont1024, 0, nullptr, 0};
  ASSERT_EQ(CreateTextSprite(&ts), 1);
  DrawTextIntoSprite(&ts, 0, 0, "0716", TextAlignLeft, 0);
  EXPECT_NE(At(ts, 5, 1), 0) << "'0' drawn";
  EXPECT_EQ(FirstInk(ts, 1), 0);
  EXPECT_EQ(LastInk(ts, 1), 12) << "nothing after the '7'";
}

TEST_F(TextSpriteTest, HideShowAndClearDriveTheInstanceDepth) {
  TextSprite ts = MakeDigitSprite();
  const SpriteInstance& instance = SpriteInstances[460];
  DrawTextIntoSprite(&ts, 0, 0, "5", TextAlignLeft, 1);
  EXPECT_EQ(instance.depth, 5000) << "a visible sprite stays shown after a draw";
  HideTextSprite(&ts);
  EXPECT_EQ(ts.visible, 0u);
  EXPECT_EQ(instance.depth, -1);
  DrawTextIntoSprite(&ts, 20, 0, "5", TextAlignLeft, 1);
  EXPECT_EQ(instance.depth, -1) << "a hidden sprite stays hidden after a draw";
  ts.msLeft = 900;
  ClearTextSprite(&ts);
  EXPECT_EQ(ts.msLeft, 0u);
  EXPECT_EQ(Picture(ts), std::vector<u8>(160 * 20, 0));
  EXPECT_EQ(instance.depth, -1);
  ShowTextSprite(&ts);
  EXPECT_EQ(ts.visible, 1u);
  EXPECT_EQ(instance.depth, 5000);
  ClearTextSprite(&ts);
  EXPECT_EQ(instance.depth, 5000);
  MoveTextSprite(&ts, 512, 384, 77);
  EXPECT_EQ(ts.x, 512);
  EXPECT_EQ(instance.x, 512);
  EXPECT_EQ(instance.y, 384);
  EXPECT_EQ(instance.depth, 77);
}

TEST_F(TextSpriteTest, LoadAllFontsGivesThePanelsTheDigitFontOfTheResolution) {
  WriteAsset(MessageFont.path, EncodeStrip(MessageFont.characters, 22, 1));
  WriteAsset(BigFont.path, EncodeStrip(BigFont.characters, 8, 0));
  WriteAsset(DigitFont1024.path, EncodeStrip(DigitFont1024.characters, 14, 0));
  WriteAsset(DigitFont800.path, EncodeStrip(DigitFont800.characters, 10, 0));
  WriteAsset(DigitFont640.path, EncodeStrip(DigitFont640.characters, 8, 0));
  struct Case {
    u32 width, height;
    Font* digits;
    i32 panel2X, panel2Y, panel3X, panel3Y;
  } cases[] = {
      {1024, 768, &DigitFont1024, 35, 616, 850, 636},
      {800, 600, &DigitFont800, 27, 481, 664, 496},
      {640, 480, &DigitFont640, 21, 385, 531, 397},
  };
  for (const Case& c : cases) {
    ResetBallFontState();
    TextSprites = saved_;
    SetScreen(c.width, c.height, PixelMode8);
    ASSERT_EQ(LoadAllFonts(), 1) << c.width;
    EXPECT_EQ(TextSprites.infoPanel2.font, c.digits);
    EXPECT_EQ(TextSprites.infoPanel3.font, c.digits);
    EXPECT_NE(c.digits->stripPixels, nullptr);
    const SpriteInstance& panel2 = SpriteInstances[452];
    const SpriteInstance& panel3 = SpriteInstances[451];
    EXPECT_EQ(panel2.sprite, &SpriteObjects[452]);
    EXPECT_EQ(panel2.x, c.panel2X);
    EXPECT_EQ(panel2.y, c.panel2Y);
    EXPECT_EQ(panel2.depth, 32767);
    EXPECT_EQ(panel3.x, c.panel3X);
    EXPECT_EQ(panel3.y, c.panel3Y);
    EXPECT_EQ(SpriteObjects[451].frames[0].width, 150) << "panels keep their size in every mode";
    EXPECT_EQ(SpriteObjects[451].frames[0].height, 120);
    EXPECT_EQ(SpriteObjects[450].frames[0].width, 300);
    EXPECT_EQ(TextSprites.messagePanel.font, &MessageFont);
    for (i32 k = 0; k < FloatingTextCount; ++k) {
      const TextSprite& ft = TextSprites.floatingTexts[k];
      EXPECT_EQ(ft.spriteSlot, static_cast<u32>(400 + k));
      EXPECT_EQ(ft.instanceIndex, static_cast<u32>(400 + k));
      EXPECT_EQ(ft.font, &BigFont);
      ASSERT_NE(ft.pixels, nullptr);
      EXPECT_EQ(SpriteObjects[400 + k].frames[0].width, 100);
      EXPECT_EQ(SpriteInstances[400 + k].depth, -1) << "floating texts start hidden";
    }
    EXPECT_NE(TextSprites.floatingTexts[0].pixels, TextSprites.floatingTexts[1].pixels);
  }
}

TEST_F(TextSpriteTest, LoadAllFontsReportsAMissingFontAndStillMakesTheRest) {
  WriteAsset(MessageFont.path, EncodeStrip(MessageFont.characters, 22, 0));
  WriteAsset(BigFont.path, EncodeStrip(BigFont.characters, 8, 0));
  SetScreen(800, 600, PixelMode8);  // DIG_800 is missing
  EXPECT_EQ(LoadAllFonts(), 0);
  EXPECT_NE(BigFont.stripPixels, nullptr);
  EXPECT_NE(TextSprites.infoPanel2.pixels, nullptr);
  EXPECT_NE(TextSprites.floatingTexts[19].pixels, nullptr);
  DrawTextIntoSprite(&TextSprites.infoPanel2, 0, 0, "123", TextAlignLeft, 1);
  EXPECT_EQ(std::vector<u8>(TextSprites.infoPanel2.pixels, TextSprites.infoPanel2.pixels + 150 * 120),
            std::vector<u8>(150 * 120, 0))
      << "a font without its strip draws nothing";
}

}  // namespace
