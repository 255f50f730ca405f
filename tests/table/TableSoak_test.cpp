// The headless table and its soak on the fixture table: the figures of a short soak, the
// flips from the cradle and the spots of stuck balls, its repeatability from a seed, the checks that find a ball left in a wall, a plain wall that
// adds energy and a flipper whose press is off, and the ov2tool command's exit status.
#include "table/TableSoak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Random.h"
#include "table/Ball.h"
#include "table/BodyPhysics.h"
#include "table/BodyState.h"
#include "table/CollisionMap.h"
#include "table/Flipper.h"
#include "table/Surface.h"
#include "table/TableHarness.h"
#include "ToolRunKit.h"

namespace {

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(BuildHarnessFixture(), 1); }
  void TearDown() override { FreeHarnessTable(); }
};

TEST_F(Fixture, TheTableHasItsElementsWhereTheyAreDrawn) {
  struct Probe {
    const char* what;
    i32 x;
    i32 y;
    i32 kind;
  } probes[] = {
      {"right launcher", 748, 2030, SurfaceLaunchStart},
      {"left launcher", 277, 2030, SurfaceLaunchStart},
      {"below the right launcher", 748, 2031, FixtureWallKind},
      {"the right lane's gate", 748, FixtureLaneTopY + 1, SurfaceSlingGate},
      {"bumper", FixtureBumperX, FixtureBumperY, SurfaceBumper},
      {"left kicker", 368, 1740, SurfaceKicker},
      {"open playfield", 512, 1000, SurfaceOpen},
      {"the drain between the flippers", 513, 2000, SurfaceOpen},
      {"the left slope", 350, 1900, FixtureWallKind},
      {"above the left slope", 350, 1850, SurfaceOpen},
      {"the left flipper at rest, by its pivot", 440, 1935, SurfaceFlipper},
      {"the right flipper at rest, by its pivot", 584, 1935, SurfaceFlipper},
      {"outside the map", -1, 500, SurfaceOutside},
  };
  for (const Probe& p : probes) EXPECT_EQ(GetSurfaceAt(0, p.x, p.y), p.kind) << p.what;
  // The flipper masks follow the phase: fully up the flipper is gone from its rest place.
  Flippers[0].Phase = FlipperMaxPhase;
  EXPECT_EQ(GetSurfaceAt(0, 490, 1962), SurfaceOpen);
  Flippers[0].Phase = 0;
  EXPECT_EQ(GetSurfaceAt(0, 490, 1962), SurfaceFlipper);
}

TEST_F(Fixture, AShortSoakFindsNoFaultAndEveryLaunchLeavesItsLane) {
  SoakFigures f{};
  RunTableSoak(50, 1, &f);
  EXPECT_EQ(f.nan, 0u);
  EXPECT_EQ(f.blockedEndings, 0u);
  EXPECT_EQ(f.wallEnergyGains, 0u);
  EXPECT_EQ(f.pressTapeOk, 1u);
  EXPECT_EQ(SoakPassed(&f), 1u);
  EXPECT_EQ(f.launches, 50u);
  EXPECT_EQ(f.side[0].launches, 25u);
  EXPECT_EQ(f.side[1].launches, 25u);
  EXPECT_EQ(f.laneClears, 50u);
  EXPECT_GT(f.drains, 0u);
  EXPECT_GT(f.flips, 0u);
  EXPECT_GT(f.subSteps, 50u * 300u);
  EXPECT_LE(f.subSteps, 50u * static_cast<u64>(std::ceil(SoakLaunchMs / HarnessSubStepMs)));
  // Two launch draws per ball at least, and the walls' spread draws on every contact.
  EXPECT_GT(f.randomDraws, 100u);
  EXPECT_GT(f.maxSpeed, 10.0f);
  EXPECT_LE(f.maxSpeed, 30.0f);
  // The player catches balls in the cradles and flips them from there; the share of flips
  // up is taken over those flips alone.
  EXPECT_GT(f.cradleFlips, 0u);
  EXPECT_LT(f.cradleFlips, f.flips);
  EXPECT_LE(f.cradleFlipsUp, f.cradleFlips);
  EXPECT_EQ(f.cradleFlips, f.side[0].cradleFlips + f.side[1].cradleFlips);
  EXPECT_DOUBLE_EQ(SoakFlipsUpShare(&f), static_cast<f64>(f.cradleFlipsUp) / f.cradleFlips);
}

