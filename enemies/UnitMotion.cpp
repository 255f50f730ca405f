#include "enemies/UnitMotion.h"

#include <cmath>
#include <cstring>

#include "core/Random.h"
#include "enemies/EnemyEvents.h"
#include "enemies/LevelScript.h"
#include "enemies/ScriptRunner.h"
#include "table/Ball.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/Surface.h"

using namespace UnitTuning;

namespace {

constexpr u32 ShieldDestroyed = 2;
constexpr u32 SnakeShotSound = 11;

// A copy of the level path, or an empty path for none.
void CopyLevelPath(PathRecord* destination, i32 index) {
  if (IsLevelPathIndex(index)) {
    *destination = CurrentLevel.paths[index];
  } else {
    std::memset(destination, 0, sizeof *destination);
  }
}

f32 DistanceToAim(const UnitRecord* unit) {
  const f64 dx = static_cast<f64>(unit->x) - AimX;
  const f64 dy = static_cast<f64>(unit->y) - AimY;
  return static_cast<f32>(std::sqrt(dx * dx + dy * dy));
}

// The first trigger entry naming the segment makes the group attack, once per path start.
void FireSegmentTrigger(UnitRecord* unit, i32 segment) {
  for (i32& trigger : unit->customPath.triggerSegment) {
    if (trigger == segment) {
      trigger = -1;
      StartGroupAttack(unit->group);
      return;
    }
  }
}

}  // namespace

void FireUnitShot(u32 projectileType, f32 x, f32 y) {
  f32 tx;
  f32 ty;
  i32 side;
  if (!(Flippers[0].ShieldState == ShieldDestroyed && Flippers[1].ShieldState == ShieldDestroyed)) {
    ty = AimY;
    if (PickRandomInt(2) == 0) {
      tx = AimX + ShotSpreadMin + PickRandomFloat(ShotSpreadRandom);
      side = 1;
    } else {
      tx = AimX - ShotSpreadMin - PickRandomFloat(ShotSpreadRandom);
      side = 0;
    }
  } else {
    ty = UpperTargetY;
    if (PickRandomInt(2) == 0) {
      tx = UpperLeftTargetX + PickRandomFloat(ShotSpreadRandom);
      side = 2;
    } else {
      tx = UpperRightTargetX - PickRandomFloat(ShotSpreadRandom);
      side = 3;
    }
  }
  FireEnemyShot(projectileType, x, y, tx, ty, side);
}

void StartGroupAttack(i32 group) {
  UnitRecord* attacker = nullptr;
  f32 best = NearestSearchStart;
  for (UnitRecord& unit : Units) {
    if (!IsLiveUnit(&unit) || unit.group != group || IsBackgroundUnit(&unit) || !unit.templ.attacks) continue;
    unit.marked = 1;
    unit.attacking = 0;
    unit.windingUp = 0;
    const f32 d = DistanceToAim(&unit);
    if (d < best) {
      best = d;
      attacker = &unit;
    }
  }
  if (attacker == nullptr) return;
  attacker->attacking = 1;
  attacker->animBackward = 0;
  attacker->animRepeat = 0;
  attacker->animTimerMs = 0;
  const AnimationRange& windUp = attacker->templ.ranges[RangeWindUp];
  if (windUp.first >= 0 && windUp.last >= 0 && windUp.msPerFrame != 0) {
    attacker->windingUp = 1;
    attacker->animFrame = windUp.first;
  } else {
    attacker->animFrame = attacker->templ.ranges[RangeAttack].first;
  }
  if (attacker->type == 2) PlayEnemySound(SnakeShotSound, attacker->x, attacker->y, 0);
}

void FireFromGroup(i32 group) {
  UnitRecord* shooter = nullptr;
  f32 best = NearestSearchStart;
  for (UnitRecord& unit : Units) {
    if (!IsLiveUnit(&unit) || unit.group != group || IsBackgroundUnit(&unit)) continue;
    unit.marked = 1;
    const f32 d = DistanceToAim(&unit);
    if (d < best) {
      best = d;
      shooter = &unit;
    }
  }
  if (shooter == nullptr) return;
  if (shooter->type == TypeScorpion) {
    if (shooter->sequencePhase > 2) return;
    // The gun on the side the scorpion faces in its phase.
    const i32 offset = shooter->templ.shotOffsetX < 0 ? -shooter->templ.shotOffsetX : shooter->templ.shotOffsetX;
    shooter->templ.shotOffsetX = shooter->sequencePhase == 1 ? -offset : offset;
  }
  FireUnitShot(shooter->templ.projectileType, shooter->x + static_cast<f32>(shooter->templ.shotOffsetX) + shooter->displayX,
               shooter->y + static_cast<f32>(shooter->templ.shotOffsetY) + shooter->displayY);
}

void StartUnitPathMove(UnitRecord* unit, f32 tx, f32 ty) {
  if (!IsLiveUnit(unit)) return;
  unit->targetX = tx;
  unit->targetY = ty;
  unit->startX = unit->x;
  unit->startY = unit->y;
  unit->pathElapsed = 0.0f;
  unit->pathDuration = PathTime;
  unit->state = UnitMoving;
  CopyLevelPath(&unit->overlayPath, unit->overlayPathIndex);
}

