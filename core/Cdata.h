// The CDATA container: a 20-byte header ("CDATA", scheme, key, CRC-32 of the stored payload)
// and a payload XORed with a keystream, wrapping the constants file and the level scripts.
#pragma once

#include "core/Types.h"

inline constexpr u32 CdataSchemeMixed = 1;          // position-dependent keystream
inline constexpr u32 CdataSchemeFlat = 0x00010001;  // one-byte keystream
inline constexpr u32 CdataHeaderSize = 20;

// The plain payload in a MemAlloc buffer (not NUL-terminated), or null with size untouched.
u8* LoadCdataFile(const char* name, u32* size);
// Wraps the source (read through the file layer) into a new disk file; 1 success, 0 failure.
i32 SaveCdataFile(const char* sourceName, const char* destName, u32 key, i32 flat);

// The container image of a payload held in memory: a MemAlloc buffer of 20 + length bytes
// (written to imageSize), or null for an empty payload or a failed allocation.
u8* WrapCdataImage(const u8* payload, u32 length, u32 key, i32 flat, u32* imageSize);
// The plain payload of a container image held in memory, checked as LoadCdataFile checks a
// file; a MemAlloc buffer, or null with size untouched.
u8* UnwrapCdataImage(const u8* image, u32 imageSize, u32* size);

u8 GetFlatKeyByte(u32 position, u32 key);
u8 GetMixedKeyByte(u32 position, u32 key);
