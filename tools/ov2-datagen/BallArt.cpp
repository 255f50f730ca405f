#include "BallArt.h"

#include <algorithm>
#include <cmath>

#include "Noise.h"

namespace datagen {
namespace {

constexpr f32 Tau = 6.28318531f;

// Value noise on a lattice that repeats every `period` cells, so the map tiles.
f32 PeriodicNoise(f32 x, f32 y, i32 period, u32 seed) {
  f32 fx = std::floor(x);
  f32 fy = std::floor(y);
  i32 ix = static_cast<i32>(fx);
  i32 iy = static_cast<i32>(fy);
  f32 tx = x - fx;
  f32 ty = y - fy;
  tx = tx * tx * (3.0f - 2.0f * tx);
  ty = ty * ty * (3.0f - 2.0f * ty);
  auto at = [&](i32 a, i32 b) { return LatticeValue(((a % period) + period) % period, ((b % period) + period) % period, seed); };
  f32 top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
  f32 bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

f32 PeriodicFractal(f32 u, f32 v, i32 basePeriod, u32 seed, i32 octaves) {
  f32 sum = 0;
  f32 amp = 1;
  f32 total = 0;
  i32 period = basePeriod;
  for (i32 i = 0; i < octaves; ++i) {
    sum += PeriodicNoise(u * static_cast<f32>(period), v * static_cast<f32>(period), period, seed + static_cast<u32>(i) * 31u) * amp;
    total += amp;
    amp *= 0.5f;
    period *= 2;
  }
  return sum / total;
}

}  // namespace

Image PaintBallMap(bool fireball) {
  Image map(BallMapSize, BallMapSize);
  for (i32 y = 0; y < BallMapSize; ++y) {
    for (i32 x = 0; x < BallMapSize; ++x) {
      f32 u = static_cast<f32>(x) / BallMapSize;
      f32 v = static_cast<f32>(y) / BallMapSize;
      Colour c;
      if (fireball) {
        f32 n = PeriodicFractal(u, v, 4, 901u, 4);
        f32 m = PeriodicFractal(u + 0.37f, v, 8, 902u, 3);
        f32 heat = Clamp01(n * 1.3f - 0.15f + 0.25f * std::sin((v * 3.0f + m) * Tau));
        c = Mix(Hex(0x6A0A02), Hex(0xFF5A0A), SmoothStep(0.1f, 0.5f, heat));
        c = Mix(c, Hex(0xFFD040), SmoothStep(0.45f, 0.8f, heat));
        c = Mix(c, Hex(0xFFFBE0), SmoothStep(0.8f, 1.0f, heat));
      } else {
        // Reflections of a lit room in polished steel: a bright sky band, a grey horizon
        // (light enough that the ball stays silver on the dark playfield whichever face
        // it shows), the warm glow of lamps below, and a few bright lamp spots.
        f32 band = 0.5f + 0.5f * std::cos(v * Tau);
        f32 grain = PeriodicFractal(u, v, 8, 903u, 3);
        Colour sky = Mix(Hex(0xB4C0D0), Hex(0xF8FAFF), band);
        Colour floor = Mix(Hex(0x6A707C), Hex(0xA49C92), grain);
        f32 t = SmoothStep(0.25f, 0.55f, 1.0f - band + 0.25f * (grain - 0.5f));
        c = Mix(sky, floor, t);
        f32 swirl = 0.5f + 0.5f * std::sin((u * 2.0f + v) * Tau + grain * 3.0f);
        c = c * (0.85f + 0.2f * swirl);
        for (i32 k = 0; k < 5; ++k) {
          f32 lu = 0.1f + 0.2f * static_cast<f32>(k);
          f32 lv = k % 2 == 0 ? 0.1f : 0.62f;
          f32 du = std::fabs(u - lu);
          du = std::min(du, 1.0f - du);
          f32 dv = std::fabs(v - lv);
          dv = std::min(dv, 1.0f - dv);
          f32 spot = std::exp(-(du * du + dv * dv) * 2400.0f);
          c = c + (k % 2 == 0 ? Hex(0xFFFFFF) : Hex(0xFFC880)) * spot;
        }
      }
      map.At(x, y) = c;
    }
  }
  return map;
}

IndexedFrame QuantizeBallMap(const Image& map, const PaletteBytes768& palette) {
  IndexedFrame f;
  f.width = map.width;
  f.height = map.height;
  f.pixels.resize(map.pixels.size());
  for (size_t i = 0; i < map.pixels.size(); ++i) f.pixels[i] = NearestGameColour(palette, map.pixels[i]);
  return f;
}

std::vector<u8> BuildBallBlendTable(const PaletteBytes768& palette) {
  std::vector<u8> table(65536);
  for (u32 d = 0; d < 256; ++d) {
    f32 shade = (0.299f * palette[d * 3] + 0.587f * palette[d * 3 + 1] + 0.114f * palette[d * 3 + 2]) / 255.0f;
    f32 k = 0.12f + 1.1f * std::pow(shade, 1.1f);
    f32 shine = std::max(0.0f, shade - 0.78f) * 2.4f;
    for (u32 t = 0; t < 256; ++t) {
      Colour texel{palette[t * 3] / 255.0f, palette[t * 3 + 1] / 255.0f, palette[t * 3 + 2] / 255.0f};
      Colour c = texel * k + Colour{shine, shine, shine};
      table[(d << 8) | t] = NearestGameColour(palette, c);
    }
  }
  return table;
}

}  // namespace datagen
