#include "graphics/Blitters.h"

#include <algorithm>
#include <cstring>

#include "core/Memory.h"
#include "graphics/FrameComposition.h"
#include "graphics/Rect.h"
#include "graphics/RollingBall.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"

const void* CurrentColourTable = nullptr;
ShadeTableSet ShadeTables = {};
u8* BallBlendTable = nullptr;

namespace {

// The visible part of a draw: target position, first source column and row, and size.
struct BlitSpan {
  i32 x;
  i32 y;
  i32 srcX;
  i32 srcY;
  i32 width;
  i32 height;
};

// The common clip against DrawClipRect (itself kept inside the screen).
bool ClipBlit(i32 x, i32 y, u32 width, u32 height, BlitSpan* span) {
  if (width == 0 || height == 0) return false;
  const i64 clipLeft = std::max<i64>(DrawClipRect.left, 0);
  const i64 clipTop = std::max<i64>(DrawClipRect.top, 0);
  const i64 clipRight = std::min<i64>(DrawClipRect.right, static_cast<i64>(Screen.width) - 1);
  const i64 clipBottom = std::min<i64>(DrawClipRect.bottom, static_cast<i64>(Screen.height) - 1);
  if (x > clipRight || y > clipBottom) return false;
  i64 left = x;
  i64 top = y;
  i64 right = left + width - 1;
  i64 bottom = top + height - 1;
  i64 srcX = 0;
  i64 srcY = 0;
  if (left < clipLeft) {
    srcX = clipLeft - left;
    left = clipLeft;
  }
  if (top < clipTop) {
    srcY = clipTop - top;
    top = clipTop;
  }
  right = std::min(right, clipRight);
  bottom = std::min(bottom, clipBottom);
  if (right < clipLeft || bottom < clipTop) return false;
  const i64 visibleWidth = right - left + 1;
  const i64 visibleHeight = bottom - top + 1;
  if (visibleWidth < 1 || visibleWidth > static_cast<i64>(Screen.width) || visibleHeight < 1) return false;
  *span = {static_cast<i32>(left), static_cast<i32>(top), static_cast<i32>(srcX), static_cast<i32>(srcY),
           static_cast<i32>(visibleWidth), static_cast<i32>(visibleHeight)};
  return true;
}

struct IndexStore8 {
  u8 key;
  bool Skip(u8 p) const { return p == key; }
  void Put(u8* d, u8 p) const { *d = p; }
};
struct IndexStore16 {
  const u16* table;
  bool Skip(u8 p) const { return p == 0; }
  void Put(u8* d, u8 p) const { std::memcpy(d, &table[p], 2); }
};
struct IndexStore24 {
  const u32* table;
  bool Skip(u8 p) const { return p == 0; }
  void Put(u8* d, u8 p) const {
    const u32 c = table[p];
    d[0] = static_cast<u8>(c);
    d[1] = static_cast<u8>(c >> 8);
    d[2] = static_cast<u8>(c >> 16);
  }
};
struct IndexStore32 {
  const u32* table;
  bool Skip(u8 p) const { return p == 0; }
  void Put(u8* d, u8 p) const { std::memcpy(d, &table[p], 4); }
};

template <bool DepthTest, typename Store>
void IndexedRows(const BlitSpan& s, const u8* pixels, u32 srcWidth, u8* target, u32 bpp, const u16* map, i16 depth,
                 Store store) {
  for (i32 row = 0; row < s.height; ++row) {
    const u8* src = pixels + static_cast<std::size_t>(s.srcY + row) * srcWidth + s.srcX;
    u8* dst = target + static_cast<std::size_t>(s.y + row) * Screen.pitch + static_cast<std::size_t>(s.x) * bpp;
    const u16* m = DepthTest ? map + static_cast<std::size_t>(s.y + row) * Screen.width + s.x : nullptr;
    for (i32 i = 0; i < s.width; ++i) {
      const u8 p = src[i];
      if (store.Skip(p)) continue;
      if (DepthTest && depth < static_cast<i16>(m[i])) continue;
      store.Put(dst + static_cast<std::size_t>(i) * bpp, p);
    }
  }
}

template <bool DepthTest>
void BlitIndexedMode(const BlitSpan& s, const u8* pixels, u32 srcWidth, u8* target, const u16* map, u8 key,
                     i32 depth) {
  const i16 d = static_cast<i16>(depth);
  switch (Screen.pixelMode) {
    case PixelMode8:
      IndexedRows<DepthTest>(s, pixels, srcWidth, target, 1, map, d, IndexStore8{key});
      break;
    case PixelMode555:
    case PixelMode565:
      if (CurrentColourTable == nullptr) return;
      IndexedRows<DepthTest>(s, pixels, srcWidth, target, 2, map, d,
                             IndexStore16{static_cast<const u16*>(CurrentColourTable)});
      break;
    case PixelMode24:
      if (CurrentColourTable == nullptr) return;
      IndexedRows<DepthTest>(s, pixels, srcWidth, target, 3, map, d,
                             IndexStore24{static_cast<const u32*>(CurrentColourTable)});
      break;
    case PixelMode32:
      if (CurrentColourTable == nullptr) return;
      IndexedRows<DepthTest>(s, pixels, srcWidth, target, 4, map, d,
                             IndexStore32{static_cast<const u32*>(CurrentColourTable)});
      break;
    default:
      break;
  }
}

template <typename Pixel, u32 Bytes>
void KeyedRows(const BlitSpan& s, const Pixel* pixels, u32 srcWidth, u8* target, Pixel key) {
  for (i32 row = 0; row < s.height; ++row) {
    const Pixel* src = pixels + static_cast<std::size_t>(s.srcY + row) * srcWidth + s.srcX;
    u8* dst = target + static_cast<std::size_t>(s.y + row) * Screen.pitch + static_cast<std::size_t>(s.x) * Bytes;
    for (i32 i = 0; i < s.width; ++i) {
      const Pixel p = src[i];
      if (p == key) continue;
      std::memcpy(dst + static_cast<std::size_t>(i) * Bytes, &p, Bytes);  // little-endian: the low bytes
    }
  }
}

u8 ClampChannel(i32 v, i32 top) { return static_cast<u8>(std::clamp(v, 0, top)); }

}  // namespace

