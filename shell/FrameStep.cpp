#include "shell/FrameStep.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "enemies/Effects.h"
#include "enemies/Projectiles.h"
#include "graphics/DisplayDevice.h"
#include "graphics/FrameComposition.h"
#include "graphics/RollingBall.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "resources/AcceleratorTable.h"
#include "shell/FrameClock.h"
#include "shell/GameWindow.h"
#include "shell/LevelLoadThread.h"
#include "shell/MainWindow.h"
#include "shell/PlayerControls.h"
#include "table/BallCollision.h"
#include "table/BallRules.h"
#include "table/BodyPhysics.h"
#include "table/ComPlayer.h"
#include "table/Flipper.h"
#include "table/GameFlow.h"
#include "table/Nudge.h"
#include "table/GameState.h"
#include "table/Score.h"
#include "shell/UiScreenFlags.h"
#include "ui/SaveData.h"

BodyState PreviousBalls[BallCount];
BodyState BallsBeforeBlend[BallCount];
u32 LastPresentOk = 1;
u32 WallHitEffectMs[BallCount];
u32 FirstIdleTurn = 1;
u32 FirstPresentPending = 1;

f64 GetTimeMs() { return platform::GetClockMs(); }

namespace {

void SleepFrame(u32 ms) { platform::SleepMs(ms); }

}  // namespace

// ---- The message loop -------------------------------------------------------------------

MessageWatchFn MessageLoopWatch = nullptr;
PlayFrameWatchFn PlayFrameWatch = nullptr;

i32 RunMessageLoopTurn(i32* exitCode) {
  platform::Message message;
  while (platform::PeekMessage(&message)) {
    if (MessageLoopWatch) MessageLoopWatch(&message);
    if (message.message == platform::WM_QUIT) {
      *exitCode = static_cast<i32>(message.wParam);
      return 1;
    }
    if (MainWindow && platform::TranslateAccelerator(MainWindow, GameAccelerators, GameAcceleratorCount, &message)) {
      continue;
    }
    platform::DispatchMessage(&message);
  }
  if (RunIdleStep()) {
    platform::WaitMessage();
  } else {
    platform::SleepMs(0);
  }
  return 0;
}

i32 RunMessageLoop() {
  i32 exitCode = 0;
  while (!RunMessageLoopTurn(&exitCode)) {
  }
  return exitCode;
}

// ---- Idle step and frames ---------------------------------------------------------------

i32 RunIdleStep() {
  if (IsLevelLoadBusy()) return 0;
  RunDeferredLoaderWork();
  if (FirstIdleTurn) {
    FirstIdleTurn = 0;
    StartupPending = 0;
    if (IsIndexedDisplayMode()) ApplyGamePalette(0);
  }
  if (AppActive && !InMenuLoop) {
    RunGameFrame();
    return 0;
  }
  return 1;
}

i32 PresentFrame() {
  if (IsLevelLoadBusy()) return 0;
  if (FirstPresentPending) {
    FirstPresentPending = 0;
    if (IsIndexedDisplayMode()) ApplyGamePalette(1);
  }
  if (PaletteDirty) {
    PaletteDirty = 0;
    if (IsIndexedDisplayMode()) RealizeGdiPaletteInWindow();
  }
  return RenderFrame();
}

namespace {

void RunMenuFrame() {
  // Counts on below 0 in menus, which changes nothing; it stops short of overflowing.
  if (MenuResumeDelay > std::numeric_limits<i32>::min()) MenuResumeDelay -= 1;
  ReadFrameClock(&GameClock, GetTimeMs());
  if (MainMenuShown) {
    // The flippers fall back to rest under the menu.
    for (int round = 0; round < 5; ++round) {
      StepFlippers(0, 0, FlipperStepArgument);
      StepFlippers(1, 0, FlipperStepArgument);
    }
    FrameTimersTick();
    UpdateFlipperLights(GameClock.FrameMs, UpdateFlipperFrames(0));
    ParkBallSprites();
    PlayFlipperSounds();
  }
  PresentFrame();
  SleepFrame(1);
  FinishMenuFrameClock(&GameClock);
}

void RunPlayFrame() {
  // From now on a quit limits the saved game's spare balls to the live count.
  if (!AttractMode) MarkCheckpointGamePlayed();
  BeginPlayFrameClock(&GameClock, GetTimeMs, SleepFrame);
  ReadPlayerControls();
  if (AttractMode) ComFlipperTick(0);
  if (PlayFrameWatch) PlayFrameWatch(PlayFrameControlsRead);
  UpdateNudge();
  // A drain or a level change that hands the table to the level loader ends the frame at
  // once: from then on the loader owns the flippers, the elements and the screen.
  for (u32 ball = 0; ball < static_cast<u32>(BallCount); ++ball) {
    if (UpdateDrainTimer(ball)) BallDrained(ball);
    if (IsLevelLoadBusy()) return;
  }
  const SubStepPlan plan = PlanSubSteps(&GameClock, LastPresentOk);
  u32 moved = 0;
  if (PlayDelayMs == 0 && GameEnded == 0) {
    for (i32 step = 0; step < plan.subSteps; ++step) {
      RunPhysicsSubStep();
      if (IsLevelLoadBusy()) return;
    }
    moved = 1;
  } else if (GameEnded) {
    StepFlippers(0, 0, FlipperStepArgument);
    StepFlippers(1, 0, FlipperStepArgument);
  }
  FrameTimersTick();
  UpdateFlipperLights(GameClock.FrameMs, UpdateFlipperFrames(0));
  if (moved) {
    PlaceBlendedBallSprites(static_cast<f32>(plan.blendWeight));
  } else {
    ParkBallSprites();
  }
  FinishPlayFrameClock(&GameClock, plan.subSteps);
  if (PlayFrameWatch) PlayFrameWatch(PlayFramePresenting);
  LastPresentOk = PresentFrame() ? 1u : 0u;
}

}  // namespace

