#include "table/CollisionMap.h"

#include <cmath>

#include "core/MathUtil.h"
#include "core/Random.h"
#include "table/Ball.h"
#include "table/GameState.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"

namespace {

inline constexpr i32 OutsideCell = -2147483647 - 1;
inline constexpr f32 RollCacheBelowY = 1120.0f;
inline constexpr i32 RollReach = 16;
// A move is marched in at most this many parts: far more than any move across the table.
inline constexpr i64 MaxMarchParts = 20000;

struct RollCacheEntry {
  i32 valid;
  i32 x;
  i32 y;
  i32 answer;
};
RollCacheEntry RollCache[BallCount];

bool IsCurrentBallInLaunchLane() {
  return CurrentBody >= 0 && CurrentBody < BallCount && Balls[CurrentBody].launchLane != 0;
}

bool Free(i32 layer, i32 x, i32 y) { return IsMapCellFree(layer, x, y) != 0; }

f32 Length(f32 dx, f32 dy) { return static_cast<f32>(std::sqrt(static_cast<f64>(dx) * dx + static_cast<f64>(dy) * dy)); }

// Direction of a vector in the table's angle convention.
f32 DirectionOf(f32 dx, f32 dy) {
  f32 a = static_cast<f32>(Atan2F(-dy, dx));
  NormalizeAngle(&a);
  return a;
}

// The number of parts a move of this length is marched in: trunc(perPixel x length) +
// extra, bounded (a length that is not a number counts as 0).
i64 MarchParts(f32 length, f64 perPixel, i64 extra) {
  if (!(length >= 0.0f)) return extra;
  const f64 parts = std::trunc(perPixel * static_cast<f64>(length));
  return parts > static_cast<f64>(MaxMarchParts) ? MaxMarchParts + extra : static_cast<i64>(parts) + extra;
}

}  // namespace

i32 TableCell(f32 v) {
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return OutsideCell;
  return static_cast<i32>(v);
}

i32 IsPointFree(i32 layer, f32 x, f32 y) { return IsMapCellFree(layer, TableCell(x), TableCell(y)); }

i32 IsCellTypePassable(i32, i32 kind, i32 x, i32) {
  switch (kind) {
    case SurfaceOpen:
    case SurfacePassableB:
    case SurfacePassableA:
      return 1;
    case SurfaceSlingGate:
      if (IsCurrentBallInLaunchLane()) return 1;
      if (x < SlingSplitX && BonusTimers[LeftSlingTimer] > 0) return 0;
      if (x > SlingSplitX && BonusTimers[RightSlingTimer] > 0) return 0;
      return 1;
    case SurfaceLaunchStart:
      return 1;
    case SurfaceShotsOnly:
      return SteppingProjectiles ? 1 : 0;
    default:
      return 0;
  }
}

i32 IsMapCellFree(i32 layer, i32 x, i32 y) { return IsCellTypePassable(layer, GetSurfaceAt(layer, x, y), x, y); }

i32 IsMapCellMarked(i32 layer, i32 x, i32 y) {
  const i32 kind = GetSurfaceAt(layer, x, y);
  return kind == SurfaceCapsuleStopA || kind == SurfaceCapsuleStopB || kind == SurfaceCapsuleStopC ? 1 : 0;
}

i32 IsMapCellFreeOrMarked(i32 layer, i32 x, i32 y) {
  const i32 kind = GetSurfaceAt(layer, x, y);
  if (kind == SurfaceCapsuleStopA || kind == SurfaceCapsuleStopB || kind == SurfaceCapsuleStopC || kind == SurfaceShotsOnly) {
    return 1;
  }
  return IsCellTypePassable(layer, kind, x, y);
}

namespace {

// Neighbour coordinates saturate at the ends of the range rather than wrapping.
i32 Offset(i32 v, i32 d) {
  const i64 r = static_cast<i64>(v) + d;
  if (r > 2147483647) return 2147483647;
  if (r < -2147483647 - 1) return OutsideCell;
  return static_cast<i32>(r);
}

}  // namespace

