// The generated table in play on the headless harness: launches from both launchers, and
// balls rolling up the guides to the upper flippers, on the data set's surface map, flipper
// masks and constants, with the guides taken from the table's layout source.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "DataSetTestKit.h"
#include "TableModel.h"
#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/CollisionMap.h"
#include "table/TableHarness.h"

namespace {

u32 Lcg(u32* s) {
  *s = *s * 1664525u + 1013904223u;
  return *s >> 8;
}

// The generated table loaded into the headless harness, with ball 0 as the table leaves it.
class TableInPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    char message[256] = "";
    ASSERT_EQ(LoadHarnessTable(GameArchivePath().c_str(), message, sizeof message), 1) << message;
    fresh_ = Balls[0];
    fresh_.holdSteps = 0;
    fresh_.carryFlipper = -1;
    fresh_.pushX = fresh_.pushY = 0.0f;
    SeedHarnessRandom(1);
  }
  void TearDown() override { FreeHarnessTable(); }
  // Ball 0 alone in play, the others out.
  BodyState& OnlyBall() {
    Balls[0] = fresh_;
    Balls[1].active = 0;
    Balls[2].active = 0;
    return Balls[0];
  }
  BodyState fresh_{};
};

// A launch leaves its lane within 3 s and flies on into the pop bumpers without leaving
// the table: the lane's rails keep its speed.
TEST_F(TableInPlay, ALaunchLeavesItsLaneAndFliesIntoTheBumpers) {
  const i32 steps = static_cast<i32>(std::ceil(3000.0 / HarnessSubStepMs));
  i32 high = 0;
  const i32 launches = 40;
  for (i32 n = 0; n < launches; ++n) {
    const i32 side = n % 2;  // 0 the right launcher, 1 the left
    BodyState& b = OnlyBall();
    LaunchBall(side, 0);
    i32 cleared = -1;
    f32 apex = b.y;  // the highest point of the flight, before the ball first turns down
    bool falling = false;
    for (i32 k = 1; k <= steps; ++k) {
      RunHarnessSubStep(0, 0);
      if (cleared < 0 && !b.launchLane) cleared = k;
      ASSERT_GE(b.y, 0.0f) << "launch " << n << " left the table at the far end";
      ASSERT_TRUE(b.x > 20.0f && b.x < 1004.0f) << "launch " << n << " at " << b.x;
      falling = falling || (k > 10 && b.vy > 0.05f);
      if (!falling && b.y < apex) apex = b.y;
    }
    EXPECT_GT(cleared, 0) << "launch " << n << " still in its lane after 3 s";
    if (apex < 900.0f) ++high;
  }
  EXPECT_GE(high, launches * 9 / 10);
}

// A ball rolling slowly up either guide to the upper flippers turns and rolls back down:
// it never settles on a pixel corner of the guide.
TEST_F(TableInPlay, ABallRollingUpAGuideRollsBackDown) {
  datagen::TableLayout layout;
  std::string error;
  ASSERT_EQ(datagen::LoadTableLayout(datagen::TableLayoutPath(), &layout, &error), 1) << error;
  u32 seed = 7;
  i32 rolls = 0;
  for (const datagen::TableShape& g : layout.shapes) {
    if (g.type != datagen::ShapeType::Rail || g.kind != 15) continue;
    for (size_t i = 1; i < g.points.size(); ++i) {
      // a the stretch's upper end, c its lower one.
      datagen::Point a = g.points[i - 1];
      datagen::Point c = g.points[i];
      if (a.y > c.y) std::swap(a, c);
      f32 ux = a.x - c.x;  // uphill
      f32 uy = a.y - c.y;
      const f32 len = std::sqrt(ux * ux + uy * uy);
      ASSERT_GT(len, 20.0f);
      ux /= len;
      uy /= len;
      // The ball's side of the guide: the normal pointing up.
      f32 nx = -uy;
      f32 ny = ux;
      if (ny > 0.0f) {
        nx = -nx;
        ny = -ny;
      }
      for (i32 t = 0; t < 40; ++t) {
        const f32 along = 0.1f + 0.8f * static_cast<f32>(Lcg(&seed) % 1000) / 1000.0f;
        f32 x = c.x + (a.x - c.x) * along + nx * (g.bevel + datagen::BallRadius + 0.3f);
        f32 y = c.y + (a.y - c.y) * along + ny * (g.bevel + datagen::BallRadius + 0.3f);
        for (i32 k = 0; k < 20 && !IsPointFree(0, x, y); ++k) {
          x += nx * 0.25f;
          y += ny * 0.25f;
        }
        ASSERT_EQ(IsPointFree(0, x, y), 1) << x << "," << y;
        const f32 speed = 0.3f + 2.5f * static_cast<f32>(Lcg(&seed) % 1000) / 1000.0f;
        BodyState& b = OnlyBall();
        b.active = 1;
        b.launchLane = 0;
        b.x = x;
        b.y = y;
        b.vx = ux * speed;
        b.vy = uy * speed;
        b.prevX = x - b.vx;
        b.prevY = y - b.vy;
        b.rolling = 1;
        bool down = false;
        for (i32 k = 0; k < 400 && !down; ++k) {
          RunHarnessSubStep(0, 0);
          down = b.y > y + 10.0f;
        }
        EXPECT_TRUE(down) << "from " << x << "," << y << " up at " << speed << " still at " << b.x << "," << b.y;
        ++rolls;
      }
    }
  }
  EXPECT_GE(rolls, 4 * 40) << "both guides, each in two stretches";
}


}  // namespace
