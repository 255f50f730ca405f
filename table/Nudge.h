// Nudging the table: a nudge from the left, the right or below kicks the balls that lie
// against a wall on that side, by an amount that falls off with the ball's height above the
// bottom of the table, and jolts a virtual table offset that springs back; with the Display
// Nudge option that offset shakes the picture by up to 4 pixels.
#pragma once

#include "core/Types.h"

struct TableNudgeStateRecord {
  f32 offsetX;  // table offset in pixels
  f32 offsetY;
  f32 speedX;  // pixels per millisecond
  f32 speedY;
  i32 outwardX;  // 1 while the offset moves out after a nudge, 0 while it springs back
  i32 outwardY;
  i32 prevLeft;  // the nudge controls of the previous frame
  i32 prevRight;
  i32 prevUp;
};
extern TableNudgeStateRecord TableNudgeState;

inline constexpr f32 NudgeJolt = 1.0f;
inline constexpr f32 NudgeOutwardSpeed = 0.3f;
inline constexpr f32 NudgeLimit = 6.45f;
inline constexpr f32 NudgeReturnSpeed = 0.15f;
inline constexpr f32 NudgeStopSpeed = 0.001f;
inline constexpr i32 NudgeShakeLimit = 4;
inline constexpr u32 NudgeSound = 5;

// Once per play frame before the sub-steps: edges of the three nudge controls, the offset's
// run and the screen shake.
void UpdateNudge();
// The silent kick from below: a ball entering the drain, a shot draining a shield.
void NudgeUpAll();
// The kick for a ball: 0 while it waits on a delaying surface, else NUDGESPEED falling off
// linearly to 0 at MAXNUDGEDISTANCE rows above the map's bottom edge.
f32 ComputeNudgeForce(i32 flag, i32 ball);
// A blocked cell 2 or 4 pixels below, left of or right of the ball; shots-only cells 2 or 4
// below. Each probes the mirrored table for a ball of the upper zone.
u32 IsBallNearWallBelow(i32 layer, i32 x, i32 y);
u32 IsBallNearWallLeft(i32 layer, i32 x, i32 y);
u32 IsBallNearWallRight(i32 layer, i32 x, i32 y);
u32 HasSurface31Below(i32 layer, i32 x, i32 y);
