// The ramp mask painted from type-18 defenders, on a mask of the surface map's size.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "EnemyTestKit.h"
#include "enemies/RampMask.h"
#include "enemies/UnitTypes.h"
#include "table/GameState.h"
#include "table/Surface.h"

using namespace enemy_test;

namespace {

class Ramp : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEnemies();
    pixels_.assign(1024 * 2048, 0);
    RampMask = ScreenPicture{1024, 2048, 1024 * 2048, pixels_.data()};
    SurfaceMap = ScreenPicture{1024, 2048, 1024 * 2048, nullptr};
  }
  void TearDown() override { RampMask = ScreenPicture{}; SurfaceMap = ScreenPicture{}; }
  void AddDefender(i32 index, f32 x, f32 y) {
    Units[index].inUse = 1;
    Units[index].state = UnitIdle;
    Units[index].type = TypeRampDefender;
    Units[index].x = x;
    Units[index].y = y;
  }
  u8 At(i32 x, i32 y) const { return pixels_[static_cast<size_t>(y) * 1024 + x]; }
  // The painted columns of a row, as {first, last}, or {-1, -1} for none.
  std::pair<i32, i32> Span(i32 y) const {
    i32 first = -1, last = -1;
    for (i32 x = 0; x < 1024; ++x) {
      if (At(x, y) == RampSurfaceKind) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return {first, last};
  }
  std::vector<u8> pixels_;
};

TEST_F(Ramp, OneDefenderPaintsItsDisc) {
  DrawRampMask();
  EXPECT_EQ(Span(600), std::make_pair(-1, -1));  // nobody: nothing
  AddDefender(0, 500.0f, 600.0f);
  DrawRampMask();
  EXPECT_EQ(Span(600), std::make_pair(470, 529));
  EXPECT_EQ(Span(571), std::make_pair(492, 507));
  EXPECT_EQ(Span(629), std::make_pair(492, 507));
  EXPECT_EQ(Span(570), std::make_pair(-1, -1));
  EXPECT_EQ(Span(630), std::make_pair(-1, -1));
  // A destroyed defender leaves the mask empty at the next repaint.
  Units[0].state = UnitDestroyed;
  DrawRampMask();
  EXPECT_EQ(Span(600), std::make_pair(-1, -1));
}

TEST_F(Ramp, DefendersCloserThan80PixelsAreJoined) {
  struct Case {
    f32 gap;
    bool joined;
  };
  for (const Case c : {Case{79.0f, true}, Case{80.0f, false}}) {
    SCOPED_TRACE(c.gap);
    ResetEnemies();
    AddDefender(0, 300.0f, 600.0f);
    AddDefender(1, 300.0f + c.gap, 600.0f);
    DrawRampMask();
    // Between the two discs, above their rims, only a link paints.
    EXPECT_EQ(At(340, 575) == RampSurfaceKind, c.joined);
    EXPECT_EQ(At(300, 600), RampSurfaceKind);
  }
  // A link needs the mask to be the surface map's size.
  ResetEnemies();
  SurfaceMap.width = 512;
  AddDefender(0, 300.0f, 600.0f);
  AddDefender(1, 379.0f, 600.0f);
  DrawRampMask();
  EXPECT_NE(At(340, 575), RampSurfaceKind);
}

TEST_F(Ramp, DiscsAreClippedAtTheEdgesAndFarOnesSkipped) {
  AddDefender(0, 10.0f, 600.0f);
  AddDefender(1, 1020.0f, 900.0f);
  AddDefender(2, 500.0f, 2040.0f);
  AddDefender(3, -5000.0f, 1200.0f);
  AddDefender(4, NAN, INFINITY);
  DrawRampMask();
  EXPECT_EQ(Span(600), std::make_pair(0, 39));
  EXPECT_EQ(Span(900), std::make_pair(990, 1023));
  EXPECT_EQ(Span(2047), std::make_pair(470, 529));
  EXPECT_EQ(Span(1200), std::make_pair(-1, -1));
  // Spans beyond the row, or of no length, change nothing.
  FillMaskSpan(&RampMask, INT_MAX - 5, 100, 10, 7);
  FillMaskSpan(&RampMask, INT_MIN, 50, 10, 7);
  FillMaskSpan(&RampMask, 10, -4, 10, 7);
  FillMaskSpan(&RampMask, 10, 4, 2048, 7);
  EXPECT_EQ(Span(10), std::make_pair(-1, -1));
  StampRampDisc(INT_MIN, INT_MAX);
  ClearRampMask();
  EXPECT_EQ(Span(600), std::make_pair(-1, -1));
}

}  // namespace
