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

// Enemy shots, effects and bonus capsules.
i32 InitProjectiles() { return 1; }
i32 InitEffects() { return 1; }
i32 InitBonusDrops() { return 1; }
void UpdateEffects() {}
void UpdateProjectiles() {}
void UpdateBonusDrops() {}
Projectile Projectiles[ProjectileCount];
void DestroyProjectile(i32, i32) {}
void SpawnEffect(i32, f32, f32, f32, i32, i32, i32, i32) {}

// Dialogs.
void ShowDummyDialog() {}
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
  MenuStandInCalls.sendScoreAnswer = 2;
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

void ShowOptionsDialog(u32 allowModeChange) {
  RecordMenuCall(CallShowOptionsDialog);
  MenuStandInCalls.optionsAllowMode = allowModeChange;
  RestartRequested = MenuStandInCalls.optionsRequestRestart;
}
void ShowHighScoresDialog(i32 row, i32 score) {
  if (row > 9) return;
  RecordMenuCall(CallShowHighScoresDialog);
  MenuStandInCalls.highScoresRow = row;
  MenuStandInCalls.highScoresScore = score;
  if (row >= 0 && MenuStandInCalls.enteredName[0] != '\0') SetEnteredPlayerName(MenuStandInCalls.enteredName);
}
i32 ShowAboutDialog(platform::WindowHandle) {
  RecordMenuCall(CallShowAboutDialog);
  return 1;
}
i32 ShowSendScoreDialog(platform::WindowHandle) {
  RecordMenuCall(CallShowSendScoreDialog);
  return MenuStandInCalls.sendScoreAnswer;
}

// ---- Enemy side: no shot flies and no hit lands ----------------------

i32 SpawnProjectile(u32, f32, f32, f32, f32, u32, i32) { return 0; }
i32 HitUnit(i32, i32, f32, f32, f32, f32* rebound, u32* points) {
  if (rebound != nullptr) *rebound = 4.0f;
  if (points != nullptr) *points = 0;
  return 0;
}
