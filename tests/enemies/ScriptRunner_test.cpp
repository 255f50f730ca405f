// The script runner on small compiled levels, with no ball in play unless a case puts one.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "table/Ball.h"
#include "EnemyTestKit.h"
#include "core/Random.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitTypes.h"

using namespace enemy_test;

namespace {

// --- The level end ---------------------------------------------------------------------------

TEST(LevelEnd, ReportsTheEndOnceTheEndDelayHasPassedOnce) {
  for (int checks : {1, 3}) {
    SCOPED_TRACE(checks);
    ResetEnemies();
    StartLevel("ACTIONS\nENDLEVEL\n");
    // A ball high on the table holds the script at command 0.
    Balls[0].active = 1;
    Balls[0].y = 500.0f;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Tick(17, checks), 0);
    EXPECT_EQ(CurrentLevel.run.scriptEnded, 0u);
    Balls[0].y = 1000.0f;
    EXPECT_EQ(Tick(17, checks), 0);
    EXPECT_EQ(CurrentLevel.run.scriptEnded, 1u);
    // 1000 ms of end delay, counted once per frame however often the check runs.
    u32 ms = 0;
    while (Tick(17, checks) == 0 && ms < 5000) ms += 17;
    // The frame that ended the script counted its 17 ms; the end comes with the frame that
    // brings the count above 1000 ms, the 59th.
    EXPECT_EQ(ms + 17 + 17, 1003u);
    EXPECT_EQ(CountEvents(EnemySoundEvent, LevelEndSound), 1);
    EXPECT_EQ(Tick(17, checks), 1);
    EXPECT_EQ(CountEvents(EnemySoundEvent, LevelEndSound), 1);
  }
}

// --- Waits -----------------------------------------------------------------------------------

TEST(Waits, LastUntilNoUnitIsBusyAndAModeWaitOfNothingDoesNotWait) {
  struct Case {
    const char* name;
    const char* pathTime;
    const char* wait;
    u32 atLeastMs;  // the second unit spawns no earlier
    u32 atMostMs;
  };
  // The wait's own time runs only once no unit is busy.
  const Case cases[] = {
      {"a 2 s wait after a 3 s flight home", "PATHTIME 3", "WAIT 2\n", 4990, 5030},
      {"a 2 s wait with the unit already home", "PATHTIME 0", "WAIT 2\n", 1990, 2030},
      {"mode 1, 0 s, nothing moving: no wait", "PATHTIME 0", "WAIT 0.2\nWAIT 0 1\n", 190, 220},
      {"mode 0, 0 s: one tick", "PATHTIME 0", "WAIT 0.2\nWAIT 0\n", 200, 230},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEnemies();
    StartLevel(std::string("ACTIONS\n") + c.pathTime + "\nADDUNIT 0 0 500 600\n" + c.wait + "ADDUNIT 0 1 300 600\nENDLEVEL\n");
    const u32 ms = TickUntil([] { return LiveUnits() == 2; }, 6000, 10);
    EXPECT_GE(ms, c.atLeastMs);
    EXPECT_LE(ms, c.atMostMs);
  }
}

// --- Sweeps ----------------------------------------------------------------------------------

TEST(Sweeps, DeleteAllSweepsARowAndWaitsOnePointIsRemovedAtOnce) {
  ResetEnemies();
  StartLevel(
      "ACTIONS\nPATHTIME 0\nADDUNIT 0 0 100 600\nADDUNIT 0 0 200 600\nADDUNIT 0 1 300 600\nADDUNIT 0 1 400 600\n"
      "ADDUNIT 0 2 500 600\nWAIT 0.1\nDELETEALL 1\nADDUNIT 0 3 500 300\nENDLEVEL\n");
  TickUntil([] { return CurrentLevel.run.waitMs == 1100; }, 1000, 10);
  std::vector<u32> dying;
  for (const UnitRecord& unit : Units) {
    if (unit.inUse && unit.state == UnitDying) dying.push_back(unit.dyingMs);
  }
  std::sort(dying.begin(), dying.end());
  EXPECT_EQ(dying, (std::vector<u32>{0, 250, 500, 750, 1000}));
  // The dying units keep the script busy for 1000 ms; then the 1100 ms of the wait run.
  const u32 ms = TickUntil([] { return Units[5].inUse != 0; }, 3000, 10);
  EXPECT_GE(ms, 2090u);
  EXPECT_LE(ms, 2120u);
  EXPECT_EQ(CountEvents(EnemySoundEvent, UnitRemovedSound), 5);

  ResetEnemies();
  StartLevel("ACTIONS\nPATHTIME 0\nADDUNIT 0 4 500 600\nADDUNIT 0 4 500 600\nWAIT 0.1\nDELETE 4\nADDUNIT 0 5 1 1\nENDLEVEL\n");
  TickUntil([] { return CountEvents(EnemySoundEvent, UnitRemovedSound) == 2; }, 1000, 10);
  EXPECT_EQ(LiveUnits(), 1);  // removed and the next spawn in the same tick
}

