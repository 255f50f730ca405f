// Where a body step leaves the ball against the pixels of a wall: the contact point of a
// move that ends exactly inside a wall's corner, and a resting ball that rolls toward an edge
// with a pixel of floor in the way.
#include <gtest/gtest.h>

#include "TableTestKit.h"
#include "table/Ball.h"
#include "table/BodyPhysics.h"
#include "table/CollisionMap.h"
#include "table/TableElement.h"

namespace {

constexpr u8 Wall = 40;

class BodyContact : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTableState();
    CopyElementsFromTemplate();
    MakeSurfaceMap(300, 300, 0);
  }
  void TearDown() override { ResetTableState(); }
};

TEST_F(BodyContact, AMoveEndingJustInsideACornerStopsShortOfIt) {
  // A wall corner: blocked from column 200 and row 200 on. Moves down and to the left end
  // exactly on the corner's top row, where the marched points may round to the free side
  // and the point beyond the target lies left of the corner, free again.
  PaintRect(200, 200, 299, 299, Wall);
  u32 moves = 0;
  for (i32 i = 0; i < 90; ++i) {
    for (i32 j = 0; j < 40; ++j) {
      const f32 targetX = 200.0f + 0.001f * static_cast<f32>(i);
      const f32 fromX = targetX + 0.3f + 0.0007f * static_cast<f32>(j);
      const f32 fromY = 199.3f + 0.0011f * static_cast<f32>(j);
      f32 x1 = targetX;
      f32 y1 = 200.0f;
      f32 x2 = 0.0f;
      f32 y2 = 0.0f;
      FindContactPoint(0, fromX, fromY, &x1, &y1, &x2, &y2);
      ++moves;
      ASSERT_TRUE(IsPointFree(0, x1, y1)) << "from " << fromX << "," << fromY << " to " << targetX
                                          << ",200 stopped at " << x1 << "," << y1;
      ASSERT_FALSE(IsPointFree(0, x2, y2));
    }
  }
  EXPECT_EQ(moves, 3600u);
}

TEST_F(BodyContact, ARestingBallDoesNotRollIntoAPixelOfFloor) {
  // A level floor whose edge lies 12 pixels to the right, with a one-pixel bump on the way.
  PaintRect(0, 151, 117, 299, Wall);
  SetCell(106, 150, Wall);
  BodyState& b = Balls[0];
  b.active = 1;
  b.x = 105.9f;
  b.y = 150.5f;
  b.prevX = b.x;
  b.prevY = b.y;
  b.vx = b.vy = 0.0f;
  CurrentBody = 0;
  ASSERT_EQ(FindRollDirection(0, 105, 150), 1) << "the edge is within reach";
  StepBodyPhysics(&b, 1.0f);
  EXPECT_TRUE(IsPointFree(0, b.x, b.y)) << "ended at " << b.x << "," << b.y;
  EXPECT_LT(b.x, 106.0f);
  // Without the bump it rolls on toward the edge as before.
  SetCell(106, 150, 0);
  ResetRollDirectionCache();
  b.x = 105.9f;
  b.y = 150.5f;
  b.vx = b.vy = 0.0f;
  StepBodyPhysics(&b, 1.0f);
  EXPECT_NEAR(b.x, 106.1f, 1e-4f);
}

}  // namespace
