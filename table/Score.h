// The player's numbers: the score with its multipliers and the pending level bonus, the
// four flipper shields with their warning states, the three bonus timers, and the
// once-per-frame pass that counts every game timer down and runs the enemy side's updates
// and the table elements' animations.
#pragma once

#include "core/Types.h"

inline constexpr f32 ShieldWarningEnergy = 45.0f;  // at or below it a shield is damaged
// The damage factor of a shot on a shield, by skill 0..2.
inline constexpr f32 ShieldDamageFactors[3] = {0.25f, 0.5f, 1.0f};
// The score and the pending bonus stop here, the largest score the save file can hold.
inline constexpr u32 ScoreLimit = 2147483647u;
inline constexpr u32 ShieldAlarmSound = 30;
inline constexpr u32 DisplaySound = 31;
inline constexpr u32 PanelRefreshEvery = 6;  // frames between two redraws of the info panels

// Counts FrameTimersTick calls; the info panels are redrawn at every 6th.
extern u32 PanelRefreshCounter;
// Set when the displays restart; the first frame while no loader runs plays the sound.
extern u32 DisplaySoundPending;

// The skill setting clamped to 0..2.
i32 CurrentSkill();

// Points reach the score only here: doubled with two or more balls in play, doubled on
// skill 1 or quadrupled on skill 2, multiplied by the stage; added to the score and, while
// the level time runs, to the pending bonus (else the pending bonus is dropped). Nothing
// after the game has ended; both stop at ScoreLimit.
void AddScore(u32 points);
// The pending bonus paid into the score.
void CollectBonus();
// Each shield's state from its energy (intact above 45, damaged above 0, destroyed), the
// alarm when a shield is first damaged or destroyed, and the flippers redrawn on a change.
void UpdateShieldGauges();
// A shot's damage on shield i, by the skill's factor, not below 0; the table shakes upward.
void DrainShield(f32 damage, u32 shield);
void ResetBonusTimers();
// The full-shields capsule: every timer extended (stopping at the largest value).
void ExtendBonusTimers();
// Each running timer counted down by ms, to 0 at the least.
void TickBonusTimers(u32 ms);
// Once per play frame and once per main-menu frame.
void FrameTimersTick();
