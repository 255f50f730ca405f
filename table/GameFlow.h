// The game flow: a new game, a continued saved game, a game started at a chosen mission,
// the step to the next level with its stage changes and its wrap into the endless loop of
// the last mission, the loss of a ball, the end of a game and the idle table after it. A
// new stage background, a continued or chosen-mission start and every game end hand the
// level graphics to the level loader.
#pragma once

#include "core/Types.h"

inline constexpr u32 StagePictureMs = 1800;  // the mission-complete, won and game-over pictures
inline constexpr u32 LoadMinimumMs = 3000;   // the loading screen stays up at least this long
inline constexpr i32 NewGameSpareBalls = 4;
inline constexpr i32 MaxBallsAdded = 4;       // AddBalls takes at most this many at once
inline constexpr u32 RightLauncher = 0;
inline constexpr u32 LeftLauncher = 1;

inline constexpr u32 DrainSound = 9;
inline constexpr u32 RelaunchSound = 1;
inline constexpr u32 WindSound = 100;
inline constexpr u32 SpeechLevelComplete = 55;
inline constexpr u32 SpeechMissionComplete = 57;
inline constexpr u32 SpeechGameOver = 61;
inline constexpr u32 SpeechYouWon = 62;

// What the game flow did, for tests and developer tools; null in the game.
enum GameFlowEvent : u32 {
  FlowNewGame,
  FlowContinueGame,
  FlowStartAtStage,
  FlowNextLevel,
  FlowStageChange,
  FlowBallDrained,
  FlowBallRelaunched,
  FlowGameLost,
  FlowGameWon,
  FlowFirstLevelMissing,
  FlowEndGame,
  FlowEnterIdleState,
  FlowLoaderStarted,
  FlowLoaderRun,
  FlowEventKinds
};
using GameFlowWatchFn = void (*)(GameFlowEvent event, i32 value);
extern GameFlowWatchFn GameFlowWatch;

// The Levels index of level number `level` at the current Stage: from the looping stage on
// the levels repeat the loop's range; wrap128 also folds an index of 128 or more back to
// (index mod 128) + 1. Always 0..255.
i32 LevelIndexFor(u32 level, u32 wrap128);

void NewGame();
void ResetTableForNewGame();
void NextLevel(u32 saveCheckpoint);
// 0 when the saved level cannot be activated (the table stays as NewGame left it).
i32 ContinueGame();
i32 StartAtStage(i32 stage);
void BallDrained(u32 ball);
void EndGame(i32 won);
void EnterIdleState();
void AddBalls(i32 n);

// The level loader's job: the stage background, the table picture and the animations
// loaded afresh and the background baked into them, the table shown, and the loading
// screen kept up for LoadMinimumMs from the start.
void LoadLevelThreadProc();
