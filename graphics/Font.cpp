#include "graphics/Font.h"

#include <cstring>

#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"

namespace {

// The characters of the big and message fonts, in strip order.
constexpr char kTextCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    "0123456789"
    "~!@#$%^&*()_+-=?/{}[]|\\.,;:'\"";
constexpr char kDigitCharacters[] = "0123456789.,:;/";

static_assert(sizeof kTextCharacters - 1 == TextFontCharacterCount);
static_assert(sizeof kDigitCharacters - 1 == DigitFontCharacterCount);

template <std::size_t N>
constexpr std::array<FontCharacter, N + 1> MakeTable(const char (&characters)[N + 1], const std::array<u8, N>& widths) {
  std::array<FontCharacter, N + 1> table{};
  for (std::size_t i = 0; i < N; ++i) {
    table[i] = FontCharacter{static_cast<u8>(characters[i]), widths[i], {}};
  }
  table[N] = FontCharacter{0, 0, {}};
  return table;
}

constexpr std::array<u8, TextFontCharacterCount> kBigWidths = {
    9, 7, 8, 7, 7, 7, 8, 7, 5, 7, 7, 7, 8, 8, 8, 7, 8, 7, 7, 7, 7, 9, 8, 9, 9, 7,  // A..Z
    8, 7, 7, 7, 7, 7, 8, 7, 3, 7, 7, 3, 8, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 7, 7,  // a..z
    7, 5, 7, 7, 7, 7, 7, 7, 7, 7,                                                  // 0..9
    8, 3, 8, 8, 7, 8, 8, 8, 9, 5, 5, 8, 7, 7, 7, 7, 9, 7, 7, 5, 5, 3, 9, 3, 4, 4, 3, 4, 6};
constexpr std::array<u8, TextFontCharacterCount> kMessageWidths = {
    19, 17, 18, 18, 15, 16, 17, 18, 8,  15, 18, 16, 26, 18, 18, 15, 18, 17, 17, 17, 18, 18, 26, 18, 17, 17,
    14, 15, 14, 14, 14, 12, 15, 14, 7,  8,  15, 8,  20, 14, 15, 14, 14, 11, 14, 11, 14, 15, 20, 14, 15, 15,
    18, 8,  19, 18, 19, 18, 18, 17, 18, 17,
    16, 8,  20, 19, 17, 20, 15, 20, 13, 9,  8,  16, 16, 15, 16, 14, 16, 9,  11, 9,  9,  6,  16, 8,  7,  8,  7,  5, 8};
constexpr std::array<u8, DigitFontCharacterCount> kDigit1024Widths = {13, 6, 12, 12, 15, 13, 13, 10,
                                                                      13, 14, 4, 4,  4,  4,  12};
constexpr std::array<u8, DigitFontCharacterCount> kDigit800Widths = {10, 6, 10, 10, 12, 10, 10, 9,
                                                                     11, 10, 4, 4,  4,  4,  10};
constexpr std::array<u8, DigitFontCharacterCount> kDigit640Widths = {8, 4, 7, 7, 8, 8, 8, 6, 8, 8, 2, 2, 2, 2, 6};

bool IsTableEnd(const FontCharacter& entry) { return entry.character == 0 || entry.character == 255; }

}  // namespace

constexpr TextFontTable BigFontCharacters = MakeTable<TextFontCharacterCount>(kTextCharacters, kBigWidths);
constexpr TextFontTable MessageFontCharacters = MakeTable<TextFontCharacterCount>(kTextCharacters, kMessageWidths);
constexpr DigitFontTable Digit1024FontCharacters = MakeTable<DigitFontCharacterCount>(kDigitCharacters, kDigit1024Widths);
constexpr DigitFontTable Digit800FontCharacters = MakeTable<DigitFontCharacterCount>(kDigitCharacters, kDigit800Widths);
constexpr DigitFontTable Digit640FontCharacters = MakeTable<DigitFontCharacterCount>(kDigitCharacters, kDigit640Widths);

namespace {
// The built-in settings of a font; its glyphs stay absent until LoadFont.
constexpr Font MakeFont(const char* path, i32 glyphHeight, i32 spaceWidth, i32 letterSpacing,
                        const FontCharacter* characters) {
  Font font{};
  for (i32 i = 0; i < FontPathSize - 1 && path[i] != 0; ++i) font.path[i] = path[i];
  for (FontGlyph& glyph : font.glyphs) glyph = FontGlyph{0, FontGlyphAbsent, 0};
  font.glyphHeight = glyphHeight;
  font.spaceWidth = spaceWidth;
  font.letterSpacing = letterSpacing;
  font.characters = characters;
  return font;
}
}  // namespace

