// Lettering for the art: text rendered through FreeType from Debian's DejaVu fonts into
// coverage masks, measured by its ink so labels can be centred on buttons and plates.
#pragma once

#include <string>

#include "Raster.h"
#include "core/Types.h"

namespace datagen {

enum class Face : u32 { Sans, SansBold, Mono, MonoBold, Serif, SerifBold, Count };

// How a glyph of a font strip is rendered: smooth outlines, lightly hinted, or hinted
// one-bit pixels for the smallest sizes.
enum class GlyphRender : u32 { Smooth, Hinted, Mono };

// Opens the six faces from the font folder (the build's DejaVu folder when dir is null or
// empty); 1, or 0 with a message on stderr naming the file that is missing.
i32 OpenTextFaces(const char* dir);
void CloseTextFaces();

struct TextInk {
  f32 advance;  // pen advance of the whole text
  f32 left;     // ink extent relative to the pen start and the baseline (y down)
  f32 right;
  f32 top;
  f32 bottom;
};

// Ink and advance of a text at a pixel size, with extra tracking after each glyph.
TextInk MeasureText(Face face, f32 size, const std::string& text, f32 tracking = 0.0f);
// The text's coverage with its pen starting at (x, baseline). Hinted text is sharper at
// small sizes; unhinted keeps shapes true at large ones.
Mask TextMask(Face face, f32 size, const std::string& text, f32 x, f32 baseline, f32 tracking = 0.0f,
              bool hinted = false);
// The text's ink centred on (cx, cy).
Mask TextCentred(Face face, f32 size, const std::string& text, f32 cx, f32 cy, f32 tracking = 0.0f,
                 bool hinted = false);
// The largest size up to maxSize at which the text's ink fits maxWidth.
f32 FitTextSize(Face face, f32 maxSize, const std::string& text, f32 maxWidth, f32 tracking = 0.0f);

// One glyph's coverage in a cell of w x h pixels: the character scaled to fill the cell's
// height at `size`, centred, and squeezed horizontally when its ink is wider than the cell.
// Cell rows and columns start at the mask's origin (0, 0).
// The rows a glyph's rendered pixels cover, relative to the baseline (y down); 0 for a
// glyph without ink.
i32 GlyphRows(Face face, f32 size, char c, GlyphRender mode, i32* top, i32* bottom);
Mask GlyphCell(Face face, f32 size, char c, i32 w, i32 h, f32 baseline, GlyphRender mode);

}  // namespace datagen
