#include "table/GameFlow.h"

#include <cstdint>

#include "core/Trace.h"
#include "enemies/BonusDrops.h"
#include "enemies/Effects.h"
#include "enemies/LevelScript.h"
#include "enemies/Projectiles.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitHits.h"
#include "enemies/UnitTypes.h"
#include "graphics/DisplayDevice.h"
#include "platform/System.h"
#include "shell/FrameClock.h"
#include "shell/FrameStep.h"
#include "shell/GameWindow.h"
#include "shell/LevelLoadThread.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/BallRules.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/InfoPanels.h"
#include "table/Score.h"
#include "table/TableAssets.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"
#include "table/TableElement.h"
#include "ui/SaveData.h"

GameFlowWatchFn GameFlowWatch = nullptr;

namespace {

void Tell(GameFlowEvent event, i32 value) {
  if (GameFlowWatch) GameFlowWatch(event, value);
}

// The idle table's two displays and the gauge companions.
constexpr i32 IdleDisplayElements[2] = {LeftDisplayElement, RightDisplayElement};
constexpr i32 IdleGaugeCompanions[2] = {6, 7};

void PlayAtCentre(u32 sound) { PlaySoundAt(sound, SoundCentreX, SoundBaseY, 0, 1, 0); }

void StopWindAndMusic() {
  StopSound(WindSound);
  for (u32 track = MusicTrackFirst; track <= MusicTrackBoss; ++track) StopSound(track);
}

void FillAllShields() {
  for (f32& energy : ShieldEnergy) energy = FullShieldEnergy;
  UpdateShieldGauges();
}

void ResetFlipperStates() {
  for (Flipper& flipper : Flippers) {
    flipper.ShieldState = 0;
    flipper.Phase = 0;
    flipper.RedrawPending = 1;
  }
}

void LaunchStartBalls() {
  LaunchBall(static_cast<i32>(RightLauncher), 0);
  if (PhysicsConstants.MULTIBALLSTART) LaunchBall(static_cast<i32>(LeftLauncher), 1);
}

// The enemy side emptied: every unit, capsule, shot and effect gone.
void ClearEnemySide() {
  ResetUnits(1);
  ClearBonusDrops();
  ClearEffects();
  DestroyAllProjectiles();
  ClearProjectiles();
  ClearEffects();
}

void StartLevelLoader() {
  Tell(FlowLoaderStarted, static_cast<i32>(Background));
  StartLevelLoadThread(LoadLevelThreadProc);
}

// The table cleared and relaunched for a level on a new background, and the loader
// started on that background.
void RelaunchAndLoad(i32 background) {
  for (BodyState& ball : Balls) ball.active = 0;
  HideAllFloatingTexts();
  ResetUnits(1);
  ClearBonusDrops();
  ClearProjectiles();
  ClearEffects();
  ParkBallSprites();
  LaunchStartBalls();
  HideInfoPanels();
  Background = static_cast<u32>(background);
  ResetDisplaysAndGauges();
  StartLevelLoader();
}

void SaveCheckpointFields() {
  CurrentCheckpoint.SpareBalls = BallsLeft;
  CurrentCheckpoint.Score = static_cast<i32>(Score);
  CurrentCheckpoint.Level = static_cast<i32>(Level);
  CurrentCheckpoint.Mission = static_cast<i32>(Stage);
  CurrentCheckpoint.SubLevel = static_cast<i32>(SubLevel);
}

// The checkpoint after a continued or chosen-mission start.
void UpdateStartCheckpoint() {
  if (CurrentCheckpoint.Level >= 1 && CurrentCheckpoint.Score >= 1) CurrentCheckpoint.Valid = 1;
  SaveCheckpointFields();
  CurrentCheckpoint.Background = static_cast<i32>(Background);
  if (Level > 0 && Score > 0) CurrentCheckpoint.Valid = 1;
}

void InvalidateCheckpoints() {
  CurrentCheckpoint.Valid = 0;
  StoredCheckpoint.Valid = 0;
}

// Shows one of the full-screen end pictures for StagePictureMs.
void ShowStagePicture(const ImageRecord* picture) {
  ShowFullScreenPicture(picture);
  PresentFrame();
  platform::SleepMs(StagePictureMs);
}

}  // namespace

