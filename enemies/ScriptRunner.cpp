#include "enemies/ScriptRunner.h"

#include <cmath>
#include <cstring>

#include "core/MathUtil.h"
#include "core/Random.h"
#include "enemies/EnemyEvents.h"
#include "enemies/RampMask.h"
#include "enemies/UnitCounters.h"
#include "enemies/UnitMotion.h"
#include "enemies/UnitUpdate.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "table/InfoPanels.h"
#include "table/Score.h"
#include "table/Ball.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/Surface.h"
#include "sound/SoundSlots.h"
#include "ui/SaveData.h"

u32 LastHitWasPathUnit;
f32 PathTime = LevelStartPathTime;
f32 RestoreTime = LevelStartRestoreTime;
ScriptRunStats ScriptStats;

namespace {

constexpr i32 MultiPartCount = 6;
constexpr i32 RingDraws = 2000;
constexpr f32 NoSweepBox = 10000.0f;
constexpr f32 SweepFlatness = 0.1f;
constexpr f32 NestPathTime = 3.0f;

ScriptRunState& Run() { return CurrentLevel.run; }

void WaitOneMs() {
  Run().waiting = 1;
  Run().waitMs = 1;
  Run().waitRedrawsRamp = 0;
}

SpriteInstance* InstanceOf(const UnitRecord* unit) { return &SpriteInstances[unit->instance]; }

bool IsUnitInstance(i64 instance) {
  return instance >= UnitInstanceFirst && instance < UnitInstanceFirst + UnitCount;
}

// A type-60 unit's six parts draw on the instances after its own; only unit instances are
// touched, never the capsules' after the last unit.
void ForEachPartInstance(const UnitRecord* unit, void (*action)(SpriteInstance*, i32 k, u32 slot), u32 slot) {
  for (i32 k = 0; k < MultiPartCount; ++k) {
    const i64 index = static_cast<i64>(unit->instance) + 1 + k;
    if (IsUnitInstance(index)) action(&SpriteInstances[index], k, slot);
  }
}

void AttachPartSprite(SpriteInstance* instance, i32 k, u32 slot) {
  const u32 partSlot = slot + 1 + static_cast<u32>(k);
  if (partSlot < static_cast<u32>(SpriteObjectCount)) SetInstanceSprite(&SpriteObjects[partSlot], instance);
  instance->colourTable = nullptr;
}

void HidePart(SpriteInstance* instance, i32, u32) { HideInstance(instance); }

// The unit shows its template's sprite again, untinted (type 60 with its parts).
void AttachUnitSprite(UnitRecord* unit, u32 slot) {
  SpriteInstance* instance = InstanceOf(unit);
  if (slot < static_cast<u32>(SpriteObjectCount)) SetInstanceSprite(&SpriteObjects[slot], instance);
  instance->colourTable = nullptr;
  if (unit->type == TypeMultiPart) ForEachPartInstance(unit, AttachPartSprite, unit->templ.spriteSlot);
}

f32 DisplayedX(const UnitRecord* unit) { return unit->x + unit->displayX; }
f32 DisplayedY(const UnitRecord* unit) { return unit->y + unit->displayY; }

// The per-unit state a new or restored unit starts without: engagement, animation, firing
// and queued damage.
void ClearFightState(UnitRecord* unit) {
  unit->engaged = 0;
  unit->eyeHit = 0;
  unit->eyeRelease = 0;
  unit->animRepeat = 0;
  unit->animFrame = 0;
  unit->animTimerMs = 0;
  unit->animBackward = 0;
  unit->periodicPlaying = 0;
  unit->attacking = 0;
  unit->windingUp = 0;
  unit->fireCooldownMs = 0;
  unit->pendingDamage = 0.0f;
  unit->damageDelayMs = 0;
  ResetHueWobble(&unit->hue);
}

bool InGroups(const UnitRecord* unit, const i32* groups, i32 count) {
  for (i32 i = 0; i < count; ++i) {
    if (unit->group == groups[i]) return true;
  }
  return false;
}

// LOOP and the loop ends: the two halves of the ball pair stand side by side at a new random x.
void PlaceBallPair() {
  if (CountDestructibleUnitsOfType(TypeBallNear) <= 0) return;
  if (Units[0].type != TypeBallNear || Units[1].type != TypeBallNear) return;
  const f32 r = PickRandomSigned(200.0f);
  const f32 xs[2] = {470.0f + r, 550.0f + r};
  for (i32 i = 0; i < 2; ++i) {
    UnitRecord* unit = &Units[i];
    unit->x = unit->pathOriginX = unit->targetX = unit->homeX = unit->startX = xs[i];
  }
}

void RunLoopEnd(const ScriptCommand* command) {
  const i32* w = command->words;
  PlaceBallPair();
  Run().loopEnded = 1;
  if (w[1] != -1) {
    bool allEmpty = true;
    bool allInactive = true;
    for (i32 g = 1; g <= 4; ++g) {
      allEmpty = allEmpty && CountUnitsInGroup(w[g]) == 0;
      allInactive = allInactive && GroupHasNoActiveUnit(w[g]) == 1;
    }
    const bool leave = w[0] == OpEndLoop ? allEmpty : (allInactive || allEmpty);
    if (leave) {
      ++Run().pc;
      return;
    }
  }
  ++Run().iteration;
  ++Run().pc;
  if (CountMarkedUnits() > 0 && CountEnemiesLeft() > 0 && Run().iteration < Run().loopCount && Run().allDestroyed == 0 &&
      Run().loopStart < static_cast<u32>(LevelCommandCount)) {
    Run().pc = Run().loopStart;
  }
}

// The x shift of a scorpion's MOVE in the looping part: back toward its home once it has
// reached its late phases, else a random step that keeps it near the middle.
i32 ScorpionMoveX(const UnitRecord* unit) {
  if (unit->sequencePhase >= 5) return TruncToI32(static_cast<f64>(unit->homeX) - unit->startX + 0.5);
  if (std::fabs(unit->x - 510.0f) >= 101.0f) {
    const i32 step = PickRandomInt(2) == 0 ? 80 : 40;
    return unit->x >= 510.0f ? -step : step;
  }
  const i32 step = PickRandomInt(2) == 0 ? 80 : 40;
  return PickRandomInt(2) == 0 ? step : -step;
}

void RunMove(ScriptCommand* command) {
  i32* w = command->words;
  for (UnitRecord& unit : Units) {
    if (!IsLiveUnit(&unit) || unit.group != w[1]) continue;
    if (unit.type == TypeScorpion && Run().loopMode && w[8] != 0) w[8] = ScorpionMoveX(&unit);
    StartUnitPathMove(&unit, unit.x + static_cast<f32>(w[8]), unit.y + static_cast<f32>(w[9]));
    unit.homeX += static_cast<f32>(w[8]);
    unit.homeY += static_cast<f32>(w[9]);
  }
}

void RunMoveRings(i32 group) {
  const f32 width = static_cast<f32>(SurfaceMap.width);
  for (UnitRecord& unit : Units) {
    if (!IsLiveUnit(&unit) || unit.group != group) continue;
    f32 tx;
    f32 ty;
    if (PickRandomInt(2) == 1) {
      tx = PickRandomFloat(width);
      ty = 0.0f;
    } else {
      tx = unit.x >= width / 2.0f ? 0.0f : width;
      ty = PickRandomFloat(width * 0.6f);
    }
    StartUnitPathMove(&unit, tx, ty);
    unit.homeX = tx;
    unit.homeY = ty;
  }
}

void RunTransformToRings(const ScriptCommand* command) {
  const i32* w = command->words;
  const i32 groups[4] = {w[1], w[2], w[3], w[4]};
  bool concerned[UnitCount] = {};
  bool turned[UnitCount] = {};
  i32 k = 0;
  i32 highest = -1;
  for (i32 i = 0; i < UnitCount; ++i) {
    concerned[i] = IsLiveUnit(&Units[i]) && InGroups(&Units[i], groups, 4);
    if (concerned[i]) {
      ++k;
      highest = i;
    }
  }
  if (k == 0) return;
  i32 n = w[5] < k ? w[5] : k;
  PlayEnemySound(UnitRemovedSound, SoundCentreX, SoundBaseY, 0);
  bool done = false;
  for (i32 draw = 0; draw < RingDraws && !done; ++draw) {
    const i32 i = PickRandomInt(highest + 1);
    if (!concerned[i] || turned[i]) continue;
    TransformUnitToRing(&Units[i]);
    turned[i] = true;
    done = --n < 1;
  }
  for (i32 i = 0; i < UnitCount && !done; ++i) {
    if (!concerned[i] || turned[i]) continue;
    TransformUnitToRing(&Units[i]);
    turned[i] = true;
    done = --n < 1;
  }
  for (i32 i = 0; i < UnitCount; ++i) {
    if (!concerned[i] || turned[i]) continue;
    UnitRecord* unit = &Units[i];
    TransformUnitToRing(unit);
    unit->state = UnitDestroyed;
    HideInstance(InstanceOf(unit));
    StartEnemyEffect(UnitRemovedEffect, DisplayedX(unit), DisplayedY(unit), unit->z);
  }
}

void RunTypeChange(const ScriptCommand* command) {
  const i32* w = command->words;
  for (UnitRecord& unit : Units) {
    if (!IsLiveUnit(&unit) || unit.group != w[1]) continue;
    HideInstance(InstanceOf(&unit));
    i32 t = LookUpUnitType(&CurrentLevel, w[5]);
    if (t < 0) continue;
    if (!UnitTypeTemplates[t].loaded || UnitTypeTemplates[t].spriteSlot >= static_cast<u32>(SpriteObjectCount)) continue;
    // A hit on one of the nest's path units sends the nest part back onto its path.
    if (unit.type >= TypeNestPathFirst && unit.type <= TypeNestPart && t >= TypeNestPathFirst + 1 && t <= TypeNestPart &&
        LastHitWasPathUnit) {
      LastHitWasPathUnit = 0;
      const bool wasNestPart = t == TypeNestPart;
      t = TypeNestPathFirst;
      if (wasNestPart) {
        PathTime = NestPathTime;
        unit.pathElapsed = 0.0f;
        unit.pathDuration = NestPathTime;
      }
    }
    unit.type = t;
    unit.templ = UnitTypeTemplates[t];
    SpriteInstance* instance = InstanceOf(&unit);
    SetInstanceSprite(&SpriteObjects[unit.templ.spriteSlot], instance);
    instance->colourTable = nullptr;
  }
}

// The sequence slot of the level's sequence s, or -1.
i32 LevelSequenceSlot(u32 s) {
  if (s >= static_cast<u32>(LevelSequenceCount)) return -1;
  const i32 slot = CurrentLevel.sequenceSlot[s];
  return static_cast<u32>(slot) < static_cast<u32>(CustomSequenceCount) ? slot : -1;
}

void RunSetSequence(const ScriptCommand* command) {
  const i32* w = command->words;
  const u32 s = static_cast<u32>(w[5]);
  const i32 slot = LevelSequenceSlot(s);
  const u32 valid = slot >= 0 && CustomSequences[slot].steps != nullptr ? 1u : 0u;
  // The scorpion steps through its phases: 0 to 1, 1 to 2, 2 to 1, 3 to 5, 4 to 6, 5 to 2, 6 to 1.
  static constexpr i32 NextPhase[7] = {1, 2, 1, 5, 6, 2, 1};
  for (UnitRecord& unit : Units) {
    if (!IsLiveUnit(&unit) || unit.group != w[1] || IsBackgroundUnit(&unit)) continue;
    if (unit.type != TypeScorpion || s == 0) {
      unit.sequenceActive = valid;
      unit.sequenceSlot = static_cast<u32>(slot);
      unit.sequencePhase = s;
      continue;
    }
    if (unit.sequencePhase >= 7) continue;
    const u32 phase = static_cast<u32>(NextPhase[unit.sequencePhase]);
    unit.sequenceActive = valid;
    unit.sequencePhase = phase;
    unit.sequenceSlot = static_cast<u32>(CurrentLevel.sequenceSlot[phase]);
  }
}

void RunSweep(const ScriptCommand* command) {
  const i32* w = command->words;
  auto concerned = [&](const UnitRecord* unit) {
    return IsLiveUnit(unit) && !IsBackgroundUnit(unit) && (w[1] == -1 || unit->group == w[1]);
  };
  auto removeAll = [&] {
    for (UnitRecord& unit : Units) {
      if (concerned(&unit)) RemoveUnitByScript(&unit);
    }
  };
  if (w[7] == 0) {
    removeAll();
    ++Run().pc;
    return;
  }
  f32 minX = NoSweepBox, minY = NoSweepBox, maxX = -NoSweepBox, maxY = -NoSweepBox;
  for (const UnitRecord& unit : Units) {
    if (!concerned(&unit)) continue;
    minX = unit.x < minX ? unit.x : minX;
    maxX = unit.x > maxX ? unit.x : maxX;
    minY = unit.y < minY ? unit.y : minY;
    maxY = unit.y > maxY ? unit.y : maxY;
  }
  const bool wide = maxX - minX > SweepFlatness;
  const bool high = maxY - minY > SweepFlatness;
  i32 direction;
  if (wide && high) {
    direction = PickRandomInt(4);
  } else if (high) {
    direction = PickRandomInt(2);
  } else if (wide) {
    direction = 2 + PickRandomInt(2);
  } else {
    removeAll();
    ++Run().pc;
    return;
  }
  for (UnitRecord& unit : Units) {
    if (!concerned(&unit)) continue;
    f32 f;
    switch (direction) {
      case 0: f = (maxY - unit.y) / (maxY - minY); break;
      case 1: f = (unit.y - minY) / (maxY - minY); break;
      case 2: f = (unit.x - minX) / (maxX - minX); break;
      default: f = (maxX - unit.x) / (maxX - minX); break;
    }
    unit.state = UnitDying;
    unit.dyingMs = static_cast<u32>(TruncSaturated(static_cast<f64>(w[7]) * f, 0, UINT32_MAX));
  }
  Run().waiting = 1;
  Run().waitMs = static_cast<u32>(w[7]) + 100;
  Run().waitRedrawsRamp = 0;
  ++Run().pc;
}

// WAIT and WAITMASK; true when the wait started (the runner then returns).
bool RunWait(const ScriptCommand* command) {
  const i32* w = command->words;
  bool starts;
  if (w[5] == 0) {
    MarkIdleUnits();
    starts = true;
  } else if (CountMovingUnits() == 0) {
    MarkIdleUnits();
    starts = w[1] != 0;
  } else {
    StartCustomPathsForIdleUnits();
    starts = true;
  }
  ++Run().pc;
  if (!starts) return false;
  Run().waiting = 1;
  Run().waitMs = static_cast<u32>(w[1] < 0 ? 0 : w[1]);
  Run().waitRedrawsRamp = w[0] == OpWaitMask ? 1 : 0;
  return true;
}

void RunRestore(const ScriptCommand* command) {
  const ScriptRunState& run = Run();
  if (run.loopStart >= static_cast<u32>(LevelCommandCount) || run.iteration < run.loopCount - 1) {
    ScriptRestoreUnits(command, run.iteration);
  }
}

// Executes the command at pc; false when the runner must return for this tick.
bool ExecuteCommand() {
  ScriptRunState& run = Run();
  ScriptCommand* command = &CurrentLevel.commands[run.pc];
  i32* w = command->words;
  switch (w[0]) {
    case OpEndLevel:
      run.loopEnded = 1;
      run.scriptEnded = 1;
      ++run.pc;
      return false;
    case OpLoop:
      run.loopMode = 1;
      run.loopEnded = 0;
      run.allDestroyed = 0;
      run.iteration = 0;
      run.loopCount = w[1];
      ++run.pc;
      run.loopStart = run.pc;
      ClearUnitMarks();
      PlaceBallPair();
      return true;
    case OpEndLoop:
    case OpEndLoopOn:
      RunLoopEnd(command);
      return true;
    case OpAddUnit:
      SpawnUnit(command);
      break;
    case OpHiddenAddUnit:
      if (ResumedGame) SpawnUnit(command);
      break;
    case OpResetRelPathPos:
    case OpResetXPathPos:
    case OpResetYPathPos:
      for (UnitRecord& unit : Units) {
        if (!unit.inUse || unit.group != w[1]) continue;
        if (w[0] != OpResetYPathPos) unit.pathOriginX = unit.homeX = unit.startX = unit.targetX = unit.x;
        if (w[0] != OpResetXPathPos) unit.pathOriginY = unit.homeY = unit.startY = unit.targetY = unit.y;
        if (w[0] == OpResetRelPathPos) {
          unit.displayX = unit.displayY = unit.flyInX = unit.flyInY = 0.0f;
          unit.pathPhase = 0.0f;
        }
      }
      break;
    case OpMove:
      RunMove(command);
      break;
    case OpMoveRings:
      RunMoveRings(w[1]);
      break;
    case OpMoveDefenders:
      break;
    case OpDeleteRings:
      for (UnitRecord& unit : Units) {
        if (!IsLiveUnit(&unit) || unit.group != w[1]) continue;
        RemoveUnitByScript(&unit);
        if (unit.type == TypeMultiPart) ForEachPartInstance(&unit, HidePart, 0);
      }
      break;
    case OpDeleteDefenders:
      for (UnitRecord& unit : Units) {
        if (IsLiveUnit(&unit) && (unit.type == TypeDefender || unit.type == TypeRing)) RemoveUnitByScript(&unit);
      }
      break;
    case OpTransformToRings:
      RunTransformToRings(command);
      break;
    case OpMoveCPath:
      for (UnitRecord& unit : Units) {
        if (!IsLiveUnit(&unit) || unit.group != w[1]) continue;
        unit.marked = 1;
        StartUnitCustomPath(&unit, 0);
      }
      break;
    case OpSetCPath:
      for (UnitRecord& unit : Units) {
        if (unit.inUse && unit.group == w[1]) unit.customPathIndex = w[14];
      }
      break;
    case OpSetCPath2:
      for (UnitRecord& unit : Units) {
        if (!unit.inUse || unit.group != w[1]) continue;
        unit.overlayPathIndex = w[14];
        unit.overlayRepeats = w[5];
      }
      break;
    case OpWait:
    case OpWaitMask:
      return !RunWait(command);
    case OpFire:
      StartGroupAttack(w[1]);
      break;
    case OpFireFast:
      FireFromGroup(w[1]);
      break;
    case OpReturn:
      for (UnitRecord& unit : Units) {
        if (IsLiveUnit(&unit) && unit.group == w[1]) StartUnitPathMove(&unit, unit.homeX, unit.homeY);
      }
      break;
    case OpRestore:
      RunRestore(command);
      break;
    case OpDelete:
      RunSweep(command);
      return !run.waiting;
    case OpPathTime:
      PathTime = CommandReal(command, 10);
      break;
    case OpRestoreTime:
      RestoreTime = CommandReal(command, 10);
      break;
    case OpStartPos:
      CurrentLevel.startX = w[8];
      CurrentLevel.startY = w[9];
      break;
    case OpSetCSeq:
      RunSetSequence(command);
      break;
    case OpTransformToType:
      RunTypeChange(command);
      break;
    case OpWaitBallsLow:
      if (!AllBallsLow()) {
        WaitOneMs();
        return false;
      }
      break;
    case OpDrawRamp:
      DrawRampMask();
      break;
    default:
      ++run.pc;
      WaitOneMs();
      return false;
  }
  ++run.pc;
  return true;
}

}  // namespace

