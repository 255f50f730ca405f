// The SPRITE loader and saver over the game file layer and the disk.
#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/AssetFile.h"
#include "graphics/SpriteFile.h"

// Moves sprites between files and memory: each function holds one temporary byte buffer and frees
// it whatever the parse or write returned. A failed read still empties the object.
i32 LoadSpriteFile(SpriteObject* object, const char* name) {
  u32 size = 0;
  u8* bytes = LoadWholeFile(name, &size);
  if (bytes == nullptr) {
    FreeSprite(object);
    return 0;
  }
  const i32 ok = LoadSpriteFromMemory(object, bytes, size);
  MemFree(bytes);
  return ok;
}

// Encoding comes first, so a refused object or argument returns 0 before the path is touched.
i32 SaveSpriteFile(const char* path, const SpriteObject* object, u32 packMode, u32 paletteDepth,
                   const u8* inverseTable, u32 inverseTableBytes) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeSpriteFile(object, packMode, paletteDepth, inverseTable, inverseTableBytes, &bytes, &size)) return 0;
  const i32 ok = WriteDiskFile(path, bytes, size);
  MemFree(bytes);
  return ok;
}
