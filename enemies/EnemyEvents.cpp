#include "enemies/EnemyEvents.h"

#include "enemies/Effects.h"
#include "enemies/Projectiles.h"
#include "table/Ball.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/Surface.h"
#include "sound/SoundSlots.h"

EnemyEventFn EnemyEventHook = nullptr;

void PlayEnemySound(u32 id, f32 x, f32 y, u32 restartIfPlaying) {
  if (EnemyEventHook != nullptr) EnemyEventHook(EnemySoundEvent, static_cast<i32>(id), x, y, 0.0f, 0.0f);
  PlaySoundAt(id, x, y, 0, restartIfPlaying, 0);
}

void StartEnemyEffect(i32 type, f32 x, f32 y, f32 z) {
  // SpawnEffect tells the hook.
  SpawnEffect(type, x, y, z, 0, 0, -1, 0);
}

i32 FireEnemyShot(u32 projectileType, f32 x, f32 y, f32 tx, f32 ty, i32 side) {
  if (EnemyEventHook != nullptr) EnemyEventHook(EnemyShotEvent, static_cast<i32>(projectileType), x, y, tx, ty);
  return SpawnProjectile(projectileType, x, y, tx, ty, 1, side);
}
