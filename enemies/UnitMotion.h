// Unit motion: timed straight moves to a point (state 4) with an optional overlay path
// wobbling along them, custom paths along a closed spline relative to where they start
// (states 5 and 6, whose listed segments make the group attack), and the units' aimed shots
// at the flipper area.
#pragma once

#include "core/Types.h"
#include "enemies/UnitTypes.h"

// Built-in values of the unit motion and firing.
namespace UnitTuning {
inline constexpr f32 AimX = 510.0f;  // the centre of the lower flippers
inline constexpr f32 AimY = 1950.0f;
inline constexpr f32 ShotSpreadMin = 30.0f;   // x distance of a shot's target from AimX
inline constexpr f32 ShotSpreadRandom = 20.0f;
inline constexpr f32 UpperLeftTargetX = 330.0f;
inline constexpr f32 UpperRightTargetX = 695.0f;
inline constexpr f32 UpperTargetY = 1710.0f;
inline constexpr f32 TriggerAtStartPhase = 0.05f;
inline constexpr f32 SmallestPhase = 1e-5f;
inline constexpr f32 SmallestDuration = 0.001f;
inline constexpr f32 NearestSearchStart = 1e6f;
inline constexpr f32 BankStepSeconds = 0.02f;
inline constexpr f32 BankSpeed = 10.0f;
}  // namespace UnitTuning

// 0..15 name a level path; everything else (-1 included) means none.
inline bool IsLevelPathIndex(i32 index) { return static_cast<u32>(index) < 16u; }

void FireUnitShot(u32 projectileType, f32 x, f32 y);
void StartGroupAttack(i32 group);
void FireFromGroup(i32 group);
void StartUnitPathMove(UnitRecord* unit, f32 tx, f32 ty);
i32 StepUnitPathMove(UnitRecord* unit, f32 dt);
i32 StartUnitCustomPath(UnitRecord* unit, i32 waiting);
i32 StepUnitCustomPath(UnitRecord* unit, f32 dt);
void StepUnitMotion(UnitRecord* unit, f32 dt);
void UpdateUnitBankFrame(UnitRecord* unit, f32 dt);
void ResetUnitPathOrigins();
