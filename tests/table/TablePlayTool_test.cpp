// ov2tool table play, run as a program on the generated data set for under a minute of game time:
// the demonstration game passes with its figures on the last line, the per-level lines and
// the list of what was not seen; a short autoplay starts missions one after another, quits
// them to the menu with the save read back, and fails because a minute cannot show every
// mission, skill, unit type, boss and capsule; options the tool does not know are refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kTool = std::string(OV2_BINARY_DIR) + "/tools/ov2tool/ov2tool";
const std::string kArchive = std::string(OV2_BINARY_DIR) + "/game/OSTREVA2.DAT";

struct ToolRun {
  int status;
  std::vector<std::string> lines;
};

ToolRun RunTool(const std::string& args) {
  ToolRun run{-1, {}};
  FILE* pipe = popen((kTool + " table play " + args + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return run;
  std::string line;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      run.lines.push_back(line);
      line.clear();
    }
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// "key=value key=value ..." into a map; words without '=' are skipped.
std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> out;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    const auto eq = word.find('=');
    if (eq != std::string::npos) out[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return out;
}

long Number(const std::map<std::string, std::string>& fields, const std::string& key) {
  const auto it = fields.find(key);
  if (it == fields.end()) {
    ADD_FAILURE() << "no " << key;
    return -1;
  }
  return std::stol(it->second);
}

const std::string* LineStarting(const ToolRun& run, const std::string& prefix) {
  for (const std::string& line : run.lines) {
    if (line.rfind(prefix, 0) == 0) return &line;
  }
  return nullptr;
}

TEST(TablePlayTool, TheDemonstrationPassesWithItsFiguresAndWhatItSaw) {
  // The demonstration starts after ten idle seconds in the menu and plays for a few more.
  const ToolRun run = RunTool(kArchive + " --attract --minutes 0.3 --seed 1");
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.status, 0) << run.lines.back();
  const auto last = Fields(run.lines.back());
  for (const char* key : {"games", "drains", "longest_still_ms", "frames_while_loading", "save_writes", "saves_lost", "stage_max",
                          "unit_types_seen", "capsule_kinds_seen", "bosses_seen"}) {
    EXPECT_TRUE(last.count(key)) << key;
  }
  EXPECT_EQ(Number(last, "games"), 1);
  EXPECT_EQ(Number(last, "frames_while_loading"), 0);
  EXPECT_LE(Number(last, "longest_still_ms"), 5000);
  // The scratch save is read back at the end; the demonstration never saves.
  EXPECT_EQ(Number(last, "save_writes"), 1);
  EXPECT_EQ(Number(last, "saves_lost"), 0);
  // The demonstration plays the first level: its crabs, no boss, stage 1.
  EXPECT_EQ(Number(last, "stage_max"), 1);
  EXPECT_GE(Number(last, "unit_types_seen"), 1);
  EXPECT_EQ(Number(last, "bosses_seen"), 0);

  const std::string* level = LineStarting(run, "level=1 skill=0 ");
  ASSERT_NE(level, nullptr);
  const auto figures = Fields(*level);
  EXPECT_EQ(Number(figures, "plays"), 1);
  EXPECT_GT(std::stod(figures.at("mean_play_s")), 5.0);
  EXPECT_LE(std::stod(figures.at("mean_play_s")), 24.0);
  EXPECT_EQ(Number(figures, "drains"), Number(last, "drains"));

  const std::string* live = LineStarting(run, "live ");
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(Number(Fields(*live), "bosses"), 5);
  EXPECT_EQ(Number(Fields(*live), "capsule_kinds"), 8);
  // Every boss is listed as unseen, by its unit type.
  const std::string* unseen = LineStarting(run, "unseen ");
  ASSERT_NE(unseen, nullptr);
  EXPECT_EQ(Fields(*unseen).at("bosses"), "76,77,79,80,81");
}

TEST(TablePlayTool, AShortAutoplayMovesThroughTheMissionsAndFailsItsCoverage) {
  const ToolRun run = RunTool(kArchive + " --autoplay --minutes 0.5 --seed 1");
  ASSERT_FALSE(run.lines.empty());
  // Half a minute cannot start all 18 missions and skills, nor show every boss.
  EXPECT_EQ(run.status, 1);
  const auto last = Fields(run.lines.back());
  EXPECT_EQ(Number(last, "frames_while_loading"), 0);
  EXPECT_LT(Number(last, "bosses_seen"), 5);
  // Each start has a few seconds: the tool quits it to the menu, the save reads back whole,
  // and the next start is the next mission, so the second stage is reached at once.
  EXPECT_GE(Number(last, "stage_max"), 2);
  EXPECT_GE(Number(last, "games"), 2);
  EXPECT_EQ(Number(last, "saves_lost"), 0);
  const std::string* ends = LineStarting(run, "game_ends=");
  ASSERT_NE(ends, nullptr);
  const auto counts = Fields(*ends);
  EXPECT_GE(Number(counts, "quits"), 1);
  EXPECT_EQ(Number(counts, "starts"), Number(last, "games"));
  EXPECT_LT(Number(counts, "start_kinds"), 18);
  // Every quit saved, and the file was read back once more at the end.
  EXPECT_EQ(Number(last, "save_writes"), Number(counts, "quits") + 1);
  // Which levels were under way when each short start was quit depends on how long the
  // level loader took in real time, so only what every per-level line must hold is checked:
  // half a minute reaches only the first skill, and no level is played more often than games
  // were started.
  for (const std::string& line : run.lines) {
    if (line.rfind("level=", 0) != 0) continue;
    const auto level = Fields(line);
    EXPECT_EQ(Number(level, "skill"), 0) << line;
    EXPECT_LE(Number(level, "plays"), Number(last, "games")) << line;
    EXPECT_LE(Number(level, "wins"), Number(level, "plays")) << line;
  }
}

TEST(TablePlayTool, RefusesWhatItDoesNotKnow) {
  for (const std::string args : {kArchive + " --attract --minutes 1 --seed 1 --level-seconds 5",
                                 kArchive + " --attract --autoplay --minutes 1 --seed 1", kArchive + " --minutes 1 --seed 1",
                                 kArchive + " --attract --minutes 0 --seed 1", kArchive + " --attract --minutes -1 --seed 1",
                                 kArchive + " --attract --minutes 1x --seed 1", std::string("no-such-archive --attract --minutes 1 --seed 1")}) {
    const ToolRun run = RunTool(args);
    EXPECT_NE(run.status, 0) << args;
    EXPECT_TRUE(run.lines.empty()) << args;
  }
}

}  // namespace
