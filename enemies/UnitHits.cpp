#include "enemies/UnitHits.h"

#include <cmath>

#include "core/MathUtil.h"
#include "core/Random.h"
#include "enemies/BonusDrops.h"
#include "enemies/Effects.h"
#include "enemies/EnemyEvents.h"
#include "enemies/LevelScript.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitTypes.h"
#include "enemies/UnitUpdate.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/PhysicsConstants.h"
#include "ui/SaveData.h"

using namespace UnitTuning;

namespace {

SpriteInstance* InstanceOf(const UnitRecord* unit) { return &SpriteInstances[unit->instance]; }
SpriteInstance* RecordInstance(i32 index) { return &SpriteInstances[UnitInstanceFirst + index]; }

f32 CentreX(const UnitRecord* unit) { return unit->x + unit->displayX; }
f32 CentreY(const UnitRecord* unit) { return unit->y + unit->displayY; }

f32 DistanceToCentre(const UnitRecord* unit, f32 x, f32 y) {
  const f64 dx = static_cast<f64>(CentreX(unit)) - x;
  const f64 dy = static_cast<f64>(CentreY(unit)) - y;
  return static_cast<f32>(std::sqrt(dx * dx + dy * dy));
}

bool InRange(i32 v, i32 low, i32 high) { return v >= low && v <= high; }

i32 Skill() { return GameSettings[SettingSkill]; }

bool IsBlastable(const UnitRecord* unit) { return IsLiveUnit(unit) && !IsBackgroundUnit(unit) && unit->hp < BlastProofHitPoints; }

f32 DamageGroupFactor(const UnitRecord* unit) {
  for (const DamageGroup& group : unit->templ.damageGroups) {
    if (group.frames[0] < 0) break;
    for (i32 frame : group.frames) {
      if (frame < 0) break;
      if (frame == unit->animFrame) return group.factor;
    }
  }
  return 1.0f;
}

// The energy factors of the level's start and of units moved while passive.
f32 LevelEnergyFactor(const UnitRecord* unit) {
  const PhysicsConstantsRecord& k = PhysicsConstants;
  const u32 loopMode = CurrentLevel.run.loopMode;
  if (loopMode == 0) return unit->windingUp || unit->attacking ? 1.0f : k.STARTLEVELENERGYFACTOR;
  if (loopMode != 1 || !unit->passive || !(unit->type <= 3 || unit->type >= 50)) return 1.0f;
  const f32 m = k.MOVEDPASSIVEENERGYFACTOR;
  switch (Skill()) {
    case 0:
      return m > 0.01f && m < 0.2f ? 5.0f * m : 1.0f;
    case 1:
      return m > 0.01f && m < 0.5f ? 2.0f * m : 1.0f;
    default:
      return m > 0.01f ? m : 1.0f;
  }
}

// A ship armoured on one side takes the factor from a ball coming from that side.
f32 OneSideFactor(const UnitRecord* unit, const BodyState* ball) {
  const bool armoured = (unit->type == 21 && ball->vx >= 0.0f) || (unit->type == 23 && ball->vx <= 0.0f) ||
                        (unit->type == 22 && ball->vy <= 0.0f) || (unit->type == 24 && ball->vy >= 0.0f);
  return armoured ? PhysicsConstants.ONESIDEENERGYFACTOR : 1.0f;
}

// A multi-stage unit takes the type its hit points call for, keeping its frame.
void ApplyDamageStage(UnitRecord* unit) {
  if (unit->type < TypeStagedFirst + 1 || unit->type > TypeStagedLast) return;
  i32 type = TypeStagedFirst;
  if (unit->hp > 40.01f) {
    type = 34;
  } else if (unit->hp > 30.01f) {
    type = 33;
  } else if (unit->hp > 20.01f) {
    type = 32;
  } else if (unit->hp > 10.01f) {
    type = 31;
  }
  if (type == unit->type) return;
  unit->type = type;
  unit->templ = UnitTypeTemplates[type];
  SpriteInstance* instance = InstanceOf(unit);
  const i32 frame = instance->frame;
  if (unit->templ.spriteSlot < static_cast<u32>(SpriteObjectCount)) SetInstanceSprite(&SpriteObjects[unit->templ.spriteSlot], instance);
  SetInstanceFrame(instance, frame);
}

// The nest's three hatches open when hit from the flipper side on their frames; with all
// three open the next such hit destroys it. Returns the damage.
f32 HitNest(i32 index, UnitRecord* nest, f32 hy, f32 damage, bool* weakPoint) {
  struct Hatch {
    i32 hatch;
    i32 first;
    i32 last;
  };
  constexpr Hatch Hatches[3] = {{1, 15, 21}, {2, 39, 45}, {0, 63, 69}};
  i32 opened = -1;
  if (hy > nest->y) {
    for (const Hatch& h : Hatches) {
      if (nest->nestHatch[h.hatch] || !InRange(nest->animFrame, h.first, h.last)) continue;
      opened = h.hatch;
      break;
    }
  }
  if (opened < 0) {
    if (Skill() == 1) return damage * 0.5f;
    if (Skill() == 2) return 0.0f;
    return damage;
  }
  *weakPoint = true;
  nest->nestHatch[opened] = 1;
  // The hatch overlays live on the instances of unit records 1 to 3, which the nest owns
  // only as record 0.
  const bool ownsHatches = index == 0;
  if (ownsHatches) {
    SpriteInstance* hatch = RecordInstance(opened + 1);
    SetInstanceSprite(&SpriteObjects[NestHatchSpriteSlot + static_cast<u32>(opened)], hatch);
    hatch->colourTable = nullptr;
    SetInstancePosition(hatch, nest->screenX, nest->screenY, nest->screenDepth + NestHatchDepthShift);
    SetInstanceFrame(hatch, InstanceOf(nest)->frame);
  }
  if (nest->nestHatch[0] && nest->nestHatch[1] && nest->nestHatch[2]) {
    if (ownsHatches) {
      for (i32 k = 1; k <= 3; ++k) HideInstance(RecordInstance(k));
    }
    return 2.0f * nest->hp;
  }
  return 0.0f;
}

void HitScorpion(UnitRecord* unit, f32* damage) {
  if (unit->sequencePhase == 1 || unit->sequencePhase == 2) {
    unit->sequencePhase += 2;
    const i32 slot = unit->sequencePhase < static_cast<u32>(LevelSequenceCount) ? CurrentLevel.sequenceSlot[unit->sequencePhase] : -1;
    unit->sequenceSlot = static_cast<u32>(slot);
    PickCustomSequenceFrame(unit);
    SetInstanceFrame(InstanceOf(unit), unit->animFrame);
  } else if (unit->sequencePhase >= 3) {
    *damage = 2.0f * unit->hp;
  }
}

void DestroyUnit(i32 index, UnitRecord* unit, u32* points, f32* rebound) {
  const f32 cx = CentreX(unit);
  const f32 cy = CentreY(unit);
  const PhysicsConstantsRecord& k = PhysicsConstants;
  if (unit->type == TypeBomb) {
    ApplyBombBlast(cx, cy, k.BOMBHITENERGY, k.BOMBHITRADIUS, k.BOMBHITDELAYK);
  } else if (unit->windingUp || unit->attacking) {
    ApplyShooterBlast(cx, cy);
  }
  unit->state = UnitDestroyed;
  HideInstance(InstanceOf(unit));
  *points = unit->templ.points;
  *rebound = unit->templ.reboundSpeed;

  const UnitTypeTemplate& t = unit->templ;
  if (unit->type == TypePowerUp) {
    i32 kind = unit->bonusOnDeath;
    if (kind < 0) ChooseBonusKind(&kind);
    SpawnEffect(t.deathEffect, cx, cy, unit->z, 1, 0, kind, 0);
  } else if (t.explosions < 2) {
    SpawnEffect(t.deathEffect, cx, cy, unit->z, CountBonusDrops(-1) < BonusDropCount ? 1 : 0, 0, -1, 0);
  }
  SendHueWave(cx, cy);
  PlayEnemySound(t.deathSound, unit->x, unit->y, 1);
  if (t.explosions >= 2) {
    SpawnEffect(t.deathEffect, cx, cy, unit->z, 0, 0, -1, NearRowOffset);
    const u32 more = t.explosions > static_cast<u32>(EffectInstanceCount) ? 2u * EffectInstanceCount : 2u * t.explosions;
    for (u32 e = 0; e < more; ++e) {
      const f32 ox = PickRandomSigned(t.hitRadius);
      const f32 oy = PickRandomSigned(t.hitRadius * t.scatterRatio);
      SpawnEffect(t.deathEffect, cx + ox, cy + oy, unit->z, 0, 0, -1, NearRowOffset);
    }
  }
  unit->pendingDamage = 0.0f;
  unit->damageDelayMs = 0;
  InstanceOf(unit)->colourTable = nullptr;
  if (EnemyEventHook != nullptr) EnemyEventHook(EnemyKillEvent, index, cx, cy, static_cast<f32>(*points), 0.0f);
  if (unit->type == TypeBallFar) {
    ResetUnits(0);
  } else if (unit->type == TypeNest && index == 0) {
    for (i32 r = 1; r <= 3; ++r) HideInstance(RecordInstance(r));
  }
}

}  // namespace

