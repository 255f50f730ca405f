#include "sound/SoundDecoder.h"

#include <cstring>

#include "core/Memory.h"
#include "sound/MpegBitstream.h"
#include "sound/MpegHeader.h"
#include "sound/MpegLayer12.h"
#include "sound/MpegLayer3.h"
#include "sound/MpegTables.h"
#include "sound/PolyphaseSynthesis.h"
#include "sound/SoundDecoderContext.h"

SoundDecoderContext SoundDecoder;

namespace {
f32 FloatScratch[MaxFrameValues];
i16 PcmScratch[MaxFrameValues];
u64 DitherLanes[2] = {0x9E3779B97F4A7C15ull, 0xD1B54A32D192ED03ull};

// The sum of two 15-bit draws minus 32767: triangular noise of -32767..32767.
inline i32 NoisePair(u64 bits) { return i32(bits & 0x7FFF) + i32((bits >> 16) & 0x7FFF) - 32767; }

// Rounds to the nearest integer, halves upward, and clamps to 16 bits before converting (a
// NaN of a damaged stream gives the lowest value).
inline i16 RoundToPcm16(f64 y) {
  f64 t = y + 32768.5;
  t = t > 0.0 ? t : 0.0;  // false for a NaN
  t = t < 65535.0 ? t : 65535.0;
  return i16(i32(t) - 32768);
}

// The first frame of an encoder's VBR stream carries its frame count and seek table (a
// "Xing" or "Info" tag where the main data would begin) instead of sound.
bool IsEncoderInfoFrame(const FrameHeader& h, const Bitstream& s) {
  if (h.layer != 3) return false;
  const u32 side = h.version == 1 ? (h.mode == 3 ? 17 : 32) : (h.mode == 3 ? 9 : 17);
  const u32 at = side + (h.protectionBit == 0 ? 2 : 0);
  if (s.frameSize < at + 4) return false;
  const u8* tag = s.frame + at;
  return std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0;
}

void ReleaseStream() {
  FreeSoundDecoders();
  if (SoundDecoder.open) {
    CloseBitstream(&SoundDecoder.bitstream);
    FreeFrameHeader(&SoundDecoder.header);
  }
  SoundDecoder.open = 0;
}

i32 MakeLayer3Decoder() {
  SoundDecoderContext& c = SoundDecoder;
  c.layer3 = static_cast<Layer3Decoder*>(MemAlloc(sizeof(Layer3Decoder)));
  if (c.layer3 == nullptr) return 0;
  if (!InitLayer3Decoder(c.layer3, &c.bitstream, &c.header, &c.filters[0], c.filterCount > 1 ? &c.filters[1] : nullptr,
                         &c.sampleBuffer, c.channelSelection)) {
    MemFree(c.layer3);
    c.layer3 = nullptr;
    return 0;
  }
  return 1;
}

void DropLayer3Decoder() {
  SoundDecoderContext& c = SoundDecoder;
  if (c.layer3 == nullptr) return;
  FreeLayer3Decoder(c.layer3);
  MemFree(c.layer3);
  c.layer3 = nullptr;
}
}  // namespace

i32 OpenSoundStreamPrepared() {
  SoundDecoderContext& c = SoundDecoder;
  InitMpegTables();
  c.open = 1;
  c.ended = 0;
  c.checksum = nullptr;
  c.layer3 = nullptr;
  if (!InitFrameHeader(&c.header) || !ReadFrameHeader(&c.header, &c.bitstream, &c.checksum)) {
    ReleaseStream();
    return 0;
  }
  if (IsEncoderInfoFrame(c.header, c.bitstream) && !ReadFrameHeader(&c.header, &c.bitstream, &c.checksum)) {
    ReleaseStream();
    return 0;
  }
  c.checksum = nullptr;  // the first frame's checksum is not tested
  c.framesOut = 0;
  c.channelSelection = 0;
  c.currentLayer = c.header.layer;
  c.firstMode = c.header.mode;
  if (c.firstMode == 3) c.channelSelection = 1;
  c.filterCount = c.firstMode == 3 ? 1 : 2;
  for (u32 i = 0; i < c.filterCount; i++) InitSynthesis(&c.filters[i], i);
  if (!InitSampleBuffer(&c.sampleBuffer, c.filterCount)) {
    ReleaseStream();
    return 0;
  }
  if (c.currentLayer == 3 && !MakeLayer3Decoder()) {
    ReleaseStream();
    return 0;
  }
  return 1;
}

i32 OpenSoundStreamMemory(const u8* data, u32 size) {
  if (SoundDecoder.open) CloseSoundStream();
  OpenBitstreamMemory(&SoundDecoder.bitstream, data, size);
  return OpenSoundStreamPrepared();
}

