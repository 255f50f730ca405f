#include "table/BallRules.h"

#include <cmath>

#include "core/Random.h"
#include "enemies/BonusDrops.h"
#include "enemies/Effects.h"
#include "enemies/LevelScript.h"
#include "enemies/Projectiles.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitHits.h"
#include "enemies/UnitTypes.h"
#include "shell/FrameClock.h"
#include "shell/GameWindow.h"
#include "shell/LevelLoadThread.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/CollisionMap.h"
#include "table/Flipper.h"
#include "table/GameFlow.h"
#include "table/GameState.h"
#include "table/InfoPanels.h"
#include "table/Score.h"
#include "table/Nudge.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"
#include "table/TableElement.h"

u32 BallSaverKicks;
u32 BallSplitFlags[BallCount];
u32 BallsOwed[BallCount];

u32 UpdateDrainTimer(u32 b) {
  if (b >= static_cast<u32>(BallCount) || !Balls[b].active) return 0;
  BodyState& ball = Balls[b];
  if (std::fabs(ball.y) <= static_cast<f32>(SurfaceMap.height)) {
    ball.drainMs = 0;
    return 0;
  }
  // A level that has just been won keeps its balls: the level change relaunches them.
  if (CheckLevelEnd()) return 0;
  if (ball.drainMs == 0) NudgeUpAll();
  if (ball.drainMs >= DrainAfterMs) return 1;
  ball.drainMs += GameClock.FrameMs;
  return 0;
}

