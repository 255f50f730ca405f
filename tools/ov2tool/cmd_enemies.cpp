// ov2tool enemies run: plays one level's script headless, with no ball in play, and prints
// what the units do, one JSON line per tick, then a summary line. With --hit-every it plays
// the enemy side whole instead: every live unit is hit at its centre at that interval, the
// shots fly and ride their bodies, effects play and capsules drift, over one level or every
// level of the archive, with a summary per level and a verdict line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ToolCommand.h"
#include "core/GameFile.h"
#include "enemies/BonusDrops.h"
#include "enemies/Effects.h"
#include "enemies/EnemyEvents.h"
#include "enemies/LevelScript.h"
#include "enemies/Projectiles.h"
#include "enemies/UnitCounters.h"
#include "enemies/UnitHits.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitTypes.h"
#include "enemies/UnitUpdate.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "shell/FrameStep.h"
#include "table/ConstantsFile.h"
#include "table/Flipper.h"
#include "table/Surface.h"
#include "ui/SaveData.h"

namespace {

constexpr char Usage[] =
    "ov2tool enemies run ARCHIVE --level N [--skill K] [--frame-ms 17] --ms T\n"
    "       ov2tool enemies run ARCHIVE [--level N] [--skill K] [--frame-ms 17] [--ms T] --hit-every MS";

bool ParseNumber(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

// Where each spawned unit should be PathTime seconds after its spawn.
struct Arrival {
  bool tracked;
  u32 dueMs;
  u32 arrivedMs;
  bool arrived;
};

void PrintTick(u32 ms) {
  const ScriptRunState& run = CurrentLevel.run;
  std::printf("{\"ms\": %u, \"pc\": %u, \"waiting\": %u, \"waitMs\": %u, \"loopMode\": %u, \"loopStart\": %d, "
              "\"iteration\": %d, \"loopCount\": %d, \"commands\": %u, \"units\": [",
              ms, run.pc, run.waiting, run.waitMs, run.loopMode, static_cast<i32>(run.loopStart), run.iteration,
              run.loopCount, ScriptStats.commandsThisTick);
  bool first = true;
  for (i32 i = 0; i < UnitCount; ++i) {
    const UnitRecord& unit = Units[i];
    if (!IsLiveUnit(&unit)) continue;
    std::printf("%s{\"index\": %d, \"type\": %d, \"state\": %u, \"x\": %.2f, \"y\": %.2f, \"hp\": %.2f, \"frame\": %d}",
                first ? "" : ", ", i, unit.type, unit.state, static_cast<f64>(unit.x), static_cast<f64>(unit.y),
                std::isfinite(unit.hp) ? static_cast<f64>(unit.hp) : -1.0, SpriteInstances[unit.instance].frame);
    first = false;
  }
  std::puts("]}");
}

// ---- The whole enemy side, hit on a timer ----------------------------------------------

constexpr u32 DefaultLevelLimitMs = 1200000;
constexpr u32 AfterEndMs = 10000;
constexpr f32 TimedHitDamage = 10.0f;
constexpr f64 SubStepMsOfTool = 6.6;

// What the hook heard during one level.
struct LevelTally {
  u32 effects[EffectTypeCount];
  u32 shots[ProjectileTypeCount];
  u32 drains[4];
  u32 capsules[BonusKindCount];
  u32 kills;
  u64 points;
  u32 firedByType[UnitTemplateCount];
};
LevelTally Tally;

void CountEvent(EnemyEventKind kind, i32 id, f32 x, f32 y, f32 tx, f32) {
  switch (kind) {
    case EnemyEffectEvent:
      if (id >= 0 && id < EffectTypeCount) ++Tally.effects[id];
      break;
    case EnemyShotEvent:
      if (id >= 0 && id < ProjectileTypeCount) ++Tally.shots[id];
      // The unit whose gun is at the shot's start fired it.
      for (const UnitRecord& unit : Units) {
        if (!IsLiveUnit(&unit) || unit.type < 0 || unit.type >= UnitTemplateCount) continue;
        const f32 gx = unit.x + static_cast<f32>(unit.templ.shotOffsetX) + unit.displayX;
        const f32 gy = unit.y + static_cast<f32>(unit.templ.shotOffsetY) + unit.displayY;
        if (gx == x && gy == y) {
          ++Tally.firedByType[unit.type];
          break;
        }
      }
      break;
    case EnemyShieldEvent:
      if (id >= 0 && id < 4) ++Tally.drains[id];
      break;
    case EnemyCapsuleEvent:
      if (id >= 0 && id < BonusKindCount) ++Tally.capsules[id];
      break;
    case EnemyKillEvent:
      ++Tally.kills;
      Tally.points += static_cast<u64>(tx);
      break;
    default:
      break;
  }
}

bool IsDestructibleUnit(const UnitRecord* unit) {
  return IsLiveUnit(unit) && !IsBackgroundUnit(unit) && unit->templ.hitPoints < IndestructibleHitPoints;
}

void StepFrame(u32 frameMs, f64* subStepClock) {
  GameClock.FrameMs = frameMs;
  GameClock.FrameDeltaMs = frameMs;
  GameClock.GameTimeMs += frameMs;
  *subStepClock += frameMs;
  while (*subStepClock >= SubStepMsOfTool) {
    *subStepClock -= SubStepMsOfTool;
    StepShotCarriers();
    CollideProjectiles();
    CollideReturnedProjectiles();
    UpdateUnitContacts();
  }
  UpdateEffects();
  UpdateProjectiles();
  UpdateUnits();
  UpdateBonusDrops();
}

void PrintCounts(const char* name, const u32* counts, i32 n) {
  std::printf(" %s={", name);
  bool first = true;
  for (i32 i = 0; i < n; ++i) {
    if (counts[i] == 0) continue;
    std::printf("%s%d:%u", first ? "" : ",", i, counts[i]);
    first = false;
  }
  std::printf("}");
}

struct LevelVerdict {
  bool ended;
  bool allDestroyed;
  i32 maxCapsules;
  u32 silentAttackers;
  u32 slotsLeft;
};

LevelVerdict PlayOneLevel(i32 level, i32 skill, u32 frameMs, u32 limitMs, u32 hitEvery) {
  LevelVerdict verdict{};
  Tally = LevelTally{};
  ActivateLevel(level, skill);
  ResetLevelScript(level);
  ClearEffects();
  ClearProjectiles();
  ClearBonusDrops();
  bool wasDestructible[UnitCount] = {};
  bool present[UnitTemplateCount] = {};
  u32 spawned = 0;
  u32 destroyed = 0;
  u32 sinceHit = 0;
  f64 subStepClock = 0.0;
  i64 endMs = -1;
  u32 ms = 0;
  u32 afterEnd = 0;
  while (ms < limitMs && afterEnd < AfterEndMs) {
    StepFrame(frameMs, &subStepClock);
    ms += frameMs;
    if (endMs >= 0) {
      afterEnd += frameMs;
    } else if (CheckLevelEnd()) {
      endMs = ms;
    }
    sinceHit += frameMs;
    if (sinceHit >= hitEvery && endMs < 0) {
      sinceHit = 0;
      for (i32 u = 0; u < UnitCount; ++u) {
        if (!IsLiveUnit(&Units[u])) continue;
        f32 rebound = 0.0f;
        u32 points = 0;
        HitUnit(u, -1, Units[u].x + Units[u].displayX, Units[u].y + Units[u].displayY, TimedHitDamage, &rebound, &points);
      }
    }
    for (i32 u = 0; u < UnitCount; ++u) {
      const UnitRecord& unit = Units[u];
      const bool now = IsDestructibleUnit(&unit);
      if (now && !wasDestructible[u]) ++spawned;
      if (!now && wasDestructible[u]) ++destroyed;
      wasDestructible[u] = now;
      if (IsLiveUnit(&unit) && unit.type >= 0 && unit.type < UnitTemplateCount && unit.templ.attacks &&
          ProjectileTypes[unit.templ.projectileType % ProjectileTypeCount].loaded) {
        present[unit.type] = true;
      }
    }
    const i32 live = CountBonusDrops(-1);
    if (live > verdict.maxCapsules) verdict.maxCapsules = live;
  }
  for (const Projectile& shot : Projectiles) verdict.slotsLeft += shot.active ? 1u : 0u;
  for (const EffectInstance& effect : EffectInstances) verdict.slotsLeft += effect.active ? 1u : 0u;
  u32 attackers = 0;
  for (i32 t = 0; t < UnitTemplateCount; ++t) {
    if (!present[t]) continue;
    ++attackers;
    if (Tally.firedByType[t] == 0) ++verdict.silentAttackers;
  }
  verdict.ended = endMs >= 0;
  verdict.allDestroyed = destroyed == spawned && CountDestructibleUnits() == 0;
  std::printf("level=%d spawned=%u destroyed=%u kills=%u points=%llu", level, spawned, destroyed, Tally.kills,
              static_cast<unsigned long long>(Tally.points));
  PrintCounts("effects", Tally.effects, EffectTypeCount);
  PrintCounts("shots", Tally.shots, ProjectileTypeCount);
  PrintCounts("drains", Tally.drains, 4);
  PrintCounts("capsules", Tally.capsules, BonusKindCount);
  std::printf(" max_capsules=%d attacking_types=%u silent_attackers=%u level_end_ms=%lld slots_left=%u\n", verdict.maxCapsules,
              attackers, verdict.silentAttackers, static_cast<long long>(endMs), verdict.slotsLeft);
  return verdict;
}

int PlayEnemySide(i32 onlyLevel, i32 skill, u32 frameMs, u32 limitMs, u32 hitEvery) {
  ResetPhysicsConstants();
  LoadPhysicsConstants();
  ResetFlippers();
  LoadSurfaceMaps();
  InitEffects();
  InitProjectiles();
  InitBonusDrops();
  GameClock = FrameClock{};
  GameClock.GameTimeMs = 1000;
  EnemyEventHook = CountEvent;
  u32 levels = 0, ended = 0, destroyedAll = 0, silent = 0, slotsLeft = 0;
  i32 maxCapsules = 0;
  for (i32 level = 0; level < LevelCount; ++level) {
    if (onlyLevel >= 0 ? level != onlyLevel : Levels[level].run.valid == 0) continue;
    if (Levels[level].run.valid == 0) {
      EnemyEventHook = nullptr;
      return ToolFail("level %d was not compiled", level);
    }
    const LevelVerdict v = PlayOneLevel(level, skill, frameMs, limitMs, hitEvery);
    ++levels;
    ended += v.ended ? 1u : 0u;
    destroyedAll += v.allDestroyed ? 1u : 0u;
    silent += v.silentAttackers;
    slotsLeft += v.slotsLeft;
    if (v.maxCapsules > maxCapsules) maxCapsules = v.maxCapsules;
  }
  EnemyEventHook = nullptr;
  FreeSurfaceMaps();
  std::printf("levels_ended=%u/%u destroyed_eq_spawned=%u/%u max_capsules=%d silent_attackers=%u slots_left=%u\n", ended, levels,
              destroyedAll, levels, maxCapsules, silent, slotsLeft);
  if (std::fflush(stdout) != 0) return ToolFail("cannot write the output");
  if (levels == 0) return ToolFail("no level was compiled");
  if (ended != levels) return ToolFail("%u levels did not end", levels - ended);
  if (destroyedAll != levels) return ToolFail("%u levels kept destructible units", levels - destroyedAll);
  if (maxCapsules > BonusDropCount) return ToolFail("more than %d capsules were live", BonusDropCount);
  if (silent != 0) return ToolFail("%u attacking types never fired", silent);
  if (slotsLeft != 0) return ToolFail("%u shot or effect slots were still in use", slotsLeft);
  return 0;
}

int RunEnemies(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "run") != 0) return ToolFail("usage: %s", Usage);
  const char* archive = argv[2];
  long level = -1, skill = 2, frameMs = 17, totalMs = -1, hitEvery = -1;
  for (int i = 3; i < argc; ++i) {
    long* target = nullptr;
    long low = 0, high = 0;
    if (std::strcmp(argv[i], "--level") == 0) {
      target = &level, low = 0, high = LevelCount - 1;
    } else if (std::strcmp(argv[i], "--skill") == 0) {
      target = &skill, low = 0, high = 2;
    } else if (std::strcmp(argv[i], "--frame-ms") == 0) {
      target = &frameMs, low = 1, high = 33;
    } else if (std::strcmp(argv[i], "--ms") == 0) {
      target = &totalMs, low = 0, high = 100000000;
    } else if (std::strcmp(argv[i], "--hit-every") == 0) {
      target = &hitEvery, low = 1, high = 100000000;
    }
    if (target == nullptr || i + 1 >= argc || !ParseNumber(argv[i + 1], low, high, target)) return ToolFail("usage: %s", Usage);
    ++i;
  }
  if (hitEvery < 0 && (level < 0 || totalMs < 0)) return ToolFail("usage: %s", Usage);
  if (!MountArchive(archive)) return ToolFail("cannot mount archive '%s'", archive);

