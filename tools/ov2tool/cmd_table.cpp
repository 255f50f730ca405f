// ov2tool table constants ARCHIVE: reads the constants file the game would read with that
// archive mounted and prints every plain constant and every changed surface-table entry.
// ov2tool table soak ARCHIVE|--fixture --balls N --seed S: launches N balls in turn from
// both launchers onto the archive's table (or the built-in fixture table), plays each with
// a simple flipping rule for 30 simulated seconds or until it drains, and prints figures
// per launcher and a summary line; fails when a ball went bad, stayed in a wall, gained
// energy on a plain wall, or the flipper press is off.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ToolCommand.h"
#include "core/GameFile.h"
#include "table/ConstantsFile.h"
#include "table/TableHarness.h"
#include "table/TableSoak.h"

namespace {

int RunConstants(int argc, char** argv) {
  if (argc != 3) return ToolFail("usage: ov2tool table constants ARCHIVE");
  if (!MountArchive(argv[2])) return ToolFail("cannot mount archive '%s'", argv[2]);
  ResetPhysicsConstants();
  const i32 result = LoadPhysicsConstants();
  std::vector<char> text(WritePhysicsConstants(nullptr, 0, ConstantsListing::Listing) + 1);
  WritePhysicsConstants(text.data(), static_cast<u32>(text.size()), ConstantsListing::Listing);
  std::fputs(text.data(), stdout);
  UnmountArchive(argv[2]);
  if (result != 1) return ToolFail("the constants file could not be read to its end");
  return 0;
}

bool ParseCount(const char* text, u32* value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (*end != 0 || text[0] == '-' || v > 0xFFFFFFFFul) return false;
  *value = static_cast<u32>(v);
  return true;
}

void PrintSide(const char* name, const SoakSideFigures& s) {
  const f64 minutes = static_cast<f64>(s.subSteps) * HarnessSubStepMs / 60000.0;
  std::printf(
      "side=%s launches=%u drains=%u lane_clear_3s=%.3f flips=%u flips_up=%.3f drain_rate=%.2f stuck_over_5s=%u "
      "nan=%u blocked_endings=%u wall_energy_gains=%u max_speed=%.2f sub_steps=%llu\n",
      name, s.launches, s.drains, s.launches ? static_cast<f64>(s.laneClears) / s.launches : 0.0, s.flips,
      s.flips ? static_cast<f64>(s.flipsUp) / s.flips : 0.0, minutes > 0.0 ? s.drains / minutes : 0.0, s.stuck, s.nan,
      s.blockedEndings, s.wallEnergyGains, static_cast<f64>(s.maxSpeed), static_cast<unsigned long long>(s.subSteps));
}

int RunSoak(int argc, char** argv) {
  const char* usage = "usage: ov2tool table soak ARCHIVE|--fixture --balls N --seed S";
  const char* archive = nullptr;
  bool fixture = false;
  u32 balls = 0;
  u32 seed = 0;
  bool haveBalls = false;
  bool haveSeed = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fixture") == 0) {
      fixture = true;
    } else if (std::strcmp(argv[i], "--balls") == 0 && i + 1 < argc) {
      haveBalls = ParseCount(argv[++i], &balls);
      if (!haveBalls) return ToolFail("--balls wants a count, not '%s'", argv[i]);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      haveSeed = ParseCount(argv[++i], &seed);
      if (!haveSeed) return ToolFail("--seed wants a number, not '%s'", argv[i]);
    } else if (argv[i][0] != '-' && !archive) {
      archive = argv[i];
    } else {
      return ToolFail("%s", usage);
    }
  }
  if (fixture == (archive != nullptr) || !haveBalls || !haveSeed) return ToolFail("%s", usage);
  char message[256] = "";
  if (fixture) {
    if (!BuildHarnessFixture()) return ToolFail("the fixture table could not be made");
  } else if (!LoadHarnessTable(archive, message, sizeof message)) {
    return ToolFail("%s", message);
  }
  SoakFigures f{};
  RunTableSoak(balls, seed, &f);
  FreeHarnessTable();
  PrintSide("right", f.side[0]);
  PrintSide("left", f.side[1]);
  std::printf("launches=%u drains=%u flips=%u random_draws=%llu\n", f.launches, f.drains, f.flips,
              static_cast<unsigned long long>(f.randomDraws));
  std::printf("lane_clear_3s=%.3f flips_up=%.3f drain_rate=%.2f\n", SoakLaneClearShare(&f), SoakFlipsUpShare(&f),
              SoakDrainsPerMinute(&f));
  std::printf("sub_steps=%llu nan=%u blocked_endings=%u wall_energy_gains=%u max_speed=%.2f stuck_over_5s=%u press_tape=%s\n",
              static_cast<unsigned long long>(f.subSteps), f.nan, f.blockedEndings, f.wallEnergyGains,
              static_cast<f64>(f.maxSpeed), f.stuck, f.pressTapeOk ? "ok" : "bad");
  return SoakPassed(&f) ? 0 : 1;
}

int RunTable(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "constants") == 0) return RunConstants(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "soak") == 0) return RunSoak(argc, argv);
  return ToolFail("usage: ov2tool table constants ARCHIVE | table soak ARCHIVE|--fixture --balls N --seed S");
}

ToolCommand kCmd("table",
                 "ov2tool table constants ARCHIVE\n"
                 "ov2tool table soak ARCHIVE|--fixture --balls N --seed S",
                 RunTable);

}  // namespace
