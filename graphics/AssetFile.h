// Writing a finished asset to a disk file, for the savers beside the loaders (the tools and
// the data-set generator use them; the game itself only reads).
#pragma once

#include "core/Types.h"

// Writes `size` bytes to a disk file, replacing it; 1, or 0 when the file cannot be written
// whole.
i32 WriteDiskFile(const char* path, const void* bytes, u64 size);
