// Frame conversion to 32-bit pixels for the present.
#include "platform/PixelConversion.h"

#include <bit>
#include <cstring>

namespace platform {
namespace {

inline u32 Widen5(u32 v) { return (v << 3) | (v >> 2); }
inline u32 Widen6(u32 v) { return (v << 2) | (v >> 4); }

static_assert(std::endian::native == std::endian::little, "frame buffers hold little-endian pixels");

inline u16 Load16(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}

void ConvertRow555(const u8* __restrict src, u32* __restrict dst, u32 width) {
  for (std::size_t x = 0; x < width; ++x) {
    const u32 v = Load16(src + 2 * x);
    dst[x] = (Widen5((v >> 10) & 31) << 16) | (Widen5((v >> 5) & 31) << 8) | Widen5(v & 31);
  }
}

void ConvertRow565(const u8* __restrict src, u32* __restrict dst, u32 width) {
  for (std::size_t x = 0; x < width; ++x) {
    const u32 v = Load16(src + 2 * x);
    dst[x] = (Widen5((v >> 11) & 31) << 16) | (Widen6((v >> 5) & 63) << 8) | Widen5(v & 31);
  }
}

void ConvertRow24(const u8* __restrict src, u32* __restrict dst, u32 width) {
  for (std::size_t x = 0; x < width; ++x) {
    const u8* p = src + 3 * x;
    dst[x] = (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[1]) << 8) | p[0];
  }
}

void ConvertRow32(const u8* __restrict src, u32* __restrict dst, u32 width) {
  for (std::size_t x = 0; x < width; ++x) {
    u32 v;
    std::memcpy(&v, src + 4 * x, 4);
    dst[x] = v & 0x00FFFFFFu;
  }
}

void ConvertRow8(const u8* __restrict src, u32* __restrict dst, u32 width, const u32* __restrict lookup) {
  for (std::size_t x = 0; x < width; ++x) dst[x] = lookup[src[x]];
}

}  // namespace

void BuildPaletteLookup(const PaletteEntry* palette, u32* lookup) {
  for (u32 i = 0; i < 256; ++i) {
    lookup[i] = (static_cast<u32>(palette[i].red) << 16) | (static_cast<u32>(palette[i].green) << 8) | palette[i].blue;
  }
}

i32 ConvertToXrgb32(u32 pixelMode, const u8* src, u32 srcPitch, u32 width, u32 height, const u32* lookup, u32* dst,
                    u32 dstPitch) {
  if (src == nullptr || dst == nullptr || (pixelMode == PixelIndexed8 && lookup == nullptr)) return 0;
  for (u32 y = 0; y < height; ++y) {
    const u8* row = src + static_cast<std::size_t>(y) * srcPitch;
    u32* out = dst + static_cast<std::size_t>(y) * dstPitch;
    switch (pixelMode) {
      case PixelIndexed8: ConvertRow8(row, out, width, lookup); break;
      case Pixel555: ConvertRow555(row, out, width); break;
      case Pixel565: ConvertRow565(row, out, width); break;
      case PixelBgr24: ConvertRow24(row, out, width); break;
      case PixelXrgb32: ConvertRow32(row, out, width); break;
      default: return 0;
    }
  }
  return 1;
}

void WriteRgbPixel(u32 pixelMode, u8 red, u8 green, u8 blue, u8* dst) {
  u32 v = 0;
  switch (pixelMode) {
    case Pixel555:
      v = (static_cast<u32>(red >> 3) << 10) | (static_cast<u32>(green >> 3) << 5) | (blue >> 3);
      dst[0] = static_cast<u8>(v);
      dst[1] = static_cast<u8>(v >> 8);
      break;
    case Pixel565:
      v = (static_cast<u32>(red >> 3) << 11) | (static_cast<u32>(green >> 2) << 5) | (blue >> 3);
      dst[0] = static_cast<u8>(v);
      dst[1] = static_cast<u8>(v >> 8);
      break;
    case PixelBgr24:
      dst[0] = blue;
      dst[1] = green;
      dst[2] = red;
      break;
    case PixelXrgb32:
      dst[0] = blue;
      dst[1] = green;
      dst[2] = red;
      dst[3] = 0;
      break;
    default: break;
  }
}

}  // namespace platform
