// Small fixtures for the sprite, J24, blitter and composition tests: a screen format of any
// mode with a padded pitch, a test palette with its inverse table, sprites built in memory,
// and a reset of the loader switches between tests.
#pragma once

#include <vector>

#include "core/Types.h"
#include "graphics/SpriteFile.h"

namespace spritetest {

using Bytes = std::vector<u8>;

// Screen of width x height in a pixel mode; pitch = width x bytes per pixel + padding.
void SetScreen(u32 width, u32 height, u32 pixelMode, u32 padding = 0);

// A palette whose entries differ clearly: entry i = (i, 255 - i, (i * 7) & 255), with
// entry 0 black and entry 1 white.
void MakeTestPalette(u8* palette);
// GamePalette = the test palette; InverseColourTable and its saved copy built from it.
void InstallTestColours();
// Puts the sprite loader switches, the colour tables and the instance table back to how a
// test expects them: no remap, no file colour tables, threshold 1, origin (0, 0).
void ResetSpriteLoaderState();

struct FrameSpec {
  i32 width;
  i32 height;
  i32 hotspotX;
  i32 hotspotY;
  u8 key;
  Bytes pixels;  // width x height
};
// A raw object holding the frames and a copy of the test palette (MemAlloc, freed by FreeSprite).
void MakeSprite(SpriteObject* object, const std::vector<FrameSpec>& frames);
// A frame that packs well: background value with a filled square of another.
FrameSpec SquareFrame(i32 width, i32 height, u8 background, u8 square, i32 sx, i32 sy, i32 size, u8 key = 0);
// A frame of pseudo-random bytes (does not pack), never holding `avoid`.
FrameSpec NoiseFrame(i32 width, i32 height, u32 seed, u8 avoid = 254);

// Encodes the object and returns the file bytes (empty on failure).
Bytes Encode(const SpriteObject* object, u32 packMode, u32 paletteDepth = 1, const u8* inverseTable = nullptr,
             u32 inverseBytes = 0);

}  // namespace spritetest
