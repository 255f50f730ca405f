// The generator's own random numbers: a 64-bit SplitMix sequence from a fixed seed, so that
// every run of the generator draws the same stars, asteroids and sparks.
#pragma once

#include "core/Types.h"

namespace datagen {

struct SeededRandom {
  u64 state;

  explicit SeededRandom(u64 seed) : state(seed) {}

  u64 Next64() {
    state += 0x9E3779B97F4A7C15ull;
    u64 z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  u32 Next32() { return static_cast<u32>(Next64() >> 32); }
  // 0..n-1 (0 when n is 0).
  u32 Below(u32 n) { return n == 0 ? 0 : static_cast<u32>((static_cast<u64>(Next32()) * n) >> 32); }
  // Uniform in [0, 1).
  f32 Unit() { return static_cast<f32>(Next32() >> 8) * (1.0f / 16777216.0f); }
  f32 Range(f32 lo, f32 hi) { return lo + (hi - lo) * Unit(); }
};

}  // namespace datagen
