#include "table/TableSoak.h"

#include <cmath>
#include <cstring>

#include "shell/FrameStep.h"
#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/Flipper.h"
#include "table/Surface.h"
#include "table/TableHarness.h"

namespace {

constexpr i32 TapeSteps = 20;
constexpr i32 TapeFallSteps = 40;
constexpr i32 CradleMargin = 6;
// Near a lower flipper's tip at rest: this far either side of it in x, from this far above
// the flipper's box down to just below the tip.
constexpr i32 TipZoneHalfWidth = 40;
constexpr i32 TipZoneAbove = 40;
constexpr f32 TipZoneRisingVy = -1.0f;
// A ball is caught from this far above the lower flipper's box.
constexpr i32 CatchZoneAbove = 30;

i64 StepsFor(f64 ms) { return static_cast<i64>(std::ceil(ms / HarnessSubStepMs)); }

// Energy gains found by the watch in the current sub-step.
u32 WallGainsThisStep = 0;

void WatchBallStep(i32, const BodyState* before, const BodyState* after, i32 result) {
  const u32 g = IsWallEnergyGain(before, after, result);
  WallGainsThisStep += g;
}

bool IsFiniteBall(const BodyState& b) {
  return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.vx) && std::isfinite(b.vy);
}

bool InCradleBox(const BodyState& b, const Flipper& f) {
  const FlipperCradle& c = f.CradleBox;
  return b.x > c.x0 - CradleMargin && b.x < c.x1 + CradleMargin && b.y > c.y0 - CradleMargin && b.y < c.y1 + CradleMargin;
}

bool InCradle(const BodyState& b) {
  for (const Flipper& f : Flippers) {
    if (InCradleBox(b, f)) return true;
  }
  return false;
}

bool InFlipperBox(const BodyState& b, const Flipper& f) {
  return b.x >= static_cast<f32>(f.Box.x) && b.x < static_cast<f32>(f.Box.x + f.Box.w) && b.y >= static_cast<f32>(f.Box.y) &&
         b.y < static_cast<f32>(f.Box.y + f.Box.h);
}

bool NearTip(const BodyState& b, i32 flipper) {
  if (!b.active || b.launchLane) return false;
  const Flipper& f = Flippers[flipper];
  const FlipperPoint tip = f.TipPath[0];
  return std::fabs(b.x - static_cast<f32>(tip.x)) <= TipZoneHalfWidth && b.y >= static_cast<f32>(f.Box.y - TipZoneAbove) &&
         b.y <= static_cast<f32>(tip.y + 5) && b.vy > TipZoneRisingVy;
}

// What the simple player is doing with one button.
enum class FlipMode : u8 {
  Watch,  // flips a ball that comes near the lower bat's tip
  Catch,  // holds the flippers up while a ball that settled on a bat rolls into the cradle
  Drop,   // let the cradled ball roll down the bat, to flip it as it nears the tip
};

// The simple player: one per button (lower flipper 0 or 1 and the upper flipper beside it).
struct FlipRule {
  FlipMode mode;
  i32 holdLeft;     // sub-steps the button stays pressed after a flip, 0 released
  i32 restLeft;     // sub-steps before the next flip
  i32 slowSteps;    // sub-steps the ball has been slow on this side's bats (Watch) or in the cradle (Catch)
  i32 modeSteps;    // sub-steps in the current Catch or Drop
  i64 upDeadline;   // a cradle flip waiting to see the ball rise, -1 none
};

bool Slow(const BodyState& b) { return b.vx * b.vx + b.vy * b.vy < SoakSettleSpeed * SoakSettleSpeed; }

// Whether the ball is on one of the button's flippers: in the lower or the upper box.
bool OnSidesBats(const BodyState& b, i32 button) {
  for (const Flipper& f : Flippers) {
    if (static_cast<i32>(f.Button) == button && InFlipperBox(b, f)) return true;
  }
  return false;
}

// A slow ball coming down over the lower bat, between its pivot and its tip: raised now, the
// bat takes it and it rolls back into the cradle.
bool Catchable(const BodyState& b, i32 button) {
  if (!b.active || b.launchLane || b.vy <= 0.0f) return false;
  const Flipper& f = Flippers[button];
  const f32 pivotX = static_cast<f32>(f.Pivot.x);
  const f32 tipX = static_cast<f32>(f.TipPath[0].x);
  const f32 x0 = pivotX < tipX ? pivotX : tipX;
  const f32 x1 = pivotX < tipX ? tipX : pivotX;
  return b.x >= x0 && b.x <= x1 && b.y >= static_cast<f32>(f.Box.y - CatchZoneAbove) && b.y <= static_cast<f32>(f.Box.y) &&
         b.vx * b.vx + b.vy * b.vy < SoakCatchSpeed * SoakCatchSpeed;
}

