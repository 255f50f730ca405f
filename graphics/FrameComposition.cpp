#include "graphics/FrameComposition.h"

#include <algorithm>
#include <cstring>

#include "graphics/Blitters.h"
#include "graphics/J24Sprite.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"

ShakeOffset ScreenShakeOffset = {};
i32 FlipRingIndex = 0;
FlipRectList FlipRectRing[FlipRingCapacity] = {};
DrawOrderEntry DrawOrder[1024] = {};
i32 DrawOrderCount = 0;
void (*DrawUiScreenHook)() = nullptr;
u32 (*HelpScreenShownHook)() = nullptr;

namespace {

// Set when a full list had to be dropped: the rectangles drawn into the layer during shaken
// frames are forgotten with it, so the next frame renews the whole layer.
u32 LayerRepairPending = 0;

i32 RingSize() { return static_cast<i32>(std::clamp<u32>(FlipRingSize, 1, FlipRingCapacity)); }

// Copies rows [top, bottom] of the columns [left & ~3, (right + 3) & ~3) as whole 32-bit
// words (at least one per row), after clamping to the screen.
void CopyRect(const u8* source, u32 sourcePitch, u8* destination, u32 destinationPitch, i32 left, i32 top, i32 right,
              i32 bottom) {
  if (source == nullptr || destination == nullptr) return;
  const i32 width = static_cast<i32>(Screen.width);
  const i32 height = static_cast<i32>(Screen.height);
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > width - 1) right = width - 1;
  if (bottom > height - 1) bottom = height - 1;
  if (left > right || top > bottom) return;
  const u32 bpp = Screen.bytesPerPixel;
  const i32 first = left & ~3;
  const i32 end = std::min((right + 3) & ~3, width);
  std::size_t bytes = static_cast<std::size_t>(end - first) * bpp / 4 * 4;
  if (bytes == 0) bytes = 4;
  // The one word of an empty span must stay inside the row.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
  const std::size_t offset = static_cast<std::size_t>(first) * bpp;
  if (offset + bytes > rowBytes) bytes = rowBytes - offset;
  for (i32 y = top; y <= bottom; ++y) {
    std::memcpy(destination + static_cast<std::size_t>(y) * destinationPitch + offset,
                source + static_cast<std::size_t>(y) * sourcePitch + offset, bytes);
  }
}

u32 BufferPitch() { return Screen.width * Screen.bytesPerPixel; }

void DrawPass(u32 pass) {
  for (i32 i = 0; i < DrawOrderCount; ++i) DrawSpriteInstance(&SpriteInstances[DrawOrder[i].index], pass);
}

void RestoreLayerUnderBalls() {
  for (i32 i = 0; i < DrawOrderCount; ++i) {
    const SpriteInstance& instance = SpriteInstances[DrawOrder[i].index];
    if (instance.ball) RestoreLayerUnderInstance(&instance);
  }
}

}  // namespace

void AddFlipRect(const Rect* rect) {
  if (FullRedrawCountdown > RingSize()) return;
  FlipRectList& list = FlipRectRing[FlipRingIndex];
  if (list.count >= FlipRectListSize) {
    for (FlipRectList& l : FlipRectRing) l.count = 0;
    FullRedrawCountdown = RingSize();
    LayerRepairPending = 1;
    return;
  }
  list.rects[list.count++] = *rect;
}

void RestoreBackgroundRect(const u8* background, u8* target, i32 left, i32 top, i32 right, i32 bottom) {
  CopyRect(background, BufferPitch(), target, Screen.pitch, left, top, right, bottom);
}

void CopyRectBetweenBuffers(const u8* source, u8* destination, i32 left, i32 top, i32 right, i32 bottom) {
  CopyRect(source, BufferPitch(), destination, BufferPitch(), left, top, right, bottom);
}

void RestoreBackgrounds() {
  const i32 ring = RingSize();
  for (i32 n = 0; n < ring; ++n) {
    const FlipRectList& list = FlipRectRing[(FlipRingIndex + n) % ring];
    for (i32 i = 0; i < list.count; ++i) {
      const Rect& r = list.rects[i];
      RestoreBackgroundRect(Screen.background, Screen.renderTarget, r.left, r.top, r.right, r.bottom);
      CopyRectBetweenBuffers(Screen.background, Screen.layer, r.left, r.top, r.right, r.bottom);
    }
  }
  FlipRectRing[FlipRingIndex].count = 0;
}

