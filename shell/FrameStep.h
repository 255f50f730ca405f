// The message loop and the game frame step: one frame per idle turn of the loop, advancing
// the table in fixed physics sub-steps, running the frame timers, placing the ball sprites
// between the last two sub-steps and presenting the picture.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"
#include "table/Ball.h"

// Copies of the three balls: as they were at the start of the last sub-step, and as
// physics left them while the sprites are placed at blended positions.
extern BodyState PreviousBalls[BallCount];
extern BodyState BallsBeforeBlend[BallCount];
extern u32 LastPresentOk;  // the last play frame's present succeeded
extern u32 WallHitEffectMs[BallCount];
extern u32 FirstIdleTurn;
extern u32 FirstPresentPending;

inline constexpr i32 FlipperStepArgument = 7;
inline constexpr i32 WallHitEffectType = 15;
inline constexpr f32 WallHitEffectMaxY = 1678.0f;
inline constexpr u32 WallHitEffectGapMs = 500;

// Takes and handles every waiting message, then runs one idle step, until WM_QUIT;
// returns its exit code.
i32 RunMessageLoop();
// One turn of that loop: 1 and the exit code in *exitCode once WM_QUIT was taken, else 0.
i32 RunMessageLoopTurn(i32* exitCode);
// Called with every message the loop takes, before it is handled; null by default. Tests
// and developer builds watch the loop through it.
using MessageWatchFn = void (*)(const platform::Message* message);
extern MessageWatchFn MessageLoopWatch;

// Told at two points of every play frame: right after the controls are read (and the
// computer player has moved in attract mode), and just before the present. Null by
// default; developer tools play and watch through it.
enum PlayFramePoint : u32 { PlayFrameControlsRead, PlayFramePresenting };
using PlayFrameWatchFn = void (*)(PlayFramePoint point);
extern PlayFrameWatchFn PlayFrameWatch;

// 0 when a frame ran or the level loader runs, 1 when there is nothing to do.
i32 RunIdleStep();
void RunGameFrame();
// Draws and flips one frame: 1 when it was shown. Refuses at once while the loader runs.
i32 PresentFrame();

// The parts of a play frame.
void RunPhysicsSubStep();
void StepShotCarriers();
void StepBall(i32 ball);
// Called after each ball's body step with the ball as it was before and after it and the
// step's result; null by default. Headless runs check every step through it.
using BallStepWatchFn = void (*)(i32 ball, const BodyState* before, const BodyState* after, i32 result);
extern BallStepWatchFn BallStepWatch;

// The upper zone: a ball above the table's top edge (y below 0) lies in a mirror image of
// the table. It is stepped with its y, previous y, vertical speed and catch y negated and
// its carrying flipper moved by 6 (0..5 become 6..11, 6 and above go down by 6).
// EnterUpperZone returns the shift it applied to the carrying flipper; LeaveUpperZone
// takes it back, so the ball holds real values again after the step.
i32 EnterUpperZone(BodyState* ball);
void LeaveUpperZone(BodyState* ball, i32 carryShift);

// The ball sprites are drawn between the last two sub-steps: the x and y of each ball
// whose state before the last sub-step was active move that far back by the weight
// (x = prev.x + (x - prev.x) * weight); nothing else changes.
void BlendBallPositions(BodyState* balls, const BodyState* before, i32 count, f32 weight);
// Places the ball sprites at the blended positions and gives the balls back their exact
// physics state.
void PlaceBlendedBallSprites(f32 weight);
