// The program's start and end on the null back end with a small archive of our own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "GameTestKit.h"
#include "core/Trace.h"
#include "graphics/DisplayDevice.h"
#include "graphics/ScreenFormat.h"
#include "platform/Display.h"
#include "platform/Keyboard.h"
#include "platform/System.h"
#include "platform/null/NullBackend.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"
#include "ui/SaveData.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Counts newline characters, so an unfinished last line does not count: "a\nb" gives 1, and a text
// without a newline gives 0.
i32 CountLines(const std::string& text) {
  i32 lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// After a failed start nothing of the machine is held any more.
void ExpectEverythingReleased() {
  // Each check asks the platform for something that works only while it is held: the display
  // format, the main window and the keyboard state.
  platform::DisplayModeInfo format{};
  EXPECT_EQ(platform::GetDisplayFormat(&format), 0) << "the display mode is released";
  EXPECT_EQ(platform::GetMainWindow(), platform::NoWindow) << "the window is gone";
  u8 keys[256];
  EXPECT_EQ(platform::ReadKeyboard(keys), platform::KeyboardReadFailed) << "the keyboard is released";
}

// The line of a failed start also went to the desktop, in one message box.
void ExpectShownInABox(const std::string& line) {
  EXPECT_EQ(platform::null::MessageBoxCount(), 1u);
  // Rebuilds the stderr line from the box text by adding the program prefix and the newline, so
  // both outputs must carry the same message.
  EXPECT_EQ("ostrevan2: " + std::string(platform::null::LastMessageBoxText()) + "\n", line);
}

TEST(GameStart, MissingArchiveEndsWithOneLineAndFailure) {
  GameFolder folder;
  CaptureStderr();
  const i32 code = StartGame();
  const std::string err = GetCapturedStderr();
  // StartGame has three kinds of result in these tests: -1 means the loop is to run, 0 is a quiet
  // end and 1 is a failure.
  EXPECT_EQ(code, 1);
  EXPECT_EQ(CountLines(err), 1) << err;
  EXPECT_NE(err.find("OSTREVA2.DAT"), std::string::npos) << err;
  ExpectShownInABox(err);
  ExpectEverythingReleased();
  EXPECT_FALSE(FileExists(folder.File("QMPB_OV2.DAT"))) << "nothing was saved";
}

TEST(GameStart, TheWindowHasTheGameName) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  EXPECT_STREQ(platform::null::WindowTitle(), "Quillmorn Pinball: Ostrevan 2");
}

TEST(GameStart, TheInstallFolderHoldsTheArchiveWhenTheRunFolderDoesNot) {
  GameFolder folder;
  const std::string install = folder.Path() + "/installed";
  std::filesystem::create_directory(install);
  ASSERT_TRUE(folder.WriteArchive(install));
  // This has to come after the GameFolder is made, because its constructor removes the variable.
  setenv("OV2_INSTALL_PATH", install.c_str(), 1);
  ASSERT_EQ(StartGame(), -1);
  // Start-up has changed the working directory. The GameFolder destructor later goes back to the
  // directory that was current before the test.
  EXPECT_EQ(std::filesystem::current_path().string(), install) << "the install folder is the run folder";
  platform::null::RequestClose();
  // The 5000 is only an upper limit on the manual clock; the loop returns as soon as the quit
  // message is taken.
  const LoopRun run = RunLoopUntil(5000);
  EXPECT_TRUE(run.quit);
  EXPECT_EQ(RunShutdown(run.exitCode), 0);
  EXPECT_TRUE(FileExists(install + "/QMPB_OV2.DAT")) << "the save file lives beside the archive";
  unsetenv("OV2_INSTALL_PATH");
}

TEST(GameStart, AKeyboardThatCannotBeOpenedEndsWithOneLineAndFailure) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  // Set after GameFolder, whose constructor installs the null machine anew, and before StartGame,
  // which opens the keyboard.
  platform::null::SetKeyboardCreateFails(1);
  CaptureStderr();
  const i32 code = StartGame();
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(CountLines(err), 1) << err;
  EXPECT_NE(err.find("keyboard"), std::string::npos) << err;
  ExpectShownInABox(err);
  ExpectEverythingReleased();
  // The running-copy lock went with it: another start could take it now.
  platform::null::Install();
  EXPECT_EQ(platform::CreateInstanceLock(SingleInstanceLockName), 1);
}