void CopyBackgroundToTarget(u8* target, const u8* background, u32 width, u32 height, u32 pitch) {
  if (target == nullptr || background == nullptr) return;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * Screen.bytesPerPixel;
  if (pitch == rowBytes) {
    std::memcpy(target, background, rowBytes * height);
    return;
  }
  for (u32 y = 0; y < height; ++y) std::memcpy(target + static_cast<std::size_t>(y) * pitch, background + y * rowBytes, rowBytes);
}

void RestoreLayerUnderInstance(const SpriteInstance* instance) {
  Rect r;
  if (!GetInstanceFrameRect(instance, &r)) return;
  CopyRectBetweenBuffers(Screen.background, Screen.layer, r.left, r.top, r.right, r.bottom);
}

void CopyLayerWithShake(u8* target, const u8* layer) {
  ScreenShakeOffset.dx = std::clamp(ScreenShakeOffset.dx, -ShakeLimit, ShakeLimit);
  ScreenShakeOffset.dy = std::clamp(ScreenShakeOffset.dy, -ShakeLimit, ShakeLimit);
  if (target == nullptr || layer == nullptr) return;
  const i32 dx = ScreenShakeOffset.dx;
  const i32 dy = ScreenShakeOffset.dy;
  const i32 width = static_cast<i32>(Screen.width);
  const i32 height = static_cast<i32>(Screen.height);
  const std::size_t bpp = Screen.bytesPerPixel;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
  const i32 n = std::min(dx < 0 ? -dx : dx, width);
  const std::size_t shiftBytes = static_cast<std::size_t>(n) * bpp;
  for (i32 y = 0; y < height; ++y) {
    u8* dst = target + static_cast<std::size_t>(y) * Screen.pitch;
    const i32 sy = y + dy;
    if (sy < 0 || sy >= height) {
      std::memset(dst, 0, rowBytes);
      continue;
    }
    const u8* src = layer + static_cast<std::size_t>(sy) * rowBytes;
    if (dx > 0) {
      std::memcpy(dst, src + shiftBytes, rowBytes - shiftBytes);
      std::memset(dst + rowBytes - shiftBytes, 0, shiftBytes);
    } else if (dx < 0) {
      std::memset(dst, 0, shiftBytes);
      std::memcpy(dst + shiftBytes, src, rowBytes - shiftBytes);
    } else {
      std::memcpy(dst, src, rowBytes);
    }
  }
}

bool CompareDrawOrder(const DrawOrderEntry& a, const DrawOrderEntry& b) {
  if (a.depth != b.depth) return a.depth < b.depth;
  return a.index > b.index;
}

void BuildDrawOrder() {
  DrawOrderCount = 0;
  for (i32 i = 0; i < SpriteInstanceCount; ++i) {
    if (SpriteInstances[i].depth > 0) DrawOrder[DrawOrderCount++] = {i, SpriteInstances[i].depth};
  }
  std::sort(DrawOrder, DrawOrder + DrawOrderCount, CompareDrawOrder);
}

void ComposeLockedFrame() {
  Screen.renderTarget = Screen.framePixels;
  if (LayerRepairPending && Screen.layer != nullptr && Screen.background != nullptr) {
    std::memcpy(Screen.layer, Screen.background, static_cast<std::size_t>(BufferPitch()) * Screen.height);
  }
  LayerRepairPending = 0;
  if (ScreenShakeOffset.dx != 0 || ScreenShakeOffset.dy != 0) {
    FullRedrawCountdown = RingSize();
    RestoreBackgrounds();
    RestoreChangedJ24Areas();
    BuildDrawOrder();
    RestoreLayerUnderBalls();
    const u32 pitch = Screen.pitch;
    Screen.renderTarget = Screen.layer;
    Screen.pitch = BufferPitch();
    DrawPass(1);
    DrawPass(0);
    Screen.renderTarget = Screen.framePixels;
    Screen.pitch = pitch;
    CopyLayerWithShake(Screen.framePixels, Screen.layer);
  } else {
    if (FullRedrawCountdown >= 1) {
      CopyBackgroundToTarget(Screen.renderTarget, Screen.background, Screen.width, Screen.height, Screen.pitch);
      --FullRedrawCountdown;
    } else {
      RestoreBackgrounds();
      RestoreChangedJ24Areas();
    }
    BuildDrawOrder();
    RestoreLayerUnderBalls();
    DrawPass(1);
    DrawPass(0);
  }
  if (DrawUiScreenHook != nullptr) DrawUiScreenHook();
}

void AdvanceFlipRing() {
  ++FlipRingIndex;
  if (FlipRingIndex >= RingSize()) FlipRingIndex = 0;
}
