#include "graphics/AssetFile.h"

#include <cstdio>

i32 WriteDiskFile(const char* path, const void* bytes, u64 size) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(bytes, 1, static_cast<std::size_t>(size), f) == size;
  const bool closed = std::fclose(f) == 0;
  return written && closed ? 1 : 0;
}