i32 IsNearBlockedCell(i32 layer, i32 x, i32 y) {
  if (!Free(layer, x, y)) return 1;
  for (i32 k = 0; k < 8; ++k) {
    if (!Free(layer, Offset(x, NeighbourDx[k]), Offset(y, NeighbourDy[k]))) return 1;
  }
  return 0;
}

i32 IsNearBlockedCellAlt(i32 layer, i32 x, i32 y) { return IsNearBlockedCell(layer, x, y); }

i32 StepContourForward(i32 layer, i32* x, i32* y) {
  for (i32 k = 0; k < 8; ++k) {
    const i32 n = (k + 1) & 7;
    if (Free(layer, Offset(*x, NeighbourDx[k]), Offset(*y, NeighbourDy[k])) &&
        !Free(layer, Offset(*x, NeighbourDx[n]), Offset(*y, NeighbourDy[n]))) {
      *x = Offset(*x, NeighbourDx[n]);
      *y = Offset(*y, NeighbourDy[n]);
      return 1;
    }
  }
  return 0;
}

i32 StepContourBackward(i32 layer, i32* x, i32* y) {
  for (i32 k = 0; k < 8; ++k) {
    const i32 n = (k + 1) & 7;
    if (!Free(layer, Offset(*x, NeighbourDx[k]), Offset(*y, NeighbourDy[k])) &&
        Free(layer, Offset(*x, NeighbourDx[n]), Offset(*y, NeighbourDy[n]))) {
      *x = Offset(*x, NeighbourDx[k]);
      *y = Offset(*y, NeighbourDy[k]);
      return 1;
    }
  }
  return 0;
}

i32 EstimateSurfaceAngle(i32 layer, i32 kind, i32 x, i32 y, f32* angle) {
  i32 ok = 1;
  f32 curve[8];
  i32 cx = x;
  i32 cy = y;
  for (i32 step = 1; step <= 6; ++step) {
    if (!StepContourForward(layer, &cx, &cy)) ok = 0;
    if (step == 3) {
      curve[2] = static_cast<f32>(cx);
      curve[3] = static_cast<f32>(cy);
    }
  }
  curve[0] = static_cast<f32>(cx);
  curve[1] = static_cast<f32>(cy);
  cx = x;
  cy = y;
  for (i32 step = 1; step <= 6; ++step) {
    if (!StepContourBackward(layer, &cx, &cy)) ok = 0;
    if (step == 3) {
      curve[4] = static_cast<f32>(cx);
      curve[5] = static_cast<f32>(cy);
    }
  }
  curve[6] = static_cast<f32>(cx);
  curve[7] = static_cast<f32>(cy);
  f32 ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
  EvalBezierPoint(curve, &ax, &ay, 0.48f);
  EvalBezierPoint(curve, &bx, &by, 0.52f);
  const f32 dx = bx - ax;
  const f32 dy = by - ay;
  const f32 a = std::fabs(dx) > 0.00001f ? static_cast<f32>(AtanF(std::fabs(dy / dx))) : Pi / 2.0f;
  f32 normal;
  if (dx > 0.0f) {
    normal = dy > 0.0f ? -a - Pi / 2.0f : a - Pi / 2.0f;
  } else {
    normal = dy > 0.0f ? Pi / 2.0f + a : Pi / 2.0f - a;
  }
  normal += PickRandomSigned(static_cast<f32>(GetSurfaceRandomMult(kind)) * PhysicsConstants.RANDOMANGLE);
  NormalizeAngle(&normal);
  *angle = normal;
  return ok;
}

