// The five fonts: their built-in tables, measuring texts, the font-strip writer and the
// font loader.
#include "graphics/Font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BallFontFixtures.h"
#include "GraphicsFixtures.h"
#include "core/Memory.h"
#include "graphics/FontStrip.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"

using namespace balltest;

namespace {

// The fonts are globals, so their state is reset before and after each test. The screen is 1024
// wide with 8 bits, which means no scaling unless a test sets another mode.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBallFontState();
    SetScreen(1024, 768, PixelMode8);
  }
  void TearDown() override { ResetBallFontState(); }
};

// The table carries no count: it ends at the first entry whose character is 0 or 255, and one
// without such an entry would be read past its end.
u32 TableLength(const FontCharacter* table) {
  u32 n = 0;
  while (table[n].character != 0 && table[n].character != 255) ++n;
  return n;
}

// Gives 0 for a character the table lacks. The cast to u8 keeps codes above 127 from turning
// negative where char is signed.
u32 WidthOf(const FontCharacter* table, char c) {
  u32 offset = 0;
  u32 width = 0;
  return FindFontGlyph(table, static_cast<u8>(c), &offset, &width) ? width : 0;
}

TEST_F(FontTest, TheFiveFontsHaveTheirFilesSizesAndTables) {
  struct Case {
    Font* font;
    const char* path;
    i32 height, space, spacing;
    u32 characters, stripWidth;
  } cases[] = {
      {&BigFont, "RES\\FONT\\FONT_BIG.IMG", 8, 5, 1, 91, 624},
      {&MessageFont, "RES\\FONT\\MSG_FONT.IMG", 22, 5, 2, 91, 1342},
      {&DigitFont1024, "RES\\FONT\\DIG_1024.IMG", 14, 6, 2, 15, 149},
      {&DigitFont800, "RES\\FONT\\DIG_800.IMG", 10, 5, 1, 15, 124},
      {&DigitFont640, "RES\\FONT\\DIG_640.IMG", 8, 4, 1, 15, 86},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.font->path, c.path);
    EXPECT_EQ(c.font->glyphHeight, c.height) << c.path;
    EXPECT_EQ(c.font->spaceWidth, c.space) << c.path;
    EXPECT_EQ(c.font->letterSpacing, c.spacing) << c.path;
    EXPECT_EQ(TableLength(c.font->characters), c.characters) << c.path;
    EXPECT_EQ(FontStripWidth(c.font->characters), c.stripWidth) << c.path;
    for (u32 i = 0; i < c.characters; ++i) {
      for (u32 k = 0; k < 6; ++k) EXPECT_EQ(c.font->characters[i].zero[k], 0);
    }
  }
  // Held at compile time, so a change to FontCharacter's 8-byte size stops the build.
  static_assert(sizeof(FontCharacter) == 8);
}

