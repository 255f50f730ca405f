// 4x4 f32 matrices stored row by row (m[row * 4 + column]) acting on column vectors: the
// rotations turn a vector counter-clockwise about their axis for a positive angle in
// radians, seen from the positive end of the axis.
#pragma once

#include "core/Types.h"

void MultiplyMatrix(f32 out[16], const f32 a[16], const f32 b[16]);  // out = a x b; out may be a or b
void SetMatrixIdentity(f32 m[16]);
void SetMatrixRotationX(f32 m[16], f32 angle);
void SetMatrixRotationY(f32 m[16], f32 angle);
void SetMatrixRotationZ(f32 m[16], f32 angle);
void SetMatrixAxisRotation(f32 m[16], const f32 axis[3], f32 angle);  // axis normalised
// Scales the vector to length 1; a vector shorter than 1e-6 is left unchanged.
void NormalizeVector3(f32 v[3]);
