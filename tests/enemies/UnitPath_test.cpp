#include "enemies/UnitPath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

PathRecord MakePath(std::initializer_list<std::pair<f32, f32>> points) {
  PathRecord path{};
  for (i32& trigger : path.triggerSegment) trigger = -1;
  for (const auto& [x, y] : points) {
    path.point[path.pointCount][0] = x;
    path.point[path.pointCount][1] = y;
    ++path.pointCount;
  }
  return path;
}

struct PathPoint {
  f32 x = -999.0f;
  f32 y = -999.0f;
  i32 segment = -999;
  f32 position = -999.0f;
  i32 result = -1;
};

PathPoint Eval(const PathRecord& path, f32 t, i32 repeats, f32 phase) {
  PathPoint p;
  p.result = EvalPath(&path, t, repeats, phase, &p.x, &p.y, &p.segment, &p.position);
  return p;
}

TEST(SplineBlend, RunsFromP1ToP2BentByTheNeighbours) {
  struct Case {
    const char* name;
    f32 p0, p1, p2, p3, t, expected;
  };
  const Case cases[] = {
      {"t = 1 is p1", 3.0f, 7.0f, -2.0f, 40.0f, 1.0f, 7.0f},
      {"t = 0 is p2", 3.0f, 7.0f, -2.0f, 40.0f, 0.0f, -2.0f},
      // 10 x 0.5 + (10 - 0) x 0.9 x 0.5 x 0.25 = 6.125
      {"the far neighbour pulls the middle", 0.0f, 0.0f, 10.0f, 0.0f, 0.5f, 6.125f},
      // evenly spaced points: the two bends cancel in the middle
      {"straight line stays straight", -10.0f, 0.0f, 10.0f, 20.0f, 0.5f, 5.0f},
      // 10 x 0.3 + 10 x 0.9 x 0.7 x 0.09 = 3.567
      {"bend near p1", 0.0f, 0.0f, 10.0f, 0.0f, 0.7f, 3.567f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SplineBlend(c.p0, c.p1, c.p2, c.p3, 0.9f, c.t), c.expected, 1e-4f) << c.name;
  }
}

TEST(EvalPath, PassesThroughEveryControlPointAtItsParameter) {
  const PathRecord shapes[] = {
      MakePath({{0, 0}, {100, 0}, {50, 80}}),
      MakePath({{10, 20}, {300, 25}, {310, 400}, {-40, 390}}),
      MakePath({{1, 2}, {3, 50}, {90, 70}, {120, -30}, {60, -60}, {0, -20}, {-5, -7}}),
  };
  for (const PathRecord& path : shapes) {
    const u32 n = path.pointCount;
    for (u32 i = 0; i < n; ++i) {
      const PathPoint p = Eval(path, static_cast<f32>(i) / n, 1, 0.0f);
      ASSERT_EQ(p.result, 1);
      EXPECT_NEAR(p.x, path.point[i][0], 1e-3f) << "n " << n << " point " << i;
      EXPECT_NEAR(p.y, path.point[i][1], 1e-3f) << "n " << n << " point " << i;
    }
  }
}

TEST(EvalPath, ThreePointPathStartsAtPointZeroAndBendsTowardTheLastPoint) {
  const PathRecord path = MakePath({{0, 0}, {10, 0}, {0, 10}});
  const PathPoint start = Eval(path, 0.0f, 1, 0.0f);
  EXPECT_EQ(start.result, 1);
  EXPECT_EQ(start.x, 0.0f);
  EXPECT_EQ(start.y, 0.0f);
  EXPECT_EQ(start.segment, 0);

  // t = 0.1: s = 0.3, w = 0.7 on segment 0 with P0 = point 2 and P3 = point 2 (closed path).
  // x = 10 x 0.3 + (10 - 0) x 0.9 x 0.7 x 0.09 = 3.567
  // y = (0 - 10) x 0.9 x 0.7 x 0.09 + (0 - 10) x 0.9 x 0.49 x 0.3 = -1.89
  const PathPoint p = Eval(path, 0.1f, 1, 0.0f);
  EXPECT_NEAR(p.x, 3.567f, 1e-4f);
  EXPECT_NEAR(p.y, -1.89f, 1e-4f);
  EXPECT_EQ(p.segment, 0);
  EXPECT_NEAR(p.position, 0.3f, 1e-6f);
}

TEST(EvalPath, IsClosedAndContinuousAcrossTheLastSegment) {
  const PathRecord path = MakePath({{10, 20}, {300, 25}, {310, 400}, {-40, 390}});
  const PathPoint end = Eval(path, 1.0f, 1, 0.0f);
  EXPECT_EQ(end.x, 10.0f);
  EXPECT_EQ(end.y, 20.0f);
  EXPECT_EQ(end.segment, 0);
  const PathPoint nearEnd = Eval(path, 0.99999f, 1, 0.0f);
  EXPECT_EQ(nearEnd.segment, 3);
  EXPECT_NEAR(nearEnd.x, 10.0f, 0.05f);
  EXPECT_NEAR(nearEnd.y, 20.0f, 0.05f);
  // No jump anywhere: neighbouring parameters give neighbouring points.
  for (int k = 0; k < 1000; ++k) {
    const PathPoint a = Eval(path, k / 1000.0f, 1, 0.0f);
    const PathPoint b = Eval(path, (k + 1) / 1000.0f, 1, 0.0f);
    EXPECT_LT(std::hypot(b.x - a.x, b.y - a.y), 10.0f) << k;
  }
}

