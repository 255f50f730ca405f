#include "graphics/DisplayDevice.h"

u32 ModeAvailable[ResolutionCount * PixelModeCount] = {};

namespace {
// Pixel modes in the order of preference of the default choice: 8, 16, 15, 32, 24 bits.
constexpr u32 kDepthPreference[PixelModeCount] = {PixelMode8, PixelMode565, PixelMode555, PixelMode32,
                                                  PixelMode24};

u32 AnyModeAt(u32 resolution) {
  for (u32 m = 0; m < PixelModeCount; ++m) {
    if (IsModeAvailable(resolution, m)) return 1;
  }
  return 0;
}

i32 PixelModeOfDepth(u32 bits) {
  switch (bits) {
    case 8: return PixelMode8;
    case 15: return PixelMode555;
    case 16: return PixelMode565;
    case 24: return PixelMode24;
    case 32: return PixelMode32;
    default: return -1;
  }
}

u32 LowestSetBit(u32 value) {
  if (value == 0) return 0;
  u32 shift = 0;
  while ((value & 1u) == 0) {
    value >>= 1;
    ++shift;
  }
  return shift;
}
}  // namespace

u32 IsModeAvailable(u32 resolution, u32 pixelMode) {
  if (resolution >= ResolutionCount || pixelMode >= PixelModeCount) return 0;
  return ModeAvailable[resolution * PixelModeCount + pixelMode] != 0 ? 1 : 0;
}

void OnDisplayMode(const DisplayModeInfo* mode) {
  u32 bits = mode->bitCount;
  if (bits == 16 && CountSetBits(mode->redMask) + CountSetBits(mode->greenMask) + CountSetBits(mode->blueMask) == 15) {
    bits = 15;
  }
  const i32 pixelMode = PixelModeOfDepth(bits);
  if (pixelMode < 0) return;
  for (u32 r = 0; r < ResolutionCount; ++r) {
    if (ResolutionWidths[r] == mode->width) ModeAvailable[r * PixelModeCount + static_cast<u32>(pixelMode)] = 1;
  }
}

void ScanDisplayModeList(const DisplayModeInfo* modes, i32 count) {
  for (u32& flag : ModeAvailable) flag = 0;
  for (i32 i = 0; i < count; ++i) OnDisplayMode(&modes[i]);
}

i32 PickDefaultVideoMode(u32* resolution, u32* depth) {
  for (u32 mode : kDepthPreference) {
    for (u32 r = 0; r < ResolutionCount; ++r) {
      if (IsModeAvailable(r, mode)) {
        *resolution = r;
        *depth = mode;
        return 1;
      }
    }
  }
  return 0;
}

i32 PickNearestDepth(u32* resolution, u32* depth) {
  const u32 r = *resolution;
  if (r >= ResolutionCount) return PickDefaultVideoMode(resolution, depth);
  struct Swap {
    u32 requested, replacement;
  };
  static constexpr Swap kSwaps[] = {
      {PixelMode565, PixelMode555},
      {PixelMode555, PixelMode565},
      {PixelMode32, PixelMode24},
      {PixelMode24, PixelMode32},
  };
  for (const Swap& s : kSwaps) {
    if (*depth == s.requested && IsModeAvailable(r, s.replacement)) {
      *depth = s.replacement;
      return 1;
    }
  }
  for (u32 mode : kDepthPreference) {
    if (IsModeAvailable(r, mode)) {
      *depth = mode;
      return 1;
    }
  }
  return PickDefaultVideoMode(resolution, depth);
}

i32 ValidateVideoMode(u32* resolution, u32* depth) {
  if (*resolution > 2) *resolution = 2;
  if (*depth > 4) *depth = 4;
  u32 any = 0;
  for (u32 flag : ModeAvailable) any |= flag;
  if (any == 0) {
    *resolution = 0;
    *depth = 0;
    return 0;
  }
  if (!AnyModeAt(*resolution)) {
    if (*resolution == 0) return PickDefaultVideoMode(resolution, depth);
    *resolution -= 1;
    return PickNearestDepth(resolution, depth);
  }
  if (!IsModeAvailable(*resolution, *depth)) return PickNearestDepth(resolution, depth);
  return 1;
}

i32 DepthForColourClass(u32 resolution, u32 colourClass, u32* depth) {
  if (colourClass > 2) colourClass = 2;
  if (resolution > 2) resolution = 2;
  *depth = PixelMode8;
  switch (colourClass) {
    case ColourClass256:
      return IsModeAvailable(resolution, PixelMode8) ? 1 : 0;
    case ColourClassHigh:
      if (IsModeAvailable(resolution, PixelMode555) || IsModeAvailable(resolution, PixelMode565)) {
        *depth = IsModeAvailable(resolution, PixelMode565) ? PixelMode565 : PixelMode555;
        return 1;
      }
      return 0;
    default:
      if (IsModeAvailable(resolution, PixelMode24) || IsModeAvailable(resolution, PixelMode32)) {
        *depth = IsModeAvailable(resolution, PixelMode32) ? PixelMode32 : PixelMode24;
        return 1;
      }
      return 0;
  }
}

void SetScreenChannels(ScreenFormat* format, u32 bitCount, u32 redMask, u32 greenMask, u32 blueMask) {
  if (bitCount <= 8) {
    format->pixelMode = PixelMode8;
    format->bytesPerPixel = 1;
    redMask = greenMask = blueMask = 0;
  } else {
    format->bytesPerPixel = bitCount <= 16 ? 2 : bitCount <= 24 ? 3 : 4;
  }
  const u32 masks[3] = {redMask, greenMask, blueMask};
  u32 bits[3], shifts[3], losses[3];
  for (int c = 0; c < 3; ++c) {
    bits[c] = CountSetBits(masks[c]);
    shifts[c] = LowestSetBit(masks[c]);
    losses[c] = bitCount <= 8 ? 0 : (bits[c] >= 8 ? 0 : 8 - bits[c]);
  }
  if (bitCount > 8) {
    if (format->bytesPerPixel == 4) {
      format->pixelMode = PixelMode32;
    } else if (format->bytesPerPixel == 3) {
      format->pixelMode = PixelMode24;
    } else {
      format->pixelMode = (bits[0] == 6 || bits[1] == 6 || bits[2] == 6) ? PixelMode565 : PixelMode555;
    }
  }
  format->redMask = masks[0];
  format->greenMask = masks[1];
  format->blueMask = masks[2];
  format->redBits = bits[0];
  format->greenBits = bits[1];
  format->blueBits = bits[2];
  format->redShift = shifts[0];
  format->greenShift = shifts[1];
  format->blueShift = shifts[2];
  format->redLoss = losses[0];
  format->greenLoss = losses[1];
  format->blueLoss = losses[2];
}