TEST(GameStart, ASecondCopyBringsTheFirstForwardAndEndsQuietly) {
  struct Case {
    const char* what;
    const char* commandLine;
    const char* runningWindowClass;  // the other copy's window, or none
    u32 activationsSent;
  };
  // The cases separate the two ways of noticing another copy. The window search sends one
  // activation request, while a refusal by the lock alone sends none; all of them end with code 0.
  const Case cases[] = {
      {"a running window is found", "", GameWindowClassName, 1},
      {"after /R the window is not looked for; the lock refuses", "/R", GameWindowClassName, 0},
      {"only the lock is held", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made inside the loop, so each case begins with a fresh null machine and shell state and the
    // counters below start again for it.
    GameFolder folder;
    ASSERT_TRUE(folder.WriteArchive());
    platform::null::SimulateOtherCopy(SingleInstanceLockName, c.runningWindowClass);
    CaptureStderr();
    EXPECT_EQ(StartGame(c.commandLine), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(platform::null::MessageBoxCount(), 0u) << "a quiet end";
    EXPECT_EQ(platform::null::ActivationRequestsSent(), c.activationsSent);
    EXPECT_EQ(platform::GetMainWindow(), platform::NoWindow) << "no window was made";
    EXPECT_EQ(platform::null::PresentCount(), 0u) << "nothing was shown";
  }
}

TEST(GameStart, AStartOfAnotherCopyBringsThisOneForward) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  RunLoopUntil(platform::null::TimeMs() + 100);
  platform::MinimizeMainWindow();
  // The loop has to turn after the window is minimised, because AppActive changes only when the
  // game handles the resulting messages.
  RunLoopUntil(platform::null::TimeMs() + 100);
  EXPECT_EQ(AppActive, 0u);
  // The test compares against this earlier count, so activations that start-up itself may have
  // caused do not matter.
  const u32 before = platform::null::BringForwardCount();
  platform::null::RequestActivationFromOtherCopy();
  RunLoopUntil(platform::null::TimeMs() + 100);
  EXPECT_EQ(platform::null::BringForwardCount(), before + 1);
  EXPECT_EQ(platform::IsMainWindowMinimized(), 0u);
  EXPECT_EQ(AppActive, 1u);
}

TEST(GameStart, SplashThenTitleThenTheMenuOnAKey) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  const f64 started = platform::null::TimeMs();  // the UI timer starts with the loop
  EXPECT_EQ(SplashShown, 1u);
  EXPECT_EQ(TitleShown, 0u);
  // The two stops at 45 and 55 ms lie on either side of the first 50 ms UI tick, which pins the
  // change from splash to title to that tick.
  RunLoopUntil(started + 45);
  EXPECT_EQ(SplashShown, 1u) << "up until the first UI tick";
  EXPECT_EQ(StartupPending, 0u) << "the first idle turn ends start-up";
  RunLoopUntil(started + 55);
  EXPECT_EQ(SplashShown, 0u);
  EXPECT_EQ(TitleShown, 1u);
  // About forty ticks go by without input, which shows that the title does not end by a timeout
  // within that time.
  RunLoopUntil(started + 2000);
  EXPECT_EQ(TitleShown, 1u) << "the title waits for the player";
  platform::null::KeyDown(platform::ScanSpace);
  RunLoopUntil(started + 2010);
  EXPECT_EQ(TitleShown, 0u);
  EXPECT_EQ(MainMenuShown, 1u);
}

TEST(GameStart, TheSplashWaitsWhileTheGameIsNotActive) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  // The first number is the time in ms and the third is the new focus state: focus goes at 10 ms
  // and returns at 1000 ms. The checks at 990 and 1100 ms lie on either side of the return.
  platform::null::ScriptEvent({10, platform::null::ScriptFocus, 0, 0});
  platform::null::ScriptEvent({1000, platform::null::ScriptFocus, 1, 0});
  RunLoopUntil(990);
  EXPECT_EQ(AppActive, 0u);
  EXPECT_EQ(SplashShown, 1u) << "ticks while inactive leave the splash up";
  RunLoopUntil(1100);
  EXPECT_EQ(AppActive, 1u);
  EXPECT_EQ(SplashShown, 0u);
  EXPECT_EQ(TitleShown, 1u);
}

