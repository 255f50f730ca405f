// The game-progress block that most of the table and the enemies read: which level and
// stage the game is at, the spare balls, the shields, the score and the timers of a game.
// Members of the block that live elsewhere: the frame clock (GameClock, shell/FrameClock.h),
// the level time and capsule probability (enemies/LevelScript.h) and the energy and hit
// factors of the constants file (PhysicsConstants).
#pragma once

#include "core/Types.h"

inline constexpr i32 ShieldCount = 4;
inline constexpr f32 FullShieldEnergy = 100.0f;

extern u32 AttractMode;   // 1 while the computer plays its demonstration game
extern u32 ResumedGame;   // 1 when entered by continuing or at a chosen mission
extern u32 Level;         // current level number, from 1
extern i32 BallsLeft;     // spare balls
extern u32 Stage;         // mission 1..6; also a score multiplier
extern u32 SubLevel;      // level within the stage, from 1
extern u32 GameEnded;     // 1 after the game ended: no scoring and no physics
extern u32 Background;    // index 0..7 of the composed stage background
extern f32 ShieldEnergy[ShieldCount];  // 0..100 per flipper
extern u32 FreezeTime;    // ms of the freeze bonus

// Three bonus timers in ms. While the left or right sling timer runs, that side of the
// sling gate is solid; the ball saver and the flipper lights run on the middle one.
inline constexpr i32 BonusTimerCount = 3;
inline constexpr i32 LeftSlingTimer = 0;
inline constexpr i32 BallSaverTimer = 1;
inline constexpr i32 RightSlingTimer = 2;
extern u32 BonusTimers[BonusTimerCount];
// Start value and extension of each timer.
inline constexpr u32 BonusTimerStartMs[BonusTimerCount] = {60000, 30000, 60000};
inline constexpr u32 BonusTimerExtensionMs[BonusTimerCount] = {60000, 30000, 60000};

extern u32 Score;
extern u32 PendingBonus;  // points of the running level, paid again when it ends in time
extern u32 PlayDelayMs;   // no physics sub-step runs while above 0
inline constexpr u32 InitialPlayDelayMs = 1;  // what a new game starts with