void RemoveUnitByScript(UnitRecord* unit) {
  unit->state = UnitDestroyed;
  HideInstance(InstanceOf(unit));
  StartEnemyEffect(UnitRemovedEffect, DisplayedX(unit), DisplayedY(unit), unit->z);
  PlayEnemySound(UnitRemovedSound, SoundCentreX, SoundBaseY, 0);
}

void RunLevelScript(u32 ms) {
  ScriptRunState& run = Run();
  ScriptStats.commandsThisTick = 0;
  if (run.waiting) {
    UpdateDyingUnits(ms);
    if (run.waitRedrawsRamp) DrawRampMask();
    if (AnyUnitBusy()) return;
    if (run.waitMs > ms) {
      run.waitMs -= ms;
      return;
    }
    run.waiting = 0;
    run.waitRedrawsRamp = 0;
  }
  for (;;) {
    if (run.scriptEnded) return;
    if (run.pc >= static_cast<u32>(LevelCommandCount)) {
      ReturnAllUnitsToOffsets();
      run.pc = 0;
      WaitOneMs();
      return;
    }
    if (ScriptStats.commandsThisTick >= ScriptCommandBudget) {
      ++ScriptStats.budgetWaits;
      WaitOneMs();
      return;
    }
    ++ScriptStats.commandsThisTick;
    if (ScriptStats.commandsThisTick > ScriptStats.maxCommandsPerTick) {
      ScriptStats.maxCommandsPerTick = ScriptStats.commandsThisTick;
    }
    if (!ExecuteCommand()) return;
  }
}