// One sub-step of the player's rule for a button; 1 while the button is held.
u32 StepFlipRule(FlipRule* r, const BodyState& ball, i32 button, i64 step, i64 flipUpSteps, SoakSideFigures* s) {
  const Flipper& lower = Flippers[button];
  switch (r->mode) {
    case FlipMode::Catch:
      r->modeSteps += 1;
      r->slowSteps = InCradleBox(ball, lower) && Slow(ball) ? r->slowSteps + 1 : 0;
      if (r->slowSteps >= SoakSettleSteps) {
        r->mode = FlipMode::Drop;
        r->modeSteps = 0;
        return 0;
      }
      if (r->modeSteps >= SoakCatchSteps || !OnSidesBats(ball, button)) {
        r->mode = FlipMode::Watch;
        r->slowSteps = 0;
        r->restLeft = SoakFlipRestSteps;
        return 0;
      }
      return 1;
    case FlipMode::Drop:
      r->modeSteps += 1;
      if (NearTip(ball, button)) {
        r->mode = FlipMode::Watch;
        r->holdLeft = SoakFlipHoldSteps;
        s->flips += 1;
        s->cradleFlips += 1;
        r->upDeadline = step + flipUpSteps;
        return 1;
      }
      if (r->modeSteps >= SoakCatchSteps || !InFlipperBox(ball, lower)) {
        r->mode = FlipMode::Watch;
        r->slowSteps = 0;
      }
      return 0;
    case FlipMode::Watch:
      break;
  }
  if (r->holdLeft > 0) {
    r->holdLeft -= 1;
    if (r->holdLeft == 0) r->restLeft = SoakFlipRestSteps;
    return r->holdLeft > 0 ? 1 : 0;
  }
  if (r->restLeft > 0) {
    r->restLeft -= 1;
    return 0;
  }
  r->slowSteps = ball.active && !ball.launchLane && OnSidesBats(ball, button) && Slow(ball) ? r->slowSteps + 1 : 0;
  if (r->slowSteps >= SoakSettleSteps) {
    r->mode = FlipMode::Catch;
    r->modeSteps = 0;
    r->slowSteps = 0;
    return 1;
  }
  if (Catchable(ball, button)) {
    r->mode = FlipMode::Catch;
    r->modeSteps = 0;
    r->slowSteps = 0;
    return 1;
  }
  if (NearTip(ball, button)) {
    r->holdLeft = SoakFlipHoldSteps;
    s->flips += 1;
    return 1;
  }
  return 0;
}

void PutFlipperAtRest(Flipper* f) {
  f->Phase = 0;
  f->PreviousPhase = 0;
  f->HoldTimer = 0;
  f->Pressed = 0;
  f->PreviousPressed = 0;
  f->SpeedCounter = 0;
}

}  // namespace

u32 CheckFlipperPressTape() {
  BodyState saved[BallCount];
  std::memcpy(saved, Balls, sizeof saved);
  for (BodyState& b : Balls) b.active = 0;
  PutFlipperAtRest(&Flippers[0]);
  PutFlipperAtRest(&Flippers[1]);
  LastButtonState[0] = LastButtonState[1] = 0;
  u32 ok = 1;
  for (i32 k = 1; k <= TapeSteps; ++k) {
    RunHarnessSubStep(1, 1);
    i32 phase = 28;
    i32 hold = -6;
    if (k <= 13) {
      phase = 2 * k;
      hold = 0;
    } else if (k <= 17) {
      phase = 29;
      hold = 15 - 7 * (k - 14);
    }
    for (i32 i = 0; i < 2; ++i) {
      if (Flippers[i].Phase != phase || Flippers[i].HoldTimer != hold) ok = 0;
    }
  }
  for (i32 k = 0; k < TapeFallSteps; ++k) RunHarnessSubStep(0, 0);
  for (i32 i = 0; i < 2; ++i) {
    if (Flippers[i].Phase != 0) ok = 0;
  }
  std::memcpy(Balls, saved, sizeof saved);
  return ok;
}

