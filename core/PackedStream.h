// The packed stream: a file of packed blocks of up to 16384 input bytes each, every block
// written as a little-endian i32 L followed by |L| bytes (L > 0: a packed block of L bytes;
// L < 0: -L bytes stored unchanged), ended by L = 0. Developer tools on disk paths.
#pragma once

#include "core/Types.h"

inline constexpr i32 PackedStreamBlockSize = 16384;

// Packs the file at inPath into a packed stream at outPath. 1 on success, 0 on any open,
// read or write failure (a partly written output file is removed).
i32 PackFile(const char* inPath, const char* outPath);

// Unpacks the packed stream at inPath into outPath. 1 on success, 0 on an open, read or
// write failure or a damaged stream (a block that fails to unpack, a length beyond one
// block, a missing end mark); a partly written output file is removed.
i32 UnpackFile(const char* inPath, const char* outPath);

// Unpacks the packed stream held in the srcSize bytes at src into dst, which has room for
// dstCapacity bytes. Returns the number of bytes written, or -1 when the stream is damaged
// or would unpack to more than dstCapacity bytes. Bytes after the end mark are ignored.
i32 UnpackBuffer(const u8* src, i32 srcSize, u8* dst, i32 dstCapacity);
