// The table soak: many balls launched in turn from both launchers onto the headless table,
// played with a simple flipping rule, each for 30 simulated seconds or until it drains,
// while every sub-step is checked for the faults a player would notice: a ball that is not
// a number, a ball left inside a wall beside free table, a plain wall that adds energy.
#pragma once

#include "core/Types.h"
#include "table/Flipper.h"

inline constexpr f64 SoakLaunchMs = 30000.0;    // each launch runs this long at most
inline constexpr f64 SoakLaneClearMs = 3000.0;  // a launch should leave its lane this soon
inline constexpr f64 SoakStuckMs = 5000.0;      // a ball still this long is stuck
inline constexpr f32 SoakStillPixels = 2.0f;    // how far a still ball may wander
inline constexpr f32 SoakFlipUpY = 1600.0f;     // a flip counts as up when the ball rises above this
inline constexpr f64 SoakFlipUpMs = 2000.0;     // ... within this time of the press
// The flipping rule, one per button, played as a player would: press when a ball comes near
// the lower bat's tip, hold, then let go and wait before the next press. A slow ball coming
// down over the lower bat, or one that settles on one of the button's bats, is caught: the
// button is held until the ball lies still in the lower flipper's cradle, then let go, and
// the ball is flipped as it rolls down to the tip (a flip from the cradle).
inline constexpr i32 SoakFlipHoldSteps = 40;
inline constexpr i32 SoakFlipRestSteps = 15;
inline constexpr f32 SoakSettleSpeed = 0.3f;   // a ball slower than this is settling
inline constexpr i32 SoakSettleSteps = 30;     // ... and settled after this many sub-steps
inline constexpr i32 SoakCatchSteps = 450;     // a catch or a drop gives up after this many
inline constexpr f32 SoakCatchSpeed = 3.0f;    // a ball coming down over a bat slower than this is caught

struct SoakSideFigures {
  u32 launches;
  u32 drains;
  u32 laneClears;  // launches out of their lane within SoakLaneClearMs
  u32 flips;        // every press of the rule
  u32 cradleFlips;  // presses that flip a ball let go from the cradle
  u32 cradleFlipsUp;  // ... that sent it above SoakFlipUpY within SoakFlipUpMs
  u32 stuck;       // launches with a ball still for SoakStuckMs outside the cradles
  u32 nan;
  u32 blockedEndings;
  u32 wallEnergyGains;
  u64 subSteps;
  f32 maxSpeed;
};

// Where a stuck ball stood still: its place, the surface under it and the flippers' phases.
inline constexpr u32 SoakStuckSpotCount = 256;  // the first this many are kept
struct SoakStuckSpot {
  f32 x;
  f32 y;
  i32 kind;
  i32 phase[FlipperCount];
};

struct SoakFigures {
  SoakSideFigures side[2];  // by launcher: 0 right, 1 left
  u64 subSteps;
  u64 randomDraws;
  u32 launches;
  u32 drains;
  u32 laneClears;
  u32 flips;
  u32 cradleFlips;
  u32 cradleFlipsUp;
  u32 stuck;
  u32 nan;
  u32 blockedEndings;
  u32 wallEnergyGains;
  f32 maxSpeed;
  u32 pressTapeOk;
  SoakStuckSpot stuckSpots[SoakStuckSpotCount];
  u32 stuckSpotCount;
};

// Presses each lower flipper from rest for 20 sub-steps and compares the phases and the top
// hold with the flipper's press: 2, 4, ..., 26, then 29 for four sub-steps while the hold
// runs 15, 8, 1, -6, then 28. Leaves the flippers at rest; 1 when both match.
u32 CheckFlipperPressTape();

// Runs the soak on the table the harness holds (loaded or the fixture): the press tape
// first, then balls launches with the generator seeded by seed. Ball 0 alone is in play.
void RunTableSoak(u32 balls, u32 seed, SoakFigures* figures);
// 1 when the soak found no fault: no ball not a number, no blocked ending, no energy gained
// on a plain wall, and the press tape as it should be.
u32 SoakPassed(const SoakFigures* figures);

// Shares and rates of the figures, 0 where nothing was counted.
f64 SoakLaneClearShare(const SoakFigures* figures);
f64 SoakFlipsUpShare(const SoakFigures* figures);  // of the flips from the cradle
f64 SoakDrainsPerMinute(const SoakFigures* figures);