void RunTableSoak(u32 balls, u32 seed, SoakFigures* out) {
  SoakFigures figures{};
  figures.pressTapeOk = CheckFlipperPressTape();
  SeedHarnessRandom(seed);
  const BallStepWatchFn previousWatch = BallStepWatch;
  BallStepWatch = WatchBallStep;
  const i64 launchSteps = StepsFor(SoakLaunchMs);
  const i64 laneSteps = StepsFor(SoakLaneClearMs);
  const i64 stuckSteps = StepsFor(SoakStuckMs);
  const i64 flipUpSteps = StepsFor(SoakFlipUpMs);
  const f32 drainBeyond = static_cast<f32>(SurfaceMap.height);

  // Every launch starts from ball 0 as the table left it (with the constants file's
  // friction, gravity and speed cap); the other balls stay out of play.
  BodyState fresh = Balls[0];
  fresh.holdSteps = 0;
  fresh.carryFlipper = -1;
  fresh.carrySteps = 0;
  fresh.pushX = fresh.pushY = 0.0f;
  for (u32 launch = 0; launch < balls; ++launch) {
    const i32 side = static_cast<i32>(launch % 2);
    SoakSideFigures& s = figures.side[side];
    s.launches += 1;
    Balls[0] = fresh;
    Balls[1].active = 0;
    Balls[2].active = 0;
    LaunchBall(side, 0);
    BodyState& ball = Balls[0];
    FlipRule rules[2] = {{FlipMode::Watch, 0, 0, 0, 0, -1}, {FlipMode::Watch, 0, 0, 0, 0, -1}};
    f32 anchorX = ball.x;
    f32 anchorY = ball.y;
    i64 anchorStep = 0;
    bool laneCleared = false;
    for (i64 step = 1; step <= launchSteps; ++step) {
      u32 held[2] = {0, 0};
      for (i32 f = 0; f < 2; ++f) held[f] = StepFlipRule(&rules[f], ball, f, step, flipUpSteps, &s);
      WallGainsThisStep = 0;
      RunHarnessSubStep(held[0], held[1]);
      s.subSteps += 1;
      s.wallEnergyGains += WallGainsThisStep;
      if (!IsFiniteBall(ball)) {
        s.nan += 1;
        break;
      }
      s.blockedEndings += IsBlockedEnding(0);
      const f32 speed = std::sqrt(ball.vx * ball.vx + ball.vy * ball.vy);
      if (speed > s.maxSpeed) s.maxSpeed = speed;
      if (!laneCleared && !ball.launchLane) {
        laneCleared = true;
        if (step <= laneSteps) s.laneClears += 1;
      }
      for (FlipRule& r : rules) {
        if (r.upDeadline < 0) continue;
        if (ball.y < SoakFlipUpY && ball.y >= 0.0f) {
          s.cradleFlipsUp += 1;
          r.upDeadline = -1;
        } else if (step > r.upDeadline) {
          r.upDeadline = -1;
        }
      }
      if (std::fabs(ball.y) > drainBeyond) {
        s.drains += 1;
        break;
      }
      if (std::fabs(ball.x - anchorX) > SoakStillPixels || std::fabs(ball.y - anchorY) > SoakStillPixels || InCradle(ball)) {
        anchorX = ball.x;
        anchorY = ball.y;
        anchorStep = step;
      } else if (step - anchorStep >= stuckSteps) {
        s.stuck += 1;
        if (figures.stuckSpotCount < SoakStuckSpotCount) {
          SoakStuckSpot& spot = figures.stuckSpots[figures.stuckSpotCount++];
          spot.x = ball.x;
          spot.y = ball.y;
          spot.kind = ball.kind;
          for (i32 i = 0; i < FlipperCount; ++i) spot.phase[i] = Flippers[i].Phase;
        }
        break;
      }
    }
    ball.active = 0;
  }
  BallStepWatch = previousWatch;
  RunHarnessSubStep(0, 0);  // let go of both buttons

  for (const SoakSideFigures& s : figures.side) {
    figures.subSteps += s.subSteps;
    figures.launches += s.launches;
    figures.drains += s.drains;
    figures.laneClears += s.laneClears;
    figures.flips += s.flips;
    figures.cradleFlips += s.cradleFlips;
    figures.cradleFlipsUp += s.cradleFlipsUp;
    figures.stuck += s.stuck;
    figures.nan += s.nan;
    figures.blockedEndings += s.blockedEndings;
    figures.wallEnergyGains += s.wallEnergyGains;
    if (s.maxSpeed > figures.maxSpeed) figures.maxSpeed = s.maxSpeed;
  }
  figures.randomDraws = HarnessRandomDraws();
  *out = figures;
}

u32 SoakPassed(const SoakFigures* f) {
  return f->nan == 0 && f->blockedEndings == 0 && f->wallEnergyGains == 0 && f->pressTapeOk ? 1u : 0u;
}

f64 SoakLaneClearShare(const SoakFigures* f) {
  return f->launches ? static_cast<f64>(f->laneClears) / f->launches : 0.0;
}

f64 SoakFlipsUpShare(const SoakFigures* f) {
  return f->cradleFlips ? static_cast<f64>(f->cradleFlipsUp) / f->cradleFlips : 0.0;
}

f64 SoakDrainsPerMinute(const SoakFigures* f) {
  const f64 minutes = static_cast<f64>(f->subSteps) * HarnessSubStepMs / 60000.0;
  return minutes > 0.0 ? f->drains / minutes : 0.0;
}
