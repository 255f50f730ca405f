// Encodes the generator's sounds as MPEG audio streams with Debian's encoder libraries:
// Layer III with libmp3lame, Layer II with libtwolame; constant bit rate, no Info or Xing
// frame, no tags, so that the stream is nothing but audio frames.
#pragma once

#include <vector>

#include "core/Types.h"

namespace soundart {

enum class MpegChannels : u32 { Stereo = 0, JointStereo = 1, DualChannel = 2, Mono = 3 };

struct MpegEncoding {
  u32 layer;          // 2 or 3
  u32 sampleRate;     // Layer III: 16000..48000 (MPEG-1 and MPEG-2); Layer II: 32000, 44100, 48000
  MpegChannels mode;  // Layer III: no dual channel
  u32 kbps;
  u32 crc;            // 1: every frame carries a checksum
};

// pcm holds interleaved 16-bit samples (1 channel for Mono, else 2) at the encoding's rate.
// Empty on failure.
std::vector<u8> EncodeMpegAudio(const MpegEncoding& encoding, const std::vector<i16>& pcm);

}  // namespace soundart
