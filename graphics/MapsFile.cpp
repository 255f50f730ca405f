/*
 * Checks, reads and writes the blend table file. ReadMapsFile gathers header and table in a
 * temporary buffer and lets ParseMapsFile copy the table out, so both readers share one final
 * check; SaveMapsFile writes what EncodeMapsFile built.
 */
#include "graphics/MapsFile.h"

#include <cstring>

#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/AssetFile.h"


namespace {
constexpr char kMapsMagic[] = "MAPS";

// The magic is compared as a string: the header must hold "MAPS" and its NUL.
bool HasMapsMagic(const u8* header) { return std::memcmp(header, kMapsMagic, sizeof kMapsMagic) == 0; }
}  // namespace

i32 ParseMapsFile(const u8* bytes, u64 size, u8* table) {
  // At least 828 + 65536 = 66364 bytes are needed, which keeps the copy below within the source.
  if (bytes == nullptr || table == nullptr || size < MapsFileSize) return 0;
  if (!HasMapsMagic(bytes)) return 0;
  std::memcpy(table, bytes + MapsHeaderSize, BallBlendTableSize);
  return 1;
}

i32 ReadMapsFile(const char* name, u8* table) {
  if (table == nullptr || name == nullptr) return 0;
  GameFile file;
  if (!OpenGameFile(name, "rb", &file)) return 0;
  // Read into a buffer of our own, so that a short file leaves the live table untouched.
  u8* bytes = static_cast<u8*>(MemAlloc(MapsFileSize));
  i32 ok = 0;
  // The conditions run in order: a short header or wrong magic stops the read before the table is
  // requested.
  if (bytes != nullptr && ReadGameFile(bytes, 1, MapsHeaderSize, &file) == MapsHeaderSize && HasMapsMagic(bytes) &&
      ReadGameFile(bytes + MapsHeaderSize, 1, BallBlendTableSize, &file) == BallBlendTableSize) {
    ok = ParseMapsFile(bytes, MapsFileSize, table);
  }
  CloseGameFile(&file);
  MemFree(bytes);
  return ok;
}

i32 EncodeMapsFile(const u8* table, u8** bytes, u32* size) {
  *bytes = nullptr;
  *size = 0;
  if (table == nullptr) return 0;
  u8* out = static_cast<u8*>(MemAlloc(MapsFileSize));
  if (out == nullptr) return 0;
  // Clearing comes first, since the magic then overwrites the first five bytes.
  std::memset(out, 0, MapsHeaderSize);
  std::memcpy(out, kMapsMagic, sizeof kMapsMagic);
  std::memcpy(out + MapsHeaderSize, table, BallBlendTableSize);
  *bytes = out;
  *size = MapsFileSize;
  return 1;
}

i32 SaveMapsFile(const char* path, const u8* table) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeMapsFile(table, &bytes, &size)) return 0;
  const i32 ok = WriteDiskFile(path, bytes, size);
  MemFree(bytes);
  return ok;
}
