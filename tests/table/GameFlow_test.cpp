// The game flow over a small level table made in memory: level indices and the loop of the
// last mission, stage changes with the level loader, lost balls and game over, continued
// games and games started at a mission, and the games that end before they begin.
#include "table/GameFlow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TableTestKit.h"
#include "core/Trace.h"
#include "enemies/LevelScript.h"
#include "enemies/ScriptRunner.h"
#include "platform/Backend.h"
#include "platform/null/NullBackend.h"
#include "shell/FrameClock.h"
#include "shell/LevelLoadThread.h"
#include "shell/UiScreenFlags.h"
#include "table/Ball.h"
#include "table/BallRules.h"
#include "table/GameState.h"
#include "table/PhysicsConstants.h"
#include "ui/SaveData.h"

namespace {

std::vector<GameFlowEvent> Events;
std::vector<i32> LoaderBackgrounds;
void Record(GameFlowEvent event, i32 value) {
  Events.push_back(event);
  if (event == FlowLoaderStarted) LoaderBackgrounds.push_back(value);
}
std::vector<std::string> Traces;
void RecordTrace(const char* text) { Traces.push_back(text); }

u32 Count(GameFlowEvent event) {
  u32 n = 0;
  for (GameFlowEvent e : Events) n += e == event ? 1u : 0u;
  return n;
}

class GameFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::null::Install();
    ASSERT_TRUE(platform::StartPlatform());
    platform::null::SetTimeMs(10000.0);
    InitSaveDefaults();
    ResetTableState();
    MakeSurfaceMap(1024, 2100, 0);
    UseBackgrounds({0, 0, 0, 1, 1});
    MissionLoop = MissionLoopRecord{6, 108, 5};
    AttractMode = 0;
    MainMenuShown = 0;
    GameEnded = 0;
    GameOverPending = 0;
    Level = 0;
    Stage = 1;
    SubLevel = 0;
    Background = 0;
    Score = PendingBonus = 0;
    BallsLeft = 0;
    StoredCheckpoint = CurrentCheckpoint = Checkpoint{};
    Events.clear();
    LoaderBackgrounds.clear();
    Traces.clear();
    GameFlowWatch = Record;
    SetTraceSink(RecordTrace);
  }
  void TearDown() override {
    JoinLevelLoadThread();
    GameFlowWatch = nullptr;
    SetTraceSink(nullptr);
    RefuseLoaderThreads = 0;
    platform::StopPlatform();
    FreeTestMaps();
    MainMenuShown = 1;
  }
  // Levels 1.. with these backgrounds (-1: none of its own); the rest are missing.
  static void UseBackgrounds(const std::vector<i32>& backgrounds) {
    for (LevelRecord& level : Levels) InitLevelRecord(&level);
    for (std::size_t i = 0; i < backgrounds.size(); ++i) {
      Levels[i + 1].run.valid = 1;
      Levels[i + 1].background = backgrounds[i];
    }
  }
};

