#include "graphics/J24Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/Memory.h"
#include "graphics/Blitters.h"
#include "graphics/FrameComposition.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/ScreenImage.h"

J24Sprite J24Sprites[J24SpriteCount] = {};
i32 J24RestoreCounters[J24SpriteCount] = {};
u32 ResampleFillBlack = 0;

namespace {

constexpr char kJ24Magic[6] = {'S', 'P', 'R', '2', '4', '\0'};

// The header fields as read.
struct J24Header {
  u32 version;
  i32 bitsPerPixel;
  i32 valueA;
  i32 valueB;
  i32 frameWidth;
  i32 frameHeight;
  i32 x;
  i32 y;
  i32 frameCount;
  i32 storage;
  u32 keyColour;
  i32 border;
  i32 maskMode;
};

J24Header ReadHeader(const u8* b) {
  J24Header h;
  h.version = GetU32(b + 8);
  h.bitsPerPixel = GetI32(b + 12);
  h.valueA = GetI32(b + 16);
  h.valueB = GetI32(b + 20);
  h.frameWidth = GetI32(b + 24);
  h.frameHeight = GetI32(b + 28);
  h.x = GetI32(b + 32);
  h.y = GetI32(b + 36);
  h.frameCount = GetI32(b + 40);
  h.storage = GetI32(b + 44);
  h.keyColour = GetU32(b + 48);
  h.border = GetI32(b + 52);
  h.maskMode = GetI32(b + 56);
  return h;
}

bool HeaderAcceptable(const J24Header& h) {
  if (h.version != 1 || h.bitsPerPixel != 24) return false;
  if (h.storage != J24StorageRaw && h.storage != J24StorageJpeg) return false;
  if (h.valueA < 1 || h.valueB < 1 || h.frameWidth < 1 || h.frameHeight < 1) return false;
  if (h.frameWidth > J24MaxFrameWidth || h.frameHeight > J24MaxFrameHeight) return false;
  if (h.frameCount < 1 || h.frameCount > J24MaxFrames || h.border < 0 || h.border > J24MaxBorder) return false;
  if (h.x < -J24MaxPosition || h.x > J24MaxPosition || h.y < -J24MaxPosition || h.y > J24MaxPosition) return false;
  const u64 frameBytes = static_cast<u64>(h.frameWidth) * static_cast<u64>(h.frameHeight) * 3;
  return frameBytes * static_cast<u64>(h.frameCount) <= J24MaxImageBytes;
}

i32 CellWidth(const J24Header& h) { return (h.frameWidth + 2 * h.border + 7) & ~7; }
i32 CellHeight(const J24Header& h) { return (h.frameHeight + 2 * h.border + 7) & ~7; }

u32 FramePixelBytes() { return Screen.bytesPerPixel == 3 ? 4 : Screen.bytesPerPixel; }

i32 ScaleRounded(i32 v) { return static_cast<i32>(static_cast<f64>(v) * Screen.scale + 0.5); }

// A mask in use for a frame: bytes of width x height, 0 transparent.
struct MaskView {
  const u8* pixels;
  i32 width;
  i32 height;
};

bool UsableMask(const MaskView& m) { return m.pixels != nullptr && m.width >= 1 && m.height >= 1; }

void PutRgb(u8* p, u32 colour) {
  p[0] = static_cast<u8>(colour >> 16);
  p[1] = static_cast<u8>(colour >> 8);
  p[2] = static_cast<u8>(colour);
}

// Design-size frame to the screen rectangle (X, Y, width, height) of the sprite; screen
// pixel (x, y) samples design point (x / s, y / s), so the frame stays aligned with the
// resampled table picture under it.
void ResampleFrameBilinear(const u8* src, u8* dst, const J24Header& h, const J24Sprite& sprite, const MaskView* mask) {
  const u32 fill = ResampleFillBlack ? 0u : h.keyColour;
  const i32 w = sprite.width;
  const i32 ht = sprite.height;
  for (i64 i = 0; i < static_cast<i64>(w) * ht; ++i) PutRgb(dst + i * 3, fill);
  const f64 t = Screen.inverseScale;
  const i32 fw = h.frameWidth;
  const bool masked = mask != nullptr && UsableMask(*mask);
  for (i64 y = static_cast<i64>(sprite.y) + 1; y <= static_cast<i64>(sprite.y) + ht - 2; ++y) {
    // The cell is the one the sample point lies in, also left of and above the design
    // origin: floored, so that both weights stay within 0..1.
    const f64 sy = static_cast<f64>(y) * t;
    const i64 iy = static_cast<i64>(std::floor(sy));
    const f64 fy = sy - static_cast<f64>(iy);
    if (!(h.y < iy && iy < static_cast<i64>(h.y) + h.frameHeight - 1)) continue;
    const i64 maskRow = masked ? std::clamp<i64>(iy - h.y, 0, mask->height - 1) : 0;
    for (i64 x = static_cast<i64>(sprite.x) + 1; x <= static_cast<i64>(sprite.x) + w - 2; ++x) {
      const f64 sx = static_cast<f64>(x) * t;
      const i64 ix = static_cast<i64>(std::floor(sx));
      const f64 fx = sx - static_cast<f64>(ix);
      if (!(h.x < ix && ix < static_cast<i64>(h.x) + fw - 1)) continue;
      if (masked) {
        const i64 maskCol = std::clamp<i64>(ix - h.x, 0, mask->width - 1);
        if (mask->pixels[maskRow * mask->width + maskCol] == 0) continue;
      }
      const u8* a = src + ((iy - h.y) * fw + (ix - h.x)) * 3;
      const u8* b = a + 3;
      const u8* c = a + static_cast<i64>(fw) * 3;
      const u8* d = c + 3;
      u8* out = dst + ((y - sprite.y) * w + (x - sprite.x)) * 3;
      for (int k = 0; k < 3; ++k) {
        const f64 v = (1 - fx) * (1 - fy) * a[k] + fx * (1 - fy) * b[k] + (1 - fx) * fy * c[k] + fx * fy * d[k] + 0.000001;
        out[k] = static_cast<u8>(std::clamp(static_cast<i32>(v), 0, 255));
      }
    }
  }
}

// Unscaled frames: pixels whose mask byte is 0 take the key colour.
void FillMaskedPixelsWithKey(u8* rgb, i32 width, i32 height, const MaskView& mask, u32 keyColour) {
  if (!UsableMask(mask)) return;
  for (i32 y = 0; y < height; ++y) {
    const i32 my = std::min(y, mask.height - 1);
    for (i32 x = 0; x < width; ++x) {
      const i32 mx = std::min(x, mask.width - 1);
      if (mask.pixels[static_cast<i64>(my) * mask.width + mx] == 0) {
        PutRgb(rgb + (static_cast<i64>(y) * width + x) * 3, keyColour);
      }
    }
  }
}

u32 DitherChannel(u32 c, u32 bits, i32 noise) {
  const u32 loss = 8 - bits;
  const u32 lost = (1u << loss) - 1;
  u32 v = c >> loss;
  if ((static_cast<u32>(noise) & lost) < (c & lost)) ++v;
  return std::min(v, (1u << bits) - 1);
}

bool ValidFrame(const J24Sprite* sprite) {
  const i32 f = sprite->currentFrame;
  return f >= 0 && f < sprite->frameCount && f < J24MaxFrames && sprite->frames[f] != nullptr;
}

// The keyed blit of the screen mode for the sprite's current frame.
void BlitJ24Frame(const J24Sprite* sprite, u8* target) {
  const void* pixels = sprite->frames[sprite->currentFrame];
  const u32 w = static_cast<u32>(sprite->width);
  const u32 h = static_cast<u32>(sprite->height);
  switch (Screen.pixelMode) {
    case PixelMode8:
      BlitIndexed(sprite->x, sprite->y, w, h, static_cast<const u8*>(pixels), target, static_cast<u8>(sprite->key));
      break;
    case PixelMode555:
    case PixelMode565:
      BlitKeyed16(sprite->x, sprite->y, w, h, static_cast<const u16*>(pixels), target);
      break;
    case PixelMode24:
      BlitKeyed24(sprite->x, sprite->y, w, h, static_cast<const u32*>(pixels), target);
      break;
    case PixelMode32:
      BlitKeyed32(sprite->x, sprite->y, w, h, static_cast<const u32*>(pixels), target);
      break;
    default:
      break;
  }
}

i32 SlotOf(const J24Sprite* sprite) {
  const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(sprite);
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(&J24Sprites[0]);
  if (p < first || p >= first + sizeof(J24Sprites)) return -1;
  return static_cast<i32>((p - first) / sizeof(J24Sprite));
}

// Buffers of one load, released together.
struct J24Work {
  u8* work = nullptr;
  u8* scaled = nullptr;
  u8* reference = nullptr;
  u8* strip = nullptr;
  void Release() {
    MemFree(work);
    MemFree(scaled);
    MemFree(reference);
    MemFree(strip);
    *this = {};
  }
};

// 8-bit mode: colours within a sum of channel differences of 1..6 of frame 0's pixel take
// frame 0's colour, so still parts of an animation do not flicker between palette entries.
void SnapToReference(u8* rgb, const u8* reference, u64 pixels) {
  for (u64 i = 0; i < pixels; ++i) {
    u8* p = rgb + i * 3;
    const u8* r = reference + i * 3;
    const i32 diff = std::abs(p[0] - r[0]) + std::abs(p[1] - r[1]) + std::abs(p[2] - r[2]);
    if (diff >= 1 && diff <= 6) std::memcpy(p, r, 3);
  }
}

}  // namespace