i32 LevelIndexFor(u32 level, u32 wrap128) {
  i64 index = level;
  if (static_cast<i64>(Stage) >= MissionLoop.loopFromStage) {
    const i64 start = MissionLoop.loopStartLevel;
    const i64 count = MissionLoop.loopLevelCount >= 1 ? MissionLoop.loopLevelCount : 1;
    // A level below the loop's start (a continued game of an older script) wraps forward.
    i64 offset = (index - start) % count;
    if (offset < 0) offset += count;
    index = start + offset;
  }
  if (wrap128 && index >= 128) index = index % 128 + 1;
  if (index < 0) index = 0;
  if (index >= LevelCount) index = LevelCount - 1;
  return static_cast<i32>(index);
}

void AddBalls(i32 n) {
  if (n > MaxBallsAdded) return;
  BallsLeft += n;
}

void NewGame() {
  Tell(FlowNewGame, 0);
  ResetFlippers();
  ResetDropHistory();
  Score = 0;
  PendingBonus = 0;
  Stage = 1;
  SubLevel = 0;
  BallsLeft = 0;
  AddBalls(NewGameSpareBalls);
  ResetBalls();
  LaunchStartBalls();
  ResetTableForNewGame();
  PlayDelayMs = InitialPlayDelayMs;
  ResetDisplaysAndGauges();
}

void ResetTableForNewGame() {
  FullRedrawCountdown = 3;
  ResetFlipperStates();
  UpdateFlipperFrames(1);
  UpdateFlipperLights(GameClock.FrameMs, 1);
  CopyElementsFromTemplate();
  for (i32 e = 0; e < ElementCount && Elements[e].Type != ElementEnd; ++e) RedrawElement(e, 1, 0);
  Score = 0;
  PendingBonus = 0;
  Level = 0;
  HideAllFloatingTexts();
  ResetUnits(1);
  NextLevel(0);
  UpdateShieldGauges();
}

void NextLevel(u32 saveCheckpoint) {
  const bool saving = saveCheckpoint && !AttractMode;
  ResumedGame = 0;
  FullRedrawCountdown = 3;
  FreezeTime = 0;
  Level += 1;
  const i32 index = LevelIndexFor(Level, 1);
  Tell(FlowNextLevel, index);
  ResetUnits(0);
  ClearFreezeDrops();
  if (saving) {
    SaveCheckpointFields();
    CurrentCheckpoint.Valid = Level > 0 && Score > 0 ? 1u : 0u;
  }
  if (!ActivateLevel(index, CurrentSkill())) {
    if (Level == 1) {
      // A game whose first level is missing never started: it ends without the won
      // ending, and a saved game stays as it was.
      TraceMessage("the first level cannot be started");
      Tell(FlowFirstLevelMissing, index);
      GameEnded = 1;
      BallsLeft = 0;
      MainMenuShown = 1;
      return;
    }
    // No further level: the game is won.
    Tell(FlowGameWon, index);
    if (!GameEnded) SubLevel += 1;
    GameEnded = 1;
    InvalidateCheckpoints();
    EndGame(1);
    BallsLeft = 0;
    MainMenuShown = 1;
    if (!AttractMode) GameOverPending = 1;
    return;
  }
  SubLevel += 1;
  if (saving) {
    CurrentCheckpoint.Mission = static_cast<i32>(Stage);
    CurrentCheckpoint.SubLevel = static_cast<i32>(SubLevel);
    CurrentCheckpoint.Background = static_cast<i32>(Background);
  }
  const i32 background = CurrentLevel.background;
  if (IsBackgroundIndex(background)) ResetUnits(1);
  if (!IsLevelLoadBusy() && !AttractMode && background != static_cast<i32>(Background) && IsUsableBackground(background)) {
    for (BodyState& ball : Balls) ball.active = 0;
    HideAllFloatingTexts();
    ResetUnits(1);
    ClearBonusDrops();
    ResetDropHistory();
    ClearProjectiles();
    ClearEffects();
    ParkBallSprites();
    LaunchStartBalls();
    Stage += 1;
    if (GameSettings[SettingMissionsReached] < static_cast<i32>(Stage)) GameSettings[SettingMissionsReached] = static_cast<i32>(Stage);
    SubLevel = 1;
    if (saving) {
      CurrentCheckpoint.Mission = static_cast<i32>(Stage);
      CurrentCheckpoint.SubLevel = static_cast<i32>(SubLevel);
    }
    Tell(FlowStageChange, static_cast<i32>(Stage));
    HideInfoPanels();
    // From the sixth mission on the won picture shows, and play goes on in the loop.
    ShowStagePicture(Stage > 5 ? &YouWonPicture : &MissionCompletePicture);
    PlayAtCentre(SpeechMissionComplete);
    Background = static_cast<u32>(background);
    if (saving) CurrentCheckpoint.Background = background;
    ResetDisplaysAndGauges();
    StartLevelLoader();
  } else if (Level > 1) {
    PlayAtCentre(SpeechLevelComplete);
  }
  ResetLevelScript(index);
  if (index == 1 || CurrentLevel.restoreShield) {
    FillAllShields();
    ResetBonusTimers();
  }
}