// --- Rings -----------------------------------------------------------------------------------

TEST(Rings, TransformToRingsTurnsTheCountAndRemovesTheRest) {
  struct Case {
    int count;
    int rings;
  };
  for (const Case c : {Case{3, 3}, Case{0, 1}, Case{9, 5}}) {
    SCOPED_TRACE(c.count);
    ResetEnemies({0, TypeRing});
    std::string text = "ACTIONS\nPATHTIME 0\n";
    for (int i = 0; i < 5; ++i) text += "ADDUNIT 0 2 " + std::to_string(100 + 80 * i) + " 600\n";
    text += "ADDUNIT 0 7 500 300\nWAIT 0.1\nTRANSFORMTORINGS " + std::to_string(c.count) + " 2\nENDLEVEL\n";
    StartLevel(text);
    TickUntil([] { return CurrentLevel.run.scriptEnded != 0; }, 1000);
    int rings = 0;
    int destroyedRings = 0;
    for (const UnitRecord& unit : Units) {
      if (!unit.inUse || unit.group != 2) continue;
      EXPECT_EQ(unit.type, TypeRing);
      (unit.state == UnitDestroyed ? destroyedRings : rings) += 1;
      if (unit.state != UnitDestroyed) EXPECT_EQ(unit.hp, 10.0f);
    }
    EXPECT_EQ(rings, c.rings);
    EXPECT_EQ(destroyedRings, 5 - c.rings);
    EXPECT_EQ(LiveUnitsOfType(0), 1);  // other groups keep their type
  }
}

// --- Sequences -------------------------------------------------------------------------------

TEST(Sequences, SetCSeqStepsAScorpionThroughItsPhases) {
  const u32 next[7] = {1, 2, 1, 5, 6, 2, 1};
  for (u32 phase = 0; phase < 7; ++phase) {
    SCOPED_TRACE(phase);
    ResetEnemies({TypeScorpion});
    StartLevel(
        "CSEQUENCE 1\nSHOWFRAME 3 100\nENDCSEQUENCE\nCSEQUENCE 5\nSHOWFRAME 4 100\nENDCSEQUENCE\n"
        "ACTIONS\nPATHTIME 0\nADDUNIT 80 0 500 600\nWAIT 0.1\nSETCSEQ 0 1\nWAIT 0.1\nSETCSEQ 0 9\nENDLEVEL\n");
    Tick(10);
    Units[0].sequencePhase = phase;
    TickUntil([&] { return Units[0].sequencePhase != phase; }, 300, 10);
    EXPECT_EQ(Units[0].sequencePhase, next[phase]);
    EXPECT_EQ(Units[0].sequenceActive, 1u);
    EXPECT_EQ(Units[0].sequenceSlot, static_cast<u32>(CurrentLevel.sequenceSlot[next[phase]]));
    // Index 9 names no sequence: the phase still steps, but no sequence plays.
    const u32 second = next[phase];
    TickUntil([&] { return Units[0].sequencePhase != second; }, 300, 10);
    EXPECT_EQ(Units[0].sequencePhase, next[second]);
    EXPECT_EQ(Units[0].sequenceActive, 0u);
  }
}

// --- Loops -----------------------------------------------------------------------------------

