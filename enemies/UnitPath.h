// Closed spline paths of the enemy units: a path record (control points and attack trigger
// segments) and its evaluation, shared by the level-script compiler and the unit motion.
#pragma once

#include "core/Types.h"

inline constexpr int PathPointMax = 256;
inline constexpr int PathTriggerCount = 16;
inline constexpr f32 PathTension = 0.9f;

// One closed path: pointCount control points in table pixels; a unit following it attacks when
// it enters a segment listed in triggerSegment (-1 = unused entry).
struct PathRecord {
  u32 pointCount;
  i32 triggerSegment[PathTriggerCount];
  f32 point[PathPointMax][2];
};

// The point of the closed path at t (0..1 runs the whole path once, or repeats times when
// repeats is above 1), shifted along the path by phase. segment is the control point the
// curve is leaving, position the place along the path in control points (0..n) before the
// repeats. 1 with the point; 0 for an empty path, more than 255 points, t < 0 or a
// non-finite t or phase. segment and position may be null.
i32 EvalPath(const PathRecord* path, f32 t, i32 repeats, f32 phase, f32* x, f32* y, i32* segment,
             f32* position);

// One coordinate of the path spline between p1 (t = 1) and p2 (t = 0), bent by the
// neighbours p0 and p3 with tension k.
f32 SplineBlend(f32 p0, f32 p1, f32 p2, f32 p3, f32 k, f32 t);
