#include "table/Nudge.h"

#include <cmath>

#include "graphics/FrameComposition.h"
#include "shell/FrameClock.h"
#include "shell/PlayerControls.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/CollisionMap.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"
#include "ui/SaveData.h"

TableNudgeStateRecord TableNudgeState;

namespace {

constexpr f32 SideKickMultiplier = 1.0f;
constexpr f32 UpKickMultiplier = 1.0f;

// Runs a probe of two cells, mirrored for a ball of the upper zone.
template <typename Probe>
u32 ProbeMirrored(i32 y, Probe probe) {
  const u32 mirrored = y < 0 ? 1u : 0u;
  const u32 saved = MirroredZone;
  if (mirrored) MirroredZone = 1;
  const u32 result = probe(mirrored ? -y : y) ? 1u : 0u;
  if (mirrored) MirroredZone = saved;
  return result;
}

bool Blocked(i32 layer, i32 x, i32 y) { return !IsMapCellFree(layer, x, y); }

i32 BallX(const BodyState& b) { return static_cast<i32>(b.x); }
i32 BallY(const BodyState& b) { return static_cast<i32>(b.y); }

// One nudge axis after a frame's movement: out to the limit, then back to 0 and rest.
void RunAxis(f32* offset, f32* speed, i32* outward) {
  if (*outward) {
    if (*offset > NudgeLimit) {
      *offset = NudgeLimit;
      *outward = 0;
      *speed = -NudgeReturnSpeed;
    } else if (*offset < -NudgeLimit) {
      *offset = -NudgeLimit;
      *outward = 0;
      *speed = NudgeReturnSpeed;
    }
    return;
  }
  if (*speed < -NudgeStopSpeed && *offset < 0.0f) {
    *offset = 0.0f;
    *speed = 0.0f;
  } else if (*speed > NudgeStopSpeed && *offset > 0.0f) {
    *offset = 0.0f;
    *speed = 0.0f;
  }
}

i32 ShakeOf(f32 offset) {
  const f64 v = -std::trunc(static_cast<f64>(offset) + 0.5);
  if (v > NudgeShakeLimit) return NudgeShakeLimit;
  if (v < -NudgeShakeLimit) return -NudgeShakeLimit;
  return static_cast<i32>(v);
}

}  // namespace

u32 IsBallNearWallBelow(i32 layer, i32 x, i32 y) {
  return ProbeMirrored(y, [&](i32 py) { return Blocked(layer, x, py + 2) || Blocked(layer, x, py + 4); });
}

u32 IsBallNearWallLeft(i32 layer, i32 x, i32 y) {
  return ProbeMirrored(y, [&](i32 py) { return Blocked(layer, x - 2, py) || Blocked(layer, x - 4, py); });
}

u32 IsBallNearWallRight(i32 layer, i32 x, i32 y) {
  return ProbeMirrored(y, [&](i32 py) { return Blocked(layer, x + 2, py) || Blocked(layer, x + 4, py); });
}

u32 HasSurface31Below(i32 layer, i32 x, i32 y) {
  return ProbeMirrored(y, [&](i32 py) {
    return GetSurfaceAt(layer, x, py + 2) == SurfaceShotsOnly || GetSurfaceAt(layer, x, py + 4) == SurfaceShotsOnly;
  });
}

f32 ComputeNudgeForce(i32, i32 ball) {
  if (static_cast<u32>(ball) >= static_cast<u32>(BallCount)) return 0.0f;
  const BodyState& b = Balls[ball];
  if (b.holdSteps != 0) return 0.0f;
  const f32 d = std::fabs(static_cast<f32>(SurfaceMap.height) - std::trunc(b.y));
  const f32 range = PhysicsConstants.MAXNUDGEDISTANCE;
  if (!(d <= range)) return 0.0f;
  return PhysicsConstants.NUDGESPEED * (1.0f - d / range);
}

namespace {

using WallProbe = u32 (*)(i32 layer, i32 x, i32 y);

// One nudge from a side: its sound, the jolt of the table offset on that axis, and the kick
// (sign +1 toward larger x or y) of every active ball against a wall on that side, plus, for
// the side nudges, of every ball standing on shots-only cells.
void NudgeFrom(f32 soundX, f32 sign, bool vertical, WallProbe wall) {
  TableNudgeStateRecord& n = TableNudgeState;
  PlaySoundAt(NudgeSound, soundX, 0.0f, 0, 1, 0);
  f32* speed = vertical ? &n.speedY : &n.speedX;
  f32* offset = vertical ? &n.offsetY : &n.offsetX;
  *speed = sign * NudgeOutwardSpeed;
  *offset += sign * NudgeJolt;
  (vertical ? n.outwardY : n.outwardX) = 1;
  const f32 multi = PhysicsConstants.NUDGEMULTI;
  for (i32 i = 0; i < BallCount; ++i) {
    BodyState& b = Balls[i];
    if (!b.active) continue;
    CurrentBody = i;
    const f32 f = ComputeNudgeForce(0, i);
    f32* v = vertical ? &b.vy : &b.vx;
    if (!vertical && HasSurface31Below(b.layer, BallX(b), BallY(b))) *v += sign * f * multi * SideKickMultiplier;
    if (wall(b.layer, BallX(b), BallY(b))) *v += sign * f * multi;
  }
}

}  // namespace

void UpdateNudge() {
  TableNudgeStateRecord& n = TableNudgeState;
  if (NudgeLeftHeld && !n.prevLeft) NudgeFrom(412.0f, 1.0f, false, IsBallNearWallLeft);
  if (NudgeRightHeld && !n.prevRight) NudgeFrom(612.0f, -1.0f, false, IsBallNearWallRight);
  if (NudgeUpHeld && !n.prevUp) NudgeFrom(512.0f, -1.0f, true, IsBallNearWallBelow);
  n.prevLeft = NudgeLeftHeld ? 1 : 0;
  n.prevRight = NudgeRightHeld ? 1 : 0;
  n.prevUp = NudgeUpHeld ? 1 : 0;
  const f32 dt = static_cast<f32>(GameClock.FrameDeltaMs);
  n.offsetX += dt * n.speedX;
  n.offsetY += dt * n.speedY;
  RunAxis(&n.offsetX, &n.speedX, &n.outwardX);
  RunAxis(&n.offsetY, &n.speedY, &n.outwardY);
  if (GameSettings[SettingDisplayNudge]) {
    ScreenShakeOffset.dx = ShakeOf(n.offsetX);
    ScreenShakeOffset.dy = ShakeOf(n.offsetY);
  } else {
    ScreenShakeOffset.dx = 0;
    ScreenShakeOffset.dy = 0;
  }
}

void NudgeUpAll() {
  TableNudgeState.speedY = NudgeOutwardSpeed;
  TableNudgeState.outwardY = 1;
  for (i32 i = 0; i < BallCount; ++i) {
    BodyState& b = Balls[i];
    if (!b.active) continue;
    CurrentBody = i;
    if (IsBallNearWallBelow(b.layer, BallX(b), BallY(b))) {
      b.vy -= ComputeNudgeForce(0, i) * PhysicsConstants.NUDGEMULTI * UpKickMultiplier;
    }
  }
}
