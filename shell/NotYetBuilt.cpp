// Stand-ins for parts of the game not built yet (see NotYetBuilt.h): each does nothing,
// loaders report success and queries report "no".
#include "shell/NotYetBuilt.h"

#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/UiScreenFlags.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "ui/PictureMenus.h"
#include "ui/SaveData.h"

// Game flow.
void ResetTableForNewGame() {}
void EnterIdleState() {}
void BallDrained(i32) {}
u32 UpdateDrainTimer(i32) { return 0; }
void BallRulesTick(BodyState*) {}
void FrameTimersTick() {}
void HideInfoPanels() {}

// Table assets.
// Of the table's assets only the title prompt, which the title picture shows, and the menu
// pictures; the stand-in reports success also when they are missing.
i32 LoadTableAssets() {
  BuildFlipperKeyPhaseSets();
  if (LoadSpriteFile(&SpriteObjects[TitlePromptInstance], TitlePromptSpriteName)) {
    SetInstanceSprite(&SpriteObjects[TitlePromptInstance], &SpriteInstances[TitlePromptInstance]);
  }
  LoadMenuPictures();
  return 1;
}
i32 LoadLevelBackground(i32) { return 1; }
void WarmUpPlayfield() {}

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
void ResetBonusTimers() { RecordMenuCall(CallResetBonusTimers); }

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

// ---- Enemy side: no score is kept and no shield is drained -------------------------------

void AddScore(u32) {}
void RefreshInfoPanels() {}
void DrainShield(f32, u32) {}