namespace {

// The level's time bonus, then the next level.
void FinishLevel() {
  RefreshInfoPanels();
  if (AttractMode && !MainMenuShown && (Level >= 4 || Stage >= 2)) StopAttractMode();
  if (LevelTimeLeft == 0) {
    PendingBonus = 0;
  } else {
    CollectBonus();
  }
  if (LevelTimeLeft > 0 && LevelTimeLeft < UnlimitedLevelMs) {
    const u32 speech = LevelTimeLeft > LevelTimeLimit / 2 ? SpeechExcellent : SpeechGreat;
    PlaySoundAt(speech, SoundCentreX, SoundBaseY, 0, 1, 0);
    const u32 bonus = (LevelTimeLeft / 1000) * TimeBonusPerSecond;
    LevelTimeLeft = 0;
    AddScore(bonus);
  }
  RefreshInfoPanels();
  NextLevel(1);
  CurrentLevel.playMs = 0;
}

void FillShields(f32 add, u32 full) {
  for (f32& energy : ShieldEnergy) {
    energy = full ? FullShieldEnergy : energy + add;
    if (!(energy <= FullShieldEnergy)) energy = FullShieldEnergy;
  }
  UpdateShieldGauges();
}

void ApplyCapsule(u32 b, i32 kind, f32 value) {
  switch (kind) {
    case CapsuleExtraBall:
      AddBalls(1);
      break;
    case CapsuleMultiBall:
      BallSplitFlags[b] = 1;
      BallsOwed[b] += 1;
      break;
    case CapsuleFireball:
      Balls[b].fireballMs += static_cast<u32>(static_cast<i32>(value)) * 1000u;
      break;
    case CapsuleFullShields:
      FillShields(0.0f, 1);
      ExtendBonusTimers();
      break;
    case CapsuleShieldRepair:
      FillShields(value, 0);
      break;
    case CapsuleFreeze: {
      const ScriptRunState& run = CurrentLevel.run;
      if (run.loopMode && !run.scriptEnded && !run.allDestroyed) {
        FreezeTime += static_cast<u32>(static_cast<i32>(value)) * 1000u;
      }
      break;
    }
    case CapsuleAllUnits:
      for (i32 u = 0; u < UnitCount; ++u) QueueUnitDamage(u, value, PickRandomInt(AllUnitsDamageDelayMs));
      break;
    case CapsuleTimeExtend:
      if (LevelTimeLeft < TimeExtendLimitMs) LevelTimeLeft += static_cast<u32>(static_cast<i32>(value)) * 1000u;
      break;
    default:
      break;
  }
}

bool IsUnitHittable(const UnitRecord& unit) {
  if (unit.type >= 50 && !CurrentLevel.run.loopMode) return false;
  if (unit.type == TypeNestPart || unit.type == TypeBallNear) return false;
  if (unit.type == TypeEye && unit.eyeHidden) return false;
  return true;
}

void HitUnitsAlongPath(u32 b) {
  BodyState& ball = Balls[b];
  for (i32 u = 0; u < UnitCount; ++u) {
    if (!IsUnitHittable(Units[u])) continue;
    f32 px = ball.prevX;
    f32 py = ball.prevY;
    const f32 dx = (ball.x - ball.prevX) * 0.1f;
    const f32 dy = (ball.y - ball.prevY) * 0.1f;
    f32 cx = 0.0f;
    f32 cy = 0.0f;
    bool hit = false;
    for (i32 k = 0; k < UnitHitSweepSteps; ++k) {
      if (HitTestUnit(px, py, &cx, &cy, u)) {
        hit = true;
        break;
      }
      px += dx;
      py += dy;
    }
    if (!hit) continue;
    const bool fireball = ball.fireballMs > 0;
    f32 rebound = 0.0f;
    u32 points = 0;
    const i32 destroyed = HitUnit(u, static_cast<i32>(b), px, py, fireball ? FireballHitDamage : BallHitDamage, &rebound, &points);
    if (destroyed) {
      AddScore(points);
      RefreshInfoPanels();
    }
    if (destroyed && fireball) continue;  // a fireball flies on through what it destroys
    const f32 ox = px - cx;
    const f32 oy = py - cy;
    const f32 dist = std::sqrt(ox * ox + oy * oy);
    if (dist <= UnitReboundMinDistance) {
      ball.vx = -ball.vx;
      ball.vy = -ball.vy;
    } else {
      ball.vx = rebound * ox / dist;
      ball.vy = rebound * oy / dist;
    }
  }
}

void TriggerNearestElement(u32 b) {
  const BodyState& ball = Balls[b];
  i32 nearest = -1;
  i32 best = 10000000;
  for (i32 e = 0; e < ElementCount && Elements[e].Type != ElementEnd; ++e) {
    if (Elements[e].TriggerKind != ball.kind) continue;
    const i32 d = DistanceToPoint(&ball, static_cast<f32>(Elements[e].X), static_cast<f32>(Elements[e].Y));
    if (d < best) {
      best = d;
      nearest = e;
    }
  }
  if (nearest < 0) return;
  TableElement& element = Elements[nearest];
  if (GameClock.GameTimeMs - element.LastHitMs <= ElementTriggerGapMs) return;
  element.LastHitMs = GameClock.GameTimeMs;
  if (element.Type == ElementKicker && !ball.rolling) HitElement(nearest);
}

void RunBallRules(u32 b) {
  BodyState& ball = Balls[b];
  CurrentBody = static_cast<i32>(b);
  if (ball.launchLane && ball.kind == 0) ball.launchLane = 0;
  BallSaverBarrier(&ball);
  if (PhysicsConstants.HARDBALLSHOT == 0) {
    DestroyProjectilesNear(ball.x, ball.y);
  } else {
    CollideBallWithProjectiles(b);
  }
  i32 kind = 0;
  f32 value = 0.0f;
  i32 screenX = 0;
  i32 screenY = 0;
  while (CollectBonusDropAt(ball.x, ball.y, &kind, &value, &screenX, &screenY)) {
    AddScore(CapsulePoints);
    RefreshInfoPanels();
    ApplyCapsule(b, kind, value);
  }
  HitUnitsAlongPath(b);
  TriggerNearestElement(b);
}

}  // namespace

void BallRulesTick(BodyState*) {
  CollideProjectiles();
  CollideReturnedProjectiles();
  UpdateUnitContacts();
  if (CheckLevelEnd()) {
    FinishLevel();
    // The level change may have handed the table to the loader: this sub-step ends here.
    if (IsLevelLoadBusy()) return;
  }
  for (u32 b = 0; b < static_cast<u32>(BallCount); ++b) {
    if (Balls[b].active) RunBallRules(b);
  }
  for (u32 b = 0; b < static_cast<u32>(BallCount); ++b) {
    if (PhysicsConstants.SPLITBALLONFIELD == 0) {
      for (u32 n = 0; n < BallsOwed[b]; ++n) AddBall();
    } else if (BallSplitFlags[b]) {
      SplitBall(b);
    }
    BallSplitFlags[b] = 0;
    BallsOwed[b] = 0;
  }
}

