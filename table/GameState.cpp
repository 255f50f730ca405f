#include "table/GameState.h"

u32 AttractMode;
u32 ResumedGame;
u32 Level;
i32 BallsLeft;
u32 Stage;
u32 SubLevel;
u32 GameEnded;
u32 Background;
f32 ShieldEnergy[ShieldCount];
u32 FreezeTime;
u32 BonusTimers[BonusTimerCount];
u32 Score;
u32 PendingBonus;
u32 PlayDelayMs;
