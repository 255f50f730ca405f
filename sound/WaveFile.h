// RIFF WAVE files of PCM sound: "RIFF", a size, "WAVE", the "fmt " chunk first, then any
// chunks up to "data". The reader walks the chunks through the game file layer and leaves
// the file at the first sample byte; the writer makes the plain form (format and data).
#pragma once

#include "core/Types.h"

struct GameFile;

inline constexpr u32 WaveHeaderSize = 44;  // what the writer puts before the samples
inline constexpr u16 WaveFormatPcm = 1;

struct WaveFormat {
  u16 formatTag;        // 1: PCM, the only one accepted
  u16 channels;         // 1 or 2
  u32 sampleRate;       // Hz, 1..192000
  u32 bytesPerSecond;   // as stored, not used
  u16 blockAlign;       // channels x bitsPerSample / 8
  u16 bitsPerSample;    // 8 (unsigned) or 16 (signed)
  u32 dataSize;         // bytes of the data chunk
};

// Reads the header of the file's current position onward. Every chunk size is bounded by
// the bytes left in the file; the pad byte after an odd-sized chunk is skipped; only PCM with
// 1 or 2 channels of 8 or 16 bits and a matching block align is accepted. 1 with the file at
// the first byte of the data chunk, whose dataSize bytes all lie in the file; 0 otherwise.
i32 ReadWaveHeader(GameFile* file, WaveFormat* out);
// 1 when the format is one the reader accepts (dataSize aside).
i32 IsPlayableWaveFormat(const WaveFormat& format);

// The bytes of a WAVE file holding size bytes of samples in this format (its dataSize is
// ignored): WaveHeaderSize bytes, the samples and a pad byte when size is odd. Returns the
// bytes written, 0 when out is null or capacity is too small.
u32 WriteWaveBytes(const WaveFormat& format, const void* samples, u32 size, u8* out, u32 capacity);
u32 WaveFileSize(u32 sampleBytes);
// The same as a disk file; 1/0.
i32 WriteWaveFile(const char* path, const WaveFormat& format, const void* samples, u32 size);
