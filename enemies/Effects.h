// Effect animations: explosions, flashes, pickup orbs and ball trails, each a short sprite
// animation placed at a table point and played once on its own sprite instance (100 + its
// index). An effect may carry a notification: when it ends, its position and parameter go
// to the bonus-capsule drop, which is how a destroyed unit leaves a capsule.
#pragma once

#include "core/Types.h"

inline constexpr i32 EffectTypeCount = 50;
inline constexpr i32 EffectInstanceCount = 100;

struct EffectType {
  u32 spriteSlot;
  u32 frameMs;
  u32 framesPerRow;
  u32 rows;   // the 6-row sprites hold the animation drawn at six distances
  i32 sound;  // -1 none
  u32 loaded;
};
extern EffectType EffectTypes[EffectTypeCount];

struct EffectInstance {
  u32 active;
  u32 type;
  u32 instance;  // 100 + the effect's index
  u32 frameMs;
  u32 frameTimerMs;
  u32 firstFrame;
  u32 endFrame;  // one past the row's last frame
  u32 frameCounter;  // trail effects
  u32 row;
  f32 x, y, z;
  i32 screenX, screenY, screenDepth;
  u32 notify;
  i32 notifyParam;
};
extern EffectInstance EffectInstances[EffectInstanceCount];

namespace EffectTuning {
inline constexpr i32 BallTrail = 18;
inline constexpr i32 FireballTrail = 19;
inline constexpr u32 BallTrailSteps = 5;      // frames shown, each drawn from 5 of its row
inline constexpr u32 FireballTrailSteps = 8;  // frames shown, each drawn from 8 of its row
inline constexpr u32 BallTrailRowFrames = 25;
inline constexpr u32 FireballTrailRowFrames = 64;
inline constexpr f32 RowNearY = 156.172f;  // view-space y bounds of the depth rows
inline constexpr f32 RowFarY = 2612.782f;
inline constexpr f32 DepthTestFromY = 1600.0f;
}  // namespace EffectTuning

// Marks the loaded types and empties the 100 effects; 1.
i32 InitEffects();
// Ends every effect at once, without notification.
void ClearEffects();
// Starts an effect at a table point; rows 0, 1 and 4 are one explosion family of which a
// random one plays. 1 when started, 0 when refused (unknown or unloaded type, all busy).
i32 SpawnEffect(i32 type, f32 x, f32 y, f32 z, i32 notify, i32 withSound, i32 notifyParam, i32 rowOffset);
// Advances every effect by the frame time and ends the finished ones.
void UpdateEffects();