void FindContactPoint(i32 layer, f32 fromX, f32 fromY, f32* x1, f32* y1, f32* x2, f32* y2) {
  *x2 = *x1;
  *y2 = *y1;
  const f32 dx = *x1 - fromX;
  const f32 dy = *y1 - fromY;
  const i64 n = MarchParts(Length(dx, dy), 2.0, 2);
  const f32 sx = dx / static_cast<f32>(n);
  const f32 sy = dy / static_cast<f32>(n);
  if (IsPointFree(layer, fromX, fromY)) {
    f32 px = fromX;
    f32 py = fromY;
    f32 beforeX = fromX;  // the last marched point short of the target
    f32 beforeY = fromY;
    for (i64 i = 0; i <= n; ++i) {
      const f32 nx = px + sx;
      const f32 ny = py + sy;
      if (!IsPointFree(layer, nx, ny)) {
        *x1 = px;
        *y1 = py;
        *x2 = nx;
        *y2 = ny;
        return;
      }
      if (i + 1 < n) {
        beforeX = nx;
        beforeY = ny;
      }
      px = nx;
      py = ny;
    }
    // The marched points can round to the free side of a blocked target: the target is
    // still the contact then, and the last point short of it the free one.
    if (!IsPointFree(layer, *x1, *y1)) {
      *x1 = beforeX;
      *y1 = beforeY;
    }
    return;
  }
  // A blocked start: back against the move in small parts of a step to the first free point.
  const f32 sum = std::fabs(sx) + std::fabs(sy);
  const f32 part = sum > 0.00001f ? 0.1f / sum : 1.0f;
  for (i32 k = 1; k <= 61; ++k) {
    const f32 px = fromX - static_cast<f32>(k) * part * sx;
    const f32 py = fromY - static_cast<f32>(k) * part * sy;
    if (IsPointFree(layer, px, py)) {
      *x1 = px;
      *y1 = py;
      return;
    }
  }
}

void PushOutOfWall(const BodyState* start, BodyState* moved) {
  const i32 layer = moved->layer;
  if (IsPointFree(layer, moved->x, moved->y)) return;
  const i32 sx = TableCell(start->x);
  const i32 sy = TableCell(start->y);
  const f32 nx = moved->x + (moved->vx > 0.0f ? 1.0f : -1.0f);
  const f32 ny = moved->y + (moved->vy > 0.0f ? 1.0f : -1.0f);
  const i32 cx = TableCell(nx);
  const i32 cy = TableCell(ny);
  if (Free(layer, cx, cy) && !(cx == sx && cy == sy)) {
    moved->x = nx;
    moved->y = ny;
    return;
  }
  const i32 lx = TableCell(moved->x);
  const i32 ly = TableCell(moved->y);
  for (i32 k = 1; k <= 200; ++k) {
    for (i32 d = 0; d < 8; ++d) {
      const i32 x = Offset(lx, k * NeighbourDx[d]);
      const i32 y = Offset(ly, k * NeighbourDy[d]);
      if (x == sx && y == sy) continue;
      if (!Free(layer, x, y)) continue;
      moved->x = static_cast<f32>(x);
      moved->y = static_cast<f32>(y);
      return;
    }
  }
}

i32 FindFreeVerticalSpot(i32 layer, f32 x, f32 y, f32* outX, f32* outY) {
  const i32 cx = TableCell(x);
  for (i32 sign = 1; sign >= -1; sign -= 2) {
    for (i32 i = 1; i <= 20; ++i) {
      const f32 ty = y + static_cast<f32>(sign) * 0.5f * static_cast<f32>(i);
      if (Free(layer, cx, TableCell(ty))) {
        *outX = static_cast<f32>(cx);
        *outY = ty;
        return 1;
      }
    }
  }
  return 0;
}

i32 PushAlongAngle(BodyState* body, f32 angle) {
  if (IsPointFree(body->layer, body->x + body->vx, body->y + body->vy)) return 1;
  for (i32 side = 0; side < 2; ++side) {
    const f32 a = side == 0 ? angle : angle + Pi;
    const f32 c = static_cast<f32>(CosF(a));
    const f32 s = static_cast<f32>(SinF(a));
    for (i32 k = 1; k <= 100; ++k) {
      const f32 px = body->x + static_cast<f32>(k) * 0.1f * c;
      const f32 py = body->y - static_cast<f32>(k) * 0.1f * s;
      if (IsPointFree(body->layer, px, py)) {
        body->x = px;
        body->y = py;
        return 1;
      }
    }
  }
  return 0;
}

