/*
 * Keeps the on-screen sprite instances and the list of screen rectangles that need redrawing. A
 * setter that moves an instance or changes its picture marks the old frame rectangle, changes the
 * state, then marks the new one, so both the uncovered and the covered area get repainted. Marks
 * pass through GetInstanceFrameRect to MarkRectDirty, which clips them to ScreenRect and merges
 * neighbours. InitRenderer must run first, since it sets ScreenRect, the screen buffers and the
 * instance defaults.
 */
#include "graphics/SpriteInstance.h"

#include <cstring>

#include "core/Memory.h"
#include "graphics/Blitters.h"
#include "graphics/FrameComposition.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"

SpriteInstance SpriteInstances[SpriteInstanceCount] = {};
DirtyRect DirtyRectList[DirtyRectCount] = {};

namespace {

bool HasFrames(const SpriteInstance* instance) {
  return instance->sprite != nullptr && instance->sprite->frames != nullptr;
}

void MarkFrameRect(const SpriteInstance* instance) {
  Rect r;
  if (GetInstanceFrameRect(instance, &r)) MarkRectDirty(&r);
}

void ReleaseScreenBuffers() {
  MemFree(Screen.background);
  MemFree(Screen.layer);
  Screen.background = nullptr;
  Screen.layer = nullptr;
}

// The cast truncates toward zero: at scale 0.5, 5 becomes 2 and -5 becomes -2.
i32 ScaleDesign(i32 v) {
  if (!Screen.scaled) return v;
  return static_cast<i32>(static_cast<f64>(v) * Screen.scale);
}

}  // namespace

void SetInstanceSprite(SpriteObject* object, SpriteInstance* instance) {
  if (instance->sprite == object) return;
  // The old rectangle depends on the old sprite and frame, so it has to be marked before either is
  // replaced.
  if (instance->sprite != nullptr) MarkFrameRect(instance);
  instance->sprite = object;
  instance->frame = 0;
  // Dropping the cached frame makes the next unpack of a delta sprite replay from frame 0.
  if (object != nullptr) object->cachedFrame = -1;
  MarkFrameRect(instance);
}

void SetInstanceFrame(SpriteInstance* instance, i32 frame) {
  if (!HasFrames(instance) || frame == instance->frame || frame < 0 || frame >= instance->sprite->frameCount) return;
  MarkFrameRect(instance);
  instance->frame = frame;
  MarkFrameRect(instance);
}

// Looping sprites wrap from the last frame to 0. Others swing back and forth without repeating the
// end frames: three frames run 0, 1, 2, 1, 0, 1. The single-frame exit keeps the f - 1 and f + 1
// steps inside the table.
void AdvanceInstanceFrame(SpriteInstance* instance) {
  if (!HasFrames(instance) || instance->sprite->frameCount <= 1) return;
  const i32 last = instance->sprite->frameCount - 1;
  MarkFrameRect(instance);
  i32 f = instance->frame;
  if (instance->loop) {
    f = f >= last ? 0 : f + 1;
  } else if (instance->forward) {
    if (f >= last) {
      instance->forward = 0;
      f = f > 0 ? f - 1 : f;
    } else {
      ++f;
    }
  } else {
    if (f <= 0) {
      instance->forward = 1;
      ++f;
    } else {
      --f;
    }
  }
  instance->frame = f;
  MarkFrameRect(instance);
}

void SetInstancePosition(SpriteInstance* instance, i32 x, i32 y, i32 depth) {
  if (!HasFrames(instance)) return;
  x = ScaleDesign(x);
  y = ScaleDesign(y);
  // Compared after scaling, so a design move too small to change the screen pixel marks nothing.
  if (x == instance->x && y == instance->y && depth == instance->depth) return;
  MarkFrameRect(instance);
  instance->x = x;
  instance->y = y;
  instance->depth = depth;
  MarkFrameRect(instance);
}

void SetInstanceDepth(SpriteInstance* instance, i32 depth) {
  if (!HasFrames(instance) || depth == instance->depth) return;
  // Depth does not alter the rectangle, so one mark covers both the old and the new state.
  instance->depth = depth;
  MarkFrameRect(instance);
}

void HideInstance(SpriteInstance* instance) {
  if (!HasFrames(instance) || instance->depth < 0) return;
  MarkFrameRect(instance);
  // A negative depth means hidden. The sprite and position stay, and a later call with another
  // depth shows the instance again.
  instance->depth = -1;
}

// The map is only pointed to, so it must outlive its use here; null switches the depth test off.
void SetInstanceZBuffer(SpriteInstance* instance, u16* depthMap) {
  instance->depthMap = depthMap;
  instance->depthTest = depthMap != nullptr ? 1 : 0;
}

void SetInstanceBallFlags(SpriteInstance* instance, u32 flag) { instance->ball = flag; }

// The pose is copied into the instance, so the pointer must be valid only during the call.
void SetInstanceBallTexture(SpriteInstance* instance, const BallPose* pose) { instance->ballPose = *pose; }

void MarkInstanceDirty(SpriteInstance* instance) {
  if (!HasFrames(instance) || instance->sprite->frameCount <= 1) return;
  MarkFrameRect(instance);
}

i32 GetInstanceFrameRect(const SpriteInstance* instance, Rect* rect) {
  if (!HasFrames(instance) || instance->frame < 0 || instance->frame >= instance->sprite->frameCount) {
    *rect = {};
    return 0;
  }
  const SpriteFrame& f = instance->sprite->frames[instance->frame];
  rect->left = instance->x - f.hotspotX;
  rect->top = instance->y - f.hotspotY;
  rect->right = rect->left + f.width;
  rect->bottom = rect->top + f.height;
  return 1;
}

