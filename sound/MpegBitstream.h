// The byte source of an MPEG audio stream: finds frame headers and holds one frame body at
// a time with a bit reader over it. The stream is a plain (unscrambled) byte view; when it
// comes from a game file, OpenBitstream reads the whole file through the game file layer
// first, which removes the sound files' XOR byte.
#pragma once

#include "core/Types.h"

// Room for the largest frame body of any layer and rate (Layer II, 384 kbit/s, 32 kHz,
// padded: 1725 bytes).
inline constexpr u32 FrameBufferSize = 1732;

struct Bitstream {
  const u8* data;  // the stream bytes
  u32 size;        // bytes in data
  u32 position;    // next byte to read
  u8* ownedData;   // MemAlloc block of a stream read from a game file, else null
  // One frame body; the bytes after it are kept zero so that a read past the body gives 0.
  u8 frame[FrameBufferSize + 16];
  u32 frameSize;    // bytes of the body in frame
  u32 bitPosition;  // bits read from the body so far
  u32 syncWord;     // first header's bytes 0..2 masked with 0xFFF80C (file order)
  u8 singleChannel; // 1 when the first header's mode is 3
};

// Puts the reader on a byte view that stays valid while the stream is open.
i32 OpenBitstreamMemory(Bitstream* stream, const u8* data, u32 size);
// Opens a game file (archive first, then disk) and reads it whole, unscrambled.
i32 OpenBitstream(Bitstream* stream, const char* name);
void CloseBitstream(Bitstream* stream);

// Searches for the next frame header from the current position, one byte at a time.
// strict 0 (the first header): 12 sync bits; strict 1: sync, version and sample-rate index
// as stored by SetSyncWord, and single channel exactly when the first header was. In both
// cases the reserved layer 00 and the bitrate indices 0 (free format) and 15 are no header.
// Returns 1 with the header as a big-endian u32, or 0 at the end of the stream.
i32 FindFrameHeader(Bitstream* stream, u32* header, u32 strict);
// 1 when the four bytes at a stream position pass FindFrameHeader's test.
i32 IsFrameHeaderAt(const Bitstream* stream, u32 at, u32 strict);
void SetSyncWord(Bitstream* stream, u32 maskedHeader);
// Reads size bytes of frame body (0 when fewer remain or size does not fit the buffer).
i32 ReadFrameData(Bitstream* stream, u32 size);
// The next n bits (0..32) of the frame body, most significant first; bits past the body read
// as 0 and a read of 0 bits returns 0.
u32 GetBits(Bitstream* stream, u32 n);
u32 GetBitstreamSize(const Bitstream* stream);
