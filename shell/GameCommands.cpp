#include "shell/GameCommands.h"

#include "graphics/DisplayDevice.h"
#include "shell/GameWindow.h"
#include "shell/InputDevices.h"
#include "shell/MainWindow.h"
#include "table/Score.h"
#include "table/ConstantsFile.h"
#include "table/GameFlow.h"
#include "table/GameState.h"
#include "ui/GameDialogs.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "ui/PictureMenus.h"
#include "ui/SaveData.h"
#include "ui/ScoreSubmission.h"
#include "ui/WebPage.h"

using platform::LParam;
using platform::WindowHandle;
using platform::WParam;

GameCommandWatchFn GameCommandWatch = nullptr;

namespace {

void PostQuit() { platform::PostMessage(MainWindow, platform::WM_DESTROY, 0, 0); }

// The options dialog; after a confirmed display-mode change the program saves and leaves,
// to start again in the new mode.
void RunOptions() {
  ShowOptionsDialog(MainMenuShown);
  if (!RestartRequested) return;
  MainMenuShown = 1;
  HidePauseMenu();
  SaveSaveData();
  PostQuit();
}

// What every game start does first: the demonstration game (116), the saved game (125) and
// a new game at a mission (150).
void StartGamePrefix(u32 command) {
  const u32 attract = command == CommandAttractMode ? 1u : 0u;
  AttractMode = attract;
  GameEnded = 0;
  RefreshCursorPosition();
  DetectJoypads();
  StartupPending = 0;
  MainMenuShown = attract ? 0u : 1u;
  FullRedrawCountdown = 3;
  if (attract) ShowFullScreenPicture(&PlayfieldPicture);
  NewGame();
  MusicState = 0;
  for (u32 track = MusicTrackFirst; track <= MusicTrackBoss; ++track) StopSound(track);
  PlaySoundAt(MusicTrackFirst, SoundCentreX, MusicSoundY, 0, 0, 0);
  if (!attract) {
    StartupPending = 0;
    MainMenuShown = 0;
  }
  // Every game uses the constants file as it is on disk now.
  LoadPhysicsConstants();
}

void ContinueSavedGame() {
  // The item is offered only for the current skill; the command itself asks only for a
  // saved game.
  if (!IsCheckpointValid()) return;
  StartGamePrefix(CommandContinueGame);
  Level = StoredCheckpoint.Level;
  Stage = StoredCheckpoint.Mission;
  SubLevel = StoredCheckpoint.SubLevel;
  Score = static_cast<u32>(StoredCheckpoint.Score);
  BallsLeft = StoredCheckpoint.SpareBalls;
  ResumedGame = 1;
  ResetBonusTimers();
  ShowLoadGamePicture();
  ContinueGame();
}

void StartAtMission(LParam mission) {
  // Any message can carry any value: only the six missions start a game.
  if (mission < 0 || mission >= CommandMissionCount) return;
  const i32 m = static_cast<i32>(mission);
  StartGamePrefix(CommandNewGameAtMission);
  Level = 1;
  Stage = m + 1;
  SubLevel = 1;
  Score = 0;
  PendingBonus = 0;
  ResumedGame = 1;
  ResetBonusTimers();
  ShowLoadGamePicture();
  StartAtStage(m + 1);
}

void EnterHighScore() {
  i32 row = 0;
  const i32 score = static_cast<i32>(Score);
  if (!GetHighScoreRank(score, &row) || row >= HighScoreRows) return;
  CopyPlayerName(LastPlayerName, PlayerNameSize, PlayerNames[0], PlayerNameSize);
  ShowHighScoresDialog(row, score);
  // The name entered is proposed next time.
  CopyPlayerName(PlayerNames[0], PlayerNameSize, LastPlayerName, PlayerNameSize);
  InsertHighScore(score, "", Level, 0);
  // A finished game cannot be continued.
  CurrentCheckpoint.Valid = 0;
  StoredCheckpoint.Valid = 0;
  SaveSaveData();
  if (row == 0 && ShowSendScoreDialog(MainWindow) == 1) SubmitHighScore(score, LastPlayerName, Stage, SubLevel);
}

}  // namespace

void HandleGameCommand(WindowHandle, u32, WParam wParam, LParam lParam) {
  switch (platform::LowWord(wParam)) {
    case CommandSelectGame:
      OpenSelectGameScreen();
      break;
    case CommandOptions:
    case CommandPauseOptions:
      RunOptions();
      break;
    case CommandHighScores:
      ShowHighScoresDialog(-1, 0);
      break;
    case CommandHelp:
      ShowHelpScreen();
      break;
    case CommandQuit:
      LimitCheckpointSpareBalls(BallsLeft);
      SaveSaveData();
      PostQuit();
      break;
    case CommandHighScoreEntry:
      EnterHighScore();
      break;
    case CommandAbout:
      PlaySoundAt(AboutSound, SoundCentreX, SoundBaseY, 0, 1, 0);
      ShowAboutDialog(MainWindow);
      break;
    case CommandResume:
      HidePauseMenu();
      break;
    case CommandQuitToMainMenu:
      HidePauseMenu();
      EndGame(0);
      GameEnded = 1;
      MainMenuShown = 1;
      EnterIdleState();
      LimitCheckpointSpareBalls(BallsLeft);
      // Read back, the file offers to continue the game just left; a failed save keeps
      // this session's records.
      SaveAndReloadSaveData();
      break;
    case CommandQuitToDesktop:
      MainMenuShown = 1;
      HidePauseMenu();
      GameEnded = 1;
      LimitCheckpointSpareBalls(BallsLeft);
      SaveSaveData();
      PostQuit();
      break;
    case CommandAttractMode:
      StartGamePrefix(CommandAttractMode);
      break;
    case CommandRealizePalette:
      if (IsIndexedDisplayMode()) RealizeGdiPaletteInWindow();
      break;
    case CommandContinueGame:
      ContinueSavedGame();
      break;
    case CommandMoreGames:
      OpenSitePage(SiteMoreGamesPage);
      break;
    case CommandNewGameAtMission:
      StartAtMission(lParam);
      break;
    default:
      break;
  }
}
