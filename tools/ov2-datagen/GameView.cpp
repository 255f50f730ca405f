#include "GameView.h"

#include "graphics/J24Sprite.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"

namespace datagen {
namespace {

u32 Expand(u32 value, u32 bits) {
  if (bits == 0) return 0;
  u32 max = (1u << bits) - 1u;
  return (value * 255u + max / 2u) / max;
}

// A direct-colour word of the screen's layout as 0xRRGGBB.
u32 DirectRgb(u32 word) {
  u32 r = Expand((word & Screen.redMask) >> Screen.redShift, Screen.redBits);
  u32 g = Expand((word & Screen.greenMask) >> Screen.greenShift, Screen.greenBits);
  u32 b = Expand((word & Screen.blueMask) >> Screen.blueShift, Screen.blueBits);
  return (r << 16) | (g << 8) | b;
}

u32 PaletteRgb(u8 index) {
  return (static_cast<u32>(GamePalette[index * 3]) << 16) | (static_cast<u32>(GamePalette[index * 3 + 1]) << 8) |
         GamePalette[index * 3 + 2];
}

}  // namespace

i32 PrepareGameLoaders(const DisplayMode& mode) {
  Screen = ScreenFormat{};
  Screen.width = mode.width;
  Screen.height = mode.height;
  Screen.pixelMode = mode.pixelMode;
  InitScreenFormat(&Screen);
  if (LoadPaletteFile("RES\\TABLES\\P_FIELD.PAL", GamePalette) == 0) return 0;
  if (AllocInverseColourTables() == 0) return 0;
  BuildInverseColourTable(GamePalette, SavedInverseColourTable);
  RestoreInverseColourTable();
  SetBackgroundColourIndex(10, 10);
  SetScalingOrigin(0, 0);
  OverridePalette = GamePalette;
  RemapToOverridePalette = mode.pixelMode == PixelMode8 ? 1 : 0;
  FileColourTables = Screen.bytesPerPixel > 1 ? 1 : 0;
  ResampleKeyThreshold = 1;
  ResampleFillBlack = 0;
  return 1;
}

i32 LoadJ24Asset(J24Sprite* sprite, const char* name) { return LoadJ24Sprite(sprite, name, nullptr, 0, 0); }

u32 ScreenPixelRgb(const void* pixels, u64 i) {
  const u8* p = static_cast<const u8*>(pixels);
  switch (Screen.bytesPerPixel) {
    case 1:
      return PaletteRgb(p[i]);
    case 2:
      return DirectRgb(static_cast<u32>(p[i * 2]) | (static_cast<u32>(p[i * 2 + 1]) << 8));
    case 3:
      return (static_cast<u32>(p[i * 3 + 2]) << 16) | (static_cast<u32>(p[i * 3 + 1]) << 8) | p[i * 3];
    default:
      return DirectRgb(static_cast<const u32*>(pixels)[i]);
  }
}

u32 J24PixelRgb(const J24Sprite&, const void* frame, u64 i) {
  if (Screen.bytesPerPixel >= 3) return DirectRgb(static_cast<const u32*>(frame)[i]);
  return ScreenPixelRgb(frame, i);
}

bool IsJ24Key(const J24Sprite& sprite, const void* frame, u64 i) {
  switch (Screen.bytesPerPixel) {
    case 1:
      return static_cast<const u8*>(frame)[i] == static_cast<u8>(sprite.key);
    case 2:
      return static_cast<const u16*>(frame)[i] == static_cast<u16>(sprite.key);
    default:
      return static_cast<const u32*>(frame)[i] == ColourKey24;
  }
}

u32 SpriteIndexRgb(const SpriteObject& object, u8 index) {
  if (Screen.bytesPerPixel == 1 || object.screenColours == nullptr) return PaletteRgb(index);
  if (Screen.bytesPerPixel == 2) return DirectRgb(static_cast<const u16*>(object.screenColours)[index]);
  return DirectRgb(static_cast<const u32*>(object.screenColours)[index]);
}

}  // namespace datagen
