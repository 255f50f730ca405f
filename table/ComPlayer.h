// The computer's flipper player of the demonstration game: once per play frame it decides
// the two flipper buttons, flipping at balls that settle in a flipper's zone and flicking
// at enemy shots coming down low at a flipper, with press and release times stretched by a
// random jitter. Also the flipper-zone queries the enemy shots use.
#pragma once

#include "core/Types.h"

struct ComPlayerState {
  u32 ActiveLeft;  // a press sequence runs on that side
  u32 ActiveRight;
  u32 TargetShotLeft;  // the shot the sequence answers; 50 or more for a ball sequence
  u32 TargetShotRight;
  u32 Press1Left;  // ms spent in each phase of the sequence
  u32 Press1Right;
  u32 Release1Left;
  u32 Release1Right;
  u32 Press2Left;
  u32 Press2Right;
  u32 Release2Left;
  u32 Release2Right;
};

inline constexpr u32 ComPlayerCount = 2;
extern ComPlayerState ComPlayers[ComPlayerCount];

// One frame of player p (only player 0 drives the flippers; nothing for p above 1).
void ComFlipperTick(u32 player);
// t stretched by up to AIRANDOMK per cent, one draw of the game generator.
u32 JitterDelay(u32 t);
// The first flipper 0..3 without a geometry source whose box holds the point; -1 none or
// in the mirrored upper half.
i32 FindFlipperZoneAt(f32 x, f32 y);
// The same with each box grown by 4 pixels left and right and 20 above and below.
i32 FindFlipperZoneNear(f32 x, f32 y);
