// The per-tick update of the enemy units: the freeze capsule, the level script, the level
// time, and for every live unit its colour wobble, delayed damage, fire cooldown, fly-in,
// motion, projection, animation, sprite frame, the eye boss's hatches and the placement of
// its sprite instance.
#pragma once

#include "core/Types.h"
#include "enemies/UnitTypes.h"

namespace UnitTuning {
inline constexpr f32 DepthRowNearY = 156.172f;   // view-space y bounds of the depth rows
inline constexpr f32 DepthRowFarY = 2612.782f;
inline constexpr i32 AttackDepthBoost = 10;
inline constexpr u32 FireCooldownMs = 250;
inline constexpr u32 DefaultFrameMs = 50;
inline constexpr f32 DepthTestFromY = 1600.0f;  // units lower on the table are depth-tested
inline constexpr i32 BallPairDepthShift = -300;
inline constexpr u32 EyeFrameMs = 70;
inline constexpr u32 EyeReappearMs = 1000;
inline constexpr u32 UncountedLevelTimeMs = 10000000;
inline constexpr u32 LevelTimeAlarmMs = 10000;
inline constexpr u32 LevelTimeAlarmSound = 30;
inline constexpr i32 EyeTurnUnits = 5;  // the eyes that take turns are units 0..4
}  // namespace UnitTuning

// The eye boss's shared state: all eyes locked open, the time the eye whose turn it is has
// waited, and which unit (0..4) that is.
extern u32 EyeAllOpen;
extern u32 EyeTurnMs;
extern u32 EyeTurn;

void UpdateUnits();
// One step of an animation range by the frame's FrameMs: 1 while the range keeps playing, 0
// when it has ended (ended = 1).
i32 StepAnimation(u32* timerMs, u32* repeat, i32* frame, u32* backward, const AnimationRange* range, u32* ended);
void PickCustomSequenceFrame(UnitRecord* unit);
i32 AllType76UnitsReady();
