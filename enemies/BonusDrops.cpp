#include "enemies/BonusDrops.h"

#include <cmath>

#include "core/MathUtil.h"
#include "core/Random.h"
#include "enemies/Effects.h"
#include "enemies/EnemyEvents.h"
#include "enemies/LevelScript.h"
#include "enemies/UnitCounters.h"
#include "enemies/UnitTypes.h"
#include "graphics/DepthMap.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/CollisionMap.h"
#include "table/GameState.h"
#include "ui/SaveData.h"

using namespace BonusTuning;

namespace {

constexpr BonusKind Kind(u32 slot, f32 value, f32 weight, u32 effect, u32 sound) {
  return {slot, 60, 30000, value, weight, effect, sound, 0, 0};
}

constexpr DropHistoryRecord EmptyHistory() {
  DropHistoryRecord history{};
  for (u32& age : history.ages) age = EmptyDropAge;
  return history;
}

}  // namespace

BonusKind BonusKinds[BonusKindCount] = {
    Kind(350, 1.5f, 1.0f, 13, 50),  Kind(351, 50.0f, 3.0f, 11, 52), Kind(352, 20.0f, 4.0f, 12, 51),
    Kind(353, 50.0f, 1.5f, 10, 54), Kind(354, 20.0f, 2.0f, 14, 53), Kind(355, 15.0f, 1.0f, 10, 59),
    Kind(356, 25.0f, 0.25f, 13, 58), Kind(357, 30.0f, 1.0f, 11, 60),
};

BonusDrop BonusDrops[BonusDropCount];
DropHistoryRecord DropHistory = EmptyHistory();

