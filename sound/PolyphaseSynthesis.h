// The last stage of the decoder: the polyphase synthesis filter bank turns 32 subband
// samples of one channel into 32 output samples, and SampleBuffer collects one frame's
// output of all channels, interleaved, as unscaled floats (full scale 1.0).
#pragma once

#include "core/Types.h"

// Samples per channel that one frame can produce (Layer II and MPEG-1 Layer III).
inline constexpr u32 MaxFrameSamples = 1152;

struct SampleBuffer {
  u32 writeOffset[2];  // index in data of the next sample of each channel
  u32 channels;        // 1 or 2
  u32 capacity;        // values that data holds
  f32 data[2 * MaxFrameSamples];
};

struct PolyphaseSynthesis {
  // The last 16 matrixed 64-value vectors (the standard's V history), as a ring; the newest
  // is at writePosition. No values are shifted per time slot.
  f32 history[16][64];
  u32 writePosition;  // 0..15
  f32 input[32];      // subband samples of the current time slot
  u32 channel;        // the sample-buffer channel the output goes to
};

void InitSynthesis(PolyphaseSynthesis* filter, u32 channel);
void ResetSynthesis(PolyphaseSynthesis* filter);
void InputSubbandSample(PolyphaseSynthesis* filter, f32 value, u32 subband);
// Filters input[0..31] into 32 samples appended to the buffer, then clears input.
void ComputeSynthesis(PolyphaseSynthesis* filter, SampleBuffer* buffer);
// The same for 32 subband samples given directly.
void SynthesizeSlot(PolyphaseSynthesis* filter, const f32* subbands, SampleBuffer* buffer);

// The fast 32-point matrixing: out[0..63] = sum over k of in[k] x cos((16 + i)(2k + 1) pi / 64).
void MatrixSubbands(const f32* in, f32* out);

i32 InitSampleBuffer(SampleBuffer* buffer, u32 channels);
void AppendSample(SampleBuffer* buffer, u32 channel, f32 value);
// The collected samples and their size in bytes (4 per sample, all channels); the buffer
// starts over.
const f32* TakeSamples(SampleBuffer* buffer, u32* byteCount);
