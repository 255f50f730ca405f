/*
 * Writes a block of RGB bytes to a PNG file through libpng, row by row, and returns 0 if the input
 * is too small or any step fails.
 */
#include "PngFile.h"

#include <png.h>

#include <cstdio>

namespace datagen {

i32 WritePngRgb(const std::string& path, i32 width, i32 height, const std::vector<u8>& rgb) {
  if (width < 1 || height < 1 || rgb.size() < static_cast<size_t>(width) * height * 3) return 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // An error inside libpng jumps back to this setjmp, so failed allocations and failed writes
  // share one cleanup. The null tests come first because png_jmpbuf needs a valid struct.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return 0;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (i32 y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered data, so a full disk may show only here.
  return std::fclose(f) == 0 ? 1 : 0;
}

}  // namespace datagen