namespace {

bool IsFlipperCell(f32 x, f32 y) { return GetSurfaceAt(0, TableCell(x), TableCell(y)) == SurfaceFlipper; }

}  // namespace

i32 KeepOnFlipperSurface(f32* x, f32* y, f32 fromX, f32 fromY) {
  if (!IsFlipperCell(fromX, fromY + 3.0f)) return 0;
  if (IsFlipperCell(fromX, fromY)) {
    const f32 dx = *x - fromX;
    const f32 dy = *y - fromY;
    const i64 n = MarchParts(Length(dx, dy), 1.0, 3);
    const f32 sx = dx / static_cast<f32>(n);
    const f32 sy = dy / static_cast<f32>(n);
    f32 px = fromX;
    f32 py = fromY;
    for (i64 i = 0; i < 3 * n; ++i) {
      const f32 nx = px + sx;
      const f32 ny = py + sy;
      if (IsPointFree(0, nx, ny)) {
        *x = px;
        *y = py;
        return 1;
      }
      px = nx;
      py = ny;
    }
    return 0;
  }
  if (IsFlipperCell(*x, *y)) return 1;
  if (IsFlipperCell(fromX, fromY + 1.0f)) {
    *x = fromX;
    *y = fromY + 1.0f;
    return 1;
  }
  return 0;
}

namespace {

// Edges within reach: toward a side, the first column whose cells below (at the body's
// row + below) are both free, unless a blocked cell at (row + beside) comes first.
i32 RollTest(i32 layer, i32 x, i32 y, i32 beside, i32 below) {
  for (i32 side = -1; side <= 1; side += 2) {
    for (i32 k = 1; k <= RollReach; ++k) {
      const i32 cx = Offset(x, side * k);
      if (!Free(layer, cx, Offset(y, beside))) break;
      if (Free(layer, cx, Offset(y, below)) && Free(layer, Offset(cx, side), Offset(y, below))) return side;
    }
  }
  return 0;
}

}  // namespace

i32 FindRollDirection(i32 layer, i32 x, i32 y) {
  RollCacheEntry* cache = CurrentBody >= 0 && CurrentBody < BallCount ? &RollCache[CurrentBody] : nullptr;
  if (cache && cache->valid && static_cast<f32>(y) > RollCacheBelowY && cache->x == x && cache->y == y) return cache->answer;
  const i32 answer = RollTest(layer, x, y, -1, 1);
  if (cache) *cache = RollCacheEntry{1, x, y, answer};
  return answer;
}

void ResetRollDirectionCache() {
  for (RollCacheEntry& e : RollCache) e = RollCacheEntry{};
}

i32 FindRollDirectionUncached(i32 layer, i32 x, i32 y) { return RollTest(layer, x, y, 1, -1); }

f32 ChooseSlideAngle(f32 a, f32 normal) {
  f32 low = normal - Pi / 2.0f;
  f32 high = normal + Pi / 2.0f;
  NormalizeAngle(&low);
  NormalizeAngle(&high);
  const f32 t = GetAngleDistance(a, high) < GetAngleDistance(a, low) ? high : low;
  return GetAngleDistance(a, normal) >= GetAngleDistance(t, normal) ? t : a;
}

i32 ReflectAroundContact(const BodyState* start, BodyState* moved, f32 fallbackNormal) {
  const f32 dx = moved->x - start->x;
  const f32 dy = moved->y - start->y;
  const f32 r = Length(dx, dy);
  const f32 a = DirectionOf(dx, dy);
  const f32 s = Length(moved->vx, moved->vy);
  for (i32 k = 1; k <= 10; ++k) {
    for (i32 side = 1; side >= -1; side -= 2) {
      const f32 b = a + static_cast<f32>(side * 3 * k) * (Pi / 180.0f);
      const f32 px = start->x + r * static_cast<f32>(CosF(b));
      const f32 py = start->y - r * static_cast<f32>(SinF(b));
      if (!IsPointFree(moved->layer, px, py)) continue;
      moved->x = px;
      moved->y = py;
      f32 normal = 0.0f;
      if (!EstimateSurfaceAngle(moved->layer, 0, TableCell(px), TableCell(py), &normal)) normal = fallbackNormal;
      const f32 c = ChooseSlideAngle(a, normal);
      moved->vx = s * static_cast<f32>(CosF(c));
      moved->vy = -s * static_cast<f32>(SinF(c));
      return 1;
    }
  }
  return 0;
}

