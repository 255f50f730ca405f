#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/PosixServices.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"
#include "platform/sdl/SdlBackend.h"

using namespace platform;

namespace {

LResult Quiet(WindowHandle, u32, WParam, LParam) { return 0; }

// A private folder for one test, removed with what it holds.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/ov2-platform-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const char* c_str() const { return path_.c_str(); }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (hadOld_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool hadOld_ = false;
  std::string old_;
};

TEST(Urls, OnlyPlainHttpAndHttpsAddressesAreOpened) {
  struct Case {
    const char* address;
    u32 openable;
  };
  const Case cases[] = {
      {"http://example.org/", 1},
      {"https://example.org/index.php?refering_game=ov2", 1},
      {"HTTPS://EXAMPLE.ORG/manual/ov2.html", 1},
      {"http://example.org/hisco.php?sc=AbC09", 1},
      {"ftp://example.org/", 0},
      {"file:///etc/passwd", 0},
      {"javascript:alert(1)", 0},
      {"-http://example.org/", 0},
      {"http://", 0},
      {"https:///path", 0},
      {"http://exa mple.org/", 0},
      {"http://example.org/\t", 0},
      {"http://example.org/\n--new-window", 0},
      {"http://example.org/\x7f", 0},
      {"http://ex\xc3\xa4mple.org/", 0},
      {"", 0},
      {nullptr, 0},
  };
  null::Install();
  u32 opened = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(IsOpenableUrl(c.address), c.openable) << (c.address ? c.address : "(null)");
    EXPECT_EQ(OpenUrl(c.address), static_cast<i32>(c.openable)) << (c.address ? c.address : "(null)");
    opened += c.openable;
    ASSERT_EQ(null::OpenedUrlCount(), opened);
    if (c.openable) {
      EXPECT_STREQ(null::LastOpenedUrl(), c.address);
    }
  }
  std::string tooLong = "http://example.org/" + std::string(5000, 'a');
  EXPECT_EQ(IsOpenableUrl(tooLong.c_str()), 0u);
}

TEST(InstallPath, FromTheEnvironmentAtMost259Bytes) {
  const std::string fits(259, 'p');
  const std::string tooLong(260, 'p');
  char out[InstallPathCapacity + 40];
  {
    ScopedEnv env("OV2_INSTALL_PATH", fits.c_str());
    ASSERT_EQ(ReadInstallPathSetting(out, sizeof out), 1);
    EXPECT_EQ(std::string(out), fits);
    char small[100] = "old";
    EXPECT_EQ(ReadInstallPathSetting(small, sizeof small), 0);  // does not fit the caller
    EXPECT_STREQ(small, "");
  }
  {
    ScopedEnv env("OV2_INSTALL_PATH", tooLong.c_str());
    std::strcpy(out, "old");
    EXPECT_EQ(ReadInstallPathSetting(out, sizeof out), 0);
    EXPECT_STREQ(out, "");
  }
}

TEST(InstallPath, FromTheSettingsFile) {
  TempFolder config;
  ScopedEnv noVariable("OV2_INSTALL_PATH", nullptr);
  ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
  char out[InstallPathCapacity];
  std::strcpy(out, "old");
  EXPECT_EQ(ReadInstallPathSetting(out, sizeof out), 0);  // no file
  EXPECT_STREQ(out, "");
  ASSERT_EQ(mkdir(config.File("ostrevan2").c_str(), 0700), 0);
  const std::string file = config.File("ostrevan2/install-path");
  struct Case {
    const char* name;
    std::string contents;
    i32 result;
    std::string path;
  };
  const Case cases[] = {
      {"first line", "/opt/game\nsecond line\n", 1, "/opt/game"},
      {"no newline", "/opt/game", 1, "/opt/game"},
      {"windows line end", "/opt/game\r\n", 1, "/opt/game"},
      {"empty", "", 0, ""},
      {"259 bytes", std::string(259, 'x') + "\n", 1, std::string(259, 'x')},
      {"260 bytes", std::string(260, 'x'), 0, ""},
      {"a NUL byte", std::string("/opt\0x", 6), 0, ""},
  };
  for (const Case& c : cases) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.contents.data(), 1, c.contents.size(), f);
    std::fclose(f);
    EXPECT_EQ(ReadInstallPathSetting(out, sizeof out), c.result) << c.name;
    EXPECT_EQ(std::string(out), c.path) << c.name;
  }
}

TEST(StringTable, CopiesCutsAndMisses) {
  const StringTableEntry table[] = {{100, "Quillmorn Pinball: Ostrevan 2"}, {300, "Player 1"}};
  SetStringTable(table, 2);
  char out[120];
  EXPECT_EQ(LoadString(100, out, sizeof out), 29u);
  EXPECT_STREQ(out, "Quillmorn Pinball: Ostrevan 2");
  char small[5];
  EXPECT_EQ(LoadString(300, small, sizeof small), 4u);
  EXPECT_STREQ(small, "Play");
  EXPECT_EQ(LoadString(999, out, sizeof out), 0u);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(LoadString(100, out, 0), 0u);
  SetStringTable(nullptr, 5);
  EXPECT_EQ(LoadString(100, out, sizeof out), 0u);
}

