// Enemy shots: a shot flies in a straight line from the gun to a point of the flipper area
// and explodes there, draining the shield of the flipper whose zone it is over. A shot that
// enters a flipper's box rides one of the four shot-carrying bodies, which the frame step
// moves like a ball, so that a flipper can bat it back up the table into the enemy units.
#pragma once

#include "core/Types.h"

inline constexpr i32 ProjectileTypeCount = 50;
inline constexpr i32 ProjectileCount = 50;

struct ProjectileType {
  u32 spriteSlot;
  u32 hitEffect;   // a shot reaching a flipper zone
  u32 missEffect;  // a shot ending anywhere else
  u32 frameMs;
  i32 sound;
  f32 damage;
  f32 speed;  // table pixels per second
  u32 loaded;
};
extern ProjectileType ProjectileTypes[ProjectileTypeCount];

struct Projectile {
  u32 active;
  u32 type;
  u32 instance;  // 200 + the shot's index
  u32 frameMs;
  i32 frame;  // 0..2, a size jitter
  u32 hitEffect;
  u32 missEffect;
  f32 damage;
  u32 frameTimerMs;
  f32 x, y, z;
  f32 prevX, prevY;
  f32 targetX, targetY;
  f32 vx, vy;  // table pixels per second
  i32 screenX, screenY, screenDepth;
  u32 flipperZone;  // the flipper box that captured it
  i32 body;         // the carrying ProjectileBodies entry, -1 none
  u32 bodyMs;       // time it may still ride its body; non-zero means captured
  u32 battedBack;   // set by the frame step when a flipper strikes it
  u32 side;  // 0, 1 left or right of the lower flippers' centre, 2, 3 the upper flippers
};
extern Projectile Projectiles[ProjectileCount];

namespace ProjectileTuning {
inline constexpr f32 EasySpeed = 1000.0f;  // skill 0, and any speed below SlowestSpeed
inline constexpr f32 SlowestSpeed = 100.0f;
inline constexpr f32 SmallestDistance = 0.1f;
inline constexpr f32 BodySpeedFactor = 0.0066f;  // per second to per 6.6 ms sub-step
inline constexpr u32 LongestRideMs = 5000;
inline constexpr f32 NearDistance = 30.0f;  // shot-shot, shot-ball, per axis
inline constexpr f32 LowestY = 2100.0f;
inline constexpr f32 BallBounceFactor = 0.6f;
inline constexpr i32 SweepPoints = 10;
inline constexpr f32 SweepStep = 0.1f;
inline constexpr f32 FrameNearY = -573.885f;  // view-space y range of the 100 shot frames
inline constexpr f32 FrameFarY = 2947.448f;
inline constexpr i32 TopFrame = 99;
inline constexpr f32 DepthTestFromY = 1600.0f;
}  // namespace ProjectileTuning

// Marks the loaded types, empties the shots and readies the four bodies; 1.
i32 InitProjectiles();
// Ends every shot without effect and readies the bodies.
void ClearProjectiles();
// Fires a shot from (x, y) at (tx, ty); the type's damage is scaled by the level's
// ENEMYATTACK when scaleDamage is set. 1 when fired.
i32 SpawnProjectile(u32 type, f32 x, f32 y, f32 tx, f32 ty, u32 scaleDamage, i32 side);
// Ends one shot; over a flipper's zone it drains that flipper's shield. Nothing for an index
// outside 0..49 or a shot not flying.
void DestroyProjectile(i32 shot, i32 withEffect);
// Ends every live shot with its effect.
void DestroyAllProjectiles();
// Moves, captures, animates and places the shots.
void UpdateProjectiles();
// Shot-shot collisions and the lower limit of the table.
void CollideProjectiles();
// Destroys every shot near the point; 1 when any was.
i32 DestroyProjectilesNear(f32 x, f32 y);
// The ball bounces off every shot it touches, destroying it; 1 when it hit any.
i32 CollideBallWithProjectiles(u32 ball);
// Captured shots against the table and the units; 1 when a shot struck the table.
i32 CollideReturnedProjectiles();