void BlitIndexed(i32 x, i32 y, u32 width, u32 height, const u8* pixels, u8* target, u8 key) {
  BlitSpan s;
  if (pixels == nullptr || target == nullptr || !ClipBlit(x, y, width, height, &s)) return;
  BlitIndexedMode<false>(s, pixels, width, target, nullptr, key, 0);
}

void BlitIndexedZBuffered(i32 x, i32 y, u32 width, u32 height, const u8* pixels, u8* target, const u16* depthMap,
                          u8 key, i32 depth) {
  BlitSpan s;
  if (pixels == nullptr || target == nullptr || depthMap == nullptr || !ClipBlit(x, y, width, height, &s)) return;
  BlitIndexedMode<true>(s, pixels, width, target, depthMap, key, depth);
}

void BlitKeyed16(i32 x, i32 y, u32 width, u32 height, const u16* pixels, u8* target) {
  if (Screen.pixelMode != PixelMode555 && Screen.pixelMode != PixelMode565) return;
  BlitSpan s;
  if (pixels == nullptr || target == nullptr || !ClipBlit(x, y, width, height, &s)) return;
  const u16 key = static_cast<u16>(Screen.pixelMode == PixelMode565 ? ColourKey565 : ColourKey555);
  KeyedRows<u16, 2>(s, pixels, width, target, key);
}

void BlitKeyed24(i32 x, i32 y, u32 width, u32 height, const u32* pixels, u8* target) {
  if (Screen.pixelMode != PixelMode24) return;
  BlitSpan s;
  if (pixels == nullptr || target == nullptr || !ClipBlit(x, y, width, height, &s)) return;
  KeyedRows<u32, 3>(s, pixels, width, target, ColourKey24);
}

void BlitKeyed32(i32 x, i32 y, u32 width, u32 height, const u32* pixels, u8* target) {
  if (Screen.pixelMode != PixelMode32) return;
  BlitSpan s;
  if (pixels == nullptr || target == nullptr || !ClipBlit(x, y, width, height, &s)) return;
  KeyedRows<u32, 4>(s, pixels, width, target, ColourKey24);
}

