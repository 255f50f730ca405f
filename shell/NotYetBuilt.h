// What the shell calls in parts of the game that are not built yet: minimal stand-ins
// under the names those parts will give them. Each does nothing (or holds only what the
// shell itself reads) and goes away when its owner exists.
#pragma once

#include "core/Types.h"

// ---- The table's moving bodies ---------------------------------------------------------

// The fields of one moving body that the frame step reads and writes: position, previous
// position, speed in table pixels per sub-step, the catch point of a carrying flipper, the
// carrying flipper (-1 none), the active flag, the three ball-texture rates and, for a
// body lent to an enemy shot, the shot's index and the surface kind of its last contact.
struct BodyState {
  f32 x;
  f32 y;
  f32 z;
  f32 prevX;
  f32 prevY;
  f32 vx;
  f32 vy;
  f32 catchX;
  f32 catchY;
  i32 carryFlipper;
  u32 active;
  f32 rollRateX;
  f32 rollRateY;
  f32 spinRate;
  i32 shotIndex;
  u32 surfaceKind;
};

inline constexpr i32 BallCount = 3;
inline constexpr i32 ProjectileBodyCount = 4;
extern BodyState Balls[BallCount];
extern BodyState ProjectileBodies[ProjectileBodyCount];
