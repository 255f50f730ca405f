#include "table/Ball.h"

#include <cmath>

#include "core/MathUtil.h"
#include "core/Random.h"
#include "enemies/Effects.h"
#include "graphics/BallSprite.h"
#include "graphics/DepthMap.h"
#include "graphics/RollingBall.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "shell/UiScreenFlags.h"
#include "table/PhysicsConstants.h"

BodyState Balls[BallCount] = {UncarriedBody(), UncarriedBody(), UncarriedBody()};
u32 LastTrailMs[BallCount];

namespace {

inline constexpr i32 BallSpriteObject = 0;  // the one ball sprite, shared by all three
inline constexpr i32 BallSpriteHalf = 63;   // from the frame's corner to the ball's centre

}  // namespace

void InitBody(BodyState* body) {
  body->x = 0.0f;
  body->y = 0.0f;
  body->z = 0.0f;
  body->prevX = -1.0f;
  body->prevY = -1.0f;
  body->vx = 0.0f;
  body->vy = 0.0f;
  body->vz = 0.0f;
  body->pushX = 0.0f;
  body->pushY = 0.0f;
  body->maxSpeed = 20.0f;
  body->radius = 13;
  body->planeMu = 0.006f;
  body->planeG = 0.03f;
  body->flatTolerance = AngleFromDegrees(10.0);
  body->active = 1;
  body->holdSteps = 0;
  body->rolling = 0;
  body->rollSpeedX = 0.0f;
  body->rollSpeedY = 0.0f;
  body->spinSpeed = 0.0f;
  body->drainMs = 0;
  body->fireballMs = 0;
}

void PlaceBall(BodyState* body, i32 x, i32 y) {
  body->x = static_cast<f32>(x);
  body->y = static_cast<f32>(y);
  body->prevX = body->x;
  body->prevY = body->y;
  body->z = 0.0f;
  body->vz = 0.0f;
  body->rolling = 0;
  body->rollSpeedX = 0.0f;
  body->rollSpeedY = 0.0f;
  body->spinSpeed = 0.0f;
  body->drainMs = 0;
  body->fireballMs = 0;
}

void ResetBalls() {
  for (BodyState& ball : Balls) InitBody(&ball);
  Balls[1].active = 0;
  Balls[2].active = 0;
}

void LaunchBall(i32 side, i32 ball) {
  if (ball < 0 || ball >= BallCount) return;
  BodyState* body = &Balls[ball];
  body->active = 1;
  body->drainMs = 0;
  body->kind = 23;
  body->launchLane = 1;
  const f32 x = side == 0 ? RightLauncherX : LeftLauncherX;
  PlaceBall(body, static_cast<i32>(x), static_cast<i32>(LauncherY));
  body->vx = PhysicsConstants.BALLSTARTDX + PickRandomSigned(PhysicsConstants.BALLSTARTDXRAND);
  body->vy = PhysicsConstants.BALLSTARTDY + PickRandomSigned(PhysicsConstants.BALLSTARTDYRAND);
  SetInstancePosition(&SpriteInstances[BallInstanceFirst + ball], ParkedBallX, ParkedBallY, ParkedBallDepth);
}

void ParkBallSprites() {
  for (i32 i = 0; i < BallCount; ++i) {
    SetInstancePosition(&SpriteInstances[BallInstanceFirst + i], ParkedBallX, ParkedBallY, ParkedBallDepth);
  }
}

void ProjectTablePoint(f32 x, f32 y, f32 z, f32 out[3]) {
  out[0] = (x - ViewTableLeft) * (ViewRight - ViewLeft) / (ViewTableRight - ViewTableLeft) + ViewLeft;
  out[1] = (y - ViewTableTop) * (ViewBottom - ViewTop) / (ViewTableBottom - ViewTableTop) + ViewTop;
  out[2] = z + ViewHeightOffset;
}

i32 BallFrameForViewY(f32 viewY) {
  f32 f = (BallFrameNearViewY - viewY) * static_cast<f32>(BallFrameCount - 1) /
          (BallFrameNearViewY - BallFrameFarViewY);
  // Limited before it becomes an integer: a ball far off the table (or not a number) gets
  // an end frame rather than an undefined conversion.
  if (!(f > -2.0f)) f = -2.0f;
  if (f > static_cast<f32>(BallFrameCount)) f = static_cast<f32>(BallFrameCount);
  i32 frame = (BallFrameCount - 1) - static_cast<i32>(f) - 1;
  if (frame < 0) frame = 0;
  if (frame > BallFrameCount - 1) frame = BallFrameCount - 1;
  return frame;
}

u32 BallTrailIntervalMs(f32 speedSum) {
  if (speedSum < 1.0f) return 150;
  if (speedSum < 5.0f) return 60;
  return 20;
}

void UpdateBallSprites() {
  if (MainMenuShown) return;
  f32 cycle = 3.0f * (std::fabs(Balls[0].vx) + std::fabs(Balls[0].vy)) * 0.05f;
  if (!(cycle >= 1.0f)) cycle = 1.0f;
  const f32 seconds = static_cast<f32>(GameClock.FrameDeltaMs / 1000.0) * cycle;
  CycleBallMapColours(0, seconds);
  CycleBallMapColours(1, seconds);
  for (i32 i = 0; i < BallCount; ++i) {
    SpriteInstance* instance = &SpriteInstances[BallInstanceFirst + i];
    const BodyState& ball = Balls[i];
    if (!ball.active) {
      HideInstance(instance);
      continue;
    }
    SetInstanceSprite(&SpriteObjects[BallSpriteObject], instance);
    f32 view[3];
    ProjectTablePoint(ball.x, ball.y, ball.z, view);
    i32 sx = 0;
    i32 sy = 0;
    i32 depth = 0;
    ProjectToScreen(view, &PlayfieldDepth, &sx, &sy, &depth);
    SetInstancePosition(instance, sx - BallSpriteHalf, sy - BallSpriteHalf, depth);
    const i32 frame = BallFrameForViewY(view[1]);
    SetInstanceFrame(instance, frame);
    BallPose pose{};
    pose.slot = ball.fireballMs > 0 ? 1 : 0;
    pose.radius = BallRowExtents[frame] + 8;
    pose.centreX = static_cast<i32>(BallSpriteHalf * Screen.scale) - 1;
    pose.centreY = pose.centreX;
    pose.u = ball.pose.u;
    pose.v = ball.pose.v;
    pose.angle = ball.pose.angle;
    SetInstanceBallTexture(instance, &pose);
    const f32 speed = std::fabs(ball.vx) + std::fabs(ball.vy);
    if (GameClock.GameTimeMs - LastTrailMs[i] > BallTrailIntervalMs(speed)) {
      LastTrailMs[i] = GameClock.GameTimeMs;
      SpawnEffect(ball.fireballMs > 0 ? FireTrailEffect : TrailEffect, ball.x, ball.y, 0.0f, 0, 0, -1, 0);
    }
  }
}
