// The standard CRC-32 (reflected polynomial 0xEDB88320, initial and final value all ones),
// used by the save-data file, the score submission and the CDATA container.
#pragma once

#include "core/Types.h"

// CRC-32 of length bytes; with upperCase non-zero each byte goes through ToUpperAscii
// first. A length of 0 or less gives 0.
u32 ComputeCrc32(const void* data, i32 length, u32 upperCase);

// 'a'..'z' become 'A'..'Z'; every other value is unchanged.
i8 ToUpperAscii(i8 c);
