// The level loader's thread and its flag as the main thread sees them.
#include "shell/LevelLoadThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "GameTestKit.h"
#include "platform/null/NullBackend.h"
#include "shell/FrameStep.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"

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

}  // namespace
