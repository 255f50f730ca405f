// The screen's pixel format: size, pitch, channel layout and scale of the display mode in
// use, described once in the global `Screen` for every other part of the graphics engine.
// All art and coordinates are made for 1024x768; smaller modes scale them by `scale`.
#pragma once

#include "core/Types.h"

// The five pixel modes; also the saved colour-depth option and the mode of image records.
enum PixelMode : u32 {
  PixelMode8 = 0,    // palette index, 1 byte
  PixelMode555 = 1,  // 0RRRRRGGGGGBBBBB, 2 bytes
  PixelMode565 = 2,  // RRRRRGGGGGGBBBBB, 2 bytes
  PixelMode24 = 3,   // bytes B, G, R
  PixelMode32 = 4,   // 0x00RRGGBB
};
inline constexpr u32 PixelModeCount = 5;

// The transparent value of direct-colour pixels in each mode (8-bit frames name their own).
inline constexpr u32 ColourKey555 = 0x7C1Eu;
inline constexpr u32 ColourKey565 = 0xF81Eu;
inline constexpr u32 ColourKey24 = 0x00FF00FEu;  // 24- and 32-bit modes

inline constexpr u32 DesignWidth = 1024;
inline constexpr u32 DesignHeight = 768;

struct ScreenFormat {
  u32 width;
  u32 height;
  u32 pitch;      // bytes between rows of the render target
  u32 frameSize;  // height x pitch
  u32 pixelMode;  // PixelMode
  u32 bytesPerPixel;
  u32 redMask, greenMask, blueMask;
  u32 redShift, greenShift, blueShift;
  u32 redBits, greenBits, blueBits;
  u32 redLoss, greenLoss, blueLoss;  // 8 - bits
  u32 scaled;                        // 1 when width differs from 1024
  f64 scale;                         // width / 1024
  f64 inverseScale;                  // 1 / scale
  u8* renderTarget;  // where sprite instances are drawn
  u8* framePixels;   // the locked back buffer
  u8* background;    // the background buffer
  u8* layer;         // the composition layer
};

// The display's format, filled by InitScreenFormat at start-up and SetVideoMode.
extern ScreenFormat Screen;

// From width, height and pixel mode: scale, pitch (width x bytes per pixel), frame size,
// masks, shifts, bits and losses; the four pixel pointers become null.
void InitScreenFormat(ScreenFormat* format);

u32 BytesPerPixelOfMode(u32 pixelMode);  // 1, 2, 2, 3, 4; 0 for anything else
u32 CountSetBits(u32 value);

// The screen-fixed noise whose low bits round each channel when 24-bit colour is reduced
// to 15 or 16 bits: ((x XOR y) + 1) x 134775813 + 1 in 32-bit arithmetic, signed remainder
// by 32768. Its low bits equal the product's, also where the product is negative.
i32 ScreenDitherNoise(i32 x, i32 y);