i32 OpenSoundStream(const char* name) {
  if (SoundDecoder.open) CloseSoundStream();
  if (!OpenBitstream(&SoundDecoder.bitstream, name)) return 0;
  return OpenSoundStreamPrepared();
}

i32 GetSoundStreamInfo(SoundStreamInfo* out) {
  const SoundDecoderContext& c = SoundDecoder;
  if (!c.open || !c.header.synced) return 0;
  out->sampleRate = GetSampleRate(&c.header);
  out->channels = c.firstMode == 3 ? 1 : 2;
  out->mode = c.header.mode;
  out->layer = c.header.layer;
  out->version = c.header.version;
  out->bitrateIndex = c.header.bitrateIndex;
  out->frameSize = c.header.frameSize;
  out->lengthMs = GetStreamLengthMs(&c.header, &c.bitstream);
  out->hasChecksum = c.header.protectionBit == 0 ? 1 : 0;
  out->copyFlag = c.header.copyFlag;
  out->homeFlag = c.header.homeFlag;
  out->description = "Unknown";
  out->encoder = "Unknown";
  return 1;
}

u32 DecodeSoundFrame(f32* out) {
  SoundDecoderContext& c = SoundDecoder;
  if (!c.open) return 0;
  while (!c.ended) {
    if (c.header.layer != c.currentLayer) {
      if (c.header.layer == 3) {
        if (!MakeLayer3Decoder()) return 0;
      } else if (c.currentLayer == 3) {
        DropLayer3Decoder();
      }
      c.currentLayer = c.header.layer;
    }
    // A damaged frame (a failed checksum, Layer III lengths past its main data, main data
    // lost to damage) is one frame of silence. Only the frames at the start of a stream cut
    // inside the bit reservoir give nothing at all.
    bool silent = false;
    bool nothing = false;
    if (c.currentLayer == 3) {
      const i32 result = DecodeLayer3Frame(c.layer3);
      if (result == Layer3NoMainData) {
        if (c.framesOut == 0) nothing = true;
        else silent = true;
      } else if (result == Layer3Damaged) {
        silent = true;
      }
    } else {
      silent = !DecodeLayer12Frame(&c.layer12, &c.bitstream, &c.header, c.checksum, &c.filters[0],
                                   c.filterCount > 1 ? &c.filters[1] : nullptr, &c.sampleBuffer);
    }
    const u32 frameValues = GetFrameSampleCount(&c.header) * c.filterCount;
    FrameChecksum* next = nullptr;
    if (!ReadFrameHeader(&c.header, &c.bitstream, &next)) c.ended = 1;
    c.checksum = next;
    u32 bytes = 0;
    const f32* samples = TakeSamples(&c.sampleBuffer, &bytes);
    if (nothing) continue;
    if (silent) {
      bytes = frameValues * 4;
      std::memset(out, 0, bytes);
    } else {
      if (bytes > MaxFrameValues * 4) bytes = MaxFrameValues * 4;
      std::memcpy(out, samples, bytes);
    }
    c.framesOut++;
    return bytes;
  }
  return 0;
}

void CloseSoundStream() { ReleaseStream(); }

void FreeSoundDecoders() { DropLayer3Decoder(); }

// The private noise source: 64-bit xorshift generators whose draws are 15 bits wide.
void SeedDitherNoise(u32 seed) {
  DitherLanes[0] = 0x9E3779B97F4A7C15ull ^ seed;
  DitherLanes[1] = 0xD1B54A32D192ED03ull ^ (u64(seed) << 32);
}

f32 DitherNoise() {
  u64 x = DitherLanes[0];
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  DitherLanes[0] = x;
  return f32(x & 0x7FFF) * (1.0f / 32767.0f);
}

void ConvertToPcm16(i16* out, const f32* in, i32 count, u32 stereo, f64 ditherAmplitude) {
  (void)stereo;  // the channels interleave; each sample is converted the same way
  const f64 scale = ditherAmplitude / 32767.0;
  // Two independent lanes of the generator, each step giving four 15-bit draws (the noise
  // of two samples).
  u64 lane0 = DitherLanes[0], lane1 = DitherLanes[1];
  i32 i = 0;
  for (; i + 4 <= count; i += 4) {
    lane0 ^= lane0 << 13;
    lane0 ^= lane0 >> 7;
    lane0 ^= lane0 << 17;
    lane1 ^= lane1 << 13;
    lane1 ^= lane1 >> 7;
    lane1 ^= lane1 << 17;
    const i32 noise[4] = {NoisePair(lane0), NoisePair(lane0 >> 32), NoisePair(lane1), NoisePair(lane1 >> 32)};
    for (i32 k = 0; k < 4; k++) out[i + k] = RoundToPcm16(f64(in[i + k]) + f64(noise[k]) * scale);
  }
  for (; i < count; i++) {
    lane0 ^= lane0 << 13;
    lane0 ^= lane0 >> 7;
    lane0 ^= lane0 << 17;
    out[i] = RoundToPcm16(f64(in[i]) + f64(NoisePair(lane0)) * scale);
  }
  DitherLanes[0] = lane0;
  DitherLanes[1] = lane1;
}

