#include "enemies/UnitUpdate.h"

#include <cmath>

#include "core/MathUtil.h"
#include "enemies/EnemyEvents.h"
#include "enemies/HueWobble.h"
#include "enemies/LevelScript.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitHits.h"
#include "enemies/UnitMotion.h"
#include "graphics/DepthMap.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "table/InfoPanels.h"
#include "table/Score.h"
#include "table/Ball.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/Surface.h"
#include "sound/SoundSlots.h"

using namespace UnitTuning;

u32 EyeAllOpen;
u32 EyeTurnMs;
u32 EyeTurn;

namespace {

constexpr i32 HueTypesBelow = 50;
constexpr i32 EyeFireFrame = 36;

SpriteInstance* InstanceOf(const UnitRecord* unit) { return &SpriteInstances[unit->instance]; }

void TintUnit(UnitRecord* unit, u32 ms, f32 dt) {
  const u32 mode = Screen.pixelMode;
  const bool deepColour = mode == PixelMode565 || mode == PixelMode24 || mode == PixelMode32;
  if (unit->type < HueTypesBelow && deepColour) UpdateHueWobble(&unit->hue, ms, dt);
  const void* tables = nullptr;
  i64 entrySize = 0;
  if (mode == PixelMode565 && unit->templ.hueTables16 != nullptr) {
    tables = unit->templ.hueTables16;
    entrySize = sizeof(u16);
  } else if ((mode == PixelMode24 || mode == PixelMode32) && unit->templ.hueTables32 != nullptr) {
    tables = unit->templ.hueTables32;
    entrySize = sizeof(u32);
  }
  if (tables == nullptr) return;
  f32 h = unit->hue.hue;
  if (h < 0.0f) h += 360.0f;
  i32 k = TruncToI32(static_cast<f64>(h) * 0.25);
  if (k < 0 || k >= HueTableCount) k = 0;
  SpriteInstance* instance = InstanceOf(unit);
  instance->colourTable = static_cast<const u8*>(tables) + static_cast<i64>(k) * HueTableEntries * entrySize;
  MarkInstanceDirty(instance);
}

void ApplyDelayedDamage(i32 index, UnitRecord* unit, u32 ms) {
  if (unit->damageDelayMs == 0) return;
  if (unit->damageDelayMs > ms) {
    unit->damageDelayMs -= ms;
    return;
  }
  unit->damageDelayMs = 0;
  f32 rebound = 0.0f;
  u32 points = 0;
  const i32 destroyed = HitUnit(index, -1, unit->x, unit->y, unit->pendingDamage, &rebound, &points);
  unit->pendingDamage = 0.0f;
  if (destroyed) {
    AddScore(points);
    RefreshInfoPanels();
  }
}

void StepFlyIn(UnitRecord* unit, f32 dt) {
  unit->displayX = 0.0f;
  unit->displayY = 0.0f;
  if (!(unit->flyInLeft > 0.0f && unit->flyInTime > 0.001f)) return;
  unit->flyInLeft -= dt;
  if (unit->flyInLeft >= 0.0f) {
    const f32 f = unit->flyInLeft / unit->flyInTime;
    unit->displayX = f * unit->flyInX;
    unit->displayY = f * unit->flyInY;
  } else {
    unit->flyInLeft = 0.0f;
  }
}

void FireFromGun(const UnitRecord* unit) {
  FireUnitShot(unit->templ.projectileType, unit->x + static_cast<f32>(unit->templ.shotOffsetX) + unit->displayX,
               unit->y + static_cast<f32>(unit->templ.shotOffsetY) + unit->displayY);
}

// Plays the range; when it ends the frame goes back to the range's first (or to rest).
bool PlayRange(UnitRecord* unit, i32 range) {
  u32 ended = 0;
  StepAnimation(&unit->animTimerMs, &unit->animRepeat, &unit->animFrame, &unit->animBackward, &unit->templ.ranges[range], &ended);
  return ended != 0;
}

void StepUnitAnimation(UnitRecord* unit, u32 ms) {
  const AnimationRange* ranges = unit->templ.ranges;
  if (unit->sequenceActive) {
    PickCustomSequenceFrame(unit);
  } else if (unit->windingUp) {
    if (PlayRange(unit, RangeWindUp)) {
      unit->windingUp = 0;
      unit->animFrame = ranges[RangeAttack].first;
    }
  } else if (unit->attacking) {
    if (PlayRange(unit, RangeAttack)) {
      unit->attacking = 0;
      unit->animFrame = ranges[RangePath].first;
      if (unit->fireCooldownMs == 0) {
        FireFromGun(unit);
        unit->fireCooldownMs = FireCooldownMs;
      }
    }
  } else if (unit->periodicPlaying) {
    if (PlayRange(unit, RangePeriodic)) {
      unit->periodicPlaying = 0;
      unit->animFrame = ranges[RangePath].first;
    }
  } else if (unit->state == UnitOnPath) {
    if (PlayRange(unit, RangePath)) unit->animFrame = ranges[RangePath].first;
    if (unit->templ.periodicMs > 0) {
      unit->periodicTimerMs += ms;
      if (unit->periodicTimerMs > unit->templ.periodicMs) {
        unit->periodicTimerMs = 0;
        unit->periodicPlaying = 1;
        unit->animFrame = ranges[RangePeriodic].first;
      }
    }
  } else if (unit->state == UnitOnWaitPath) {
    if (PlayRange(unit, RangeWaitPath)) unit->animFrame = ranges[RangeWaitPath].first;
  } else {
    if (PlayRange(unit, RangeDefault)) unit->animFrame = ranges[RangeDefault].first;
  }
}

i32 DepthRow(i32 index, const UnitRecord* unit, const f32 view[3]) {
  const i32 rows = static_cast<i32>(unit->templ.rows > 1000 ? 1000 : unit->templ.rows);
  if (rows < 2) return 0;
  f32 v = view[1];
  // While the nest waits for the loop, its company takes the row of its target line.
  if (index != 0 && Units[0].inUse && Units[0].type == TypeNest && CurrentLevel.run.loopMode == 0) {
    f32 target[3];
    ProjectTablePoint(unit->x + unit->displayX, unit->targetY, unit->z, target);
    v = target[1];
  }
  const f64 scaled = (static_cast<f64>(DepthRowNearY) - v) * (rows - 1) / (static_cast<f64>(DepthRowNearY) - DepthRowFarY);
  i64 row = static_cast<i64>(rows) - 1 - TruncSaturated(scaled, INT32_MIN, INT32_MAX);
  if (row < 0) row = 0;
  if (row > rows - 1) row = rows - 1;
  return static_cast<i32>(row);
}

i32 FrameOf(i32 row, const UnitRecord* unit, i32 column) {
  const i64 frame = static_cast<i64>(row) * unit->templ.framesPerRow + column;
  return static_cast<i32>(frame < INT32_MIN ? INT32_MIN : (frame > INT32_MAX ? INT32_MAX : frame));
}

i32 NextEyeTurn(i32 turn) { return turn + 1 >= EyeTurnUnits ? 0 : turn + 1; }

// The eye's hatch; false when the rest of the unit's update is skipped (the eye is hidden).
bool StepEye(i32 index, UnitRecord* unit, u32 ms) {
  SpriteInstance* instance = InstanceOf(unit);
  if (EyeAllOpen) {
    unit->eyeStepMs += ms;
    if (static_cast<i64>(unit->eyeStepMs) > static_cast<i64>(EyeFrameMs) + 5 * static_cast<i64>(unit->group)) {
      unit->eyeStepMs = 0;
      ++unit->hatchFrame;
      if (unit->hatchFrame == EyeFireFrame) FireFromGun(unit);
      if (unit->hatchFrame > 39) unit->hatchFrame = 11;
    }
  } else if (unit->eyeHidden) {
    HideInstance(instance);
    if (EyeTurn < static_cast<u32>(EyeTurnUnits)) {
      const UnitRecord* waiting = &Units[EyeTurn];
      if (!waiting->inUse || waiting->state == UnitDestroyed || !waiting->eyeHidden) EyeTurn = static_cast<u32>(NextEyeTurn(static_cast<i32>(EyeTurn)));
    }
    if (EyeTurn >= static_cast<u32>(EyeTurnUnits)) EyeTurn = 0;
    if (EyeTurn == static_cast<u32>(index)) {
      EyeTurnMs += ms;
      if (EyeTurnMs > EyeReappearMs) {
        unit->eyeHidden = 0;
        unit->hatchFrame = 0;
        unit->engaged = 0;
        unit->eyeHit = 0;
        unit->eyeRelease = 0;
        unit->hatchOpening = 1;
        EyeTurnMs = 0;
        EyeTurn = static_cast<u32>(NextEyeTurn(static_cast<i32>(EyeTurn)));
      }
    }
    return false;
  } else {
    unit->eyeStepMs += ms;
    if (unit->eyeStepMs > EyeFrameMs) {
      unit->eyeStepMs = 0;
      if (unit->engaged) {
        ++unit->hatchFrame;
        if (unit->hatchFrame > 56) {
          if (unit->eyeRelease == 0) {
            unit->hatchFrame = 43;
            unit->hatchOpening = 1;
          } else {
            unit->hatchFrame = 10;
            unit->hatchOpening = 0;
            unit->engaged = 0;
          }
          unit->eyeHit = 0;
          unit->eyeRelease = 0;
        }
      } else if (unit->hatchOpening && unit->eyeHit == 0) {
        ++unit->hatchFrame;
        if (unit->hatchFrame > 30) {
          unit->hatchFrame = 16;
          unit->hatchOpening = 0;
        }
      } else if (!unit->hatchOpening && (unit->eyeHit == 0 || unit->hatchFrame < 10)) {
        --unit->hatchFrame;
        if (unit->hatchFrame < 0) {
          unit->hatchFrame = 16;
          unit->hatchOpening = 1;
          unit->eyeHidden = 1;
          unit->eyeHit = 0;
          unit->eyeRelease = 0;
          HideInstance(instance);
          return false;
        }
      } else {
        // Hit while open: the hatch locks.
        unit->engaged = 1;
        unit->hatchFrame = 40;
        unit->hatchOpening = 1;
        unit->eyeHit = 0;
        unit->eyeRelease = 0;
        if (AllType76UnitsReady()) EyeAllOpen = 1;
      }
    }
  }
  SetInstanceFrame(instance, unit->hatchFrame);
  return true;
}

void UpdateOneUnit(i32 index, UnitRecord* unit, u32 ms, f32 dt) {
  TintUnit(unit, ms, dt);
  ApplyDelayedDamage(index, unit, ms);
  unit->fireCooldownMs = unit->fireCooldownMs > ms ? unit->fireCooldownMs - ms : 0;
  StepFlyIn(unit, dt);
  StepUnitMotion(unit, dt);
  if (!IsLiveUnit(unit)) return;

  f32 view[3];
  ProjectTablePoint(unit->x + unit->displayX, unit->y + unit->displayY, unit->z, view);
  ProjectToScreen(view, &PlayfieldDepth, &unit->screenX, &unit->screenY, &unit->screenDepth);
  StepUnitAnimation(unit, ms);
  const i32 row = DepthRow(index, unit, view);
  if (unit->attacking) unit->screenDepth += AttackDepthBoost;

  SpriteInstance* instance = InstanceOf(unit);
  i32 column = unit->animFrame;
  if (unit->type >= TypePusherFirst && unit->type <= TypePusherLast) {
    column = unit->engaged ? unit->animFrame : 0;
  } else if (unit->type == TypeNest && index == 0) {
    for (i32 k = 0; k < 3; ++k) {
      if (unit->nestHatch[k]) SetInstanceFrame(InstanceOf(&Units[1 + k]), unit->animFrame);
    }
  } else if (unit->type == TypeNestPart) {
    if (index == 0) HideInstance(instance);
    return;
  }
  SetInstanceFrame(instance, FrameOf(row, unit, column));
  if (unit->type == TypeEye && !StepEye(index, unit, ms)) return;

  if (unit->y <= DepthTestFromY) {
    SetInstanceZBuffer(instance, nullptr);
  } else {
    SetInstanceZBuffer(instance, PlayfieldDepth.data);
    if (unit->type == TypeBallNear) unit->screenDepth += BallPairDepthShift;
  }
  SetInstancePosition(instance, unit->screenX, unit->screenY, unit->screenDepth);
}

}  // namespace

