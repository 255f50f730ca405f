// Bitmap fonts: each font is one SPRITE strip holding all its glyphs side by side, with a
// built-in table of the characters it holds, in strip order, and their widths. The game
// has five: the big font of the floating texts, the message font, and one digit font per
// screen width for the info panels. Fonts are not scaled: every mode draws them at the
// size they were drawn.
#pragma once

#include <array>

#include "core/Types.h"
#include "graphics/SpriteFile.h"

// One entry of a built-in character table (8 bytes); a table ends with character 0 or 255.
struct FontCharacter {
  u8 character;
  u8 width;
  u8 zero[6];
};

inline constexpr u8 FontGlyphAbsent = 255;  // glyph width of a character not in the font

struct FontGlyph {
  u8 character;
  u8 width;   // FontGlyphAbsent when the font lacks the character
  u32 offset; // first column of the glyph in the strip
};

inline constexpr i32 FontPathSize = 64;

struct Font {
  char path[FontPathSize];  // the strip's SPRITE file
  i32 glyphHeight;          // rows of every glyph
  i32 spaceWidth;           // advance of a space
  i32 letterSpacing;        // extra advance after each glyph when spacing is asked for
  const FontCharacter* characters;
  FontGlyph glyphs[256];  // by character, built by LoadFont
  SpriteObject strip;
  u32 stripWidth;   // of the strip's first frame
  u32 stripHeight;
  u8* stripPixels;  // palette indices, 0 transparent
  u8 palette[SpritePaletteSize];
};

// The built-in character tables, in strip order: the big and message fonts hold the
// capitals, the small letters, the digits and 29 signs (91 characters); the digit fonts hold
// the digits and . , : ; / (15 characters).
inline constexpr i32 TextFontCharacterCount = 91;
inline constexpr i32 DigitFontCharacterCount = 15;
using TextFontTable = std::array<FontCharacter, TextFontCharacterCount + 1>;
using DigitFontTable = std::array<FontCharacter, DigitFontCharacterCount + 1>;
extern const TextFontTable BigFontCharacters;
extern const TextFontTable MessageFontCharacters;
extern const DigitFontTable Digit1024FontCharacters;
extern const DigitFontTable Digit800FontCharacters;
extern const DigitFontTable Digit640FontCharacters;

// The five fonts.
extern Font BigFont;
extern Font MessageFont;
extern Font DigitFont1024;
extern Font DigitFont800;
extern Font DigitFont640;

// The digit font of a screen width: 1024, 800, or 640 for any other width.
Font* DigitFontForWidth(u32 screenWidth);

// Builds the glyph table from the character table and loads the strip unscaled, without
// borrowing the screen colour tables. A packed strip is kept unpacked, so that glyphs are
// read straight from its pixels. 0 without a character table, or when the strip does not
// load or has no frame or no pixels.
i32 LoadFont(Font* font);
// The same with the strip's SPRITE file held in memory.
i32 LoadFontFromMemory(Font* font, const u8* bytes, u64 size);
// Releases the strip and forgets the glyphs (the built-in settings stay).
void FreeFont(Font* font);

// Width in pixels: a space adds the space width, a character of the font its width (plus
// the letter spacing when asked); other characters add nothing. 0 for a font without a
// character table.
i32 MeasureText(const Font* font, const char* text, u32 withSpacing);

// Total width of the glyphs of a character table, the width of its strip.
u32 FontStripWidth(const FontCharacter* table);
// Where a character's glyph lies in the strip of a table; 0 when the table lacks it.
i32 FindFontGlyph(const FontCharacter* table, u8 character, u32* offset, u32* width);
