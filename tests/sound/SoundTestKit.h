// Helpers of the sound tests: files, decoding a stream in memory to floats, running the
// reference decoder and the encoders, and comparing two decodings.
#pragma once

#include <string>
#include <vector>

#include "ToolRunKit.h"
#include "core/Types.h"

std::vector<u8> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const void* data, size_t size);
std::string SharedVectorPath(const std::string& name);  // NAME.bit or NAME.pcm in the vectors
// A fresh temporary folder (removed by the caller with RemoveTempFolder).
std::string MakeTempFolder();
void RemoveTempFolder(const std::string& path);

bool HaveProgram(const char* name);
// Runs a shell command and returns its standard output; *status gets the exit status.
std::vector<u8> RunCommand(const std::string& command, int* status = nullptr);

struct DecodedFloats {
  std::vector<f32> values;  // interleaved
  u32 channels = 0;
  u32 sampleRate = 0;
  u32 layer = 0;
  u32 frameValues = 0;  // values per frame (all channels)
  bool opened = false;
};
// Decodes a plain stream with OpenSoundStreamMemory and DecodeSoundFrame.
DecodedFloats DecodeStreamToFloats(const std::vector<u8>& stream);
// The reference decoder's float output of a stream file.
std::vector<f32> ReferenceFloats(const std::string& path);

struct Comparison {
  f64 rms = 0;
  f64 maxError = 0;
  i64 offsetFrames = 0;  // ours[i] is compared with reference[i + offset x frameValues]
  size_t compared = 0;
};
// Compares over the common length after lining the two up on a frame boundary (offsets of
// up to two frames either way; the one with the smallest RMS wins).
Comparison CompareAligned(const std::vector<f32>& ours, const std::vector<f32>& reference, u32 frameValues);
// Against a 16-bit reference: ours x 32768, clipped to 16 bits, minus the reference, in LSB.
Comparison ComparePcm16(const std::vector<f32>& ours, const std::vector<i16>& reference);

// Full accuracy of ISO/IEC 11172-4 on full-scale 1.0 signals.
inline constexpr f64 FullAccuracyRms = 8.8e-6;       // 2^-15 / sqrt(12)
inline constexpr f64 FullAccuracyMax = 1.0 / 16384;  // 2^-14
