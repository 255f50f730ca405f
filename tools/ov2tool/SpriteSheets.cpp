#include "SpriteSheets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ToolCommand.h"
#include "core/Memory.h"
#include "graphics/J24Sprite.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"

namespace {

constexpr u32 kBackground = 0x0040A0u;  // transparent pixels
constexpr u32 kSeparator = 0x404040u;

// A canvas of cells for count frames of up to cellW x cellH pixels.
struct Sheet {
  SheetPixels* out;
  u32 columns;
  u32 cellW;
  u32 cellH;
};

void Fill(SheetPixels* out, u32 x, u32 y, u32 colour) {
  const u32 bpp = Screen.bytesPerPixel;
  WriteScreenPixel(&Screen, out->pixels + (static_cast<u64>(y) * out->width + x) * bpp, static_cast<i32>(x),
                   static_cast<i32>(y), colour >> 16, (colour >> 8) & 255, colour & 255);
}

i32 StartSheet(Sheet* sheet, u32 count, u32 cellW, u32 cellH, SheetPixels* out) {
  const u32 columns = std::max(1u, static_cast<u32>(std::ceil(std::sqrt(static_cast<f64>(count)))));
  const u32 rows = (count + columns - 1) / columns;
  out->width = columns * (cellW + 1) - 1;
  out->height = rows * (cellH + 1) - 1;
  out->pixels = static_cast<u8*>(MemAlloc(static_cast<u64>(out->width) * out->height * Screen.bytesPerPixel));
  if (out->pixels == nullptr) return 0;
  for (u32 y = 0; y < out->height; ++y) {
    for (u32 x = 0; x < out->width; ++x) {
      const bool line = x % (cellW + 1) == cellW || y % (cellH + 1) == cellH;
      Fill(out, x, y, line ? kSeparator : kBackground);
    }
  }
  *sheet = {out, columns, cellW, cellH};
  return 1;
}

// Where cell k's top-left pixel lies.
u8* CellAt(const Sheet& sheet, u32 k, u32 x, u32 y) {
  const u32 cx = (k % sheet.columns) * (sheet.cellW + 1) + x;
  const u32 cy = (k / sheet.columns) * (sheet.cellH + 1) + y;
  return sheet.out->pixels + (static_cast<u64>(cy) * sheet.out->width + cx) * Screen.bytesPerPixel;
}

// The first and last frame to show; 0 when the wanted one does not exist.
bool FrameRange(i32 frame, i32 count, i32* first, i32* last) {
  if (frame >= count) return false;
  *first = frame < 0 ? 0 : frame;
  *last = frame < 0 ? count - 1 : frame;
  return true;
}

}  // namespace

int LoadSpriteSheet(const char* name, i32 frame, SheetPixels* out) {
  // As start-up sets the loader: remapped to the game palette in the 8-bit mode, screen
  // colours from the file's own colour table in the others.
  OverridePalette = GamePalette;
  RemapToOverridePalette = Screen.pixelMode == PixelMode8 ? 1 : 0;
  FileColourTables = Screen.bytesPerPixel > 1 ? 1 : 0;
  SpriteObject* sprite = &SpriteObjects[0];
  if (!LoadSpriteFile(sprite, name)) return ToolFail("asset png: '%s' is not a SPRITE file", name);
  i32 first = 0, last = 0;
  if (!FrameRange(frame, sprite->frameCount, &first, &last)) {
    const i32 count = sprite->frameCount;
    FreeSprite(sprite);
    return ToolFail("asset png: '%s' has %d frames", name, count);
  }
  u32 cellW = 1, cellH = 1;
  for (i32 k = first; k <= last; ++k) {
    cellW = std::max(cellW, static_cast<u32>(sprite->frames[k].width));
    cellH = std::max(cellH, static_cast<u32>(sprite->frames[k].height));
  }
  Sheet sheet;
  if (!StartSheet(&sheet, static_cast<u32>(last - first + 1), cellW, cellH, out)) {
    FreeSprite(sprite);
    return ToolFail("asset png: out of memory");
  }
  const u32 bpp = Screen.bytesPerPixel;
  for (i32 k = first; k <= last; ++k) {
    if (!PrepareSpriteFrame(sprite, k)) continue;
    const SpriteFrame& f = sprite->frames[k];
    const u8* pixels = ReadableFramePixels(sprite, k);
    for (i32 y = 0; y < f.height; ++y) {
      for (i32 x = 0; x < f.width; ++x) {
        const u8 p = pixels[y * f.width + x];
        u8* at = CellAt(sheet, static_cast<u32>(k - first), static_cast<u32>(x), static_cast<u32>(y));
        // What the indexed blitters draw: 8-bit the index unless it is the frame key, else
        // the screen colour of the index unless it is 0.
        if (bpp == 1) {
          if (p != f.keyIndex) *at = p;
        } else if (p != 0) {
          const u32 c = bpp == 2 ? static_cast<const u16*>(sprite->screenColours)[p]
                                 : static_cast<const u32*>(sprite->screenColours)[p];
          std::memcpy(at, &c, bpp);
        }
      }
    }
  }
  FreeSprite(sprite);
  return 0;
}

int LoadJ24Sheet(const char* name, i32 frame, SheetPixels* out) {
  J24Sprite* sprite = &J24Sprites[0];
  if (!LoadJ24Sprite(sprite, name, nullptr, 0, 0)) return ToolFail("asset png: '%s' is not a .J24 file", name);
  i32 first = 0, last = 0;
  if (!FrameRange(frame, sprite->frameCount, &first, &last)) {
    const i32 count = sprite->frameCount;
    FreeJ24Sprite(sprite);
    return ToolFail("asset png: '%s' has %d frames", name, count);
  }
  Sheet sheet;
  if (!StartSheet(&sheet, static_cast<u32>(last - first + 1), static_cast<u32>(sprite->width),
                  static_cast<u32>(sprite->height), out)) {
    FreeJ24Sprite(sprite);
    return ToolFail("asset png: out of memory");
  }
  const u32 bpp = Screen.bytesPerPixel;
  const u32 frameBytes = bpp == 3 ? 4 : bpp;
  const u32 key = Screen.pixelMode == PixelMode8     ? 0
                  : Screen.pixelMode == PixelMode555 ? ColourKey555
                  : Screen.pixelMode == PixelMode565 ? ColourKey565
                                                     : ColourKey24;
  for (i32 k = first; k <= last; ++k) {
    const u8* pixels = static_cast<const u8*>(sprite->frames[k]);
    for (i32 y = 0; y < sprite->height; ++y) {
      for (i32 x = 0; x < sprite->width; ++x) {
        u32 p = 0;
        std::memcpy(&p, pixels + (static_cast<u64>(y) * sprite->width + x) * frameBytes, frameBytes);
        if (p == key) continue;
        std::memcpy(CellAt(sheet, static_cast<u32>(k - first), static_cast<u32>(x), static_cast<u32>(y)), &p, bpp);
      }
    }
  }
  FreeJ24Sprite(sprite);
  return 0;
}
