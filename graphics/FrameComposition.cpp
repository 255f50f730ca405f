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

i32 RingSize() { return static_cast<i32>(std::clamp<u32>(FlipRingSize, 1, FlipRingCapacity)); }

u32 BufferPitch() { return Screen.width * Screen.bytesPerPixel; }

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

// The union of the rectangles a buffer needs repaired, as one bit per group of four
// columns per row: overlapping rectangles are copied once, and each row's runs of groups
// with one memcpy. A screen larger than the grid is repaired whole instead.
constexpr i32 StaleGroupShift = 2;
constexpr i32 StaleWordsPerRow = 4;   // 256 groups: up to 1024 columns
constexpr i32 StaleMaxRows = 1024;

struct StaleArea {
  i32 top;     // the rows holding marks, top > bottom when none
  i32 bottom;
  u32 whole;   // 1: repair the whole buffer
  u64 bits[StaleMaxRows][StaleWordsPerRow];
};

StaleArea BackBufferStale = {StaleMaxRows, -1, 0, {}};
// Where shaken frames drew into the layer since it was last repaired.
StaleArea LayerStale = {StaleMaxRows, -1, 0, {}};

bool StaleGridFits() {
  return Screen.width <= (StaleWordsPerRow * 64u << StaleGroupShift) && Screen.height <= static_cast<u32>(StaleMaxRows);
}

// Marks the area that RestoreBackgroundRect would copy for the rectangle.
void MarkStale(StaleArea* area, i32 left, i32 top, i32 right, i32 bottom) {
  if (!StaleGridFits()) {
    area->whole = 1;
    return;
  }
  const i32 width = static_cast<i32>(Screen.width);
  const i32 height = static_cast<i32>(Screen.height);
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > width - 1) right = width - 1;
  if (bottom > height - 1) bottom = height - 1;
  if (left > right || top > bottom) return;
  const i32 first = left >> StaleGroupShift;
  i32 end = std::min((right + 3) & ~3, width) >> StaleGroupShift;
  if (end <= first) end = first + 1;  // the one word of an empty span
  u64 masks[StaleWordsPerRow];
  for (i32 w = 0; w < StaleWordsPerRow; ++w) {
    const i32 lo = std::clamp(first - w * 64, 0, 64);
    const i32 hi = std::clamp(end - w * 64, 0, 64);
    const u64 upTo = hi == 64 ? ~0ull : (1ull << hi) - 1;
    masks[w] = lo >= hi ? 0 : upTo & ~((1ull << lo) - 1);
  }
  const i32 w0 = first >> 6;
  const i32 w1 = (end - 1) >> 6;
  if (w0 == w1) {
    const u64 m = masks[w0];
    for (i32 y = top; y <= bottom; ++y) area->bits[y][w0] |= m;
  } else if (w1 == w0 + 1) {
    const u64 m0 = masks[w0];
    const u64 m1 = masks[w1];
    for (i32 y = top; y <= bottom; ++y) {
      area->bits[y][w0] |= m0;
      area->bits[y][w1] |= m1;
    }
  } else {
    for (i32 y = top; y <= bottom; ++y) {
      for (i32 w = w0; w <= w1; ++w) area->bits[y][w] |= masks[w];
    }
  }
  area->top = std::min(area->top, top);
  area->bottom = std::max(area->bottom, bottom);
}

// Background columns between two runs are copied with them when the gap is at most this
// many bytes (they hold the background already): one copy in place of two.
constexpr u32 StaleGapBytes = 64;

// Copies every marked run from the background into the target and clears the marks. Rows
// marked alike (the common case under a sprite) reuse the runs found for the row above.
void RepairStale(StaleArea* area, u8* target, u32 targetPitch) {
  const u8* background = Screen.background;
  const u32 bpp = Screen.bytesPerPixel;
  const std::size_t rowBytes = static_cast<std::size_t>(BufferPitch());
  if (area->whole) {
    if (target != nullptr && background != nullptr) {
      CopyBackgroundToTarget(target, background, Screen.width, Screen.height, targetPitch);
    }
  } else if (target != nullptr && background != nullptr) {
    // Marks made on a screen of another size are cut to this one.
    const i32 columns = static_cast<i32>(Screen.width);
    const i32 lastRow = std::min(area->bottom, static_cast<i32>(Screen.height) - 1);
    struct Run {  // groups [from, bytes) while the row is scanned, then bytes
      u32 from;
      u32 bytes;
    };
    Run runs[StaleWordsPerRow * 32 + 1];
    i32 runCount = 0;
    const u64* previous = nullptr;
    const i32 gapGroups = static_cast<i32>(StaleGapBytes / (bpp << StaleGroupShift));
    for (i32 y = area->top; y <= lastRow; ++y) {
      const u64* bits = area->bits[y];
      if (previous == nullptr || std::memcmp(bits, previous, sizeof area->bits[0]) != 0) {
        runCount = 0;
        // Runs of marked groups [start, end), joined across short gaps.
        auto add = [&](i32 start, i32 end) {
          if (runCount > 0 && start - static_cast<i32>(runs[runCount - 1].bytes) <= gapGroups) {
            runs[runCount - 1].bytes = static_cast<u32>(end);
          } else {
            runs[runCount++] = {static_cast<u32>(start), static_cast<u32>(end)};
          }
        };
        i32 open = -1;
        for (i32 w = 0; w < StaleWordsPerRow; ++w) {
          const u64 word = bits[w];
          i32 pos = 0;
          while (pos < 64) {
            if (open < 0) {
              const u64 rest = word & (~0ull << pos);
              if (rest == 0) break;
              pos = __builtin_ctzll(rest);
              open = w * 64 + pos;
            }
            const u64 gaps = ~word & (~0ull << pos);
            if (gaps == 0) break;
            pos = __builtin_ctzll(gaps);
            add(open, w * 64 + pos);
            open = -1;
          }
        }
        if (open >= 0) add(open, StaleWordsPerRow * 64);
        // Groups to byte spans, cut to the row.
        i32 kept = 0;
        for (i32 k = 0; k < runCount; ++k) {
          const std::size_t from = static_cast<std::size_t>(runs[k].from << StaleGroupShift) * bpp;
          const std::size_t to =
              static_cast<std::size_t>(std::min(static_cast<i32>(runs[k].bytes << StaleGroupShift), columns)) * bpp;
          if (to > from) runs[kept++] = {static_cast<u32>(from), static_cast<u32>(to - from)};
        }
        runCount = kept;
        previous = bits;
      }
      u8* dst = target + static_cast<std::size_t>(y) * targetPitch;
      const u8* src = background + static_cast<std::size_t>(y) * rowBytes;
      for (i32 k = 0; k < runCount; ++k) std::memcpy(dst + runs[k].from, src + runs[k].from, runs[k].bytes);
    }
  }
  if (area->top <= area->bottom) {
    std::memset(area->bits[area->top], 0, sizeof area->bits[0] * static_cast<std::size_t>(area->bottom - area->top + 1));
  }
  area->top = StaleMaxRows;
  area->bottom = -1;
  area->whole = 0;
}

