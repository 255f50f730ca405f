// The window procedure and the UI timer with the whole game running on the null back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "GameTestKit.h"
#include "platform/Keyboard.h"
#include "platform/System.h"
#include "platform/null/NullBackend.h"
#include "graphics/DisplayDevice.h"
#include "shell/FrameStep.h"
#include "shell/GameWindow.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "table/GameState.h"
#include "shell/UiScreenFlags.h"
#include "ui/SaveData.h"

namespace {

using platform::null::TimeMs;

// Starts the game and runs it up to the title picture.
void StartToTitle(GameFolder& folder, const char* commandLine = "") {
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(commandLine), -1);
  RunLoopUntil(TimeMs() + 60);
  ASSERT_EQ(SplashShown, 0u);
}

// Starts the game and runs it past the title into the main menu.
void StartToMainMenu(GameFolder& folder, const char* commandLine = "") {
  StartToTitle(folder, commandLine);
  ASSERT_EQ(TitleShown, 1u);
  platform::null::KeyDown(platform::ScanReturn);
  platform::null::KeyUp(platform::ScanReturn);
  RunLoopUntil(TimeMs() + 5);
  ASSERT_EQ(TitleShown, 0u);
  ASSERT_EQ(MainMenuShown, 1u);
}

// As if a game had started: no menu up.
void EnterPlay() {
  MainMenuShown = 0;
  StartupPending = 0;
}

Checkpoint SavedGame(i32 spareBalls) {
  Checkpoint c{};
  c.Valid = 1;
  c.Version = CheckpointVersion;
  c.Score = 12340;
  c.Level = 3;
  c.SpareBalls = spareBalls;
  c.Mission = 1;
  c.SubLevel = 1;
  return c;
}

// A game played for a moment with this many spare balls left.
void PlayGame(i32 ballsLeft) {
  EnterPlay();
  AttractMode = 0;
  BallsLeft = ballsLeft;
  RunLoopUntil(TimeMs() + 20);
}

// Starts with a save file whose saved game has 5 spare balls, up to the main menu.
void StartWithSavedGame(GameFolder& folder) {
  ASSERT_TRUE(folder.WriteArchive());
  InitSaveDefaults();
  CurrentCheckpoint = SavedGame(5);
  ASSERT_EQ(SaveSaveData(), 1u);
  StartToMainMenu(folder);
  ASSERT_EQ(CurrentCheckpoint.SpareBalls, 5);
}

