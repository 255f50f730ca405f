// One physics sub-step of the fixture table with three balls and four shot bodies in play
// (flippers, bodies, ball-ball collisions), against one sweep of the surface lookup over a
// ball's neighbourhood (every pixel within its radius, 27 x 27), measured in the same run;
// the sub-step's time is also reported as a ratio of that sweep.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/Flipper.h"
#include "table/Surface.h"
#include "table/TableHarness.h"

namespace {

struct TableState {
  BodyState balls[BallCount];
  BodyState bodies[ProjectileBodyCount];
  Flipper flippers[FlipperCount];
};

// Three balls in the busy places of the fixture (one on a slope, one falling onto a
// flipper, one at the bumper) and four shot bodies over the flippers.
void PlaceBodies() {
  const f32 balls[BallCount][4] = {{380.0f, 1860.0f, 0.5f, 0.4f}, {470.0f, 1880.0f, -0.3f, 2.0f},
                                   {512.0f, 660.0f, 0.2f, 3.0f}};
  for (i32 i = 0; i < BallCount; ++i) {
    InitBody(&Balls[i]);
    PlaceBall(&Balls[i], static_cast<i32>(balls[i][0]), static_cast<i32>(balls[i][1]));
    Balls[i].vx = balls[i][2];
    Balls[i].vy = balls[i][3];
    Balls[i].carryFlipper = -1;
  }
  for (i32 i = 0; i < ProjectileBodyCount; ++i) {
    BodyState& b = ProjectileBodies[i];
    b = UncarriedBody();
    InitBody(&b);
    PlaceBall(&b, 430 + 50 * i, 1850);
    b.vx = (i & 1) ? -1.0f : 1.0f;
    b.vy = 4.0f;
    b.shotIndex = -1;  // carries no shot: nothing to end when it touches
  }
}

void Save(TableState* s) {
  std::memcpy(s->balls, Balls, sizeof s->balls);
  std::memcpy(s->bodies, ProjectileBodies, sizeof s->bodies);
  std::memcpy(s->flippers, Flippers, sizeof s->flippers);
}

void Restore(const TableState& s) {
  std::memcpy(Balls, s.balls, sizeof s.balls);
  std::memcpy(ProjectileBodies, s.bodies, sizeof s.bodies);
  std::memcpy(Flippers, s.flippers, sizeof s.flippers);
}

i64 SweepNeighbourhood(i32 cx, i32 cy) {
  i64 sum = 0;
  for (i32 y = cy - 13; y <= cy + 13; ++y) {
    for (i32 x = cx - 13; x <= cx + 13; ++x) sum += GetSurfaceAt(0, x, y);
  }
  return sum;
}

f64 SweepSeconds() {
  const auto start = std::chrono::steady_clock::now();
  i64 sum = 0;
  constexpr i32 Rounds = 2000;
  for (i32 i = 0; i < Rounds; ++i) sum += SweepNeighbourhood(470, 1880);
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count() / Rounds;
}

void BM_SurfaceSweep(benchmark::State& state) {
  if (!BuildHarnessFixture()) {
    state.SkipWithError("the fixture table could not be made");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(SweepNeighbourhood(470, 1880));
  FreeHarnessTable();
}

// 64 sub-steps from the same start, the flippers pressed for the first half; each run of
// 64 starts again from the saved state.
void BM_SubStep(benchmark::State& state) {
  if (!BuildHarnessFixture()) {
    state.SkipWithError("the fixture table could not be made");
    return;
  }
  SeedHarnessRandom(1);
  PlaceBodies();
  TableState start{};
  Save(&start);
  const f64 sweep = SweepSeconds();
  i32 step = 0;
  for (auto _ : state) {
    const u32 held = step < 32 ? 1u : 0u;
    RunHarnessSubStep(held, held);
    if (++step == 64) {
      state.PauseTiming();
      Restore(start);
      step = 0;
      state.ResumeTiming();
    }
  }
  state.counters["sweep_ns"] = sweep * 1e9;
  state.counters["substep_per_sweep"] =
      benchmark::Counter(sweep, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  FreeHarnessTable();
}

}  // namespace

BENCHMARK(BM_SurfaceSweep);
BENCHMARK(BM_SubStep);
BENCHMARK_MAIN();
