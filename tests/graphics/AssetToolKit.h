// Running ov2tool from the asset tests and reading back the PNG files it writes.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"

// The colour ov2tool paints behind sheets, balls and texts.
inline constexpr u32 kSheetBackground = 0x0040A0u;

// Runs the built ov2tool with `args`; its exit status, or -1 when it did not exit.
int RunTool(const std::vector<std::string>& args);

// An RGB picture read from a PNG file; empty when the file could not be read.
struct Png {
  u32 width = 0, height = 0;
  std::vector<u8> rgb;
  // The pixel at (x, y) as 0xRRGGBB.
  u32 At(u32 x, u32 y) const;
  // The w x h pixels from (left, top), row by row.
  std::vector<u32> Cell(u32 left, u32 top, u32 w, u32 h) const;
};

Png ReadPng(const std::string& path);

// Entry `index` of a 768-byte palette as 0xRRGGBB.
u32 PaletteColour(const u8* palette, u32 index);
