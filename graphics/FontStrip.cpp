#include "graphics/FontStrip.h"

#include <cstring>

#include "core/Memory.h"
#include "graphics/AssetFile.h"

i32 EncodeFontStrip(const FontCharacter* table, u32 height, const u8* pixels, const u8* palette, u32 packMode,
                    u8** bytes, u32* size) {
  *bytes = nullptr;
  *size = 0;
  const u32 width = FontStripWidth(table);
  const u64 area = static_cast<u64>(width) * height;
  if (width == 0 || height == 0 || area > 0x7FFFFFFF || pixels == nullptr || palette == nullptr ||
      packMode > SpritePackBlocks) {
    return 0;
  }
  // A one-frame object over the caller's pixels and palette, only read by the writer.
  SpriteFrame frame{};
  frame.width = static_cast<i32>(width);
  frame.height = static_cast<i32>(height);
  frame.pixelCount = static_cast<i32>(area);
  frame.storedSize = static_cast<i32>(area);
  frame.pixels = const_cast<u8*>(pixels);
  SpriteObject strip{};
  std::memcpy(strip.magic, "SPRITE", 7);
  strip.version = 1;
  strip.frameCount = 1;
  strip.bitsPerPixel = 8;
  strip.paletteDepth = 1;
  strip.paletteCount = 1;
  strip.packMode = SpritePackRaw;
  strip.cachedFrame = -1;
  strip.frames = &frame;
  strip.palette = const_cast<u8*>(palette);
  return EncodeSpriteFile(&strip, packMode, 1, nullptr, 0, bytes, size);
}

i32 SaveFontStrip(const char* path, const FontCharacter* table, u32 height, const u8* pixels, const u8* palette,
                  u32 packMode) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeFontStrip(table, height, pixels, palette, packMode, &bytes, &size)) return 0;
  const i32 ok = WriteDiskFile(path, bytes, size);
  MemFree(bytes);
  return ok;
}