i32 ResetLevelScript(i32) {
  ResetUnits(0);
  ScriptRunState& run = Run();
  run.loopStart = static_cast<u32>(-1);
  run.loopMode = 0;
  run.loopEnded = 0;
  run.allDestroyed = 0;
  run.scriptEnded = 0;
  run.msSinceEnd = 0;
  PathTime = LevelStartPathTime;
  RestoreTime = LevelStartRestoreTime;
  ClearRampMask();
  ScriptStats = ScriptRunStats{};
  return 1;
}

i32 CheckLevelEnd() {
  ScriptRunState& run = Run();
  const bool ended = run.scriptEnded != 0;
  if (run.loopMode && CountEnemiesLeft() == 0) {
    FreezeTime = 0;
    run.allDestroyed = 1;
  }
  if (run.loopEnded) {
    if (CountMarkedUnits() == 0) {
      FreezeTime = 0;
      run.allDestroyed = 1;
    }
    if (CountEnemiesLeft() == 0) FreezeTime = 0;
  }
  if (!ended) return 0;
  FreezeTime = 0;
  // The end delay runs with the game time: several calls within one frame count it once.
  const u32 now = GameClock.GameTimeMs;
  if (!ScriptStats.endCounted || ScriptStats.endCountedAtMs != now) {
    ScriptStats.endCounted = 1;
    ScriptStats.endCountedAtMs = now;
    run.msSinceEnd += GameClock.FrameMs;
  }
  if (run.msSinceEnd <= static_cast<u32>(CurrentLevel.endTimeMs < 0 ? 0 : CurrentLevel.endTimeMs)) return 0;
  if (!ScriptStats.levelEndReported) {
    ScriptStats.levelEndReported = 1;
    RefreshInfoPanels();
    PlayEnemySound(LevelEndSound, SoundCentreX, SoundBaseY, 1);
  }
  return 1;
}

