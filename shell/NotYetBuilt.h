// What the shell calls in parts of the game that are not built yet: stand-ins under the
// names those parts will give them. Each does nothing (a loader reports success, a query
// reports "no"), holds only what the shell itself reads, and goes away when its owner
// exists.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"
#include "table/Ball.h"

// ---- Enemy shots, effects and bonus capsules ----------------------------------------------

i32 InitProjectiles();
i32 InitEffects();
i32 InitBonusDrops();
void UpdateEffects();
void UpdateProjectiles();
void UpdateBonusDrops();

inline constexpr i32 ProjectileCount = 50;
struct Projectile {
  u32 active;
  f32 y;
  i32 flipperZone;
  u32 battedBack;
  u32 side;  // the flipper it aims at: 0, 1 the lower pair's sides, 2, 3 the upper flippers
};
extern Projectile Projectiles[ProjectileCount];
void DestroyProjectile(i32 shot, i32 withEffect);
void SpawnEffect(i32 type, f32 x, f32 y, f32 z, i32 notify, i32 withSound, i32 notifyValue, i32 rowOffset);


// What the ball rules and the game flow call. No shot flies, no effect runs and no unit is
// hit; a capsule is collected only when a test has put one in StandInCapsules.
void CollideProjectiles();
i32 CollideReturnedProjectiles();
void UpdateUnitContacts();
i32 DestroyProjectilesNear(f32 x, f32 y);
i32 CollideBallWithProjectiles(u32 ball);
i32 CollectBonusDropAt(f32 x, f32 y, i32* kind, f32* value, i32* screenX, i32* screenY);
i32 QueueUnitDamage(i32 unit, f32 amount, i32 delayMs);
i32 HitTestUnit(f32 hx, f32 hy, f32* cx, f32* cy, i32 unit);
void ClearFreezeDrops();
void ClearBonusDrops();
void ResetDropHistory();
void ClearProjectiles();
void DestroyAllProjectiles();
void ClearEffects();

inline constexpr u32 StandInCapsuleCapacity = 8;
struct StandInCapsule {
  i32 kind;
  f32 value;
};
struct StandInCapsuleQueue {
  StandInCapsule capsules[StandInCapsuleCapacity];
  u32 count;        // waiting to be collected, taken from the front
  u32 queuedUnits;  // QueueUnitDamage calls
};
extern StandInCapsuleQueue StandInCapsules;

// ---- Enemy side: what the enemy units call in the table and in the shots and hits --------

// Fires one enemy shot from (x, y) at (tx, ty); 1 when fired.
i32 SpawnProjectile(u32 type, f32 x, f32 y, f32 tx, f32 ty, u32 scaleDamage, i32 side);
// A hit of damage on a unit at (hx, hy) by ball 0..2 or -1; 1 when the unit was destroyed.
i32 HitUnit(i32 unit, i32 ball, f32 hx, f32 hy, f32 damage, f32* rebound, u32* points);