TEST(GameWindow, CloseRequestsTakeTheirThreePaths) {
  struct Case {
    const char* what;
    u32 active;
    u32 played;  // a game was played before the close
    u32 mainMenu;
    bool saves;
    i32 savedSpareBalls;
    bool quits;
  };
  const Case cases[] = {
      {"inactive during a game: the spare balls are limited, then saved", 0, 1, 0, true, 2, true},
      {"inactive in the main menu after a game: limited too", 0, 1, 1, true, 2, true},
      {"inactive in the main menu, nothing played: the saved game keeps its balls", 0, 0, 1, true, 5, true},
      {"main menu: saved as it is", 1, 1, 1, true, 5, true},
      {"a game is shown: the pause menu, nothing saved", 1, 1, 0, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    StartToMainMenu(folder);
    CurrentCheckpoint = SavedGame(5);
    BallsLeft = 2;
    if (c.played) PlayGame(2);
    MainMenuShown = c.mainMenu;
    AppActive = c.active;
    platform::SendMessage(MainWindow, platform::WM_CLOSE, 0, 0);
    // What the close request itself wrote, before shutdown saves once more.
    EXPECT_EQ(FileExists(folder.File("QMPB_OV2.DAT")), c.saves);
    if (c.saves) {
      ASSERT_EQ(LoadSaveData(), 1u);
      EXPECT_EQ(StoredCheckpoint.Valid, 1u);
      EXPECT_EQ(StoredCheckpoint.SpareBalls, c.savedSpareBalls);
    }
    const LoopRun run = RunLoopUntil(TimeMs() + 1000);
    EXPECT_EQ(run.quit != 0, c.quits);
    EXPECT_EQ(run.Count(platform::WM_DESTROY), c.quits ? 1u : 0u);
  }
}

// Starting the program and closing it again outside a game leaves the saved game's spare
// balls alone; a game quits with the balls it has left.
TEST(GameWindow, TheSavedGameKeepsItsSpareBallsUnlessAGameWasPlayed) {
  struct Case {
    const char* what;
    i32 playedWithBalls;  // -1: no game; else a game with these spare balls left
    u32 attract;          // the game was the computer's demonstration
    u32 focused;          // the window has the focus at the close
    i32 savedSpareBalls;
  };
  const Case cases[] = {
      {"start, title, menu, close", -1, 0, 1, 5},
      {"closed while another window has the focus", -1, 0, 0, 5},
      {"the demonstration game ran", 1, 1, 0, 5},
      {"a game quit with 2 left", 2, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    StartWithSavedGame(folder);
    if (c.playedWithBalls >= 0) {
      EnterPlay();
      AttractMode = c.attract;
      BallsLeft = c.playedWithBalls;
      RunLoopUntil(TimeMs() + 20);
      if (c.attract) StopAttractMode();
    }
    if (!c.focused) {
      platform::null::SetFocus(0);
      RunLoopUntil(TimeMs() + 5);
    }
    platform::null::RequestClose();
    const LoopRun run = RunLoopUntil(TimeMs() + 1000);
    ASSERT_TRUE(run.quit);
    EXPECT_EQ(RunShutdown(run.exitCode), 0);
    AttractMode = 0;
    BallsLeft = 0;
    ASSERT_EQ(LoadSaveData(), 1u);
    EXPECT_EQ(StoredCheckpoint.Valid, 1u);
    EXPECT_EQ(StoredCheckpoint.SpareBalls, c.savedSpareBalls);
  }
}

// SIGTERM or SIGINT quits as the pause menu's quit to the desktop does, from any screen:
// the game is saved (its spare balls limited) and the program ends with 0 at once.
TEST(GameWindow, ATerminationSignalSavesAndEnds) {
  struct Case {
    const char* what;
    int signal;
    bool inGame;
    bool paused;
    i32 savedSpareBalls;
  };
  const Case cases[] = {
      {"SIGTERM during play", SIGTERM, true, false, 2},
      {"SIGINT during play", SIGINT, true, false, 2},
      {"SIGTERM in the pause menu", SIGTERM, true, true, 2},
      {"SIGTERM in the main menu, nothing played", SIGTERM, false, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    StartWithSavedGame(folder);
    if (c.inGame) PlayGame(2);
    if (c.paused) {
      platform::SendMessage(MainWindow, platform::WM_CLOSE, 0, 0);
      PauseMenuShown = 1;  // what the pause menu sets when it opens
    }
    const f64 raised = TimeMs();
    ASSERT_EQ(std::raise(c.signal), 0);
    const LoopRun run = RunLoopUntil(raised + 5000);
    ASSERT_TRUE(run.quit) << "the signal ends the loop";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Count(platform::WM_CLOSE), 0u) << "not taken for the close button";
    EXPECT_EQ(RunShutdown(run.exitCode), 0);
    EXPECT_LT(TimeMs() - raised, 2000.0) << "saved and ended within two seconds";
    EXPECT_EQ(platform::GetMainWindow(), platform::NoWindow);
    BallsLeft = 0;
    ASSERT_EQ(LoadSaveData(), 1u);
    EXPECT_EQ(StoredCheckpoint.SpareBalls, c.savedSpareBalls);
  }
}

TEST(GameWindow, EscapeReleasedDuringPlayAsksToClose) {
  struct Case {
    const char* what;
    u32 mainMenu;
    u32 pauseMenu;
    u32 closes;
  };
  const Case cases[] = {
      {"during play", 0, 0, 1},
      {"in the main menu", 1, 0, 0},
      {"in the pause menu", 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    StartToMainMenu(folder);
    EnterPlay();
    MainMenuShown = c.mainMenu;
    PauseMenuShown = c.pauseMenu;
    PaletteDirty = 0;
    platform::null::KeyDown(platform::ScanEscape);
    platform::null::KeyUp(platform::ScanEscape);
    const LoopRun run = RunLoopUntil(TimeMs() + 200);
    EXPECT_EQ(run.Count(platform::WM_CLOSE), c.closes);
    EXPECT_FALSE(run.quit) << "a game in progress is paused, a menu is left to itself";
    EXPECT_FALSE(FileExists(folder.File("QMPB_OV2.DAT")));
  }
}

TEST(GameWindow, KeysAndClicksDismissOnlyTheTitle) {
  struct Case {
    const char* what;
    u32 kind;  // 0 key down, 1 key up alone, 2 left click, 3 right click
  };
  const Case cases[] = {{"a key", 0}, {"a key released", 1}, {"a left click", 2}, {"a right click", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    StartToTitle(folder);
    ASSERT_EQ(TitleShown, 1u);
    switch (c.kind) {
      case 0: platform::SendMessage(MainWindow, platform::WM_KEYDOWN, platform::VK_SPACE, 0); break;
      case 1: platform::SendMessage(MainWindow, platform::WM_KEYUP, platform::VK_SPACE, 0); break;
      case 2: platform::SendMessage(MainWindow, platform::WM_LBUTTONDOWN, 0, platform::MakeLParam(5, 5)); break;
      default: platform::SendMessage(MainWindow, platform::WM_RBUTTONDOWN, 0, platform::MakeLParam(5, 5)); break;
    }
    EXPECT_EQ(TitleShown, 0u);
    EXPECT_EQ(MainMenuShown, 1u);
  }
  // While the splash is up keys do nothing at all.
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  platform::SendMessage(MainWindow, platform::WM_KEYDOWN, platform::VK_SPACE, 0);
  EXPECT_EQ(SplashShown, 1u);
  EXPECT_EQ(TitleShown, 0u);
}

TEST(GameWindow, AKeyEndsTheDemonstrationGame) {
  GameFolder folder;
  StartToMainMenu(folder);
  EnterPlay();
  AttractMode = 1;
  FullRedrawCountdown = 0;
  platform::SendMessage(MainWindow, platform::WM_KEYDOWN, platform::VK_SPACE, 0);
  EXPECT_EQ(MainMenuShown, 1u);
  EXPECT_EQ(FullRedrawCountdown, 3);
  EXPECT_EQ(AttractMode, 1u) << "stays set until the next game starts";
  // In a game of the player's own, keys are the player's.
  EnterPlay();
  AttractMode = 0;
  platform::SendMessage(MainWindow, platform::WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(MainMenuShown, 0u);
}

TEST(GameWindow, TheIdleMainMenuStartsTheDemonstrationGame) {
  GameFolder folder;
  // 640x480 at 8 bits: the cheapest frames for ten seconds of menu.
  StartToMainMenu(folder, "/0");
  const f64 dismissed = TimeMs();
  // 200 idle ticks are 10 s; the 201st posts the command.
  LoopRun run = RunLoopUntil(dismissed + 200 * 50 - 20);
  EXPECT_EQ(std::count(run.commands.begin(), run.commands.end(), CommandAttractMode), 0);
  run = RunLoopUntil(dismissed + 202 * 50);
  EXPECT_EQ(std::count(run.commands.begin(), run.commands.end(), CommandAttractMode), 1);
  EXPECT_LE(MenuIdleTicks, 1);
}

TEST(GameWindow, TheIdleCountRestartsWhileAnythingElseIsUp) {
  struct Case {
    const char* what;
    u32* flag;
    u32 value;
    i32 idleAfter;  // MenuIdleTicks after 300 ticks
  };
  const Case cases[] = {
      {"only the main menu", &MainMenuShown, 1, 300 - 201},
      {"the help screen", &HelpScreenShown, 1, 1},
      {"the select-game screen", &SelectGameShown, 1, 1},
      {"a dialog", &ModalDialogDepth, 1, 0},
      {"a game", &MainMenuShown, 0, 0},
      {"the application inactive", &AppActive, 0, 0},
      {"the title", &TitleShown, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    StartToMainMenu(folder);
    *c.flag = c.value;
    u32 posted = 0;
    for (int tick = 0; tick < 300; ++tick) {
      RunUiTimerTick();
      platform::Message message;
      while (platform::PeekMessage(&message)) {
        posted += message.message == platform::WM_COMMAND && platform::LowWord(message.wParam) == CommandAttractMode;
      }
    }
    EXPECT_EQ(posted, c.idleAfter > 1 ? 1u : 0u);
    EXPECT_EQ(MenuIdleTicks, c.idleAfter);
  }
}

// A dialog window that notes the commands it is sent.
u32 DialogCommands[4];
u32 DialogCommandCount;
platform::LResult RecordingDialog(platform::WindowHandle window, u32 message, platform::WParam wParam,
                                  platform::LParam lParam) {
  if (message == platform::WM_COMMAND && DialogCommandCount < 4) DialogCommands[DialogCommandCount++] = wParam;
  return platform::DefWindowProc(window, message, wParam, lParam);
}

TEST(GameWindow, ActivationTracksTheFocusAndCancelsAKeyCapture) {
  GameFolder folder;
  StartToMainMenu(folder);
  const platform::WindowHandle keys = platform::CreateWindow(MainWindow, RecordingDialog);
  ASSERT_NE(keys, platform::NoWindow);
  OpenDialogWindows[DialogKeys] = keys;
  DialogCommandCount = 0;
  u8 state[256];

  platform::null::SetFocus(0);
  LoopRun run = RunLoopUntil(TimeMs() + 100);
  EXPECT_EQ(AppActive, 0u);
  EXPECT_NE(platform::ReadKeyboard(state), platform::KeyboardReadOk) << "unacquired";
  EXPECT_EQ(std::count(run.commands.begin(), run.commands.end(), CommandRealizePalette), 1);
  ASSERT_GE(DialogCommandCount, 1u);
  EXPECT_EQ(DialogCommands[0], platform::IDCANCEL) << "the waiting key capture is cancelled";

  platform::null::SetFocus(1);
  run = RunLoopUntil(TimeMs() + 100);
  EXPECT_EQ(AppActive, 1u);
  EXPECT_EQ(platform::ReadKeyboard(state), platform::KeyboardReadOk) << "acquired again";
  EXPECT_EQ(platform::GetActiveWindow(), keys) << "the open dialog comes back to the front";
  EXPECT_EQ(DummyDialogPending, 0u) << "cleared by the next tick";
  EXPECT_EQ(PaletteRefreshPending, 0u);
}

TEST(GameWindow, TheLoopWaitsWhileTheGameIsInactive) {
  GameFolder folder;
  StartToMainMenu(folder);
  platform::null::SetFocus(0);
  RunLoopUntil(TimeMs() + 10);
  const i32 ticksBefore = UiTickCount;
  const f64 before = TimeMs();
  // Inactive, the idle step asks the loop to wait; the clock moves only by timer ticks.
  EXPECT_EQ(RunIdleStep(), 1);
  const LoopRun run = RunLoopUntil(before + 1000);
  EXPECT_EQ(run.Count(platform::WM_TIMER), 20u) << "the UI timer still ticks";
  EXPECT_GE(UiTickCount - ticksBefore, 19);
}

TEST(GameWindow, TheTimerNudgesTheCursorEvery501Ticks) {
  GameFolder folder;
  StartToMainMenu(folder);
  HelpScreenShown = 1;  // no demonstration game in between
  platform::null::MouseMove(300, 200);
  const u32 warps = platform::null::WarpCount();
  UiTickCount = 0;
  for (int i = 0; i < 500; ++i) RunUiTimerTick();
  EXPECT_EQ(UiTickCount, 500);
  EXPECT_EQ(platform::null::WarpCount(), warps);
  RunUiTimerTick();
  EXPECT_EQ(UiTickCount, 0);
  EXPECT_EQ(platform::null::WarpCount(), warps + 1) << "set to where it is";
  EXPECT_EQ(platform::null::PointerX(), 300);
  EXPECT_EQ(platform::null::PointerY(), 200);
}

// The game running behind another window, or with the pointer taken outside, past the
// 501st tick of the UI timer: the pointer stays where the player left it.
TEST(GameWindow, ThePointerElsewhereIsLeftAlone) {
  struct Case {
    const char* what;
    u32 focused;
    i32 x, y;  // where the pointer is, window pixels
  };
  const Case cases[] = {
      {"another window has the focus, the pointer over it", 0, 1500, -200},
      {"another window has the focus, the pointer over the game", 0, 300, 200},
      {"the game has the focus, the pointer outside its window", 1, -60, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    StartToMainMenu(folder);
    platform::null::MouseMove(400, 300);
    RunLoopUntil(TimeMs() + 5);
    if (!c.focused) {
      platform::null::SetFocus(0);
      RunLoopUntil(TimeMs() + 5);
    }
    platform::null::MovePointerElsewhere(c.x, c.y);
    UiTickCount = UiCursorNudgeTicks - 20;  // the cursor step comes within the run
    const u32 warps = platform::null::WarpCount();
    const LoopRun run = RunLoopUntil(TimeMs() + 2000);
    EXPECT_GE(run.Count(platform::WM_TIMER), 39u) << "the UI timer ran all along";
    EXPECT_LT(UiTickCount, 30) << "the cursor step came";
    EXPECT_EQ(platform::null::WarpCount(), warps);
    EXPECT_EQ(platform::null::PointerX(), c.x);
    EXPECT_EQ(platform::null::PointerY(), c.y);
  }
}

TEST(GameWindow, WindowMenuLoopsAndSystemCommands) {
  GameFolder folder;
  StartToMainMenu(folder);
  EnterPlay();
  platform::SendMessage(MainWindow, WM_ENTERMENULOOP, 0, 0);
  EXPECT_EQ(InMenuLoop, 1u);
  EXPECT_EQ(RunIdleStep(), 1) << "no frame while a window menu is open";
  platform::SendMessage(MainWindow, WM_EXITMENULOOP, 0, 0);
  EXPECT_EQ(InMenuLoop, 0u);
  EXPECT_EQ(platform::SendMessage(MainWindow, WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
  EXPECT_EQ(platform::SendMessage(MainWindow, MM_MCINOTIFY, 0, 0), 0);
  // Over play the cursor is hidden; over a menu it shows.
  platform::ShowCursor(1);
  EXPECT_EQ(platform::SendMessage(MainWindow, platform::WM_SETCURSOR, MainWindow, 0), 1);
  EXPECT_EQ(platform::IsCursorShown(), 0u);
  MainMenuShown = 1;
  platform::SendMessage(MainWindow, platform::WM_SETCURSOR, MainWindow, 0);
  EXPECT_EQ(platform::IsCursorShown(), 1u);
  for (u32 message : {WM_NCPAINT, platform::WM_PAINT, platform::WM_MOVE, platform::WM_SIZE, WM_DISPLAYCHANGE,
                      WM_QUERYNEWPALETTE, WM_PALETTECHANGED}) {
    PaletteDirty = 0;
    platform::SendMessage(MainWindow, message, 0, 0);
    EXPECT_EQ(PaletteDirty, 1u) << "message " << message;
  }
}

}  // namespace