TEST(Clocks, BothFollowTheManualClock) {
  null::Install();
  null::SetTimeMs(1234.75);
  EXPECT_DOUBLE_EQ(GetClockMs(), 1234.75);
  EXPECT_EQ(GetTickMs(), 1234u);
  SleepMs(16);
  EXPECT_DOUBLE_EQ(GetClockMs(), 1250.75);
  SleepMs(0);
  EXPECT_DOUBLE_EQ(GetClockMs(), 1250.75);
  null::SetTimeMs(4294967296.0 + 7.0);  // the u32 tick wraps like a millisecond counter
  EXPECT_EQ(GetTickMs(), 7u);
}

TEST(Restart, RunsTheOwnExecutableWithAnArgumentVector) {
  null::Install();
  ASSERT_NE(CreateMainWindow(nullptr, "restart", 640, 480, Quiet), 0u);
  const char* args[] = {"/R"};
  EXPECT_EQ(RestartProgram(args, 1), 1);  // the null back end records instead of replacing the process
  ASSERT_EQ(null::RestartCount(), 1u);
  ASSERT_EQ(null::RestartArgumentCount(), 2u);
  char self[4096];
  ASSERT_GT(GetExecutablePath(self, sizeof self), 0u);
  EXPECT_STREQ(null::RestartArgument(0), self);
  EXPECT_STREQ(null::RestartArgument(1), "/R");
  EXPECT_EQ(GetMainWindow(), 0u);  // the platform ended first
  char tiny[4];
  EXPECT_EQ(GetExecutablePath(tiny, sizeof tiny), 0u);
}

TEST(SingleInstance, AnotherCopyHoldsTheLockAndTakesTheActivation) {
  null::Install();
  EXPECT_EQ(CreateInstanceLock("GameMtx"), 1);
  null::SimulateOtherCopy("GameMtx", "GameWndClass");
  EXPECT_EQ(CreateInstanceLock("GameMtx"), 0);
  EXPECT_EQ(ActivateRunningInstance("OtherWndClass"), 0);
  EXPECT_EQ(ActivateRunningInstance("GameWndClass"), 1);
  EXPECT_EQ(null::ActivationRequestsSent(), 1u);
}

// The SDL back end's single-instance calls need no display, and work before the platform
// starts (the lock is taken early in the game's start-up).
TEST(SdlSingleInstance, LockAndActivationBeforeThePlatformStarts) {
  TempFolder folder;
  ScopedEnv runtime("XDG_RUNTIME_DIR", folder.c_str());
  const Backend* sdl = sdl::SdlBackend();
  SetBackend(sdl);
  ASSERT_EQ(CreateInstanceLock("TestMtx"), 1);
  i32 fd = -1;
  EXPECT_EQ(posix::TakeLockFile(folder.c_str(), "TestMtx", &fd), 0);  // as a second copy sees it
  ReleaseInstanceLock();
  ASSERT_EQ(posix::TakeLockFile(folder.c_str(), "TestMtx", &fd), 1);
  EXPECT_EQ(CreateInstanceLock("TestMtx"), 0);  // now another holder has it
  posix::DropLockFile(fd);

  EXPECT_EQ(ActivateRunningInstance("TestWndClass"), 0);
  ASSERT_EQ(sdl->listenForActivation("TestWndClass"), 1);
  EXPECT_EQ(sdl->pollActivation(), 0u);
  EXPECT_EQ(ActivateRunningInstance("TestWndClass"), 1);
  EXPECT_EQ(sdl->pollActivation(), 1u);
  sdl->stopListening();
  EXPECT_EQ(ActivateRunningInstance("TestWndClass"), 0);
  SetBackend(nullptr);
}

// Without a display SDL would fall back to a video driver that shows nothing; the game
// refuses to start on it unless the user chose it, and says why in one line.
TEST(SdlStart, ADriverThatShowsNothingIsUsedOnlyWhenChosen) {
  ScopedEnv noX("DISPLAY", nullptr);
  ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  null::Install();  // the shared state clean
  StopPlatform();
  ResetPlatformState();
  SetBackend(sdl::SdlBackend());
  {
    ScopedEnv unchosen("SDL_VIDEODRIVER", nullptr);
    EXPECT_EQ(StartPlatform(), 0);
    const std::string why = PlatformStartFailure();
    EXPECT_NE(why, "");
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    StopPlatform();
  }
  for (const char* driver : {"offscreen", "dummy"}) {
    SCOPED_TRACE(driver);
    ScopedEnv chosen("SDL_VIDEODRIVER", driver);
    if (!StartPlatform()) {
      // An SDL built without this driver; nothing of ours refused it.
      EXPECT_EQ(std::string(PlatformStartFailure()).find("no display"), std::string::npos);
      continue;
    }
    EXPECT_STREQ(PlatformStartFailure(), "");
    StopPlatform();
  }
  SetBackend(nullptr);
}

