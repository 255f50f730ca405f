#include "sound/PolyphaseSynthesis.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sound/MpegTables.h"

namespace {
// 1 / (2 cos((2n + 1) pi / (2N))) for the recursive halving of an N-point DCT-II.
struct DctConstants {
  f32 c32[16], c16[8], c8[4], c4[2], c2[1];
  DctConstants() {
    Fill(c32, 32);
    Fill(c16, 16);
    Fill(c8, 8);
    Fill(c4, 4);
    Fill(c2, 2);
  }
  static void Fill(f32* c, int n) {
    const f64 pi = 3.14159265358979323846;
    for (int i = 0; i < n / 2; i++) c[i] = f32(1.0 / (2.0 * std::cos(pi * (2 * i + 1) / (2.0 * n))));
  }
};
const DctConstants Dct;

template <int N>
inline const f32* ConstantsOf() {
  if constexpr (N == 32) return Dct.c32;
  if constexpr (N == 16) return Dct.c16;
  if constexpr (N == 8) return Dct.c8;
  if constexpr (N == 4) return Dct.c4;
  return Dct.c2;
}

// X[k] = sum over n of x[n] cos(pi (2n + 1) k / (2N)): the sum and the weighted difference
// of mirrored inputs give the even and the odd outputs through two half-size transforms.
template <int N>
inline void DctII(const f32* x, f32* X) {
  if constexpr (N == 1) {
    X[0] = x[0];
  } else {
    constexpr int H = N / 2;
    const f32* c = ConstantsOf<N>();
    f32 even[H], odd[H], evenOut[H], oddOut[H];
    for (int n = 0; n < H; n++) {
      even[n] = x[n] + x[N - 1 - n];
      odd[n] = (x[n] - x[N - 1 - n]) * c[n];
    }
    DctII<H>(even, evenOut);
    DctII<H>(odd, oddOut);
    for (int k = 0; k < H - 1; k++) {
      X[2 * k] = evenOut[k];
      X[2 * k + 1] = oddOut[k] + oddOut[k + 1];
    }
    X[N - 2] = evenOut[H - 1];
    X[N - 1] = oddOut[H - 1];
  }
}
}  // namespace

__attribute__((flatten)) void MatrixSubbands(const f32* in, f32* out) {
  f32 a[32];
  DctII<32>(in, a);
  for (int i = 0; i < 16; i++) out[i] = a[16 + i];
  out[16] = 0.0f;
  for (int i = 17; i < 48; i++) out[i] = -a[48 - i];
  for (int i = 48; i < 64; i++) out[i] = -a[i - 48];
}

void InitSynthesis(PolyphaseSynthesis* filter, u32 channel) {
  filter->channel = channel;
  ResetSynthesis(filter);
}

void ResetSynthesis(PolyphaseSynthesis* filter) {
  std::memset(filter->history, 0, sizeof(filter->history));
  std::memset(filter->input, 0, sizeof(filter->input));
  filter->writePosition = 15;
}

void InputSubbandSample(PolyphaseSynthesis* filter, f32 value, u32 subband) { filter->input[subband & 31] = value; }

void ComputeSynthesis(PolyphaseSynthesis* filter, SampleBuffer* buffer) {
  SynthesizeSlot(filter, filter->input, buffer);
  std::memset(filter->input, 0, sizeof(filter->input));
}

void SynthesizeSlot(PolyphaseSynthesis* filter, const f32* subbands, SampleBuffer* buffer) {
  u32 position = (filter->writePosition + 1) & 15;
  filter->writePosition = position;
  // The ring runs backwards: the vector of age a sits at (position - a) mod 16.
  MatrixSubbands(subbands, filter->history[position]);

  // Output j is the sum over the 16 ages a of D[32a + j] times value j of the first half
  // (even ages) or the second half (odd ages) of that age's vector.
  f32 acc[32];
  const f32* window = SynthesisWindow;
#if defined(__SSE2__)
  __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
  for (u32 age = 0; age < 16; age++) {
    const f32* v = filter->history[(position - age) & 15] + 32 * (age & 1);
    const f32* d = window + 32 * age;
    a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(d), _mm_loadu_ps(v)));
    a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_loadu_ps(d + 4), _mm_loadu_ps(v + 4)));
    a2 = _mm_add_ps(a2, _mm_mul_ps(_mm_loadu_ps(d + 8), _mm_loadu_ps(v + 8)));
    a3 = _mm_add_ps(a3, _mm_mul_ps(_mm_loadu_ps(d + 12), _mm_loadu_ps(v + 12)));
    a4 = _mm_add_ps(a4, _mm_mul_ps(_mm_loadu_ps(d + 16), _mm_loadu_ps(v + 16)));
    a5 = _mm_add_ps(a5, _mm_mul_ps(_mm_loadu_ps(d + 20), _mm_loadu_ps(v + 20)));
    a6 = _mm_add_ps(a6, _mm_mul_ps(_mm_loadu_ps(d + 24), _mm_loadu_ps(v + 24)));
    a7 = _mm_add_ps(a7, _mm_mul_ps(_mm_loadu_ps(d + 28), _mm_loadu_ps(v + 28)));
  }
  _mm_storeu_ps(acc, a0);
  _mm_storeu_ps(acc + 4, a1);
  _mm_storeu_ps(acc + 8, a2);
  _mm_storeu_ps(acc + 12, a3);
  _mm_storeu_ps(acc + 16, a4);
  _mm_storeu_ps(acc + 20, a5);
  _mm_storeu_ps(acc + 24, a6);
  _mm_storeu_ps(acc + 28, a7);
#else
  for (int j = 0; j < 32; j++) acc[j] = 0.0f;
  for (u32 age = 0; age < 16; age++) {
    const f32* v = filter->history[(position - age) & 15] + 32 * (age & 1);
    const f32* d = window + 32 * age;
    for (int j = 0; j < 32; j++) acc[j] += d[j] * v[j];
  }
#endif

  u32 channel = filter->channel;
  u32 stride = buffer->channels;
  u32 at = buffer->writeOffset[channel];
  if (at + (32 - 1) * stride >= buffer->capacity) return;
  f32* out = buffer->data + at;
  if (stride == 1) {
    for (int j = 0; j < 32; j++) out[j] = acc[j];
  } else {
    for (int j = 0; j < 32; j++) out[j * 2] = acc[j];
  }
  buffer->writeOffset[channel] = at + 32 * stride;
}

i32 InitSampleBuffer(SampleBuffer* buffer, u32 channels) {
  if (channels < 1 || channels > 2) return 0;
  buffer->channels = channels;
  buffer->capacity = 2 * MaxFrameSamples;
  buffer->writeOffset[0] = 0;
  buffer->writeOffset[1] = 1;
  return 1;
}

void AppendSample(SampleBuffer* buffer, u32 channel, f32 value) {
  if (channel >= buffer->channels) return;
  u32 at = buffer->writeOffset[channel];
  if (at >= buffer->capacity) return;
  buffer->data[at] = value;
  buffer->writeOffset[channel] = at + buffer->channels;
}

const f32* TakeSamples(SampleBuffer* buffer, u32* byteCount) {
  u32 last = buffer->channels - 1;
  *byteCount = (buffer->writeOffset[last] - last) * 4;
  buffer->writeOffset[0] = 0;
  buffer->writeOffset[1] = 1;
  return buffer->data;
}
