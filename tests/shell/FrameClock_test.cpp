#include "shell/FrameClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A manual clock: sleeping moves it on by exactly the time slept.
f64 Now = 0.0;
u32 SleptMs = 0;
f64 ReadNow() { return Now; }
void SleepNow(u32 ms) {
  Now += ms;
  SleptMs += ms;
}

struct PlayFrame {
  u32 sleeps;
  SubStepPlan plan;
};

// The clock side of one play frame as the frame step runs it.
PlayFrame RunPlayFrame(FrameClock* clock, u32 lastPresentOk = 1) {
  PlayFrame frame{};
  frame.sleeps = BeginPlayFrameClock(clock, ReadNow, SleepNow);
  frame.plan = PlanSubSteps(clock, lastPresentOk);
  FinishPlayFrameClock(clock, frame.plan.subSteps);
  return frame;
}

void RunMenuFrame(FrameClock* clock) {
  ReadFrameClock(clock, ReadNow());
  FinishMenuFrameClock(clock);
}

// A clock in steady play at `at`: physics stepped exactly up to now.
FrameClock SteadyClockAt(f64 at) {
  FrameClock clock{};
  clock.ClockNowMs = at;
  clock.LastFrameClockMs = at;
  clock.StepClockMs = at;
  return clock;
}

