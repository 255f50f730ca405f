#include "shell/FrameClock.h"

FrameClock GameClock;

void ReadFrameClock(FrameClock* clock, f64 nowMs) {
  clock->ClockNowMs = nowMs;
  clock->GameTimeMs = static_cast<u32>(static_cast<i64>(nowMs + 0.5));
  clock->FrameDeltaMs = nowMs - clock->LastFrameClockMs;
  if (clock->FrameDeltaMs > FrameLagCapMs) {
    clock->LastFrameClockMs = nowMs - FrameLagCapMs;
    clock->FrameDeltaMs = FrameLagCapMs;
  }
  clock->StepLagMs = nowMs - clock->StepClockMs;
  if (clock->StepLagMs > FrameLagCapMs) {
    clock->StepClockMs = nowMs - FrameLagCapMs;
    clock->StepLagMs = FrameLagCapMs;
  }
  // A clock that ran backwards gives a negative delta; no timer counts down by it.
  const f64 frameMs = clock->FrameDeltaMs + 0.5;
  clock->FrameMs = frameMs > 0.0 ? static_cast<u32>(frameMs) : 0u;
}

u32 WaitForStepClock(FrameClock* clock, ClockReadFn readClock, SleepFn sleep) {
  if (!(clock->ClockNowMs < clock->StepClockMs)) return 0;
  u32 sleeps = 0;
  f64 now = clock->ClockNowMs;
  while (sleeps < CatchUpSleepLimit && now < clock->StepClockMs) {
    sleep(1);
    ++sleeps;
    now = readClock();
  }
  ReadFrameClock(clock, readClock());
  return sleeps;
}

u32 BeginPlayFrameClock(FrameClock* clock, ClockReadFn readClock, SleepFn sleep) {
  ReadFrameClock(clock, readClock());
  return WaitForStepClock(clock, readClock, sleep);
}

SubStepPlan PlanSubSteps(const FrameClock* clock, u32 lastPresentOk) {
  if (!lastPresentOk) return {1, 0.0};
  const f64 q = (clock->ClockNowMs - clock->StepClockMs) / SubStepMs;
  i32 n = 0;
  if (q >= static_cast<f64>(MaxSubStepsPerFrame - 1)) {
    n = MaxSubStepsPerFrame - 1;
  } else if (q > 0.0) {
    n = static_cast<i32>(q);
  }
  f64 alpha = q - static_cast<f64>(n);
  if (!(alpha > 0.0)) alpha = 0.0;
  if (alpha > 1.0) alpha = 1.0;
  return {n + 1, alpha};
}

void FinishPlayFrameClock(FrameClock* clock, i32 subSteps) {
  clock->StepClockMs += static_cast<f64>(subSteps) * SubStepMs;
  clock->LastFrameClockMs = clock->ClockNowMs;
}

void FinishMenuFrameClock(FrameClock* clock) { clock->LastFrameClockMs = clock->ClockNowMs; }
