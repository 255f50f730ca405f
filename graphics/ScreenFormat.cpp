/*
 * Derives sizes, scale and channel layout from a display mode. The caller sets width, height and
 * pixel mode, then calls InitScreenFormat, which fills in the rest and clears the pixel pointers,
 * so buffers must be attached afterwards. An unknown mode gets 0 bytes per pixel, and with it a
 * pitch and frame size of 0.
 */
#include "graphics/ScreenFormat.h"

ScreenFormat Screen = {};

u32 BytesPerPixelOfMode(u32 pixelMode) {
  switch (pixelMode) {
    case PixelMode8: return 1;
    case PixelMode555:
    case PixelMode565: return 2;
    case PixelMode24: return 3;
    case PixelMode32: return 4;
    default: return 0;
  }
}

u32 CountSetBits(u32 value) {
  u32 count = 0;
  // Each pass clears the lowest set bit: 1100 becomes 1000, then 0, for a count of 2.
  for (; value != 0; value &= value - 1) ++count;
  return count;
}

void InitScreenFormat(ScreenFormat* format) {
  format->scale = static_cast<f64>(format->width) / 1024.0;
  format->inverseScale = 1.0 / format->scale;
  format->scaled = format->width != DesignWidth ? 1 : 0;
  format->bytesPerPixel = BytesPerPixelOfMode(format->pixelMode);
  format->pitch = format->bytesPerPixel * format->width;
  format->frameSize = format->pitch * format->height;
  format->renderTarget = nullptr;
  format->framePixels = nullptr;
  format->background = nullptr;
  format->layer = nullptr;

  struct Channels {
    u32 mask[3], shift[3], bits[3], loss[3];
  };
  static constexpr Channels kTrue = {{0xFF0000u, 0xFF00u, 0xFFu}, {16, 8, 0}, {8, 8, 8}, {0, 0, 0}};
  // Loss is the right shift that fits an 8-bit channel: green 200 becomes 200 >> 2 = 50, then 50
  // << 5 = 0x640.
  static constexpr Channels k565 = {{0xF800u, 0x7E0u, 0x1Fu}, {11, 5, 0}, {5, 6, 5}, {3, 2, 3}};
  static constexpr Channels k555 = {{0x7C00u, 0x3E0u, 0x1Fu}, {10, 5, 0}, {5, 5, 5}, {3, 3, 3}};
  static constexpr Channels kNone = {};
  const Channels* c = &kNone;
  switch (format->pixelMode) {
    case PixelMode24:
    case PixelMode32: c = &kTrue; break;
    case PixelMode565: c = &k565; break;
    case PixelMode555: c = &k555; break;
    default: break;
  }
  format->redMask = c->mask[0];
  format->greenMask = c->mask[1];
  format->blueMask = c->mask[2];
  format->redShift = c->shift[0];
  format->greenShift = c->shift[1];
  format->blueShift = c->shift[2];
  format->redBits = c->bits[0];
  format->greenBits = c->bits[1];
  format->blueBits = c->bits[2];
  format->redLoss = c->loss[0];
  format->greenLoss = c->loss[1];
  format->blueLoss = c->loss[2];
}

i32 ScreenDitherNoise(i32 x, i32 y) {
  // Unsigned arithmetic makes the overflow wrap. Wherever x equals y the result is 134775814 %
  // 32768 = 1030.
  const u32 product = (static_cast<u32>(x ^ y) + 1u) * 134775813u + 1u;
  return static_cast<i32>(product) % 32768;
}
