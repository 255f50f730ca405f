#include "enemies/UnitPath.h"

#include <cmath>

f32 SplineBlend(f32 p0, f32 p1, f32 p2, f32 p3, f32 k, f32 t) {
  const f32 u = 1.0f - t;
  return p1 * t + p2 * u + (p2 - p3) * k * t * u * u + (p1 - p0) * k * t * t * u;
}

i32 EvalPath(const PathRecord* path, f32 t, i32 repeats, f32 phase, f32* x, f32* y, i32* segment,
             f32* position) {
  if (path == nullptr) return 0;
  const u32 n = path->pointCount;
  if (n == 0 || n > 255 || t < 0.0f) return 0;
  const f64 along = static_cast<f64>(t) + static_cast<f64>(phase);
  if (!std::isfinite(along)) return 0;

  f64 s = along - std::trunc(along);
  if (s < 0.0) s += 1.0;
  s *= n;
  if (position != nullptr) *position = static_cast<f32>(s);
  if (repeats > 1) s *= repeats;
  // Only the place within one lap matters; reducing before the truncation keeps any lap
  // count in range (fmod is exact, so ordinary values give the same segment and weight).
  s = std::fmod(s, static_cast<f64>(n));

  const u32 i = static_cast<u32>(s);
  const f32 w = static_cast<f32>(1.0 - (s - i));
  const f32* p0 = path->point[(i + n - 1) % n];
  const f32* p1 = path->point[i % n];
  const f32* p2 = path->point[(i + 1) % n];
  const f32* p3 = path->point[(i + 2) % n];
  if (segment != nullptr) *segment = static_cast<i32>(i % n);
  *x = SplineBlend(p0[0], p1[0], p2[0], p3[0], PathTension, w);
  *y = SplineBlend(p0[1], p1[1], p2[1], p3[1], PathTension, w);
  return 1;
}