void RunGameFrame() {
  if (IsLevelLoadBusy()) return;
  if (SplashShown || TitleShown || HelpScreenShown) {
    PresentFrame();
    SleepFrame(1);
    return;
  }
  if (PauseMenuShown || MenuResumeDelay > 0 || MainMenuShown) {
    RunMenuFrame();
    return;
  }
  RunPlayFrame();
}

// ---- One physics sub-step ---------------------------------------------------------------

void StepShotCarriers() {
  for (BodyState& body : ProjectileBodies) {
    if (!body.active) continue;
    SteppingProjectiles = 1;
    const i32 result = StepBodyPhysics(&body, 1.0f);
    SteppingProjectiles = 0;
    if (result == 0) continue;
    const i32 shot = body.shotIndex;
    if (shot < 0 || shot >= ProjectileCount) continue;
    if (body.kind == 11) {
      Projectile& projectile = Projectiles[shot];
      if (projectile.battedBack) continue;
      if (CanFlipperHit(static_cast<i32>(projectile.flipperZone))) {
        projectile.battedBack = 1;
      } else {
        DestroyProjectile(shot, 1);  // over its zone it drains that flipper's shield
      }
    } else {
      DestroyProjectile(shot, 1);
    }
  }
}

BallStepWatchFn BallStepWatch = nullptr;

void StepBall(i32 index) {
  BodyState& ball = Balls[index];
  BodyState before{};
  if (BallStepWatch) before = ball;
  CurrentBody = index;
  const u32 mirrored = ball.y < 0.0f ? 1u : 0u;
  i32 carryShift = 0;
  if (mirrored) {
    MirroredZone = 1;
    carryShift = EnterUpperZone(&ball);
  }
  const i32 result = StepBodyPhysics(&ball, 1.0f);
  if (mirrored) {
    LeaveUpperZone(&ball, carryShift);
    MirroredZone = 0;
  }
  if (BallStepWatch) BallStepWatch(index, &before, &ball, result);
  RollBallMapX(&ball.pose, ball.rollSpeedX);
  RollBallMapY(&ball.pose, ball.rollSpeedY);
  SpinBallMap(&ball.pose, ball.spinSpeed);
  if (result == 2 && ball.y < WallHitEffectMaxY && std::fabs(ball.vx) + std::fabs(ball.vy) > 1.0f &&
      GameClock.GameTimeMs - WallHitEffectMs[index] > WallHitEffectGapMs) {
    WallHitEffectMs[index] = GameClock.GameTimeMs;
    SpawnEffect(WallHitEffectType, ball.x, ball.y, ball.z, 0, 1, -1, 0);
  }
}

void RunPhysicsSubStep() {
  StepFlippers(0, LeftFlipperHeld, FlipperStepArgument);
  StepFlippers(1, RightFlipperHeld, FlipperStepArgument);
  std::memcpy(PreviousBalls, Balls, sizeof PreviousBalls);
  StepShotCarriers();
  for (i32 ball = 0; ball < BallCount; ++ball) StepBall(ball);
  CollideBalls(Balls);
  BallRulesTick(Balls);
  PlayFlipperSounds();
}

// ---- Upper zone and blend ---------------------------------------------------------------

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

void PlaceBlendedBallSprites(f32 weight) {
  std::memcpy(BallsBeforeBlend, Balls, sizeof BallsBeforeBlend);
  BlendBallPositions(Balls, PreviousBalls, BallCount, weight);
  UpdateBallSprites();
  std::memcpy(Balls, BallsBeforeBlend, sizeof Balls);
}
