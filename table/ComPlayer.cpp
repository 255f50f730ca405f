#include "table/ComPlayer.h"

#include <cmath>

#include "core/MathUtil.h"
#include "core/Random.h"
#include "enemies/Projectiles.h"
#include "shell/FrameClock.h"
#include "shell/PlayerControls.h"
#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/Flipper.h"
#include "table/PhysicsConstants.h"

ComPlayerState ComPlayers[ComPlayerCount];

namespace {

constexpr u32 NoShot = 0xFFFFFFFFu;
constexpr u32 ShotTargets = static_cast<u32>(ProjectileCount);

// The fields of one side of a player.
struct Side {
  u32* active;
  u32* target;
  u32* press1;
  u32* release1;
  u32* press2;
  u32* release2;
};

Side SideOf(ComPlayerState& p, i32 left) {
  if (left) return {&p.ActiveLeft, &p.TargetShotLeft, &p.Press1Left, &p.Release1Left, &p.Press2Left, &p.Release2Left};
  return {&p.ActiveRight, &p.TargetShotRight, &p.Press1Right, &p.Release1Right, &p.Press2Right, &p.Release2Right};
}

void ResetSide(const Side& s) {
  *s.active = 0;
  *s.target = NoShot;
  *s.press1 = *s.release1 = *s.press2 = *s.release2 = 0;
}

void AddSaturated(u32* value, u32 step) { *value = step > 0xFFFFFFFFu - *value ? 0xFFFFFFFFu : *value + step; }

u32 Limit(i32 constant) { return constant > 0 ? static_cast<u32>(constant) : 0u; }

// One step of a running sequence; sets *busy and returns 1 while the button is held.
u32 StepSequence(const Side& s, u32 step, u32* busy) {
  const PhysicsConstantsRecord& k = PhysicsConstants;
  if (*s.target < ShotTargets) {
    if (!Projectiles[*s.target].active) {
      ResetSide(s);
      return 0;
    }
    *busy = 1;
    if (*s.press1 < Limit(k.AISHOTPRESSTIME)) {
      AddSaturated(s.press1, step);
      return 1;
    }
    if (*s.release1 < Limit(k.AISHOTRELEASETIME)) {
      AddSaturated(s.release1, step);
      return 0;
    }
    if (*s.press2 < Limit(k.AISHOTPRESS2TIME)) {
      AddSaturated(s.press2, step);
      return 1;
    }
    if (*s.release2 >= Limit(k.AISHOTRELEASE2TIME)) {
      ResetSide(s);
      *busy = 0;
      return 0;
    }
    AddSaturated(s.release2, step);
    return 0;
  }
  if (*s.press1 < Limit(k.AIPRESSTIME)) {
    AddSaturated(s.press1, step);
    *busy = 1;
    return 1;
  }
  if (*s.release1 >= Limit(k.AIRELEASETIME)) {
    ResetSide(s);
    return 0;
  }
  AddSaturated(s.release1, step);
  *busy = 1;
  return 0;
}

i32 FindZone(f32 x, f32 y, i32 growX, i32 growY) {
  if (y < 0.0f) return -1;
  const i32 ix = TruncToI32(x);
  const i32 iy = TruncToI32(y);
  for (i32 i = 0; i < FlipperCount; ++i) {
    const Flipper& f = Flippers[i];
    if (f.GeometrySource >= 0 && f.GeometrySource < FlipperCount) continue;
    const i64 x0 = static_cast<i64>(f.Box.x) - growX;
    const i64 y0 = static_cast<i64>(f.Box.y) - growY;
    const i64 x1 = static_cast<i64>(f.Box.x) + f.Box.w + growX;
    const i64 y1 = static_cast<i64>(f.Box.y) + f.Box.h + growY;
    if (ix >= x0 && ix < x1 && iy >= y0 && iy < y1) return i;
  }
  return -1;
}

}  // namespace

u32 JitterDelay(u32 t) {
  const i64 spread = static_cast<i64>(t) * PhysicsConstants.AIRANDOMK / 100;
  const i32 n = spread > 0x7FFFFFFF ? 0x7FFFFFFF : (spread < 0 ? 0 : static_cast<i32>(spread));
  const u32 extra = static_cast<u32>(PickRandomInt(n));
  return extra > 0xFFFFFFFFu - t ? 0xFFFFFFFFu : t + extra;
}

i32 FindFlipperZoneAt(f32 x, f32 y) { return FindZone(x, y, 0, 0); }

i32 FindFlipperZoneNear(f32 x, f32 y) { return FindZone(x, y, 4, 20); }

void ComFlipperTick(u32 player) {
  if (player >= ComPlayerCount) return;
  ComPlayerState& p = ComPlayers[player];
  u32 leftHeld = 0;
  u32 rightHeld = 0;
  u32 busyLeft = 0;
  u32 busyRight = 0;
  const Side left = SideOf(p, 1);
  const Side right = SideOf(p, 0);
  if (*left.active && StepSequence(left, JitterDelay(GameClock.FrameMs), &busyLeft)) leftHeld = 1;
  if (*right.active && StepSequence(right, JitterDelay(GameClock.FrameMs), &busyRight)) rightHeld = 1;

  // Balls settled in a flipper's zone.
  for (i32 b = 0; b < BallCount; ++b) {
    const BodyState& ball = Balls[b];
    if (!ball.active) continue;
    const i32 zone = FindFlipperZoneAt(ball.x, ball.y);
    if (zone < 0) continue;
    Flipper& f = Flippers[zone];
    u32 isLeft = f.IsLeft;
    if (f.GeometrySource >= 0) isLeft = isLeft ? 0 : 1;
    if (isLeft ? busyLeft : busyRight) continue;
    AddSaturated(&f.ComWaitMs, JitterDelay(GameClock.FrameMs));
    i32 pivotX = 0;
    i32 pivotY = 0;
    GetFlipperPivot(zone, &pivotX, &pivotY);
    if (f.ComWaitMs > Limit(PhysicsConstants.AIBEFORESHOTTIME) &&
        std::fabs(ball.x - static_cast<f32>(pivotX)) >= static_cast<f32>(PhysicsConstants.AIMINAXISDIST)) {
      f.ComWaitMs = 0;
      const Side& s = isLeft ? left : right;
      ResetSide(s);
      *s.active = 1;
    }
  }

  // Shots coming down low at a flipper.
  for (i32 fi = 0; fi < FlipperCount; ++fi) {
    const Side& s = Flippers[fi].IsLeft ? left : right;
    const u32 busy = Flippers[fi].IsLeft ? busyLeft : busyRight;
    if (*s.active || busy) continue;
    for (u32 shot = 0; shot < ShotTargets; ++shot) {
      const Projectile& pr = Projectiles[shot];
      if (!pr.active || pr.side != static_cast<u32>(fi) || !(pr.y > static_cast<f32>(PhysicsConstants.AISHOTPRESSY))) continue;
      ResetSide(s);
      *s.active = 1;
      *s.target = shot;
      break;
    }
  }

  if (player == 0) {
    LeftFlipperHeld = leftHeld;
    RightFlipperHeld = rightHeld;
  }
}
