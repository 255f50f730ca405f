#include "SpriteFixtures.h"

#include <cstring>

#include "core/Memory.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteInstance.h"

namespace spritetest {

void SetScreen(u32 width, u32 height, u32 pixelMode, u32 padding) {
  Screen = {};
  Screen.width = width;
  Screen.height = height;
  Screen.pixelMode = pixelMode;
  InitScreenFormat(&Screen);
  Screen.pitch += padding;
  Screen.frameSize = Screen.pitch * height;
  ScreenRect = {0, 0, static_cast<i32>(width) - 1, static_cast<i32>(height) - 1};
  DrawClipRect = ScreenRect;
}

void MakeTestPalette(u8* palette) {
  for (u32 i = 0; i < 256; ++i) {
    palette[i * 3] = static_cast<u8>(i);
    palette[i * 3 + 1] = static_cast<u8>(255 - i);
    palette[i * 3 + 2] = static_cast<u8>((i * 7) & 255);
  }
  palette[0] = palette[1] = palette[2] = 0;
  palette[3] = palette[4] = palette[5] = 255;
}

void InstallTestColours() {
  MakeTestPalette(GamePalette);
  AllocInverseColourTables();
  BuildInverseColourTable(GamePalette, InverseColourTable);
  std::memcpy(SavedInverseColourTable, InverseColourTable, InverseColourTableSize);
}

void ResetSpriteLoaderState() {
  FreeInverseColourTables();
  FileColourTables = 0;
  RemapToOverridePalette = 0;
  OverridePalette = nullptr;
  PaletteCapture = nullptr;
  ResampleKeyThreshold = 1;
  MeasureRadiiOnLoad = 0;
  ScalingOrigin = {0, 0};
  BackgroundColourIndex = 10;
  MakeTestPalette(CurrentSpritePalette);
  for (SpriteObject& object : SpriteObjects) FreeSprite(&object);
  ResetSpriteInstances();
}

void MakeSprite(SpriteObject* object, const std::vector<FrameSpec>& frames) {
  *object = {};
  std::memcpy(object->magic, "SPRITE", 7);
  object->version = 1;
  object->bitsPerPixel = 8;
  object->paletteDepth = 1;
  object->paletteCount = 1;
  object->cachedFrame = -1;
  AllocFrameTable(object, static_cast<i32>(frames.size()));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SpriteFrame& f = object->frames[i];
    const FrameSpec& s = frames[i];
    f.width = s.width;
    f.height = s.height;
    f.hotspotX = s.hotspotX;
    f.hotspotY = s.hotspotY;
    f.pixelCount = s.width * s.height;
    f.storedSize = f.pixelCount;
    f.keyIndex = s.key;
    f.pixels = static_cast<u8*>(MemAlloc(s.pixels.size()));
    std::memcpy(f.pixels, s.pixels.data(), s.pixels.size());
  }
  object->palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  MakeTestPalette(object->palette);
}

FrameSpec SquareFrame(i32 width, i32 height, u8 background, u8 square, i32 sx, i32 sy, i32 size, u8 key) {
  FrameSpec f{width, height, 0, 0, key, Bytes(static_cast<std::size_t>(width * height), background)};
  for (i32 y = sy; y < sy + size && y < height; ++y) {
    for (i32 x = sx; x < sx + size && x < width; ++x) f.pixels[static_cast<std::size_t>(y * width + x)] = square;
  }
  return f;
}

FrameSpec NoiseFrame(i32 width, i32 height, u32 seed, u8 avoid) {
  FrameSpec f{width, height, 0, 0, 0, Bytes(static_cast<std::size_t>(width * height))};
  u32 s = seed * 2654435761u + 1;
  for (u8& p : f.pixels) {
    s = s * 1664525u + 1013904223u;
    p = static_cast<u8>(s >> 24);
    if (p == avoid) p = static_cast<u8>(avoid + 1);
  }
  return f;
}

Bytes Encode(const SpriteObject* object, u32 packMode, u32 paletteDepth, const u8* inverseTable, u32 inverseBytes) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeSpriteFile(object, packMode, paletteDepth, inverseTable, inverseBytes, &bytes, &size)) return {};
  Bytes out(bytes, bytes + size);
  MemFree(bytes);
  return out;
}

}  // namespace spritetest
