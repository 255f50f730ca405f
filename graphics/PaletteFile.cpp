// The palette file through the game file layer: exactly 768 bytes, {red, green, blue} x 256.
#include "core/GameFile.h"
#include "graphics/AssetFile.h"
#include "graphics/Palette.h"

i32 LoadPaletteFile(const char* name, u8* palette) {
  GameFile file;
  if (!OpenGameFile(name, "rb", &file)) return 0;
  const std::size_t got = ReadGameFile(palette, 1, PaletteBytes, &file);
  CloseGameFile(&file);
  return got == PaletteBytes ? 1 : 0;
}

i32 SavePaletteFile(const char* path, const u8* palette) { return WriteDiskFile(path, palette, PaletteBytes); }