i32 HitTestUnit(f32 hx, f32 hy, f32* cx, f32* cy, i32 index) {
  if (index < 0 || index >= UnitCount) return 0;
  const UnitRecord* unit = &Units[index];
  if (!IsLiveUnit(unit)) return 0;
  const f32 x = CentreX(unit);
  const f32 y = CentreY(unit);
  const f32 r = unit->type == TypeRampDefender && CurrentLevel.run.loopMode == 0 ? RampDefenderWaitRadius : unit->templ.hitRadius;
  if (!(std::fabs(hx - x) < r && std::fabs(hy - y) < r)) return 0;
  *cx = x;
  *cy = y;
  return 1;
}

i32 HitUnit(i32 index, i32 ball, f32 hx, f32 hy, f32 damage, f32* rebound, u32* points) {
  f32 unusedRebound = 0.0f;
  u32 unusedPoints = 0;
  if (rebound == nullptr) rebound = &unusedRebound;
  if (points == nullptr) points = &unusedPoints;
  *points = 0;
  *rebound = IgnoredHitRebound;
  if (index < 0 || index >= UnitCount) return 0;
  UnitRecord* unit = &Units[index];
  if (!IsLiveUnit(unit)) return 0;
  const bool byBall = ball >= 0 && ball < BallCount;
  if (byBall) {
    if (GameClock.GameTimeMs - unit->lastHitMs[ball] < BallHitCooldownMs) return 0;
    unit->lastHitMs[ball] = GameClock.GameTimeMs;
  }
  const bool pathUnit = unit->type > TypeNestPathFirst && unit->type <= TypeNestPathLast;
  LastHitWasPathUnit = pathUnit ? 1 : 0;
  if (pathUnit) damage = 0.0f;

  bool weakPoint = false;
  switch (unit->type) {
    case 25:
    case 26:
    case 27:
    case 28:
      unit->engaged = unit->engaged ? 0 : 1;
      damage = 0.0f;
      break;
    case TypeEye:
      if (EyeAllOpen) {
        damage = 2.0f * unit->hp;
      } else if (unit->engaged) {
        unit->eyeRelease = 1;
      } else {
        unit->eyeHit = 1;
      }
      break;
    case TypeScorpion:
      HitScorpion(unit, &damage);
      break;
    case TypeLegs:
      weakPoint = InRange(unit->animFrame, 25, 36);
      break;
    case TypeNest:
      damage = HitNest(index, unit, hy, damage, &weakPoint);
      break;
    default:
      break;
  }
  if (byBall) damage *= OneSideFactor(unit, &Balls[ball]);

  if (!IsBackgroundUnit(unit)) {
    const f32 factor = DamageGroupFactor(unit) * LevelEnergyFactor(unit);
    unit->hp -= damage * factor;
    ApplyDamageStage(unit);
  }

  if (unit->hp > 0.0f) {
    *rebound = unit->templ.reboundSpeed;
    const f32 fx = (CentreX(unit) + hx) / 2.0f;
    const f32 fy = (CentreY(unit) + hy) / 2.0f + HitFlashDropY;
    if (unit->templ.explosions < 2) {
      SpawnEffect(static_cast<i32>(unit->templ.hitEffect), fx, fy, unit->z, 0, 1, -1, 0);
    } else if (weakPoint && (unit->type == TypeNest || unit->type == TypeLegs)) {
      SpawnEffect(WeakPointEffect, fx, fy, unit->z, 0, 1, -1, NearRowOffset);
    } else {
      SpawnEffect(static_cast<i32>(unit->templ.hitEffect), fx, fy, unit->z, 0, 1, -1, NearRowOffset);
    }
    return 0;
  }
  DestroyUnit(index, unit, points, rebound);
  return 1;
}