  // An unscaled 8-bit screen: the sprites load as they are, without tint tables.
  Screen.width = DesignWidth;
  Screen.height = DesignHeight;
  Screen.pixelMode = PixelMode8;
  InitScreenFormat(&Screen);
  RemapToOverridePalette = 0;
  ResetSpriteInstances();
  GameSettings[SettingSkill] = static_cast<i32>(skill);

  if (!InitSequenceStepBuffer()) return ToolFail("out of memory");
  LoadLevelScript();
  LoadEnemySprites();
  InitUnitTypes();
  if (hitEvery > 0) {
    const int result = PlayEnemySide(static_cast<i32>(level), static_cast<i32>(skill), static_cast<u32>(frameMs),
                                     totalMs < 0 ? DefaultLevelLimitMs : static_cast<u32>(totalMs), static_cast<u32>(hitEvery));
    FreeCustomSequences();
    return result;
  }
  if (!ActivateLevel(static_cast<i32>(level), static_cast<i32>(skill))) return ToolFail("level %ld was not compiled", level);
  ResetLevelScript(static_cast<i32>(level));

  GameClock = FrameClock{};
  GameClock.GameTimeMs = 1000;
  Arrival arrivals[UnitCount] = {};
  u32 arrivalsLate = 0;
  u32 arrivalsChecked = 0;
  i64 scriptEndMs = -1;
  i64 levelEndMs = -1;
  u32 ms = 0;
  while (ms < static_cast<u32>(totalMs)) {
    u32 inUseBefore[UnitCount];
    for (i32 i = 0; i < UnitCount; ++i) inUseBefore[i] = Units[i].inUse;
    ms += static_cast<u32>(frameMs);
    GameClock.FrameMs = static_cast<u32>(frameMs);
    GameClock.FrameDeltaMs = static_cast<f64>(frameMs);
    GameClock.GameTimeMs += static_cast<u32>(frameMs);
    const bool endedBefore = CurrentLevel.run.scriptEnded != 0;
    UpdateUnits();
    const i32 levelOver = CheckLevelEnd();
    if (!endedBefore && CurrentLevel.run.scriptEnded) scriptEndMs = ms;
    for (i32 i = 0; i < UnitCount; ++i) {
      UnitRecord& unit = Units[i];
      if (unit.inUse && !inUseBefore[i] && !IsBackgroundUnit(&unit)) {
        // Spawned this tick; it started moving during this tick's update.
        arrivals[i] = Arrival{true, ms - static_cast<u32>(frameMs) + static_cast<u32>(std::lround(unit.pathDuration * 1000.0f)), 0, false};
      }
      Arrival& a = arrivals[i];
      if (a.tracked && !a.arrived && IsLiveUnit(&unit) && unit.state == UnitIdle) {
        a.arrived = true;
        a.arrivedMs = ms;
        ++arrivalsChecked;
        const i64 miss = static_cast<i64>(a.arrivedMs) - a.dueMs;
        const bool home = unit.x == unit.homeX && unit.y == unit.homeY;
        if (!home || miss > frameMs || miss < -frameMs) ++arrivalsLate;
      }
    }
    PrintTick(ms);
    if (levelOver) {
      levelEndMs = ms;
      break;
    }
  }
  const bool ended = levelEndMs >= 0;
  std::printf("script_end_ms=%lld level_end_ms=%lld end_delay_ms=%d max_commands_per_tick=%u budget_waits=%u "
              "fallback_types=%u units_spawned=%u arrivals_checked=%u arrivals_off=%u\n",
              static_cast<long long>(scriptEndMs), static_cast<long long>(levelEndMs), CurrentLevel.endTimeMs,
              ScriptStats.maxCommandsPerTick, ScriptStats.budgetWaits, ScriptStats.fallbackSpawns, ScriptStats.unitsSpawned,
              arrivalsChecked, arrivalsLate);
  FreeCustomSequences();
  if (std::fflush(stdout) != 0) return ToolFail("cannot write the output");
  if (!ended) return ToolFail("the level did not end within %ld ms", totalMs);
  if (ScriptStats.budgetWaits != 0) return ToolFail("a tick ran out of its command budget");
  if (ScriptStats.fallbackSpawns != 0) return ToolFail("%u spawns fell back to the first loaded type", ScriptStats.fallbackSpawns);
  return 0;
}

ToolCommand kCmd("enemies", Usage, RunEnemies);

}  // namespace
