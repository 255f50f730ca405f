// Fixtures shared by the graphics tests: screen formats of the fifteen modes, pictures
// made in memory, and JPEG streams written and read with libjpeg directly.
#pragma once

#include <vector>

#include "core/Types.h"
#include "graphics/JpegPicture.h"
#include "graphics/ScreenFormat.h"

ScreenFormat MakeScreen(u32 width, u32 height, u32 pixelMode);

// A mode-4 record whose pixel (x, y) is colour(x, y) as 0x00RRGGBB.
template <typename F>
ImageRecord MakePicture(i32 width, i32 height, F colour);
ImageRecord AllocPicture(i32 width, i32 height);

// libjpeg's compressor straight: `components` 3 (RGB), 1 (grey) or 4 (CMYK) bytes per pixel.
std::vector<u8> CompressWithLibjpeg(const std::vector<u8>& samples, i32 width, i32 height, i32 components,
                                    i32 quality);
// libjpeg's decompressor with its default settings and RGB output, as djpeg decodes.
std::vector<u8> DecompressWithLibjpeg(const std::vector<u8>& jpeg, i32* width, i32* height);

template <typename F>
ImageRecord MakePicture(i32 width, i32 height, F colour) {
  ImageRecord image = AllocPicture(width, height);
  u32* p = static_cast<u32*>(image.pixels);
  for (i32 y = 0; y < height; ++y) {
    for (i32 x = 0; x < width; ++x) p[static_cast<i64>(y) * width + x] = colour(x, y) & 0xFFFFFFu;
  }
  return image;
}

#include <string>

// A new, empty folder under the temporary directory, the working directory while it lives
// (so the game file layer finds loose files and archives there); removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::string path_;
  std::string previous_;
};

// Writes a file below the working directory ('/' separators), making its folders.
void WriteFixtureFile(const std::string& path, const std::vector<u8>& bytes);

// A MemAlloc buffer from an encoder, taken into a vector and released.
std::vector<u8> TakeBytes(u8* bytes, u32 size);
