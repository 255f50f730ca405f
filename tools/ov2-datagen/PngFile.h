// PNG output for looking at the art: 8-bit R, G, B rows written with libpng.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"

namespace datagen {

// Writes width x height pixels of R, G, B bytes, rows top-down; 1, or 0 when the file
// cannot be written.
i32 WritePngRgb(const std::string& path, i32 width, i32 height, const std::vector<u8>& rgb);

}  // namespace datagen
