// Angles in f32 radians, 16.16 fixed point with angles in tenths of a degree, the
// single-precision wrappers of the math library, cubic Bezier points and small helpers.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "core/Types.h"

inline constexpr f32 Pi = 3.1415927f;
inline constexpr f32 TwoPi = 6.2831855f;

// Angles. A normalised angle lies in 0 <= a < 2 pi.
void NormalizeAngle(f32* angle);              // a value that is not finite becomes 0
f32 GetTurnDirection(f32 from, f32 to);       // +1 or -1: the sense of the shorter turn
i32 AnglesWithin(f32 a, f32 b, f32 tolerance);
f32 GetAngleDistance(f32 a, f32 b);           // 0..pi

// Fixed point. FixCosTable[i] = round(cos(i x 0.1 degree) x 65536), i = 0..900.
extern const std::array<i32, 901> FixCosTable;
i32 FixMul(i32 a, i32 b);  // rounded, the low 32 bits of the product
// Truncated toward zero; a quotient beyond the 32-bit range saturates, and so does a
// division by 0 (toward the sign of a; 0/0 gives 0).
i32 FixDiv(i32 a, i32 b);
void FixCosSin(i32 angle, i32* cosine, i32* sine);  // angle in tenths of a degree
i32 FixCos(i32 angle);
i32 FixSin(i32 angle);

// Single-precision wrappers: f32 arguments, the math library in double, a double result
// that callers store as f32.
inline f64 SinF(f32 x) { return std::sin(static_cast<f64>(x)); }
inline f64 CosF(f32 x) { return std::cos(static_cast<f64>(x)); }
inline f64 TanF(f32 x) { return std::tan(static_cast<f64>(x)); }
inline f64 AtanF(f32 x) { return std::atan(static_cast<f64>(x)); }
inline f64 Atan2F(f32 y, f32 x) { return std::atan2(static_cast<f64>(y), static_cast<f64>(x)); }
inline f64 AsinF(f32 x) { return std::asin(static_cast<f64>(x)); }
inline f64 AcosF(f32 x) { return std::acos(static_cast<f64>(x)); }
inline f64 LogF(f32 x) { return std::log(static_cast<f64>(x)); }
inline f64 FabsF(f32 x) { return std::fabs(static_cast<f64>(x)); }
inline f64 SqrtF(f32 x) { return std::sqrt(static_cast<f64>(x)); }
inline f64 SquareF(f32 x) { return static_cast<f64>(x * x); }
inline f64 PowF(f32 x, f32 y) { return std::pow(static_cast<f64>(x), static_cast<f64>(y)); }

// The same in double precision.
inline f64 SinD(f64 x) { return std::sin(x); }
inline f64 CosD(f64 x) { return std::cos(x); }
inline f64 TanD(f64 x) { return std::tan(x); }
inline f64 AtanD(f64 x) { return std::atan(x); }
inline f64 Atan2D(f64 y, f64 x) { return std::atan2(y, x); }
inline f64 AsinD(f64 x) { return std::asin(x); }
inline f64 AcosD(f64 x) { return std::acos(x); }
inline f64 LogD(f64 x) { return std::log(x); }
inline f64 FabsD(f64 x) { return std::fabs(x); }
inline f64 SqrtD(f64 x) { return std::sqrt(x); }
inline f64 SquareD(f64 x) { return x * x; }
inline f64 PowD(f64 x, f64 y) { return std::pow(x, y); }

// Integer absolute value; the most negative i32 gives the largest one.
i32 AbsI(i32 value);

// A cubic Bezier curve is 8 f32: x0, y0, x1, y1, x2, y2, x3, y3.
void EvalBezierPoint(const f32 curve[8], f32* x, f32* y, f32 t);
// count points (x, y pairs of integers) evenly spaced in t from the start to the end of the
// curve; returns the number written (0 when count < 1).
i32 SampleBezierPath(const f32 curve[8], i32 count, i32* points);

// Truncation toward zero that saturates at low and high instead of overflowing; NaN gives 0.
i64 TruncSaturated(f64 value, i64 low, i64 high);
// The same into the whole i32 range: positions, depth rows, frames and spans from floats.
inline i32 TruncToI32(f64 value) { return static_cast<i32>(TruncSaturated(value, INT32_MIN, INT32_MAX)); }

// v scaled by 1.0 and truncated; 0 when the scaled value is 1e6 or more in magnitude or is
// not a number.
i32 ToScaledInt(f32 value);
