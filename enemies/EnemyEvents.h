// The sounds, effects and shots the enemy units ask for, each passed on to its owner, and a
// developer hook (null in the game) that hears of every one, and of the shield drains, the
// capsules made and the units destroyed: the level tool prints them and the tests compare
// them.
#pragma once

#include "core/Types.h"

enum EnemyEventKind : u32 {
  EnemySoundEvent = 0,   // id = sound id
  EnemyEffectEvent = 1,  // id = effect type
  EnemyShotEvent = 2,    // id = projectile type; x, y = the gun, tx, ty = the target
  EnemyShieldEvent = 3,  // id = flipper zone drained; x, y = the shot, tx = the damage
  EnemyCapsuleEvent = 4, // id = capsule kind made; x, y = where, tx, ty = its drift target
  EnemyKillEvent = 5,    // id = unit destroyed; x, y = its centre, tx = the points
};

using EnemyEventFn = void (*)(EnemyEventKind kind, i32 id, f32 x, f32 y, f32 tx, f32 ty);
extern EnemyEventFn EnemyEventHook;

// PlaySoundAt for an enemy sound.
void PlayEnemySound(u32 id, f32 x, f32 y, u32 restartIfPlaying);
// An effect at a table point, without notification, sound or row offset.
void StartEnemyEffect(i32 type, f32 x, f32 y, f32 z);
// SpawnProjectile for a unit's aimed shot; 1 when fired.
i32 FireEnemyShot(u32 projectileType, f32 x, f32 y, f32 tx, f32 ty, i32 side);
