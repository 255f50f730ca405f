// What the loader does to a parsed SPRITE file before the renderer sees it: index 0 as the
// key of every frame, no system colours, the game palette's indices in the 8-bit mode, the
// screen scale, and the screen colour table of the high-colour modes.
#include <cmath>
#include <cstring>

#include "core/Memory.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"

namespace {

u32 InverseOfEntry(const u8* palette, u32 index) {
  return LookupInverseColour(palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]);
}

// Applies a 256-entry index map to every pixel of every frame that is not its key.
void MapNonKeyPixels(SpriteObject* object, const u8* map) {
  for (i32 i = 0; i < object->frameCount; ++i) {
    SpriteFrame& f = object->frames[i];
    const u8 key = f.keyIndex;
    for (i32 p = 0; p < f.pixelCount; ++p) {
      const u8 v = f.pixels[p];
      if (v != key) f.pixels[p] = map[v];
    }
  }
}

i32 AllFramesHavePixels(const SpriteObject* object) {
  if (object->frames == nullptr || object->frameCount < 1) return 0;
  for (i32 i = 0; i < object->frameCount; ++i) {
    if (object->frames[i].pixels == nullptr) return 0;
  }
  return 1;
}

u32 ChannelPart(u32 c, u32 bits, u32 shift, u32 mask) {
  const u32 loss = 8 - bits;
  const u32 v = std::min<u32>(255, c + ((1u << loss) >> 1));
  return ((v >> loss) << shift) & mask;
}

// One frame resampled from design pixels to the screen scale (the frame stays unpacked).
i32 ScaleFrame(SpriteFrame* f, const u8* palette, f64 s, f64 t) {
  const i64 ox = static_cast<i64>(ScalingOrigin.x) - f->hotspotX;
  const i64 oy = static_cast<i64>(ScalingOrigin.y) - f->hotspotY;
  const i64 x0 = static_cast<i64>(static_cast<f64>(ox) * s);
  const i64 y0 = static_cast<i64>(static_cast<f64>(oy) * s);
  const i64 x1 = static_cast<i64>(static_cast<f64>(ox + f->width) * s);
  const i64 y1 = static_cast<i64>(static_cast<f64>(oy + f->height) * s);
  const i64 w = x1 - x0 + 1;
  const i64 h = y1 - y0 + 1;
  if (w < 1 || h < 1 || w * h > SpriteMaxFramePixels) return 0;
  u8* out = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(w * h)));
  if (out == nullptr) return 0;
  const u8 key = f->keyIndex;
  std::memset(out, key, static_cast<std::size_t>(w * h));
  const u32 bg = BackgroundColourIndex & 255;
  const u8* src = f->pixels;
  for (i64 y = y0 + 1; y < y1 - 1; ++y) {
    const f64 sy = static_cast<f64>(y) * t;
    const f64 fyFloor = std::floor(sy);
    const i64 iy = static_cast<i64>(fyFloor);
    const f64 fy = sy - fyFloor;
    if (!(oy < iy && iy < oy + f->height - 1)) continue;
    const u8* row = src + (iy - oy) * f->width;
    for (i64 x = x0 + 1; x < x1 - 1; ++x) {
      const f64 sx = static_cast<f64>(x) * t;
      const f64 fxFloor = std::floor(sx);
      const i64 ix = static_cast<i64>(fxFloor);
      const f64 fx = sx - fxFloor;
      if (!(ox < ix && ix < ox + f->width - 1)) continue;
      const u8* p = row + (ix - ox);
      u32 idx[4] = {p[0], p[1], p[f->width], p[f->width + 1]};
      i32 keyed = 0;
      for (u32& v : idx) {
        if (v == key) {
          ++keyed;
          v = bg;
        }
      }
      u8 result = key;
      if (keyed < ResampleKeyThreshold) {
        const f64 wt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        i32 rgb[3];
        for (int c = 0; c < 3; ++c) {
          const f64 sum = wt[0] * palette[idx[0] * 3 + c] + wt[1] * palette[idx[1] * 3 + c] +
                          wt[2] * palette[idx[2] * 3 + c] + wt[3] * palette[idx[3] * 3 + c] + 0.000001;
          rgb[c] = static_cast<i32>(sum);
        }
        result = static_cast<u8>(LookupInverseColour(rgb[0], rgb[1], rgb[2]));
      }
      out[(y - y0) * w + (x - x0)] = result;
    }
  }
  MemFree(f->pixels);
  f->pixels = out;
  f->hotspotX = static_cast<i32>(static_cast<f64>(f->hotspotX) * s);
  f->hotspotY = static_cast<i32>(static_cast<f64>(f->hotspotY) * s);
  f->width = static_cast<i32>(w);
  f->height = static_cast<i32>(h);
  f->pixelCount = static_cast<i32>(w * h);
  f->storedSize = f->pixelCount;
  return 1;
}

}  // namespace