i32 ClampBodyEnergy(const BodyState* start, BodyState* moved) {
  const f32 g = start->planeG;
  const f32 es = 0.5f * (start->vx * start->vx + start->vy * start->vy) + (3000.0f - start->y) * g;
  const f32 el = 0.5f * (moved->vx * moved->vx + moved->vy * moved->vy) + (3000.0f - moved->y) * g;
  if (el <= es) return 1;
  const f32 radicand = 2.0f * (es - (3000.0f - moved->y) * g);
  const f32 speed = Length(moved->vx, moved->vy);
  if (radicand < 0.0f || speed <= 0.00001f) return 0;
  const f32 scale = static_cast<f32>(SqrtF(radicand)) / speed;
  moved->vx *= scale;
  moved->vy *= scale;
  return 0;
}

void DampVelocityToEnergy(f32* vx, f32* vy, f32 energy) {
  for (i32 i = 0; i < 50; ++i) {
    *vx *= 0.99f;
    *vy *= 0.99f;
    if (!(*vx * *vx + *vy * *vy >= 2.0f * energy)) break;
  }
}

i32 HasFreeNeighbourCell(i32 layer, i32 x, i32 y) {
  if (Free(layer, x, y)) return 1;
  for (i32 k = 0; k < 8; ++k) {
    if (Free(layer, Offset(x, NeighbourDx[k]), Offset(y, NeighbourDy[k]))) return 1;
  }
  return 0;
}

i32 HasNeighbourOfKind(i32 layer, i32 x, i32 y) {
  for (i32 k = 0; k < 8; ++k) {
    if (GetSurfaceAt(layer, Offset(x, NeighbourDx[k]), Offset(y, NeighbourDy[k])) == SurfaceBumper) return 1;
  }
  return 0;
}

i32 IsBesideKindAtDistance3(i32 layer, i32 x, i32 y) {
  bool open = false;
  bool launch = false;
  for (i32 k = 0; k < 8; ++k) {
    const i32 kind = GetSurfaceAt(layer, Offset(x, 3 * NeighbourDx[k]), Offset(y, 3 * NeighbourDy[k]));
    open = open || kind == SurfaceOpen;
    launch = launch || kind == SurfaceLaunchStart;
  }
  return open && launch ? 1 : 0;
}

i32 ProbeFreeAround(i32, i32, i32) { return 0; }

i32 MarchToBlockedPoint(i32 layer, f32 x0, f32 y0, f32 x1, f32 y1, f32* outX, f32* outY) {
  const f32 length = Length(x1 - x0, y1 - y0);
  if (!(length >= 2.0f)) return 0;
  const i64 n = MarchParts(length, 1.0, 0);
  for (i64 i = 0; i <= n; ++i) {
    const f32 t = static_cast<f32>(i) / static_cast<f32>(n);
    const f32 px = x0 + (x1 - x0) * t;
    const f32 py = y0 + (y1 - y0) * t;
    if (!IsPointFree(layer, px, py)) {
      *outX = px;
      *outY = py;
      return 1;
    }
  }
  return 0;
}

i32 FindFreeAngle(i32 layer, f32 x, f32 y, f32 angle, f32 distance, f32* outAngle) {
  for (i32 d = 0; d <= 179; ++d) {
    for (i32 side = 1; side >= -1; side -= 2) {
      if (d == 0 && side < 0) continue;
      f32 a = angle + static_cast<f32>(side * d) * (Pi / 180.0f);
      NormalizeAngle(&a);
      if (IsPointFree(layer, x + distance * static_cast<f32>(CosF(a)), y - distance * static_cast<f32>(SinF(a)))) {
        *outAngle = a;
        return 1;
      }
    }
  }
  return 0;
}