const f32 DropChance[3][DropHistorySize] = {
    {1, 1, 0.9f, 0.9f, 0.8f, 0.8f, 0.7f, 0.7f, 0.6f, 0.6f, 0.5f, 0.5f, 0.4f, 0.4f, 0.3f, 0.3f},
    {1, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0, 0, 0, 0, 0, 0},
    {1, 0.8f, 0.6f, 0.4f, 0.2f, 0.1f, 0.05f, 0.02f, 0.01f, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

SpriteInstance* InstanceOf(const BonusDrop* drop) { return &SpriteInstances[drop->instance]; }

void Release(BonusDrop* drop) {
  drop->active = 0;
  HideInstance(InstanceOf(drop));
}

void Empty(BonusDrop* drop) {
  Release(drop);
  drop->frameTimerMs = 0;
  drop->msLeft = 0;
}

bool FreezeCanApply() {
  const ScriptRunState& run = CurrentLevel.run;
  return run.loopMode == 1 && !run.scriptEnded && !run.allDestroyed;
}

i32 ActiveBalls() {
  i32 n = 0;
  for (const BodyState& ball : Balls) n += ball.active ? 1 : 0;
  return n;
}

f32 SpareBallFactor() {
  if (BallsLeft <= 0) return 5.0f;
  switch (BallsLeft) {
    case 1:
      return 3.0f;
    case 2:
      return 2.0f;
    case 3:
      return 1.0f;
    default:
      return BallsLeft < 8 ? 0.5f : 0.25f;
  }
}

f32 ShieldFactor() {
  f32 sum = 0.0f;
  for (f32 energy : ShieldEnergy) sum += energy;
  if (sum < 80.0f) return 4.0f;
  if (sum < 200.0f) return 2.0f;
  if (sum <= 320.0f) return 1.0f;
  return 0.5f;
}

bool KindAllowed(i32 kind) {
  switch (kind) {
    case BonusExtraBall:
      return BallsLeft < ExtraBallMostSpares && static_cast<i64>(Level) < MissionLoop.loopStartLevel &&
             (Level < LateExtraBallLevel || BallsLeft <= LateExtraBallSpares) && ResumedGame == 0;
    case BonusMultiBall:
      return CountBonusDrops(BonusMultiBall) == 0 && ActiveBalls() < BallCount;
    case BonusFreeze:
      return FreezeCanApply() && FreezeTime == 0 && CountBonusDrops(BonusFreeze) == 0;
    default:
      return true;
  }
}

i32 SkillIndex() {
  const i32 skill = GameSettings[SettingSkill];
  return skill < 0 ? 0 : (skill > 2 ? 2 : skill);
}

}  // namespace

i32 InitBonusDrops() {
  for (BonusKind& kind : BonusKinds) kind.loaded = IsSpriteSlotLoaded(kind.spriteSlot);
  for (i32 i = 0; i < BonusDropCount; ++i) {
    BonusDrops[i].active = 0;
    BonusDrops[i].instance = static_cast<u32>(CapsuleInstanceFirst + i);
  }
  return 1;
}

void ClearBonusDrops() {
  ResetDropHistory();
  for (i32 i = 0; i < BonusDropCount; ++i) {
    BonusDrops[i].instance = static_cast<u32>(CapsuleInstanceFirst + i);
    Empty(&BonusDrops[i]);
  }
}

void ClearFreezeDrops() {
  for (BonusDrop& drop : BonusDrops) {
    if (drop.kind == static_cast<u32>(BonusFreeze)) Empty(&drop);
  }
}

void ResetDropHistory() { DropHistory = EmptyHistory(); }

i32 TryDropBonus(f32 x, f32 y, i32 kind) {
  if (kind >= 0) return SpawnBonusDrop(kind, x, y, 0.0f, 1);
  if (CountEnemiesLeft() == 0) return 0;
  const i32 recent = CountRecentDrops();
  if (recent >= DropHistorySize) return 0;
  f32 p = BonusProbability * DropChance[SkillIndex()][recent];
  if (Level >= LateLevel) p *= LateLevelFactor;
  if (!(PickRandomFloat(1.0f) < p)) return 0;
  i32 chosen = 0;
  if (!ChooseBonusKind(&chosen)) return 0;
  if (!SpawnBonusDrop(chosen, x, y, 0.0f, 0)) return 0;
  DropHistory.ages[DropHistory.writePosition % DropHistorySize] = 0;
  DropHistory.writePosition = (DropHistory.writePosition + 1) % DropHistorySize;
  return 1;
}

i32 SpawnBonusDrop(i32 kind, f32 x, f32 y, f32 z, i32 replace) {
  if (kind < 0 || kind >= BonusKindCount) return 0;
  const BonusKind* type = &BonusKinds[kind];
  if (!type->loaded || type->spriteSlot >= static_cast<u32>(SpriteObjectCount)) return 0;
  BonusDrop* drop = nullptr;
  for (BonusDrop& d : BonusDrops) {
    if (!d.active) {
      drop = &d;
      break;
    }
  }
  if (drop == nullptr) {
    if (!replace) return 0;
    drop = &BonusDrops[0];
    for (BonusDrop& d : BonusDrops) {
      if (d.msLeft < drop->msLeft) drop = &d;
    }
  }
  drop->instance = static_cast<u32>(CapsuleInstanceFirst + (drop - BonusDrops));
  drop->active = 1;
  drop->kind = static_cast<u32>(kind);
  SpriteInstance* instance = InstanceOf(drop);
  SetInstanceSprite(&SpriteObjects[type->spriteSlot], instance);
  SetInstanceFrame(instance, 0);
  drop->x = x;
  drop->y = y;
  drop->z = z;
  drop->frameMs = type->frameMs;
  drop->frameTimerMs = type->frameMs;
  drop->msLeft = type->lifetimeMs;

  bool found = false;
  for (i32 attempt = 0; attempt < TargetAttempts && !found; ++attempt) found = PickDropTarget(x, y, &drop->targetX, &drop->targetY) != 0;
  if (!found) {
    Release(drop);
    return 0;
  }
  const f32 seconds = static_cast<f32>(type->lifetimeMs) / 1000.0f;
  drop->vx = (drop->targetX - x) * DriftFactor / seconds;
  drop->vy = (drop->targetY - y) * DriftFactor / seconds;
  if (EnemyEventHook != nullptr) EnemyEventHook(EnemyCapsuleEvent, kind, x, y, drop->targetX, drop->targetY);
  return 1;
}

i32 PickDropTarget(f32 x, f32 y, f32* tx, f32* ty) {
  f32 ex = 0.0f;
  f32 ey = 0.0f;
  switch (PickRandomInt(5)) {
    case 0:
      ex = PickRandomFloat(TargetAreaWidth);
      ey = 0.0f;
      break;
    case 1:
      ex = TargetAreaWidth;
      ey = PickRandomFloat(TargetAreaHeight);
      break;
    case 2:
      ex = TargetAreaWidth;
      ey = LowBandTop + PickRandomFloat(LowBandHeight);
      break;
    case 3:
      ex = 0.0f;
      ey = PickRandomFloat(TargetAreaHeight);
      break;
    default:
      ex = 0.0f;
      ey = LowBandTop + PickRandomFloat(LowBandHeight);
      break;
  }
  const f32 sx = (ex - x) / static_cast<f32>(TargetWalkSteps);
  const f32 sy = (ey - y) / static_cast<f32>(TargetWalkSteps);
  f32 px = x;
  f32 py = y;
  f32 lastX = x;
  f32 lastY = y;
  for (i32 step = 0; step < TargetWalkSteps; ++step) {
    const i32 cx = TruncToI32(px);
    const i32 cy = TruncToI32(py);
    if (IsMapCellMarked(0, cx, cy)) return 0;
    if (!IsMapCellFreeOrMarked(0, cx, cy)) {
      *tx = lastX;
      *ty = lastY;
      return 1;
    }
    lastX = px;
    lastY = py;
    px += sx;
    py += sy;
  }
  *tx = ex;
  *ty = ey;
  return 1;
}

i32 ChooseBonusKind(i32* kind) {
  f32 weights[BonusKindCount];
  f32 total = 0.0f;
  for (i32 k = 0; k < BonusKindCount; ++k) {
    const BonusKind& type = BonusKinds[k];
    const bool eligible = type.loaded && static_cast<i64>(type.minStage) <= static_cast<i64>(Stage);
    f32 w = eligible ? type.weight : 0.0f;
    if (k == BonusExtraBall) w *= SpareBallFactor();
    if (k == BonusRepair) w *= ShieldFactor();
    weights[k] = eligible ? w : -1.0f;
    if (eligible) total += w;
  }
  for (i32 draw = 0; draw < KindDraws; ++draw) {
    f32 r = PickRandomFloat(total);
    i32 drawn = -1;
    for (i32 k = 0; k < BonusKindCount && drawn < 0; ++k) {
      if (weights[k] < 0.0f) continue;
      r -= weights[k];
      if (r <= 0.0f) drawn = k;
    }
    if (drawn >= 0 && KindAllowed(drawn)) {
      *kind = drawn;
      return 1;
    }
  }
  *kind = BonusRepair;
  return 0;
}

i32 CountBonusDrops(i32 kind) {
  i32 n = 0;
  for (const BonusDrop& drop : BonusDrops) n += drop.active && (kind == -1 || drop.kind == static_cast<u32>(kind)) ? 1 : 0;
  return n;
}

i32 CountRecentDrops() {
  i32 n = 0;
  for (u32 age : DropHistory.ages) n += age < RecentDropMs ? 1 : 0;
  return n;
}

void AgeDropHistory() {
  for (u32& age : DropHistory.ages) {
    if (age < RecentDropMs) {
      age += GameClock.FrameMs;
    } else {
      age = EmptyDropAge;
    }
  }
}

void UpdateBonusDrops() {
  const f32 dt = static_cast<f32>(GameClock.FrameDeltaMs * 0.001);
  const u32 ms = GameClock.FrameMs;
  AgeDropHistory();
  for (BonusDrop& drop : BonusDrops) {
    if (!drop.active) continue;
    if (drop.msLeft <= ms) {
      Release(&drop);
      continue;
    }
    drop.msLeft -= ms;
    // Full speed, then slowing linearly over 5 s, then still for the last 5 s.
    f32 slow = 1.0f;
    if (drop.msLeft < StillBelowMs) {
      slow = 0.0f;
    } else if (drop.msLeft < SlowingBelowMs) {
      slow = static_cast<f32>(static_cast<i64>(drop.msLeft) - static_cast<i64>(StillBelowMs)) / static_cast<f32>(StillBelowMs);
    }
    const f32 nx = drop.x + drop.vx * slow * dt;
    const f32 ny = drop.y + drop.vy * slow * dt;
    if (IsMapCellFreeOrMarked(0, TruncToI32(nx), TruncToI32(ny))) {
      drop.x = nx;
      drop.y = ny;
    } else {
      // Blocked: it stays here for good.
      drop.vx = 0.0f;
      drop.vy = 0.0f;
    }
    f32 view[3];
    ProjectTablePoint(drop.x, drop.y, drop.z, view);
    ProjectToScreen(view, &PlayfieldDepth, &drop.screenX, &drop.screenY, &drop.screenDepth);
    SpriteInstance* instance = InstanceOf(&drop);
    SetInstancePosition(instance, drop.screenX, drop.screenY, drop.screenDepth);
    if (drop.frameTimerMs > ms) {
      drop.frameTimerMs -= ms;
    } else {
      AdvanceInstanceFrame(instance);
      drop.frameTimerMs = drop.frameMs;
    }
  }
}

i32 CollectBonusDropAt(f32 x, f32 y, i32* kind, f32* value, i32* screenX, i32* screenY) {
  for (BonusDrop& drop : BonusDrops) {
    if (!drop.active || !(std::fabs(x - drop.x) < PickupDistance && std::fabs(y - drop.y) < PickupDistance)) continue;
    Release(&drop);
    *screenX = drop.screenX;
    *screenY = drop.screenY;
    *kind = static_cast<i32>(drop.kind);
    if (drop.kind >= static_cast<u32>(BonusKindCount) || !BonusKinds[drop.kind].loaded) return 0;
    // A freeze that cannot apply is used up without effect.
    if (drop.kind == static_cast<u32>(BonusFreeze) && !FreezeCanApply()) return 0;
    const BonusKind& type = BonusKinds[drop.kind];
    *value = type.value;
    SpawnEffect(static_cast<i32>(type.pickupEffect), drop.x, drop.y, drop.z, 0, 1, -1, 0);
    PlayEnemySound(type.pickupSound, SoundCentreX, SoundBaseY, 1);
    return 1;
  }
  return 0;
}
