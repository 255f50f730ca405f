// The mixer: every playing buffer resampled to the mixing rate, scaled by its gains and
// summed with saturation.
#include <cmath>
#include <cstring>

#include "platform/Audio.h"

namespace platform {
namespace {

constexpr u32 ChunkFrames = 256;

inline f32 SampleAt(const SoundBufferState& b, u32 frame, u32 channel) {
  const u32 index = frame * b.format.channels + channel;
  if (b.format.bitsPerSample == 8) return static_cast<f32>((static_cast<i32>(b.data[index]) - 128) * 256);
  const u8* p = b.data + 2 * static_cast<std::size_t>(index);
  return static_cast<f32>(static_cast<i16>(static_cast<u16>(p[0] | (p[1] << 8))));
}

// Adds frames frames of one buffer into acc (interleaved left, right).
void MixBuffer(SoundBufferState& b, f32* acc, u32 frames) {
  f32 left = 0.0f;
  f32 right = 0.0f;
  ComputeChannelGains(b.volume, b.pan, &left, &right);
  const u64 step = (static_cast<u64>(b.format.sampleRate) << 32) / MixRate;
  const u64 end = static_cast<u64>(b.frameCount) << 32;
  u64 position = (static_cast<u64>(b.positionFrame) << 32) | b.positionFraction;
  const u32 stereo = b.format.channels == 2;
  for (u32 i = 0; i < frames; ++i) {
    const u32 frame = static_cast<u32>(position >> 32);
    u32 next = frame + 1;
    if (next >= b.frameCount) next = b.looping ? 0 : frame;
    const f32 t = static_cast<f32>(static_cast<u32>(position)) * (1.0f / 4294967296.0f);
    const f32 l0 = SampleAt(b, frame, 0);
    const f32 l1 = SampleAt(b, next, 0);
    const f32 l = l0 + (l1 - l0) * t;
    f32 r = l;
    if (stereo) {
      const f32 r0 = SampleAt(b, frame, 1);
      const f32 r1 = SampleAt(b, next, 1);
      r = r0 + (r1 - r0) * t;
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

void MixFrames(SoundBufferState* buffers, u32 count, i16* out, u32 frames) {
  f32 acc[2 * ChunkFrames];
  for (u32 done = 0; done < frames;) {
    const u32 n = frames - done < ChunkFrames ? frames - done : ChunkFrames;
    std::memset(acc, 0, sizeof(f32) * 2 * n);
    for (u32 i = 0; i < count; ++i) {
      SoundBufferState& b = buffers[i];
      if (b.inUse && b.playing && b.frameCount && b.data) MixBuffer(b, acc, n);
    }
    for (u32 i = 0; i < 2 * n; ++i) out[2 * done + i] = Saturate(acc[i]);
    done += n;
  }
}

}  // namespace platform
