// The fast transforms against their definitions in double precision: the 32-point
// matrixing, the whole synthesis filter (the standard's shifting V vector), and the 36- and
// 12-point IMDCTs; and the sample buffer's interleaving.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sound/MpegLayer3.h"
#include "sound/MpegTables.h"
#include "sound/PolyphaseSynthesis.h"

namespace {
const f64 Pi = 3.14159265358979323846;

// The standard's synthesis filter, literally: shift V by 64, matrix the new 64 values, build
// U, window and sum.
struct DirectSynthesis {
  f64 v[1024] = {};
  void Run(const f32* in, f64* out) {
    for (int i = 1023; i >= 64; i--) v[i] = v[i - 64];
    for (int i = 0; i < 64; i++) {
      f64 s = 0;
      for (int k = 0; k < 32; k++) s += std::cos((16 + i) * (2 * k + 1) * Pi / 64.0) * in[k];
      v[i] = s;
    }
    f64 u[512];
    for (int i = 0; i < 8; i++)
      for (int j = 0; j < 32; j++) {
        u[i * 64 + j] = v[i * 128 + j];
        u[i * 64 + 32 + j] = v[i * 128 + 96 + j];
      }
    for (int j = 0; j < 32; j++) {
      f64 s = 0;
      for (int i = 0; i < 16; i++) s += u[j + 32 * i] * f64(SynthesisWindow[j + 32 * i]);
      out[j] = s;
    }
  }
};
}  // namespace

TEST(PolyphaseSynthesis, MatrixingEqualsItsDefinition) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<f32> dist(-1.0f, 1.0f);
  for (int round = 0; round < 50; round++) {
    f32 in[32], out[64];
    for (f32& x : in) x = dist(rng);
    MatrixSubbands(in, out);
    for (int i = 0; i < 64; i++) {
      f64 s = 0;
      for (int k = 0; k < 32; k++) s += std::cos((16 + i) * (2 * k + 1) * Pi / 64.0) * in[k];
      EXPECT_NEAR(out[i], s, 2e-5) << i;
    }
  }
}

TEST(PolyphaseSynthesis, FilterEqualsTheStandardsShiftingFilter) {
  InitMpegTables();
  static PolyphaseSynthesis filter;
  InitSynthesis(&filter, 0);
  static SampleBuffer buffer;
  InitSampleBuffer(&buffer, 1);
  DirectSynthesis direct;
  std::mt19937 rng(11);
  std::uniform_real_distribution<f32> dist(-1.0f, 1.0f);
  f64 worst = 0;
  for (int slot = 0; slot < 36; slot++) {
    f32 in[32];
    for (int k = 0; k < 32; k++) in[k] = dist(rng) * (k < 20 ? 1.0f : 0.1f);
    for (int k = 0; k < 32; k++) InputSubbandSample(&filter, in[k], u32(k));
    ComputeSynthesis(&filter, &buffer);
    f64 expected[32];
    direct.Run(in, expected);
    for (int j = 0; j < 32; j++) worst = std::max(worst, std::fabs(buffer.data[slot * 32 + j] - expected[j]));
    for (f32 x : filter.input) ASSERT_EQ(x, 0.0f);  // input cleared after each slot
  }
  EXPECT_LT(worst, 2e-5);
  u32 bytes = 0;
  TakeSamples(&buffer, &bytes);
  EXPECT_EQ(bytes, 36u * 32 * 4);
}

TEST(PolyphaseSynthesis, SilenceGivesExactZeroAndChannelsInterleave) {
  InitMpegTables();
  static PolyphaseSynthesis left, right;
  InitSynthesis(&left, 0);
  InitSynthesis(&right, 1);
  static SampleBuffer buffer;
  InitSampleBuffer(&buffer, 2);
  f32 zero[32] = {}, one[32] = {};
  one[0] = 1.0f;
  for (int slot = 0; slot < 20; slot++) {
    SynthesizeSlot(&left, zero, &buffer);
    SynthesizeSlot(&right, slot < 4 ? one : zero, &buffer);
  }
  u32 bytes = 0;
  const f32* data = TakeSamples(&buffer, &bytes);
  ASSERT_EQ(bytes, 20u * 32 * 2 * 4);
  f64 rightEnergy = 0;
  for (u32 i = 0; i < 20 * 32; i++) {
    EXPECT_EQ(data[2 * i], 0.0f);
    rightEnergy += f64(data[2 * i + 1]) * data[2 * i + 1];
  }
  EXPECT_GT(rightEnergy, 1.0);
  // A constant full-scale subband 0 settles near full scale.
  static PolyphaseSynthesis dc;
  InitSynthesis(&dc, 0);
  static SampleBuffer mono;
  InitSampleBuffer(&mono, 1);
  for (int slot = 0; slot < 30; slot++) SynthesizeSlot(&dc, one, &mono);
  data = TakeSamples(&mono, &bytes);
  EXPECT_NEAR(data[29 * 32 + 5], 1.0, 0.02);
}

TEST(Layer3Transforms, ImdctsEqualTheirDefinitions) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<f32> dist(-1.0f, 1.0f);
  for (int round = 0; round < 40; round++) {
    f32 in[18], out[36];
    for (f32& x : in) x = dist(rng);
    Imdct36(in, out);
    for (int i = 0; i < 36; i++) {
      f64 s = 0;
      for (int k = 0; k < 18; k++) s += in[k] * std::cos(Pi / 72.0 * (2 * i + 1 + 18) * (2 * k + 1));
      EXPECT_NEAR(out[i], s, 3e-5) << i;
    }
    f32 in6[6], out12[12];
    for (f32& x : in6) x = dist(rng);
    Imdct12(in6, out12);
    for (int i = 0; i < 12; i++) {
      f64 s = 0;
      for (int k = 0; k < 6; k++) s += in6[k] * std::cos(Pi / 24.0 * (2 * i + 1 + 6) * (2 * k + 1));
      EXPECT_NEAR(out12[i], s, 1e-5) << i;
    }
  }
}
