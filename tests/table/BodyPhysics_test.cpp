// One physics sub-step of a ball on small maps built in memory: floors and slopes, the wait
// on delaying surfaces, kickers, bumpers and sling gates, a falling flipper's catch and the
// knock-back of a flipper held up, and the step's result codes.
#include "table/BodyPhysics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TableTestKit.h"
#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"
#include "table/TableElement.h"

namespace {

constexpr u8 Wall = 40;
constexpr f32 HalfPi = 1.5707964f;

class BodyStep : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTableState();
    CopyElementsFromTemplate();
    MakeSurfaceMap(700, 2040, 0);
  }
  void TearDown() override { ResetTableState(); }

  // Ball 0 at (x, y) moving (vx, vy), its previous position one move behind it.
  BodyState& BallAt(f32 x, f32 y, f32 vx = 0.0f, f32 vy = 0.0f) {
    CurrentBody = 0;
    return SetMovingBall(0, x, y, vx, vy);
  }

  // No gravity and no friction: what a contact does shows on its own.
  void Frictionless() {
    Balls[0].planeG = 0.0f;
    Balls[0].planeMu = 0.0f;
    SurfaceTables.MUWALL[SurfaceDefaultEntry] = 0.0f;
  }
};

TEST_F(BodyStep, ABallAtRestOnALevelFloorGainsNothing) {
  PaintRect(0, 150, 699, 2039, Wall);
  BodyState& b = BallAt(100.5f, 149.5f);
  for (i32 step = 0; step < 50; ++step) EXPECT_EQ(StepBodyPhysics(&b, 1.0f), BodyStepNothing);
  EXPECT_EQ(b.x, 100.5f);
  EXPECT_EQ(b.y, 149.5f);
  EXPECT_EQ(b.vx, 0.0f);
  EXPECT_EQ(b.vy, 0.0f);
}

TEST_F(BodyStep, OnAFloorSteeperThanTheToleranceGravityPullsAlongIt) {
  Frictionless();
  Balls[0].planeG = 0.03f;
  // A 30 degree slope falling to the right: blocked below y = 150 + x tan 30.
  const f32 slope = std::tan(30.0f * 3.14159265f / 180.0f);
  for (i32 x = 0; x < 700; ++x) PaintRect(x, 150 + static_cast<i32>(std::floor(x * slope)), x, 2039, Wall);
  const f32 x0 = 200.5f;
  BodyState& b = BallAt(x0, 150.0f + std::floor(200.0f * slope) - 0.5f);
  StepBodyPhysics(&b, 1.0f);
  // The normal points up and to the right (60 degrees); the pull along the floor is g cos A.
  const f32 gain = std::sqrt(b.vx * b.vx + b.vy * b.vy);
  EXPECT_NEAR(gain, 0.03f * std::cos(60.0f * 3.14159265f / 180.0f), 0.003f);
  EXPECT_GT(b.vx, 0.0f) << "down the slope, to the right";
  EXPECT_GT(b.vy, 0.0f);
}

TEST_F(BodyStep, ARestingBallBesideAnEdgeRollsTowardIt) {
  PaintRect(0, 150, 105, 2039, Wall);  // the floor ends 5 pixels right of the ball
  BodyState& b = BallAt(100.5f, 149.5f);
  StepBodyPhysics(&b, 1.0f);
  EXPECT_NEAR(b.x, 100.7f, 1e-4f);
  EXPECT_NEAR(b.vx, 0.2f, 1e-6f);
}

TEST_F(BodyStep, ADelayingSurfaceHoldsTheBallByItsNormalSpeed) {
  struct Case {
    i32 delay;
    i32 hold;  // trunc(10 x 0.5 / 20 x n), at least 1
  } cases[] = {{1, 1}, {3, 1}, {4, 1}, {8, 2}, {10, 2}, {40, 10}};
  for (const Case& c : cases) {
    SetUp();
    Frictionless();
    PaintRect(0, 150, 699, 2039, Wall);
    SurfaceTables.SURFACEDELAY[Wall] = c.delay;
    BodyState& b = BallAt(100.5f, 149.7f, 0.0f, 0.5f);
    StepBodyPhysics(&b, 1.0f);
    EXPECT_EQ(b.holdSteps, c.hold) << "delay " << c.delay;
    // While it waits the ball stays where it is with its velocity.
    const BodyState waiting = b;
    for (i32 s = 0; s < c.hold; ++s) EXPECT_EQ(StepBodyPhysics(&b, 1.0f), BodyStepNothing);
    EXPECT_EQ(b.x, waiting.x);
    EXPECT_EQ(b.y, waiting.y);
    EXPECT_EQ(b.vy, waiting.vy);
    EXPECT_EQ(b.holdSteps, 0);
  }
}

TEST_F(BodyStep, KickersBumpersAndPlainWallsGiveTheirKicksAndResults) {
  struct Case {
    const char* name;
    u8 kind;
    f32 startX;  // the ball runs right at speed `speed` into a wall from wallX on
    i32 wallX;
    f32 speed;
    i32 result;
    f32 vxAfter;  // the reflection (0.6 of the speed) plus the kick, to the left
  } cases[] = {
      {"kicker at its centre kicks 6", SurfaceKicker, 408.0f, 409, 1.0f, BodyStepKicked, -(0.6f + 6.0f)},
      {"kicker 70 px away kicks 5.4", SurfaceKicker, 338.0f, 339, 1.0f, BodyStepKicked, -(0.6f + 5.4f)},
      {"bumper below speed 5 kicks 4", SurfaceBumper, 300.0f, 301, 1.0f, BodyStepKicked, -(0.6f + 4.0f)},
      {"bumper at speed 6 does not kick", SurfaceBumper, 300.0f, 306, 6.0f, BodyStepWall, -0.6f * 6.0f},
      {"plain wall", Wall, 300.0f, 301, 1.0f, BodyStepWall, -0.6f},
  };
  for (const Case& c : cases) {
    SetUp();
    Frictionless();
    PaintRect(c.wallX, 1700, 699, 1900, c.kind);
    BodyState& b = BallAt(c.startX, 1800.0f, c.speed, 0.0f);
    EXPECT_EQ(StepBodyPhysics(&b, 1.0f), c.result) << c.name;
    EXPECT_NEAR(b.vx, c.vxAfter, 2e-3f) << c.name;
    EXPECT_NEAR(b.vy, 0.0f, 2e-3f) << c.name;
  }
}

