// Smooth deterministic noise for nebulae, planet surfaces and metal grain: gradient-free
// value noise on an integer lattice hashed from a seed, summed over octaves.
#pragma once

#include "core/Types.h"

namespace datagen {

// 0..1 at lattice point (x, y) for a seed.
f32 LatticeValue(i32 x, i32 y, u32 seed);
// Smoothly interpolated value noise, 0..1.
f32 ValueNoise(f32 x, f32 y, u32 seed);
// Octaves of value noise with halving amplitude, normalised to 0..1.
f32 FractalNoise(f32 x, f32 y, u32 seed, i32 octaves);
// Noise with its coordinates bent by a second noise field: wispy, cloud-like.
f32 WarpedNoise(f32 x, f32 y, u32 seed, i32 octaves, f32 warp);

}  // namespace datagen
