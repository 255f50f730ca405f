// The mixer: every playing buffer resampled to the device's rate by a band-limited
// interpolator, scaled by its gains and summed with saturation.
//
// The interpolator is a Kaiser-windowed sinc read from a table of 256 phases per input
// sample (linear between neighbouring phases): 32 taps with the cut-off at the input's
// Nyquist frequency when a buffer is played at the device's rate or slower, and a cut-off
// lowered to the device's Nyquist frequency, with the taps widened to match, when it is
// faster. The stop band lies more than 80 dB down.
#include <cmath>
#include <cstring>

#include "core/ByteOrder.h"
#include "platform/Audio.h"

namespace platform {
namespace {

constexpr u32 ChunkFrames = 256;
constexpr u32 Phases = 256;
constexpr u32 BaseHalfTaps = 16;  // zero crossings on each side at the full band
constexpr u32 MaxTaps = 128;
constexpr f64 KaiserBeta = 7.86;  // about 80 dB
constexpr u32 KernelSlots = 8;

// One interpolation table: for phase p (0..Phases) and tap j, the weight of input frame
// n - halfTaps + 1 + j for an output at n + p / Phases.
struct Kernel {
  u32 inputRate;  // 0 for the kernel of every rate at or below the output rate
  u32 outputRate;
  u32 taps;
  u32 used;
  f32 weights[(Phases + 1) * MaxTaps];
};
Kernel Kernels[KernelSlots];
u32 NextKernelSlot;

f64 BesselI0(f64 x) {
  f64 sum = 1.0, term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

void BuildKernel(Kernel& k, u32 inputRate, u32 outputRate) {
  const bool faster = inputRate > outputRate;
  const f64 ratio = faster ? f64(outputRate) / f64(inputRate) : 1.0;
  u32 half = static_cast<u32>(std::ceil(BaseHalfTaps / ratio));
  if (half > MaxTaps / 2) half = MaxTaps / 2;
  k.inputRate = faster ? inputRate : 0;
  k.outputRate = faster ? outputRate : 0;
  k.taps = 2 * half;
  k.used = 1;
  const f64 cutoff = 0.5 * ratio;  // cycles per input frame
  const f64 norm = BesselI0(KaiserBeta);
  for (u32 p = 0; p <= Phases; ++p) {
    f32* row = k.weights + static_cast<std::size_t>(p) * MaxTaps;
    f64 sum = 0.0;
    f64 w[MaxTaps];
    for (u32 j = 0; j < k.taps; ++j) {
      const f64 t = f64(j) - f64(half - 1) - f64(p) / Phases;
      const f64 x = 2.0 * cutoff * t;
      const f64 sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
      const f64 u = t / f64(half);
      const f64 window = std::fabs(u) >= 1.0 ? 0.0 : BesselI0(KaiserBeta * std::sqrt(1.0 - u * u)) / norm;
      w[j] = 2.0 * cutoff * sinc * window;
      sum += w[j];
    }
    for (u32 j = 0; j < k.taps; ++j) row[j] = static_cast<f32>(w[j] / sum);  // unity gain at DC
  }
}

// The table for a pair of rates, made the first time it is needed.
const Kernel& KernelFor(u32 inputRate, u32 outputRate) {
  const u32 in = inputRate > outputRate ? inputRate : 0;
  const u32 out = inputRate > outputRate ? outputRate : 0;
  for (const Kernel& k : Kernels)
    if (k.used && k.inputRate == in && k.outputRate == out) return k;
  Kernel& k = Kernels[NextKernelSlot];
  NextKernelSlot = (NextKernelSlot + 1) % KernelSlots;
  BuildKernel(k, inputRate, outputRate);
  return k;
}

inline f32 SampleAt(const SoundBufferState& b, u32 frame, u32 channel) {
  const u32 index = frame * b.format.channels + channel;
  if (b.format.bitsPerSample == 8) return static_cast<f32>((static_cast<i32>(b.data[index]) - 128) * 256);
  const u8* p = b.data + 2 * static_cast<std::size_t>(index);
  return static_cast<f32>(GetI16(p));
}

// The interpolated frame at position frame + phase / 2^32: before the start and after the
// end lie silence, or for a looping buffer its other end.
void Interpolate(const SoundBufferState& b, const Kernel& k, u32 frame, u32 phase, f32* left, f32* right) {
  const f32 where = static_cast<f32>(phase) * (static_cast<f32>(Phases) / 4294967296.0f);
  u32 p = static_cast<u32>(where);
  if (p >= Phases) p = Phases - 1;
  const f32 a = where - static_cast<f32>(p);
  const f32* row0 = k.weights + static_cast<std::size_t>(p) * MaxTaps;
  const f32* row1 = row0 + MaxTaps;
  const i64 first = static_cast<i64>(frame) - static_cast<i64>(k.taps / 2 - 1);
  const i64 count = b.frameCount;
  const u32 stereo = b.format.channels == 2;
  f32 l = 0.0f, r = 0.0f;
  for (u32 j = 0; j < k.taps; ++j) {
    i64 m = first + j;
    if (m < 0 || m >= count) {
      if (!b.looping) continue;
      m %= count;
      if (m < 0) m += count;
    }
    const f32 w = row0[j] + a * (row1[j] - row0[j]);
    l += w * SampleAt(b, static_cast<u32>(m), 0);
    if (stereo) r += w * SampleAt(b, static_cast<u32>(m), 1);
  }
  *left = l;
  *right = stereo ? r : l;
}

// Adds frames frames of one buffer into acc (interleaved left, right).
void MixBuffer(SoundBufferState& b, f32* acc, u32 frames, u32 outputRate) {
  f32 left = 0.0f;
  f32 right = 0.0f;
  ComputeChannelGains(b.volume, b.pan, &left, &right);
  const u64 step = (static_cast<u64>(b.format.sampleRate) << 32) / outputRate;
  const u64 end = static_cast<u64>(b.frameCount) << 32;
  u64 position = (static_cast<u64>(b.positionFrame) << 32) | b.positionFraction;
  const bool direct = b.format.sampleRate == outputRate;
  const Kernel* kernel = direct ? nullptr : &KernelFor(b.format.sampleRate, outputRate);
  const u32 stereo = b.format.channels == 2;
  for (u32 i = 0; i < frames; ++i) {
    const u32 frame = static_cast<u32>(position >> 32);
    f32 l, r;
    if (direct) {
      l = SampleAt(b, frame, 0);
      r = stereo ? SampleAt(b, frame, 1) : l;
    } else {
      Interpolate(b, *kernel, frame, static_cast<u32>(position), &l, &r);
    }
    acc[2 * i] += l * left;
    acc[2 * i + 1] += r * right;
    position += step;
    if (position >= end) {
      if (!b.looping) {  // a one-shot that ends stops and rewinds
        b.playing = 0;
        b.positionFrame = 0;
        b.positionFraction = 0;
        return;
      }
      position = (((position >> 32) % b.frameCount) << 32) | (position & 0xFFFFFFFFu);
    }
  }
  b.positionFrame = static_cast<u32>(position >> 32);
  b.positionFraction = static_cast<u32>(position);
}

inline i16 Saturate(f32 v) {
  const long s = std::lrintf(v);
  return static_cast<i16>(s > 32767 ? 32767 : (s < -32768 ? -32768 : s));
}

f32 DecibelGain(i32 hundredths) {
  if (hundredths <= VolumeSilent) return 0.0f;
  if (hundredths >= 0) return 1.0f;
  return std::pow(10.0f, static_cast<f32>(hundredths) / 2000.0f);
}

}  // namespace

void ComputeChannelGains(i32 volume, i32 pan, f32* left, f32* right) {
  const f32 base = DecibelGain(volume);
  const i32 p = pan < PanLeft ? PanLeft : (pan > PanRight ? PanRight : pan);
  const f32 opposite = DecibelGain(-(p < 0 ? -p : p));
  *left = base * (p > 0 ? opposite : 1.0f);
  *right = base * (p < 0 ? opposite : 1.0f);
}

void MixFrames(SoundBufferState* buffers, u32 count, i16* out, u32 frames, u32 outputRate) {
  if (outputRate == 0) outputRate = MixRate;
  f32 acc[2 * ChunkFrames];
  for (u32 done = 0; done < frames;) {
    const u32 n = frames - done < ChunkFrames ? frames - done : ChunkFrames;
    std::memset(acc, 0, sizeof(f32) * 2 * n);
    for (u32 i = 0; i < count; ++i) {
      SoundBufferState& b = buffers[i];
      if (b.inUse && b.playing && b.frameCount && b.data) MixBuffer(b, acc, n, outputRate);
    }
    for (u32 i = 0; i < 2 * n; ++i) out[2 * done + i] = Saturate(acc[i]);
    done += n;
  }
}

}  // namespace platform
