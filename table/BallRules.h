// The ball rules: once per physics sub-step they finish a completed level, run the ball
// saver, let the balls collect bonus capsules, hit enemy units and trigger the kickers, and
// add or split balls for multi-ball; once per frame they tell the frame step which balls
// have drained. Also the small ball operations of multi-ball.
#pragma once

#include "core/Types.h"
#include "table/BodyState.h"

inline constexpr u32 DrainAfterMs = 1000;          // a ball drains after this long off the table
inline constexpr u32 CapsulePoints = 500;
inline constexpr u32 TimeBonusPerSecond = 100;
inline constexpr u32 UnlimitedLevelMs = 1000000;   // level times from here on get no time bonus
inline constexpr u32 TimeExtendLimitMs = 10000000; // the time-extend capsule adds nothing above it
inline constexpr f32 BallHitDamage = 10.0f;
inline constexpr f32 FireballHitDamage = 40.0f;
inline constexpr i32 UnitHitSweepSteps = 10;
inline constexpr f32 UnitReboundMinDistance = 1e-5f;
inline constexpr u32 ElementTriggerGapMs = 30;
inline constexpr i32 AllUnitsDamageDelayMs = 1000;  // exclusive bound of the random delays
inline constexpr f32 SplitSpacing = 1.1f;          // in radii

// The ball saver's box and guard lines.
inline constexpr i32 SaverLeft = 407;
inline constexpr i32 SaverRight = 619;
inline constexpr i32 SaverTop = 1870;
inline constexpr i32 SaverBottom = 2033;
inline constexpr f32 SaverAnchorY = 1932.0f;
inline constexpr f32 SaverTipRaise = 20.0f;
inline constexpr f32 SaverKickVy = -6.0f;
inline constexpr f32 SaverKickVx = 2.0f;
inline constexpr f32 SaverSlopeLimit = 0.1f;
inline constexpr u32 SaverSound = 0;

inline constexpr u32 SpeechGreat = 63;
inline constexpr u32 SpeechExcellent = 64;

// Bonus capsule kinds.
enum CapsuleKinds : i32 {
  CapsuleExtraBall = 0,
  CapsuleMultiBall = 1,
  CapsuleFireball = 2,
  CapsuleFullShields = 3,
  CapsuleShieldRepair = 4,
  CapsuleFreeze = 5,
  CapsuleAllUnits = 6,
  CapsuleTimeExtend = 7,
};

// The ball saver's kicks since start (read by developer tools).
extern u32 BallSaverKicks;

// Per ball: a multi-ball capsule was caught, and how many balls it still owes.
extern u32 BallSplitFlags[BallCount];
extern u32 BallsOwed[BallCount];

// 1 when ball b has been off the table (below it, or above the mirrored upper half) for
// more than a second of frame time; the first frame off the table shakes it upward.
u32 UpdateDrainTimer(u32 ball);
void BallRulesTick(BodyState* balls);
void BallSaverBarrier(BodyState* ball);
// Launches the first free ball from a random launcher; 0 when all three are in play.
i32 AddBall();
// A copy of ball b bounced the other way into the first free slot; 0 when none is free.
i32 SplitBall(u32 ball);
// Moves ball b sideways to the nearest spot that is open table and clear of the other balls.
void FindFreeBallSpot(u32 ball);
i32 IsBallSpotFree(u32 ball, f32 x, f32 y);
i32 DistanceToPoint(const BodyState* ball, f32 x, f32 y);
