/*
 * Converts between SCREEN file bytes and 8-bit pictures, and allocates, rescales and releases such
 * pictures. Parsing checks header and ranges before it allocates, so a failure leaves a zeroed
 * record with nothing to free. Saving encodes into a temporary buffer, writes it and frees it. A
 * record owns its pixel buffer until a free function releases it or rescaling replaces it.
 */
#include "graphics/ScreenImage.h"

#include <cstring>

#include "core/Memory.h"
#include "graphics/AssetFile.h"
#include "graphics/Palette.h"

namespace {
constexpr char kScreenMagic[7] = {'S', 'C', 'R', 'E', 'E', 'N', '\0'};

// Joining single bytes, lowest first, works at unaligned offsets and on a host of either byte
// order: 34 12 reads as 0x1234.
u32 ReadU16(const u8* p) { return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8); }
u32 ReadU32(const u8* p) {
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}
void WriteU16(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
void WriteU32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
}  // namespace

// The record is overwritten without freeing its old pixels, so a picture in use must be released
// before the call.
i32 ParseScreenFile(const u8* bytes, u64 size, u8* palette, ScreenPicture* picture) {
  *picture = {};
  if (bytes == nullptr || size < ScreenFileHeaderSize) return 0;
  // Byte 0 is not examined, and the comparison includes the closing NUL.
  if (std::memcmp(bytes + 1, kScreenMagic, sizeof kScreenMagic) != 0) return 0;
  const u32 width = ReadU16(bytes + 16);
  const u32 height = ReadU16(bytes + 18);
  const u64 paletteOffset = ReadU32(bytes + 20);
  const u64 pixelOffset = ReadU32(bytes + 28);
  const u64 pixelSize = ReadU32(bytes + 32);
  const u64 area = static_cast<u64>(width) * height;
  if (area == 0 || pixelSize != area) return 0;
  // Testing the offset first keeps the subtraction from wrapping. In a file of 1000 bytes, an
  // offset of 900 leaves room for at most 100 pixels.
  if (pixelOffset > size || pixelSize > size - pixelOffset) return 0;
  if (palette != nullptr && (paletteOffset > size || PaletteBytes > size - paletteOffset)) return 0;
  u8* pixels = static_cast<u8*>(MemAlloc(pixelSize));
  if (pixels == nullptr) return 0;
  // Copied only once nothing can fail any more, so a rejected file leaves the caller's palette
  // buffer as it was.
  if (palette != nullptr) std::memcpy(palette, bytes + paletteOffset, PaletteBytes);
  std::memcpy(pixels, bytes + pixelOffset, pixelSize);
  picture->width = width;
  picture->height = height;
  // Both sides come from 16-bit fields, so the area is at most 65535 * 65535 and fits 32 bits.
  picture->size = static_cast<u32>(area);
  picture->pixels = pixels;
  return 1;
}

i32 EncodeScreenFile(const ScreenPicture* picture, const u8* palette, u8** bytes, u32* size) {
  *bytes = nullptr;
  *size = 0;
  const u64 area = static_cast<u64>(picture->width) * picture->height;
  if (picture->pixels == nullptr || picture->width < 1 || picture->height < 1 || picture->width > 0xFFFF ||
      picture->height > 0xFFFF || picture->size != area) {
    return 0;
  }
  const u64 total = ScreenFileHeaderSize + PaletteBytes + area;
  if (total > 0xFFFFFFFFu) return 0;
  u8* out = static_cast<u8*>(MemAlloc(total));
  if (out == nullptr) return 0;
  // Header bytes that are not written below stay 0, so the same picture gives the same file.
  std::memset(out, 0, ScreenFileHeaderSize);
  std::memcpy(out + 1, kScreenMagic, sizeof kScreenMagic);
  WriteU16(out + 16, picture->width);
  WriteU16(out + 18, picture->height);
  // The palette starts at 68 and the pixels at 68 + 768 = 836.
  WriteU32(out + 20, ScreenFileHeaderSize);
  WriteU32(out + 28, ScreenFileHeaderSize + PaletteBytes);
  WriteU32(out + 32, static_cast<u32>(area));
  if (palette != nullptr) {
    std::memcpy(out + ScreenFileHeaderSize, palette, PaletteBytes);
  } else {
    std::memset(out + ScreenFileHeaderSize, 0, PaletteBytes);
  }
  std::memcpy(out + ScreenFileHeaderSize + PaletteBytes, picture->pixels, area);
  *bytes = out;
  *size = static_cast<u32>(total);
  return 1;
}

i32 SaveScreenFile(const char* path, const ScreenPicture* picture, const u8* palette) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeScreenFile(picture, palette, &bytes, &size)) return 0;
  const i32 ok = WriteDiskFile(path, bytes, size);
  MemFree(bytes);
  return ok;
}

// As in parsing, pixels the record already holds are not freed here.
i32 AllocScreenPicture(ScreenPicture* picture, u32 width, u32 height) {
  *picture = {};
  const u64 area = static_cast<u64>(width) * height;
  if (area == 0 || area > 0xFFFFFFFFu) return 0;
  u8* pixels = static_cast<u8*>(MemAlloc(area));
  if (pixels == nullptr) return 0;
  picture->width = width;
  picture->height = height;
  picture->size = static_cast<u32>(area);
  picture->pixels = pixels;
  return 1;
}

void FreeScreenPicture(ScreenPicture* picture) {
  MemFree(picture->pixels);
  *picture = {};
}

void FreeImage8(Image8* image) {
  MemFree(image->pixels);
  *image = {};
}

i32 RescaleImage8(Image8* image, const ScreenFormat* screen) {
  if (image->pixels == nullptr || image->width < 1 || image->height < 1) return 0;
  if (!screen->scaled) return 1;
  const f64 s = screen->scale;
  // Written as a negated range so that NaN fails as well; a scale of 0 would break the divisions
  // below.
  if (!(s > 0.0 && s <= 4.0)) return 0;
  // At scale 0.625 a width of 101 becomes 63.125 + 0.5, truncated to 63.
  const u64 w = static_cast<u64>(static_cast<f64>(image->width) * s + 0.5);
  const u64 h = static_cast<u64>(static_cast<f64>(image->height) * s + 0.5);
  if (w < 1 || h < 1) return 0;
  u8* out = static_cast<u8*>(MemAlloc(w * h));
  if (out == nullptr) return 0;
  for (u64 y = 0; y < h; ++y) {
    // Each output row looks back to its source row: at scale 0.625, row 10 takes row 16.
    u64 sy = static_cast<u64>(static_cast<f64>(y) / s);
    if (sy > image->height - 1) sy = image->height - 1;
    const u8* row = image->pixels + sy * image->width;
    for (u64 x = 0; x < w; ++x) {
      u64 sx = static_cast<u64>(static_cast<f64>(x) / s);
      if (sx > image->width - 1) sx = image->width - 1;
      out[y * w + x] = row[sx];
    }
  }
  // The old pixels go only after the new ones are complete, so a failure further up leaves the
  // image unchanged.
  MemFree(image->pixels);
  image->pixels = out;
  image->width = static_cast<u32>(w);
  image->height = static_cast<u32>(h);
  return 1;
}