void ApplyBallTexture(i32 width, i32 height, const u8* framePixels, u8 key, u8* scratch, const BallPose* pose) {
  if (scratch == nullptr || width < 1 || height < 1) return;
  std::memcpy(scratch, framePixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (pose->radius > 0) {
    RenderBallIntoCanvas(framePixels, scratch, static_cast<u32>(width), static_cast<u32>(height), key, pose);
  }
}

void DrawSpriteInstance(SpriteInstance* instance, u32 pass) {
  if (HelpScreenShownHook != nullptr && HelpScreenShownHook()) return;
  if (pass != 0) return;  // the shadow pass: no instance casts a shadow
  SpriteObject* sprite = instance->sprite;
  if (instance->frame < 0 || sprite == nullptr || sprite->frames == nullptr || instance->frame >= sprite->frameCount) {
    return;
  }
  if (Screen.bytesPerPixel > 1) {
    CurrentColourTable = instance->colourTable != nullptr ? instance->colourTable : sprite->screenColours;
  }
  const SpriteFrame& f = sprite->frames[instance->frame];
  const Rect rect = {instance->x - f.hotspotX, instance->y - f.hotspotY, instance->x - f.hotspotX + f.width,
                     instance->y - f.hotspotY + f.height};
  AddFlipRect(&rect);
  DrawClipRect = {instance->clipLeft, instance->clipTop, instance->clipRight, instance->clipBottom};
  const u8* pixels = nullptr;
  if (!instance->ball) {
    if (sprite->packMode != SpritePackRaw && !PrepareInstanceFrame(instance)) return;
    pixels = ReadableFramePixels(sprite, instance->frame);
  } else {
    if (sprite->ballScratch == nullptr || sprite->packMode != SpritePackRaw) return;
    pixels = f.pixels;
    if (instance->ballPose.radius > 0) {
      ApplyBallTexture(f.width, f.height, f.pixels, f.keyIndex, sprite->ballScratch, &instance->ballPose);
      pixels = sprite->ballScratch;
    }
  }
  const u32 w = static_cast<u32>(f.width);
  const u32 h = static_cast<u32>(f.height);
  if (instance->depthTest) {
    BlitIndexedZBuffered(rect.left, rect.top, w, h, pixels, Screen.renderTarget, instance->depthMap, f.keyIndex,
                         instance->depth);
  } else {
    BlitIndexed(rect.left, rect.top, w, h, pixels, Screen.renderTarget, f.keyIndex);
  }
}

i32 AllocShadeTables() {
  FreeShadeTables();
  auto zeroed = [](std::size_t bytes) {
    void* p = MemAlloc(bytes);
    if (p != nullptr) std::memset(p, 0, bytes);
    return p;
  };
  ShadeTables.indexed = static_cast<u8*>(zeroed(65536));
  BallBlendTable = static_cast<u8*>(zeroed(65536));
  if (ShadeTables.indexed == nullptr || BallBlendTable == nullptr) return 0;
  switch (Screen.pixelMode) {
    case PixelMode24:
    case PixelMode32:
      ShadeTables.trueColour = static_cast<u8*>(zeroed(65536));
      return ShadeTables.trueColour != nullptr;
    case PixelMode565:
      ShadeTables.rgb565 = static_cast<u16*>(zeroed(65536 * sizeof(u16)));
      return ShadeTables.rgb565 != nullptr;
    case PixelMode555:
      ShadeTables.rgb555 = static_cast<u16*>(zeroed(32768 * sizeof(u16)));
      return ShadeTables.rgb555 != nullptr;
    default:
      return 1;
  }
}

void FreeShadeTables() {
  MemFree(ShadeTables.indexed);
  MemFree(ShadeTables.trueColour);
  MemFree(ShadeTables.rgb565);
  MemFree(ShadeTables.rgb555);
  MemFree(BallBlendTable);
  ShadeTables = {};
  BallBlendTable = nullptr;
}

void BuildShadeTables(const u8* palette, u32 clear) {
  if (ShadeTables.trueColour != nullptr) {
    for (i32 c = 0; c < 256; ++c) {
      for (i32 s = 0; s < 256; ++s) {
        const i32 darken = std::clamp(static_cast<i32>(0.3 * (254 - palette[s * 3 + 1])), 0, 255);
        ShadeTables.trueColour[c * 256 + s] = clear ? 0 : ClampChannel(c - darken, 255);
      }
    }
  }
  if (ShadeTables.rgb565 != nullptr) {
    for (u32 p = 0; p < 65536; ++p) {
      const i32 s = static_cast<i32>(p & 7);
      const u32 r = ClampChannel(static_cast<i32>((p >> 11) & 31) - s, 31);
      const u32 g = ClampChannel(static_cast<i32>((p >> 5) & 63) - 2 * s, 63);
      const u32 b = ClampChannel(static_cast<i32>(p & 31) - s, 31);
      ShadeTables.rgb565[p] = clear ? 0 : static_cast<u16>((r << 11) | (g << 5) | b);
    }
  }
  if (ShadeTables.rgb555 != nullptr) {
    for (u32 p = 0; p < 32768; ++p) {
      const i32 s = static_cast<i32>(p & 7);
      const u32 r = ClampChannel(static_cast<i32>((p >> 10) & 31) - s, 31);
      const u32 g = ClampChannel(static_cast<i32>((p >> 5) & 31) - s, 31);
      const u32 b = ClampChannel(static_cast<i32>(p & 31) - s, 31);
      ShadeTables.rgb555[p] = clear ? 0 : static_cast<u16>((r << 10) | (g << 5) | b);
    }
  }
}