void UpdateUnits() {
  const f32 dt = static_cast<f32>(GameClock.FrameDeltaMs * 0.001);
  const u32 ms = GameClock.FrameMs;
  if (FreezeTime > ms) {
    // Frozen: only the colours and the queued damage go on.
    FreezeTime -= ms;
    for (i32 i = 0; i < UnitCount; ++i) {
      UnitRecord* unit = &Units[i];
      if (!IsLiveUnit(unit)) continue;
      TintUnit(unit, ms, dt);
      ApplyDelayedDamage(i, unit, ms);
    }
    return;
  }
  FreezeTime = 0;
  RunLevelScript(ms);
  if (LevelTimeLeft < UncountedLevelTimeMs) {
    if (LevelTimeLeft > ms) {
      const u32 before = LevelTimeLeft;
      LevelTimeLeft -= ms;
      if (before >= LevelTimeAlarmMs && LevelTimeLeft <= LevelTimeAlarmMs) {
        PlayEnemySound(LevelTimeAlarmSound, SoundCentreX, SoundBaseY, 0);
      }
    } else {
      LevelTimeLeft = 0;
    }
  }
  for (i32 i = 0; i < UnitCount; ++i) {
    UnitRecord* unit = &Units[i];
    if (IsLiveUnit(unit)) UpdateOneUnit(i, unit, ms, dt);
  }
}