// Asks for the render-target rows under an instance's frame ahead of its draw: the rows of
// one sprite lie a screen row apart, too far apart for the machine to guess.
void PrefetchUnder(const SpriteInstance& instance) {
  Rect r;
  if (Screen.renderTarget == nullptr || !GetInstanceFrameRect(&instance, &r)) return;
  const i32 left = std::max(r.left, 0);
  const i32 right = std::min(r.right, static_cast<i32>(Screen.width));
  const i32 top = std::max(r.top, 0);
  const i32 bottom = std::min(r.bottom, static_cast<i32>(Screen.height));
  if (left >= right || top >= bottom) return;
  const std::size_t from = static_cast<std::size_t>(left) * Screen.bytesPerPixel;
  const std::size_t to = static_cast<std::size_t>(right) * Screen.bytesPerPixel;
  for (i32 y = top; y < bottom; ++y) {
    const u8* row = Screen.renderTarget + static_cast<std::size_t>(y) * Screen.pitch;
    for (std::size_t b = from; b < to; b += 64) __builtin_prefetch(row + b, 1);
    __builtin_prefetch(row + to - 1, 1);
  }
}

void DrawPass(u32 pass) {
  for (i32 i = 0; i < DrawOrderCount; ++i) {
    if (pass == 0 && i + 1 < DrawOrderCount) PrefetchUnder(SpriteInstances[DrawOrder[i + 1].index]);
    DrawSpriteInstance(&SpriteInstances[DrawOrder[i].index], pass);
  }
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
    return;
  }
  list.rects[list.count++] = *rect;
}

void MarkLayerDrawn(const Rect* rect) { MarkStale(&LayerStale, rect->left, rect->top, rect->right, rect->bottom); }

void RepairLayer() {
  if (LayerStale.whole || LayerStale.top <= LayerStale.bottom) RepairStale(&LayerStale, Screen.layer, BufferPitch());
}

void RestoreBackgroundRect(const u8* background, u8* target, i32 left, i32 top, i32 right, i32 bottom) {
  CopyRect(background, BufferPitch(), target, Screen.pitch, left, top, right, bottom);
}

void CopyRectBetweenBuffers(const u8* source, u8* destination, i32 left, i32 top, i32 right, i32 bottom) {
  CopyRect(source, BufferPitch(), destination, BufferPitch(), left, top, right, bottom);
}

void RestoreBackgrounds() {
  FlipRectList& list = FlipRectRing[FlipRingIndex];
  for (i32 i = 0; i < list.count; ++i) {
    const Rect& r = list.rects[i];
    MarkStale(&BackBufferStale, r.left, r.top, r.right, r.bottom);
  }
  RepairStale(&BackBufferStale, Screen.renderTarget, Screen.pitch);
  list.count = 0;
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
  // One 64-bit key per visible instance: the depth (offset to sort signed values) above the
  // reversed index, so that a plain ascending sort gives the order of CompareDrawOrder.
  static u64 keys[SpriteInstanceCount];
  i32 count = 0;
  for (i32 i = 0; i < SpriteInstanceCount; ++i) {
    const i32 depth = SpriteInstances[i].depth;
    if (depth > 0) {
      keys[count++] = (static_cast<u64>(static_cast<u32>(depth) ^ 0x80000000u) << 32) |
                      static_cast<u32>(SpriteInstanceCount - 1 - i);
    }
  }
  std::sort(keys, keys + count);
  for (i32 n = 0; n < count; ++n) {
    const u64 key = keys[n];
    DrawOrder[n] = {SpriteInstanceCount - 1 - static_cast<i32>(key & 0xFFFFFFFFu),
                    static_cast<i32>(static_cast<u32>(key >> 32) ^ 0x80000000u)};
  }
  DrawOrderCount = count;
}

void ComposeLockedFrame() {
  Screen.renderTarget = Screen.framePixels;
  RepairLayer();
  if (ScreenShakeOffset.dx != 0 || ScreenShakeOffset.dy != 0) {
    FullRedrawCountdown = RingSize();
    // The whole back buffer is rewritten from the layer below, so only the list starts again.
    FlipRectRing[FlipRingIndex].count = 0;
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
