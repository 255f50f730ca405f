// The game frame step: one frame per idle turn of the message loop, advancing the table in
// fixed physics sub-steps, running the frame timers, placing the ball sprites between the
// last two sub-steps and presenting the picture.
#pragma once

#include "core/Types.h"
#include "shell/NotYetBuilt.h"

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
