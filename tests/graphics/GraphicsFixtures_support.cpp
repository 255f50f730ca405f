#include "GraphicsFixtures.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "core/Memory.h"

ScreenFormat MakeScreen(u32 width, u32 height, u32 pixelMode) {
  ScreenFormat f = {};
  f.width = width;
  f.height = height;
  f.pixelMode = pixelMode;
  InitScreenFormat(&f);
  return f;
}

ImageRecord AllocPicture(i32 width, i32 height) {
  ImageRecord image = {};
  image.width = width;
  image.height = height;
  image.pixelMode = PixelMode32;
  image.pixels = MemAlloc(static_cast<u64>(width) * static_cast<u64>(height) * 4);
  return image;
}

std::vector<u8> CompressWithLibjpeg(const std::vector<u8>& samples, i32 width, i32 height, i32 components,
                                    i32 quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : (components == 4 ? JCS_CMYK : JCS_RGB);
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<u8*>(samples.data()) + static_cast<u64>(cinfo.next_scanline) * width * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<u8> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<u8> DecompressWithLibjpeg(const std::vector<u8>& jpeg, i32* width, i32* height) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  *width = static_cast<i32>(cinfo.output_width);
  *height = static_cast<i32>(cinfo.output_height);
  std::vector<u8> rgb(static_cast<u64>(*width) * *height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rgb.data() + static_cast<u64>(cinfo.output_scanline) * *width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return rgb;
}

#include <unistd.h>

#include <filesystem>

ScratchFolder::ScratchFolder() {
  previous_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "ov2-graphics-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFixtureFile(const std::string& path, const std::vector<u8>& bytes) {
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<u8> TakeBytes(u8* bytes, u32 size) {
  std::vector<u8> out(bytes, bytes + size);
  MemFree(bytes);
  return out;
}