TEST(GameStart, TheRestartSkipsTheTitle) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame("/R"), -1);
  // 60 ms is just past the first UI tick, the moment at which a normal start would show the title.
  RunLoopUntil(platform::null::TimeMs() + 60);
  EXPECT_EQ(SplashShown, 0u);
  EXPECT_EQ(TitleShown, 0u) << "the table and the main menu come up directly";
  EXPECT_EQ(MainMenuShown, 1u);
}

TEST(GameStart, LowVideoModeForcesEightBitsAndResetsTheSavedMode) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  // A saved file that asks for 1024x768 at 32 bits.
  InitSaveDefaults();
  GameSettings[SettingResolution] = 2;
  GameSettings[SettingColourDepth] = 4;
  // The file has to exist before StartGame, which reads the settings from the run folder.
  // GameFolder has already made that the working directory.
  ASSERT_EQ(SaveSaveData(), 1u);

  // The switch stands between other words to show that it is found anywhere in the command line.
  ASSERT_EQ(StartGame("x /0 y"), -1);
  platform::DisplayModeInfo format{};
  ASSERT_EQ(platform::GetDisplayFormat(&format), 1);
  EXPECT_EQ(format.width, 640u);
  EXPECT_EQ(format.height, 480u);
  EXPECT_EQ(format.bitCount, 8u);
  EXPECT_EQ(Screen.pixelMode, 0u);
  platform::null::RequestClose();
  const LoopRun run = RunLoopUntil(5000);
  ASSERT_TRUE(run.quit);
  EXPECT_EQ(RunShutdown(run.exitCode), 0);

  // A value that the file cannot hold at this point. If LoadSaveData did not fill the setting, the
  // 7 would remain and the next check would fail.
  GameSettings[SettingResolution] = 7;
  ASSERT_EQ(LoadSaveData(), 1u);
  // Zero in both settings stands for 640x480 at eight bits, so the forced mode has replaced the 2
  // and 4 saved at the beginning.
  EXPECT_EQ(GameSettings[SettingResolution], 0);
  EXPECT_EQ(GameSettings[SettingColourDepth], 0);
}

TEST(GameStart, TheSavedModeIsUsedWithoutTheSwitch) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  InitSaveDefaults();
  GameSettings[SettingResolution] = 1;
  GameSettings[SettingColourDepth] = 1;
  ASSERT_EQ(SaveSaveData(), 1u);
  ASSERT_EQ(StartGame(), -1);
  platform::DisplayModeInfo format{};
  ASSERT_EQ(platform::GetDisplayFormat(&format), 1);
  EXPECT_EQ(format.width, 800u);
  EXPECT_EQ(format.height, 600u);
  // The display reports 16 bits for a 15-bit mode as well. The green mask tells them apart: 0x03E0
  // has five bits, while 0x07E0 of the 5-6-5 layout has six.
  EXPECT_EQ(format.bitCount, 16u);
  EXPECT_EQ(format.greenMask, 0x03E0u) << "15-bit colour";
}

// Collects the trace output, one line per call. It is global because the sink is a plain function
// without a context argument, so each use has to clear it first.
std::string TraceTexts;
void CollectTrace(const char* text) {
  TraceTexts += text;
  TraceTexts += '\n';
}
u32 BitCountsTried[8];
// Number of entries filled in BitCountsTried. It stops at 8, the size of the array, and has to be
// set to 0 before a start that is to be recorded.
u32 BitCountTries;
// A display that offers 15-bit modes in its list but refuses to set them.
i32 SetModeWithout15Bits(u32 width, u32 height, u32 bitCount) {
  if (BitCountTries < 8) BitCountsTried[BitCountTries++] = bitCount;
  // Every depth other than 15 goes on to the real setter, so a fallback really changes the null
  // display and its format can be checked afterwards.
  return bitCount == 15 ? 0 : platform::SetDisplayMode(width, height, bitCount);
}
i32 RefuseEveryMode(u32, u32, u32) { return 0; }

