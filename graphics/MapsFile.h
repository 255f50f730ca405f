// MAPS (".MAM") files: the ball's 64 KB blend table. An 828-byte header whose first bytes
// are the text "MAPS" and a NUL (the rest of the header is not read; our writer leaves it
// zero), then the 65536 bytes of the table: entry (d << 8) | t is the palette index shown
// where texel t of the ball map lies over pixel d of the ball sprite. The table loader reads
// it into BallBlendTable, which the renderer set-up allocates.
#pragma once

#include "core/Types.h"

inline constexpr u32 MapsHeaderSize = 828;
inline constexpr u32 BallBlendTableSize = 65536;
inline constexpr u32 MapsFileSize = MapsHeaderSize + BallBlendTableSize;
inline constexpr const char* BallBlendFileName = "RES\\TABLES\\P_FIELD.MAM";

// Reads a MAPS file through the game file layer into a 65536-byte table. 0 without a table,
// for a missing file, a short header, a wrong magic or fewer than 65536 table bytes; the
// table is written only when the whole file was good.
i32 ReadMapsFile(const char* name, u8* table);
// The same on a file held in memory (bytes past the table are ignored).
i32 ParseMapsFile(const u8* bytes, u64 size, u8* table);

// The writer: header and table into one MemAlloc buffer of MapsFileSize bytes; 1 or 0.
i32 EncodeMapsFile(const u8* table, u8** bytes, u32* size);
i32 SaveMapsFile(const char* path, const u8* table);
