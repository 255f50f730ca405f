#include "BallFontFixtures.h"

#include <cmath>
#include <cstring>

#include "GraphicsFixtures.h"
#include "core/Memory.h"
#include "graphics/FontStrip.h"
#include "graphics/MapsFile.h"
#include "graphics/Palette.h"
#include "graphics/RollingBall.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "graphics/TextSprite.h"

namespace balltest {

void WriteAsset(const std::string& name, const Bytes& bytes) {
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  WriteFixtureFile(path, bytes);
}

void WriteAsset(const std::string& name, const u8* bytes, u32 size) { WriteAsset(name, Bytes(bytes, bytes + size)); }

void SetScreen(u32 width, u32 height, u32 pixelMode) {
  Screen = {};
  Screen.width = width;
  Screen.height = height;
  Screen.pixelMode = pixelMode;
  InitScreenFormat(&Screen);
  ResetClipRect();
  DrawClipRect = ScreenRect;
}

void ResetBallFontState() {
  FreeBallMaps();
  for (Font* font : {&BigFont, &MessageFont, &DigitFont1024, &DigitFont800, &DigitFont640}) FreeFont(font);
  for (SpriteObject& object : SpriteObjects) FreeSprite(&object);
  ResetSpriteInstances();
  for (TextSprite* ts : {&TextSprites.infoPanel2, &TextSprites.infoPanel3, &TextSprites.messagePanel}) {
    ts->pixels = nullptr;
    ts->visible = 0;
  }
  for (TextSprite& ts : TextSprites.floatingTexts) {
    ts.pixels = nullptr;
    ts.visible = 0;
  }
  FileColourTables = 0;
  RemapToOverridePalette = 0;
  OverridePalette = nullptr;
  PaletteCapture = nullptr;
  MeasureRadiiOnLoad = 0;
  for (u32 i = 0; i < 256; ++i) {
    GamePalette[i * 3] = GamePalette[i * 3 + 1] = GamePalette[i * 3 + 2] = static_cast<u8>(i);
  }
}

Bytes EncodeScreen(const ScreenPicture& picture) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeScreenFile(&picture, nullptr, &bytes, &size)) return {};
  return TakeBytes(bytes, size);
}

Bytes MakeStripPixels(const FontCharacter* table, u32 height) {
  const u32 width = FontStripWidth(table);
  Bytes pixels(static_cast<std::size_t>(width) * height, 0);
  u32 x = 0;
  u8 colour = 20;
  for (const FontCharacter* entry = table; entry->character != 0 && entry->character != 255; ++entry, ++colour) {
    for (u32 r = 0; r < height; ++r) {
      for (u32 k = 0; k < entry->width; ++k) pixels[r * width + x + k] = (r == 0 && k == 0) ? 0 : colour;
    }
    x += entry->width;
  }
  return pixels;
}

Bytes EncodeStrip(const FontCharacter* table, u32 height, u32 packMode) {
  const Bytes pixels = MakeStripPixels(table, height);
  u8 palette[SpritePaletteSize];
  for (u32 i = 0; i < 256; ++i) {
    palette[i * 3] = static_cast<u8>(i);
    palette[i * 3 + 1] = static_cast<u8>(255 - i);
    palette[i * 3 + 2] = static_cast<u8>(i / 2);
  }
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeFontStrip(table, height, pixels.data(), palette, packMode, &bytes, &size)) return {};
  return TakeBytes(bytes, size);
}

u8 StripColour(const FontCharacter* table, u8 character) {
  u8 colour = 20;
  for (const FontCharacter* entry = table; entry->character != 0 && entry->character != 255; ++entry, ++colour) {
    if (entry->character == character) return colour;
  }
  return 0;
}

Bytes EncodeBlendTable(u8 (*blend)(u32 d, u32 t)) {
  Bytes table(BallBlendTableSize);
  for (u32 i = 0; i < BallBlendTableSize; ++i) table[i] = blend(i >> 8, i & 0xFF);
  u8* bytes = nullptr;
  u32 size = 0;
  if (EncodeMapsFile(table.data(), &bytes, &size) != 1) return {};
  return TakeBytes(bytes, size);
}

Bytes EncodeDiscSprite(const DiscSprite& disc, const u8* palette, u32 packMode) {
  SpriteObject sprite{};
  std::memcpy(sprite.magic, "SPRITE", 7);
  sprite.version = 1;
  sprite.bitsPerPixel = 8;
  sprite.paletteDepth = 1;
  sprite.paletteCount = 1;
  if (AllocFrameTable(&sprite, 1) != 1) return {};
  SpriteFrame& f = sprite.frames[0];
  f.width = disc.width;
  f.height = disc.height;
  f.hotspotX = disc.hotspotX;
  f.hotspotY = disc.hotspotY;
  f.pixelCount = f.storedSize = disc.width * disc.height;
  f.pixels = static_cast<u8*>(MemAlloc(static_cast<u64>(f.pixelCount)));
  for (i32 y = 0; y < disc.height; ++y) {
    for (i32 x = 0; x < disc.width; ++x) {
      const bool inside = std::hypot(x - disc.centreX, y - disc.centreY) <= disc.radius;
      f.pixels[y * disc.width + x] = inside ? disc.shade : 0;
    }
  }
  sprite.palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  std::memcpy(sprite.palette, palette, SpritePaletteSize);
  u8* bytes = nullptr;
  u32 size = 0;
  const i32 ok = EncodeSpriteFile(&sprite, packMode, 1, nullptr, 0, &bytes, &size);
  FreeSprite(&sprite);
  if (ok != 1) return {};
  return TakeBytes(bytes, size);
}

}  // namespace balltest
