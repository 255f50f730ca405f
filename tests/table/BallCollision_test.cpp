// The balls against each other on small maps: the head-on exchange, the push of a resting
// pair, the calm of a pair in a corner, the squeezed ball, and the searches that separate
// balls left overlapping.
#include "table/BallCollision.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TableTestKit.h"
#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/Surface.h"

namespace {

constexpr u8 Wall = 40;

class BallPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTableState();
    MakeSurfaceMap(400, 400, 0);
    for (BodyState& b : Balls) b.active = 0;
  }
  void TearDown() override { ResetTableState(); }
};

TEST_F(BallPair, HeadOnBallsSwapTheirSpeedsPulledTowardTheMean) {
  SetMovingBall(0, 100.0f, 200.0f, 2.0f, 0.0f);
  SetMovingBall(1, 125.0f, 200.0f, -2.0f, 0.0f);
  EXPECT_EQ(CollideBalls(Balls), 1);
  EXPECT_NEAR(Balls[0].vx, -1.8f, 1e-5f);
  EXPECT_NEAR(Balls[1].vx, 1.8f, 1e-5f);
  EXPECT_NEAR(Balls[0].vy, 0.0f, 1e-5f);
  // Put back toward the contact and moved on: no longer overlapping.
  EXPECT_GE(DistanceSquared(Balls[0].x, Balls[0].y, Balls[1].x, Balls[1].y), 26.0f * 26.0f);
}

TEST_F(BallPair, TouchingBallsPushEachOtherApartBySideGravityAndFriction) {
  SetMovingBall(0, 100.0f, 200.0f);
  SetMovingBall(1, 126.1f, 200.0f);  // touching within the margin, not overlapping
  EXPECT_EQ(CollideBalls(Balls), 0);
  const f32 push = Balls[0].planeG + 3.0f * Balls[0].planeMu;  // 0.048 with the built-ins
  EXPECT_NEAR(Balls[0].pushX, -push, 1e-6f);
  EXPECT_NEAR(Balls[1].pushX, push, 1e-6f);
  EXPECT_NEAR(Balls[0].pushY, 0.0f, 1e-6f);
  EXPECT_NEAR(push, 0.048f, 1e-6f);
}

TEST_F(BallPair, APairRestingInACornerIsCalmedInsteadOfPushed) {
  PaintRect(0, 211, 399, 399, Wall);  // a floor just below both balls
  SetMovingBall(0, 100.0f, 210.0f, 0.5f, 0.0f);
  SetMovingBall(1, 126.05f, 210.0f, -0.05f, 0.0f);
  CollideBalls(Balls);
  EXPECT_NEAR(Balls[0].vx, 0.3f, 1e-6f) << "damped by 0.6";
  EXPECT_EQ(Balls[1].vx, 0.0f) << "below the rest threshold after the damping: stopped";
  EXPECT_EQ(Balls[0].pushX, 0.0f);
  EXPECT_EQ(Balls[1].pushX, 0.0f);
}

TEST_F(BallPair, ABallBetweenTwoOthersGetsNoPush) {
  SetMovingBall(0, 100.0f, 200.0f);
  SetMovingBall(1, 126.1f, 200.0f);
  SetMovingBall(2, 152.2f, 200.0f);
  EXPECT_EQ(IsBallSqueezed(Balls, 1), 1u);
  EXPECT_EQ(IsBallSqueezed(Balls, 0), 0u);
  CollideBalls(Balls);
  EXPECT_EQ(Balls[1].pushX, 0.0f);
  EXPECT_EQ(Balls[1].pushY, 0.0f);
  EXPECT_LT(Balls[0].pushX, 0.0f);
  EXPECT_GT(Balls[2].pushX, 0.0f);
}

TEST_F(BallPair, OverlappingBallsAreSeparatedOntoFreeCells) {
  // Two balls at rest on the same spot beside a wall: the search finds ball 1 a free cell
  // more than two radii away, never inside the wall.
  PaintRect(0, 0, 99, 399, Wall);
  SetMovingBall(0, 110.0f, 200.0f);
  SetMovingBall(1, 110.0f, 200.0f);
  CollideBalls(Balls);
  EXPECT_GT(DistanceSquared(Balls[0].x, Balls[0].y, Balls[1].x, Balls[1].y), 26.0f * 26.0f - 1.0f);
  for (const BodyState& b : Balls) {
    if (b.active) EXPECT_EQ(GetSurfaceAt(0, static_cast<i32>(b.x), static_cast<i32>(b.y)), 0);
  }
}

TEST_F(BallPair, PathAndSpotQueries) {
  PaintRect(200, 0, 210, 399, Wall);
  EXPECT_EQ(IsPathFree(0, 100.0f, 100.0f, 190.0f, 100.0f), 1u);
  EXPECT_EQ(IsPathFree(0, 100.0f, 100.0f, 250.0f, 100.0f), 0u);
  SetMovingBall(0, 100.0f, 100.0f);
  SetMovingBall(1, 300.0f, 100.0f);
  EXPECT_EQ(OverlapsOtherBall(Balls, 290.0f, 100.0f, 0), 1u);
  EXPECT_EQ(OverlapsOtherBall(Balls, 270.0f, 100.0f, 0), 0u);
  EXPECT_EQ(OverlapsOtherBall(Balls, 100.0f, 100.0f, 1), 1u);
  // A spot away from a ball: first one pixel right, left, below, above, then farther.
  BodyState body = Balls[0];
  EXPECT_EQ(FindSpotAwayFromBall(&body, 100.0f, 100.0f, 0.4f), 1u);
  EXPECT_EQ(body.x, 101.0f);
  EXPECT_EQ(body.prevX, 100.0f);
  body.x = 100.0f;
  EXPECT_EQ(FindSpotAwayFromBall(&body, 150.0f, 100.0f, 13.0f), 1u) << "its own cell is far enough";
  EXPECT_EQ(body.x, 100.0f);
}

}  // namespace
