// The real program killed (SIGKILL) at random moments while it plays and saves, again and
// again: every time, its save file reads back whole, as the old file or as a newer one the
// game wrote, never torn.
#include "ui/SaveData.h"

#include "SaveTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OV2_SAVE_KILL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OV2_SAVE_KILL_SANITIZED 1
#endif

#ifdef OV2_SAVE_KILL_SANITIZED
constexpr int Kills = 8;  // each start of the program is many times slower
#else
constexpr int Kills = 100;
#endif
constexpr int Lanes = 8;  // programs running at once, each in its own folder
// One kill in five comes at most EarlyKillMs after the start-up (mostly before the first
// save); the others at most LateKillMs after the game's first save, however long the
// machine takes to get there.
constexpr int EarlyKillPercent = 20;
constexpr int EarlyKillMs = 150;
constexpr int LateKillMs = 300;
constexpr int StartTimeoutMs = 120000;
constexpr const char* SlowSaveMs = "8";  // each step of a save waits this long, as on a slow disk

// What the player does, over and over, every way the game saves from the menus: the options
// (a volume a step quieter, OK), a new high score with its name, a new game at mission 1
// played for a moment and left for the main menu (the game saved and read back), the options
// again (the volume back, OK).
constexpr const char* PlayScript =
    "0 command 103\n"
    "100 key DOWN\n"
    "200 key RETURN\n"
    "400 score 30000\n"
    "400 command 108\n"
    "500 text Kim\n"
    "600 key RETURN\n"
    "800 command 150 0\n"
    "2000 command 112\n"
    "2500 command 103\n"
    "2600 key UP\n"
    "2700 key RETURN\n";
constexpr const char* PlayPeriodMs = "3000";

constexpr i32 OldTopScore = 900000;

// The file the player had: 640x480 in 8 bits (the quickest start), a volume in mid range, a
// top score the game's new entries stay below (so no score is sent anywhere), and a saved
// game.
std::vector<u8> MakeOldSave() {
  UseFixedSaveSources();
  InitSaveDefaults();
  GameSettings[SettingResolution] = 0;
  GameSettings[SettingColourDepth] = 0;
  GameSettings[SettingGameVolume] = 5;
  SetEnteredPlayerName("Old");
  InsertHighScore(OldTopScore, "", 12, 0);
  std::memset(&CurrentCheckpoint, 0, sizeof(CurrentCheckpoint));
  CurrentCheckpoint.Valid = 1;
  CurrentCheckpoint.Score = 4242;
  CurrentCheckpoint.Level = 3;
  CurrentCheckpoint.SpareBalls = 2;
  CurrentCheckpoint.Mission = 1;
  CurrentCheckpoint.SubLevel = 3;
  u8 image[SaveFileSize];
  BuildSaveDataImage(image);
  return std::vector<u8>(image, image + SaveFileSize);
}