i32 ContinueGame() {
  Tell(FlowContinueGame, static_cast<i32>(Level));
  CurrentCheckpoint = StoredCheckpoint;
  const i32 index = LevelIndexFor(Level, 0);
  if (!ActivateLevel(index, CurrentSkill())) return 0;
  FillAllShields();
  ResetBonusTimers();
  ResetDropHistory();
  // The saved game goes on on the background it was saved with, when that is one.
  if (IsUsableBackground(StoredCheckpoint.Background)) CurrentLevel.background = StoredCheckpoint.Background;
  if (!IsLevelLoadBusy() && !AttractMode && IsUsableBackground(CurrentLevel.background)) {
    RelaunchAndLoad(CurrentLevel.background);
  }
  ResetLevelScript(index);
  UpdateStartCheckpoint();
  return 1;
}

i32 StartAtStage(i32 n) {
  Tell(FlowStartAtStage, n);
  if (n < 1) n = 1;
  if (n > 6) n = 6;
  Stage = 1;
  SubLevel = 1;
  Background = 0;
  CurrentLevel.background = 0;
  if (n > 1) {
    i32 counted = 0;
    i32 last = -1;
    for (i32 level = 1; level < LevelCount; ++level) {
      const i32 background = Levels[level].background;
      if (!IsBackgroundIndex(background) || background == last) continue;
      last = background;
      if (++counted < n) continue;
      Level = static_cast<u32>(level);
      Stage = static_cast<u32>(n);
      SubLevel = 1;
      Background = static_cast<u32>(background);
      CurrentLevel.background = background;
      break;
    }
  }
  CurrentCheckpoint.Skill = GameSettings[SettingSkill];
  SaveCheckpointFields();
  CurrentCheckpoint.Valid = 0;
  const i32 index = LevelIndexFor(Level, 0);
  if (!ActivateLevel(index, CurrentSkill())) return 0;
  FillAllShields();
  ResetBonusTimers();
  ResetDropHistory();
  if (!IsLevelLoadBusy() && !AttractMode && IsUsableBackground(CurrentLevel.background)) {
    RelaunchAndLoad(CurrentLevel.background);
  }
  ResetLevelScript(index);
  UpdateStartCheckpoint();
  return 1;
}