void BallSaverBarrier(BodyState* ball) {
  if (BonusTimers[BallSaverTimer] == 0 || Flippers[0].ShieldState != 0 || Flippers[1].ShieldState != 0) return;
  const i32 x = static_cast<i32>(ball->x);
  const i32 y = static_cast<i32>(ball->y);
  if (x < SaverLeft || x > SaverRight || y < SaverTop || y > SaverBottom) return;
  const FlipperPoint& leftTip = Flippers[0].TipPath[Flippers[0].Phase];
  const FlipperPoint& rightTip = Flippers[1].TipPath[Flippers[1].Phase];
  const f32 lx = static_cast<f32>(leftTip.x);
  const f32 ly = static_cast<f32>(leftTip.y) - SaverTipRaise;
  const f32 rx = static_cast<f32>(rightTip.x);
  const f32 ry = static_cast<f32>(rightTip.y) - SaverTipRaise;
  // The y of the line from (x0, y0) to (x1, y1) at the ball's x.
  auto lineY = [ball](f32 x0, f32 y0, f32 x1, f32 y1) {
    if (x1 == x0) return y0 < y1 ? y0 : y1;
    return y0 + (y1 - y0) * (ball->x - x0) / (x1 - x0);
  };
  if (ball->x < lx) {
    if (ball->y <= lineY(static_cast<f32>(SaverLeft), SaverAnchorY, lx, ly)) return;
    ball->x = ball->prevX = lx;
    ball->y = ball->prevY = ly;
    ball->vy = SaverKickVy;
    ball->vx = SaverKickVx;
  } else if (ball->x > rx) {
    if (ball->y <= lineY(rx, ry, static_cast<f32>(SaverRight), SaverAnchorY)) return;
    ball->x = ball->prevX = rx;
    ball->y = ball->prevY = ry;
    ball->vy = SaverKickVy;
    ball->vx = -SaverKickVx;
  } else {
    if (ball->y <= lineY(lx, ly, rx, ry)) return;
    const f32 k = rx != lx ? (ry - ly) / (rx - lx) : 0.0f;
    ball->vy = SaverKickVy;
    if (k > SaverSlopeLimit) {
      ball->vx = SaverKickVx + PickRandomSigned(1.0f);
    } else if (k < -SaverSlopeLimit) {
      ball->vx = -SaverKickVx - PickRandomSigned(1.0f);
    }
  }
  BallSaverKicks += 1;
  PlaySoundAt(SaverSound, ball->x, ball->y, 0, 1, 0);
}

i32 AddBall() {
  for (i32 b = 0; b < BallCount; ++b) {
    if (Balls[b].active) continue;
    LaunchBall(PickRandomInt(2), b);
    return 1;
  }
  return 0;
}

i32 SplitBall(u32 b) {
  if (b >= static_cast<u32>(BallCount) || !Balls[b].active) return 0;
  for (u32 j = 0; j < static_cast<u32>(BallCount); ++j) {
    if (j == b || Balls[j].active) continue;
    const BodyState& from = Balls[b];
    BodyState& copy = Balls[j];
    copy = from;
    copy.fireballMs = 0;
    copy.vx = -from.vx;
    if (copy.vx < -1.0f) copy.vx = -1.0f;
    if (copy.vx > 1.0f) copy.vx = 1.0f;
    copy.vy = -std::fabs(from.vy);
    if (copy.vy < -1.0f) copy.vy = -1.0f;
    const f32 shift = SplitSpacing * static_cast<f32>(copy.radius);
    copy.x += from.vx <= 0.0f ? shift : -shift;
    FindFreeBallSpot(j);
    return 1;
  }
  return 0;
}

void FindFreeBallSpot(u32 b) {
  if (b >= static_cast<u32>(BallCount) || !Balls[b].active) return;
  BodyState& ball = Balls[b];
  const f32 r = static_cast<f32>(ball.radius);
  for (i32 k = 0; k < 100; ++k) {
    const f32 step = 0.1f * static_cast<f32>(k) * r;
    if (IsBallSpotFree(b, ball.x + step, ball.y)) {
      ball.x += step;
      return;
    }
    if (IsBallSpotFree(b, ball.x - step, ball.y)) {
      ball.x -= step;
      return;
    }
  }
}

i32 IsBallSpotFree(u32 b, f32 x, f32 y) {
  if (!IsMapCellFree(0, static_cast<i32>(x + 0.5f), static_cast<i32>(y + 0.5f))) return 0;
  for (u32 j = 0; j < static_cast<u32>(BallCount); ++j) {
    if (j == b || !Balls[j].active) continue;
    const f32 reach = SplitSpacing * static_cast<f32>(Balls[j].radius);
    if (std::fabs(Balls[j].x - x) < reach && std::fabs(Balls[j].y - y) < reach) return 0;
  }
  return 1;
}

i32 DistanceToPoint(const BodyState* ball, f32 x, f32 y) {
  const f32 dx = ball->x - x;
  const f32 dy = ball->y - y;
  return static_cast<i32>(std::sqrt(dx * dx + dy * dy));
}
