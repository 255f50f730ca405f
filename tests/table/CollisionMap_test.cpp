// Collision-map queries on small maps built in memory: which bodies pass which cells, the
// wall normals of the contour walk, the contact and free-spot searches, the roll test with
// its kept answers, and the velocity rules at a contact.
#include "table/CollisionMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TableTestKit.h"
#include "core/MathUtil.h"
#include "core/Random.h"
#include "table/Ball.h"
#include "table/GameState.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr u8 kWall = 99;

class CollisionMap : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTableState();
    MakeSurfaceMap(200, 1300, 0);
  }
  void TearDown() override { ResetTableState(); }
};

f32 AngleGap(f32 a, f32 b) { return GetAngleDistance(a, b); }

TEST_F(CollisionMap, PassableKinds) {
  struct Case {
    i32 kind;
    u32 shots;
    i32 passes;
  } cases[] = {
      {0, 0, 1},  {17, 0, 1}, {32, 0, 1}, {23, 0, 1}, {31, 0, 0}, {31, 1, 1}, {10, 0, 0},
      {11, 0, 0}, {12, 0, 0}, {15, 0, 0}, {16, 0, 0}, {22, 0, 0}, {28, 0, 0}, {99, 1, 0},
  };
  for (const Case& c : cases) {
    SteppingProjectiles = c.shots;
    EXPECT_EQ(IsCellTypePassable(0, c.kind, 100, 100), c.passes) << c.kind << " shots " << c.shots;
  }
}

TEST_F(CollisionMap, SlingGateFollowsTheTimerOfItsSide) {
  struct Case {
    u32 left, right;
    i32 x, lane, passes;
  } cases[] = {
      {1, 1, 510, 0, 1}, {0, 0, 509, 0, 1}, {1, 0, 509, 0, 0}, {1, 0, 511, 0, 1},
      {0, 1, 511, 0, 0}, {0, 1, 509, 0, 1}, {1, 1, 509, 1, 1}, {1, 1, 511, 1, 1},
  };
  for (const Case& c : cases) {
    BonusTimers[LeftSlingTimer] = c.left;
    BonusTimers[RightSlingTimer] = c.right;
    CurrentBody = 1;
    Balls[1].launchLane = c.lane;
    EXPECT_EQ(IsCellTypePassable(0, SurfaceSlingGate, c.x, 5), c.passes)
        << "timers " << c.left << "/" << c.right << " x " << c.x << " lane " << c.lane;
  }
  // A body index that names no ball is never in a launch lane.
  Balls[1].launchLane = 1;
  for (i32 body : {-1, 3, 1000}) {
    CurrentBody = body;
    EXPECT_EQ(IsCellTypePassable(0, SurfaceSlingGate, 509, 5), 0) << body;
  }
}

TEST_F(CollisionMap, CellTestsAndPositionsThatAreNoNumbers) {
  SetCell(10, 10, 16);
  SetCell(11, 10, 31);
  SetCell(12, 10, kWall);
  EXPECT_EQ(IsMapCellMarked(0, 10, 10), 1);
  EXPECT_EQ(IsMapCellMarked(0, 11, 10), 0);
  EXPECT_EQ(IsMapCellFreeOrMarked(0, 10, 10), 1);
  EXPECT_EQ(IsMapCellFreeOrMarked(0, 11, 10), 1);
  EXPECT_EQ(IsMapCellFreeOrMarked(0, 12, 10), 0);
  EXPECT_EQ(IsMapCellFreeOrMarked(0, 50, 50), 1);
  EXPECT_EQ(IsNearBlockedCell(0, 13, 11), 1);
  EXPECT_EQ(IsNearBlockedCellAlt(0, 14, 11), 0);
  const f32 inf = std::numeric_limits<f32>::infinity();
  for (f32 v : {std::numeric_limits<f32>::quiet_NaN(), inf, -inf, 3e9f, -3e9f}) {
    EXPECT_EQ(TableCell(v), std::numeric_limits<i32>::min()) << v;
    EXPECT_EQ(GetSurfaceAt(0, 50, TableCell(v)), SurfaceOutside) << v;
    EXPECT_EQ(IsPointFree(0, v, 50.0f), 0) << v;
  }
  EXPECT_EQ(TableCell(-0.7f), 0) << "truncated toward zero";
  EXPECT_EQ(TableCell(12.9f), 12);
}

// Floor: every cell at y >= 100 is a wall.
void PaintFloor() { PaintRect(0, 100, 199, 1299, kWall); }