i32 StepUnitPathMove(UnitRecord* unit, f32 dt) {
  if (unit->state != UnitMoving || !(unit->pathDuration > SmallestDuration)) return 0;
  unit->pathElapsed += dt;
  if (!(unit->pathElapsed < unit->pathDuration)) return 0;
  const f32 f = unit->pathElapsed / unit->pathDuration;
  unit->x = unit->startX + (unit->targetX - unit->startX) * f;
  unit->y = unit->startY + (unit->targetY - unit->startY) * f;
  f32 ox;
  f32 oy;
  if (IsLevelPathIndex(unit->overlayPathIndex) &&
      EvalPath(&unit->overlayPath, f, unit->overlayRepeats, unit->pathPhase, &ox, &oy, nullptr, nullptr)) {
    unit->x += ox;
    unit->y += oy;
  }
  return 1;
}

i32 StartUnitCustomPath(UnitRecord* unit, i32 waiting) {
  const u32 state = waiting ? UnitOnWaitPath : UnitOnPath;
  CopyLevelPath(&unit->overlayPath, unit->overlayPathIndex);
  const bool hasPath = IsLevelPathIndex(unit->customPathIndex);
  if (IsBackgroundUnit(unit)) {
    if (!hasPath) {
      // Keeps its place and its old path.
      unit->state = state;
      unit->pathElapsed = 0.0f;
      unit->pathDuration = PathTime;
      unit->customPathIndex = -1;
      return 1;
    }
    if (CurrentLevel.paths[unit->customPathIndex].pointCount > 1) {
      unit->state = state;
      unit->customPath = CurrentLevel.paths[unit->customPathIndex];
    }
    unit->customPathIndex = -1;
  } else {
    if (!hasPath || CurrentLevel.paths[unit->customPathIndex].pointCount < 2) return 0;
    unit->state = state;
    unit->customPath = CurrentLevel.paths[unit->customPathIndex];
  }
  unit->x = unit->homeX;
  unit->y = unit->homeY;
  unit->pathOriginX = unit->startX = unit->x;
  unit->pathOriginY = unit->startY = unit->y;
  unit->pathElapsed = 0.0f;
  unit->pathDuration = PathTime;
  unit->pathSegment = -1;
  if (unit->pathPhase > SmallestPhase) {
    // Started part way along: the path is moved back so the unit begins where it stands.
    f32 px;
    f32 py;
    i32 segment = -1;
    f32 position = 0.0f;
    if (EvalPath(&unit->customPath, unit->pathPhase, 1, 0.0f, &px, &py, &segment, &position)) {
      unit->pathSegment = segment;
      if (unit->state == UnitOnPath && std::fabs(static_cast<f32>(segment) - position) < TriggerAtStartPhase) {
        FireSegmentTrigger(unit, segment);
      }
      unit->startX -= px;
      unit->startY -= py;
    }
  }
  return 1;
}

i32 StepUnitCustomPath(UnitRecord* unit, f32 dt) {
  if (unit->state != UnitOnPath && unit->state != UnitOnWaitPath) return 0;
  unit->pathElapsed += dt;
  f32 cx;
  f32 cy;
  i32 segment = -1;
  if (unit->pathElapsed < unit->pathDuration && unit->pathDuration >= SmallestDuration) {
    const f32 f = unit->pathElapsed / unit->pathDuration;
    if (EvalPath(&unit->customPath, f, 1, unit->pathPhase, &cx, &cy, &segment, nullptr)) {
      if (segment != unit->pathSegment) {
        unit->pathSegment = segment;
        if (unit->state == UnitOnPath) FireSegmentTrigger(unit, segment);
      }
      f32 ox;
      f32 oy;
      if (IsLevelPathIndex(unit->overlayPathIndex) &&
          EvalPath(&unit->overlayPath, f, unit->overlayRepeats, unit->pathPhase, &ox, &oy, nullptr, nullptr)) {
        cx += ox;
        cy += oy;
      }
      unit->x = unit->startX + cx;
      unit->y = unit->startY + cy;
      return 1;
    }
  }
  unit->state = UnitIdle;
  return 0;
}

void StepUnitMotion(UnitRecord* unit, f32 dt) {
  if (unit->state == UnitOnPath || unit->state == UnitOnWaitPath) {
    StepUnitCustomPath(unit, dt);
  } else if (unit->state == UnitMoving) {
    if (!StepUnitPathMove(unit, dt)) {
      unit->x = unit->targetX;
      unit->y = unit->targetY;
      unit->state = UnitIdle;
    }
  }
}

void UpdateUnitBankFrame(UnitRecord* unit, f32 dt) {
  unit->bankTime += dt;
  if (unit->bankTime < BankStepSeconds) return;
  const f32 vx = (unit->x - unit->bankLastX) / unit->bankTime;
  unit->bankLastX = unit->x;
  unit->bankTime = 0.0f;
  const i32 target = vx < -BankSpeed ? 6 : (vx > BankSpeed ? 0 : 3);
  if (unit->bankFrame < target) ++unit->bankFrame;
  if (unit->bankFrame > target) --unit->bankFrame;
}

void ResetUnitPathOrigins() {
  for (UnitRecord& unit : Units) {
    if (!unit.inUse) continue;
    unit.pathOriginX = unit.x + unit.displayX;
    unit.pathOriginY = unit.y + unit.displayY;
  }
}