TEST(GameStart, FifteenBitsFallBackToSixteenAndADisplayWithoutModesEndsTheStart) {
  {
    // The inner block ends this folder's life, and with it stops the platform, before the second
    // half sets up its own folder and start.
    GameFolder folder;
    ASSERT_TRUE(folder.WriteArchive());
    InitSaveDefaults();
    GameSettings[SettingResolution] = 2;
    GameSettings[SettingColourDepth] = 1;
    ASSERT_EQ(SaveSaveData(), 1u);
    TraceTexts.clear();
    BitCountTries = 0;
    SetTraceSink(CollectTrace);
    DisplayModeSetter = SetModeWithout15Bits;
    const i32 code = StartGame();
    // The hooks are put back before the first ASSERT after the start. A failed ASSERT leaves the
    // test at once and would otherwise leave them in place for later tests.
    DisplayModeSetter = platform::SetDisplayMode;
    SetTraceSink(nullptr);
    ASSERT_EQ(code, -1);
    // Exactly two tries: 15 as the saved setting asks, then 16. A third would mean that the
    // fallback went on after a success.
    ASSERT_EQ(BitCountTries, 2u);
    EXPECT_EQ(BitCountsTried[0], 15u);
    EXPECT_EQ(BitCountsTried[1], 16u);
    EXPECT_EQ(TraceTexts, "DDSetMode 15 bit Fail 3_1/15\n");
    platform::DisplayModeInfo format{};
    ASSERT_EQ(platform::GetDisplayFormat(&format), 1);
    EXPECT_EQ(format.width, 1024u);
    EXPECT_EQ(format.greenMask, 0x07E0u) << "5-6-5";
    EXPECT_EQ(Screen.pixelMode, 2u);
  }
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  // Drops the line left by the first half, so the comparison below sees only the second start.
  TraceTexts.clear();
  SetTraceSink(CollectTrace);
  DisplayModeSetter = RefuseEveryMode;
  CaptureStderr();
  // With /0 the start asks for eight bits. Every mode is refused, so the start ends with the
  // failure code instead of falling back.
  const i32 code = StartGame("/0");
  const std::string err = GetCapturedStderr();
  DisplayModeSetter = platform::SetDisplayMode;
  SetTraceSink(nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(CountLines(err), 1) << err;
  EXPECT_NE(err.find("display mode"), std::string::npos) << err;
  ExpectShownInABox(err);
  EXPECT_EQ(TraceTexts, "DDSetMode Fail 4\n");
  ExpectEverythingReleased();
}

TEST(GameStart, ClosingTheWindowSavesAndEndsWithZero) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  RunLoopUntil(500);
  // No save file exists while the game runs, so the one found after the loop was written because
  // of the close.
  ASSERT_FALSE(FileExists(folder.File("QMPB_OV2.DAT")));
  platform::null::RequestClose();
  const LoopRun run = RunLoopUntil(5000);
  ASSERT_TRUE(run.quit);
  EXPECT_EQ(run.exitCode, 0);
  // The close was requested at about 500 ms, which leaves less than 100 ms for handling it.
  EXPECT_LT(platform::null::TimeMs(), 600.0) << "the close is handled at once";
  EXPECT_TRUE(FileExists(folder.File("QMPB_OV2.DAT")));
  // The manual clock is read around RunShutdown alone, so the time measured is the pause made
  // there and not the loop's.
  const f64 before = platform::null::TimeMs();
  EXPECT_EQ(RunShutdown(run.exitCode), 0);
  EXPECT_GE(platform::null::TimeMs() - before, 500.0) << "the pause after the lock is released";
  EXPECT_EQ(platform::null::RestartCount(), 0u);
  EXPECT_EQ(platform::GetMainWindow(), platform::NoWindow);
}

TEST(GameStart, ARequestedRestartStartsTheProgramAgainWithOnlyR) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame("/0 extra words"), -1);
  RunLoopUntil(200);
  // Set while the game is running and before the close; RunShutdown then starts the program again,
  // where a plain close leaves the restart count at 0.
  RestartRequested = 1;
  platform::null::RequestClose();
  const LoopRun run = RunLoopUntil(5000);
  ASSERT_TRUE(run.quit);
  const f64 before = platform::null::TimeMs();
  EXPECT_EQ(RunShutdown(run.exitCode), 0);
  // The lower bound is 600 ms here, against 500 ms for an end without a restart.
  EXPECT_GE(platform::null::TimeMs() - before, 600.0);
  ASSERT_EQ(platform::null::RestartCount(), 1u);
  // Two arguments, the program's path and /R, so nothing of the first command line ("/0 extra
  // words") is passed on.
  ASSERT_EQ(platform::null::RestartArgumentCount(), 2u);
  char self[4096];
  ASSERT_GT(platform::GetExecutablePath(self, sizeof self), 0u);
  EXPECT_STREQ(platform::null::RestartArgument(0), self) << "the program's own file";
  EXPECT_STREQ(platform::null::RestartArgument(1), "/R");
}

}  // namespace