TEST_F(CollisionMap, ContourWalkAlongAFloorAndItsNormals) {
  PaintFloor();
  i32 x = 50, y = 99;
  ASSERT_EQ(StepContourForward(0, &x, &y), 1);
  EXPECT_EQ(x, 51) << "forward moves right";
  x = 50, y = 99;
  ASSERT_EQ(StepContourBackward(0, &x, &y), 1);
  EXPECT_LT(x, 50) << "backward moves left";
  x = 50, y = 50;
  EXPECT_EQ(StepContourForward(0, &x, &y), 0) << "nothing blocked around";
  EXPECT_EQ(x, 50);

  f32 angle = -1.0f;
  EXPECT_EQ(EstimateSurfaceAngle(0, 0, 50, 99, &angle), 1);
  EXPECT_NEAR(angle, kPi / 2, 1e-4) << "a floor";
  EXPECT_EQ(EstimateSurfaceAngle(0, 0, 50, 40, &angle), 0) << "no wall near";
}

TEST_F(CollisionMap, NormalsOfAWallAndOfASlope) {
  PaintRect(0, 0, 19, 1299, kWall);  // a wall with free space to its right
  f32 angle = -1.0f;
  EXPECT_EQ(EstimateSurfaceAngle(0, 0, 20, 50, &angle), 1);
  EXPECT_LT(AngleGap(angle, 0.0f), 1e-4f);

  MakeSurfaceMap(200, 1300, 0);
  for (i32 y = 0; y < 200; ++y) {
    for (i32 x = 0; x < 200; ++x) {
      if (y > x) SetCell(x, y, kWall);  // free up and to the right of the diagonal
    }
  }
  EXPECT_EQ(EstimateSurfaceAngle(0, 0, 100, 100, &angle), 1);
  EXPECT_NEAR(angle, kPi / 4, 1e-3);
}

TEST_F(CollisionMap, NormalSpreadTakesOneDrawOfTheGameGeneratorPerCall) {
  PaintFloor();
  SurfaceTables.RANDOMMULT[kWall] = 40;  // 40 x 0.125 degrees either way
  for (i32 kind : {0, static_cast<i32>(kWall)}) {
    for (i32 trial = 0; trial < 20; ++trial) {
      const u32 before = RandomState;
      RandomState = before;
      NextRandom();
      const u32 afterOneDraw = RandomState;
      RandomState = before;
      f32 angle = 0.0f;
      EstimateSurfaceAngle(0, kind, 50, 99, &angle);
      EXPECT_EQ(RandomState, afterOneDraw);
      EXPECT_LE(AngleGap(angle, kPi / 2), kind == 0 ? 1e-4f : 5.0f * kPi / 180.0f + 1e-4f);
    }
  }
}

TEST_F(CollisionMap, ContactPointOfAMoveIntoTheFloor) {
  PaintFloor();
  f32 x1 = 50.0f, y1 = 110.0f, x2 = 0.0f, y2 = 0.0f;
  FindContactPoint(0, 50.0f, 90.0f, &x1, &y1, &x2, &y2);
  EXPECT_LT(y1, 100.0f);
  EXPECT_GE(y2, 100.0f);
  EXPECT_LT(y2 - y1, 1.0f) << "half-pixel steps";
  EXPECT_EQ(x1, 50.0f);

  x1 = 60.0f, y1 = 80.0f;
  FindContactPoint(0, 50.0f, 90.0f, &x1, &y1, &x2, &y2);
  EXPECT_EQ(x1, 60.0f) << "a free move changes nothing";
  EXPECT_EQ(y2, 80.0f);

  // From a blocked start: back to the first free point; the far point stays on the target.
  x1 = 50.0f, y1 = 110.0f;
  FindContactPoint(0, 50.0f, 102.0f, &x1, &y1, &x2, &y2);
  EXPECT_LT(y1, 100.0f);
  EXPECT_GT(y1, 99.0f);
  EXPECT_EQ(y2, 110.0f);

  // A move of no length and one that is no number neither hang nor leave the map.
  x1 = 50.0f, y1 = 90.0f;
  FindContactPoint(0, 50.0f, 90.0f, &x1, &y1, &x2, &y2);
  EXPECT_EQ(y1, 90.0f);
  x1 = std::numeric_limits<f32>::quiet_NaN(), y1 = 1e30f;
  FindContactPoint(0, 50.0f, 90.0f, &x1, &y1, &x2, &y2);
}

