#include "enemies/Projectiles.h"

#include <cmath>

#include "core/MathUtil.h"
#include "enemies/Effects.h"
#include "enemies/EnemyEvents.h"
#include "enemies/LevelScript.h"
#include "enemies/UnitHits.h"
#include "enemies/UnitTypes.h"
#include "graphics/DepthMap.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/CollisionMap.h"
#include "table/ComPlayer.h"
#include "table/InfoPanels.h"
#include "table/Score.h"
#include "table/Surface.h"
#include "ui/SaveData.h"

using namespace ProjectileTuning;

namespace {

constexpr ProjectileType Shot(u32 slot, i32 sound, f32 damage, f32 speed) { return {slot, 2, 3, 30, sound, damage, speed, 0}; }

}  // namespace

ProjectileType ProjectileTypes[ProjectileTypeCount] = {
    Shot(150, 70, 10.0f, 750.0f),  Shot(151, 71, 15.0f, 1000.0f), Shot(152, 72, 20.0f, 1250.0f), Shot(153, 73, 15.0f, 1100.0f),
    Shot(154, 74, 40.0f, 1250.0f), Shot(151, 74, 40.0f, 1500.0f), Shot(152, 74, 40.0f, 750.0f),
};

Projectile Projectiles[ProjectileCount];

namespace {

SpriteInstance* InstanceOf(const Projectile* shot) { return &SpriteInstances[shot->instance]; }

bool IsCarrierIndex(i32 body) { return body >= 0 && body < ProjectileBodyCount; }

void EmptyShots(bool hide) {
  for (i32 i = 0; i < ProjectileCount; ++i) {
    Projectile& shot = Projectiles[i];
    shot.active = 0;
    shot.type = 0;
    shot.instance = static_cast<u32>(ShotInstanceFirst + i);
    shot.body = -1;
    shot.bodyMs = 0;
    if (hide) {
      HideInstance(InstanceOf(&shot));
      shot.frameTimerMs = 0;
    }
  }
  for (BodyState& body : ProjectileBodies) {
    InitBody(&body);
    body.active = 0;
    body.shotIndex = -1;
  }
}

bool Near(f32 ax, f32 ay, f32 bx, f32 by) { return std::fabs(ax - bx) < NearDistance && std::fabs(ay - by) < NearDistance; }

f32 ShotSpeed(const ProjectileType* type) {
  f32 speed;
  switch (GameSettings[SettingSkill]) {
    case 0:
      speed = EasySpeed;
      break;
    case 1:
      speed = (type->speed - 1000.0f) * 0.5f + 1000.0f;
      break;
    default:
      speed = type->speed;
      break;
  }
  return speed < SlowestSpeed ? EasySpeed : speed;
}

void PlaceShot(Projectile* shot) {
  f32 view[3];
  ProjectTablePoint(shot->x, shot->y, shot->z, view);
  ProjectToScreen(view, &PlayfieldDepth, &shot->screenX, &shot->screenY, &shot->screenDepth);
  SpriteInstance* instance = InstanceOf(shot);
  SetInstanceZBuffer(instance, shot->y > DepthTestFromY ? PlayfieldDepth.data : nullptr);
  SetInstancePosition(instance, shot->screenX, shot->screenY, shot->screenDepth);
  // The sprite draws the shot at 100 distances, frame 99 nearest.
  const f64 scaled = (static_cast<f64>(FrameNearY) - view[1]) * TopFrame / (static_cast<f64>(FrameNearY) - FrameFarY);
  i64 f = TruncSaturated(scaled, INT32_MIN, INT32_MAX) + shot->frame - 1;
  f = TopFrame - f;
  if (f < 0) f = 0;
  if (f > TopFrame) f = TopFrame;
  SetInstanceFrame(instance, static_cast<i32>(f));
}

// Hands a shot entering a flipper box to the first free carrying body.
void TryCapture(i32 index, Projectile* shot) {
  const i32 zone = FindFlipperBoxAt(TruncToI32(shot->x), TruncToI32(shot->y));
  if (zone < 0 || zone > 3 || shot->body >= 0) return;
  for (i32 b = 0; b < ProjectileBodyCount; ++b) {
    BodyState& body = ProjectileBodies[b];
    if (body.active) continue;
    shot->body = b;
    shot->flipperZone = static_cast<u32>(zone);
    body.active = 1;
    body.shotIndex = index;
    body.x = body.prevX = shot->x;
    body.y = body.prevY = shot->y;
    body.vx = BodySpeedFactor * shot->vx;
    body.vy = BodySpeedFactor * shot->vy;
    shot->bodyMs = LongestRideMs;
    return;
  }
}

// The unit a batted shot's sweep from its previous to its current position touches first.
bool IsSweptUnit(const UnitRecord* unit) {
  if (!unit->inUse) return false;
  const i32 t = unit->type;
  if (t == TypeRampDefender || t == TypeDefender || t == TypeBackgroundDefender || t == TypeNestPart || t == TypeBallNear) return false;
  if (t == TypeEye && unit->eyeHidden) return false;
  if (t >= 50 && CurrentLevel.run.loopMode == 0) return false;
  return true;
}

bool SweepHits(const Projectile* shot, i32 unit) {
  const f32 dx = SweepStep * (shot->x - shot->prevX);
  const f32 dy = SweepStep * (shot->y - shot->prevY);
  for (i32 k = 0; k < SweepPoints; ++k) {
    f32 cx = 0.0f;
    f32 cy = 0.0f;
    if (HitTestUnit(shot->prevX + static_cast<f32>(k) * dx, shot->prevY + static_cast<f32>(k) * dy, &cx, &cy, unit)) return true;
  }
  return false;
}

}  // namespace

