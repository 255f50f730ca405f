// The compressed-sound decoder: opens an MPEG audio stream (Layers I, II and III of MPEG-1,
// and the low sampling rates of MPEG-2), walks it frame by frame through the layer
// decoders and the synthesis filters, and turns the float output into dithered 16-bit PCM.
// One stream is open at a time (a single static decoder context).
#pragma once

#include "core/Types.h"

// One completely decoded compressed sound, as uploaded into a sound slot.
struct DecodedSound {
  u32 sampleRate;   // Hz
  u32 channels;     // 1 or 2
  u32 mode;         // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  u32 layer;        // 1..3
  u32 version;      // 1 MPEG-1, 0 low sampling rates
  u32 bitrateIndex;
  u32 frameSize;    // bytes of the first frame after its header
  f64 lengthMs;     // estimated from the first header
  u32 pcmBytes;     // size of pcm in bytes
  i16* pcm;         // MemAlloc block, channels interleaved (left first)
};

struct SoundStreamInfo {
  u32 sampleRate;
  u32 channels;
  u32 mode;
  u32 layer;
  u32 version;
  u32 bitrateIndex;
  u32 frameSize;
  f64 lengthMs;
  u8 hasChecksum;
  u8 copyFlag;
  u8 homeFlag;
  const char* description;
  const char* encoder;
};

// Most float values that DecodeSoundFrame writes for one frame.
inline constexpr u32 MaxFrameValues = 2304;

// Decodes a compressed sound file (read through the game file layer, unscrambled) into
// out. halveRate (never used by the game) halves the rate by averaging sample pairs.
// The PCM block holds the samples decoded and 64 silent ones after them. Returns 1 when
// the whole stream was decoded; 0 with out all zero when the file is missing or holds no
// valid stream.
i32 DecodeSoundFile(const char* name, DecodedSound* out, u32 halveRate);
// The same for a plain MPEG audio stream in memory.
i32 DecodeSoundMemory(const u8* data, u32 size, DecodedSound* out, u32 halveRate);
// Frees the PCM block of a decoded sound and zeroes it.
void FreeDecodedSound(DecodedSound* sound);

i32 OpenSoundStream(const char* name);
i32 OpenSoundStreamMemory(const u8* data, u32 size);
i32 GetSoundStreamInfo(SoundStreamInfo* out);
// Decodes the next frame into out (room for MaxFrameValues) as unscaled floats, channels
// interleaved; returns the bytes written (4 per value), 0 at the end of the stream. A
// damaged frame gives a frame of silence; an encoder's Info frame and the first frames of
// a stream cut inside the bit reservoir give nothing.
u32 DecodeSoundFrame(f32* out);
void CloseSoundStream();
void FreeSoundDecoders();

// Converts count float samples (already scaled to 16-bit full scale) to 16-bit PCM with
// triangular dither of the given amplitude in LSB, rounding to nearest and clamping.
void ConvertToPcm16(i16* out, const f32* in, i32 count, u32 stereo, f64 ditherAmplitude);
// Uniform noise in 0..1 from the decoder's private 15-bit generator.
f32 DitherNoise();
void SeedDitherNoise(u32 seed);
