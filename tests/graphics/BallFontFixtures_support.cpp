#include "BallFontFixtures.h"

#include <cstring>

#include "GraphicsFixtures.h"
#include "core/Memory.h"
#include "graphics/FontStrip.h"
#include "graphics/Palette.h"
#include "graphics/RollingBall.h"
#include "graphics/ScreenFormat.h"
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

}  // namespace balltest
