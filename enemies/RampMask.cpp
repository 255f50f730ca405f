#include "enemies/RampMask.h"

#include <cmath>
#include <cstring>

#include "core/MathUtil.h"
#include "enemies/UnitTypes.h"
#include "table/Ball.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/Surface.h"

namespace {

// Half widths of the disc's rows 0..31 (-1 for an empty row), built on first use from a
// quadrant stencil of radius 30.
struct RampDisc {
  i32 halfWidth[32];
};

const RampDisc& Disc() {
  static const RampDisc disc = [] {
    RampDisc d{};
    for (i32 i = 0; i < 32; ++i) {
      d.halfWidth[i] = -1;
      for (i32 j = 0; j < 32; ++j) {
        if (i * i + j * j < RampDiscRadiusSquared) d.halfWidth[i] = j + 1;
      }
    }
    return d;
  }();
  return disc;
}

bool IsRampUnit(const UnitRecord* unit) { return IsLiveUnit(unit) && unit->type == TypeRampDefender; }

}  // namespace

void ClearRampMask() {
  if (RampMask.pixels == nullptr) return;
  std::memset(RampMask.pixels, 0, static_cast<size_t>(RampMask.width) * RampMask.height);
}

void FillMaskSpan(ScreenPicture* mask, i32 x, i32 length, i32 y, u8 value) {
  if (mask->pixels == nullptr || y < 0 || static_cast<u32>(y) >= mask->height || length <= 0) return;
  const i64 left = x < 0 ? 0 : x;
  const i64 end = static_cast<i64>(x) + length;
  const i64 right = end < static_cast<i64>(mask->width) ? end : static_cast<i64>(mask->width);
  if (left >= right) return;
  std::memset(mask->pixels + static_cast<size_t>(y) * mask->width + left, value, static_cast<size_t>(right - left));
}

void StampRampDisc(i32 cx, i32 cy) {
  if (RampMask.pixels == nullptr) return;
  const i64 w = RampMask.width;
  const i64 h = RampMask.height;
  if (cx < -RampDiscRadius || cy < -RampDiscRadius || cx > w + RampDiscRadius || cy > h + RampDiscRadius) return;
  const RampDisc& disc = Disc();
  for (i32 i = 0; i < 32; ++i) {
    const i32 half = disc.halfWidth[i];
    if (half < 0) continue;
    FillMaskSpan(&RampMask, cx - half, 2 * half, cy - i, RampSurfaceKind);
    FillMaskSpan(&RampMask, cx - half, 2 * half, cy + i, RampSurfaceKind);
  }
}

void DrawRampLink(f32 x0, f32 y0, f32 x1, f32 y1) {
  if (RampMask.width != SurfaceMap.width || RampMask.height != SurfaceMap.height) return;
  const f32 dx = x1 - x0;
  const f32 dy = y1 - y0;
  const f64 length = std::sqrt(static_cast<f64>(dx) * dx + static_cast<f64>(dy) * dy);
  if (!std::isfinite(length)) return;
  const i32 n = TruncToI32(length / RampDiscRadius + 3.0);
  const f32 sx = dx / static_cast<f32>(n);
  const f32 sy = dy / static_cast<f32>(n);
  f32 px = x0;
  f32 py = y0;
  for (i32 k = 1; k <= n - 2; ++k) {
    px += sx;
    py += sy;
    StampRampDisc(TruncToI32(px + 0.5), TruncToI32(py + 0.5));
  }
}

void DrawRampMask() {
  ClearRampMask();
  for (i32 i = 0; i < UnitCount; ++i) {
    const UnitRecord* a = &Units[i];
    if (!IsRampUnit(a)) continue;
    const f32 ax = a->x + a->displayX;
    const f32 ay = a->y + a->displayY;
    StampRampDisc(TruncToI32(ax + 0.5), TruncToI32(ay + 0.5));
    for (i32 j = i + 1; j < UnitCount; ++j) {
      const UnitRecord* b = &Units[j];
      if (!IsRampUnit(b)) continue;
      const f32 bx = b->x + b->displayX;
      const f32 by = b->y + b->displayY;
      if ((bx - ax) * (bx - ax) + (by - ay) * (by - ay) < RampLinkDistanceSquared) DrawRampLink(ax, ay, bx, by);
    }
  }
}
