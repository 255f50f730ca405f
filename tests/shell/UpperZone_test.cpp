#include "shell/FrameStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

BodyState BallAt(f32 y, i32 carryFlipper) {
  BodyState ball{};
  ball.x = 312.5f;
  ball.y = y;
  ball.z = 7.25f;
  ball.prevX = 311.0f;
  ball.prevY = y + 1.5f;
  ball.vx = 0.75f;
  ball.vy = -2.125f;
  ball.catchX = 40.0f;
  ball.catchY = -80.5f;
  ball.carryFlipper = carryFlipper;
  ball.active = 1;
  return ball;
}

TEST(UpperZone, EnteringNegatesTheVerticalFieldsAndMovesTheFlipper) {
  struct Case {
    i32 carry;
    i32 mirroredCarry;
  };
  const Case cases[] = {{-1, -1}, {0, 6}, {3, 9}, {5, 11}, {6, 0}, {11, 5}, {12, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carry);
    const BodyState real = BallAt(-120.0f, c.carry);
    BodyState ball = real;
    const i32 shift = EnterUpperZone(&ball);
    EXPECT_EQ(ball.y, 120.0f);
    EXPECT_EQ(ball.prevY, -real.prevY);
    EXPECT_EQ(ball.vy, -real.vy);
    EXPECT_EQ(ball.catchY, -real.catchY);
    EXPECT_EQ(ball.carryFlipper, c.mirroredCarry);
    EXPECT_EQ(ball.x, real.x);
    EXPECT_EQ(ball.prevX, real.prevX);
    EXPECT_EQ(ball.vx, real.vx);
    EXPECT_EQ(ball.catchX, real.catchX);
    EXPECT_EQ(ball.z, real.z);

    LeaveUpperZone(&ball, shift);
    EXPECT_EQ(std::memcmp(&ball, &real, sizeof ball), 0) << "undone bit for bit";
  }
}

// What a step might do to a mirrored ball: move it, change its speed, drop its flipper.
void FakeStep(BodyState* ball, std::mt19937* random) {
  std::uniform_real_distribution<f32> d(-3.0f, 3.0f);
  ball->prevY = ball->y;
  ball->y += ball->vy;
  ball->x += ball->vx;
  ball->vy += d(*random);
  ball->vx += d(*random);
  if ((*random)() % 7 == 0) ball->carryFlipper = -1;
}

TEST(UpperZone, TheUndoGivesRealCoordinatesAfterEachStep) {
  // The same steps on a mirrored ball and, directly, on its mirror image must agree once
  // the transform is undone: the ball always holds real coordinates between steps.
  std::mt19937 random(12);
  const f32 edgeValues[] = {0.0f, -0.0f, -1e-30f, std::numeric_limits<f32>::denorm_min(), -4000.0f};
  for (int trial = 0; trial < 500; ++trial) {
    std::uniform_real_distribution<f32> y(-2000.0f, -0.001f);
    BodyState ball = BallAt(trial < 5 ? edgeValues[trial] : y(random), static_cast<i32>(random() % 13) - 1);
    BodyState image = ball;
    image.y = -image.y;
    image.prevY = -image.prevY;
    image.vy = -image.vy;
    image.catchY = -image.catchY;
    const i32 before = ball.carryFlipper;

    std::mt19937 a(trial), b(trial);
    const i32 shift = EnterUpperZone(&ball);
    EXPECT_EQ(std::memcmp(&ball.y, &image.y, sizeof(f32)), 0);
    FakeStep(&ball, &a);
    LeaveUpperZone(&ball, shift);

    BodyState expected = image;
    expected.carryFlipper = ball.carryFlipper;  // compared below
    FakeStep(&expected, &b);
    EXPECT_EQ(ball.y, -expected.y);
    EXPECT_EQ(ball.prevY, -expected.prevY);
    EXPECT_EQ(ball.vy, -expected.vy);
    EXPECT_EQ(ball.catchY, -expected.catchY);
    EXPECT_EQ(ball.x, expected.x);
    EXPECT_TRUE(ball.carryFlipper == before || ball.carryFlipper == -1) << ball.carryFlipper;
  }
}

TEST(UpperZone, BlendMovesOnlyXAndYOfBallsThatWereActive) {
  BodyState before[3]{};
  BodyState balls[3]{};
  for (int i = 0; i < 3; ++i) {
    before[i] = BallAt(100.0f + i, -1);
    balls[i] = before[i];
    balls[i].x = before[i].x + 10.0f;
    balls[i].y = before[i].y - 20.0f;
    balls[i].vx = 9.0f;
  }
  before[2].active = 0;  // launched during the last sub-step: drawn where it is
  BodyState blended[3];
  std::memcpy(blended, balls, sizeof balls);
  BlendBallPositions(blended, before, 3, 0.25f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(blended[i].x, before[i].x + 2.5f);
    EXPECT_FLOAT_EQ(blended[i].y, before[i].y - 5.0f);
    BodyState rest = blended[i];
    rest.x = balls[i].x;
    rest.y = balls[i].y;
    EXPECT_EQ(std::memcmp(&rest, &balls[i], sizeof rest), 0);
  }
  EXPECT_EQ(std::memcmp(&blended[2], &balls[2], sizeof balls[2]), 0);

  BlendBallPositions(blended, before, 3, 1.0f);
  EXPECT_EQ(blended[0].x, before[0].x + 2.5f) << "the weight applies to what it is given";
  std::memcpy(blended, balls, sizeof balls);
  BlendBallPositions(blended, before, 3, 0.0f);
  EXPECT_EQ(blended[1].x, before[1].x);
  EXPECT_EQ(blended[1].y, before[1].y);
}

}  // namespace
