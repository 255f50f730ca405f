// The balls: their records at program start, making, placing and launching them, the view
// mapping, the ball frame by depth and the trail and texture of the ball sprites.
#include "table/Ball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "TableTestKit.h"
#include "core/Random.h"
#include "graphics/BallSprite.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "shell/UiScreenFlags.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"

namespace {

// Runs first in this program: the records as the program starts.
TEST(BallRecords, NoBodyStartsCarriedByAFlipper) {
  for (const BodyState& b : Balls) EXPECT_EQ(b.carryFlipper, -1);
  for (const BodyState& b : ProjectileBodies) EXPECT_EQ(b.carryFlipper, -1);
  EXPECT_EQ(LastFlipperIndex, -1);
}

TEST(BallRecords, InitPlaceAndResetTouchOnlyTheirFields) {
  BodyState b = UncarriedBody();
  b.kind = 12;
  b.carryFlipper = 2;
  b.vx = 5.0f;
  b.fireballMs = 900;
  b.spinSpeed = 1.0f;
  InitBody(&b);
  EXPECT_EQ(b.kind, 12) << "kept";
  EXPECT_EQ(b.carryFlipper, 2) << "kept";
  EXPECT_EQ(b.vx, 0.0f);
  EXPECT_EQ(b.prevX, -1.0f);
  EXPECT_EQ(b.maxSpeed, 20.0f);
  EXPECT_EQ(b.radius, 13);
  EXPECT_EQ(b.planeMu, 0.006f);
  EXPECT_EQ(b.planeG, 0.03f);
  EXPECT_NEAR(b.flatTolerance, 10.0 * 3.14159265 / 180.0, 1e-7);
  EXPECT_EQ(b.active, 1);
  EXPECT_EQ(b.fireballMs, 0u);
  EXPECT_EQ(b.spinSpeed, 0.0f);

  b.vx = 2.5f;
  b.rolling = 1;
  b.z = 4.0f;
  PlaceBall(&b, 300, 400);
  EXPECT_EQ(b.x, 300.0f);
  EXPECT_EQ(b.prevY, 400.0f);
  EXPECT_EQ(b.vx, 2.5f) << "the velocity stays";
  EXPECT_EQ(b.rolling, 0);
  EXPECT_EQ(b.z, 0.0f);

  ResetTableState();
  EXPECT_EQ(Balls[0].active, 1);
  EXPECT_EQ(Balls[1].active, 0);
  EXPECT_EQ(Balls[2].active, 0);
}

TEST(LaunchBall, StartsFromEitherLauncherWithTwoDrawsXFirst) {
  ResetTableState();
  PhysicsConstants.BALLSTARTDX = -1.0f;
  PhysicsConstants.BALLSTARTDY = -12.0f;
  PhysicsConstants.BALLSTARTDXRAND = 0.5f;
  PhysicsConstants.BALLSTARTDYRAND = 3.0f;
  struct Case {
    i32 side, ball;
    f32 x;
  } cases[] = {{1, 1, 277.0f}, {0, 0, 748.0f}, {5, 2, 277.0f}};
  for (const Case& c : cases) {
    RandomState = 12345u + static_cast<u32>(c.ball);
    const u32 seed = RandomState;
    const f32 dx = -1.0f + PickRandomSigned(0.5f);
    const f32 dy = -12.0f + PickRandomSigned(3.0f);
    const u32 after = RandomState;
    RandomState = seed;
    Balls[c.ball].active = 0;
    Balls[c.ball].rolling = 1;
    LaunchBall(c.side, c.ball);
    const BodyState& b = Balls[c.ball];
    EXPECT_EQ(b.x, c.x);
    EXPECT_EQ(b.y, 2030.0f);
    EXPECT_EQ(b.kind, 23);
    EXPECT_EQ(b.launchLane, 1);
    EXPECT_EQ(b.active, 1);
    EXPECT_EQ(b.rolling, 0);
    EXPECT_EQ(b.vx, dx);
    EXPECT_EQ(b.vy, dy);
    EXPECT_EQ(RandomState, after) << "two draws";
  }
  // Balls that do not exist are refused and draw nothing.
  const u32 seed = RandomState;
  BodyState before[BallCount];
  std::memcpy(before, Balls, sizeof before);
  for (i32 ball : {3, -1, 1000}) LaunchBall(0, ball);
  EXPECT_EQ(std::memcmp(before, Balls, sizeof before), 0);
  EXPECT_EQ(RandomState, seed);
  ResetTableState();
}

TEST(ViewMapping, TableCornersMapToTheViewCorners) {
  f32 out[3];
  ProjectTablePoint(24.0f, 31.0f, 0.0f, out);
  EXPECT_FLOAT_EQ(out[0], -906.215f);
  EXPECT_FLOAT_EQ(out[1], 3034.822f);
  EXPECT_FLOAT_EQ(out[2], 20.0f);
  ProjectTablePoint(933.0f, 1961.0f, 0.0f, out);
  EXPECT_NEAR(out[0], 788.68f, 1e-3);
  EXPECT_NEAR(out[1], -566.636f, 1e-3);
  ProjectTablePoint(478.5f, 996.0f, 7.0f, out);
  EXPECT_NEAR(out[0], (-906.215f + 788.68f) / 2, 1e-3) << "linear between the corners";
  EXPECT_FLOAT_EQ(out[2], 27.0f);
}

TEST(BallFrames, SizeByViewDepthWithinTheFrames) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  struct Case {
    f32 viewY;
    i32 frame;
  } cases[] = {
      {2947.448f, 0}, {-573.885f, 48}, {1e30f, 0}, {-1e30f, 49}, {nan, 49}, {1186.78f, 24},
  };
  for (const Case& c : cases) EXPECT_EQ(BallFrameForViewY(c.viewY), c.frame) << c.viewY;
}