TEST(EvalPath, RepeatsRunThePathSeveralTimesOverOneParameterSweep) {
  const PathRecord path = MakePath({{0, 0}, {200, 10}, {180, 300}, {-20, 250}, {-50, 100}});
  struct Case {
    const char* name;
    f32 t;
    i32 repeats;
    f32 sameAsT;  // the one-lap parameter that must give the same point
  };
  const Case cases[] = {
      {"two laps, t 0.75 is half way on the second lap", 0.75f, 2, 0.5f},
      {"two laps, t 0.25 is half way on the first lap", 0.25f, 2, 0.5f},
      {"three laps", 0.7f, 3, 0.1f},
      {"one lap", 0.3f, 1, 0.3f},
      {"zero means one lap", 0.3f, 0, 0.3f},
      {"negative means one lap", 0.3f, -4, 0.3f},
  };
  for (const Case& c : cases) {
    const PathPoint lap = Eval(path, c.t, c.repeats, 0.0f);
    const PathPoint once = Eval(path, c.sameAsT, 1, 0.0f);
    EXPECT_NEAR(lap.x, once.x, 1e-3f) << c.name;
    EXPECT_NEAR(lap.y, once.y, 1e-3f) << c.name;
    EXPECT_EQ(lap.segment, once.segment) << c.name;
  }
  // position is the place before the repeats
  EXPECT_NEAR(Eval(path, 0.75f, 2, 0.0f).position, 3.75f, 1e-5f);
}

TEST(EvalPath, HugeRepeatsAreReducedToOneLapBeforeTruncation) {
  const PathRecord path = MakePath({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  // s = 0.5 x 4 x (2^31 - 1) = 4294967294, which is point 2 of the 4-point path.
  const PathPoint p = Eval(path, 0.5f, INT_MAX, 0.0f);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.segment, 2);
  EXPECT_EQ(p.x, 100.0f);
  EXPECT_EQ(p.y, 100.0f);
  // s = 0.75 x 4 x (2^31 - 1) = 6442450941, beyond 32 bits: 6442450941 mod 4 = 1 is point 1.
  const PathPoint q = Eval(path, 0.75f, INT_MAX, 0.0f);
  EXPECT_EQ(q.result, 1);
  EXPECT_EQ(q.segment, 1);
  EXPECT_EQ(q.x, 100.0f);
  EXPECT_EQ(q.y, 0.0f);
}

TEST(EvalPath, PhaseShiftsTheStartWithoutAJump) {
  const PathRecord path = MakePath({{0, 0}, {200, 10}, {180, 300}, {-20, 250}});
  struct Case {
    f32 phase;
    f32 wrapped;
  };
  const Case cases[] = {{0.5f, 0.5f}, {0.3f, 0.3f}, {-0.25f, 0.75f}, {1.25f, 0.25f}};
  for (const Case& c : cases) {
    const PathPoint start = Eval(path, 0.0f, 1, c.phase);
    const PathPoint same = Eval(path, c.wrapped, 1, 0.0f);
    EXPECT_NEAR(start.x, same.x, 1e-3f) << c.phase;
    EXPECT_NEAR(start.y, same.y, 1e-3f) << c.phase;
    const PathPoint soon = Eval(path, 1e-4f, 1, c.phase);
    EXPECT_LT(std::hypot(soon.x - start.x, soon.y - start.y), 1.0f) << c.phase;
  }
  // Half way round a 4-point path starts exactly on point 2.
  const PathPoint half = Eval(path, 0.0f, 1, 0.5f);
  EXPECT_EQ(half.x, 180.0f);
  EXPECT_EQ(half.y, 300.0f);
  EXPECT_EQ(half.segment, 2);
}

TEST(EvalPath, RefusesWhatCannotBeEvaluatedAndLeavesTheOutputsAlone) {
  const f32 inf = std::numeric_limits<f32>::infinity();
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const PathRecord good = MakePath({{1, 2}, {3, 4}});
  PathRecord empty = MakePath({});
  PathRecord tooMany = MakePath({{1, 2}, {3, 4}});
  tooMany.pointCount = 256;
  struct Case {
    const char* name;
    const PathRecord* path;
    f32 t;
    f32 phase;
  };
  const Case cases[] = {
      {"no points", &empty, 0.5f, 0.0f},       {"256 points", &tooMany, 0.5f, 0.0f},
      {"t below 0", &good, -0.01f, 0.0f},      {"t infinite", &good, inf, 0.0f},
      {"t not a number", &good, nan, 0.0f},    {"phase infinite", &good, 0.5f, -inf},
      {"phase not a number", &good, 0.0f, nan},
  };
  for (const Case& c : cases) {
    const PathPoint p = Eval(*c.path, c.t, 1, c.phase);
    EXPECT_EQ(p.result, 0) << c.name;
    EXPECT_EQ(p.x, -999.0f) << c.name;
    EXPECT_EQ(p.segment, -999) << c.name;
  }
  EXPECT_EQ(EvalPath(nullptr, 0.0f, 1, 0.0f, nullptr, nullptr, nullptr, nullptr), 0);
  // One point: every parameter gives that point.
  const PathRecord single = MakePath({{7, 8}});
  const PathPoint p = Eval(single, 0.6f, 1, 0.0f);
  EXPECT_EQ(p.result, 1);
  EXPECT_NEAR(p.x, 7.0f, 1e-4f);
  EXPECT_NEAR(p.y, 8.0f, 1e-4f);
  EXPECT_EQ(p.segment, 0);
}

}  // namespace
