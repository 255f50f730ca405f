// What happens when something touches an enemy unit: the hit test, the hit itself (the boss
// units' own reactions, the damage factors, the damage stages, the hit flash or the
// destruction with its explosions, capsule hand-off, blasts and hue wave), the delayed
// damage that blasts and the fatal capsule queue, and the pushers destroying defenders.
#pragma once

#include "core/Types.h"
#include "enemies/HueWobble.h"

namespace UnitTuning {
inline constexpr u32 BallHitCooldownMs = 100;  // per ball and unit
inline constexpr f32 IgnoredHitRebound = 4.0f;
inline constexpr f32 RampDefenderWaitRadius = 40.0f;  // type 18 before the script's loop
inline constexpr i32 NearRowOffset = 2;  // hit flashes and big explosions
inline constexpr f32 HitFlashDropY = 5.0f;
inline constexpr f32 PusherContactDistance = 30.0f;
inline constexpr HueWobbleSlot HueKick = {180.0f, 400.0f, 1000.0f, 0, 0};
inline constexpr f32 BlastProofHitPoints = 1e11f;
inline constexpr i32 WeakPointEffect = 1;
inline constexpr i32 PusherKillEffect = 11;
inline constexpr u32 PusherKillSound = 89;
inline constexpr u32 NestHatchSpriteSlot = 232;  // + the hatch 0..2
inline constexpr i32 NestHatchDepthShift = 2;
}  // namespace UnitTuning

// 1 when (hx, hy) lies on the live unit's square; (cx, cy) its displayed centre.
i32 HitTestUnit(f32 hx, f32 hy, f32* cx, f32* cy, i32 unit);
// A hit of damage at (hx, hy) by ball 0..2 (any other value: not a ball). 1 when the unit
// was destroyed: the caller adds the points. rebound is the speed a ball bounces off with.
i32 HitUnit(i32 unit, i32 ball, f32 hx, f32 hy, f32 damage, f32* rebound, u32* points);
// Pushers destroy the defenders they touch, for no points.
void UpdateUnitContacts();
// Adds damage landing after delayMs; 0 for a unit that cannot take it.
i32 QueueUnitDamage(i32 unit, f32 amount, i32 delayMs);
// Damage around a destroyed bomb, growing with the distance; farther units are hit later.
void ApplyBombBlast(f32 x, f32 y, f32 energy, f32 radius, f32 delayK);
// Damage around a unit destroyed while attacking.
void ApplyShooterBlast(f32 x, f32 y);
// Queues the hue kick on every live unit, landing as the wave reaches it.
void SendHueWave(f32 x, f32 y);
// Adds damage to every live unit of the group that blasts may reach; 1.
i32 QueueGroupDamage(i32 group, f32 amount, i32 delayMs);
// The angle between two directions, 0..pi.
f32 AngleDifference(f32 a, f32 b);
// The delay of a blast at distance d: trunc(d x k + 0.5) kept within 0..2^31-1, NaN 0.
i32 BlastDelayMs(f32 d, f32 k);