void UpdateUnitContacts() {
  for (const UnitRecord& pusher : Units) {
    if (!IsLiveUnit(&pusher) || pusher.type < TypePusherFirst || pusher.type > TypePusherLast) continue;
    for (i32 d = 0; d < UnitCount; ++d) {
      UnitRecord* defender = &Units[d];
      if (defender == &pusher || !IsLiveUnit(defender)) continue;
      if (defender->type != TypeRampDefender && defender->type != TypeDefender && defender->type != TypeBackgroundDefender) continue;
      if (!(std::fabs(CentreX(defender) - CentreX(&pusher)) < PusherContactDistance &&
            std::fabs(CentreY(defender) - CentreY(&pusher)) < PusherContactDistance)) {
        continue;
      }
      defender->state = UnitDestroyed;
      defender->pendingDamage = 0.0f;
      defender->damageDelayMs = 0;
      HideInstance(InstanceOf(defender));
      PlayEnemySound(PusherKillSound, SoundCentreX, SoundBaseY, 0);
      SpawnEffect(PusherKillEffect, CentreX(defender), CentreY(defender), defender->z, 0, 0, -1, 0);
      if (EnemyEventHook != nullptr) EnemyEventHook(EnemyKillEvent, d, CentreX(defender), CentreY(defender), 0.0f, 0.0f);
    }
  }
}

