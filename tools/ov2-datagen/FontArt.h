// The five bitmap fonts and the title prompt as 8-bit pictures over the game palette: each
// font is one strip of glyphs side by side, every glyph exactly as wide as the game's
// built-in width table says, so that the game finds each character where it expects it.
#pragma once

#include <string>
#include <vector>

#include "PaletteArt.h"
#include "graphics/Font.h"
#include "Raster.h"
#include "core/Types.h"

namespace datagen {

// An 8-bit picture: palette indices, 0 transparent.
struct IndexedFrame {
  i32 width = 0;
  i32 height = 0;
  i32 hotspotX = 0;
  i32 hotspotY = 0;
  std::vector<u8> pixels;
};

// One font of the game: its strip's name, its glyph height and its built-in character
// table, which fixes the order and the width of every glyph in the strip.
struct FontDesign {
  const char* name;  // "RES\FONT\..."
  i32 glyphHeight;
  const FontCharacter* table;
  i32 count;  // characters in the table
};

// The five fonts, in the order big, message, digits 1024, 800, 640.
const std::vector<FontDesign>& FontDesigns();

// The colour art of a font strip (alpha in a separate plane), before it is matched to the
// palette; the palette builder samples it.
struct GlyphStripArt {
  Image colour;
  std::vector<f32> alpha;  // width x height coverage
};
GlyphStripArt PaintFontStrip(const FontDesign& font);
IndexedFrame QuantizeStrip(const GlyphStripArt& art, const PaletteBytes768& palette);

// The title prompt: frames of one size with the hotspot at their centre.
std::vector<GlyphStripArt> PaintTitlePrompt();
std::vector<IndexedFrame> QuantizeTitlePrompt(const std::vector<GlyphStripArt>& art, const PaletteBytes768& palette);

}  // namespace datagen
