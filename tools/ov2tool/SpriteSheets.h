// SPRITE and ".J24" files for `ov2tool asset png`: one frame, or every frame on a sheet,
// loaded through the game's own loaders for the screen format in Screen and laid out in that
// format, ready for the tool's present conversion.
#pragma once

#include "core/Types.h"

struct SheetPixels {
  u32 width;
  u32 height;
  u8* pixels;  // MemAlloc, width x height pixels of the screen's format, rows without gaps
};

// frame -1: all frames on a grid, cells of the largest frame, one pixel of grey between
// them; transparent pixels show as the deep blue of the sheet's background. 0, or the
// tool's failure status (a message written).
int LoadSpriteSheet(const char* name, i32 frame, SheetPixels* out);
int LoadJ24Sheet(const char* name, i32 frame, SheetPixels* out);
