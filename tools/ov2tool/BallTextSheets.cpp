#include "BallTextSheets.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "ToolCommand.h"
#include "core/Memory.h"
#include "graphics/BallSprite.h"
#include "graphics/Blitters.h"
#include "graphics/Font.h"
#include "graphics/JpegPicture.h"
#include "graphics/MapsFile.h"
#include "graphics/Palette.h"
#include "graphics/Rect.h"
#include "graphics/RollingBall.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteInstance.h"
#include "graphics/TextSprite.h"

namespace {

constexpr u32 kBackground = 0x0040A0u;  // where nothing is drawn
constexpr i32 kPoses = 6;
constexpr i32 kRadii = 4;
constexpr u32 kTextSlot = 470;  // a sprite slot and instance of no built-in user

i32 AllocSheet(u32 width, u32 height, SheetPixels* out) {
  out->width = width;
  out->height = height;
  out->pixels = static_cast<u8*>(MemAlloc(static_cast<u64>(width) * height * Screen.bytesPerPixel));
  if (out->pixels == nullptr) return 0;
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      WriteScreenPixel(&Screen, out->pixels + (static_cast<u64>(y) * width + x) * Screen.bytesPerPixel,
                       static_cast<i32>(x), static_cast<i32>(y), kBackground >> 16, (kBackground >> 8) & 255,
                       kBackground & 255);
    }
  }
  return 1;
}

// Draws an instance at sheet point (x, y) of its hotspot, the sheet standing in for the screen.
void DrawOnSheet(SpriteInstance* instance, i32 x, i32 y, const SheetPixels* sheet) {
  const ScreenFormat saved = Screen;
  Screen.width = sheet->width;
  Screen.height = sheet->height;
  Screen.pitch = sheet->width * Screen.bytesPerPixel;
  Screen.renderTarget = sheet->pixels;
  instance->x = x;
  instance->y = y;
  instance->depth = 1;
  instance->clipLeft = 0;
  instance->clipTop = 0;
  instance->clipRight = static_cast<i32>(sheet->width) - 1;
  instance->clipBottom = static_cast<i32>(sheet->height) - 1;
  DrawSpriteInstance(instance, 0);
  Screen = saved;
}

void ReleaseBall() {
  FreeSprite(&SpriteObjects[0]);
  FreeBallMaps();
  FreeShadeTables();
}

// The font whose strip file name ends `name`.
Font* FontNamed(const char* name) {
  const std::size_t n = std::strlen(name);
  for (Font* font : {&BigFont, &MessageFont, &DigitFont1024, &DigitFont800, &DigitFont640}) {
    const char* file = std::strrchr(font->path, '\\') + 1;
    const std::size_t f = std::strlen(file);
    if (n >= f && strcasecmp(name + n - f, file) == 0) return font;
  }
  return nullptr;
}

}  // namespace

int LoadBallSheet(const char* mapName, SheetPixels* out) {
  *out = {};
  // As start-up loads the ball: the game palette, the blend table, the map, and the sprite
  // remapped to the game palette with the ball's resampling threshold.
  if (!LoadPaletteFile("RES\\TABLES\\P_FIELD.PAL", GamePalette)) {
    return ToolFail("asset png: the ball needs the game palette RES\\TABLES\\P_FIELD.PAL");
  }
  BuildInverseColourTable(GamePalette, SavedInverseColourTable);
  RestoreInverseColourTable();
  if (!AllocShadeTables()) return ToolFail("asset png: out of memory");
  if (!ReadMapsFile(BallBlendFileName, BallBlendTable)) {
    ReleaseBall();
    return ToolFail("asset png: the ball needs the blend table %s", BallBlendFileName);
  }
  if (!LoadBallMap(0, mapName)) {
    ReleaseBall();
    return ToolFail("asset png: '%s' is not a SCREEN file", mapName);
  }
  OverridePalette = GamePalette;
  RemapToOverridePalette = 1;
  FileColourTables = Screen.bytesPerPixel > 1 ? 1 : 0;
  ResampleKeyThreshold = 3;
  SpriteObject* ball = &SpriteObjects[0];
  if (!LoadBallSprite(ball, BallSpriteFileName)) {
    ReleaseBall();
    return ToolFail("asset png: the ball needs the ball sprite %s", BallSpriteFileName);
  }
  const SpriteFrame& frame = ball->frames[0];
  const u32 cellW = static_cast<u32>(frame.width) + 4;
  const u32 cellH = static_cast<u32>(frame.height) + 4;
  if (!AllocSheet(cellW * kPoses, cellH * kRadii, out)) {
    ReleaseBall();
    return ToolFail("asset png: out of memory");
  }
  ResetSpriteInstances();
  SpriteInstance* instance = &SpriteInstances[0];
  SetInstanceSprite(ball, instance);
  SetInstanceBallFlags(instance, 1);
  const i32 half = std::min(frame.width, frame.height) / 2;
  for (i32 row = 0; row < kRadii; ++row) {
    for (i32 column = 0; column < kPoses; ++column) {
      BallPose pose{0, half * row / (kRadii - 1), frame.width / 2, frame.height / 2,
                    7.0f * static_cast<f32>(column), -5.0f * static_cast<f32>(column), 0.6f * static_cast<f32>(column)};
      WrapBallPose(&pose, &BallMapSlots[0].picture);
      SetInstanceBallTexture(instance, &pose);
      DrawOnSheet(instance, static_cast<i32>(cellW) * column + 2 + frame.hotspotX,
                  static_cast<i32>(cellH) * row + 2 + frame.hotspotY, out);
    }
  }
  ResetSpriteInstances();
  ReleaseBall();
  return 0;
}

int LoadTextSheet(const char* fontName, const char* text, SheetPixels* out) {
  *out = {};
  Font* font = FontNamed(fontName);
  if (font == nullptr) {
    return ToolFail("asset png: '%s' is none of the fonts FONT_BIG.IMG, MSG_FONT.IMG, DIG_1024.IMG, DIG_800.IMG, "
                    "DIG_640.IMG",
                    fontName);
  }
  // As start-up loads the fonts: remapped to the game palette in the 8-bit mode.
  OverridePalette = GamePalette;
  RemapToOverridePalette = Screen.pixelMode == PixelMode8 ? 1 : 0;
  char path[FontPathSize];
  std::memcpy(path, font->path, sizeof path);
  std::strncpy(font->path, fontName, FontPathSize - 1);
  font->path[FontPathSize - 1] = 0;
  const i32 loaded = std::strlen(fontName) < FontPathSize && LoadFont(font);
  std::memcpy(font->path, path, sizeof path);
  if (!loaded) return ToolFail("asset png: '%s' is not a font strip", fontName);
  const i32 width = std::max(MeasureText(font, text, 1), 1) + 8;
  TextSprite ts{kTextSlot, kTextSlot, 0, 0, 1, static_cast<u32>(width), static_cast<u32>(font->glyphHeight + 8), font,
                0, nullptr, 0};
  if (!CreateTextSprite(&ts) || !AllocSheet(ts.width, ts.height, out)) {
    FreeSprite(&SpriteObjects[kTextSlot]);
    FreeFont(font);
    MemFree(out->pixels);
    *out = {};
    return ToolFail("asset png: out of memory");
  }
  DrawTextIntoSprite(&ts, 4, 4, text, TextAlignLeft, 1);
  DrawOnSheet(&SpriteInstances[kTextSlot], 0, 0, out);
  HideInstance(&SpriteInstances[kTextSlot]);
  FreeSprite(&SpriteObjects[kTextSlot]);
  FreeFont(font);
  return 0;
}
