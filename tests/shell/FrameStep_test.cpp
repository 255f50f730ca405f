// The frame step inside the running game: which frames run in which state, the step clock
// they leave, and the balls' exact state around the upper zone and the sprite blend.
#include "shell/FrameStep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "GameTestKit.h"
#include "enemies/LevelScript.h"
#include "platform/null/NullBackend.h"
#include "shell/FrameClock.h"
#include "shell/UiScreenFlags.h"
#include "table/GameState.h"

namespace {

using platform::null::TimeMs;

void StartToMainMenu(GameFolder& folder) {
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  RunLoopUntil(TimeMs() + 60);
  ASSERT_EQ(TitleShown, 1u);
  TitleShown = 0;
}

// A game in play on a level whose script waits for longer than any test runs (the test
// archive has no levels, so the game at start-up has ended).
void PlayAWaitingLevel() {
  InitLevelRecord(&CurrentLevel);
  CurrentLevel.commands[0].words[0] = OpWait;
  CurrentLevel.commands[0].words[1] = 1 << 30;
  MainMenuShown = 0;
  StartupPending = 0;
  GameEnded = 0;
}

BodyState BallAt(f32 x, f32 y, i32 carry) {
  BodyState b{};
  b.x = x;
  b.y = y;
  b.prevX = x - 1.0f;
  b.prevY = y + 2.0f;
  b.vx = 1.0f;
  b.vy = -2.5f;
  b.catchY = y - 30.0f;
  b.carryFlipper = carry;
  b.active = 1;
  return b;
}

TEST(FrameStep, PictureAndMenuFramesNeverStepPhysics) {
  GameFolder folder;
  StartToMainMenu(folder);
  // Picture screens only present.
  HelpScreenShown = 1;
  const FrameClock before = GameClock;
  for (int i = 0; i < 20; ++i) RunGameFrame();
  EXPECT_EQ(std::memcmp(&before, &GameClock, sizeof before), 0) << "the clock is not even read";
  HelpScreenShown = 0;
  // Menu frames read the clock but count no sub-step.
  for (int i = 0; i < 50; ++i) {
    RunGameFrame();
    EXPECT_LE(GameClock.StepClockMs, GameClock.ClockNowMs - 33.0 + 1e-9);
  }
  EXPECT_EQ(GameClock.LastFrameClockMs, GameClock.ClockNowMs);
}

TEST(FrameStep, AClosedMenuLeavesTenMenuFramesBeforePlay) {
  GameFolder folder;
  StartToMainMenu(folder);
  MainMenuShown = 0;
  StartupPending = 0;
  MenuResumeDelay = 10;
  for (int i = 0; i < 10; ++i) {
    const f64 stepClock = GameClock.StepClockMs;
    RunGameFrame();
    EXPECT_LE(GameClock.StepClockMs, stepClock > GameClock.ClockNowMs - 33.0 ? stepClock : GameClock.ClockNowMs - 33.0)
        << "menu frame " << i;
  }
  EXPECT_EQ(MenuResumeDelay, 0);
  // The first play frame then steps the capped 33 ms as six sub-steps.
  RunGameFrame();
  EXPECT_NEAR(GameClock.StepClockMs - GameClock.ClockNowMs, 39.6 - 33.0, 1e-9);
  // Play frames keep physics within one sub-step of the clock.
  for (int i = 0; i < 100; ++i) {
    RunGameFrame();
    EXPECT_LE(GameClock.StepClockMs - GameClock.ClockNowMs, SubStepMs + 1e-9);
    EXPECT_GE(GameClock.StepClockMs - GameClock.ClockNowMs, -1e-9);
  }
  EXPECT_EQ(MenuResumeDelay, 0) << "only menu frames count it down";
  // In a menu it counts on below 0, and never past the smallest value.
  MainMenuShown = 1;
  for (int i = 0; i < 5; ++i) RunGameFrame();
  EXPECT_EQ(MenuResumeDelay, -5);
  MenuResumeDelay = std::numeric_limits<i32>::min() + 1;
  RunGameFrame();
  RunGameFrame();
  EXPECT_EQ(MenuResumeDelay, std::numeric_limits<i32>::min());
  MainMenuShown = 0;
  RunGameFrame();
  EXPECT_EQ(MenuResumeDelay, std::numeric_limits<i32>::min()) << "play frames again";
}

TEST(FrameStep, SubStepsGiveTheBallsBackInRealCoordinates) {
  GameFolder folder;
  StartToMainMenu(folder);
  // One ball in the upper zone carried by a mirrored flipper, one below, one inactive.
  Balls[0] = BallAt(300.0f, -150.0f, 2);
  Balls[1] = BallAt(500.0f, 900.0f, -1);
  Balls[2] = BallAt(10.0f, -5.0f, 7);
  Balls[2].active = 0;
  // Each ball waits on a delaying surface, so a step only counts its wait down: apart
  // from that every ball must come back bit for bit as it was, upper zone or not.
  for (BodyState& ball : Balls) ball.holdSteps = 100;
  BodyState expected[BallCount];
  std::memcpy(expected, Balls, sizeof expected);
  for (int i = 0; i < 10; ++i) {
    BodyState before[BallCount];
    std::memcpy(before, expected, sizeof before);
    RunPhysicsSubStep();
    EXPECT_EQ(MirroredZone, 0u);
    expected[0].holdSteps -= 1;
    expected[1].holdSteps -= 1;
    EXPECT_EQ(std::memcmp(Balls, expected, sizeof expected), 0) << "step " << i;
    EXPECT_EQ(std::memcmp(PreviousBalls, before, sizeof before), 0) << "step " << i;
  }
}

TEST(FrameStep, TheBlendNeverChangesThePhysicsState) {
  GameFolder folder;
  StartToMainMenu(folder);
  PlayAWaitingLevel();
  Balls[0] = BallAt(300.0f, 400.0f, -1);
  Balls[1] = BallAt(600.0f, -40.0f, 4);
  std::memcpy(PreviousBalls, Balls, sizeof PreviousBalls);
  PreviousBalls[0].x = 280.0f;  // as if the last sub-step had moved it by 20
  BodyState expected[BallCount];
  std::memcpy(expected, Balls, sizeof expected);
  PlaceBlendedBallSprites(0.5f);
  EXPECT_EQ(std::memcmp(Balls, expected, sizeof expected), 0);
  EXPECT_EQ(std::memcmp(BallsBeforeBlend, expected, sizeof expected), 0);
  // In play the balls move; after each frame they are the physics state again, not the
  // blended sprite positions.
  for (int i = 0; i < 30; ++i) {
    platform::null::AdvanceTimeMs(i % 3 == 0 ? 14.0 : 9.0);
    RunGameFrame();
    EXPECT_EQ(std::memcmp(Balls, BallsBeforeBlend, sizeof BallsBeforeBlend), 0) << "frame " << i;
  }
}

TEST(FrameStep, WhileTheGameStartDelayRunsNothingMoves) {
  GameFolder folder;
  StartToMainMenu(folder);
  PlayAWaitingLevel();
  PlayDelayMs = 500;
  Balls[0] = BallAt(300.0f, 400.0f, -1);
  std::memset(PreviousBalls, 0, sizeof PreviousBalls);
  RunGameFrame();
  EXPECT_EQ(PreviousBalls[0].active, 0u) << "no sub-step ran";
  const f64 stepClock = GameClock.StepClockMs;
  RunGameFrame();
  EXPECT_GT(GameClock.StepClockMs, stepClock) << "the step clock still moves on";
  PlayDelayMs = 0;
  RunGameFrame();
  EXPECT_EQ(PreviousBalls[0].active, 1u) << "the first frame after the delay steps the balls";
}

}  // namespace
