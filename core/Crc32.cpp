#include "core/Crc32.h"

#include <array>

namespace {
constexpr std::array<u32, 256> MakeCrc32Table() {
  std::array<u32, 256> table{};
  for (u32 n = 0; n < 256; ++n) {
    u32 c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
}  // namespace

constexpr std::array<u32, 256> Crc32Table = MakeCrc32Table();

u32 ComputeCrc32(const void* data, i32 length, u32 upperCase) {
  const u8* bytes = static_cast<const u8*>(data);
  u32 crc = 0xFFFFFFFFu;
  for (i32 i = 0; i < length; ++i) {
    u8 b = bytes[i];
    if (upperCase != 0) b = static_cast<u8>(ToUpperAscii(static_cast<i8>(b)));
    crc = (crc >> 8) ^ Crc32Table[(crc ^ b) & 0xFFu];
  }
  return crc ^ 0xFFFFFFFFu;
}

i8 ToUpperAscii(i8 c) { return (c >= 'a' && c <= 'z') ? static_cast<i8>(c - 'a' + 'A') : c; }
