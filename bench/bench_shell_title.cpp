// The title picture's cost: the program on the generated data set, on the null back end,
// up to the title; then one second of the game's clock at a time with the title up, and
// the processor time that second took. With presents paced to a 60 Hz display the title
// draws 60 frames a second; without pacing (a display that gives no vsync and nothing to
// hold the frames back) it draws as many as its 1 ms sleep lets through. Reported as
// "cpu_ms_per_s" (processor milliseconds per second of the game's clock) and "frames_per_s".
// The run folder is a copy in the temporary folder: nothing is written into the build.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/null/NullBackend.h"
#include "shell/FrameStep.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"

namespace {

namespace fs = std::filesystem;

f64 ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<f64>(t.tv_sec) * 1000.0 + static_cast<f64>(t.tv_nsec) / 1.0e6;
}

// Runs the game's loop until its clock reaches untilMs.
void RunLoopUntil(f64 untilMs) {
  i32 exitCode = 0;
  while (platform::null::TimeMs() < untilMs) {
    if (RunMessageLoopTurn(&exitCode)) return;
  }
}

// The program started once for all the runs, in a folder of its own, with the title up.
struct TitleUp {
  bool ok = false;
  std::string why;
  fs::path folder;
  TitleUp() {
    const fs::path archive = fs::path(OV2_BINARY_DIR) / "game" / DataArchiveName;
    if (!fs::exists(archive)) {
      why = "the data set is not built";
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "ov2-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      why = "no scratch folder";
      return;
    }
    folder = pattern;
    fs::copy_file(archive, folder / DataArchiveName);
    fs::current_path(folder);
    platform::null::Install();
    ResetShellState();
    if (RunStartup("") != -1) {
      why = "the start failed";
      return;
    }
    RunLoopUntil(platform::null::TimeMs() + 200);
    ok = TitleShown == 1;
    if (!ok) why = "the title did not come up";
  }
  ~TitleUp() {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

TitleUp& Title() {
  static TitleUp title;
  return title;
}

void BM_TitleSecond(benchmark::State& state) {
  TitleUp& title = Title();
  if (!title.ok) {
    state.SkipWithError(title.why.c_str());
    return;
  }
  const u32 pacingHz = static_cast<u32>(state.range(0));
  platform::null::SetPresentPacingHz(pacingHz);
  f64 cpuMs = 0.0;
  f64 gameMs = 0.0;
  u32 frames = 0;
  for (auto _ : state) {
    const u32 presentsBefore = platform::null::PresentCount();
    const f64 startCpu = ProcessCpuMs();
    const f64 startClock = platform::null::TimeMs();
    RunLoopUntil(startClock + 1000.0);
    cpuMs += ProcessCpuMs() - startCpu;
    gameMs += platform::null::TimeMs() - startClock;
    frames += platform::null::PresentCount() - presentsBefore;
  }
  platform::null::SetPresentPacingHz(0);
  state.counters["cpu_ms_per_s"] = cpuMs / (gameMs / 1000.0);
  state.counters["frames_per_s"] = frames / (gameMs / 1000.0);
  state.SetLabel(pacingHz ? "paced to 60 Hz" : "not paced");
}

BENCHMARK(BM_TitleSecond)->Arg(60)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
