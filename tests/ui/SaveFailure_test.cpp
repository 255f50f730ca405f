// Saving must never leave a broken file: a failed save keeps the old file byte for byte, and
// a save killed at any moment leaves the old or the new file.
#include "ui/SaveData.h"

#include "SaveTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {
// This session's records: distinct from the defaults and from what the old file holds.
void MakeSessionState(i32 marker) {
  InitSaveDefaults();
  GameSettings[SettingGameVolume] = 4;
  GameSettings[SettingMissionsReached] = marker;
  SetEnteredPlayerName("Session");
  CopyPlayerName(PlayerNames[0], PlayerNameSize, "Session", 39);
  InsertHighScore(1000 + marker, "", 2, 0);
  std::memset(&CurrentCheckpoint, 0, sizeof(CurrentCheckpoint));
  CurrentCheckpoint.Valid = 1;
  CurrentCheckpoint.Score = 1000 + marker;
  CurrentCheckpoint.Level = 3;
  CurrentCheckpoint.SpareBalls = 2;
  CurrentCheckpoint.Mission = 1;
  CurrentCheckpoint.SubLevel = 3;
}

// Runs body in a child process and returns its exit status (or 128 + signal).
int RunInChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Leaves root's powers behind so that folder permissions apply; 1 on success.
int DropToUnprivilegedUser() {
  if (::geteuid() != 0) return 1;
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 0;
  return ::geteuid() != 0 ? 1 : 0;
}

class SaveFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    UseFixedSaveSources();
    path = folder.File("QMPB_OV2.DAT");
    ASSERT_EQ(SetSaveDataPath(path.c_str()), 1u);
    MakeSessionState(1);
    ASSERT_EQ(SaveSaveData(), 1u);
    oldFile = ReadFileBytes(path);
    ASSERT_EQ(oldFile.size(), 2184u);
    MakeSessionState(2);
  }

  TempFolder folder;
  std::string path;
  std::vector<u8> oldFile;
};
}  // namespace

TEST_F(SaveFailureTest, FailedSaveKeepsTheOldFile) {
  struct Case {
    const char* name;
    std::function<int()> prepare;  // run in the child before saving; 0 = cannot run here
  };
  const std::string temp = path + ".tmp";
  const std::string folderPath = folder.path;
  const Case cases[] = {
      {"temporary name taken by a folder", [&] { return ::mkdir(temp.c_str(), 0755) == 0 ? 1 : 0; }},
      {"read-only folder",
       [&] {
         if (::chmod(folderPath.c_str(), 0555) != 0) return 0;
         return DropToUnprivilegedUser();
       }},
      {"write fails (file size limit)",
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         struct rlimit limit = {1000, 1000};
         return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 1 : 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int status = RunInChild([&] {
      if (c.prepare() == 0) return 3;
      if (SaveSaveData() != 0) return 1;  // reported as success
      // Quitting to the main menu keeps this session's records when the save failed.
      if (SaveAndReloadSaveData() != 0) return 1;
      if (GameSettings[SettingMissionsReached] != 2 || GameSettings[SettingGameVolume] != 4) return 2;
      if (std::strcmp(PlayerNames[0], "Session") != 0 || HighScoreTable[0].Score != 1002) return 2;
      if (StoredCheckpoint.Valid != 1 || StoredCheckpoint.Score != 1002) return 2;
      return 0;
    });
    ::chmod(folder.path.c_str(), 0755);
    ::rmdir(temp.c_str());
    EXPECT_NE(status, 3) << "the failure could not be set up";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFileBytes(path), oldFile);
    EXPECT_FALSE(FileExists(temp));
  }
}

TEST_F(SaveFailureTest, MissingFolderIsReportedAndKeepsTheSession) {
  ASSERT_EQ(SetSaveDataPath((folder.path + "/no such folder/QMPB_OV2.DAT").c_str()), 1u);
  EXPECT_EQ(SaveSaveData(), 0u);
  EXPECT_EQ(SaveAndReloadSaveData(), 0u);
  EXPECT_EQ(GameSettings[SettingMissionsReached], 2);
  EXPECT_STREQ(PlayerNames[0], "Session");
  EXPECT_EQ(StoredCheckpoint.Score, 1002);
  EXPECT_EQ(StoredCheckpoint.Version, 100u);

  // The game just left would fail the load's tests: no saved game is offered.
  CurrentCheckpoint.Mission = 7;
  EXPECT_EQ(SaveAndReloadSaveData(), 0u);
  EXPECT_EQ(StoredCheckpoint.Valid, 0u);
  EXPECT_EQ(StoredCheckpoint.Score, 0);
}

