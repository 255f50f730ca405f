#include "core/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(MathUtil, NormalizeAngle) {
  struct Case {
    f32 in;
    double out;
  };
  const f32 inf = std::numeric_limits<f32>::infinity();
  const double T = TwoPi;  // the modulus is 2 pi as an f32
  const Case cases[] = {
      {-0.5f, T - 0.5},
      {7.0f, 7.0 - T},
      {0.0f, 0.0},
      {3.0f, 3.0},
      {TwoPi, 0.0},
      {-TwoPi, 0.0},
      {100.0f, 100.0 - 15 * T},
      {-100.0f, 16 * T - 100.0},
      {-1e-9f, 0.0},  // would round to 2 pi itself
      {inf, 0.0},
      {-inf, 0.0},
      {std::numeric_limits<f32>::quiet_NaN(), 0.0},
  };
  for (const Case& c : cases) {
    f32 a = c.in;
    NormalizeAngle(&a);
    EXPECT_NEAR(a, c.out, 1e-6) << c.in;
    EXPECT_GE(a, 0.0f) << c.in;
    EXPECT_LT(a, TwoPi) << c.in;
  }
}

TEST(MathUtil, AngleComparisons) {
  EXPECT_NEAR(GetAngleDistance(0.1f, 6.2f), 0.1831853, 1e-5);
  EXPECT_NEAR(GetAngleDistance(6.2f, 0.1f), 0.1831853, 1e-5);
  EXPECT_NEAR(GetAngleDistance(1.0f, 2.5f), 1.5, 1e-6);
  EXPECT_NEAR(GetAngleDistance(-0.25f, 0.25f), 0.5, 1e-6);
  EXPECT_NEAR(GetAngleDistance(0.0f, Pi), Pi, 1e-6);

  struct Turn {
    f32 from, to, sense;
  };
  const Turn turns[] = {
      {6.2f, 0.1f, 1.0f}, {0.1f, 6.2f, -1.0f}, {1.0f, 2.0f, 1.0f}, {2.0f, 1.0f, -1.0f},
      {1.0f, 1.0f, 1.0f}, {0.5f, 4.0f, -1.0f}, {4.0f, 0.5f, 1.0f},
  };
  for (const Turn& t : turns) EXPECT_EQ(GetTurnDirection(t.from, t.to), t.sense) << t.from << " to " << t.to;

  struct Within {
    f32 a, b, tolerance;
    i32 result;
  };
  const Within within[] = {
      {0.1f, 6.2f, 0.2f, 1},  {0.1f, 6.2f, 0.18f, 0}, {1.0f, 1.05f, 0.1f, 1}, {1.0f, 3.0f, 0.5f, 0},
      {-0.05f, 0.05f, 0.2f, 1}, {7.0f, 0.75f, 0.05f, 1}, {0.0f, Pi, 3.0f, 0},
  };
  for (const Within& w : within) EXPECT_EQ(AnglesWithin(w.a, w.b, w.tolerance), w.result) << w.a << ", " << w.b;
}

TEST(MathUtil, FixedPointMultiplyAndDivide) {
  struct Mul {
    i32 a, b, product;
  };
  const Mul muls[] = {
      {0x18000, 0x20000, 0x30000},
      {-0x18000, 0x20000, -0x30000},
      {1, 0x8000, 1},   // half a unit rounds up
      {-1, 0x8000, 0},  // and toward +infinity below zero
      {0x10000, 0x10000, 0x10000},
      {INT32_MAX, INT32_MAX, -65536},  // the low 32 bits of the 16.16 product
  };
  for (const Mul& m : muls) EXPECT_EQ(FixMul(m.a, m.b), m.product) << m.a << " x " << m.b;

  struct Div {
    i32 a, b, quotient;
  };
  const Div divs[] = {
      {0x30000, 0x20000, 0x18000},
      {-0x30000, 0x20000, -0x18000},
      {0x10000, 0x30000, 21845},
      {-0x10000, 0x30000, -21845},  // truncated toward zero
      {1, 0x20000, 0},
      {5, 0, INT32_MAX},
      {-5, 0, INT32_MIN},
      {0, 0, 0},
      {INT32_MAX, 1, INT32_MAX},
      {INT32_MIN, 1, INT32_MIN},
      {INT32_MIN, -1, INT32_MAX},
      {0x7FFF0000, 0x10000, 0x7FFF0000},
  };
  for (const Div& d : divs) EXPECT_EQ(FixDiv(d.a, d.b), d.quotient) << d.a << " / " << d.b;
}