TEST(FrameClock, SubStepsAndBlendWeightFromTheLag) {
  struct Case {
    const char* what;
    f64 lagMs;
    i32 subSteps;
    f64 weight;
  };
  const Case cases[] = {
      {"exactly two sub-steps behind", 13.2, 3, 0.0},
      {"a little more than two", 14.0, 3, 14.0 / 6.6 - 2.0},
      {"40 ms capped to 33: five whole sub-steps", 40.0, 6, 0.0},
      {"no lag at all", 0.0, 1, 0.0},
      {"just under one sub-step", 6.5, 1, 6.5 / 6.6},
      {"one sub-step", 6.6, 2, 0.0},
      {"at the cap", 33.0, 6, 0.0},
      {"far behind after a stall", 5000.0, 6, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const f64 start = 1000.0;
    FrameClock clock = SteadyClockAt(start);
    Now = start + c.lagMs;
    const PlayFrame frame = RunPlayFrame(&clock);
    EXPECT_EQ(frame.sleeps, 0u);
    EXPECT_EQ(frame.plan.subSteps, c.subSteps);
    EXPECT_NEAR(frame.plan.blendWeight, c.weight, 1e-9);
    EXPECT_GE(frame.plan.blendWeight, 0.0);
    EXPECT_LE(frame.plan.blendWeight, 1.0);
    // Physics ends at most one sub-step ahead of the clock.
    EXPECT_LE(clock.StepClockMs - Now, SubStepMs + 1e-9);
  }
  // The second case's weight, as the design rounds it.
  FrameClock clock = SteadyClockAt(0.0);
  Now = 14.0;
  EXPECT_NEAR(RunPlayFrame(&clock).plan.blendWeight, 0.12, 0.005);
}

TEST(FrameClock, StepClockAheadMakesTheNextFrameWait) {
  FrameClock clock = SteadyClockAt(1000.0);
  Now = 1040.0;
  ASSERT_EQ(RunPlayFrame(&clock).plan.subSteps, 6);
  // 33 ms of lag were stepped as 39.6 ms: physics is 6.6 ms ahead.
  EXPECT_NEAR(clock.StepClockMs - Now, 6.6, 1e-9);

  Now += 1.0;  // the next frame comes 1 ms later
  SleptMs = 0;
  const PlayFrame next = RunPlayFrame(&clock);
  EXPECT_EQ(next.sleeps, 6u) << "waits in 1 ms sleeps until the clock has caught up";
  EXPECT_EQ(SleptMs, 6u);
  EXPECT_EQ(next.plan.subSteps, 1);
  EXPECT_NEAR(next.plan.blendWeight, 0.4 / 6.6, 1e-9);
  EXPECT_GE(Now, clock.StepClockMs - SubStepMs);
}

TEST(FrameClock, FailedPresentGivesOneSubStepWithWeightZero) {
  for (f64 lag : {0.0, 3.3, 14.0, 40.0}) {
    SCOPED_TRACE(lag);
    FrameClock clock = SteadyClockAt(500.0);
    Now = 500.0 + lag;
    const PlayFrame frame = RunPlayFrame(&clock, 0);
    EXPECT_EQ(frame.plan.subSteps, 1);
    EXPECT_EQ(frame.plan.blendWeight, 0.0);
    EXPECT_NEAR(clock.StepClockMs, 500.0 + (lag > 33.0 ? lag - 33.0 : 0.0) + 6.6, 1e-9);
  }
}

TEST(FrameClock, MenuFramesLeaveTheStepClockAlone) {
  Now = 100.0;
  FrameClock clock = SteadyClockAt(100.0);
  for (int i = 0; i < 50; ++i) {
    Now += 16.0;
    RunMenuFrame(&clock);
    // No sub-step is counted: physics stays where it was, or 33 ms behind once the lag
    // cap holds it there.
    EXPECT_EQ(clock.StepClockMs, Now - 33.0 > 100.0 ? Now - 33.0 : 100.0) << "frame " << i;
    EXPECT_EQ(clock.LastFrameClockMs, Now);
    EXPECT_EQ(clock.FrameMs, 16u);
  }
  // The first play frame after the menu is held to the cap: six sub-steps, not 800 ms.
  Now += 16.0;
  const PlayFrame frame = RunPlayFrame(&clock);
  EXPECT_EQ(frame.plan.subSteps, 6);
  EXPECT_EQ(clock.FrameMs, 16u) << "the frame delta is that of the last menu frame";
  EXPECT_NEAR(clock.StepClockMs, Now - 33.0 + 39.6, 1e-9);
}

TEST(FrameClock, ReadingTheClockCapsBothDifferences) {
  FrameClock clock{};
  clock.LastFrameClockMs = 100.0;
  clock.StepClockMs = 90.0;
  ReadFrameClock(&clock, 120.4);
  EXPECT_DOUBLE_EQ(clock.FrameDeltaMs, 20.4);
  EXPECT_EQ(clock.FrameMs, 20u);
  EXPECT_DOUBLE_EQ(clock.StepLagMs, 30.4);
  EXPECT_EQ(clock.StepClockMs, 90.0);
  EXPECT_EQ(clock.GameTimeMs, 120u);

  ReadFrameClock(&clock, 200.5);
  EXPECT_EQ(clock.FrameDeltaMs, 33.0);
  EXPECT_EQ(clock.LastFrameClockMs, 200.5 - 33.0);
  EXPECT_EQ(clock.FrameMs, 33u);
  EXPECT_EQ(clock.StepLagMs, 33.0);
  EXPECT_EQ(clock.StepClockMs, 200.5 - 33.0);
  EXPECT_EQ(clock.GameTimeMs, 201u) << "rounded half up";
}

TEST(FrameClock, AJumpForwardIsAbsorbedByTheCaps) {
  Now = 0.0;
  FrameClock clock = SteadyClockAt(0.0);
  for (int i = 0; i < 20; ++i) {
    Now += 10.0;
    RunPlayFrame(&clock);
  }
  Now += 3600.0 * 1000.0;  // an hour
  const PlayFrame jump = RunPlayFrame(&clock);
  EXPECT_EQ(jump.plan.subSteps, 6);
  EXPECT_EQ(clock.FrameMs, 33u) << "game timers move by at most 33 ms";
  // Then steady play again at once.
  i32 total = 0;
  for (int i = 0; i < 100; ++i) {
    Now += 10.0;
    const PlayFrame frame = RunPlayFrame(&clock);
    EXPECT_LE(frame.plan.subSteps, 3);
    EXPECT_EQ(clock.FrameMs, 10u);
    total += frame.plan.subSteps;
  }
  // 1000 ms of play stepped as about 1000 ms of physics.
  EXPECT_NEAR(total * SubStepMs, 1000.0, 2 * SubStepMs);
}

TEST(FrameClock, AJumpBackwardsWaitsAtMostHundredSleepsAFrame) {
  FrameClock clock = SteadyClockAt(5000.0);
  Now = 5000.0 - 60.0;  // the clock went back 60 ms
  PlayFrame frame = RunPlayFrame(&clock);
  EXPECT_EQ(frame.sleeps, 60u) << "caught up inside one frame's wait";
  EXPECT_EQ(frame.plan.subSteps, 1);
  EXPECT_EQ(clock.FrameMs, 0u) << "no game timer counts down by a negative time";

  clock = SteadyClockAt(5000.0);
  Now = 5000.0 - 1000.0;  // a second back
  for (int i = 0; i < 10; ++i) {
    frame = RunPlayFrame(&clock);
    EXPECT_LE(frame.sleeps, CatchUpSleepLimit);
    EXPECT_EQ(frame.plan.subSteps, 1);
    EXPECT_EQ(frame.plan.blendWeight, 0.0);
    EXPECT_LE(clock.FrameMs, 33u);
  }
  // Every frame gains about 93 ms on physics until the clock is level again.
  for (int i = 0; i < 3 && clock.StepClockMs > Now; ++i) RunPlayFrame(&clock);
  EXPECT_LE(clock.StepClockMs - Now, SubStepMs + 1e-9);
}

}  // namespace
