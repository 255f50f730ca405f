// Nudging as the player's three nudge controls drive it, frame by frame: the kicks of the
// balls against a wall on the nudge's side, the table offset's run out and back, and the
// screen shake it gives with the Display Nudge option.
#include "table/Nudge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TableTestKit.h"
#include "graphics/FrameComposition.h"
#include "shell/FrameClock.h"
#include "shell/PlayerControls.h"
#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"
#include "ui/SaveData.h"

namespace {

constexpr u8 Wall = 40;

class NudgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTableState();
    MakeSurfaceMap(400, 2000, 0);
    PaintRect(0, 0, 99, 1999, Wall);  // a wall on the left
    TableNudgeState = TableNudgeStateRecord{};
    NudgeLeftHeld = NudgeRightHeld = NudgeUpHeld = 0;
    GameSettings[SettingDisplayNudge] = 1;
    GameClock.FrameDeltaMs = 10.0;
    PhysicsConstants.NUDGESPEED = 0.1f;
    PhysicsConstants.MAXNUDGEDISTANCE = 2000.0f;
    PhysicsConstants.NUDGEMULTI = 1.0f;
    for (BodyState& b : Balls) b.active = 0;
  }
  void TearDown() override {
    NudgeLeftHeld = NudgeRightHeld = NudgeUpHeld = 0;
    ResetTableState();
  }

  static BodyState& Place(i32 i, f32 x, f32 y) {
    BodyState& b = Balls[i];
    b.active = 1;
    b.x = x;
    b.y = y;
    b.vx = b.vy = 0.0f;
    return b;
  }
};

TEST_F(NudgeTest, TheKickFallsOffWithHeightAboveTheBottomEdge) {
  struct Case {
    f32 y;
    f32 force;
  } cases[] = {{2000.0f, 0.1f}, {1000.0f, 0.05f}, {0.0f, 0.0f}, {1500.5f, 0.075f}};
  for (const Case& c : cases) {
    Place(0, 200.0f, c.y);
    EXPECT_NEAR(ComputeNudgeForce(0, 0), c.force, 1e-5f) << "y " << c.y;
  }
  Balls[0].holdSteps = 3;
  Balls[0].y = 1900.0f;
  EXPECT_EQ(ComputeNudgeForce(0, 0), 0.0f) << "a ball waiting on a delaying surface";
  EXPECT_EQ(ComputeNudgeForce(0, 7), 0.0f) << "no such ball";
}

TEST_F(NudgeTest, ANudgeKicksOnlyBallsAgainstAWallOnItsSideOncePerPress) {
  BodyState& nearWall = Place(0, 102.0f, 1000.0f);  // 2 pixels right of the wall
  BodyState& open = Place(1, 250.0f, 1000.0f);
  NudgeLeftHeld = 1;
  UpdateNudge();
  EXPECT_NEAR(nearWall.vx, 0.05f, 1e-5f);
  EXPECT_EQ(open.vx, 0.0f) << "a ball in the open gets no kick";
  for (i32 frame = 0; frame < 5; ++frame) UpdateNudge();  // held: nothing more
  EXPECT_NEAR(nearWall.vx, 0.05f, 1e-5f);
  NudgeLeftHeld = 0;
  UpdateNudge();
  NudgeLeftHeld = 1;
  UpdateNudge();
  EXPECT_NEAR(nearWall.vx, 0.10f, 1e-5f) << "pressed again";
  // From the right the same ball has no wall on that side.
  NudgeLeftHeld = 0;
  NudgeRightHeld = 1;
  UpdateNudge();
  EXPECT_NEAR(nearWall.vx, 0.10f, 1e-5f);
  // A waiting ball is not kicked.
  NudgeRightHeld = 0;
  NudgeLeftHeld = 0;
  UpdateNudge();
  nearWall.holdSteps = 2;
  NudgeLeftHeld = 1;
  UpdateNudge();
  EXPECT_NEAR(nearWall.vx, 0.10f, 1e-5f);
}

TEST_F(NudgeTest, TheOffsetRunsOutToItsLimitAndSpringsBackWhileTheShakeStaysWithinFour) {
  GameClock.FrameDeltaMs = 1.0;
  NudgeLeftHeld = 1;
  f32 most = 0.0f;
  i32 shakeMost = 0;
  i32 frames = 0;
  do {
    UpdateNudge();
    most = std::max(most, TableNudgeState.offsetX);
    shakeMost = std::max(shakeMost, std::abs(ScreenShakeOffset.dx));
    ++frames;
  } while ((TableNudgeState.offsetX != 0.0f || TableNudgeState.speedX != 0.0f) && frames < 1000);
  EXPECT_FLOAT_EQ(most, NudgeLimit);
  EXPECT_EQ(shakeMost, NudgeShakeLimit);
  EXPECT_EQ(TableNudgeState.offsetX, 0.0f);
  EXPECT_EQ(ScreenShakeOffset.dx, 0);
  // About 18 ms out and 43 ms back.
  EXPECT_GE(frames, 55);
  EXPECT_LE(frames, 70);
  // With Display Nudge off the offsets still run but the picture never shakes.
  GameSettings[SettingDisplayNudge] = 0;
  NudgeLeftHeld = 0;
  UpdateNudge();
  NudgeUpHeld = 1;
  for (i32 f = 0; f < 10; ++f) {
    UpdateNudge();
    EXPECT_EQ(ScreenShakeOffset.dy, 0);
  }
  EXPECT_NE(TableNudgeState.offsetY, 0.0f);
}

TEST_F(NudgeTest, TheSilentKickFromBelowLiftsBallsOnAFloor) {
  PaintRect(100, 1990, 399, 1999, Wall);
  BodyState& onFloor = Place(0, 200.0f, 1987.0f);
  BodyState& inAir = Place(1, 300.0f, 1500.0f);
  NudgeUpAll();
  EXPECT_LT(onFloor.vy, 0.0f);
  EXPECT_NEAR(onFloor.vy, -ComputeNudgeForce(0, 0), 1e-6f);
  EXPECT_EQ(inAir.vy, 0.0f);
  EXPECT_FLOAT_EQ(TableNudgeState.speedY, 0.3f);
  EXPECT_EQ(TableNudgeState.offsetY, 0.0f) << "no jolt";
}

}  // namespace
