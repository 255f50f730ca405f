// The display device: which of the fifteen modes (640x480, 800x600, 1024x768 at 8, 15, 16,
// 24 and 32 bits) the display offers, the choice of an available mode from a saved or chosen
// one, and setting the mode up with a flip chain of one back buffer.
#pragma once

#include "core/Types.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "platform/Display.h"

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
using DisplayModeInfo = platform::DisplayModeInfo;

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

// How a mode is set on the display (platform::SetDisplayMode); a test puts a display that
// lacks some modes in its place.
extern i32 (*DisplayModeSetter)(u32 width, u32 height, u32 bitCount);

// The flip chain: back buffers requested (start-up sets 1) and the number of buffers in the
// chain, back buffers + 1, set when the mode is set.
extern u32 BackBufferCount;
extern u32 FlipRingSize;
// While 1 or more, each composed frame copies the whole background and counts it down;
// whatever changes the picture wholesale sets it to 3.
extern i32 FullRedrawCountdown;

// 1 between InitDirectDraw and ShutdownDirectDraw.
extern u32 DisplayDeviceOpen;
// The 8-bit display palette: 1 while the mode set has one; its 256 entries.
extern u32 DisplayPaletteCreated;
extern DisplayPaletteEntry DisplayPaletteEntries[256];

// The still picture of the screen shown under menus and dialogs: 0x00RRGGBB pixels of the
// screen's size, and how many openers use it.
struct GdiSnapshotRecord {
  u32* pixels;  // MemAlloc
  u32 width;
  u32 height;
  i32 useCount;
};
extern GdiSnapshotRecord GdiSnapshot;

// Clears the fifteen flags and sets them from the modes the display offers; 1.
i32 ScanDisplayModes();
// Opens the display device for the game window and scans the modes; 0 without the window.
i32 InitDirectDraw();
// Sets a mode (32 bits falls back to 24 once and 24 to 32), builds the flip chain, and
// describes the mode actually set in Screen; in the 8-bit mode the display palette starts
// with red, green and blue ramps in entries 10..201. 1 or 0.
i32 SetVideoMode(u32 width, u32 height, u32 bitCount);
// Start-up's choice of bit counts for a pixel mode (15 then 16 for the 15-bit mode), each
// failure handed to the trace hook; any other pixel mode sets nothing and gives 1.
i32 SetVideoModeForPixelMode(u32 width, u32 height, u32 pixelMode);
// Copies GamePalette's entries 10..245 into the display palette; with clearFirst, a black
// frame is flipped first (when the back buffer can be locked). Nothing without a palette.
void ApplyGamePalette(u32 clearFirst);
// Sends the display palette to the display again (when both exist).
void ReattachPalette();
// on 1: the snapshot is (re)taken from the last presented frame and its use count goes
// up; on 0: the count goes down and at 0 the snapshot is released. Either sets
// FullRedrawCountdown to 3.
void SetGdiSnapshot(u32 on);
// Restores the desktop and releases the frame buffers and the palette; safe to repeat.
void ShutdownDirectDraw();
