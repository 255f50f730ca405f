// What the shell calls in parts of the game that are not built yet: stand-ins under the
// names those parts will give them. Each does nothing (a loader reports success, a query
// reports "no"), holds only what the shell itself reads, and goes away when its owner
// exists.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"
#include "table/Ball.h"

// ---- Game state and game flow ----------------------------------------------------------

void ResetTableForNewGame();
void EnterIdleState();
void BallDrained(i32 ball);
u32 UpdateDrainTimer(i32 ball);  // 1 when the ball has drained
void BallRulesTick(BodyState* balls);

// ---- Menus and commands ------------------------------------------------------------------
// The game flow the commands start and end games with. Each
// stand-in records its calls (in MenuStandInCalls) so the command tests can check them.

void NewGame();
i32 ContinueGame();
i32 StartAtStage(i32 stage);
void EndGame(i32 won);

enum MenuStandInCall : u32 {
  CallNewGame,
  CallContinueGame,
  CallStartAtStage,
  CallEndGame,
  MenuStandInCallKinds
};
inline constexpr u32 MenuStandInLogSize = 64;
struct MenuStandInRecord {
  u32 count[MenuStandInCallKinds];
  u32 order[MenuStandInLogSize];  // the calls in order (the first MenuStandInLogSize)
  u32 orderCount;
  i32 startStage;          // StartAtStage's argument
  i32 endGameWon;          // EndGame's argument
  u32 mainMenuAtNewGame;   // MainMenuShown when NewGame was called
};
extern MenuStandInRecord MenuStandInCalls;
void ResetMenuStandIns();