void FreeDecodedSound(DecodedSound* sound) {
  MemFree(sound->pcm);
  std::memset(sound, 0, sizeof(*sound));
}

i32 DecodeOpenSoundStream(DecodedSound* out, u32 halveRate) {
  SoundStreamInfo info;
  if (!GetSoundStreamInfo(&info)) {
    CloseSoundStream();
    return 0;
  }
  out->sampleRate = halveRate ? info.sampleRate / 2 : info.sampleRate;
  out->channels = info.channels;
  out->mode = info.mode;
  out->layer = info.layer;
  out->version = info.version;
  out->bitrateIndex = info.bitrateIndex;
  out->frameSize = info.frameSize;
  out->lengthMs = info.lengthMs;
  f64 estimate = f64(info.sampleRate) * info.lengthMs * f64(info.channels) * 0.001;
  if (!(estimate >= 0.0) || estimate > 1.0e9) estimate = 0.0;
  u64 estimateBytes = 2 * u64(estimate) + 128;
  u32 pcmBytes = u32(estimateBytes);
  i16* pcm = static_cast<i16*>(MemAlloc(pcmBytes));
  if (pcm == nullptr) {
    CloseSoundStream();
    std::memset(out, 0, sizeof(*out));
    return 0;
  }
  std::memset(pcm, 0, pcmBytes);
  u32 capacity = pcmBytes / 2;
  u32 written = 0;
  for (;;) {
    u32 n = DecodeSoundFrame(FloatScratch);
    if (n == 0) break;
    u32 count = n / 4;
    if (halveRate) {
      // Half the rate: each output sample is the mean of two neighbours of its channel.
      u32 ch = info.channels, frames = count / ch / 2;
      for (u32 f = 0; f < frames; f++)
        for (u32 k = 0; k < ch; k++)
          FloatScratch[f * ch + k] = 0.5f * (FloatScratch[(2 * f) * ch + k] + FloatScratch[(2 * f + 1) * ch + k]);
      count = frames * ch;
    }
    for (u32 i = 0; i < count; i++) {
      const f32 v = FloatScratch[i] * 32768.0f;
      FloatScratch[i] = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
    }
    ConvertToPcm16(PcmScratch, FloatScratch, i32(count), info.channels == 2 ? 1 : 0, 1.0);
    if (written + count + 64 > capacity) {
      // Longer than the estimate: the block grows so that the whole sound is kept.
      u64 bigger = u64(capacity) * 2;
      if (bigger < u64(written) + count + 64) bigger = u64(written) + count + 64;
      if (bigger > 0x7FFFFFFFu / 2) break;
      i16* block = static_cast<i16*>(MemAlloc(size_t(bigger) * 2));
      if (block == nullptr) break;
      std::memcpy(block, pcm, size_t(written) * 2);
      std::memset(block + written, 0, size_t(bigger - written) * 2);
      MemFree(pcm);
      pcm = block;
      capacity = u32(bigger);
    }
    std::memcpy(pcm + written, PcmScratch, size_t(count) * 2);
    written += count;
  }
  CloseSoundStream();
  // The block keeps the samples decoded and 64 silent ones after them, whatever the
  // estimate was (a VBR stream's first frame can make it far too long).
  const u32 keep = written + 64;
  if (keep < capacity) {
    if (i16* exact = static_cast<i16*>(MemAlloc(size_t(keep) * 2))) {
      std::memcpy(exact, pcm, size_t(keep) * 2);
      MemFree(pcm);
      pcm = exact;
    }
  }
  out->pcm = pcm;
  out->pcmBytes = keep * 2;
  return 1;
}

i32 DecodeSoundFile(const char* name, DecodedSound* out, u32 halveRate) {
  std::memset(out, 0, sizeof(*out));
  if (!OpenSoundStream(name)) return 0;
  return DecodeOpenSoundStream(out, halveRate);
}

i32 DecodeSoundMemory(const u8* data, u32 size, DecodedSound* out, u32 halveRate) {
  std::memset(out, 0, sizeof(*out));
  if (!OpenSoundStreamMemory(data, size)) return 0;
  return DecodeOpenSoundStream(out, halveRate);
}