// Where a file stands, to tell a leftover from a file written since.
struct FileStamp {
  bool exists;
  ino_t inode;
  i64 modifiedNs;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {false, 0, 0};
  return {true, st.st_ino, static_cast<i64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

using Clock = std::chrono::steady_clock;

// One running copy of the program and its folder.
struct Lane {
  TempFolder folder;
  pid_t pid = -1;
  int output = -1;  // the program's standard output
  std::string seen;
  bool started = false;
  int kill = -1;  // which kill this run is
  Clock::time_point startBy;
  bool killTimed = false;  // killAt is set
  Clock::time_point killAt;
  FileStamp fileBefore{};
  FileStamp tempBefore{};
  std::string File() const { return folder.File("QMPB_OV2.DAT"); }
  std::string Temp() const { return File() + ".tmp"; }
};

// Starts the program over the generated data set, saving into the lane's own file.
bool Launch(Lane* lane, const std::string& script) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string tool = std::string(OV2_BINARY_DIR) + "/tools/ov2tool/ov2tool";
  const std::string gameDir = std::string(OV2_BINARY_DIR) + "/game";
  const std::string save = lane->File();
  std::vector<std::string> args = {tool,         "game",         "run",         gameDir,      "--events",
                                   script,       "--until",      "3600000",     "--repeat",   PlayPeriodMs,
                                   "--live-save", save,          "--slow-save", SlowSaveMs};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (failed != 0) {
    ::close(pipeFds[0]);
    return false;
  }
  lane->pid = pid;
  lane->output = pipeFds[0];
  lane->seen.clear();
  lane->started = false;
  lane->killTimed = false;
  lane->startBy = Clock::now() + std::chrono::milliseconds(StartTimeoutMs);
  return true;
}

// Kills the lane's program, if one runs, and reports how it ended (as waitpid does).
int KillAndReap(Lane* lane) {
  int status = 0;
  if (lane->pid > 0) {
    ::kill(lane->pid, SIGKILL);
    ::waitpid(lane->pid, &status, 0);
  }
  if (lane->output >= 0) ::close(lane->output);
  lane->pid = -1;
  lane->output = -1;
  return status;
}

// Every program still running is killed when the test ends, passed or not.
struct LaneSet {
  std::vector<Lane> lanes;
  explicit LaneSet(int n) : lanes(static_cast<std::size_t>(n)) {}
  ~LaneSet() {
    for (Lane& lane : lanes) KillAndReap(&lane);
  }
};

// What one kill left, as the game would read it at its next start.
struct KillResult {
  bool sawOld;
  bool insideSave;  // a temporary file of this run's own was left
  std::string fault;  // empty when the file is whole
};

KillResult Inspect(const Lane& lane, const std::vector<u8>& oldFile) {
  KillResult r{false, false, ""};
  const FileStamp temp = StampOf(lane.Temp());
  r.insideSave = temp.exists && !(temp == lane.tempBefore);
  const std::vector<u8> after = ReadFileBytes(lane.File());
  if (!SetSaveDataPath(lane.File().c_str())) return {false, false, "no save path"};
  const u32 loaded = LoadSaveData();
  const SaveLoadReport report = LastSaveLoad;
  if (after == oldFile) {
    r.sawOld = true;
    if (loaded != 1 || report.Checkpoint != SaveCheckpointAccepted) r.fault = "the old file is not taken whole";
    return r;
  }
  char text[160];
  if (after.size() != static_cast<std::size_t>(SaveFileSize)) {
    std::snprintf(text, sizeof text, "a file of %zu bytes", after.size());
    r.fault = text;
    return r;
  }
  if (loaded != 1) {
    std::snprintf(text, sizeof text, "the head is refused (%s)", SaveHeadResultName(report.Head));
    r.fault = text;
    return r;
  }
  // A game left before its first level was won holds no score yet: the game refuses that
  // saved game by its own rule, but only after its tag, version and CRC were right.
  if (report.Checkpoint != SaveCheckpointAccepted && report.Checkpoint != SaveCheckpointOutOfRange) {
    std::snprintf(text, sizeof text, "the saved game is refused (%s)", SaveCheckpointResultName(report.Checkpoint));
    r.fault = text;
    return r;
  }
  if (HighScoreTable[0].Score != OldTopScore || std::strcmp(HighScoreTable[0].Name, "Old") != 0) {
    r.fault = "not a file of this player: the top score is gone";
    return r;
  }
  // Everything the game took from the file, written again, gives the file's bytes.
  CurrentCheckpoint = StoredCheckpoint;
  u8 again[SaveFileSize];
  BuildSaveDataImage(again);
  const std::size_t compared = report.Checkpoint == SaveCheckpointAccepted ? SaveFileSize : SaveFileCheckpointOffset;
  if (std::memcmp(again, after.data(), compared) != 0) r.fault = "the file holds bytes the game does not read back";
  return r;
}

// When kill k comes: early (after the start-up) or late (after the first save), and how long
// after that.
struct KillPlan {
  bool early;
  int delayMs;
};

u64 ChosenSeed() {
  if (const char* text = std::getenv("OV2_SAVE_KILL_SEED")) return std::strtoull(text, nullptr, 10);
  return std::random_device{}();
}

}  // namespace

