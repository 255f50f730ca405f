#include "graphics/BackgroundComposition.h"

#include <algorithm>
#include <cstring>

#include "graphics/DepthMap.h"
#include "graphics/J24Sprite.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"

f32 BlendWeightA = 1.0f;
f32 BlendWeightB = 1.0f;

namespace {

u32 ImagePixelBytes(u32 mode) { return BytesPerPixelOfMode(mode); }
u32 FramePixelBytes(u32 mode) { return mode == PixelMode24 ? 4 : BytesPerPixelOfMode(mode); }

u32 LoadPixel(const u8* p, u32 bytes) {
  u32 v = 0;
  std::memcpy(&v, p, bytes);  // little-endian: 24-bit B, G, R reads as 0x00RRGGBB
  return v;
}
void StorePixel(u8* p, u32 v, u32 bytes) { std::memcpy(p, &v, bytes); }

u32 SumChannels565or555(u32 f, u32 g) {
  u32 v = 0;
  const u32 masks[3] = {Screen.redMask, Screen.greenMask, Screen.blueMask};
  const u32 shifts[3] = {Screen.redShift, Screen.greenShift, Screen.blueShift};
  const u32 losses[3] = {Screen.redLoss, Screen.greenLoss, Screen.blueLoss};
  for (int c = 0; c < 3; ++c) {
    const u8 a = static_cast<u8>(((f & masks[c]) >> shifts[c]) << losses[c]);
    const u8 b = static_cast<u8>(((g & masks[c]) >> shifts[c]) << losses[c]);
    v |= ((static_cast<u32>(BlendChannel(a, b)) >> losses[c]) << shifts[c]) & masks[c];
  }
  return v;
}

u32 SumBytes(u32 f, u32 g) {
  u32 v = 0;
  for (int c = 0; c < 3; ++c) {
    v |= static_cast<u32>(BlendChannel(static_cast<u8>(f >> (8 * c)), static_cast<u8>(g >> (8 * c)))) << (8 * c);
  }
  return v;
}

// One pixel f over background pixel g. Frame pixels (frameRules) keep the key and never
// become it; the table picture has no key.
u32 CombinePixel(u32 f, u32 g, u32 mode, bool frameRules) {
  switch (mode) {
    case PixelMode8: {
      if (frameRules && f == 0) return f;
      const u8* pf = GamePalette + (f & 255) * 3;
      if (pf[0] == 0 && pf[1] == 0 && pf[2] == 0) return g;
      const u8* pg = GamePalette + (g & 255) * 3;
      const u32 r = BlendChannel(pf[0], pg[0]);
      const u32 gr = BlendChannel(pf[1], pg[1]);
      const u32 b = BlendChannel(pf[2], pg[2]);
      return InverseColourTable[((r >> 3) << 10) | ((gr >> 3) << 5) | (b >> 3)];
    }
    case PixelMode555:
    case PixelMode565: {
      const u32 key = mode == PixelMode565 ? ColourKey565 : ColourKey555;
      if (frameRules && f == key) return f;
      if (f == 0) return g;
      u32 v = SumChannels565or555(f, g);
      if (frameRules && v == key) v = key - 1;
      return v;
    }
    case PixelMode24: {
      if (frameRules && f == ColourKey24) return f;
      const u32 top = f & 0xFF000000u;
      if ((f & 0xFFFFFFu) == 0) return top | (g & 0xFFFFFFu);
      u32 v = top | SumBytes(f, g);
      if (frameRules && v == ColourKey24) v = ColourKey24 - 1;
      return v;
    }
    case PixelMode32: {
      if (frameRules && f == ColourKey24) return f;
      if (f == 0) return g;
      u32 v = SumBytes(f, g);
      if (frameRules && v == ColourKey24) v = ColourKey24 - 1;
      return v;
    }
    default:
      return f;
  }
}

bool HasPixels(const ImageRecord* image) {
  return image != nullptr && image->pixels != nullptr && image->width >= 1 && image->height >= 1;
}

void BlendFrame(const J24Sprite* sprite, u8* frame, const ImageRecord* background) {
  const u32 mode = Screen.pixelMode;
  const u32 fb = FramePixelBytes(mode);
  const u32 gb = ImagePixelBytes(background->pixelMode);
  // Only pixels on the screen, in the depth map and in the background picture.
  const i64 limitX = std::min<i64>({Screen.width, PlayfieldDepth.width, background->width});
  const i64 limitY = std::min<i64>({Screen.height, PlayfieldDepth.height, background->height});
  const u8* bg = static_cast<const u8*>(background->pixels);
  for (i32 fy = 0; fy < sprite->height; ++fy) {
    const i64 sy = static_cast<i64>(sprite->y) + fy;
    if (sy < 0 || sy >= limitY) continue;
    for (i32 fx = 0; fx < sprite->width; ++fx) {
      const i64 sx = static_cast<i64>(sprite->x) + fx;
      if (sx < 0 || sx >= limitX) continue;
      if (PlayfieldDepth.data[sy * PlayfieldDepth.width + sx] != DepthNoSurface) continue;
      u8* fp = frame + (static_cast<i64>(fy) * sprite->width + fx) * fb;
      const u32 g = LoadPixel(bg + (sy * background->width + sx) * gb, gb);
      StorePixel(fp, CombinePixel(LoadPixel(fp, fb), g, mode, true), fb);
    }
  }
}

}  // namespace