TEST(BallFrames, TrailIntervalBySpeed) {
  struct Case {
    f32 speed;
    u32 ms;
  } cases[] = {{0.0f, 150}, {0.99f, 150}, {1.0f, 60}, {4.99f, 60}, {5.0f, 20}, {40.0f, 20}};
  for (const Case& c : cases) EXPECT_EQ(BallTrailIntervalMs(c.speed), c.ms) << c.speed;
}

class BallSprites : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTableState();
    MakeBallSprite();
    MainMenuShown = 0;
    GameClock = FrameClock{};
    for (u32& t : LastTrailMs) t = 0;
  }
  void TearDown() override {
    FreeBallSprite();
    ResetTableState();
  }
};

TEST_F(BallSprites, TrailEffectsFollowTheSpeedClassUnsignedAcrossTheClockWrap) {
  Balls[0].x = 500.0f, Balls[0].y = 1000.0f;
  Balls[0].vx = 4.0f, Balls[0].vy = 2.0f;  // class 0: every 20 ms
  struct Step {
    u32 now;
    u32 lastAfter;
  } steps[] = {{20, 0}, {21, 21}, {41, 21}, {42, 42}, {0xFFFFFFF0u, 0xFFFFFFF0u}, {3, 0xFFFFFFF0u}, {5, 5}};
  for (const Step& s : steps) {
    GameClock.GameTimeMs = s.now;
    UpdateBallSprites();
    EXPECT_EQ(LastTrailMs[0], s.lastAfter) << "at " << s.now;
  }
  Balls[0].vx = 0.2f, Balls[0].vy = 0.3f;  // class 2: every 150 ms
  GameClock.GameTimeMs = 5 + 150;
  UpdateBallSprites();
  EXPECT_EQ(LastTrailMs[0], 5u);
  GameClock.GameTimeMs = 5 + 151;
  UpdateBallSprites();
  EXPECT_EQ(LastTrailMs[0], 156u);
  EXPECT_EQ(LastTrailMs[1], 0u) << "inactive balls leave no trail";
}

TEST_F(BallSprites, FrameTextureAndHiding) {
  BallRowExtents[0] = 5;
  BallRowExtents[48] = 30;
  Balls[0].x = 500.0f, Balls[0].y = 31.0f;  // the top of the table: the smallest frame
  Balls[0].fireballMs = 10;
  Balls[0].pose.u = 3.5f;
  Balls[2].active = 1;
  Balls[2].x = 500.0f, Balls[2].y = 1961.0f;
  UpdateBallSprites();
  EXPECT_EQ(SpriteInstances[0].frame, 0);
  EXPECT_EQ(SpriteInstances[0].ballPose.slot, 1) << "the fireball's map";
  EXPECT_EQ(SpriteInstances[0].ballPose.radius, 13);
  EXPECT_EQ(SpriteInstances[0].ballPose.u, 3.5f);
  EXPECT_EQ(SpriteInstances[2].frame, 48);
  EXPECT_EQ(SpriteInstances[2].ballPose.slot, 0);
  EXPECT_EQ(SpriteInstances[2].ballPose.radius, 38);

  ParkBallSprites();
  for (i32 i = 0; i < BallCount; ++i) EXPECT_EQ(SpriteInstances[i].depth, -15500) << i;
  SpriteInstances[1].depth = 5;
  UpdateBallSprites();
  EXPECT_EQ(SpriteInstances[1].depth, -1) << "an inactive ball is hidden";

  MainMenuShown = 1;
  Balls[0].y = 1961.0f;
  UpdateBallSprites();
  EXPECT_EQ(SpriteInstances[0].frame, 0) << "nothing under the main menu";
  MainMenuShown = 0;
}

}  // namespace
