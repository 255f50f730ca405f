#include "shell/FrameStep.h"

i32 EnterUpperZone(BodyState* ball) {
  ball->y = -ball->y;
  ball->prevY = -ball->prevY;
  ball->vy = -ball->vy;
  ball->catchY = -ball->catchY;
  i32 shift = 0;
  if (ball->carryFlipper >= 0) shift = ball->carryFlipper < 6 ? 6 : -6;
  ball->carryFlipper += shift;
  return shift;
}

void LeaveUpperZone(BodyState* ball, i32 carryShift) {
  ball->y = -ball->y;
  ball->prevY = -ball->prevY;
  ball->vy = -ball->vy;
  ball->catchY = -ball->catchY;
  // A ball the step let go of (-1) keeps no flipper.
  if (ball->carryFlipper >= 0) ball->carryFlipper -= carryShift;
}

void BlendBallPositions(BodyState* balls, const BodyState* before, i32 count, f32 weight) {
  for (i32 i = 0; i < count; ++i) {
    if (!before[i].active) continue;
    balls[i].x = before[i].x + (balls[i].x - before[i].x) * weight;
    balls[i].y = before[i].y + (balls[i].y - before[i].y) * weight;
  }
}