TEST(MathUtil, FixedPointCosineAndSine) {
  EXPECT_EQ(FixCosTable[0], 65536);
  EXPECT_EQ(FixCosTable[450], 46341);
  EXPECT_EQ(FixCosTable[600], 32768);
  EXPECT_EQ(FixCosTable[900], 0);

  struct Case {
    i32 angle, cosine, sine;
  };
  const Case cases[] = {
      {0, 65536, 0},       {450, 46341, 46341},   {900, 0, 65536},     {1350, -46341, 46341},
      {1800, -65536, 0},   {2250, -46341, -46341}, {2700, 0, -65536},  {3150, 46341, -46341},
      {3600, 65536, 0},    {-900, 0, -65536},     {-3600, 65536, 0},   {7200, 65536, 0},
      {4500, 0, 65536},    {-1350, -46341, -46341},
  };
  for (const Case& c : cases) {
    i32 cosine = 1, sine = 1;
    FixCosSin(c.angle, &cosine, &sine);
    EXPECT_EQ(cosine, c.cosine) << c.angle;
    EXPECT_EQ(sine, c.sine) << c.angle;
    EXPECT_EQ(FixCos(c.angle), c.cosine) << c.angle;
    EXPECT_EQ(FixSin(c.angle), c.sine) << c.angle;
  }
  // Every quadrant against the library, and the extremes of the angle range.
  for (i32 angle = -3600; angle <= 7200; ++angle) {
    i32 cosine = 0, sine = 0;
    FixCosSin(angle, &cosine, &sine);
    const double r = angle * M_PI / 1800.0;
    ASSERT_NEAR(cosine, std::cos(r) * 65536.0, 0.5 + 1e-6) << angle;
    ASSERT_NEAR(sine, std::sin(r) * 65536.0, 0.5 + 1e-6) << angle;
  }
  for (i32 angle : {INT32_MIN, INT32_MAX}) {
    i32 cosine = 0, sine = 0;
    FixCosSin(angle, &cosine, &sine);
    const double r = std::fmod(static_cast<double>(angle), 3600.0) * M_PI / 1800.0;
    EXPECT_NEAR(cosine, std::cos(r) * 65536.0, 0.51) << angle;
    EXPECT_NEAR(sine, std::sin(r) * 65536.0, 0.51) << angle;
  }
}

TEST(MathUtil, SmallHelpers) {
  EXPECT_EQ(AbsI(-5), 5);
  EXPECT_EQ(AbsI(5), 5);
  EXPECT_EQ(AbsI(0), 0);
  EXPECT_EQ(AbsI(INT32_MIN), INT32_MAX);
  EXPECT_EQ(SquareF(-3.0f), 9.0);
  EXPECT_NEAR(Atan2F(1.0f, 0.0f), M_PI / 2, 1e-7) << "y comes first";
  EXPECT_NEAR(PowF(2.0f, 10.0f), 1024.0, 1e-9);
  EXPECT_NEAR(Atan2D(0.0, -1.0), M_PI, 1e-12);

  struct Scaled {
    f32 in;
    i32 out;
  };
  const Scaled scaled[] = {
      {3.7f, 3}, {-3.7f, -3}, {999999.0f, 999999}, {-999999.0f, -999999}, {1e6f, 0}, {-1e6f, 0},
      {3e9f, 0}, {std::numeric_limits<f32>::infinity(), 0}, {std::numeric_limits<f32>::quiet_NaN(), 0},
  };
  for (const Scaled& s : scaled) EXPECT_EQ(ToScaledInt(s.in), s.out) << s.in;
}

TEST(MathUtil, BezierCurves) {
  const f32 curve[8] = {10.0f, 20.0f, 30.0f, -40.0f, 70.0f, 80.0f, 100.0f, 5.0f};
  f32 x = 0, y = 0;
  EvalBezierPoint(curve, &x, &y, 0.0f);
  EXPECT_EQ(x, 10.0f);
  EXPECT_EQ(y, 20.0f);
  EvalBezierPoint(curve, &x, &y, 1.0f);
  EXPECT_EQ(x, 100.0f);
  EXPECT_EQ(y, 5.0f);
  EvalBezierPoint(curve, &x, &y, 0.5f);
  EXPECT_FLOAT_EQ(x, (10.0f + 3 * 30.0f + 3 * 70.0f + 100.0f) / 8);
  EXPECT_FLOAT_EQ(y, (20.0f + 3 * -40.0f + 3 * 80.0f + 5.0f) / 8);
  EvalBezierPoint(curve, &x, &y, 0.25f);
  EXPECT_FLOAT_EQ(x, 0.421875f * 10 + 0.421875f * 30 + 0.140625f * 70 + 0.015625f * 100);

  i32 points[10] = {};
  EXPECT_EQ(SampleBezierPath(curve, 5, points), 5);
  EXPECT_EQ(points[0], 10);
  EXPECT_EQ(points[1], 20);
  EXPECT_EQ(points[4], static_cast<i32>((10.0f + 3 * 30.0f + 3 * 70.0f + 100.0f) / 8));
  EXPECT_EQ(points[8], 100);
  EXPECT_EQ(points[9], 5);
  i32 one[2] = {-1, -1};
  EXPECT_EQ(SampleBezierPath(curve, 1, one), 1);
  EXPECT_EQ(one[0], 10);
  EXPECT_EQ(SampleBezierPath(curve, 0, nullptr), 0);
}

}  // namespace

TEST(TruncSaturated, TruncatesTowardZeroAndSaturatesNaNToZero) {
  struct Case {
    f64 in;
    i64 out;
  };
  const Case cases[] = {{2.9, 2}, {-2.9, -2}, {1e300, 100}, {-1e300, -100}, {NAN, 0}, {INFINITY, 100}, {-INFINITY, -100}, {100.0, 100}};
  for (const Case& c : cases) EXPECT_EQ(TruncSaturated(c.in, -100, 100), c.out) << c.in;
  EXPECT_EQ(TruncToI32(3e9), INT32_MAX);
  EXPECT_EQ(TruncToI32(-3e9), INT32_MIN);
  EXPECT_EQ(TruncToI32(NAN), 0);
}
