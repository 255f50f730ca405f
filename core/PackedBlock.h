// The packed block: the game's own LZ77 and run-length codec for the pixel data of IMMASK
// masks, SPRITE frames and the SPRITE colour table. A block has no header, no length and no
// checksum; the file that holds it stores the packed size and knows the unpacked size.
//
// A block is a sequence of groups: a little-endian u16 flag word, then up to 16 items whose
// flags are taken from bit 15 down. A clear flag is a literal byte; a set flag is a coded
// item whose first byte b gives hi = b >> 4 and lo = b & 15:
//   hi 0      {b, v}     lo + 3 copies of v (3..18)
//   hi 1      {b, m, v}  lo + 16 m + 19 copies of v (19..4114)
//   hi 2      {b, m, k}  copy k + 16 bytes (16..271) from lo + 16 m + 3 back
//   hi 3..15  {b, m}     copy hi bytes from lo + 16 m + 3 (3..4098) back
#pragma once

#include "core/Types.h"

inline constexpr i32 PackedRunMax = 4114;
inline constexpr i32 PackedCopyMax = 271;
inline constexpr i32 PackedDistanceMax = 4098;
inline constexpr i32 PackedStoreLimit = 18;   // blocks of this size or smaller are stored
inline constexpr i32 PackedHashSize = 4096;   // one remembered position per 12-bit hash
inline constexpr u8 PackedDefaultKey = 254;   // the transparent byte of UnpackBlockKeyed

// Decodes the packedSize bytes at src into dst, which has room for dstCapacity bytes.
// Returns the number of bytes written, or -1 for a damaged block: an item cut off by the end
// of the input (flag word included), a copy reaching back before the start of the output, or
// output beyond dstCapacity. On failure dst holds whatever was decoded before the fault.
// A copy longer than its distance repeats the bytes it has just written (forward byte copy).
i32 UnpackBlock(const u8* src, i32 packedSize, u8* dst, i32 dstCapacity);

// As UnpackBlock, but an output byte equal to key is skipped without being written, so a
// transparent colour leaves the destination as it was. Copies still repeat the decoded
// bytes (key bytes included), not what the destination happened to hold.
i32 UnpackBlockWithKey(const u8* src, i32 packedSize, u8* dst, i32 dstCapacity, u8 key);
// UnpackBlockWithKey with the key 254.
i32 UnpackBlockKeyed(const u8* src, i32 packedSize, u8* dst, i32 dstCapacity);

// Encodes the n bytes at src into dst, which must have room for n bytes. Returns the packed
// size (> 0) when dst holds a packed block, or -n when packing did not pay and dst holds the
// n bytes unchanged (always so for n <= 18). The packed form never exceeds n bytes, and src
// is never read past src + n. A negative n writes nothing and returns 0. Keeps no state
// between calls, so any number of threads may pack at once.
i32 PackBlock(const u8* src, i32 n, u8* dst);
