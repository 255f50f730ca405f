// The level-script runner: each tick it executes CurrentLevel's compiled commands until one
// makes the script wait or ends it. Commands spawn, move, restore and remove the units, start
// their paths, sequences and attacks, repeat the level's looping section and end the level,
// whose end CheckLevelEnd reports once the end delay has passed.
#pragma once

#include "core/Types.h"
#include "enemies/LevelScript.h"
#include "enemies/UnitTypes.h"

// Commands run in one tick before the runner takes a 1 ms wait of its own, so that a loop
// that never waits cannot hold the game.
inline constexpr u32 ScriptCommandBudget = 8192;
inline constexpr f32 LevelStartPathTime = 8.0f;
inline constexpr f32 LevelStartRestoreTime = 2.0f;
inline constexpr u32 LevelEndSound = 100;
inline constexpr u32 UnitRemovedSound = 89;
inline constexpr u32 UnitSpawnSound = 29;
inline constexpr i32 UnitRemovedEffect = 11;
inline constexpr i32 UnitSpawnEffect = 17;
inline constexpr f32 BallsLowY = 1000.0f;

// Set by HitUnit: 1 when the last unit hit was one of the nest's path units (71..74).
extern u32 LastHitWasPathUnit;
// Seconds of the script's timed moves, and of restored units' fly-ins.
extern f32 PathTime;
extern f32 RestoreTime;

// What the runner has done since the level's script was reset (read by developer tools).
struct ScriptRunStats {
  u32 commandsThisTick;
  u32 maxCommandsPerTick;
  u32 budgetWaits;      // ticks cut short by the command budget
  u32 unitsSpawned;
  u32 fallbackSpawns;   // spawns whose type was not loaded and fell back to the first loaded
  u32 levelEndReported; // 1 once CheckLevelEnd reported the end (sound 100 played)
  u32 endCountedAtMs;   // GameTimeMs of the last end-delay count
  u32 endCounted;       // 1 once the end delay was counted in some frame
};
extern ScriptRunStats ScriptStats;

void RunLevelScript(u32 ms);
i32 ResetLevelScript(i32 level);
i32 CheckLevelEnd();
i32 AnyUnitBusy();
void UpdateDyingUnits(u32 ms);
i32 CountMovingUnits();
i32 CountUnitsInGroup(i32 group);
i32 GroupHasNoActiveUnit(i32 group);
i32 AllBallsLow();
void ClearUnitMarks();
void MarkIdleUnits();
void StartCustomPathsForIdleUnits();
void ReturnAllUnitsToOffsets();
u32 EstimateScriptDuration();

// The unit a spawn command (ADDUNIT family) makes; the unit index, or -1 when none.
i32 SpawnUnit(const ScriptCommand* command);
void ScriptRestoreUnits(const ScriptCommand* command, i32 iteration);
void TransformUnitToRing(UnitRecord* unit);
// The script's removal: destroyed, hidden, a small explosion and sound 89.
void RemoveUnitByScript(UnitRecord* unit);
