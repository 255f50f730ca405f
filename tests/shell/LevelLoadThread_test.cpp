// The level loader's thread and its flag as the main thread sees them.
#include "shell/LevelLoadThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "GameTestKit.h"
#include "enemies/LevelScript.h"
#include "graphics/DisplayDevice.h"
#include "platform/System.h"
#include "platform/null/NullBackend.h"
#include "shell/FrameClock.h"
#include "shell/FrameStep.h"
#include "shell/GameWindow.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"
#include "table/Ball.h"
#include "table/GameFlow.h"
#include "table/GameState.h"

namespace {

std::atomic<u32> Release{0};
std::atomic<u32> JobRan{0};
u32 LoadedData[1024];  // written by the loader without any lock

void WaitingJob() {
  while (!Release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (u32 i = 0; i < 1024; ++i) LoadedData[i] = i * 7u + 1u;
  JobRan.store(1);
}

// A loader that takes its time and never waits for the main thread.
void SlowJob() {
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  for (u32 i = 0; i < 1024; ++i) LoadedData[i] = i * 3u + 2u;
  JobRan.store(1);
}

TEST(LevelLoadThread, TheFlagCoversTheWholeRunOfTheLoader) {
  Release = 0;
  JobRan = 0;
  ASSERT_EQ(StartLevelLoadThread(WaitingJob), 1);
  EXPECT_EQ(IsLevelLoadBusy(), 1u) << "set before the thread runs";
  EXPECT_EQ(StartLevelLoadThread(WaitingJob), 0) << "no second loader while one runs";
  Release = 1;
  while (IsLevelLoadBusy()) std::this_thread::yield();
  // Once the flag reads clear, everything the loader wrote is there.
  EXPECT_EQ(JobRan.load(), 1u);
  for (u32 i = 0; i < 1024; ++i) ASSERT_EQ(LoadedData[i], i * 7u + 1u);
  JoinLevelLoadThread();
  // A finished loader makes room for the next one.
  JobRan = 0;
  ASSERT_EQ(StartLevelLoadThread(SlowJob), 1);
  JoinLevelLoadThread();
  EXPECT_EQ(IsLevelLoadBusy(), 0u);
  EXPECT_EQ(JobRan.load(), 1u);
  EXPECT_EQ(StartLevelLoadThread(nullptr), 0);
  EXPECT_EQ(IsLevelLoadBusy(), 0u);
  JoinLevelLoadThread();  // nothing to join: returns at once
}

TEST(LevelLoadThread, WhileItRunsTheMainThreadRunsNoFrameAndDropsInput) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  RunLoopUntil(platform::null::TimeMs() + 100);
  ASSERT_EQ(TitleShown, 1u);
  Release = 0;
  ASSERT_EQ(StartLevelLoadThread(WaitingJob), 1);
  EXPECT_EQ(RunIdleStep(), 0) << "the loop spins, handling messages";
  EXPECT_EQ(PresentFrame(), 0);
  platform::SendMessage(MainWindow, platform::WM_KEYDOWN, platform::VK_SPACE, 0);
  EXPECT_EQ(TitleShown, 1u) << "keys are dropped while the loader runs";
  Release = 1;
  JoinLevelLoadThread();
  platform::SendMessage(MainWindow, platform::WM_KEYDOWN, platform::VK_SPACE, 0);
  EXPECT_EQ(TitleShown, 0u);
}

TEST(LevelLoadThread, ACloseRequestWaitsForTheLoader) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  RunLoopUntil(platform::null::TimeMs() + 100);
  JobRan = 0;
  ASSERT_EQ(StartLevelLoadThread(SlowJob), 1);
  platform::SendMessage(MainWindow, platform::WM_CLOSE, 0, 0);
  EXPECT_EQ(JobRan.load(), 1u) << "the close went on only after the loader had finished";
  EXPECT_EQ(IsLevelLoadBusy(), 0u);
  EXPECT_TRUE(FileExists(folder.File("QMPB_OV2.DAT")));
  const LoopRun run = RunLoopUntil(platform::null::TimeMs() + 1000);
  EXPECT_TRUE(run.quit);
}

TEST(LevelLoadThread, ShutdownJoinsALoaderStillRunning) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  RunLoopUntil(platform::null::TimeMs() + 100);
  JobRan = 0;
  ASSERT_EQ(StartLevelLoadThread(SlowJob), 1);
  // The window's end, as the quit paths post it, releases the devices the loader draws with.
  platform::SendMessage(MainWindow, platform::WM_DESTROY, 0, 0);
  EXPECT_EQ(JobRan.load(), 1u);
  JobRan = 0;
  ASSERT_EQ(StartLevelLoadThread(SlowJob), 1);
  EXPECT_EQ(RunShutdown(0), 0);
  EXPECT_EQ(JobRan.load(), 1u) << "joined before the save and the release of every device";
}

TEST(LevelLoadThread, WithoutAThreadTheJobRunsInPlace) {
  RefuseLoaderThreads = 1;
  JobRan = 0;
  EXPECT_EQ(StartLevelLoadThread(SlowJob), 1);
  EXPECT_EQ(JobRan.load(), 1u) << "done before the start returned";
  EXPECT_EQ(IsLevelLoadBusy(), 0u);
  EXPECT_EQ(IsLevelLoaderThread(), 0u);
  RefuseLoaderThreads = 0;
}