// Where each stuck ball stood is kept, up to the record's size: on free table, outside the
// flippers' cradles, with the flippers' phases of that moment.
TEST_F(Fixture, EveryStuckBallLeavesItsSpot) {
  SoakFigures f{};
  RunTableSoak(50, 1, &f);
  ASSERT_GT(f.stuck, 0u) << "the fixture's slopes hold a ball now and then";
  EXPECT_EQ(f.stuckSpotCount, f.stuck < SoakStuckSpotCount ? f.stuck : SoakStuckSpotCount);
  for (u32 i = 0; i < f.stuckSpotCount; ++i) {
    const SoakStuckSpot& spot = f.stuckSpots[i];
    EXPECT_EQ(IsPointFree(0, spot.x, spot.y), 1) << spot.x << "," << spot.y;
    for (i32 k = 0; k < FlipperCount; ++k) {
      const FlipperCradle& c = Flippers[k].CradleBox;
      EXPECT_FALSE(spot.x > c.x0 && spot.x < c.x1 && spot.y > c.y0 && spot.y < c.y1) << spot.x << "," << spot.y;
      EXPECT_GE(spot.phase[k], 0);
      EXPECT_LE(spot.phase[k], FlipperMaxPhase + 1);
    }
  }
}

TEST_F(Fixture, TheSameSeedPlaysTheSameGame) {
  SoakFigures a{};
  SoakFigures b{};
  SoakFigures c{};
  RunTableSoak(6, 7, &a);
  ASSERT_EQ(BuildHarnessFixture(), 1);
  RunTableSoak(6, 7, &b);
  ASSERT_EQ(BuildHarnessFixture(), 1);
  RunTableSoak(6, 8, &c);
  EXPECT_EQ(a.subSteps, b.subSteps);
  EXPECT_EQ(a.randomDraws, b.randomDraws);
  EXPECT_EQ(a.flips, b.flips);
  EXPECT_EQ(a.maxSpeed, b.maxSpeed);
  EXPECT_NE(a.randomDraws, c.randomDraws);
}

TEST_F(Fixture, TheDrawsAreCountedFromTheSeed) {
  SeedHarnessRandom(5);
  EXPECT_EQ(HarnessRandomDraws(), 0u);
  LaunchBall(0, 0);
  EXPECT_EQ(HarnessRandomDraws(), 2u) << "a launch draws x, then y";
  EXPECT_EQ(RandomState, 5u * 214013u * 214013u + 2531011u * 214013u + 2531011u);
}

TEST_F(Fixture, ABallLeftInAWallBesideFreeTableIsABlockedEnding) {
  BodyState& b = Balls[0];
  b.active = 1;
  b.carryFlipper = -1;
  struct Case {
    const char* what;
    f32 x;
    f32 y;
    u32 blocked;
  } cases[] = {
      {"on open table", 512.0f, 1000.0f, 0},
      {"just inside the slope", 350.5f, 1861.5f, 1},
      {"deep in the slope, nothing free in reach", 350.5f, 1880.5f, 0},
      {"just inside the bumper", FixtureBumperX + 0.5f, FixtureBumperY - 20.5f, 1},
      {"at the bumper's centre, nothing free in reach", FixtureBumperX + 0.5f, FixtureBumperY + 0.5f, 0},
      {"deep in the side wall, nothing free in reach", 100.0f, 1500.0f, 0},
      {"mirrored above the table, just inside the slope", 350.5f, -1861.5f, 1},
  };
  for (const Case& c : cases) {
    b.x = c.x;
    b.y = c.y;
    EXPECT_EQ(IsBlockedEnding(0), c.blocked) << c.what;
  }
  b.x = 350.5f;
  b.y = 1861.5f;
  b.carryFlipper = 0;
  EXPECT_EQ(IsBlockedEnding(0), 0u) << "a carried ball is held on its flipper's edge";
  b.active = 0;
  EXPECT_EQ(IsBlockedEnding(0), 0u);
}