i32 ConvertRgbToScreenFormat(const u8* rgb, void* destination, u32 keyColour, u32* keyOut, i32 x, i32 y, i32 width,
                             i32 height) {
  if (rgb == nullptr || destination == nullptr || width < 1 || height < 1) return 0;
  const u8 kr = static_cast<u8>(keyColour >> 16);
  const u8 kg = static_cast<u8>(keyColour >> 8);
  const u8 kb = static_cast<u8>(keyColour);
  const u64 count = static_cast<u64>(width) * static_cast<u64>(height);
  switch (Screen.pixelMode) {
    case PixelMode8: {
      if (InverseColourTable == nullptr) return 0;
      *keyOut = 0;
      u8* out = static_cast<u8*>(destination);
      for (u64 i = 0; i < count; ++i) {
        const u8* p = rgb + i * 3;
        const bool key = p[0] == kr && p[1] == kg && p[2] == kb;
        out[i] = key ? 0 : InverseColourTable[((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3)];
      }
      return 1;
    }
    case PixelMode555:
    case PixelMode565: {
      const u32 key = Screen.pixelMode == PixelMode565 ? ColourKey565 : ColourKey555;
      *keyOut = key;
      u16* out = static_cast<u16*>(destination);
      for (i32 row = 0; row < height; ++row) {
        for (i32 col = 0; col < width; ++col) {
          const u64 i = static_cast<u64>(row) * width + col;
          const u8* p = rgb + i * 3;
          if (p[0] == kr && p[1] == kg && p[2] == kb) {
            out[i] = static_cast<u16>(key);
            continue;
          }
          const i32 sx = x + col;
          const i32 sy = y + row;
          const u32 r = DitherChannel(p[0], Screen.redBits, ScreenDitherNoise(sx + 5, sy));
          const u32 g = DitherChannel(p[1], Screen.greenBits, ScreenDitherNoise(sx + 85, sy));
          const u32 b = DitherChannel(p[2], Screen.blueBits, ScreenDitherNoise(sx, sy));
          u32 v = ((r << Screen.redShift) & Screen.redMask) | ((g << Screen.greenShift) & Screen.greenMask) |
                  ((b << Screen.blueShift) & Screen.blueMask);
          if (v == key) v = key + 1;
          out[i] = static_cast<u16>(v);
        }
      }
      return 1;
    }
    case PixelMode24:
    case PixelMode32: {
      *keyOut = keyColour;
      u32* out = static_cast<u32*>(destination);
      for (u64 i = 0; i < count; ++i) {
        const u8* p = rgb + i * 3;
        if (p[0] == kr && p[1] == kg && p[2] == kb) {
          out[i] = ColourKey24;
          continue;
        }
        u32 v = (static_cast<u32>(p[0]) << Screen.redShift) | (static_cast<u32>(p[1]) << Screen.greenShift) |
                (static_cast<u32>(p[2]) << Screen.blueShift);
        if (v == ColourKey24) v = ColourKey24 + 1;
        out[i] = v;
      }
      return 1;
    }
    default:
      return 0;
  }
}

void FreeJ24Sprite(J24Sprite* sprite) {
  const i32 count = std::clamp(sprite->frameCount, 0, J24MaxFrames);
  for (i32 i = 0; i < count; ++i) MemFree(sprite->frames[i]);
  *sprite = {};
}

i32 ParseJ24Sprite(J24Sprite* sprite, const u8* bytes, u64 size, const Image8* mask, i32 xOffset, i32 yOffset) {
  FreeJ24Sprite(sprite);
  if (Screen.pixelMode == PixelMode8 && InverseColourTable == nullptr) return 0;
  if (bytes == nullptr || size < J24HeaderSize || std::memcmp(bytes, kJ24Magic, sizeof kJ24Magic) != 0) return 0;
  const J24Header h = ReadHeader(bytes);
  if (!HeaderAcceptable(h)) return 0;
  const u64 framePixels = static_cast<u64>(h.frameWidth) * static_cast<u64>(h.frameHeight);
  const u64 frameBytes = framePixels * 3;
  u64 at = J24HeaderSize;

  MaskView shared = {};
  if (mask != nullptr) shared = {mask->pixels, static_cast<i32>(mask->width), static_cast<i32>(mask->height)};
  const u8* frameMasks = nullptr;
  if (h.maskMode == J24MaskShared || h.maskMode == J24MaskPerFrame) {
    const u64 maskCount = h.maskMode == J24MaskShared ? 1 : static_cast<u64>(h.frameCount);
    if (framePixels * maskCount > size - at) return 0;
    if (h.maskMode == J24MaskShared) {
      shared = {bytes + at, h.frameWidth, h.frameHeight};
    } else {
      frameMasks = bytes + at;
    }
    at += framePixels * maskCount;
  }

  const bool scaled = Screen.scaled != 0;
  J24Sprite s = {};
  s.valueA = h.valueA;
  s.valueB = h.valueB;
  s.width = scaled ? std::max(1, ScaleRounded(h.frameWidth)) : h.frameWidth;
  s.height = scaled ? std::max(1, ScaleRounded(h.frameHeight)) : h.frameHeight;
  s.x = scaled ? ScaleRounded(h.x) : h.x;
  s.y = scaled ? ScaleRounded(h.y) : h.y;
  s.storage = h.storage;
  s.key = h.keyColour;

  J24Work buffers;
  const u64 screenPixels = static_cast<u64>(s.width) * static_cast<u64>(s.height);
  buffers.work = static_cast<u8*>(MemAlloc(frameBytes));
  if (scaled) buffers.scaled = static_cast<u8*>(MemAlloc(screenPixels * 3));
  if (Screen.pixelMode == PixelMode8) buffers.reference = static_cast<u8*>(MemAlloc(frameBytes));
  i32 ok = buffers.work != nullptr && (!scaled || buffers.scaled != nullptr) &&
           (Screen.pixelMode != PixelMode8 || buffers.reference != nullptr);

  const i32 cw = CellWidth(h);
  const i32 ch = CellHeight(h);
  if (ok && h.storage == J24StorageRaw) {
    ok = frameBytes * static_cast<u64>(h.frameCount) <= size - at;
  } else if (ok) {
    const u64 stripBytes = static_cast<u64>(cw) * static_cast<u64>(h.frameCount) * static_cast<u64>(ch) * 3;
    JpegJob job = {};
    job.source = bytes + at;
    job.sourceSize = static_cast<u32>(std::min<u64>(size - at, 0xFFFFFFFFu));
    ok = stripBytes <= J24MaxImageBytes && size > at && ReadJpegInfo(&job) &&
         static_cast<i64>(job.width) == static_cast<i64>(cw) * h.frameCount && job.height == ch;
    if (ok) {
      buffers.strip = static_cast<u8*>(MemAlloc(stripBytes));
      job.pixels = buffers.strip;
      ok = buffers.strip != nullptr && DecodeJpeg(&job);
    }
  }

  const u32 pixelBytes = FramePixelBytes();
  for (i32 k = 0; ok && k < h.frameCount; ++k) {
    if (h.storage == J24StorageRaw) {
      std::memcpy(buffers.work, bytes + at + frameBytes * static_cast<u64>(k), frameBytes);
    } else {
      const u64 stripRow = static_cast<u64>(cw) * static_cast<u64>(h.frameCount) * 3;
      for (i32 row = 0; row < h.frameHeight; ++row) {
        const u8* from = buffers.strip + static_cast<u64>(h.border + row) * stripRow +
                         (static_cast<u64>(k) * cw + h.border) * 3;
        std::memcpy(buffers.work + static_cast<u64>(row) * h.frameWidth * 3, from, static_cast<u64>(h.frameWidth) * 3);
      }
    }
    s.frames[k] = MemAlloc(screenPixels * pixelBytes);
    s.frameCount = k + 1;
    if (s.frames[k] == nullptr) {
      ok = 0;
      break;
    }
    if (Screen.pixelMode == PixelMode8) {
      if (k == 0) {
        std::memcpy(buffers.reference, buffers.work, frameBytes);
      } else {
        SnapToReference(buffers.work, buffers.reference, framePixels);
      }
    }
    MaskView frameMask = shared;
    if (frameMasks != nullptr) frameMask = {frameMasks + framePixels * static_cast<u64>(k), h.frameWidth, h.frameHeight};
    const u8* converted = buffers.work;
    if (scaled) {
      ResampleFrameBilinear(buffers.work, buffers.scaled, h, s, &frameMask);
      converted = buffers.scaled;
    } else {
      FillMaskedPixelsWithKey(buffers.work, h.frameWidth, h.frameHeight, frameMask, h.keyColour);
    }
    ok = ConvertRgbToScreenFormat(converted, s.frames[k], h.keyColour, &s.key, s.x, s.y, s.width, s.height);
  }
  buffers.Release();
  if (!ok) {
    FreeJ24Sprite(&s);
    return 0;
  }
  s.frameCount = h.frameCount;
  s.currentFrame = 0;
  s.x = scaled ? static_cast<i32>(static_cast<f64>(static_cast<i64>(h.x) + xOffset) * Screen.scale + 0.5)
               : static_cast<i32>(static_cast<i64>(h.x) + xOffset);
  s.y = scaled ? static_cast<i32>(static_cast<f64>(static_cast<i64>(h.y) + yOffset) * Screen.scale + 0.5)
               : static_cast<i32>(static_cast<i64>(h.y) + yOffset);
  *sprite = s;
  return 1;
}

i32 EncodeJ24File(const J24FileSource* source, u8** bytes, u32* size) {
  *bytes = nullptr;
  *size = 0;
  if (source == nullptr || source->rgb == nullptr) return 0;
  J24Header h = {};
  h.version = 1;
  h.bitsPerPixel = 24;
  h.valueA = source->valueA;
  h.valueB = source->valueB;
  h.frameWidth = source->frameWidth;
  h.frameHeight = source->frameHeight;
  h.x = source->x;
  h.y = source->y;
  h.frameCount = source->frameCount;
  h.storage = source->storage;
  h.keyColour = source->keyColour & 0xFFFFFFu;
  h.border = source->border;
  h.maskMode = source->maskMode;
  if (!HeaderAcceptable(h)) return 0;
  const bool hasMasks = h.maskMode == J24MaskShared || h.maskMode == J24MaskPerFrame;
  if (hasMasks && source->masks == nullptr) return 0;
  const u64 framePixels = static_cast<u64>(h.frameWidth) * static_cast<u64>(h.frameHeight);
  const u64 maskBytes = hasMasks ? framePixels * (h.maskMode == J24MaskShared ? 1 : static_cast<u64>(h.frameCount)) : 0;
  const u64 rgbBytes = framePixels * 3 * static_cast<u64>(h.frameCount);

  u8* jpeg = nullptr;
  u64 dataBytes = rgbBytes;
  if (h.storage == J24StorageJpeg) {
    const i32 cw = CellWidth(h);
    const i32 ch = CellHeight(h);
    const u64 stripWidth = static_cast<u64>(cw) * static_cast<u64>(h.frameCount);
    if (stripWidth > 65500 || ch > 65500) return 0;
    u8* strip = static_cast<u8*>(MemAlloc(stripWidth * ch * 3));
    if (strip == nullptr) return 0;
    // Each cell holds its frame with the edge pixels repeated into the border and padding,
    // so that the JPEG blocks around a frame carry its own colours.
    for (i32 k = 0; k < h.frameCount; ++k) {
      const u8* frame = source->rgb + framePixels * 3 * static_cast<u64>(k);
      for (i32 cy = 0; cy < ch; ++cy) {
        const i32 fy = std::clamp(cy - h.border, 0, h.frameHeight - 1);
        for (i32 cx = 0; cx < cw; ++cx) {
          const i32 fx = std::clamp(cx - h.border, 0, h.frameWidth - 1);
          std::memcpy(strip + (static_cast<u64>(cy) * stripWidth + static_cast<u64>(k) * cw + cx) * 3,
                      frame + (static_cast<u64>(fy) * h.frameWidth + fx) * 3, 3);
        }
      }
    }
    JpegJob job = {};
    job.pixels = strip;
    job.width = static_cast<i32>(stripWidth);
    job.height = ch;
    job.quality = source->quality;
    const i32 saved = SaveJpeg(&job);
    MemFree(strip);
    if (!saved) return 0;
    jpeg = job.destination;
    dataBytes = job.destinationSize;
  }
  const u64 total = J24HeaderSize + maskBytes + dataBytes;
  u8* out = total <= 0xFFFFFFFFu ? static_cast<u8*>(MemAlloc(total)) : nullptr;
  if (out == nullptr) {
    MemFree(jpeg);
    return 0;
  }
  std::memset(out, 0, J24HeaderSize);
  std::memcpy(out, kJ24Magic, sizeof kJ24Magic);
  PutU32(out + 8, h.version);
  PutU32(out + 12, static_cast<u32>(h.bitsPerPixel));
  PutU32(out + 16, static_cast<u32>(h.valueA));
  PutU32(out + 20, static_cast<u32>(h.valueB));
  PutU32(out + 24, static_cast<u32>(h.frameWidth));
  PutU32(out + 28, static_cast<u32>(h.frameHeight));
  PutU32(out + 32, static_cast<u32>(h.x));
  PutU32(out + 36, static_cast<u32>(h.y));
  PutU32(out + 40, static_cast<u32>(h.frameCount));
  PutU32(out + 44, static_cast<u32>(h.storage));
  PutU32(out + 48, h.keyColour);
  PutU32(out + 52, static_cast<u32>(h.border));
  PutU32(out + 56, static_cast<u32>(hasMasks ? h.maskMode : 0));
  if (maskBytes > 0) std::memcpy(out + J24HeaderSize, source->masks, maskBytes);
  std::memcpy(out + J24HeaderSize + maskBytes, jpeg != nullptr ? jpeg : source->rgb, dataBytes);
  MemFree(jpeg);
  *bytes = out;
  *size = static_cast<u32>(total);
  return 1;
}

void SetJ24Frame(J24Sprite* sprite, i32 frame) {
  if (frame >= 0 && frame < sprite->frameCount) sprite->currentFrame = frame;
}

void GetJ24Rect(const J24Sprite* sprite, Rect* rect) {
  *rect = {sprite->x, sprite->y, sprite->x + sprite->width, sprite->y + sprite->height};
}

void DrawJ24IntoBackground(J24Sprite* sprite) {
  const i32 slot = SlotOf(sprite);
  if (slot >= 0) J24RestoreCounters[slot] = static_cast<i32>(FlipRingSize);
  if (!ValidFrame(sprite)) return;
  DrawClipRect = ScreenRect;
  const u32 pitch = Screen.pitch;
  Screen.pitch = Screen.width * Screen.bytesPerPixel;
  if (Screen.background != nullptr) BlitJ24Frame(sprite, Screen.background);
  if (Screen.layer != nullptr) BlitJ24Frame(sprite, Screen.layer);
  Screen.pitch = pitch;
}

void DrawJ24IntoFrame(J24Sprite* sprite) {
  Rect rect;
  GetJ24Rect(sprite, &rect);
  AddFlipRect(&rect);
  if (!ValidFrame(sprite)) return;
  DrawClipRect = ScreenRect;
  if (Screen.framePixels != nullptr) BlitJ24Frame(sprite, Screen.framePixels);
}

void RestoreChangedJ24Areas() {
  DrawClipRect = ScreenRect;
  for (i32 i = 0; i < J24SpriteCount; ++i) {
    if (J24RestoreCounters[i] <= 0) continue;
    --J24RestoreCounters[i];
    const J24Sprite* sprite = &J24Sprites[i];
    if (!ValidFrame(sprite)) continue;
    RestoreBackgroundRect(Screen.background, Screen.renderTarget, sprite->x, sprite->y, sprite->x + sprite->width,
                          sprite->y + sprite->height);
  }
}

u32 TouchJ24Frames() {
  u32 sum = 0;
  const u32 bytes = FramePixelBytes();
  for (const J24Sprite& sprite : J24Sprites) {
    const i32 count = std::clamp(sprite.frameCount, 0, J24MaxFrames);
    for (i32 k = 0; k < count; ++k) {
      const u8* p = static_cast<const u8*>(sprite.frames[k]);
      if (p == nullptr) continue;
      for (i32 y = 0; y < sprite.height; y += 10) {
        for (i32 x = 0; x < sprite.width; x += 10) sum += p[(static_cast<u64>(y) * sprite.width + x) * bytes];
      }
    }
  }
  return sum;
}
