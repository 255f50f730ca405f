// Stand-ins for parts of the game not built yet (see NotYetBuilt.h): each does nothing,
// loaders report success and queries report "no".
#include "shell/NotYetBuilt.h"

#include "shell/UiScreenFlags.h"
#include "table/GameState.h"
#include "table/TableElement.h"
#include "ui/SaveData.h"

// Game flow.
void ResetTableForNewGame() {}
void EnterIdleState() {}
void BallDrained(i32) {}
u32 UpdateDrainTimer(i32) { return 0; }
void BallRulesTick(BodyState*) {}

// ---- Menus and commands ----------------------------------------------------------------

MenuStandInRecord MenuStandInCalls;

namespace {
void RecordMenuCall(MenuStandInCall call) {
  MenuStandInCalls.count[call] += 1;
  if (MenuStandInCalls.orderCount < MenuStandInLogSize) MenuStandInCalls.order[MenuStandInCalls.orderCount++] = call;
}
}  // namespace

void ResetMenuStandIns() {
  MenuStandInCalls = MenuStandInRecord{};
  ResumedGame = 0;
  Level = 0;
  Stage = 0;
  SubLevel = 0;
  Score = 0;
  PendingBonus = 0;
}

void NewGame() {
  RecordMenuCall(CallNewGame);
  MenuStandInCalls.mainMenuAtNewGame = MainMenuShown;
  // A fresh game: stage 1, four spare balls.
  Score = 0;
  PendingBonus = 0;
  Stage = 1;
  SubLevel = 0;
  BallsLeft = 4;
  // The displays open over the fresh game and the gauges count up to the shields.
  for (f32& energy : ShieldEnergy) energy = FullShieldEnergy;
  CopyElementsFromTemplate();
  ResetDisplaysAndGauges();
}
i32 ContinueGame() {
  RecordMenuCall(CallContinueGame);
  return 1;
}
i32 StartAtStage(i32 stage) {
  RecordMenuCall(CallStartAtStage);
  MenuStandInCalls.startStage = stage;
  return 1;
}
void EndGame(i32 won) {
  RecordMenuCall(CallEndGame);
  MenuStandInCalls.endGameWon = won;
}