i32 AnyUnitBusy() {
  for (const UnitRecord& unit : Units) {
    if (unit.inUse && unit.state != UnitIdle && unit.state != UnitDestroyed) return 1;
  }
  return 0;
}

void UpdateDyingUnits(u32 ms) {
  for (UnitRecord& unit : Units) {
    if (!unit.inUse || unit.state != UnitDying) continue;
    if (unit.dyingMs <= ms) {
      RemoveUnitByScript(&unit);
    } else {
      unit.dyingMs -= ms;
    }
  }
}

i32 CountMovingUnits() {
  i32 n = 0;
  for (const UnitRecord& unit : Units) n += IsLiveUnit(&unit) && unit.state != UnitIdle && !IsBackgroundUnit(&unit) ? 1 : 0;
  return n;
}

i32 CountUnitsInGroup(i32 group) {
  i32 n = 0;
  for (const UnitRecord& unit : Units) n += IsLiveUnit(&unit) && unit.group == group ? 1 : 0;
  return n;
}

i32 GroupHasNoActiveUnit(i32 group) {
  for (const UnitRecord& unit : Units) {
    if (IsLiveUnit(&unit) && unit.group == group && !unit.engaged) return 0;
  }
  return 1;
}

i32 AllBallsLow() {
  for (const BodyState& ball : Balls) {
    if (ball.active && !(ball.y >= BallsLowY)) return 0;
  }
  return 1;
}