TEST_F(SaveFailureTest, QuitToMenuReloadsAfterASuccessfulSave) {
  GameSettings[SettingGameVolume] = 12;  // refused on load: the reload brings defaults
  CurrentCheckpoint.Score = 4321;
  EXPECT_EQ(SaveAndReloadSaveData(), 1u);
  EXPECT_EQ(LastSaveLoad.Head, static_cast<u32>(SaveHeadOptionOutOfRange));
  EXPECT_EQ(GameSettings[SettingGameVolume], 1);

  GameSettings[SettingGameVolume] = 6;
  EXPECT_EQ(SaveAndReloadSaveData(), 1u);
  EXPECT_EQ(GameSettings[SettingGameVolume], 6);
  EXPECT_EQ(StoredCheckpoint.Score, 4321);
  EXPECT_EQ(LastSaveLoad.Checkpoint, static_cast<u32>(SaveCheckpointAccepted));
}

TEST_F(SaveFailureTest, KilledSaveLeavesTheOldOrTheNewFile) {
  // The two files the saving child alternates between.
  MakeSessionState(3);
  u8 imageA[SaveFileSize];
  BuildSaveDataImage(imageA);
  MakeSessionState(4);
  u8 imageB[SaveFileSize];
  BuildSaveDataImage(imageB);
  const std::vector<u8> fileA(imageA, imageA + SaveFileSize);
  const std::vector<u8> fileB(imageB, imageB + SaveFileSize);

  std::mt19937 random(12345);
  int killedMidSave = 0;
  const int rounds = 150;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<u8> before = ReadFileBytes(path);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (u32 n = 0;; ++n) {
        MakeSessionState((n & 1) != 0 ? 4 : 3);
        SaveSaveData();
      }
    }
    ::usleep(std::uniform_int_distribution<int>(200, 6000)(random));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (FileExists(path + ".tmp")) ++killedMidSave;

    const std::vector<u8> after = ReadFileBytes(path);
    const bool whole = after == before || after == fileA || after == fileB;
    ASSERT_TRUE(whole) << "broken file of " << after.size() << " bytes";
    ASSERT_EQ(LoadSaveData(), 1u);
    ASSERT_EQ(LastSaveLoad.Checkpoint, static_cast<u32>(SaveCheckpointAccepted));
  }
  // Some kills landed inside a save (a temporary file was left behind), so the rounds did
  // test interrupted saves; the next save simply replaces such a leftover.
  EXPECT_GT(killedMidSave, 0);
  MakeSessionState(5);
  EXPECT_EQ(SaveSaveData(), 1u);
  EXPECT_FALSE(FileExists(path + ".tmp"));
}

namespace {
// What the save file held at each step of a save's write.
std::string WatchedPath;
std::vector<u64> WatchedSteps;
std::vector<std::vector<u8>> WatchedFiles;
void WatchWrite(u64 bytesWritten) {
  WatchedSteps.push_back(bytesWritten);
  WatchedFiles.push_back(ReadFileBytes(WatchedPath));
}
}  // namespace

TEST_F(SaveFailureTest, TheFileKeepsItsOldContentsUntilTheNewOneIsWhole) {
  // A program killed at any step of a save must find the old file at its next start.
  WatchedPath = path;
  WatchedSteps.clear();
  WatchedFiles.clear();
  SaveWriteWatch = WatchWrite;
  const u32 saved = SaveSaveData();
  SaveWriteWatch = nullptr;
  EXPECT_EQ(saved, 1u);
  const std::vector<u64> steps = {0, 1872, 2184};
  EXPECT_EQ(WatchedSteps, steps) << "opened, the head written, the saved game written";
  for (std::size_t i = 0; i < WatchedFiles.size(); ++i) EXPECT_EQ(WatchedFiles[i], oldFile) << "step " << i;
  const std::vector<u8> now = ReadFileBytes(path);
  EXPECT_NE(now, oldFile);
  ASSERT_EQ(LoadSaveData(), 1u);
  EXPECT_EQ(StoredCheckpoint.Score, 1002);
  EXPECT_FALSE(FileExists(path + ".tmp"));
}
