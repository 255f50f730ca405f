#include "Noise.h"

#include <cmath>

namespace datagen {

f32 LatticeValue(i32 x, i32 y, u32 seed) {
  u32 h = static_cast<u32>(x) * 0x8DA6B343u ^ static_cast<u32>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return static_cast<f32>(h >> 8) * (1.0f / 16777215.0f);
}

f32 ValueNoise(f32 x, f32 y, u32 seed) {
  f32 fx = std::floor(x);
  f32 fy = std::floor(y);
  i32 ix = static_cast<i32>(fx);
  i32 iy = static_cast<i32>(fy);
  f32 tx = x - fx;
  f32 ty = y - fy;
  tx = tx * tx * (3.0f - 2.0f * tx);
  ty = ty * ty * (3.0f - 2.0f * ty);
  f32 a = LatticeValue(ix, iy, seed);
  f32 b = LatticeValue(ix + 1, iy, seed);
  f32 c = LatticeValue(ix, iy + 1, seed);
  f32 d = LatticeValue(ix + 1, iy + 1, seed);
  f32 top = a + (b - a) * tx;
  f32 bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

f32 FractalNoise(f32 x, f32 y, u32 seed, i32 octaves) {
  f32 sum = 0.0f;
  f32 amplitude = 1.0f;
  f32 total = 0.0f;
  for (i32 i = 0; i < octaves; ++i) {
    sum += ValueNoise(x, y, seed + static_cast<u32>(i) * 101u) * amplitude;
    total += amplitude;
    amplitude *= 0.5f;
    // A rotation between octaves hides the lattice's grid.
    f32 nx = x * 1.6f - y * 1.2f;
    f32 ny = x * 1.2f + y * 1.6f;
    x = nx + 17.3f;
    y = ny + 5.1f;
  }
  return sum / total;
}

f32 WarpedNoise(f32 x, f32 y, u32 seed, i32 octaves, f32 warp) {
  f32 wx = FractalNoise(x + 3.1f, y + 7.7f, seed ^ 0x51u, 3);
  f32 wy = FractalNoise(x - 5.2f, y + 1.3f, seed ^ 0xA7u, 3);
  return FractalNoise(x + (wx - 0.5f) * warp, y + (wy - 0.5f) * warp, seed, octaves);
}

}  // namespace datagen