i32 StepAnimation(u32* timerMs, u32* repeat, i32* frame, u32* backward, const AnimationRange* range, u32* ended) {
  *timerMs += GameClock.FrameMs;
  *ended = 0;
  const u32 frameMs = range->msPerFrame < 1 ? DefaultFrameMs : range->msPerFrame;
  if (*timerMs < frameMs) return 1;
  *timerMs = 0;
  if (*frame < 0 || range->first < 0 || range->last < 0) {
    *repeat = 0;
    *backward = 0;
    *ended = 1;
    return 0;
  }
  if (*backward) {
    --*frame;
    if (*frame >= range->first && *frame >= 0) return 1;
  } else {
    ++*frame;
    if (*frame <= range->last) return 1;
    *frame = range->last;
    if (range->pingPong) {
      *backward = 1;
      return 1;
    }
  }
  ++*repeat;
  if (*repeat <= range->repeats) {
    *frame = range->first;
    *backward = 0;
    return 1;
  }
  *repeat = 0;
  *backward = 0;
  *ended = 1;
  return 0;
}

void PickCustomSequenceFrame(UnitRecord* unit) {
  if (unit->sequenceSlot >= static_cast<u32>(CustomSequenceCount)) return;
  const CustomSequence& sequence = CustomSequences[unit->sequenceSlot];
  if (sequence.steps == nullptr || sequence.stepCount == 0) return;
  const f32 f = unit->pathDuration > 0.001f ? unit->pathElapsed / unit->pathDuration : 0.0f;
  if (!(f < 1.0f)) return;
  const f64 t = static_cast<f64>(f) * sequence.totalMs;
  unit->animFrame = sequence.steps[0].frame;
  for (u32 s = 0; s < sequence.stepCount; ++s) {
    if (sequence.steps[s].time > t) {
      unit->animFrame = sequence.steps[s].frame;
      return;
    }
  }
}

i32 AllType76UnitsReady() {
  for (const UnitRecord& unit : Units) {
    if (IsLiveUnit(&unit) && unit.type == TypeEye && unit.engaged == 0) return 0;
  }
  return 1;
}
