// The dialogs' lettering: two anti-aliased bitmap faces (regular and bold) of the printable
// ASCII characters, rendered from DejaVu Sans when the program is built.
#pragma once

#include "core/Types.h"

namespace platform {

inline constexpr u32 DialogFontFirstChar = 32;
inline constexpr u32 DialogFontCharCount = 95;  // ' ' .. '~'

struct DialogGlyph {
  u32 offset;   // first coverage byte in the face's alpha data
  u8 width;     // bitmap size in pixels
  u8 rows;
  i8 left;      // from the pen position to the bitmap's left edge
  i8 top;       // from the baseline up to the bitmap's top row
  u8 advance;   // pen advance in pixels
};

struct DialogFontFace {
  u32 pixelSize;
  i32 ascent;      // pixels above the baseline
  i32 descent;     // pixels below it
  i32 lineHeight;
  DialogGlyph glyphs[DialogFontCharCount];
  const u8* alpha;  // 0..255 coverage, rows of each glyph's width
};

extern const DialogFontFace DialogFontRegular;
extern const DialogFontFace DialogFontBold;

}  // namespace platform
