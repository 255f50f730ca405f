#include "enemies/Effects.h"

#include "core/MathUtil.h"
#include "core/Random.h"
#include "enemies/BonusDrops.h"
#include "enemies/EnemyEvents.h"
#include "enemies/UnitTypes.h"
#include "graphics/DepthMap.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "table/Ball.h"

using namespace EffectTuning;

namespace {

constexpr EffectType Explosion(u32 slot, i32 sound) { return {slot, 40, 16, 6, sound, 0}; }
constexpr EffectType Flash(u32 slot, i32 sound) { return {slot, 30, 15, 6, sound, 0}; }
constexpr EffectType Orb(u32 slot) { return {slot, 60, 7, 1, 32, 0}; }

}  // namespace

EffectType EffectTypes[EffectTypeCount] = {
    Explosion(100, 70), Explosion(101, 71), Flash(102, 72), Flash(103, 70), Explosion(104, 70),
    Flash(NoSpriteSlot, 70), Flash(NoSpriteSlot, 70), Flash(NoSpriteSlot, 70), Flash(NoSpriteSlot, 70),
    Flash(NoSpriteSlot, 70),
    Orb(110), Orb(111), Orb(112), Orb(113), Orb(114),
    {115, 20, 7, 1, -1, 0}, {115, 20, 7, 1, -1, 0}, {115, 20, 7, 1, -1, 0},
    {116, 20, 7, 3, -1, 0}, {117, 20, 8, 3, -1, 0},
};

EffectInstance EffectInstances[EffectInstanceCount];

namespace {

SpriteInstance* InstanceOf(const EffectInstance* effect) { return &SpriteInstances[effect->instance]; }

void EndEffect(EffectInstance* effect) {
  HideInstance(InstanceOf(effect));
  effect->active = 0;
  if (effect->notify) TryDropBonus(effect->x, effect->y, effect->notifyParam);
}

// The depth row of a view-space y, plus the jitter and the caller's offset.
u32 DepthRow(const EffectType* type, f32 viewY, i32 jitter, i32 rowOffset) {
  if (type->rows < 2) return 0;
  const i64 rows = type->rows;
  const f64 scaled = (static_cast<f64>(RowNearY) - viewY) * static_cast<f64>(rows - 1) / (static_cast<f64>(RowNearY) - RowFarY);
  i64 row = rows - 1 - TruncSaturated(scaled, INT32_MIN, INT32_MAX) + jitter + rowOffset;
  if (row < 0) row = 0;
  if (row > rows - 1) row = rows - 1;
  return static_cast<u32>(row);
}

// The trails draw each shown frame at random from their own block of the row.
bool StepTrail(EffectInstance* effect, u32 steps, u32 rowFrames) {
  effect->frameCounter += 1;
  if (effect->frameCounter >= steps) return false;
  const i64 frame = static_cast<i64>(effect->row) * rowFrames + static_cast<i64>(effect->frameCounter) * steps +
                    PickRandomInt(static_cast<i32>(steps));
  SetInstanceFrame(InstanceOf(effect), static_cast<i32>(frame));
  effect->frameTimerMs = effect->frameMs;
  return true;
}

}  // namespace

i32 InitEffects() {
  for (EffectType& type : EffectTypes) type.loaded = IsSpriteSlotLoaded(type.spriteSlot);
  for (i32 i = 0; i < EffectInstanceCount; ++i) {
    EffectInstance& effect = EffectInstances[i];
    effect.active = 0;
    effect.type = 0;
    effect.instance = static_cast<u32>(EffectInstanceFirst + i);
  }
  return 1;
}

void ClearEffects() {
  for (i32 i = 0; i < EffectInstanceCount; ++i) {
    EffectInstance& effect = EffectInstances[i];
    effect.instance = static_cast<u32>(EffectInstanceFirst + i);
    effect.active = 0;
    effect.type = 0;
    HideInstance(InstanceOf(&effect));
    effect.frameTimerMs = 0;
  }
}

i32 SpawnEffect(i32 type, f32 x, f32 y, f32 z, i32 notify, i32 withSound, i32 notifyParam, i32 rowOffset) {
  i32 jitter = 0;
  if (type == 0 || type == 1 || type == 4) {
    jitter = PickRandomInt(2);
    constexpr i32 Family[3] = {0, 1, 4};
    type = Family[PickRandomInt(3)];
  }
  if (EnemyEventHook != nullptr) EnemyEventHook(EnemyEffectEvent, type, x, y, 0.0f, 0.0f);
  if (type < 0 || type >= EffectTypeCount) return 0;
  const EffectType* kind = &EffectTypes[type];
  if (!kind->loaded || kind->spriteSlot >= static_cast<u32>(SpriteObjectCount)) return 0;
  i32 index = -1;
  for (i32 i = 0; i < EffectInstanceCount && index < 0; ++i) {
    if (!EffectInstances[i].active) index = i;
  }
  if (index < 0) return 0;

  EffectInstance* effect = &EffectInstances[index];
  effect->instance = static_cast<u32>(EffectInstanceFirst + index);
  effect->active = 1;
  effect->type = static_cast<u32>(type);
  effect->x = x;
  effect->y = y;
  effect->z = z;
  f32 view[3];
  ProjectTablePoint(x, y, z, view);
  ProjectToScreen(view, &PlayfieldDepth, &effect->screenX, &effect->screenY, &effect->screenDepth);
  effect->frameMs = kind->frameMs;
  effect->frameTimerMs = kind->frameMs;
  effect->notify = notify != 0 ? 1 : 0;
  effect->notifyParam = notifyParam;
  effect->frameCounter = 0;
  effect->row = DepthRow(kind, view[1], jitter, rowOffset);
  effect->firstFrame = kind->rows < 2 ? 0 : effect->row * kind->framesPerRow;
  effect->endFrame = kind->rows < 2 ? 0 : effect->firstFrame + kind->framesPerRow;

  SpriteInstance* instance = InstanceOf(effect);
  SetInstanceSprite(&SpriteObjects[kind->spriteSlot], instance);
  SetInstanceZBuffer(instance, y > DepthTestFromY ? PlayfieldDepth.data : nullptr);
  SetInstancePosition(instance, effect->screenX, effect->screenY, effect->screenDepth);
  SetInstanceFrame(instance, static_cast<i32>(effect->firstFrame));
  if (withSound && kind->sound >= 0) PlayEnemySound(static_cast<u32>(kind->sound), x, y, 1);
  return 1;
}

void UpdateEffects() {
  const u32 ms = GameClock.FrameMs;
  for (EffectInstance& effect : EffectInstances) {
    if (!effect.active) continue;
    if (effect.frameTimerMs > ms) {
      effect.frameTimerMs -= ms;
      continue;
    }
    bool playing;
    if (effect.type == static_cast<u32>(BallTrail)) {
      playing = StepTrail(&effect, BallTrailSteps, BallTrailRowFrames);
    } else if (effect.type == static_cast<u32>(FireballTrail)) {
      playing = StepTrail(&effect, FireballTrailSteps, FireballTrailRowFrames);
    } else {
      SpriteInstance* instance = InstanceOf(&effect);
      AdvanceInstanceFrame(instance);
      effect.frameTimerMs = effect.frameMs;
      playing = instance->frame != 0 && static_cast<u32>(instance->frame) != effect.endFrame;
    }
    if (!playing) EndEffect(&effect);
  }
}
