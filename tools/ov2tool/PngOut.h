// Writing a picture of 0x00RRGGBB pixels as an 8-bit RGB PNG file.
#pragma once

#include "core/Types.h"

// 1 when the whole file was written; on failure the file is removed and 0 returned.
int WriteXrgbPng(const char* path, const u32* pixels, u32 width, u32 height);
