// IMMASK masks: raw or one packed block after a 44-byte header.
#include <cstring>

#include "core/Memory.h"
#include "core/PackedBlock.h"
#include "graphics/AssetFile.h"
#include "graphics/ScreenImage.h"

namespace {
constexpr char kImmaskMagic[7] = {'I', 'M', 'M', 'A', 'S', 'K', '\0'};

u32 ReadU32(const u8* p) {
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}
void WriteU32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// The most bytes a packed block of n bytes can yield: its longest item, a run of
// PackedRunMax bytes, takes three bytes of input.
u64 MostUnpackedBytes(u64 n) { return (n / 3 + 1) * static_cast<u64>(PackedRunMax); }
}  // namespace

i32 ParseImmaskFile(Image8* image, const u8* bytes, u64 size) {
  *image = {};
  if (bytes == nullptr || size < ImmaskFileHeaderSize) return 0;
  if (std::memcmp(bytes, kImmaskMagic, sizeof kImmaskMagic) != 0) return 0;
  const u32 version = ReadU32(bytes + 8);
  const i64 width = static_cast<i32>(ReadU32(bytes + 12));
  const i64 height = static_cast<i32>(ReadU32(bytes + 16));
  const i64 dataSize = static_cast<i32>(ReadU32(bytes + 20));
  const u32 packed = ReadU32(bytes + 24);
  if (version != 1 || packed > 1 || width < 1 || height < 1 || dataSize < 1) return 0;
  const u64 area = static_cast<u64>(width) * static_cast<u64>(height);
  if (static_cast<u64>(dataSize) > size - ImmaskFileHeaderSize) return 0;
  const u8* data = bytes + ImmaskFileHeaderSize;
  if (area > 0x7FFFFFFFu) return 0;
  u8* pixels = nullptr;
  if (packed == 0) {
    if (static_cast<u64>(dataSize) < area) return 0;
    pixels = static_cast<u8*>(MemAlloc(area));
    if (pixels == nullptr) return 0;
    std::memcpy(pixels, data, area);
  } else {
    if (area > MostUnpackedBytes(static_cast<u64>(dataSize))) return 0;
    pixels = static_cast<u8*>(MemAlloc(area));
    if (pixels == nullptr) return 0;
    const i32 got = UnpackBlock(data, static_cast<i32>(dataSize), pixels, static_cast<i32>(area));
    if (got < 0 || static_cast<u64>(got) != area) {
      MemFree(pixels);
      return 0;
    }
  }
  image->width = static_cast<u32>(width);
  image->height = static_cast<u32>(height);
  image->pixels = pixels;
  return 1;
}

i32 EncodeImmaskFile(const Image8* image, u32 packed, u8** bytes, u32* size) {
  *bytes = nullptr;
  *size = 0;
  if (image->pixels == nullptr || image->width < 1 || image->height < 1) return 0;
  const u64 area = static_cast<u64>(image->width) * image->height;
  if (image->width > 0x7FFFFFFFu || image->height > 0x7FFFFFFFu || area > 0x7FFFFFFFu - 2048) return 0;
  u8* out = static_cast<u8*>(MemAlloc(ImmaskFileHeaderSize + area + 1024));
  if (out == nullptr) return 0;
  std::memset(out, 0, ImmaskFileHeaderSize);
  u32 dataSize = static_cast<u32>(area);
  u32 storedPacked = 0;
  if (packed) {
    const i32 n = PackBlock(image->pixels, static_cast<i32>(area), out + ImmaskFileHeaderSize);
    if (n > 0) {
      dataSize = static_cast<u32>(n);
      storedPacked = 1;
    }
  }
  if (!storedPacked) std::memcpy(out + ImmaskFileHeaderSize, image->pixels, area);
  std::memcpy(out, kImmaskMagic, sizeof kImmaskMagic);
  WriteU32(out + 8, 1);
  WriteU32(out + 12, image->width);
  WriteU32(out + 16, image->height);
  WriteU32(out + 20, dataSize);
  WriteU32(out + 24, storedPacked);
  *bytes = out;
  *size = ImmaskFileHeaderSize + dataSize;
  return 1;
}

i32 SaveImmaskFile(const Image8* image, const char* path, u32 packed) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeImmaskFile(image, packed, &bytes, &size)) return 0;
  const i32 ok = WriteDiskFile(path, bytes, size);
  MemFree(bytes);
  return ok;
}
