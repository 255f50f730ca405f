// SCREEN and IMMASK files through the game file layer: whole assets for the two loaders,
// and raw masks read from an open file for the ".J24" loader.
#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/ScreenImage.h"

i32 LoadScreenFile(const char* name, u8* palette, ScreenPicture* picture) {
  *picture = {};
  u32 size = 0;
  u8* bytes = LoadWholeFile(name, &size);
  if (bytes == nullptr) return 0;
  const i32 ok = ParseScreenFile(bytes, size, palette, picture);
  MemFree(bytes);
  return ok;
}

i32 LoadImmaskFile(Image8* image, const char* name) {
  *image = {};
  u32 size = 0;
  u8* bytes = LoadWholeFile(name, &size);
  if (bytes == nullptr) return 0;
  const i32 ok = ParseImmaskFile(image, bytes, size);
  MemFree(bytes);
  return ok;
}

i32 ReadRawImage8(u32 width, u32 height, Image8* image, GameFile* file) {
  *image = {};
  const u64 area = static_cast<u64>(width) * height;
  if (area == 0) return 0;
  const i32 position = TellGameFile(file);
  const u64 fileSize = GetGameFileSize(file);
  if (position < 0 || static_cast<u64>(position) > fileSize || area > fileSize - static_cast<u64>(position)) return 0;
  u8* pixels = static_cast<u8*>(MemAlloc(area));
  if (pixels == nullptr) return 0;
  if (ReadGameFile(pixels, 1, area, file) != area) {
    MemFree(pixels);
    return 0;
  }
  image->width = width;
  image->height = height;
  image->pixels = pixels;
  return 1;
}