TEST_F(Fixture, AWallStepThatEndsWithMoreEnergyIsAGain) {
  BodyState before = Balls[0];
  before.x = 512.0f;
  before.y = 1000.0f;
  before.vx = 1.0f;
  before.vy = 0.0f;
  before.pushX = before.pushY = 0.0f;
  BodyState after = before;
  // 0.5 |v|^2 + 0.03 (2000 - y): rising 1 pixel without losing speed gains 0.03.
  after.y = 999.0f;
  after.kind = FixtureWallKind;
  EXPECT_EQ(IsWallEnergyGain(&before, &after, BodyStepWall), 1u);
  EXPECT_EQ(IsWallEnergyGain(&before, &after, BodyStepKicked), 0u) << "a kick adds energy by design";
  EXPECT_EQ(IsWallEnergyGain(&before, &after, BodyStepFlipper), 0u);
  after.vx = 0.9f;  // the speed lost pays for the height
  EXPECT_EQ(IsWallEnergyGain(&before, &after, BodyStepWall), 0u);
  after.vx = 1.0f;
  after.y = 1000.0f;
  after.vy = 0.3f;
  EXPECT_EQ(IsWallEnergyGain(&before, &after, BodyStepWall), 1u) << "faster at the same height";
  before.pushY = 0.3f;  // the push of a touching ball came in at the start of the step
  EXPECT_EQ(IsWallEnergyGain(&before, &after, BodyStepWall), 0u);
  // Above the table the step works mirrored: there a ball rises toward the top edge, y 0.
  before = Balls[0];
  before.x = 512.0f;
  before.y = -1000.0f;
  before.vx = 1.0f;
  before.vy = before.pushX = before.pushY = 0.0f;
  after = before;
  after.y = -999.0f;
  EXPECT_EQ(IsWallEnergyGain(&before, &after, BodyStepWall), 1u);
  after.y = -1001.0f;
  EXPECT_EQ(IsWallEnergyGain(&before, &after, BodyStepWall), 0u);
}

TEST_F(Fixture, ThePressTapeIsCheckedOnBothLowerFlippers) {
  EXPECT_EQ(CheckFlipperPressTape(), 1u);
  EXPECT_EQ(Flippers[0].Phase, 0) << "left at rest";
  EXPECT_EQ(Flippers[1].Phase, 0);
  // A top hold that is off shows in the tape.
  Flippers[1].HoldMultiplier = 2;
  EXPECT_EQ(CheckFlipperPressTape(), 0u);
  Flippers[1].HoldMultiplier = 3;
  Flippers[0].HoldMultiplier = 0;  // stands for 5: a top hold of 25 ms
  EXPECT_EQ(CheckFlipperPressTape(), 0u);
  Flippers[0].HoldMultiplier = 3;
  EXPECT_EQ(CheckFlipperPressTape(), 1u);
}