constinit Font BigFont = MakeFont("RES\\FONT\\FONT_BIG.IMG", 8, 5, 1, BigFontCharacters.data());
constinit Font MessageFont = MakeFont("RES\\FONT\\MSG_FONT.IMG", 22, 5, 2, MessageFontCharacters.data());
constinit Font DigitFont1024 = MakeFont("RES\\FONT\\DIG_1024.IMG", 14, 6, 2, Digit1024FontCharacters.data());
constinit Font DigitFont800 = MakeFont("RES\\FONT\\DIG_800.IMG", 10, 5, 1, Digit800FontCharacters.data());
constinit Font DigitFont640 = MakeFont("RES\\FONT\\DIG_640.IMG", 8, 4, 1, Digit640FontCharacters.data());

Font* DigitFontForWidth(u32 screenWidth) {
  if (screenWidth == 1024) return &DigitFont1024;
  if (screenWidth == 800) return &DigitFont800;
  return &DigitFont640;
}

namespace {

void ForgetGlyphs(Font* font) {
  font->stripWidth = 0;
  font->stripHeight = 0;
  font->stripPixels = nullptr;
  for (FontGlyph& glyph : font->glyphs) glyph = FontGlyph{0, FontGlyphAbsent, 0};
}

// LoadFont with the strip read from a file (bytes null) or from memory.
i32 LoadFontStrip(Font* font, const u8* bytes, u64 size) {
  if (font == nullptr || font->characters == nullptr) return 0;
  FreeSprite(&font->strip);
  ForgetGlyphs(font);
  u32 offset = 0;
  for (const FontCharacter* entry = font->characters; !IsTableEnd(*entry); ++entry) {
    font->glyphs[entry->character] = FontGlyph{entry->character, entry->width, offset};
    offset += entry->width;
  }

  // Fonts keep their drawn size in every mode and need no screen colours of the file.
  const u32 scaled = Screen.scaled;
  const u32 fileColourTables = FileColourTables;
  Screen.scaled = 0;
  FileColourTables = 0;
  i32 ok = bytes != nullptr ? LoadSpriteFromMemory(&font->strip, bytes, size) : LoadSpriteFile(&font->strip, font->path);
  Screen.scaled = scaled;
  FileColourTables = fileColourTables;
  // Glyphs are copied straight from the strip's pixels, so a packed strip is held unpacked.
  if (ok && font->strip.packMode != SpritePackRaw) ok = UnpackAllFrames(&font->strip);
  const SpriteFrame* frame = font->strip.frames;
  if (!ok || frame == nullptr || font->strip.frameCount < 1 || frame->pixels == nullptr || frame->width < 1 ||
      frame->height < 1 || static_cast<i64>(frame->width) * frame->height > frame->storedSize) {
    // The glyph table stays, so texts still measure; drawing needs the strip.
    FreeSprite(&font->strip);
    return 0;
  }
  std::memcpy(font->palette, CurrentSpritePalette, SpritePaletteSize);
  font->stripWidth = static_cast<u32>(frame->width);
  font->stripHeight = static_cast<u32>(frame->height);
  font->stripPixels = frame->pixels;
  return 1;
}

}  // namespace

i32 LoadFont(Font* font) { return LoadFontStrip(font, nullptr, 0); }

i32 LoadFontFromMemory(Font* font, const u8* bytes, u64 size) {
  if (bytes == nullptr) return 0;
  return LoadFontStrip(font, bytes, size);
}

void FreeFont(Font* font) {
  if (font == nullptr) return;
  FreeSprite(&font->strip);
  ForgetGlyphs(font);
}

i32 MeasureText(const Font* font, const char* text, u32 withSpacing) {
  if (font == nullptr || font->characters == nullptr || text == nullptr) return 0;
  i64 width = 0;
  for (const char* p = text; *p != 0; ++p) {
    const u8 character = static_cast<u8>(*p);
    if (character == ' ') {
      width += font->spaceWidth;
      continue;
    }
    const FontGlyph& glyph = font->glyphs[character];
    if (glyph.width == FontGlyphAbsent) continue;
    width += glyph.width;
    if (withSpacing) width += font->letterSpacing;
  }
  if (width > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (width < -0x7FFFFFFF) return -0x7FFFFFFF;
  return static_cast<i32>(width);
}

u32 FontStripWidth(const FontCharacter* table) {
  u32 width = 0;
  if (table == nullptr) return 0;
  for (const FontCharacter* entry = table; !IsTableEnd(*entry); ++entry) width += entry->width;
  return width;
}

i32 FindFontGlyph(const FontCharacter* table, u8 character, u32* offset, u32* width) {
  if (table == nullptr) return 0;
  u32 x = 0;
  for (const FontCharacter* entry = table; !IsTableEnd(*entry); ++entry) {
    if (entry->character == character) {
      if (offset != nullptr) *offset = x;
      if (width != nullptr) *width = entry->width;
      return 1;
    }
    x += entry->width;
  }
  return 0;
}