TEST_F(CollisionMap, PushOutOfWallNeverLandsOnTheStartCell) {
  PaintRect(0, 0, 199, 199, kWall);
  SetCell(50, 50, 0);  // the start
  SetCell(53, 51, 0);  // the only other way out
  BodyState start = UncarriedBody();
  start.x = 50.5f, start.y = 50.5f;
  BodyState moved = start;
  moved.x = 51.5f, moved.y = 51.5f;
  moved.vx = 0.0f, moved.vy = 0.0f;  // its one-pixel try goes up and left: the start cell
  PushOutOfWall(&start, &moved);
  EXPECT_EQ(moved.x, 53.0f);
  EXPECT_EQ(moved.y, 51.0f);

  SetCell(52, 52, 0);
  moved.x = 51.5f, moved.y = 51.5f, moved.vx = 1.0f, moved.vy = 1.0f;
  PushOutOfWall(&start, &moved);
  EXPECT_EQ(moved.x, 52.5f) << "one pixel along the velocity keeps the fraction";
  EXPECT_EQ(moved.y, 52.5f);

  moved.x = 50.2f, moved.y = 50.7f;
  PushOutOfWall(&start, &moved);
  EXPECT_EQ(moved.x, 50.2f) << "a free body stays";
}

TEST_F(CollisionMap, FreeSpotsStraightDownOrUpAndAlongAnAngle) {
  PaintRect(40, 0, 60, 1299, kWall);
  SetCell(50, 104, 0);
  SetCell(50, 93, 0);
  f32 x = 0.0f, y = 0.0f;
  ASSERT_EQ(FindFreeVerticalSpot(0, 50.7f, 100.0f, &x, &y), 1);
  EXPECT_EQ(x, 50.0f);
  EXPECT_EQ(y, 104.0f) << "below first";
  SetCell(50, 104, kWall);
  ASSERT_EQ(FindFreeVerticalSpot(0, 50.7f, 100.0f, &x, &y), 1);
  EXPECT_EQ(y, 93.5f) << "half-pixel steps up: 93.5 lies in cell 93";
  SetCell(50, 93, kWall);
  EXPECT_EQ(FindFreeVerticalSpot(0, 50.7f, 100.0f, &x, &y), 0);

  BodyState body = UncarriedBody();
  body.x = 58.0f, body.y = 500.0f, body.vx = 0.0f, body.vy = 0.0f;
  ASSERT_EQ(PushAlongAngle(&body, 0.0f), 1);  // right: out of the wall at x 61
  EXPECT_GE(body.x, 61.0f);
  EXPECT_LT(body.x, 61.1f);
  body.x = 42.0f;
  ASSERT_EQ(PushAlongAngle(&body, 0.0f), 1);  // against the angle: left, at x 39.9
  EXPECT_LT(body.x, 40.0f);
  EXPECT_GT(body.x, 39.8f);
  body.x = 50.0f;
  EXPECT_EQ(PushAlongAngle(&body, 0.0f), 0) << "more than 10 pixels from both edges";
  body.x = 30.0f;
  body.vx = 1.0f;
  EXPECT_EQ(PushAlongAngle(&body, 0.0f), 1);
  EXPECT_EQ(body.x, 30.0f) << "a free next position needs no push";
}

TEST_F(CollisionMap, CarriedBodyStaysOnTheFlipperEdge) {
  PaintRect(20, 100, 120, 110, SurfaceFlipper);
  // From inside the flipper: the march stops on the last flipper point before free space.
  f32 x = 60.0f, y = 90.0f;
  ASSERT_EQ(KeepOnFlipperSurface(&x, &y, 60.0f, 105.0f), 1);
  EXPECT_EQ(x, 60.0f);
  EXPECT_GE(y, 100.0f);
  EXPECT_LT(y, 101.0f);
  // Above the flipper: a target on the flipper stays, else one pixel down from the start.
  x = 70.0f, y = 101.0f;
  ASSERT_EQ(KeepOnFlipperSurface(&x, &y, 60.0f, 98.5f), 1);
  EXPECT_EQ(y, 101.0f);
  x = 70.0f, y = 90.0f;
  ASSERT_EQ(KeepOnFlipperSurface(&x, &y, 60.0f, 99.5f), 1);
  EXPECT_EQ(x, 60.0f);
  EXPECT_EQ(y, 100.5f);
  x = 70.0f, y = 90.0f;
  EXPECT_EQ(KeepOnFlipperSurface(&x, &y, 60.0f, 90.0f), 0) << "no flipper 3 pixels below";
  EXPECT_EQ(KeepOnFlipperSurface(&x, &y, 150.0f, 98.0f), 0);
}