i32 InitProjectiles() {
  for (ProjectileType& type : ProjectileTypes) type.loaded = IsSpriteSlotLoaded(type.spriteSlot);
  EmptyShots(false);
  return 1;
}

void ClearProjectiles() { EmptyShots(true); }

i32 SpawnProjectile(u32 type, f32 x, f32 y, f32 tx, f32 ty, u32 scaleDamage, i32 side) {
  if (type >= static_cast<u32>(ProjectileTypeCount)) return 0;
  const ProjectileType* kind = &ProjectileTypes[type];
  if (!kind->loaded || kind->spriteSlot >= static_cast<u32>(SpriteObjectCount)) return 0;
  i32 index = -1;
  for (i32 i = 0; i < ProjectileCount && index < 0; ++i) {
    if (!Projectiles[i].active) index = i;
  }
  if (index < 0) return 0;

  Projectile* shot = &Projectiles[index];
  shot->instance = static_cast<u32>(ShotInstanceFirst + index);
  shot->active = 1;
  shot->type = type;
  shot->frameMs = kind->frameMs;
  shot->hitEffect = kind->hitEffect;
  shot->missEffect = kind->missEffect;
  shot->damage = scaleDamage ? kind->damage * CurrentLevel.run.enemyAttack : kind->damage;
  shot->frameTimerMs = 0;
  shot->frame = 0;
  shot->x = shot->prevX = x;
  shot->y = shot->prevY = y;
  shot->z = 0.0f;
  shot->targetX = tx;
  shot->targetY = ty;
  shot->body = -1;
  shot->bodyMs = 0;
  shot->battedBack = 0;
  shot->side = static_cast<u32>(side);

  const f32 speed = ShotSpeed(kind);
  const f32 dx = tx - x;
  const f32 dy = ty - y;
  f32 d = static_cast<f32>(std::sqrt(static_cast<f64>(dx) * dx + static_cast<f64>(dy) * dy));
  if (!(d >= SmallestDistance)) d = SmallestDistance;
  shot->vx = dx * speed / d;
  shot->vy = dy * speed / d;

  SpriteInstance* instance = InstanceOf(shot);
  SetInstanceSprite(&SpriteObjects[kind->spriteSlot], instance);
  SetInstanceFrame(instance, 0);
  if (kind->sound >= 0) PlayEnemySound(static_cast<u32>(kind->sound), x, y, 1);
  return 1;
}

void DestroyProjectile(i32 shotIndex, i32 withEffect) {
  if (shotIndex < 0 || shotIndex >= ProjectileCount) return;
  Projectile* shot = &Projectiles[shotIndex];
  if (!shot->active) return;
  const i32 zone = FindFlipperZoneNear(shot->x, shot->y);
  if (zone >= 0 && zone <= 3) {
    if (EnemyEventHook != nullptr) EnemyEventHook(EnemyShieldEvent, zone, shot->x, shot->y, shot->damage, 0.0f);
    DrainShield(shot->damage, static_cast<u32>(zone));
    if (withEffect) SpawnEffect(static_cast<i32>(shot->hitEffect), shot->x, shot->y, shot->z, 0, 1, -1, 0);
  } else if (withEffect) {
    SpawnEffect(static_cast<i32>(shot->missEffect), shot->x, shot->y, shot->z, 0, 1, -1, 0);
  }
  shot->active = 0;
  HideInstance(InstanceOf(shot));
  if (IsCarrierIndex(shot->body)) {
    ProjectileBodies[shot->body].active = 0;
    ProjectileBodies[shot->body].shotIndex = -1;
  }
  shot->body = -1;
}

void DestroyAllProjectiles() {
  for (i32 i = 0; i < ProjectileCount; ++i) {
    if (Projectiles[i].active) DestroyProjectile(i, 1);
  }
}

