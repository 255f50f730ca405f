// The display device: which of the fifteen modes (640x480, 800x600, 1024x768 at 8, 15, 16,
// 24 and 32 bits) the display offers, the choice of an available mode from a saved or chosen
// one, and setting the mode up with a flip chain of one back buffer.
#pragma once

#include "core/Types.h"
#include "graphics/ScreenFormat.h"

// ResolutionIndex: 0 = 640x480, 1 = 800x600, 2 = 1024x768.
inline constexpr u32 ResolutionCount = 3;
inline constexpr u32 ResolutionWidths[ResolutionCount] = {640, 800, 1024};
inline constexpr u32 ResolutionHeights[ResolutionCount] = {480, 600, 768};

// Colour classes of the options dialog.
inline constexpr u32 ColourClass256 = 0;
inline constexpr u32 ColourClassHigh = 1;
inline constexpr u32 ColourClassTrue = 2;

// Fifteen flags, one per resolution and pixel mode: ModeAvailable[resolution * 5 + mode].
extern u32 ModeAvailable[ResolutionCount * PixelModeCount];

// The flag of a resolution index and pixel mode; 0 outside the fifteen.
u32 IsModeAvailable(u32 resolution, u32 pixelMode);

// One display mode as the display reports it: size, bit count and channel masks.
struct DisplayModeInfo {
  u32 width;
  u32 height;
  u32 bitCount;
  u32 redMask, greenMask, blueMask;
};

// Enumeration callback: sets the flag of a reported mode of width 640, 800 or 1024 and
// depth 8, 15, 16, 24 or 32. A 16-bit mode whose masks hold 15 bits together counts as
// 15-bit. The height is not looked at.
void OnDisplayMode(const DisplayModeInfo* mode);

// Clears the fifteen flags and sets them from a list of reported modes.
void ScanDisplayModeList(const DisplayModeInfo* modes, i32 count);

// The first available mode in the order 8, 16, 15, 32, 24 bits, each at 640, 800, 1024.
// 1, or 0 (outputs unchanged) when none is available.
i32 PickDefaultVideoMode(u32* resolution, u32* depth);

// An available depth at the resolution, near the requested one: 16 and 15 stand in for each
// other, and 32 and 24; else the first of 8, 16, 15, 32, 24 there; else the default mode.
i32 PickNearestDepth(u32* resolution, u32* depth);

// Clamps a saved resolution index and pixel mode to an available pair, lowering the
// resolution when nothing is offered at it. 0 with both set to 0 when no mode exists.
i32 ValidateVideoMode(u32* resolution, u32* depth);

// The pixel mode the options dialog uses for a colour class at a resolution: 256 colours
// 8-bit, high colour 16 (else 15), true colour 32 (else 24). 1, or 0 when the class is not
// offered there (depth then 0).
i32 DepthForColourClass(u32 resolution, u32 colourClass, u32* depth);

// Derives the pixel mode, bytes per pixel, masks, shifts, bits and losses of `format` from
// the bit count and masks of the mode actually set: 2 bytes with a 6-bit channel is 565,
// else 555; more than 8 bits and up to 16 is 2 bytes, up to 24 is 3, else 4; 8 bits or
// fewer is the indexed mode with every channel field 0.
void SetScreenChannels(ScreenFormat* format, u32 bitCount, u32 redMask, u32 greenMask, u32 blueMask);