TEST_F(CollisionMap, RollDirectionTowardAnEdgeWithin16Pixels) {
  // A ledge from x 50 to 80 at y 1200, free below on both sides.
  PaintRect(50, 1200, 80, 1210, kWall);
  CurrentBody = 0;
  struct Case {
    i32 x, y, answer;
  } cases[] = {
      {60, 1199, -1}, {65, 1199, -1}, {66, 1199, 1}, {75, 1199, 1}, {70, 1150, -1},
  };
  for (const Case& c : cases) {
    ResetRollDirectionCache();
    EXPECT_EQ(FindRollDirection(0, c.x, c.y), c.answer) << c.x << "," << c.y;
  }
  ResetRollDirectionCache();
  SetCell(55, 1198, kWall);  // a wall beside the body's row stops the search to the left
  EXPECT_EQ(FindRollDirection(0, 60, 1199), 0);
  EXPECT_EQ(FindRollDirectionUncached(0, 60, 1201), 0) << "upside down: nothing above the ledge's underside";
}

TEST_F(CollisionMap, RollAnswerIsKeptPerBallLowOnTheTable) {
  PaintRect(50, 1200, 80, 1210, kWall);
  PaintRect(50, 1100, 80, 1105, kWall);
  CurrentBody = 1;
  ASSERT_EQ(FindRollDirection(0, 60, 1199), -1);
  ASSERT_EQ(FindRollDirection(0, 60, 1099), -1);
  PaintRect(30, 1100, 49, 1210, kWall);  // the left edges are gone
  EXPECT_EQ(FindRollDirection(0, 60, 1099), 0) << "above y 1120 nothing is kept";
  ASSERT_EQ(FindRollDirection(0, 60, 1199), 0) << "the last answer kept is for (60, 1099)";
  PaintRect(30, 1100, 49, 1210, 0);
  EXPECT_EQ(FindRollDirection(0, 60, 1199), 0) << "kept for this ball at the same cell";
  CurrentBody = 2;
  EXPECT_EQ(FindRollDirection(0, 60, 1199), -1) << "another ball keeps its own";
  CurrentBody = 7;
  EXPECT_EQ(FindRollDirection(0, 60, 1199), -1);
  PaintRect(30, 1100, 49, 1210, kWall);
  EXPECT_EQ(FindRollDirection(0, 60, 1199), 0) << "a body that is no ball keeps nothing";
}

TEST(ChooseSlideAngle, TurnsAMoveIntoTheSurfaceAlongIt) {
  struct Case {
    f32 a, normal, expected;
  } cases[] = {
      {5 * kPi / 4, kPi / 2, kPi},          // down-left onto a floor: slides left
      {7 * kPi / 4, kPi / 2, 0.0f},         // down-right: slides right
      {kPi / 4, kPi / 2, kPi / 4},          // away from the surface: unchanged
      {kPi, kPi / 2, kPi},                  // along the surface already
      {kPi / 2 - 0.2f, 0.0f, kPi / 2 - 0.2f},  // away from a wall facing right
      {kPi / 2 + 0.2f, 0.0f, kPi / 2},         // into it, upward: slides up
      {kPi - 0.2f, 0.0f, kPi / 2},
  };
  for (const Case& c : cases) {
    EXPECT_LT(AngleGap(ChooseSlideAngle(c.a, c.normal), c.expected), 1e-5f) << c.a << " on " << c.normal;
  }
}

TEST_F(CollisionMap, ReflectAroundContactSendsTheBodyAlongTheFloor) {
  PaintFloor();
  BodyState start = UncarriedBody();
  start.x = 50.0f, start.y = 90.0f;
  BodyState moved = start;
  moved.y = 101.0f;
  moved.vx = 0.0f, moved.vy = 3.0f;
  ASSERT_EQ(ReflectAroundContact(&start, &moved, 1.0f), 1);
  // The first free point 11 pixels from the start is 27 degrees to the right of straight down.
  EXPECT_NEAR(moved.x, 50.0f + 11.0f * std::cos(297.0f * kPi / 180.0f), 1e-3);
  EXPECT_LT(moved.y, 100.0f);
  EXPECT_NEAR(std::fabs(moved.vx), 3.0f, 1e-4) << "straight down onto the floor: along it at the same speed";
  EXPECT_NEAR(moved.vy, 0.0f, 1e-4);

  moved.x = 50.0f, moved.y = 130.0f;  // 40 pixels deep: no point within 30 degrees is free
  EXPECT_EQ(ReflectAroundContact(&start, &moved, 1.0f), 0);
  EXPECT_EQ(moved.y, 130.0f);
}

