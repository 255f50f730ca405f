// MAPS files: whatever is read as a blend table writes back to the same file and reads back
// to the same table; anything refused leaves the table as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Memory.h"
#include "graphics/MapsFile.h"

namespace {
void Require(bool condition) {
  if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static u8 table[BallBlendTableSize];
  static u8 again[BallBlendTableSize];
  std::memset(table, 0x5A, sizeof table);
  if (!ParseMapsFile(data, size, table)) {
    for (u8 b : table) Require(b == 0x5A);
    return 0;
  }
  Require(std::memcmp(table, data + MapsHeaderSize, BallBlendTableSize) == 0);
  u8* bytes = nullptr;
  u32 written = 0;
  Require(EncodeMapsFile(table, &bytes, &written) == 1);
  Require(written == MapsFileSize);
  Require(ParseMapsFile(bytes, written, again) == 1);
  Require(std::memcmp(table, again, sizeof table) == 0);
  MemFree(bytes);
  return 0;
}
