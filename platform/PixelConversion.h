// Conversion of a frame in one of the pixel formats to 32-bit 0x00RRGGBB pixels, as the
// present shows it. Channels of fewer than 8 bits are widened by repeating their top
// bits, so full intensity stays full (0x1F becomes 0xFF).
#pragma once

#include "core/Types.h"
#include "platform/Display.h"

namespace platform {

// 256 entries of 0x00RRGGBB from a palette, for the 8-bit conversion.
void BuildPaletteLookup(const PaletteEntry* palette, u32* lookup);

// Converts width x height pixels; source rows srcPitch bytes apart, target rows
// dstPitch pixels apart. lookup is used only for PixelIndexed8. 0 for an unknown mode.
i32 ConvertToXrgb32(u32 pixelMode, const u8* src, u32 srcPitch, u32 width, u32 height, const u32* lookup, u32* dst,
                    u32 dstPitch);

// One pixel of a direct-colour mode from 8-bit channels (as drawing code would make it),
// written at dst in the mode's byte layout; for tests and tools.
void WriteRgbPixel(u32 pixelMode, u8 red, u8 green, u8 blue, u8* dst);

}  // namespace platform