i32 SetFrameKeyColour(SpriteObject* object, u32 k) {
  if (!AllFramesHavePixels(object)) return 0;
  const u8 key = static_cast<u8>(k);
  const u8 replacement = static_cast<u8>(InverseOfEntry(CurrentSpritePalette, key));
  for (i32 i = 0; i < object->frameCount; ++i) {
    SpriteFrame& f = object->frames[i];
    if (f.keyIndex == key) continue;
    const u8 old = f.keyIndex;
    for (i32 p = 0; p < f.pixelCount; ++p) {
      const u8 v = f.pixels[p];
      if (v == key) {
        f.pixels[p] = replacement;
      } else if (v == old) {
        f.pixels[p] = key;
      }
    }
    f.keyIndex = key;
  }
  return 1;
}

i32 AvoidSystemColours(SpriteObject* object) {
  if (!AllFramesHavePixels(object)) return 0;
  u8 map[256];
  for (u32 i = 0; i < 256; ++i) {
    const bool system = i < FirstGameColour || i > LastGameColour;
    map[i] = static_cast<u8>(system ? InverseOfEntry(CurrentSpritePalette, i) : i);
  }
  MapNonKeyPixels(object, map);
  return 1;
}

i32 RemapSpriteToPalette(SpriteObject* object) {
  if (!RemapToOverridePalette || OverridePalette == nullptr) return 1;
  if (!AllFramesHavePixels(object)) return 0;
  u8 map[256];
  for (u32 i = 0; i < 256; ++i) {
    map[i] = static_cast<u8>(NearestPaletteIndex(CurrentSpritePalette[i * 3], CurrentSpritePalette[i * 3 + 1],
                                                 CurrentSpritePalette[i * 3 + 2], OverridePalette));
  }
  MapNonKeyPixels(object, map);
  if (object->screenColours != nullptr) FillHiColourPalette(object->screenColours, OverridePalette);
  return 1;
}

i32 ScaleSpriteFrames(SpriteObject* object) {
  if (!Screen.scaled) return 1;
  if (object->frames == nullptr || InverseColourTable == nullptr) return 0;
  const u8* palette = (RemapToOverridePalette && OverridePalette != nullptr) ? OverridePalette : CurrentSpritePalette;
  const u32 mode = object->packMode;
  if (mode != SpritePackRaw && !UnpackAllFrames(object)) return 0;
  for (i32 i = 0; i < object->frameCount; ++i) {
    if (object->frames[i].pixels == nullptr) return 0;
    if (!ScaleFrame(&object->frames[i], palette, Screen.scale, Screen.inverseScale)) return 0;
  }
  if (mode != SpritePackRaw) return RepackFrames(object, mode);
  return 1;
}

void FillHiColourPalette(void* table, const u8* palette) {
  if (table == nullptr) return;
  if (Screen.bytesPerPixel == 2) {
    u16* out = static_cast<u16*>(table);
    for (u32 i = 0; i < 256; ++i) {
      const u8* c = palette + i * 3;
      out[i] = static_cast<u16>(ChannelPart(c[0], Screen.redBits, Screen.redShift, Screen.redMask) +
                                ChannelPart(c[1], Screen.greenBits, Screen.greenShift, Screen.greenMask) +
                                ChannelPart(c[2], Screen.blueBits, Screen.blueShift, Screen.blueMask));
    }
  } else if (Screen.bytesPerPixel >= 3) {
    u32* out = static_cast<u32*>(table);
    for (u32 i = 0; i < 256; ++i) {
      const u8* c = palette + i * 3;
      out[i] = ((static_cast<u32>(c[0]) << Screen.redShift) & Screen.redMask) |
               ((static_cast<u32>(c[1]) << Screen.greenShift) & Screen.greenMask) |
               ((static_cast<u32>(c[2]) << Screen.blueShift) & Screen.blueMask);
    }
  }
}

i32 BuildHiColourPalette(void** table, const u8* palette) {
  *table = nullptr;
  if (Screen.bytesPerPixel < 2) return 1;
  const std::size_t bytes = Screen.bytesPerPixel == 2 ? 256 * sizeof(u16) : 256 * sizeof(u32);
  *table = MemAlloc(bytes);
  if (*table == nullptr) return 0;
  FillHiColourPalette(*table, palette);
  return 1;
}

i32 LoadSpriteFromMemory(SpriteObject* object, const u8* bytes, u64 size) {
  i32 ok = ParseSpriteFile(object, bytes, size);
  const u32 mode = object->packMode;
  if (ok && mode != SpritePackRaw) ok = UnpackAllFrames(object);
  if (ok) ok = SetFrameKeyColour(object, 0);
  if (ok && MeasureRadiiOnLoad && MeasureSpriteRadii != nullptr) MeasureSpriteRadii(object);
  if (ok) ok = AvoidSystemColours(object);
  if (ok && RemapToOverridePalette) ok = RemapSpriteToPalette(object);
  if (ok) ok = ScaleSpriteFrames(object);
  if (ok && mode != SpritePackRaw) ok = RepackFrames(object, mode);
  if (FileColourTables) RestoreInverseColourTable();
  return ok;
}
