// ov2tool enemies run: plays one level's script headless, with no ball in play, and prints
// what the units do, one JSON line per tick, then a summary line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ToolCommand.h"
#include "core/GameFile.h"
#include "enemies/LevelScript.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitTypes.h"
#include "enemies/UnitUpdate.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "ui/SaveData.h"

namespace {

constexpr char Usage[] = "ov2tool enemies run ARCHIVE --level N [--skill K] [--frame-ms 17] --ms T";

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

int RunEnemies(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "run") != 0) return ToolFail("usage: %s", Usage);
  const char* archive = argv[2];
  long level = -1, skill = 2, frameMs = 17, totalMs = -1;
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
    }
    if (target == nullptr || i + 1 >= argc || !ParseNumber(argv[i + 1], low, high, target)) return ToolFail("usage: %s", Usage);
    ++i;
  }
  if (level < 0 || totalMs < 0) return ToolFail("usage: %s", Usage);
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
