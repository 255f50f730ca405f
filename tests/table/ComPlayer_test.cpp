// The computer's flipper player frame by frame: flips at balls settled in a flipper's zone
// (never at one on the pivot's axis), flicks at shots coming down low, the jitter of its
// clock, and the zone queries.
#include "enemies/Projectiles.h"
#include "table/ComPlayer.h"

#include <gtest/gtest.h>

#include <string>

#include "TableTestKit.h"
#include "core/Random.h"
#include "shell/FrameClock.h"
#include "shell/PlayerControls.h"
#include "table/Ball.h"
#include "table/Flipper.h"
#include "table/PhysicsConstants.h"

namespace {

class ComPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTableState();
    for (i32 i = 0; i < FlipperCount; ++i) Flippers[i] = BuiltInFlipper(i);
    for (ComPlayerState& p : ComPlayers) p = ComPlayerState{};
    for (Projectile& p : Projectiles) p = Projectile{};
    for (BodyState& b : Balls) b.active = 0;
    GameClock.FrameMs = 17;
    PhysicsConstants.AISHOTPRESSY = 1500;
  }
  void TearDown() override {
    for (Projectile& p : Projectiles) p = Projectile{};
    LeftFlipperHeld = RightFlipperHeld = 0;
    ResetTableState();
  }

  // Runs frames; returns the frames at which the left button was held.
  static i32 HeldFrames(i32 frames, u32* held) {
    i32 count = 0;
    for (i32 f = 0; f < frames; ++f) {
      ComFlipperTick(0);
      if (*held) ++count;
    }
    return count;
  }
};

TEST_F(ComPlayerTest, ABallOnThePivotAxisIsNeverFlippedAtUntilItRollsAside) {
  Balls[0].active = 1;
  Balls[0].x = 428.0f + 10.0f;  // within AIMINAXISDIST of flipper 0's pivot
  Balls[0].y = 1900.0f;
  EXPECT_EQ(HeldFrames(200, &LeftFlipperHeld), 0);
  EXPECT_GT(Flippers[0].ComWaitMs, static_cast<u32>(PhysicsConstants.AIBEFORESHOTTIME));
  Balls[0].x = 470.0f;
  ComFlipperTick(0);  // the wait has long run out: the sequence starts at once
  EXPECT_EQ(Flippers[0].ComWaitMs, 0u);
  ComFlipperTick(0);
  EXPECT_EQ(LeftFlipperHeld, 1u);
  EXPECT_EQ(RightFlipperHeld, 0u);
  // About 0.5 s held, then 0.5 s released, then a new wait.
  const i32 held = 1 + HeldFrames(60, &LeftFlipperHeld);
  EXPECT_GE(held, 500 / 21);
  EXPECT_LE(held, 500 / 17 + 1);
}

TEST_F(ComPlayerTest, AShotAimedAtAnUpperFlipperFlicksItsSide) {
  Projectiles[7].active = 1;
  Projectiles[7].side = 2;
  Projectiles[7].y = 1600.0f;
  ComFlipperTick(0);  // the sequence starts
  EXPECT_EQ(ComPlayers[0].ActiveLeft, 1u);
  EXPECT_EQ(ComPlayers[0].TargetShotLeft, 7u);
  ComFlipperTick(0);
  EXPECT_EQ(LeftFlipperHeld, 1u) << "press 1 of the flick";
  // 50 ms press, 50 ms release, 50 ms press, 50 ms release: then done.
  std::string tape;
  for (i32 f = 0; f < 14; ++f) {
    ComFlipperTick(0);
    tape += LeftFlipperHeld ? 'H' : '.';
  }
  EXPECT_NE(tape.find(".H"), std::string::npos) << tape << ": a second press";
  // A shot that is gone ends its sequence.
  ComPlayers[0] = ComPlayerState{};
  ComFlipperTick(0);
  Projectiles[7].active = 0;
  ComFlipperTick(0);
  EXPECT_EQ(ComPlayers[0].ActiveLeft, 0u);
  EXPECT_EQ(LeftFlipperHeld, 0u);
}

TEST_F(ComPlayerTest, AShotIsIgnoredWhileTheSideRunsABallSequence) {
  Balls[0].active = 1;
  Balls[0].x = 470.0f;
  Balls[0].y = 1900.0f;
  Flippers[0].ComWaitMs = 10000;
  ComFlipperTick(0);
  ASSERT_EQ(ComPlayers[0].ActiveLeft, 1u);
  Balls[0].active = 0;
  Projectiles[3].active = 1;
  Projectiles[3].side = 0;
  Projectiles[3].y = 1700.0f;
  for (i32 f = 0; f < 20; ++f) {
    ComFlipperTick(0);
    EXPECT_GE(ComPlayers[0].TargetShotLeft, 50u) << "frame " << f;
  }
  // Once the ball sequence has ended, the shot is answered.
  for (i32 f = 0; f < 80 && ComPlayers[0].TargetShotLeft >= 50u; ++f) ComFlipperTick(0);
  EXPECT_EQ(ComPlayers[0].TargetShotLeft, 3u);
  EXPECT_EQ(ComPlayers[1].ActiveLeft, 0u) << "player 1 is never driven by the frame step";
}

TEST_F(ComPlayerTest, TheJitterStretchesTheClockByUpToAIRANDOMKPercent) {
  RandomState = 5;
  PhysicsConstants.AIRANDOMK = 0;
  for (i32 i = 0; i < 50; ++i) EXPECT_EQ(JitterDelay(17), 17u);
  PhysicsConstants.AIRANDOMK = 20;
  u32 most = 0;
  for (i32 i = 0; i < 500; ++i) {
    const u32 t = JitterDelay(100);
    EXPECT_GE(t, 100u);
    EXPECT_LT(t, 120u);
    most = t > most ? t : most;
  }
  EXPECT_GT(most, 110u);
  // A huge step and factor do not overflow.
  PhysicsConstants.AIRANDOMK = 2000000000;
  EXPECT_GE(JitterDelay(4000000000u), 4000000000u);
}

TEST_F(ComPlayerTest, FlipperZones) {
  struct Case {
    f32 x, y;
    i32 at, near;
  } cases[] = {
      {404.0f, 1884.0f, 0, 0},   {509.9f, 1983.9f, 0, 0}, {510.0f, 1900.0f, -1, 0},
      {400.0f, 1864.0f, -1, 0},  {399.0f, 1900.0f, -1, -1}, {600.0f, 1900.0f, 1, 1},
      {300.0f, 1700.0f, 2, 2},   {700.0f, 1700.0f, 3, 3},  {300.0f, -1700.0f, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFlipperZoneAt(c.x, c.y), c.at) << c.x << "," << c.y;
    EXPECT_EQ(FindFlipperZoneNear(c.x, c.y), c.near) << c.x << "," << c.y;
  }
}

}  // namespace