TEST_F(FontTest, GlyphWidthsFollowTheStripOrder) {
  // The strip order: capitals, small letters, digits, then ~ ! @ # $ % ^ & * ( ) _ + - = ? /
  // { } [ ] | \ . , ; : ' and the double quote.
  EXPECT_EQ(BigFont.characters[0].character, 'A');
  EXPECT_EQ(BigFont.characters[26].character, 'a');
  EXPECT_EQ(BigFont.characters[52].character, '0');
  // 26 capitals, 26 small letters and 10 digits put '~' at index 62, and the 29 signs end at 90,
  // which makes the 91 entries of the text fonts.
  EXPECT_EQ(BigFont.characters[62].character, '~');
  EXPECT_EQ(BigFont.characters[90].character, '"');
  struct Case {
    const FontCharacter* table;
    char c;
    u32 width;
  } cases[] = {
      {BigFont.characters, 'A', 9},       {BigFont.characters, 'I', 5},     {BigFont.characters, 'i', 3},
      {BigFont.characters, '1', 5},       {BigFont.characters, '*', 9},     {BigFont.characters, '\\', 9},
      {BigFont.characters, '"', 6},       {MessageFont.characters, 'M', 26}, {MessageFont.characters, 'W', 26},
      {MessageFont.characters, 'm', 20},  {MessageFont.characters, '@', 20}, {MessageFont.characters, '\'', 5},
      {DigitFont1024.characters, '4', 15}, {DigitFont1024.characters, ',', 4}, {DigitFont1024.characters, '/', 12},
      {DigitFont800.characters, '8', 11},  {DigitFont800.characters, '7', 9}, {DigitFont640.characters, '1', 4},
      {DigitFont640.characters, ':', 2},   {DigitFont640.characters, '/', 6}, {DigitFont1024.characters, 'A', 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WidthOf(c.table, c.c), c.width) << c.c;
  u32 offset = 0;
  // The width pointer may be null when only the offset is wanted. The offset is the sum of the
  // widths before the glyph: '0' to '9' take 121 columns, so '.' starts at 121.
  ASSERT_EQ(FindFontGlyph(DigitFont1024.characters, '.', &offset, nullptr), 1);
  EXPECT_EQ(offset, 13u + 6 + 12 + 12 + 15 + 13 + 13 + 10 + 13 + 14);
}

TEST_F(FontTest, DigitFontFollowsTheScreenWidth) {
  EXPECT_EQ(DigitFontForWidth(1024), &DigitFont1024);
  EXPECT_EQ(DigitFontForWidth(800), &DigitFont800);
  EXPECT_EQ(DigitFontForWidth(640), &DigitFont640);
  // A width without a font of its own gets the 640 one, even when the screen is wider.
  EXPECT_EQ(DigitFontForWidth(1280), &DigitFont640);
}

TEST_F(FontTest, MeasureTextAddsWidthsSpacesAndSpacing) {
  ScratchFolder folder;
  WriteAsset(DigitFont1024.path, EncodeStrip(DigitFont1024.characters, 14, 0));
  WriteAsset(BigFont.path, EncodeStrip(BigFont.characters, 8, 0));
  ASSERT_EQ(LoadFont(&DigitFont1024), 1);
  ASSERT_EQ(LoadFont(&BigFont), 1);
  // The spacing argument only switches spacing on; the amount is the font's letterSpacing. "1,234"
  // has 49 columns of glyphs plus 5 * 2, so 59, with spacing after the last glyph too. A space
  // adds spaceWidth alone, and a character without a glyph adds nothing at all, like A and B in
  // "12AB3".
  struct Case {
    const Font* font;
    const char* text;
    u32 spacing;
    i32 width;
  } cases[] = {
      {&DigitFont1024, "1,234", 1, 6 + 4 + 12 + 12 + 15 + 5 * 2},
      {&DigitFont1024, "1,234", 0, 6 + 4 + 12 + 12 + 15},
      {&DigitFont1024, ". . .", 1, 3 * (4 + 2) + 2 * 6},
      {&DigitFont1024, "12AB3", 1, 6 + 12 + 12 + 3 * 2},
      {&DigitFont1024, "", 1, 0},
      {&DigitFont1024, "x", 1, 0},
      {&BigFont, "Ab1", 1, 9 + 7 + 5 + 3},
      {&BigFont, "\xE9", 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MeasureText(c.font, c.text, c.spacing), c.width) << c.text;
  // A font never loaded has no widths, not even for the space, so it measures 0, as a null font
  // does.
  Font none{};
  EXPECT_EQ(MeasureText(&none, "1 2", 1), 0);
  EXPECT_EQ(MeasureText(nullptr, "1", 1), 0);
}

TEST_F(FontTest, FontStripsRoundTripWithTheTableWidths) {
  const Bytes pixels = MakeStripPixels(MessageFont.characters, 22);
  u8 palette[SpritePaletteSize];
  for (u32 i = 0; i < SpritePaletteSize; ++i) palette[i] = static_cast<u8>(i * 5);
  for (u32 packMode : {0u, 1u}) {
    u8* bytes = nullptr;
    u32 size = 0;
    ASSERT_EQ(EncodeFontStrip(MessageFont.characters, 22, pixels.data(), palette, packMode, &bytes, &size), 1);
    SpriteObject strip{};
    ASSERT_EQ(ParseSpriteFile(&strip, bytes, size), 1) << packMode;
    EXPECT_EQ(strip.frameCount, 1);
    EXPECT_EQ(strip.packMode, packMode);
    ASSERT_EQ(UnpackAllFrames(&strip), 1);
    EXPECT_EQ(strip.frames[0].width, 1342);
    EXPECT_EQ(strip.frames[0].height, 22);
    EXPECT_EQ(std::memcmp(strip.frames[0].pixels, pixels.data(), pixels.size()), 0);
    // The palette is read back from the global CurrentSpritePalette, so this check has to come
    // before another sprite is parsed.
    EXPECT_EQ(std::memcmp(CurrentSpritePalette, palette, SpritePaletteSize), 0);
    FreeSprite(&strip);
    // EncodeFontStrip allocates the buffer and leaves it to the caller, so each pass ends by
    // releasing it after the sprite.
    MemFree(bytes);
  }
  // Height 0, null pixels, a null palette, pack mode 2 and a table without characters are refused,
  // and a refusal leaves the output pointer alone.
  u8* bytes = nullptr;
  u32 size = 0;
  EXPECT_EQ(EncodeFontStrip(MessageFont.characters, 0, pixels.data(), palette, 0, &bytes, &size), 0);
  EXPECT_EQ(EncodeFontStrip(MessageFont.characters, 22, nullptr, palette, 0, &bytes, &size), 0);
  EXPECT_EQ(EncodeFontStrip(MessageFont.characters, 22, pixels.data(), nullptr, 0, &bytes, &size), 0);
  EXPECT_EQ(EncodeFontStrip(MessageFont.characters, 22, pixels.data(), palette, 2, &bytes, &size), 0);
  const FontCharacter empty[1] = {};
  EXPECT_EQ(EncodeFontStrip(empty, 22, pixels.data(), palette, 0, &bytes, &size), 0);
  EXPECT_EQ(bytes, nullptr);
}

TEST_F(FontTest, LoadFontBuildsGlyphOffsetsAndTakesTheStripAndPalette) {
  ScratchFolder folder;
  WriteAsset(DigitFont800.path, EncodeStrip(DigitFont800.characters, 10, 0));
  ASSERT_EQ(LoadFont(&DigitFont800), 1);
  EXPECT_EQ(DigitFont800.stripWidth, 124u);
  EXPECT_EQ(DigitFont800.stripHeight, 10u);
  ASSERT_NE(DigitFont800.stripPixels, nullptr);
  // Glyphs are looked up by character code. '3' starts at column 26, after the widths 10, 6 and 10
  // of '0', '1' and '2'.
  const FontGlyph& three = DigitFont800.glyphs[u8{'3'}];
  EXPECT_EQ(three.character, '3');
  EXPECT_EQ(three.width, 10);
  EXPECT_EQ(three.offset, 10u + 6 + 10);
  // Codes the table does not list, and code 0, hold the marker FontGlyphAbsent as their width.
  EXPECT_EQ(DigitFont800.glyphs[u8{'A'}].width, FontGlyphAbsent);
  EXPECT_EQ(DigitFont800.glyphs[0].width, FontGlyphAbsent);
  // Glyph '3' is the fourth of the strip: colour 23, its top-left pixel transparent.
  EXPECT_EQ(DigitFont800.stripPixels[three.offset], 0);
  EXPECT_EQ(DigitFont800.stripPixels[three.offset + 1], 23);
  EXPECT_EQ(DigitFont800.stripPixels[9 * 124 + three.offset], 23);
  // The strip's own palette (red = index, green = 255 - index).
  EXPECT_EQ(DigitFont800.palette[23 * 3], 23);
  EXPECT_EQ(DigitFont800.palette[23 * 3 + 1], 232);
}

TEST_F(FontTest, FontsKeepTheirDrawnSizeInScaledModesAndRestoreTheSwitches) {
  ScratchFolder folder;
  WriteAsset(DigitFont640.path, EncodeStrip(DigitFont640.characters, 8, 0));
  SetScreen(640, 480, PixelMode565);
  // Without a scaled screen the test would prove nothing: at 0.625 a resampled strip would be
  // about 53 columns wide instead of 86.
  ASSERT_EQ(Screen.scaled, 1u);
  // Set to 1 so that the check after the load can tell a restored switch from a cleared one.
  FileColourTables = 1;
  ASSERT_EQ(LoadFont(&DigitFont640), 1);
  EXPECT_EQ(DigitFont640.stripWidth, 86u) << "not resampled to the screen scale";
  EXPECT_EQ(DigitFont640.stripHeight, 8u);
  EXPECT_EQ(Screen.scaled, 1u);
  EXPECT_EQ(FileColourTables, 1u);
  EXPECT_EQ(DigitFont640.stripPixels[1], 20) << "indices kept, not remapped";
}

TEST_F(FontTest, APackedStripIsHeldUnpackedSoGlyphsReadItsPixels) {
  ScratchFolder folder;
  WriteAsset(MessageFont.path, EncodeStrip(MessageFont.characters, 22, 1));
  ASSERT_EQ(LoadFont(&MessageFont), 1);
  // Glyph offsets are columns in a plain row-by-row image, so the packed frame has to be expanded
  // on loading, and packMode becomes 0.
  EXPECT_EQ(MessageFont.strip.packMode, 0u);
  const Bytes want = MakeStripPixels(MessageFont.characters, 22);
  ASSERT_NE(MessageFont.stripPixels, nullptr);
  EXPECT_EQ(std::memcmp(MessageFont.stripPixels, want.data(), want.size()), 0);
}

TEST_F(FontTest, AFailedLoadLeavesNoStripButKeepsMeasuring) {
  ScratchFolder folder;
  EXPECT_EQ(LoadFont(&BigFont), 0) << "no file";
  EXPECT_EQ(BigFont.stripPixels, nullptr);
  EXPECT_EQ(BigFont.strip.frames, nullptr);
  // The widths come from the built-in table, not from the file, so measuring works after a failed
  // load: 9 + 7 without spacing.
  EXPECT_EQ(MeasureText(&BigFont, "AB", 0), 9 + 7);
  // 200 bytes of 1 make a file that exists but can't be parsed.
  WriteAsset(BigFont.path, Bytes(200, 1));
  EXPECT_EQ(LoadFont(&BigFont), 0) << "not a SPRITE file";
  EXPECT_EQ(BigFont.stripPixels, nullptr);
  Font tableless{};
  EXPECT_EQ(LoadFont(&tableless), 0);
  EXPECT_EQ(LoadFont(nullptr), 0);
}

}  // namespace
