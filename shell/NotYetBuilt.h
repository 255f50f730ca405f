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
void FrameTimersTick();
void HideInfoPanels();

// ---- Table assets ------------------------------------------------------------------------

inline constexpr const char* TitlePromptSpriteName = "RES\\ANIM\\FM_02.IMG";
i32 LoadTableAssets();
i32 LoadLevelBackground(i32 background);
void WarmUpPlayfield();

// ---- Dialogs -----------------------------------------------------------------------------

void ShowDummyDialog();

// ---- Menus and commands ------------------------------------------------------------------
// The game flow the commands start and end games with, and the dialogs they open. Each
// stand-in records its calls (in MenuStandInCalls) so the command tests can check them.

void NewGame();
i32 ContinueGame();
i32 StartAtStage(i32 stage);
void EndGame(i32 won);
void ResetBonusTimers();

void ShowOptionsDialog(u32 allowModeChange);
void ShowHighScoresDialog(i32 row, i32 score);
i32 ShowAboutDialog(platform::WindowHandle parent);
i32 ShowSendScoreDialog(platform::WindowHandle parent);  // 1 Yes, 2 No

enum MenuStandInCall : u32 {
  CallNewGame,
  CallContinueGame,
  CallStartAtStage,
  CallEndGame,
  CallResetBonusTimers,
  CallShowOptionsDialog,
  CallShowHighScoresDialog,
  CallShowAboutDialog,
  CallShowSendScoreDialog,
  MenuStandInCallKinds
};
inline constexpr u32 MenuStandInLogSize = 64;
struct MenuStandInRecord {
  u32 count[MenuStandInCallKinds];
  u32 order[MenuStandInLogSize];  // the calls in order (the first MenuStandInLogSize)
  u32 orderCount;
  i32 startStage;          // StartAtStage's argument
  i32 endGameWon;          // EndGame's argument
  u32 optionsAllowMode;    // ShowOptionsDialog's argument
  i32 highScoresRow;       // ShowHighScoresDialog's arguments
  i32 highScoresScore;
  u32 mainMenuAtNewGame;   // MainMenuShown when NewGame was called
  // What the dialogs answer: the options set RestartRequested, the high-score dialog's
  // entered name (empty: left as proposed), the send-score answer.
  u32 optionsRequestRestart;
  char enteredName[40];
  i32 sendScoreAnswer;
};
extern MenuStandInRecord MenuStandInCalls;
void ResetMenuStandIns();

// ---- Enemy side: what the enemy units and their shots call in the table -------------------

void AddScore(u32 points);
void RefreshInfoPanels();
// An enemy shot's damage taken from the shield of flipper 0..3.
void DrainShield(f32 damage, u32 shield);
