#include "core/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectMatrixNear(const f32 a[16], const f32 b[16], const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-5) << what << " entry " << i;
}

void Transform(const f32 m[16], const f32 v[3], f32 out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[r * 4] * v[0] + m[r * 4 + 1] * v[1] + m[r * 4 + 2] * v[2] + m[r * 4 + 3];
}

TEST(Matrix, RotationsTurnTheAxes) {
  struct Case {
    void (*set)(f32*, f32);
    f32 from[3];
    f32 to[3];
  };
  const Case cases[] = {
      {SetMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
      {SetMatrixRotationX, {0, 1, 0}, {0, 0, 1}},
      {SetMatrixRotationY, {0, 0, 1}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    f32 m[16];
    c.set(m, static_cast<f32>(M_PI / 2));
    f32 out[3];
    Transform(m, c.from, out);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.to[k], 1e-6);
    EXPECT_EQ(m[15], 1.0f);
  }
}

TEST(Matrix, AxisRotationMatchesTheAxisMatrices) {
  const f32 angle = 0.7f;
  const f32 axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  void (*sets[3])(f32*, f32) = {SetMatrixRotationX, SetMatrixRotationY, SetMatrixRotationZ};
  for (int i = 0; i < 3; ++i) {
    f32 a[16], b[16];
    SetMatrixAxisRotation(a, axes[i], angle);
    sets[i](b, angle);
    ExpectMatrixNear(a, b, "axis rotation");
  }
  // About the diagonal a third of a turn carries x to y.
  f32 axis[3] = {1, 1, 1};
  NormalizeVector3(axis);
  f32 m[16];
  SetMatrixAxisRotation(m, axis, static_cast<f32>(2 * M_PI / 3));
  const f32 x[3] = {1, 0, 0};
  f32 out[3];
  Transform(m, x, out);
  EXPECT_NEAR(out[0], 0, 1e-6);
  EXPECT_NEAR(out[1], 1, 1e-6);
  EXPECT_NEAR(out[2], 0, 1e-6);
}

TEST(Matrix, Products) {
  f32 a[16], b[16], ab[16], sum[16], id[16];
  SetMatrixRotationZ(a, 0.3f);
  SetMatrixRotationZ(b, 0.5f);
  MultiplyMatrix(ab, a, b);
  SetMatrixRotationZ(sum, 0.8f);
  ExpectMatrixNear(ab, sum, "rotations add up");

  SetMatrixIdentity(id);
  MultiplyMatrix(ab, id, a);
  ExpectMatrixNear(ab, a, "identity on the left");

  // Order matters: x then z differs from z then x; the output may alias an input.
  f32 x[16], z[16], xz[16], zx[16];
  SetMatrixRotationX(x, static_cast<f32>(M_PI / 2));
  SetMatrixRotationZ(z, static_cast<f32>(M_PI / 2));
  MultiplyMatrix(xz, x, z);
  MultiplyMatrix(zx, z, x);
  const f32 vx[3] = {1, 0, 0};
  f32 out[3];
  Transform(xz, vx, out);  // z turns x to y, then x turns y to z
  EXPECT_NEAR(out[2], 1, 1e-6);
  Transform(zx, vx, out);  // x leaves x alone, z turns it to y
  EXPECT_NEAR(out[1], 1, 1e-6);
  MultiplyMatrix(x, x, z);
  ExpectMatrixNear(x, xz, "output aliasing the left input");
}

TEST(Matrix, NormalizeVector3) {
  f32 v[3] = {3, 4, 0};
  NormalizeVector3(v);
  EXPECT_NEAR(v[0], 0.6f, 1e-7);
  EXPECT_NEAR(v[1], 0.8f, 1e-7);
  EXPECT_EQ(v[2], 0.0f);
  f32 tiny[3] = {1e-7f, 0, 0};
  NormalizeVector3(tiny);
  EXPECT_EQ(tiny[0], 1e-7f) << "a vector shorter than 1e-6 stays";
  f32 zero[3] = {0, 0, 0};
  NormalizeVector3(zero);
  EXPECT_EQ(zero[0], 0.0f);
}

}  // namespace