TEST_F(GameFlow, LevelNumbersMapToTheLevelTableAndTheLoopOfTheLastMission) {
  struct Case {
    const char* name;
    u32 stage;
    u32 level;
    u32 wrap128;
    i32 index;
  };
  const Case cases[] = {
      {"before the loop: the level itself", 5, 40, 1, 40},
      {"the loop's first level", 6, 108, 1, 108},
      {"the loop's last", 6, 112, 1, 112},
      {"past the loop: round again", 6, 113, 1, 108},
      {"far past it", 6, 1000, 1, 108 + (1000 - 108) % 5},
      {"a level below the loop's start wraps forward", 6, 50, 0, 110},
      {"the 128 fold", 1, 200, 1, 200 % 128 + 1},
      {"no fold for a start", 1, 200, 0, 200},
      {"past the table: its last record", 1, 300, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage = c.stage;
    EXPECT_EQ(LevelIndexFor(c.level, c.wrap128), c.index);
  }
  MissionLoop.loopLevelCount = 0;  // a loop of no levels repeats its first
  Stage = 6;
  EXPECT_EQ(LevelIndexFor(130, 1), 108);
}

TEST_F(GameFlow, ANewBackgroundIsANewStageShownForItsPauseAndLoadedForAtLeastThreeSeconds) {
  Level = 3;
  Stage = 1;
  SubLevel = 3;
  Score = 500;
  const f64 before = platform::null::TimeMs();
  NextLevel(1);
  EXPECT_GE(platform::null::TimeMs() - before, static_cast<f64>(StagePictureMs));
  EXPECT_EQ(Stage, 2u);
  EXPECT_EQ(SubLevel, 1u);
  EXPECT_EQ(Level, 4u);
  EXPECT_EQ(Background, 1u);
  EXPECT_EQ(GameSettings[SettingMissionsReached], 2);
  EXPECT_EQ(CurrentCheckpoint.Mission, 2);
  EXPECT_EQ(CurrentCheckpoint.Background, 1);
  EXPECT_EQ(LoaderBackgrounds, (std::vector<i32>{1}));
  JoinLevelLoadThread();
  EXPECT_GE(platform::null::TimeMs() - before, static_cast<f64>(StagePictureMs + LoadMinimumMs)) << "then the loading";
  EXPECT_EQ(Balls[0].active, 1) << "relaunched";

  // The next level has the same background: no stage, no loader.
  NextLevel(1);
  EXPECT_EQ(Stage, 2u);
  EXPECT_EQ(SubLevel, 2u);
  EXPECT_EQ(LoaderBackgrounds.size(), 1u);
}

TEST_F(GameFlow, LevelsWithoutABackgroundOfTheirOwnNeverChangeTheStage) {
  UseBackgrounds({0, -1, 7, 99, 0});
  Level = 1;
  for (int i = 0; i < 3; ++i) NextLevel(1);
  EXPECT_EQ(Level, 4u);
  EXPECT_EQ(Stage, 1u);
  EXPECT_EQ(Background, 0u);
  EXPECT_TRUE(LoaderBackgrounds.empty());
}

TEST_F(GameFlow, TheDemonstrationNeverChangesTheStageAndSavesNothing) {
  AttractMode = 1;
  Level = 3;
  Score = 500;
  NextLevel(1);
  EXPECT_EQ(Level, 4u);
  EXPECT_EQ(Stage, 1u);
  EXPECT_TRUE(LoaderBackgrounds.empty());
  EXPECT_EQ(CurrentCheckpoint.Level, 0);
}

TEST_F(GameFlow, TheLastBallLostIsGameOverUnlessASpareIsLeft) {
  struct Case {
    const char* name;
    i32 spares;
    f32 x;
    bool over;
    f32 relaunchX;
  };
  const Case cases[] = {
      {"no spare: game over", 0, 600.0f, true, RightLauncherX},
      {"one spare, drained on the right", 1, 600.0f, false, RightLauncherX},
      {"one spare, drained on the left", 1, 300.0f, false, LeftLauncherX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinLevelLoadThread();
    Events.clear();
    GameEnded = 0;
    MainMenuShown = 0;
    GameOverPending = 0;
    StoredCheckpoint.Valid = CurrentCheckpoint.Valid = 1;
    ResetBalls();
    Balls[0].x = c.x;
    Balls[0].y = 2200.0f;
    BallsLeft = c.spares;
    for (f32& e : ShieldEnergy) e = 10.0f;
    BallDrained(0);
    EXPECT_EQ(GameEnded, c.over ? 1u : 0u);
    EXPECT_EQ(MainMenuShown, c.over ? 1u : 0u);
    EXPECT_EQ(GameOverPending, c.over ? 1u : 0u);
    EXPECT_EQ(StoredCheckpoint.Valid, c.over ? 0u : 1u);
    EXPECT_EQ(Count(FlowEndGame), c.over ? 1u : 0u);
    EXPECT_EQ(BallsLeft, 0);
    EXPECT_EQ(Balls[0].active, 1);
    EXPECT_EQ(Balls[0].x, c.relaunchX);
    EXPECT_EQ(ShieldEnergy[0], c.over ? 10.0f : FullShieldEnergy);
  }
}

TEST_F(GameFlow, LosingBallZeroInMultiBallMakesAnotherBallTheMainOne) {
  ResetBalls();
  BallsLeft = 2;
  for (i32 b = 0; b < BallCount; ++b) {
    Balls[b].x = 100.0f + 100.0f * b;
    Balls[b].y = 1000.0f;
  }
  Balls[0].y = 2200.0f;
  Balls[2].active = 1;
  const BodyState formerTwo = Balls[2];
  BallDrained(0);
  EXPECT_EQ(std::memcmp(&Balls[0], &formerTwo, sizeof formerTwo), 0) << "ball 0 is the former ball 2, whole";
  EXPECT_EQ(Balls[1].active, 0);
  EXPECT_EQ(Balls[2].active, 0);
  EXPECT_EQ(BallsLeft, 2) << "no spare is used";
  EXPECT_EQ(GameEnded, 0u);
  // Indices past the three balls do nothing.
  BallDrained(3);
  BallDrained(0xFFFFFFFFu);
  EXPECT_EQ(Count(FlowBallDrained), 1u);
}

TEST_F(GameFlow, AContinuedGameGoesOnOnTheBackgroundItWasSavedWith) {
  struct Case {
    const char* name;
    i32 saved;
    i32 used;
  };
  // Level 4's own background is 1.
  const Case cases[] = {{"a saved background", 2, 2}, {"none saved", -1, 1}, {"one past the pictures", 7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinLevelLoadThread();
    LoaderBackgrounds.clear();
    StoredCheckpoint = Checkpoint{};
    StoredCheckpoint.Valid = 1;
    StoredCheckpoint.Level = 4;
    StoredCheckpoint.Score = 900;
    StoredCheckpoint.Mission = 2;
    StoredCheckpoint.SubLevel = 1;
    StoredCheckpoint.Background = c.saved;
    Level = 4;
    Stage = 2;
    SubLevel = 1;
    Score = 900;
    ASSERT_EQ(ContinueGame(), 1);
    EXPECT_EQ(Background, static_cast<u32>(c.used));
    EXPECT_EQ(LoaderBackgrounds, (std::vector<i32>{c.used}));
    EXPECT_EQ(CurrentCheckpoint.Valid, 1u);
    EXPECT_EQ(CurrentCheckpoint.Background, c.used);
  }
  Level = 9;  // not in the table
  EXPECT_EQ(ContinueGame(), 0);
}

TEST_F(GameFlow, AMissionStartsWhereItsBackgroundFirstAppears) {
  // Levels without a background of their own do not count as stages.
  UseBackgrounds({0, 0, -1, 1, -1, 1, 2, 2, 3});
  struct Case {
    i32 mission;
    u32 level;
    u32 background;
  };
  const Case cases[] = {{1, 1, 0}, {2, 4, 1}, {3, 7, 2}, {4, 9, 3}, {0, 1, 0}, {9, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    JoinLevelLoadThread();
    LoaderBackgrounds.clear();
    Level = 1;
    ASSERT_EQ(StartAtStage(c.mission), 1);
    EXPECT_EQ(Level, c.level);
    EXPECT_EQ(Background, c.background);
    EXPECT_EQ(SubLevel, 1u);
    EXPECT_EQ(LoaderBackgrounds, (std::vector<i32>{static_cast<i32>(c.background)}));
    EXPECT_EQ(CurrentCheckpoint.Valid, 0u) << "no score yet";
  }
  EXPECT_EQ(Stage, 1u) << "more missions than backgrounds: the first";
}

TEST_F(GameFlow, AGameWhoseFirstLevelIsMissingEndsWithoutTheWonEnding) {
  UseBackgrounds({});
  StoredCheckpoint.Valid = 1;
  NewGame();
  EXPECT_EQ(GameEnded, 1u);
  EXPECT_EQ(MainMenuShown, 1u);
  EXPECT_EQ(GameOverPending, 0u) << "no high-score entry";
  EXPECT_EQ(Count(FlowEndGame), 0u) << "no won picture and speech";
  EXPECT_EQ(Count(FlowFirstLevelMissing), 1u);
  EXPECT_EQ(StoredCheckpoint.Valid, 1u) << "the saved game stays";
  EXPECT_EQ(Traces.size(), 1u);
  EXPECT_EQ(ContinueGame(), 0);
  EXPECT_EQ(StartAtStage(1), 0);
}

TEST_F(GameFlow, TheLastLevelDoneIsTheWonGame) {
  UseBackgrounds({0, 0});
  Level = 2;
  SubLevel = 2;
  StoredCheckpoint.Valid = CurrentCheckpoint.Valid = 1;
  NextLevel(1);
  EXPECT_EQ(Count(FlowGameWon), 1u);
  EXPECT_EQ(Count(FlowEndGame), 1u);
  EXPECT_EQ(GameEnded, 1u);
  EXPECT_EQ(SubLevel, 3u);
  EXPECT_EQ(GameOverPending, 1u);
  EXPECT_EQ(StoredCheckpoint.Valid, 0u);
  EXPECT_EQ(Background, 0u);
  EXPECT_EQ(LoaderBackgrounds, (std::vector<i32>{0})) << "the menu table is composed";
}

TEST_F(GameFlow, WithoutAThreadTheLoaderRunsBeforeTheStartReturns) {
  RefuseLoaderThreads = 1;
  const f64 before = platform::null::TimeMs();
  EndGame(0);
  EXPECT_EQ(IsLevelLoadBusy(), 0u) << "already done";
  EXPECT_EQ(LoaderBackgrounds, (std::vector<i32>{0}));
  EXPECT_GE(platform::null::TimeMs() - before, static_cast<f64>(StagePictureMs + LoadMinimumMs));
  EXPECT_EQ(IsLevelLoaderThread(), 0u) << "the main thread is itself again";
  // And the game flow goes on: a further end starts the loader again.
  EndGame(0);
  EXPECT_EQ(LoaderBackgrounds.size(), 2u);
}

TEST_F(GameFlow, NothingEndsOrDrainsWhileTheLoaderRuns) {
  LevelLoadBusy.store(1);  // as while a loader works
  BallsLeft = 0;
  Balls[0].y = 2200.0f;
  BallDrained(0);
  EndGame(1);
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(GameEnded, 0u);
  // A level change meanwhile plays on on the old background.
  Level = 3;
  NextLevel(1);
  EXPECT_EQ(Level, 4u);
  EXPECT_EQ(Stage, 1u);
  EXPECT_EQ(Background, 0u);
  EXPECT_EQ(Count(FlowLoaderStarted), 0u);
  LevelLoadBusy.store(0);
}

}  // namespace