TEST(BodyEnergy, ClampKeepsABodyFromGainingEnergy) {
  BodyState start = UncarriedBody();
  start.planeG = 0.03f;
  start.y = 1000.0f;
  start.vx = 3.0f, start.vy = 4.0f;  // E = 12.5 + 2000 x 0.03 = 72.5
  BodyState moved = start;
  moved.y = 1010.0f;  // lower: more speed allowed
  moved.vx = 3.0f, moved.vy = 4.0f;
  EXPECT_EQ(ClampBodyEnergy(&start, &moved), 1);
  EXPECT_EQ(moved.vy, 4.0f);
  moved.y = 1000.0f;
  moved.vx = 6.0f, moved.vy = 8.0f;
  EXPECT_EQ(ClampBodyEnergy(&start, &moved), 0);
  EXPECT_NEAR(std::hypot(moved.vx, moved.vy), 5.0f, 1e-4);
  EXPECT_NEAR(moved.vx / moved.vy, 0.75f, 1e-5) << "the direction is kept";
  moved.y = 0.0f;  // far above the start: no speed is allowed at all; left alone
  moved.vx = 6.0f, moved.vy = 8.0f;
  EXPECT_EQ(ClampBodyEnergy(&start, &moved), 0);
  EXPECT_EQ(moved.vx, 6.0f);
}

TEST(BodyEnergy, DampingSlowsAtLeastOnceAndAtMostFiftyTimes) {
  f32 vx = 10.0f, vy = 0.0f;
  DampVelocityToEnergy(&vx, &vy, 1000.0f);
  EXPECT_FLOAT_EQ(vx, 9.9f);
  vx = 10.0f;
  DampVelocityToEnergy(&vx, &vy, 40.0f);  // until v^2 < 80
  EXPECT_LT(vx * vx, 80.0f);
  EXPECT_GE(vx * vx / (0.99f * 0.99f), 80.0f) << "no more than needed";
  vx = 10.0f;
  DampVelocityToEnergy(&vx, &vy, 0.0f);
  EXPECT_NEAR(vx, 10.0f * std::pow(0.99f, 50.0f), 1e-4);
}

TEST_F(CollisionMap, QueriesNothingInTheGameReaches) {
  PaintRect(0, 0, 199, 199, kWall);
  SetCell(50, 50, 0);
  EXPECT_EQ(HasFreeNeighbourCell(0, 51, 51), 1);
  EXPECT_EQ(HasFreeNeighbourCell(0, 52, 52), 0);
  SetCell(61, 60, SurfaceBumper);
  EXPECT_EQ(HasNeighbourOfKind(0, 60, 60), 1);
  EXPECT_EQ(HasNeighbourOfKind(0, 61, 60), 0) << "the cell itself is no neighbour";
  SetCell(103, 100, 0);
  EXPECT_EQ(IsBesideKindAtDistance3(0, 100, 100), 0);
  SetCell(97, 97, SurfaceLaunchStart);
  EXPECT_EQ(IsBesideKindAtDistance3(0, 100, 100), 1);
  EXPECT_EQ(ProbeFreeAround(0, 51, 51), 0);

  MakeSurfaceMap(200, 1300, 0);
  PaintRect(100, 0, 199, 1299, kWall);
  f32 x = 0.0f, y = 0.0f;
  ASSERT_EQ(MarchToBlockedPoint(0, 90.0f, 10.0f, 110.0f, 10.0f, &x, &y), 1);
  EXPECT_EQ(x, 100.0f);
  EXPECT_EQ(MarchToBlockedPoint(0, 99.0f, 10.0f, 100.5f, 10.0f, &x, &y), 0) << "shorter than 2";
  EXPECT_EQ(MarchToBlockedPoint(0, 10.0f, 10.0f, 50.0f, 60.0f, &x, &y), 0);
  f32 angle = -1.0f;
  ASSERT_EQ(FindFreeAngle(0, 94.5f, 50.0f, 0.0f, 10.0f, &angle), 1);  // free while 94.5 + 10 cos a < 100
  EXPECT_NEAR(angle, 57.0f * kPi / 180.0f, 1e-4) << "the nearest whole degree, counter-clockwise first";
  EXPECT_EQ(FindFreeAngle(0, 150.0f, 50.0f, 0.0f, 10.0f, &angle), 0);
}

}  // namespace
