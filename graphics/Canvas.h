// The small 8-bit canvas: a width x height picture of palette indices that the textured
// ball is drawn into (the ball's scratch frame and its shape mask are each one canvas).
// Also the drawing helpers of the canvas that the game itself does not use: lines,
// rectangles and a built-in 6x8 text face, for tools and tests.
#pragma once

#include "core/Types.h"

struct Canvas {
  u32 width;
  u32 height;
  u32 glyphScale;    // size in pixels of one dot of the 6x8 face
  u32 glyphAdvance;  // dots from one glyph to the next
  u32 colour;        // palette index of ClearCanvas and of the drawing helpers
  u32 size;          // width x height
  u8* pixels;        // rows top-down; not owned unless made by MakeCanvas
};

// Fills the whole canvas with its colour.
void ClearCanvas(Canvas* canvas);
// Writes a palette index at (x, y) when the canvas has pixels and the point lies inside.
void PutCanvasPixel(Canvas* canvas, u32 x, u32 y, u32 colour);
// The palette index at (x, y); 0 outside the canvas or without pixels.
u32 GetCanvasPixel(const Canvas* canvas, u32 x, u32 y);

// A canvas of its own pixels (MemAlloc, cleared to 0): glyph scale 1, glyph advance 6,
// colour 0. 0 with the record zeroed when the size is empty or the allocation fails.
i32 MakeCanvas(Canvas* canvas, u32 width, u32 height);
// Releases the pixels of a canvas made by MakeCanvas and zeroes the record.
void FreeCanvas(Canvas* canvas);

// Drawing in the canvas colour, clipped to the canvas; coordinates are inclusive.
void DrawCanvasHorizontalLine(Canvas* canvas, i32 x0, i32 x1, i32 y);
void DrawCanvasVerticalLine(Canvas* canvas, i32 x, i32 y0, i32 y1);
void DrawCanvasLine(Canvas* canvas, i32 x0, i32 y0, i32 x1, i32 y1);  // DDA
void FillCanvasRect(Canvas* canvas, i32 left, i32 top, i32 right, i32 bottom);
void DrawCanvasRect(Canvas* canvas, i32 left, i32 top, i32 right, i32 bottom);
// Text in the built-in 6x8 face: each set dot is a square of glyph scale pixels, glyphs
// advance by glyph advance x glyph scale; characters outside 32..126 draw nothing but advance.
void DrawCanvasText(Canvas* canvas, i32 x, i32 y, const char* text);
// One row of a glyph of the 6x8 face: bit 7 is the leftmost of the six columns.
u8 CanvasGlyphRow(u8 character, u32 row);
