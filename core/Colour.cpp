#include "core/Colour.h"

#include <cmath>

namespace {

// Rounded (+0.5, truncated) and kept within a byte.
u8 RoundToByte(f32 channel) {
  const f32 rounded = channel + 0.5f;
  if (!(rounded >= 0.0f)) return 0;
  if (rounded >= 255.0f) return 255;
  return static_cast<u8>(rounded);
}

}  // namespace

void RgbToHsv(f32 hsv[3], const u8 rgb[3]) {
  const f32 r = rgb[0];
  const f32 g = rgb[1];
  const f32 b = rgb[2];
  const f32 max = std::fmax(r, std::fmax(g, b));
  const f32 min = std::fmin(r, std::fmin(g, b));
  hsv[2] = max;
  if (max == 0.0f) {
    hsv[0] = 0.0f;
    hsv[1] = 0.0f;
    return;
  }
  hsv[1] = (max - min) / max;
  f32 delta = max - min;
  if (delta < 0.1f) delta = 1.0f;  // greys: every difference below is 0
  f32 hue;
  if (r == max) {
    hue = (g - b) / delta;
  } else if (g == max) {
    hue = (b - r) / delta + 2.0f;
  } else {
    hue = (r - g) / delta + 4.0f;
  }
  hue *= 60.0f;
  if (hue < 0.0f) hue += 360.0f;
  hsv[0] = hue;
}

void HsvToRgb(u8 rgb[3], const f32 hsv[3]) {
  const f32 s = hsv[1];
  const f32 v = hsv[2];
  if (s == 0.0f) {
    const u8 grey = (v >= 255.0f) ? 255 : (v >= 0.0f ? static_cast<u8>(v) : 0);
    rgb[0] = rgb[1] = rgb[2] = grey;
    return;
  }
  f32 hue = std::isfinite(hsv[0]) ? std::fmod(hsv[0], 360.0f) : 0.0f;
  if (hue < 0.0f) hue += 360.0f;
  const f32 h6 = hue * (1.0f / 60.0f);
  int sector = static_cast<int>(h6);
  // The fraction is taken before sector 6 (a hue that rounds up to 360) folds to 0, so it
  // stays in 0..1 and no channel can leave the byte range.
  const f32 f = h6 - static_cast<f32>(sector);
  if (sector >= 6) sector = 0;
  const u8 p = RoundToByte((1.0f - s) * v);
  const u8 q = RoundToByte((1.0f - f * s) * v);
  const u8 t = RoundToByte((1.0f - (1.0f - f) * s) * v);
  const u8 w = RoundToByte(v);
  switch (sector) {
    case 0: rgb[0] = w; rgb[1] = t; rgb[2] = p; break;
    case 1: rgb[0] = q; rgb[1] = w; rgb[2] = p; break;
    case 2: rgb[0] = p; rgb[1] = w; rgb[2] = t; break;
    case 3: rgb[0] = p; rgb[1] = q; rgb[2] = w; break;
    case 4: rgb[0] = t; rgb[1] = p; rgb[2] = w; break;
    default: rgb[0] = w; rgb[1] = p; rgb[2] = q; break;
  }
}
