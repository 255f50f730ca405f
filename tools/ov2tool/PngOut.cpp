#include "PngOut.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "core/Memory.h"

namespace {

// libpng's errors jump back here; nothing in between holds an object with a destructor.
int WriteFrameRows(png_structp png, png_infop info, std::FILE* file, const u32* frame, u32 width, u32 height, u8* row) {
  if (setjmp(png_jmpbuf(png)) != 0) return 0;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      const u32 c = frame[static_cast<u64>(y) * width + x];
      row[x * 3] = static_cast<u8>(c >> 16);
      row[x * 3 + 1] = static_cast<u8>(c >> 8);
      row[x * 3 + 2] = static_cast<u8>(c);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return 1;
}

}  // namespace

int WriteXrgbPng(const char* path, const u32* pixels, u32 width, u32 height) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  u8* row = static_cast<u8*>(MemAlloc(static_cast<u64>(width) * 3));
  int ok = png != nullptr && info != nullptr && row != nullptr && WriteFrameRows(png, info, file, pixels, width, height, row);
  png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
  MemFree(row);
  if (std::fclose(file) != 0) ok = 0;
  if (!ok) std::remove(path);
  return ok;
}