TEST(SaveKill, EveryKillLeavesTheOldFileOrAWholeNewOne) {
  const std::string tool = std::string(OV2_BINARY_DIR) + "/tools/ov2tool/ov2tool";
  ASSERT_EQ(::access(tool.c_str(), X_OK), 0) << "ov2tool is built with the tests";
  ASSERT_TRUE(FileExists(std::string(OV2_BINARY_DIR) + "/game/OSTREVA2.DAT")) << "the data set is built with the program";

  const u64 seed = ChosenSeed();
  std::printf("save kill: seed %llu (set OV2_SAVE_KILL_SEED to repeat the kill moments)\n",
              static_cast<unsigned long long>(seed));
  std::mt19937_64 random(seed);
  std::vector<KillPlan> plans;
  for (int k = 0; k < Kills; ++k) {
    const bool early = std::uniform_int_distribution<int>(0, 99)(random) < EarlyKillPercent;
    plans.push_back({early, std::uniform_int_distribution<int>(0, early ? EarlyKillMs : LateKillMs)(random)});
  }

  TempFolder shared;
  const std::string script = shared.File("play.txt");
  ASSERT_TRUE(WriteFileBytes(script, std::vector<u8>(PlayScript, PlayScript + std::strlen(PlayScript))));
  const std::vector<u8> oldFile = MakeOldSave();
  ASSERT_EQ(oldFile.size(), static_cast<std::size_t>(SaveFileSize));

  LaneSet set(Lanes);
  int launched = 0;
  int done = 0;
  int whole = 0;
  int sawOld = 0;
  int sawNew = 0;
  int insideSave = 0;
  int overLeftover = 0;  // runs that started with an earlier run's temporary file still there
  while (done < Kills) {
    for (Lane& lane : set.lanes) {
      if (lane.pid > 0 || launched == Kills) continue;
      // Each run starts from the old file; a temporary file an earlier kill left stays, as it
      // would on the player's disk.
      ASSERT_TRUE(WriteFileBytes(lane.File(), oldFile));
      lane.fileBefore = StampOf(lane.File());
      lane.tempBefore = StampOf(lane.Temp());
      overLeftover += lane.tempBefore.exists ? 1 : 0;
      lane.kill = launched++;
      ASSERT_TRUE(Launch(&lane, script)) << "cannot start ov2tool";
    }

    // Wait for output or the next kill moment; a run waiting for its first save is looked at
    // every 2 ms.
    std::vector<pollfd> fds;
    std::vector<Lane*> owners;
    Clock::time_point next = Clock::now() + std::chrono::milliseconds(100);
    for (Lane& lane : set.lanes) {
      if (lane.pid <= 0) continue;
      fds.push_back({lane.output, POLLIN, 0});
      owners.push_back(&lane);
      const Clock::time_point look = lane.killTimed ? lane.killAt : Clock::now() + std::chrono::milliseconds(2);
      if (lane.started && look < next) next = look;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    ::poll(fds.data(), fds.size(), wait > 0 ? static_cast<int>(wait) : 0);

    for (std::size_t i = 0; i < fds.size(); ++i) {
      Lane& lane = *owners[i];
      if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(lane.output, buffer, sizeof buffer);
      if (n > 0 && !lane.started) {
        lane.seen.append(buffer, static_cast<std::size_t>(n));
        if (lane.seen.find("started\n") != std::string::npos) {
          lane.started = true;
          const KillPlan& plan = plans[static_cast<std::size_t>(lane.kill)];
          if (plan.early) {
            lane.killTimed = true;
            lane.killAt = Clock::now() + std::chrono::milliseconds(plan.delayMs);
          }
        }
      }
      ASSERT_NE(n, 0) << "kill " << lane.kill << " (seed " << seed << "): the game ended before it was killed";
    }

    for (Lane& lane : set.lanes) {
      if (lane.pid <= 0) continue;
      ASSERT_TRUE(lane.started || Clock::now() < lane.startBy) << "kill " << lane.kill << ": the game never started";
      if (lane.started && !lane.killTimed && !(StampOf(lane.File()) == lane.fileBefore)) {
        lane.killTimed = true;
        lane.killAt = Clock::now() + std::chrono::milliseconds(plans[static_cast<std::size_t>(lane.kill)].delayMs);
      }
      if (!lane.killTimed || Clock::now() < lane.killAt) continue;
      const int status = KillAndReap(&lane);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
          << "kill " << lane.kill << " (seed " << seed << "): the game had ended by itself";
      const KillResult r = Inspect(lane, oldFile);
      ++done;
      EXPECT_EQ(r.fault, "") << "kill " << lane.kill << " (seed " << seed << ")";
      if (!r.fault.empty()) continue;
      ++whole;
      sawOld += r.sawOld ? 1 : 0;
      sawNew += r.sawOld ? 0 : 1;
      insideSave += r.insideSave ? 1 : 0;
    }
  }

  std::printf("save kill: %d kills, %d whole; %d saw the old file, %d a newer one; %d inside a save; "
              "%d runs started over a leftover temporary file\n",
              done, whole, sawOld, sawNew, insideSave, overLeftover);
  EXPECT_EQ(whole, Kills);
  // Most kills came after the game had saved at least once, and some inside a save:
  // otherwise the kills would prove nothing.
  EXPECT_GE(sawNew, Kills / 2);
#ifndef OV2_SAVE_KILL_SANITIZED
  EXPECT_GE(insideSave, Kills / 20);
#endif
}