void ClearUnitMarks() {
  for (UnitRecord& unit : Units) unit.marked = 0;
}

void MarkIdleUnits() {
  for (UnitRecord& unit : Units) {
    if (IsLiveUnit(&unit)) unit.passive = unit.state == UnitIdle ? 1 : 0;
  }
}

void StartCustomPathsForIdleUnits() {
  for (UnitRecord& unit : Units) {
    if (!IsLiveUnit(&unit)) continue;
    unit.passive = 0;
    if (unit.state == UnitIdle && StartUnitCustomPath(&unit, 1)) unit.passive = 1;
  }
}

void ReturnAllUnitsToOffsets() {
  for (UnitRecord& unit : Units) {
    if (IsLiveUnit(&unit)) StartUnitPathMove(&unit, unit.homeX, unit.homeY);
  }
}

u32 EstimateScriptDuration() {
  constexpr u32 Unbounded = 1000000000u;
  f64 total = 0.0;
  f64 pathMs = 1.0;
  f64 loopCount = 1.0;
  for (const ScriptCommand& command : CurrentLevel.commands) {
    const i32* w = command.words;
    switch (w[0]) {
      case OpEndLevel: {
        const f64 estimate = total * loopCount;
        return estimate >= Unbounded ? Unbounded : static_cast<u32>(estimate);
      }
      case OpLoop:
        if (w[1] > 1000) return Unbounded;
        loopCount = w[1];
        break;
      case OpPathTime:
        pathMs = static_cast<f64>(CommandReal(&command, 10)) * 1000.0;
        break;
      case OpWait:
      case OpWaitMask:
        total += static_cast<f64>(w[1]) + pathMs;
        break;
      default:
        break;
    }
  }
  return Unbounded;
}