u8 BlendChannel(u8 a, u8 b) {
  const f32 v = static_cast<f32>(a) * BlendWeightA + static_cast<f32>(b) * BlendWeightB + 0.5f;
  const i32 t = static_cast<i32>(v);
  return static_cast<u8>(std::clamp(t, 0, 255));
}

void PreblendAnimFrames(J24Sprite* sprite, const DepthFrames* depthFrames, const ImageRecord* background,
                        u32 lightsMode, const DepthFrames* rightFrames) {
  if (sprite == nullptr || !HasPixels(background) || PlayfieldDepth.data == nullptr) return;
  if (background->pixelMode != Screen.pixelMode) return;
  if (Screen.pixelMode == PixelMode8 && InverseColourTable == nullptr) return;
  const i32 count = std::clamp(sprite->frameCount, 0, J24MaxFrames);
  for (i32 i = 0; i < count; ++i) {
    u8* frame = static_cast<u8*>(sprite->frames[i]);
    if (frame == nullptr) return;
    if (lightsMode) {
      if (depthFrames != nullptr) PasteDepthFrame(&PlayfieldDepth, depthFrames, i / FlipperLightsCycle);
      if (rightFrames != nullptr) {
        PasteDepthFrame(&PlayfieldDepth, rightFrames, FlipperLightsRightFrame[i % FlipperLightsCycle]);
      }
    } else if (depthFrames != nullptr) {
      PasteDepthFrame(&PlayfieldDepth, depthFrames, i);
    }
    BlendFrame(sprite, frame, background);
  }
}

void BlendLayerThroughMask(ImageRecord* destination, const ImageRecord* source) {
  if (!HasPixels(destination) || !HasPixels(source)) return;
  if (destination->width != source->width || destination->height != source->height ||
      destination->pixelMode != source->pixelMode) {
    return;
  }
  if (PlayfieldDepth.data == nullptr || PlayfieldDepth.width != destination->width ||
      PlayfieldDepth.height != destination->height) {
    return;
  }
  const u32 mode = destination->pixelMode;
  if (mode == PixelMode8 && InverseColourTable == nullptr) return;
  const u32 bytes = ImagePixelBytes(mode);
  if (bytes == 0) return;
  u8* d = static_cast<u8*>(destination->pixels);
  const u8* s = static_cast<const u8*>(source->pixels);
  const i64 count = static_cast<i64>(destination->width) * destination->height;
  for (i64 i = 0; i < count; ++i) {
    if (PlayfieldDepth.data[i] != DepthNoSurface) continue;
    u8* dp = d + i * bytes;
    StorePixel(dp, CombinePixel(LoadPixel(dp, bytes), LoadPixel(s + i * bytes, bytes), mode, false), bytes);
  }
}

void ComposeLevelBackground(const LevelBackgroundParts* parts, const ImageRecord* background, ImageRecord* playfield) {
  for (i32 f = 0; f < ComposedFlipperCount; ++f) {
    PreblendAnimFrames(parts->flipperAnims[f], parts->flipperDepths[f], background, 0, nullptr);
  }
  const i32 elements = std::clamp(parts->elementCount, 0, ComposedElementMax);
  for (i32 e = 0; e < elements; ++e) PreblendAnimFrames(parts->elementAnims[e], nullptr, background, 0, nullptr);
  PreblendAnimFrames(parts->flipperLights, parts->flipperDepths[0], background, 1, parts->flipperDepths[1]);
  BlendLayerThroughMask(playfield, background);
}