TEST(Loops, RepeatWhileMarkedUnitsLiveAtMostTheCount) {
  struct Case {
    const char* name;
    const char* body;
    int passes;
  };
  const Case cases[] = {
      {"marked units alive", "FIRE 0\n", 3},
      {"nobody marked", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEnemies();
    StartLevel(std::string("ACTIONS\nPATHTIME 0\nADDUNIT 0 0 500 600\nWAIT 0.1\nLOOP 3\n") + c.body +
               "ADDUNIT 0 5 100 100\nWAIT 0.1\nENDLOOP\nENDLEVEL\n");
    TickUntil([] { return CurrentLevel.run.scriptEnded != 0; }, 3000);
    int passes = 0;
    for (const UnitRecord& unit : Units) passes += unit.inUse && unit.group == 5 ? 1 : 0;
    EXPECT_EQ(passes, c.passes);
  }
}

TEST(Loops, RestoreByPassIndex) {
  struct Case {
    int index;
    int restores;
  };
  for (const Case c : {Case{1, 1}, Case{-1, 2}, Case{0, 1}, Case{2, 0}}) {
    SCOPED_TRACE(c.index);
    ResetEnemies();
    StartLevel("STARTPOS 300 100\nACTIONS\nPATHTIME 0\nADDUNIT 0 9 500 600\nADDUNIT 0 1 200 600\nWAIT 0.1\nLOOP 3\nFIRE 9\n"
               "DELETE 1 0\nRESTORE 1 " + std::to_string(c.index) + " 9 0 0\nWAIT 0.1\nENDLOOP\nENDLEVEL\n");
    TickUntil([] { return CurrentLevel.run.scriptEnded != 0; }, 3000);
    // Each restore flies in from the start point with a spawn flash there.
    int restores = 0;
    for (const TapeEvent& e : Tape()) restores += e.kind == EnemyEffectEvent && e.id == UnitSpawnEffect && e.y == 110.0f ? 1 : 0;
    EXPECT_EQ(restores, c.restores);
  }
}

TEST(Loops, EndLoopBeforeAnyLoopGoesOn) {
  ResetEnemies();
  StartLevel("ACTIONS\nPATHTIME 0\nADDUNIT 0 0 500 600\nFIRE 0\nENDLOOP\nADDUNIT 0 1 300 600\nENDLEVEL\n");
  Tick();
  EXPECT_EQ(LiveUnits(), 2);
  EXPECT_EQ(CurrentLevel.run.scriptEnded, 1u);
}

TEST(Loops, AnEndlessLoopWithoutAWaitYieldsAfterTheCommandBudget) {
  ResetEnemies();
  StartLevel("ACTIONS\nPATHTIME 0\nADDUNIT 0 0 500 600\nLOOP 2000000000\nFIRE 0\nENDLOOP\nENDLEVEL\n");
  Tick();
  EXPECT_EQ(ScriptStats.maxCommandsPerTick, ScriptCommandBudget);
  EXPECT_EQ(CurrentLevel.run.waiting, 1u);
  Tick();
  EXPECT_EQ(ScriptStats.maxCommandsPerTick, ScriptCommandBudget);
  EXPECT_EQ(ScriptStats.budgetWaits, 2u);
}

// --- Spawns ----------------------------------------------------------------------------------

TEST(SpawnUnit, TypesSubstitutesAndSkillRules) {
  struct Case {
    const char* name;
    const char* line;
    std::vector<i32> loaded;
    i32 skill;
    i32 type;  // -1: nothing spawned
    u32 fallbacks;
  };
  const Case cases[] = {
      {"a loaded type", "ADDUNIT 3 0 500 600", {0, 3}, 2, 3, 0},
      {"substituted", "ADDUNIT 1 0 500 600", {0, 3}, 2, 3, 0},
      {"unloaded falls back to the first loaded", "ADDUNIT 2 0 500 600", {1, 3}, 2, 1, 1},
      {"nothing loaded", "ADDUNIT 2 0 500 600", {}, 2, -1, 0},
      {"type 100", "ADDUNIT 100 0 500 600", {0}, 2, -1, 0},
      {"negative type", "ADDUNIT -5 0 500 600", {0}, 2, -1, 0},
      {"a no-unit substitute", "ADDUNIT 4 0 500 600", {0, 4}, 2, -1, 0},
      {"eye in group 0 on skill 0", "ADDUNIT 76 0 500 600", {76}, 0, -1, 0},
      {"eye in group 1 on skill 0", "ADDUNIT 76 1 500 600", {76}, 0, -1, 0},
      {"eye in group 2 on skill 0", "ADDUNIT 76 2 500 600", {76}, 0, 76, 0},
      {"eye in group 3 on skill 1", "ADDUNIT 76 3 500 600", {76}, 1, -1, 0},
      {"eye in group 0 on skill 1", "ADDUNIT 76 0 500 600", {76}, 1, 76, 0},
      {"eye in group 3 on skill 2", "ADDUNIT 76 3 500 600", {76}, 2, 76, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEnemies(c.loaded, c.skill);
    StartLevel(std::string("ACTIONS\n") + c.line + "\nENDLEVEL\n");
    CurrentLevel.enemySubst[1] = 3;
    CurrentLevel.enemySubst[4] = 1004;
    Tick();
    EXPECT_EQ(LiveUnits(), c.type < 0 ? 0 : 1);
    if (c.type >= 0) EXPECT_EQ(Units[0].type, c.type);
    EXPECT_EQ(ScriptStats.fallbackSpawns, c.fallbacks);
  }
}

TEST(SpawnUnit, FliesInFromTheStartPointAndBackgroundUnitsStandAtHome) {
  ResetEnemies({0, TypeBackgroundDefender});
  StartLevel("STARTPOS 300 100\nACTIONS\nPATHTIME 1\nADDUNIT 0 0 500 600\nADDUNIT 20 1 700 800\nENDLEVEL\n");
  CurrentLevel.run.enemyDefence = 2.5f;
  RandomState = 12345;
  Tick(0);
  const UnitRecord& ship = Units[0];
  EXPECT_EQ(ship.state, UnitMoving);
  EXPECT_EQ(ship.x, 300.0f);
  EXPECT_EQ(ship.y, 100.0f);
  EXPECT_EQ(ship.hp, 25.0f);
  EXPECT_EQ(ship.homeX, 500.0f);
  // The periodic animation timer starts at a random point of its interval.
  RandomState = 12345;
  EXPECT_EQ(ship.periodicTimerMs, static_cast<u32>(PickRandomInt(40000)));
  const UnitRecord& wall = Units[1];
  EXPECT_EQ(wall.state, UnitIdle);
  EXPECT_EQ(wall.x, 700.0f);
  EXPECT_EQ(wall.y, 800.0f);
  EXPECT_EQ(CountEvents(EnemySoundEvent, UnitSpawnSound), 2);
  // PathTime seconds after the spawn the ship stands on its home.
  u32 ms = TickUntil([] { return Units[0].state == UnitIdle; }, 3000, 10);
  EXPECT_GE(ms, 990u);
  EXPECT_LE(ms, 1010u);
  EXPECT_EQ(ship.x, 500.0f);
  EXPECT_EQ(ship.y, 600.0f);
}

// --- Paths that do not exist -----------------------------------------------------------------

TEST(Paths, NoPathMeansNoPathNotTheTableBeforeIt) {
  ResetEnemies();
  StartLevel("ACTIONS\nPATHTIME 1\nADDUNIT 0 0 500 600\nWAIT 0.1\nSETCPATH2 0\nMOVE 0 100 0\nMOVECPATH 0\nENDLEVEL\n");
  // The compile-only point tables lie just before the paths: a path -1 must not read them.
  CurrentLevel.points[15].pointCount = 2;
  CurrentLevel.points[15].point[0][1] = 300.0f;
  CurrentLevel.points[15].point[1][1] = -300.0f;
  TickUntil([] { return Units[0].state == UnitIdle && CurrentLevel.run.pc > 3; }, 3000, 10);
  TickUntil([] { return Units[0].state == UnitMoving; }, 500, 10);
  EXPECT_EQ(Units[0].overlayPathIndex, -1);
  for (int i = 0; i < 20; ++i) {
    Tick(10);
    EXPECT_EQ(Units[0].y, 600.0f);
  }
  TickUntil([] { return Units[0].state == UnitIdle; }, 3000, 10);
  EXPECT_EQ(Units[0].x, 600.0f);
  EXPECT_EQ(Units[0].customPathIndex, -1);
}

}  // namespace
