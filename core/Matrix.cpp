#include "core/Matrix.h"

#include <cmath>
#include <cstring>

void MultiplyMatrix(f32 out[16], const f32 a[16], const f32 b[16]) {
  f32 product[16];
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      f32 sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + column];
      product[row * 4 + column] = sum;
    }
  }
  std::memcpy(out, product, sizeof product);
}

void SetMatrixIdentity(f32 m[16]) {
  std::memset(m, 0, 16 * sizeof(f32));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void SetMatrixRotationX(f32 m[16], f32 angle) {
  const f32 c = std::cos(angle);
  const f32 s = std::sin(angle);
  SetMatrixIdentity(m);
  m[5] = c;
  m[6] = -s;
  m[9] = s;
  m[10] = c;
}

void SetMatrixRotationY(f32 m[16], f32 angle) {
  const f32 c = std::cos(angle);
  const f32 s = std::sin(angle);
  SetMatrixIdentity(m);
  m[0] = c;
  m[2] = s;
  m[8] = -s;
  m[10] = c;
}

void SetMatrixRotationZ(f32 m[16], f32 angle) {
  const f32 c = std::cos(angle);
  const f32 s = std::sin(angle);
  SetMatrixIdentity(m);
  m[0] = c;
  m[1] = -s;
  m[4] = s;
  m[5] = c;
}

void SetMatrixAxisRotation(f32 m[16], const f32 axis[3], f32 angle) {
  const f32 x = axis[0];
  const f32 y = axis[1];
  const f32 z = axis[2];
  const f32 c = std::cos(angle);
  const f32 s = std::sin(angle);
  const f32 k = 1.0f - c;
  SetMatrixIdentity(m);
  m[0] = c + x * x * k;
  m[1] = x * y * k - z * s;
  m[2] = x * z * k + y * s;
  m[4] = y * x * k + z * s;
  m[5] = c + y * y * k;
  m[6] = y * z * k - x * s;
  m[8] = z * x * k - y * s;
  m[9] = z * y * k + x * s;
  m[10] = c + z * z * k;
}

void NormalizeVector3(f32 v[3]) {
  const f32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length >= 1e-6f)) return;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
}
