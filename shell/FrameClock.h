// The frame clock and the scheduling of the fixed physics sub-steps. Physics advances in
// sub-steps of 6.6 ms; each play frame runs as many as the clock has moved on (1 to 6),
// and the ball sprites are drawn between the last two sub-steps by the blend weight. Two
// caps of 33 ms keep a stalled or jumping clock from running physics away.
#pragma once

#include "core/Types.h"

inline constexpr f64 SubStepMs = 6.6;
inline constexpr f64 FrameLagCapMs = 33.0;
inline constexpr i32 MaxSubStepsPerFrame = 6;
inline constexpr u32 CatchUpSleepLimit = 100;  // 1 ms sleeps while physics is ahead

// The frame step is the only writer; the effect, shot, unit, nudge and ball-sprite updates
// read FrameDeltaMs, and every game timer counts down by FrameMs.
struct FrameClock {
  f64 ClockNowMs;        // the clock at the start of this frame
  f64 LastFrameClockMs;  // ClockNowMs of the previous menu or play frame
  f64 FrameDeltaMs;      // ClockNowMs - LastFrameClockMs, at most 33
  f64 StepClockMs;       // the time up to which physics has been stepped
  f64 StepLagMs;         // ClockNowMs - StepClockMs, at most 33
  u32 GameTimeMs;        // ClockNowMs rounded
  u32 FrameMs;           // FrameDeltaMs rounded, 0..33
};

extern FrameClock GameClock;

// Milliseconds of the machine's monotonic high-resolution clock.
f64 GetTimeMs();

// Reads the clock into the frame clock: the time, the two differences with their caps
// (a cap moves the older time up to 33 ms behind), and the rounded values.
void ReadFrameClock(FrameClock* clock, f64 nowMs);

// While physics is ahead of the clock, sleeps 1 ms and reads the clock, at most 100
// times, then reads the frame clock again. Returns the number of sleeps.
using ClockReadFn = f64 (*)();
using SleepFn = void (*)(u32 milliseconds);
u32 WaitForStepClock(FrameClock* clock, ClockReadFn readClock, SleepFn sleep);

// The clock part of a play frame's start: read the clock, and wait while physics is
// ahead of it. Returns the number of 1 ms sleeps.
u32 BeginPlayFrameClock(FrameClock* clock, ClockReadFn readClock, SleepFn sleep);

// How far this play frame steps physics: subSteps (1..6) sub-steps, the ball sprites
// drawn at blendWeight (0..1) of the way from the last sub-step's start to its end.
struct SubStepPlan {
  i32 subSteps;
  f64 blendWeight;
};
// After a frame that was not presented, exactly one sub-step with weight 0.
SubStepPlan PlanSubSteps(const FrameClock* clock, u32 lastPresentOk);

// End of a play frame: the step clock moves by the sub-steps counted (also when nothing
// moved), and this frame's time becomes the last frame's.
void FinishPlayFrameClock(FrameClock* clock, i32 subSteps);
// End of a menu frame: the step clock stays, so the first play frame after a menu sees
// the lag cap.
void FinishMenuFrameClock(FrameClock* clock);
