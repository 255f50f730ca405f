// Stand-ins for parts of the game not built yet (see NotYetBuilt.h): each does nothing,
// loaders report success and queries report "no".
#include "shell/NotYetBuilt.h"


// Enemy shots, effects and bonus capsules.
i32 InitProjectiles() { return 1; }
i32 InitEffects() { return 1; }
i32 InitBonusDrops() { return 1; }
void UpdateEffects() {}
void UpdateProjectiles() {}
void UpdateBonusDrops() {}
Projectile Projectiles[ProjectileCount];
void DestroyProjectile(i32, i32) {}
void SpawnEffect(i32, f32, f32, f32, i32, i32, i32, i32) {}

StandInCapsuleQueue StandInCapsules;

void CollideProjectiles() {}
i32 CollideReturnedProjectiles() { return 0; }
void UpdateUnitContacts() {}
i32 DestroyProjectilesNear(f32, f32) { return 0; }
i32 CollideBallWithProjectiles(u32) { return 0; }
i32 CollectBonusDropAt(f32, f32, i32* kind, f32* value, i32* screenX, i32* screenY) {
  if (StandInCapsules.count == 0) return 0;
  const StandInCapsule taken = StandInCapsules.capsules[0];
  for (u32 i = 1; i < StandInCapsules.count; ++i) StandInCapsules.capsules[i - 1] = StandInCapsules.capsules[i];
  StandInCapsules.count -= 1;
  *kind = taken.kind;
  *value = taken.value;
  *screenX = 0;
  *screenY = 0;
  return 1;
}
i32 QueueUnitDamage(i32, f32, i32) {
  StandInCapsules.queuedUnits += 1;
  return 0;
}
i32 HitTestUnit(f32, f32, f32*, f32*, i32) { return 0; }
void ClearFreezeDrops() {}
void ClearBonusDrops() {}
void ResetDropHistory() {}
void ClearProjectiles() {}
void DestroyAllProjectiles() {}
void ClearEffects() {}

// ---- Enemy side: no shot flies and no hit lands ----------------------------------------

i32 SpawnProjectile(u32, f32, f32, f32, f32, u32, i32) { return 0; }
i32 HitUnit(i32, i32, f32, f32, f32, f32* rebound, u32* points) {
  if (rebound != nullptr) *rebound = 4.0f;
  if (points != nullptr) *points = 0;
  return 0;
}