i32 QueueUnitDamage(i32 index, f32 amount, i32 delayMs) {
  if (index < 0 || index >= UnitCount) return 0;
  UnitRecord* unit = &Units[index];
  if (!IsLiveUnit(unit) || IsBackgroundUnit(unit)) return 0;
  unit->pendingDamage += amount;
  // The update applies queued damage when a running delay ends; a delay of 0 lands on the
  // next update.
  unit->damageDelayMs = delayMs < 1 ? 1u : static_cast<u32>(delayMs);
  return 1;
}

i32 BlastDelayMs(f32 d, f32 k) {
  return static_cast<i32>(TruncSaturated(static_cast<f64>(d) * k + 0.5, 0, INT32_MAX));
}

void ApplyBombBlast(f32 x, f32 y, f32 energy, f32 radius, f32 delayK) {
  for (i32 i = 0; i < UnitCount; ++i) {
    const UnitRecord* unit = &Units[i];
    if (!IsBlastable(unit)) continue;
    const f32 d = DistanceToCentre(unit, x, y);
    if (!(d < radius)) continue;
    const f32 share = radius < 0.1f ? 0.1f : d / radius;
    QueueUnitDamage(i, energy * share, BlastDelayMs(d, delayK));
  }
}

void ApplyShooterBlast(f32 x, f32 y) {
  const PhysicsConstantsRecord& k = PhysicsConstants;
  if (!(k.SHOOTERHITENERGY > 0.0f)) return;
  for (i32 i = 0; i < UnitCount; ++i) {
    const UnitRecord* unit = &Units[i];
    if (!IsBlastable(unit)) continue;
    const f32 d = DistanceToCentre(unit, x, y);
    if (d < k.SHOOTERHITRADIUS) QueueUnitDamage(i, k.SHOOTERHITENERGY, BlastDelayMs(d, k.BOMBHITDELAYK));
  }
}

void SendHueWave(f32 x, f32 y) {
  for (UnitRecord& unit : Units) {
    if (IsLiveUnit(&unit)) QueueHueWobble(&unit.hue, HueKick, DistanceToCentre(&unit, x, y));
  }
}

i32 QueueGroupDamage(i32 group, f32 amount, i32 delayMs) {
  for (UnitRecord& unit : Units) {
    if (!IsBlastable(&unit) || unit.group != group) continue;
    unit.pendingDamage += amount;
    unit.damageDelayMs = delayMs < 1 ? 1u : static_cast<u32>(delayMs);
  }
  return 1;
}

f32 AngleDifference(f32 a, f32 b) {
  NormalizeAngle(&a);
  NormalizeAngle(&b);
  const f32 d = a > b ? a - b : b - a;
  constexpr f32 Pi = 3.14159265358979f;
  return d <= Pi ? d : 2.0f * Pi - d;
}