// Single body steps on the fixture from states near its walls, slopes, kicker, bumper and
// flippers at rest: each ends on free table and no plain-wall contact adds energy.
TEST_F(Fixture, StepsNearEveryWallEndOnFreeTableWithoutGainingEnergy) {
  SurfaceTables.RANDOMMULT[SurfaceDefaultEntry] = 0;
  SeedHarnessRandom(3);
  struct Area {
    const char* what;
    f32 x0, y0, x1, y1;
  } areas[] = {
      {"left slope", 310.0f, 1830.0f, 420.0f, 1905.0f},
      {"right slope", 604.0f, 1830.0f, 716.0f, 1905.0f},
      {"left flipper at rest", 420.0f, 1895.0f, 505.0f, 1960.0f},
      {"right flipper at rest", 520.0f, 1895.0f, 604.0f, 1960.0f},
      {"left kicker", 320.0f, 1680.0f, 410.0f, 1800.0f},
      {"bumper", 485.0f, 673.0f, 539.0f, 727.0f},
      {"post", 490.0f, 1290.0f, 534.0f, 1300.0f},
  };
  const f32 speeds[][2] = {{0.0f, 0.05f}, {0.3f, 0.4f}, {-0.4f, 0.3f}, {0.05f, 0.02f}, {-1.5f, 2.0f}, {2.5f, 0.5f}};
  u32 steps = 0;
  for (const Area& a : areas) {
    for (f32 y = a.y0; y <= a.y1; y += 1.37f) {
      for (f32 x = a.x0; x <= a.x1; x += 1.71f) {
        if (!IsPointFree(0, x, y)) continue;
        for (const auto& v : speeds) {
          BodyState& b = Balls[0];
          b.active = 1;
          b.x = x;
          b.y = y;
          b.prevX = x - v[0];
          b.prevY = y - v[1];
          b.vx = v[0];
          b.vy = v[1];
          b.rolling = 0;
          b.holdSteps = 0;
          b.carryFlipper = -1;
          b.pushX = b.pushY = 0.0f;
          CurrentBody = 0;
          const BodyState before = b;
          const i32 result = StepBodyPhysics(&b, 1.0f);
          ++steps;
          ASSERT_EQ(IsBlockedEnding(0), 0u) << a.what << " from " << x << "," << y << " moving " << v[0] << ","
                                             << v[1] << " ended at " << b.x << "," << b.y;
          ASSERT_EQ(IsWallEnergyGain(&before, &b, result), 0u)
              << a.what << " from " << x << "," << y << " moving " << v[0] << "," << v[1];
        }
      }
    }
  }
  EXPECT_GT(steps, 5000u);
}

// ---- The command ------------------------------------------------------------------------

ToolRun RunSoak(const std::string& args) { return RunOv2tool("table soak " + args, ToolErrors::Captured); }

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const size_t at = t.rfind('\n');
  return at == std::string::npos ? t : t.substr(at + 1);
}

TEST(TableSoakTool, ReportsPerSideAndEndsWithTheSummaryLine) {
  const ToolRun run = RunSoak("--fixture --balls 4 --seed 1");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("side=right launches=2 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("side=left launches=2 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("lane_clear_3s=1.000 flips_up="), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" drain_rate="), std::string::npos) << run.out;
  const std::string last = LastLine(run.out);
  EXPECT_EQ(last.rfind("sub_steps=", 0), 0u) << last;
  for (const char* field : {" nan=0 ", " blocked_endings=0 ", " wall_energy_gains=0 ", " max_speed=", " stuck_over_5s="}) {
    EXPECT_NE(last.find(field), std::string::npos) << field << " in " << last;
  }
  EXPECT_NE(last.find(" press_tape=ok"), std::string::npos) << last;
  EXPECT_EQ(run.out.find("stuck x="), std::string::npos) << "spots only when asked for";
}

TEST(TableSoakTool, ListsTheStuckSpotsWhenAsked) {
  const ToolRun run = RunSoak("--fixture --balls 50 --seed 1 --stuck");
  EXPECT_EQ(run.status, 0) << run.out;
  const size_t at = run.out.find("stuck x=");
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_LT(at, run.out.find("side=right")) << "the spots come before the figures";
  EXPECT_NE(run.out.find(" phases="), std::string::npos) << run.out;
  EXPECT_EQ(LastLine(run.out).rfind("sub_steps=", 0), 0u);
}

TEST(TableSoakTool, RefusesBadArgumentsAndAMissingTable) {
  const char* bad[] = {
      "--fixture --balls 4",             // no seed
      "--fixture --seed 1",              // no count
      "--fixture --balls -3 --seed 1",   // not a count
      "--fixture --balls 4x --seed 1",
      "no-such.dat --fixture --balls 1 --seed 1",  // both tables
      "--balls 1 --seed 1",              // neither
  };
  for (const char* args : bad) EXPECT_EQ(RunSoak(args).status, 1) << args;
  const ToolRun missing = RunSoak("no-such-archive.dat --balls 1 --seed 1");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("cannot mount archive"), std::string::npos) << missing.out;
}

}  // namespace