TEST_F(BodyStep, SlingGateKicksOnlyWhileItsSidesTimerRuns) {
  PaintRect(300, 1650, 340, 1780, SurfaceSlingGate);
  struct Case {
    u32 leftTimer;
    i32 result;
  } cases[] = {{5000, BodyStepKicked}, {0, BodyStepNothing}};
  for (const Case& c : cases) {
    SetUp();
    Frictionless();
    PaintRect(300, 1650, 340, 1780, SurfaceSlingGate);
    BonusTimers[LeftSlingTimer] = c.leftTimer;
    BonusTimers[RightSlingTimer] = 5000;
    BodyState& b = BallAt(297.5f, 1718.5f, 4.0f, 0.0f);
    EXPECT_EQ(StepBodyPhysics(&b, 1.0f), c.result) << "left timer " << c.leftTimer;
    if (c.leftTimer == 0) {
      EXPECT_FLOAT_EQ(b.vx, 4.0f) << "the gate lets the ball through untouched";
    } else {
      // Halved rebound, but never below REBOUNDSPEED x REBOUNDFORCEDECAY.
      EXPECT_LT(b.vx, -5.4f);
    }
  }
}

TEST_F(BodyStep, AFallingFlipperCatchesAFastBallFromAbove) {
  Frictionless();
  Flippers[0] = BuiltInFlipper(0);
  MakeFlipperMask(0, [](i32, i32, i32) -> u8 { return SurfaceFlipper; });
  Flippers[0].Phase = 14;
  Flippers[0].Pressed = 0;  // falling
  Flippers[0].MaxPhase = 28;
  BodyState& b = BallAt(450.5f, 1878.5f, 0.0f, 8.0f);
  EXPECT_EQ(StepBodyPhysics(&b, 1.0f), BodyStepFlipper);
  const f32 after = std::sqrt(b.vx * b.vx + b.vy * b.vy);
  EXPECT_LE(after, 0.02f * 8.0f) << "the catch damps the ball by BALLCATCHDECAY";
  FreeFlipperMasks();
}

TEST_F(BodyStep, AHardHitKnocksAFlipperHeldAtTheTopBack) {
  Frictionless();
  Flippers[0] = BuiltInFlipper(0);
  MakeFlipperMask(0, [](i32, i32, i32) -> u8 { return SurfaceFlipper; });
  Flippers[0].Phase = 28;
  Flippers[0].Pressed = 1;
  Flippers[0].MaxPhase = 28;  // up and not moving
  BodyState& b = BallAt(450.5f, 1870.5f, 0.0f, 15.0f);
  StepBodyPhysics(&b, 1.0f);
  EXPECT_EQ(Flippers[0].Phase, 27);
  EXPECT_EQ(Flippers[0].HoldTimer, 15) << "FLIPRETURNCOUNTER x the hold multiplier";
  FreeFlipperMasks();
}

TEST_F(BodyStep, AnInactiveBodyAndAZeroSpeedCapAreSafe) {
  BodyState& b = BallAt(100.5f, 100.5f, 3.0f, 0.0f);
  b.active = 0;
  EXPECT_EQ(StepBodyPhysics(&b, 1.0f), BodyStepNothing);
  EXPECT_EQ(b.x, 100.5f);
  // A shot body without a speed cap hitting a delaying wall: no division by zero.
  PaintRect(104, 0, 699, 2039, Wall);
  SurfaceTables.SURFACEDELAY[Wall] = 5;
  b.active = 1;
  b.maxSpeed = 0.0f;
  StepBodyPhysics(&b, 1.0f);
  EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.vx));
  EXPECT_GE(b.holdSteps, 0);
  EXPECT_LE(b.holdSteps, 5);
}

TEST_F(BodyStep, PlainWallContactsNeverAddEnergy) {
  // A ball bouncing in a closed box for a while: its energy (speed and height against the
  // reference line) never grows on a plain wall.
  PaintRect(0, 0, 699, 99, Wall);
  PaintRect(0, 300, 699, 2039, Wall);
  PaintRect(0, 0, 99, 2039, Wall);
  PaintRect(400, 0, 699, 2039, Wall);
  SurfaceTables.RANDOMMULT[SurfaceDefaultEntry] = 4;  // with a random spread of the normals
  BodyState& b = BallAt(250.5f, 200.5f, 7.0f, -5.0f);
  auto energy = [](const BodyState& s) { return 0.5f * (s.vx * s.vx + s.vy * s.vy) + s.planeG * (2000.0f - s.y); };
  for (i32 step = 0; step < 4000; ++step) {
    const f32 before = energy(b);
    const i32 result = StepBodyPhysics(&b, 1.0f);
    ASSERT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.vx) && std::isfinite(b.vy));
    ASSERT_NE(GetSurfaceAt(0, static_cast<i32>(b.x), static_cast<i32>(b.y)), Wall) << "step " << step;
    if (result == BodyStepWall) EXPECT_LE(energy(b), before + 1e-3f) << "step " << step;
  }
}

}  // namespace