TEST(NoOps, ReportSuccess) {
  u32 flags = 99;
  EXPECT_EQ(GetStickyKeysFlags(&flags), 1);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(SetStickyKeysFlags(flags), 1);
}

TEST(Posix, LockFileIsHeldUntilDropped) {
  TempFolder folder;
  i32 first = -1;
  i32 second = -1;
  ASSERT_EQ(posix::TakeLockFile(folder.c_str(), "GameMtx", &first), 1);
  EXPECT_EQ(posix::TakeLockFile(folder.c_str(), "GameMtx", &second), 0);
  EXPECT_EQ(posix::TakeLockFile(folder.c_str(), "OtherMtx", &second), 1);
  posix::DropLockFile(second);
  // Another process sees it held too.
  const pid_t child = fork();
  if (child == 0) {
    i32 fd = -1;
    _exit(posix::TakeLockFile(folder.c_str(), "GameMtx", &fd) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  posix::DropLockFile(first);
  ASSERT_EQ(posix::TakeLockFile(folder.c_str(), "GameMtx", &second), 1);
  posix::DropLockFile(second);
}

TEST(Posix, UnsafeNamesAreRefused) {
  TempFolder folder;
  i32 fd = -1;
  const char* names[] = {"", "../escape", "a/b", ".hidden", "sp ace", nullptr};
  for (const char* name : names) {
    EXPECT_EQ(posix::IsSafeName(name), 0u) << (name ? name : "(null)");
    EXPECT_EQ(posix::TakeLockFile(folder.c_str(), name, &fd), -1);
    EXPECT_EQ(posix::OpenActivationListener(folder.c_str(), name, &fd), -1);
    EXPECT_EQ(posix::SendActivationRequest(folder.c_str(), name), 0);
  }
  EXPECT_EQ(posix::IsSafeName("Ostrevan2PBallWndClass"), 1u);
}

TEST(Posix, ActivationRequestsReachTheListeningCopy) {
  TempFolder folder;
  EXPECT_EQ(posix::SendActivationRequest(folder.c_str(), "GameWndClass"), 0);  // nobody listens
  i32 listener = -1;
  ASSERT_EQ(posix::OpenActivationListener(folder.c_str(), "GameWndClass", &listener), 1);
  i32 second = -1;
  EXPECT_EQ(posix::OpenActivationListener(folder.c_str(), "GameWndClass", &second), 0);  // a live copy
  EXPECT_EQ(posix::PollActivationListener(listener), 0u);
  EXPECT_EQ(posix::SendActivationRequest(folder.c_str(), "GameWndClass"), 1);
  EXPECT_EQ(posix::SendActivationRequest(folder.c_str(), "GameWndClass"), 1);
  EXPECT_EQ(posix::PollActivationListener(listener), 1u);
  EXPECT_EQ(posix::PollActivationListener(listener), 0u);  // both requests taken at once
  posix::CloseActivationListener(listener, folder.c_str(), "GameWndClass");
  EXPECT_EQ(posix::SendActivationRequest(folder.c_str(), "GameWndClass"), 0);
}

TEST(Posix, StaleSocketOfACrashedCopyIsReplaced) {
  TempFolder folder;
  i32 crashed = -1;
  ASSERT_EQ(posix::OpenActivationListener(folder.c_str(), "GameWndClass", &crashed), 1);
  close(crashed);  // ended without removing its socket file
  struct stat info {};
  ASSERT_EQ(stat(folder.File("GameWndClass.sock").c_str(), &info), 0);
  i32 listener = -1;
  ASSERT_EQ(posix::OpenActivationListener(folder.c_str(), "GameWndClass", &listener), 1);
  EXPECT_EQ(posix::SendActivationRequest(folder.c_str(), "GameWndClass"), 1);
  EXPECT_EQ(posix::PollActivationListener(listener), 1u);
  posix::CloseActivationListener(listener, folder.c_str(), "GameWndClass");
}

TEST(Posix, RuntimeFolderIsPrivate) {
  TempFolder folder;
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", folder.c_str());
    char out[512];
    ASSERT_GT(posix::GetRuntimeDirectory(out, sizeof out), 0u);
    EXPECT_STREQ(out, folder.c_str());
  }
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", "relative/path");
    char out[512];
    ASSERT_GT(posix::GetRuntimeDirectory(out, sizeof out), 0u);
    EXPECT_EQ(std::strncmp(out, "/tmp/ostrevan2-", 15), 0);
    struct stat info {};
    ASSERT_EQ(lstat(out, &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
  }
}

TEST(Posix, SpawnReportsWhetherTheProgramStarted) {
  const char* ok[] = {"true", nullptr};
  EXPECT_EQ(posix::SpawnDetached(ok), 1);
  const char* missing[] = {"ov2-no-such-program-anywhere", nullptr};
  EXPECT_EQ(posix::SpawnDetached(missing), 0);
  const char* none[] = {nullptr};
  EXPECT_EQ(posix::SpawnDetached(none), 0);
  const char* notAPath[] = {"/nonexistent/program", nullptr};
  EXPECT_EQ(posix::ReplaceProcess(notAPath), 0);  // returns: nothing was replaced
}

}  // namespace