TEST(LevelLoadThread, TheManualClockAdvancedFromTwoThreadsLosesNoTime) {
  platform::null::Install();
  platform::null::SetTimeMs(0.0);
  auto advance = [] {
    for (int i = 0; i < 20000; ++i) platform::SleepMs(1);
  };
  std::thread other(advance);
  advance();
  other.join();
  EXPECT_EQ(platform::null::TimeMs(), 40000.0);
}

TEST(LevelLoadThread, WindowEventsLeaveTheBuffersToTheLoaderUntilItIsDone) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  RunLoopUntil(platform::null::TimeMs() + 100);
  ASSERT_GT(platform::null::PresentCount(), 0u);
  Release = 0;
  ASSERT_EQ(StartLevelLoadThread(WaitingJob), 1);
  FullRedrawCountdown = 0;
  const u32 presents = platform::null::PresentCount();
  platform::SendMessage(MainWindow, platform::WM_SIZE, 0, 0);
  platform::SendMessage(MainWindow, platform::WM_ACTIVATEAPP, 0, 0);
  platform::SendMessage(MainWindow, platform::WM_ACTIVATEAPP, 1, 0);
  platform::null::Expose();
  EXPECT_EQ(FullRedrawCountdown, 0) << "the loader's to write";
  EXPECT_EQ(platform::null::PresentCount(), presents) << "nothing presented from the main thread";
  Release = 1;
  JoinLevelLoadThread();
  RunDeferredLoaderWork();
  EXPECT_EQ(FullRedrawCountdown, 3);
  EXPECT_EQ(platform::null::PresentCount(), presents + 1) << "the expose's re-present, once";
  RunDeferredLoaderWork();
  EXPECT_EQ(platform::null::PresentCount(), presents + 1);
}

// Play frames on a table whose level has just been won and whose next level has another
// background: the stage changes in the first sub-step and hands the table to the loader.
class LoaderInAPlayFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frames' sub-steps are counted from the test's own clock moves: no flip sleeps.
    platform::null::SetPresentPacingHz(0);
    ASSERT_TRUE(folder_.WriteArchive());
    ASSERT_EQ(StartGame(), -1);
    RunLoopUntil(platform::null::TimeMs() + 100);
    TitleShown = 0;
    for (LevelRecord& level : Levels) InitLevelRecord(&level);
    for (i32 i = 1; i <= 3; ++i) Levels[i].run.valid = 1;
    Levels[1].background = 0;
    Levels[2].background = 1;
    Levels[3].background = 1;
    InitLevelRecord(&CurrentLevel);
    CurrentLevel.commands[0].words[0] = OpWait;
    CurrentLevel.commands[0].words[1] = 1 << 30;
    Level = 1;
    Stage = 1;
    Background = 0;
    BallsLeft = 3;
    MainMenuShown = 0;
    StartupPending = 0;
    GameEnded = 0;
    PlayDelayMs = 0;
    ResetBalls();
    PlaceBall(&Balls[0], 500, 10);
    RunGameFrame();  // one frame of plain play first
    presentings_ = 0;
    PlayFrameWatch = [](PlayFramePoint point) { presentings_ += point == PlayFramePresenting ? 1u : 0u; };
  }
  void TearDown() override {
    PlayFrameWatch = nullptr;
    JoinLevelLoadThread();
  }
  static u32 presentings_;
  GameFolder folder_;
};
u32 LoaderInAPlayFrame::presentings_;

TEST_F(LoaderInAPlayFrame, AStageChangeEndsTheFrameInItsSubStep) {
  CurrentLevel.run.scriptEnded = 1;
  CurrentLevel.endTimeMs = 0;
  const f64 stepClock = GameClock.StepClockMs;
  platform::null::AdvanceTimeMs(30.0);  // room for five sub-steps
  RunGameFrame();
  EXPECT_EQ(Stage, 2u) << "the stage changed";
  EXPECT_EQ(GameClock.StepClockMs, stepClock) << "no further sub-steps, no clock advance";
  EXPECT_EQ(presentings_, 0u) << "nothing drawn after the loader started";
  // The loop turns on beside the loader until it is done, then play goes on.
  RunLoopUntil(platform::null::TimeMs() + LoadMinimumMs + 500);
  EXPECT_EQ(IsLevelLoadBusy(), 0u);
  EXPECT_GT(presentings_, 0u) << "play frames again";
  EXPECT_EQ(Background, 1u);
}

TEST_F(LoaderInAPlayFrame, AGameLostInTheDrainCheckEndsTheFrameBeforeAnySubStep) {
  BallsLeft = 0;
  Balls[0].y = 5000.0f;
  Balls[0].drainMs = 2000;
  std::memset(PreviousBalls, 0xA5, sizeof PreviousBalls);
  const f64 stepClock = GameClock.StepClockMs;
  platform::null::AdvanceTimeMs(30.0);
  RunGameFrame();
  EXPECT_EQ(GameEnded, 1u) << "game over";
  EXPECT_EQ(GameClock.StepClockMs, stepClock);
  EXPECT_EQ(reinterpret_cast<const u8*>(PreviousBalls)[0], 0xA5) << "no sub-step ran";
  EXPECT_EQ(presentings_, 0u);
}

}  // namespace
