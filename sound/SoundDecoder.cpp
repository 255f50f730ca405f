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
u32 DitherState = 1;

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
  c.checksum = nullptr;  // the first frame's checksum is not tested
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
  if (!c.open || c.ended) return 0;
  if (c.header.layer != c.currentLayer) {
    if (c.header.layer == 3) {
      if (!MakeLayer3Decoder()) return 0;
    } else if (c.currentLayer == 3) {
      DropLayer3Decoder();
    }
    c.currentLayer = c.header.layer;
  }
  i32 produced;
  if (c.currentLayer == 3) {
    produced = DecodeLayer3Frame(c.layer3);
  } else {
    produced = DecodeLayer12Frame(&c.layer12, &c.bitstream, &c.header, c.checksum, &c.filters[0],
                                  c.filterCount > 1 ? &c.filters[1] : nullptr, &c.sampleBuffer);
  }
  (void)produced;
  FrameChecksum* next = nullptr;
  if (!ReadFrameHeader(&c.header, &c.bitstream, &next)) c.ended = 1;
  c.checksum = next;
  u32 bytes = 0;
  const f32* samples = TakeSamples(&c.sampleBuffer, &bytes);
  if (bytes > MaxFrameValues * 4) bytes = MaxFrameValues * 4;
  std::memcpy(out, samples, bytes);
  return bytes;
}

void CloseSoundStream() { ReleaseStream(); }

void FreeSoundDecoders() { DropLayer3Decoder(); }

void SeedDitherNoise(u32 seed) { DitherState = seed; }

f32 DitherNoise() {
  DitherState = DitherState * 214013u + 2531011u;
  return f32((DitherState >> 16) & 0x7FFF) * (1.0f / 32767.0f);
}

void ConvertToPcm16(i16* out, const f32* in, i32 count, u32 stereo, f64 ditherAmplitude) {
  (void)stereo;  // the channels interleave; each sample is converted the same way
  for (i32 i = 0; i < count; i++) {
    f64 first = f64(DitherNoise());
    f64 d = (first + f64(DitherNoise()) - 1.0) * ditherAmplitude;
    f64 y = f64(in[i]) + d;
    i32 v;
    if (y != y) v = 0;  // a damaged stream's NaN
    else if (y <= -32768.0) v = -32768;
    else if (y >= 32767.0) v = 32767;
    else v = i32(y + 500000.5) - 500000;
    out[i] = i16(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
  }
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
  bool grown = false;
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
    for (u32 i = 0; i < count; i++) FloatScratch[i] *= 32768.0f;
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
      grown = true;
    }
    std::memcpy(pcm + written, PcmScratch, size_t(count) * 2);
    written += count;
  }
  CloseSoundStream();
  out->pcm = pcm;
  out->pcmBytes = grown ? (written + 64) * 2 : pcmBytes;
  return 1;
}

i32 DecodeSoundMemory(const u8* data, u32 size, DecodedSound* out, u32 halveRate) {
  std::memset(out, 0, sizeof(*out));
  if (!OpenSoundStreamMemory(data, size)) return 0;
  return DecodeOpenSoundStream(out, halveRate);
}