void MarkRectDirty(Rect* rect) {
  // While a full redraw is counting down, single rectangles are not recorded, and the caller's
  // rectangle is left unclipped.
  if (FullRedrawCountdown >= 1) return;
  Rect cut;
  if (!OverlapRects(&cut, rect, &ScreenRect, 0)) return;
  *rect = cut;
  // OverlapRects with growth, the new rectangle grown once for the whole scan.
  auto grown = [](i32 left, i32 top, i32 right, i32 bottom) {
    // Each side grows by one pixel except at the screen edge. Both rectangles grow, so a right
    // side of 10 and a left side of 12 meet at 11 and merge, while 10 and 13 stay apart.
    return Rect{left > ScreenRect.left ? left - 1 : left, top > ScreenRect.top ? top - 1 : top,
                right < ScreenRect.right ? right + 1 : right, bottom < ScreenRect.bottom ? bottom + 1 : bottom};
  };
  const Rect g = grown(cut.left, cut.top, cut.right, cut.bottom);
  i32 free = -1;
  for (i32 i = 0; i < DirtyRectCount; ++i) {
    DirtyRect& e = DirtyRectList[i];
    // The scan ends at the first unused entry, so entries in use must lie without gaps from index
    // 0.
    if (!e.inUse) {
      free = i;
      break;
    }
    const Rect entry = {e.left, e.top, e.right, e.bottom};
    const Rect ge = grown(e.left, e.top, e.right, e.bottom);
    if (ge.left <= g.right && g.left <= ge.right && ge.top <= g.bottom && g.top <= ge.bottom) {
      Rect merged;
      // The ungrown rectangles are merged, so growth decides only whether they join and never
      // accumulates in the list.
      MergeRects(&merged, &entry, &cut);
      e.left = merged.left;
      e.top = merged.top;
      e.right = merged.right;
      e.bottom = merged.bottom;
      return;
    }
  }
  if (free < 0) return;
  DirtyRectList[free] = {cut.left, cut.top, cut.right, cut.bottom, 1};
}

void ResetClipRect() {
  // Right and bottom are the last pixel, not one past it: a 1024 by 768 screen gives 1023 and 767.
  ScreenRect = {0, 0, static_cast<i32>(Screen.width) - 1, static_cast<i32>(Screen.height) - 1};
  ScreenShakeOffset = {0, 0};
}

u8* AllocScreenBuffer(i32 width, i32 height) {
  if (width < 1 || height < 1) return nullptr;
  // Widened before multiplying, so large dimensions do not overflow 32-bit arithmetic.
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * Screen.bytesPerPixel;
  if (bytes == 0) return nullptr;
  return static_cast<u8*>(MemAlloc(bytes));
}

void ResetSpriteInstances() {
  for (SpriteInstance& instance : SpriteInstances) {
    instance = {};
    // Instances start hidden, looping, and clipped to the whole screen, so Screen's size must be
    // set beforehand.
    instance.depth = -1;
    instance.loop = 1;
    instance.forward = 1;
    instance.clipRight = static_cast<i32>(Screen.width) - 1;
    instance.clipBottom = static_cast<i32>(Screen.height) - 1;
  }
}

// Returns 0 at the first failed allocation and keeps what was already allocated; ShutdownRenderer
// releases it.
i32 InitRenderer() {
  ResetClipRect();
  FreeScreenFrames();
  if (!AllocShadeTables()) return 0;
  ReleaseScreenBuffers();
  const i32 w = static_cast<i32>(Screen.width);
  const i32 h = static_cast<i32>(Screen.height);
  Screen.background = AllocScreenBuffer(w, h);
  if (Screen.background == nullptr) return 0;
  const std::size_t frameBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * Screen.bytesPerPixel;
  std::memset(Screen.background, 0, frameBytes);
  // Copies the rectangle that ResetClipRect set above, so that call has to come first.
  DrawClipRect = ScreenRect;
  ClearSpriteObjects();
  ResetSpriteInstances();
  Screen.layer = AllocScreenBuffer(w, h);
  if (Screen.layer == nullptr) return 0;
  std::memset(Screen.layer, 0, frameBytes);
  return 1;
}

void ShutdownRenderer() {
  ReleaseScreenBuffers();
  FreeScreenFrames();
  FreeShadeTables();
}

// Reads every stored pixel and layer byte of all loaded sprites. The sum may wrap, and returning
// it gives the reads a visible result.
u32 TouchSpriteFrames() {
  u32 sum = 0;
  for (const SpriteObject& object : SpriteObjects) {
    if (object.frames == nullptr) continue;
    for (i32 i = 0; i < object.frameCount; ++i) {
      const SpriteFrame& f = object.frames[i];
      if (f.pixels != nullptr) {
        for (i32 p = 0; p < f.storedSize; ++p) sum += f.pixels[p];
      }
      // The layers are frame-sized; a raw frame may be stored with more bytes than pixels.
      const i32 layerBytes = f.storedSize < f.pixelCount ? f.storedSize : f.pixelCount;
      for (const u8* layer : f.layers) {
        if (layer == nullptr) continue;
        for (i32 p = 0; p < layerBytes; ++p) sum += layer[p];
      }
    }
  }
  return sum;
}
