#include "core/MathUtil.h"

#include <cstdint>

namespace {

std::array<i32, 901> BuildFixCosTable() {
  std::array<i32, 901> table{};
  const f64 tenthDegree = 3.14159265358979323846 / 1800.0;
  for (int i = 0; i <= 900; ++i) table[i] = static_cast<i32>(std::lround(std::cos(i * tenthDegree) * 65536.0));
  return table;
}

}  // namespace

const std::array<i32, 901> FixCosTable = BuildFixCosTable();

void NormalizeAngle(f32* angle) {
  if (!std::isfinite(*angle)) {
    *angle = 0.0f;
    return;
  }
  f64 a = std::fmod(static_cast<f64>(*angle), static_cast<f64>(TwoPi));
  if (a < 0.0) a += static_cast<f64>(TwoPi);
  f32 result = static_cast<f32>(a);
  // A tiny negative angle plus 2 pi rounds to 2 pi itself in f32, which is the angle 0.
  if (result >= TwoPi) result = 0.0f;
  *angle = result;
}

f32 GetTurnDirection(f32 from, f32 to) {
  if (to - from > Pi) {
    from += TwoPi;
  } else if (from - to > Pi) {
    to += TwoPi;
  }
  return from <= to ? 1.0f : -1.0f;
}

i32 AnglesWithin(f32 a, f32 b, f32 tolerance) {
  NormalizeAngle(&a);
  NormalizeAngle(&b);
  f32 d = a > b ? a - b : b - a;
  if (d < tolerance) return 1;
  if (d > Pi) d = TwoPi - d;
  return d < tolerance ? 1 : 0;
}

f32 GetAngleDistance(f32 a, f32 b) {
  NormalizeAngle(&a);
  NormalizeAngle(&b);
  f32 d = a > b ? a - b : b - a;
  if (d > Pi) d = TwoPi - d;
  return d;
}

i32 FixMul(i32 a, i32 b) {
  const i64 product = static_cast<i64>(a) * b + 0x8000;
  return static_cast<i32>(static_cast<u32>(static_cast<u64>(product >> 16)));
}

i32 FixDiv(i32 a, i32 b) {
  if (b == 0) return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
  const i64 quotient = static_cast<i64>(a) * 65536 / b;
  if (quotient > INT32_MAX) return INT32_MAX;
  if (quotient < INT32_MIN) return INT32_MIN;
  return static_cast<i32>(quotient);
}

void FixCosSin(i32 angle, i32* cosine, i32* sine) {
  // Into 0..3600; 3600 itself stays, and gives the same values as 0.
  if (angle < 0 || angle > 3600) {
    angle %= 3600;
    if (angle < 0) angle += 3600;
  }
  const auto& T = FixCosTable;
  if (angle <= 900) {
    *cosine = T[angle];
    *sine = T[900 - angle];
  } else if (angle <= 1800) {
    const i32 b = 1800 - angle;
    *cosine = -T[b];
    *sine = T[900 - b];
  } else {
    const i32 b = 3600 - angle;
    if (b <= 900) {
      *cosine = T[b];
      *sine = -T[900 - b];
    } else {
      const i32 c = 1800 - b;
      *cosine = -T[c];
      *sine = -T[900 - c];
    }
  }
}

i32 FixCos(i32 angle) {
  i32 c = 0;
  i32 s = 0;
  FixCosSin(angle, &c, &s);
  return c;
}

i32 FixSin(i32 angle) {
  i32 c = 0;
  i32 s = 0;
  FixCosSin(angle, &c, &s);
  return s;
}

i32 AbsI(i32 value) {
  if (value == INT32_MIN) return INT32_MAX;
  return value < 0 ? -value : value;
}

void EvalBezierPoint(const f32 curve[8], f32* x, f32* y, f32 t) {
  const f64 u = static_cast<f32>(1.0f - t);
  const f64 s = t;
  const f64 w0 = u * u * u;
  const f64 w1 = 3.0 * s * u * u;
  const f64 w2 = 3.0 * s * s * u;
  const f64 w3 = s * s * s;
  *x = static_cast<f32>(w0 * curve[0] + w1 * curve[2] + w2 * curve[4] + w3 * curve[6]);
  *y = static_cast<f32>(w0 * curve[1] + w1 * curve[3] + w2 * curve[5] + w3 * curve[7]);
}

i32 SampleBezierPath(const f32 curve[8], i32 count, i32* points) {
  if (count < 1) return 0;
  for (i32 i = 0; i < count; ++i) {
    const f32 t = count == 1 ? 0.0f : static_cast<f32>(static_cast<f64>(i) / (count - 1));
    f32 x = 0.0f;
    f32 y = 0.0f;
    EvalBezierPoint(curve, &x, &y, t);
    points[2 * i] = ToScaledInt(x);
    points[2 * i + 1] = ToScaledInt(y);
  }
  return count;
}

i64 TruncSaturated(f64 value, i64 low, i64 high) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<f64>(low)) return low;
  if (value >= static_cast<f64>(high)) return high;
  return static_cast<i64>(value);
}

i32 ToScaledInt(f32 value) {
  const f64 scaled = static_cast<f64>(value) * 1.0;
  if (!(std::fabs(scaled) < 1e6)) return 0;
  return static_cast<i32>(scaled);
}