i32 SpawnUnit(const ScriptCommand* command) {
  const i32* w = command->words;
  i32 type = LookUpUnitType(&CurrentLevel, w[5]);
  if (type < 0) return -1;
  const i32 skill = GameSettings[SettingSkill];
  if (type == TypeEye && (((w[1] == 0 || w[1] == 1) && skill == 0) || (w[1] == 3 && skill == 1))) return -1;
  if (!UnitTypeTemplates[type].loaded) {
    i32 fallback = -1;
    for (i32 t = 0; t < UnitTemplateCount && fallback < 0; ++t) {
      if (UnitTypeTemplates[t].loaded) fallback = t;
    }
    if (fallback < 0) return -1;
    type = fallback;
    ++ScriptStats.fallbackSpawns;
  }
  const UnitTypeTemplate* templ = &UnitTypeTemplates[type];
  if (templ->spriteSlot >= static_cast<u32>(SpriteObjectCount)) return -1;
  i32 index = -1;
  for (i32 i = 0; i < UnitCount && index < 0; ++i) {
    if (!Units[i].inUse) index = i;
  }
  if (index < 0) return -1;

  UnitRecord* unit = &Units[index];
  const u32 instance = static_cast<u32>(UnitInstanceFirst + index);
  std::memset(unit, 0, sizeof *unit);
  unit->instance = instance;
  unit->inUse = 1;
  unit->bonusOnDeath = w[6];
  unit->group = w[1];
  unit->type = type;
  unit->templ = *templ;
  unit->state = UnitIdle;
  unit->homeX = unit->targetX = static_cast<f32>(w[8]);
  unit->homeY = unit->targetY = static_cast<f32>(w[9]);
  unit->x = CurrentLevel.startX >= 1 ? static_cast<f32>(CurrentLevel.startX) : static_cast<f32>(w[8]);
  unit->y = static_cast<f32>(CurrentLevel.startY);
  unit->pathOriginX = unit->x;
  unit->pathOriginY = unit->y;
  if (IsBackgroundUnit(unit)) {
    unit->x = unit->homeX;
    unit->y = unit->homeY;
  }
  unit->z = 0.0f;
  unit->hp = CurrentLevel.run.enemyDefence * templ->hitPoints;
  unit->pathPhase = CommandReal(command, 13);
  unit->customPathIndex = w[14];
  unit->overlayPathIndex = -1;
  unit->pathSegment = -1;
  unit->periodicTimerMs = static_cast<u32>(PickRandomInt(static_cast<i32>(templ->periodicMs > INT32_MAX ? INT32_MAX : templ->periodicMs)));
  ResetHueWobble(&unit->hue);
  if (type == TypeEye) {
    unit->eyeHidden = 1;
    unit->hatchOpening = 1;
    EyeAllOpen = 0;
    EyeTurnMs = 0;
    EyeTurn = 0;
  }

  u32 slot = templ->spriteSlot;
  if (type == TypeEye && unit->homeY > 1000.0f && slot + 1 < static_cast<u32>(SpriteObjectCount)) ++slot;
  AttachUnitSprite(unit, slot);

  if (!IsBackgroundUnit(unit)) StartUnitPathMove(unit, unit->homeX, unit->homeY);
  if (PathTime < 0.0001f) {
    StartEnemyEffect(UnitSpawnEffect, unit->homeX, unit->homeY, 0.0f);
  } else {
    StartEnemyEffect(UnitSpawnEffect, unit->x, unit->y, 0.0f);
  }
  PlayEnemySound(UnitSpawnSound, SoundCentreX, SoundBaseY, 0);
  ++ScriptStats.unitsSpawned;
  return index;
}

