// The 32-bit MPEG audio frame header: layer, rates, mode, the derived subband count,
// intensity-stereo bound and frame size, and the CRC-16 that protects Layers I and II.
#pragma once

#include "core/Types.h"

struct Bitstream;

// The CRC-16 accumulator of the frame checksum (polynomial 0x8005, start 0xFFFF).
struct FrameChecksum {
  u16 value;
};

struct FrameHeader {
  u32 layer;          // 1..3 (0 for the reserved code)
  u32 protectionBit;  // 0: a 16-bit checksum follows the header
  u32 bitrateIndex;   // 0..15
  u32 paddingBit;
  u32 modeExtension;  // 0..3
  u32 version;        // 1 MPEG-1, 0 low sampling rates; from the first header
  u32 mode;           // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  u32 sampleRateIndex;  // 0..2; from the first header
  u32 subbandCount;     // subbands that carry data (Layers I and II)
  u32 intensityBound;   // first jointly coded subband (joint stereo), else 0
  u8 copyFlag;
  u8 homeFlag;
  u8 synced;  // 1 once the first header was read
  FrameChecksum* checksum;
  u16 storedChecksum;
  u32 frameSize;      // bytes of the frame after its 4-byte header
  u32 mainDataSlots;  // Layer III: main-data bytes after the side information
  FrameChecksum checksumBlock;
  u8 resynced;  // 1 when bytes that were no frame were skipped before this header
};

i32 InitFrameHeader(FrameHeader* header);
void FreeFrameHeader(FrameHeader* header);
// Reads the next header and its body. The first header fixes version, rate and the sync
// word. A header that is not where the previous frame ended (the first one too) counts only
// when a matching header follows at its frame's end or the stream ends there; candidates
// with rate index 3 never count, and when nothing else was found the stream is refused
// with "Unknown sample frequency!". With a checksum present, it
// starts the checksum over the header's last 16 bits and hands it out (else null).
i32 ReadFrameHeader(FrameHeader* header, Bitstream* stream, FrameChecksum** checksumOut);
// Decodes the header word into the record (without the first-header fields).
void DecodeHeaderWord(FrameHeader* header, u32 word);
u32 GetFrameSize(FrameHeader* header);
u32 GetFrameCount(const FrameHeader* header, const Bitstream* stream);
f32 GetFrameDurationMs(const FrameHeader* header);
f64 GetStreamLengthMs(const FrameHeader* header, const Bitstream* stream);
u32 GetSampleRate(const FrameHeader* header);
u32 GetBitrate(const FrameHeader* header);  // bit/s
// Samples per channel that one frame of this header decodes to.
u32 GetFrameSampleCount(const FrameHeader* header);

// The Layer II allocation table (0..4, see Layer2AllocTables) of a header.
u32 GetLayer2AllocTable(const FrameHeader* header);

void ResetChecksum(FrameChecksum* checksum);
void AddChecksumBits(FrameChecksum* checksum, u32 value, u32 n);
u16 TakeChecksum(FrameChecksum* checksum);
i32 IsChecksumOk(FrameHeader* header);