void UpdateProjectiles() {
  const f32 dt = static_cast<f32>(GameClock.FrameDeltaMs * 0.001);
  const u32 ms = GameClock.FrameMs;
  for (i32 i = 0; i < ProjectileCount; ++i) {
    Projectile* shot = &Projectiles[i];
    if (!shot->active) continue;
    TryCapture(i, shot);
    if (IsCarrierIndex(shot->body) && ProjectileBodies[shot->body].active) {
      shot->prevX = shot->x;
      shot->prevY = shot->y;
      shot->x = ProjectileBodies[shot->body].x;
      shot->y = ProjectileBodies[shot->body].y;
    }
    if (shot->frameTimerMs > ms) {
      shot->frameTimerMs -= ms;
    } else {
      shot->frame = (shot->frame + 1) % 3;
      shot->frameTimerMs = shot->frameMs;
    }
    if (IsCarrierIndex(shot->body)) {
      if (shot->bodyMs <= ms) {
        DestroyProjectile(i, 1);
        continue;
      }
      shot->bodyMs -= ms;
    } else {
      // A shot aimed at its own position has no direction to fly in: it explodes at once
      // instead of holding its slot.
      if (shot->vx == 0.0f && shot->vy == 0.0f) {
        DestroyProjectile(i, 1);
        continue;
      }
      const f32 before = std::fabs(shot->targetX - shot->x) + std::fabs(shot->targetY - shot->y);
      shot->prevX = shot->x;
      shot->prevY = shot->y;
      shot->x += shot->vx * dt;
      shot->y += shot->vy * dt;
      const f32 after = std::fabs(shot->targetX - shot->x) + std::fabs(shot->targetY - shot->y);
      if (after > before) {
        // Past the target: it explodes at the target point.
        shot->x = shot->prevX;
        shot->y = shot->prevY;
        DestroyProjectile(i, 1);
        continue;
      }
    }
    PlaceShot(shot);
  }
}

void CollideProjectiles() {
  for (i32 a = 0; a < ProjectileCount; ++a) {
    Projectile* shot = &Projectiles[a];
    if (!shot->active) continue;
    if (shot->y > LowestY) {
      DestroyProjectile(a, 0);
      continue;
    }
    for (i32 b = 0; b < ProjectileCount; ++b) {
      const Projectile* other = &Projectiles[b];
      if (b == a || !other->active || !Near(shot->x, shot->y, other->x, other->y)) continue;
      DestroyProjectile(a, 1);
      DestroyProjectile(b, 0);
      break;
    }
  }
}

i32 DestroyProjectilesNear(f32 x, f32 y) {
  i32 any = 0;
  for (i32 i = 0; i < ProjectileCount; ++i) {
    const Projectile* shot = &Projectiles[i];
    if (!shot->active || !Near(shot->x, shot->y, x, y)) continue;
    DestroyProjectile(i, 1);
    any = 1;
  }
  return any;
}

i32 CollideBallWithProjectiles(u32 ballIndex) {
  if (ballIndex >= static_cast<u32>(BallCount)) return 0;
  BodyState* ball = &Balls[ballIndex];
  if (!ball->active) return 0;
  i32 any = 0;
  for (i32 i = 0; i < ProjectileCount; ++i) {
    const Projectile* shot = &Projectiles[i];
    if (!shot->active || !Near(shot->x, shot->y, ball->x, ball->y)) continue;
    const f64 dx = static_cast<f64>(ball->x) - shot->x;
    const f64 dy = static_cast<f64>(ball->y) - shot->y;
    DestroyProjectile(i, 1);
    const f64 speed = BallBounceFactor * std::sqrt(static_cast<f64>(ball->vx) * ball->vx + static_cast<f64>(ball->vy) * ball->vy);
    const f64 d = std::sqrt(dx * dx + dy * dy);
    if (d < 1e-5) {
      ball->vx = static_cast<f32>(-BallBounceFactor * ball->vx);
      ball->vy = static_cast<f32>(-BallBounceFactor * ball->vy);
    } else {
      ball->vx = static_cast<f32>(speed * dx / d);
      ball->vy = static_cast<f32>(speed * dy / d);
    }
    any = 1;
  }
  return any;
}

i32 CollideReturnedProjectiles() {
  i32 struckTable = 0;
  for (i32 i = 0; i < ProjectileCount; ++i) {
    Projectile* shot = &Projectiles[i];
    if (!shot->active || shot->bodyMs == 0) continue;
    const i32 cx = TruncToI32(shot->x);
    const i32 cy = TruncToI32(shot->y);
    if (!IsMapCellFreeOrMarked(0, cx, cy) && GetSurfaceAt(0, cx, cy) != SurfaceFlipper) {
      DestroyProjectile(i, 1);
      struckTable = 1;
      continue;
    }
    for (i32 u = 0; u < UnitCount; ++u) {
      if (!IsSweptUnit(&Units[u]) || !SweepHits(shot, u)) continue;
      f32 rebound = 0.0f;
      u32 points = 0;
      if (HitUnit(u, -1, shot->x, shot->y, shot->damage, &rebound, &points)) {
        AddScore(points);
        RefreshInfoPanels();
      }
      DestroyProjectile(i, 0);
      break;
    }
  }
  return struckTable;
}