void ScriptRestoreUnits(const ScriptCommand* command, i32 iteration) {
  const i32* w = command->words;
  if (!(w[5] < 0 || w[5] == iteration)) return;
  const UnitRecord* nest = &Units[0];
  const bool nestAlive = nest->inUse && nest->type == TypeNest;
  if (nestAlive) {
    if ((w[1] == 6 || w[1] == 7) && nest->nestHatch[0]) return;
    if ((w[1] == 8 || w[1] == 9) && nest->nestHatch[1]) return;
    if ((w[1] == 4 || w[1] == 5) && nest->nestHatch[2]) return;
  }
  if (CountDestructibleUnitsInGroup(w[7]) <= 0) return;
  for (UnitRecord& unit : Units) {
    if (!unit.inUse || unit.state != UnitDestroyed || unit.group != w[1]) continue;
    if (unit.type < 0 || unit.type >= UnitTemplateCount) continue;
    if (!UnitTypeTemplates[unit.type].loaded || unit.templ.spriteSlot >= static_cast<u32>(SpriteObjectCount)) continue;
    unit.flyInLeft = RestoreTime;
    unit.flyInTime = RestoreTime;
    if (w[8] < 1 || w[9] < 1) {
      unit.flyInX = CurrentLevel.startX < 1 ? 0.0f : static_cast<f32>(CurrentLevel.startX) - unit.homeX;
      unit.flyInY = static_cast<f32>(CurrentLevel.startY) - unit.homeY;
      StartEnemyEffect(UnitSpawnEffect, static_cast<f32>(CurrentLevel.startX), static_cast<f32>(CurrentLevel.startY) + 10.0f,
                       0.0f);
    } else {
      unit.flyInX = static_cast<f32>(w[8]) - unit.homeX;
      unit.flyInY = static_cast<f32>(w[9]) - unit.homeY;
    }
    unit.x = unit.homeX;
    unit.y = unit.homeY;
    unit.displayX = unit.flyInX;
    unit.displayY = unit.flyInY;
    unit.state = UnitIdle;
    unit.hp = CurrentLevel.run.enemyDefence * unit.templ.hitPoints;
    ClearFightState(&unit);
    AttachUnitSprite(&unit, unit.templ.spriteSlot);
  }
}

void TransformUnitToRing(UnitRecord* unit) {
  unit->type = TypeRing;
  unit->templ = UnitTypeTemplates[TypeRing];
  unit->hp = unit->templ.hitPoints;
  if (unit->templ.spriteSlot < static_cast<u32>(SpriteObjectCount)) {
    SetInstanceSprite(&SpriteObjects[unit->templ.spriteSlot], InstanceOf(unit));
  }
  StartEnemyEffect(UnitRemovedEffect, DisplayedX(unit), DisplayedY(unit), unit->z);
}
