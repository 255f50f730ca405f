// The display: fifteen modes (640x480, 800x600, 1024x768 at 8, 15, 16, 24, 32 bits),
// each a pair of memory frame buffers in the mode's own pixel format forming a flip chain
// (front and one back buffer), an 8-bit palette, and the present that converts the front
// buffer to 32 bits and shows it scaled into the window with its aspect kept.
#pragma once

#include "core/Types.h"

namespace platform {

// Pixel formats of the frame buffers (the game's pixel modes).
inline constexpr u32 PixelIndexed8 = 0;  // palette index
inline constexpr u32 Pixel555 = 1;       // 0RRRRRGGGGGBBBBB
inline constexpr u32 Pixel565 = 2;       // RRRRRGGGGGGBBBBB
inline constexpr u32 PixelBgr24 = 3;     // bytes B, G, R
inline constexpr u32 PixelXrgb32 = 4;    // 0x00RRGGBB

inline constexpr u32 DisplayModeCount = 15;

u32 BytesPerPixelOf(u32 pixelMode);  // 0 for an unknown mode

// A mode as the display reports it: a 15-bit mode has bitCount 16 and 5-5-5 masks.
struct DisplayModeInfo {
  u32 width;
  u32 height;
  u32 bitCount;
  u32 redMask;
  u32 greenMask;
  u32 blueMask;
};

// Fills up to capacity entries; returns the number of modes offered (all fifteen).
u32 ListDisplayModes(DisplayModeInfo* out, u32 capacity);

// Sets one of the fifteen modes (bitCount 8, 15, 16, 24 or 32): makes both buffers,
// cleared, resets the palette and sizes the window. 0 for any other size or depth or
// without the main window (the mode set stays), or when the buffers cannot be made.
i32 SetDisplayMode(u32 width, u32 height, u32 bitCount);
// The format of the mode set, as the display reports it; 0 when none is set.
i32 GetDisplayFormat(DisplayModeInfo* out);
u32 GetDisplayPixelMode();  // the PixelIndexed8..PixelXrgb32 of the mode set
// Releases the buffers; the window stays. Safe to call twice.
void CloseDisplay();

// The back buffer, for drawing: its memory and the bytes between rows (at least width x
// bytes per pixel, possibly more). 0 when no mode is set, it is already locked, or the
// display is lost.
i32 LockBackBuffer(u8** pixels, u32* pitch);
i32 UnlockBackBuffer();
// Swaps the two buffers (the back buffer then holds the picture shown before) and shows
// the new front. 0 while locked, lost or without a mode. Frames are paced to the display's
// refresh: when presenting does not wait for it, the flip sleeps out the rest of the
// refresh interval since the last flip first.
i32 FlipBuffers();

// A lost display refuses lock and flip until it is restored; restoring leaves the
// buffers' contents undefined, so the picture must be drawn again.
u32 IsDisplayLost();
i32 RestoreDisplay();

// While another thread owns the frame buffers (the game's level loader), the window's own
// re-presents of the last frame (on an expose, on a resize) must wait: the gate is asked
// before each one and, answering 1, defers it until PresentDeferredFrame.
using RepresentGateFn = u32 (*)();
void SetRepresentGate(RepresentGateFn gate);  // null: never deferred (the default)
void PresentDeferredFrame();                  // the deferred re-present, if there is one

// The 8-bit palette. Entries 0-9 and 246-255 are the display's own and never change;
// setting other entries re-presents the last frame at once with the new colours.
struct PaletteEntry {
  u8 red;
  u8 green;
  u8 blue;
  u8 flags;
};
u32 DisplayHasPalette();  // 1 while an 8-bit mode is set
i32 SetPaletteEntries(u32 first, u32 count, const PaletteEntry* entries);
i32 GetPaletteEntries(u32 first, u32 count, PaletteEntry* out);
// Realizing a palette for other windows has no meaning here: no entry changes.
u32 RealizePalette();

// A copy of the last presented frame as 0x00RRGGBB pixels, rows outPitch pixels apart,
// the mode's width and height. 0 when nothing was presented.
i32 CopyPresentedFrame(u32* out, u32 outPitch);

}  // namespace platform