void BallDrained(u32 b) {
  if (IsLevelLoadBusy() || b >= static_cast<u32>(BallCount)) return;
  Tell(FlowBallDrained, static_cast<i32>(b));
  PlayAtCentre(DrainSound);
  bool another = false;
  for (u32 j = 0; j < static_cast<u32>(BallCount); ++j) another = another || (j != b && Balls[j].active);
  if (another) {
    Balls[b].active = 0;
    if (b == 0) {
      // Ball 0 is the main ball: an active one takes its place.
      for (u32 j = 1; j < static_cast<u32>(BallCount); ++j) {
        if (!Balls[j].active) continue;
        const BodyState kept = Balls[0];
        Balls[0] = Balls[j];
        Balls[j] = kept;
      }
    }
    return;
  }
  AddBalls(-1);
  if (BallsLeft >= 0) {
    const f32 half = SurfaceMap.width > 0 ? static_cast<f32>(SurfaceMap.width) * 0.5f : 512.0f;
    const bool right = Balls[b].x >= half;
    const u32 side = right ? RightLauncher : LeftLauncher;
    LaunchBall(static_cast<i32>(side), static_cast<i32>(b));
    if (PhysicsConstants.MULTIBALLSTART && b + 1 < static_cast<u32>(BallCount)) {
      LaunchBall(static_cast<i32>(right ? LeftLauncher : RightLauncher), static_cast<i32>(b + 1));
    }
    PlaySoundAt(RelaunchSound, right ? 1024.0f : 0.0f, SoundBaseY, 0, 1, 0);
    Tell(FlowBallRelaunched, static_cast<i32>(side));
    FillAllShields();
    ResetBonusTimers();
  } else {
    Tell(FlowGameLost, 0);
    EndGame(0);
    GameEnded = 1;
    InvalidateCheckpoints();
    MainMenuShown = 1;
    BallsLeft = 0;
    if (!AttractMode) GameOverPending = 1;
  }
  ResetBonusTimers();
}

void EndGame(i32 won) {
  if (IsLevelLoadBusy()) return;
  Tell(FlowEndGame, won);
  HideInfoPanels();
  StopWindAndMusic();
  FullRedrawCountdown = 3;
  HideAllFloatingTexts();
  ClearEnemySide();
  ParkBallSprites();
  LaunchBall(static_cast<i32>(RightLauncher), 0);
  ResetFlipperStates();
  CopyElementsFromTemplate();
  ShowStagePicture(won ? &YouWonPicture : &GameOverPicture);
  PlayAtCentre(won ? SpeechYouWon : SpeechGameOver);
  Background = 0;
  StartLevelLoader();
}

void EnterIdleState() {
  Tell(FlowEnterIdleState, 0);
  HideAllFloatingTexts();
  ClearEnemySide();
  ParkBallSprites();
  LaunchBall(static_cast<i32>(RightLauncher), 0);
  for (i32 e : IdleDisplayElements) Elements[e].Animating = 1;
  PlayAtCentre(DisplaySound);
  for (i32 e : IdleGaugeCompanions) {
    Elements[e].Frame = 0;
    RedrawElement(e, 1, 0);
  }
  FillAllShields();
  ResetBonusTimers();
  StopWindAndMusic();
}

void LoadLevelThreadProc() {
  const f64 start = platform::GetClockMs();
  LoadLevelBackground(static_cast<i32>(Background));
  LoadPlayfieldPicture();
  ReloadElementAnimations();
  ReloadFlipperAnimations();
  ComposeTableBackground();
  ShowFullScreenPicture(&PlayfieldPicture);
  UpdateFlipperFrames(1);
  FullRedrawCountdown = 3;
  // The loading screen stays up for the rest of the minimum; a clock that went back
  // (elapsed below 0) waits for nothing.
  const f64 elapsed = platform::GetClockMs() - start;
  if (elapsed >= 0.0 && elapsed < static_cast<f64>(LoadMinimumMs)) {
    const u32 rest = static_cast<u32>(static_cast<f64>(LoadMinimumMs) - elapsed);
    if (rest >= 1) platform::SleepMs(rest);
  }
}
