// The game's dialogs on the null back end, worked by scripted keys: binding texts, the key
// capture, the options' volumes and check boxes, the name entry, the centring rule, DUMMY,
// and that every dialog leaves nothing open behind it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/DisplayDevice.h"
#include "platform/Dialog.h"
#include "platform/Keyboard.h"
#include "platform/System.h"
#include "platform/null/NullBackend.h"
#include "resources/DialogTemplates.h"
#include "shell/InputDevices.h"
#include "shell/MainWindow.h"
#include "shell/PlayerControls.h"
#include "shell/UiScreenFlags.h"
#include "ui/GameDialogs.h"
#include "ui/SaveData.h"

namespace {

using namespace platform;

constexpr u32 KeyEscape = 0x01;
constexpr u32 KeyTab = 0x0F;
constexpr u32 KeyEnter = 0x1C;
constexpr u32 KeyA = 0x1E;
constexpr u32 KeyG = 0x22;
constexpr u32 KeySpace = 0x39;
constexpr u32 KeyDown = 0xD0;

constexpr StringTableEntry Strings[] = {
    {900, "Keyboard '%s'"}, {901, "Joypad 1 '%s'"}, {902, "Joypad 2 '%s'"}, {1255, "Unknown"},
    {2063, "Index 63"},      {2064, "Unknown"},      {1030, "A"},            {400, "Press a new key or button for Left Flipper."},
};

u32 Ticks;
u32 PaletteCommands;
// The game window as far as the dialogs need it: the UI timer runs the key capture.
LResult GameProc(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  if (message == WM_COMMAND && LowWord(wParam) == 120) ++PaletteCommands;
  if (message == WM_TIMER) {
    ++Ticks;
    if (KeyCaptureActive) CaptureControlBinding();
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class GameDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    null::Install();
    ResetUiScreenFlags();
    ResetGameDialogState();
    std::memset(OpenDialogWindows, 0, sizeof OpenDialogWindows);
    MainWindow = CreateMainWindow(nullptr, "game", 640, 480, GameProc);
    ASSERT_NE(MainWindow, NoWindow);
    ASSERT_EQ(InitDirectDraw(), 1);
    ASSERT_EQ(SetVideoMode(640, 480, 32), 1);
    ASSERT_EQ(CreateKeyboardDevice(MainWindow), 1);
    SetKeyboardAcquired(1);
    SetStringTable(Strings, sizeof Strings / sizeof Strings[0]);
    SetSaveDataPath("");
    InitSaveDefaults();
    ASSERT_EQ(SetTimer(MainWindow, 1, 50), 1u);
    // A dialog that nothing ends gives up here instead of ticking on for ever.
    null::SetClockLimitMs(60000);
    Ticks = 0;
    at_ = null::TimeMs() + 10;
  }
  void TearDown() override {
    SetStringTable(nullptr, 0);
    SetSaveDataPath("QMPB_OV2.DAT");
  }
  void Keys(std::initializer_list<u32> scans, f64 gap = 10) {
    for (u32 s : scans) {
      null::ScriptEvent({at_, null::ScriptKeyDown, static_cast<i32>(s), 0});
      null::ScriptEvent({at_ + gap / 2, null::ScriptKeyUp, static_cast<i32>(s), 0});
      at_ += gap;
    }
  }
  void ExpectAllClosed() {
    EXPECT_EQ(ModalDialogDepth, 0u);
    EXPECT_EQ(OpenDialogCount(), 0u);
    for (WindowHandle w : OpenDialogWindows) EXPECT_EQ(w, NoWindow);
    EXPECT_EQ(GdiSnapshot.pixels, nullptr) << "the snapshot is released";
    EXPECT_EQ(GdiSnapshot.useCount, 0);
  }
  f64 at_ = 0;
};

TEST_F(GameDialogs, BindingTextsForEveryDeviceAndCodeStayInTheirTables) {
  struct Case {
    u32 device;
    u32 code;
    const char* text;
  };
  const Case cases[] = {
      {0, 63, ""},
      {1, 30, "Keyboard 'A'"},
      {1, 63, "Keyboard 'F5'"},
      {1, 64, "Keyboard 'F6'"},
      {1, 300, "Keyboard 'Unknown'"},  // no key has a code of 256 or more
      {2, 63, "Joypad 1 'Index 63'"},
      {2, 64, "Joypad 1 'Unknown'"},
      {3, 300, "Joypad 2 'Unknown'"},
      {7, 63, ""},
  };
  for (const Case& c : cases) {
    char out[BindingTextCapacity];
    std::memset(out, 'x', sizeof out);
    FormatBindingText(c.device, c.code, out);
    EXPECT_STREQ(out, c.text) << c.device << " " << c.code;
  }
  // For a Japanese user the names come from the string table.
  null::SetUserLanguage(0x0411);
  char out[BindingTextCapacity];
  FormatBindingText(1, 30, out);
  EXPECT_STREQ(out, "Keyboard 'A'");
  FormatBindingText(1, 44, out);
  EXPECT_STREQ(out, "Keyboard 'Unknown'") << "no string 1044 in this table";
  FormatBindingText(1, 0xFFFFFF00u, out);
  EXPECT_STREQ(out, "Keyboard 'Unknown'") << "no wrap of 1000 + code";
}

TEST_F(GameDialogs, DummyMovesAwayClosesItselfAndReturnsTwo) {
  EXPECT_EQ(ShowDummyDialog(), 2);
  ExpectAllClosed();
}

TEST_F(GameDialogs, AKeyPressedInTheCaptureBecomesTheBindingEnterIncludedAndEscapeCancels) {
  // Enter and Space are keys like any other here: they are bound, not obeyed. The grace ticks
  // come first (5 x 50 ms).
  // Keys are held over a tick, which is when the capture looks at the keyboard.
  at_ += 400;
  Keys({KeyEnter}, 120);
  EXPECT_EQ(ShowKeyCaptureDialog(MainWindow, 0, ControlActionNudgeUp), 1);
  EXPECT_EQ(ControlBindings[0][ControlActionNudgeUp].device, InputDeviceKeyboard);
  EXPECT_EQ(ControlBindings[0][ControlActionNudgeUp].code, 0x1Cu);
  EXPECT_EQ(KeyCaptureActive, 0u);
  at_ = null::TimeMs() + 400;
  Keys({KeySpace}, 120);
  EXPECT_EQ(ShowKeyCaptureDialog(MainWindow, 1, ControlActionLeftFlipper), 1);
  EXPECT_EQ(ControlBindings[1][ControlActionLeftFlipper].code, 0x39u);
  // Escape pressed and released cancels; the binding stays.
  at_ = null::TimeMs() + 400;
  Keys({KeyEscape}, 120);
  const ControlBinding before = ControlBindings[0][ControlActionLeftFlipper];
  const u32 stalls = null::StalledWaitCount();
  EXPECT_EQ(ShowKeyCaptureDialog(MainWindow, 0, ControlActionLeftFlipper), 0);
  EXPECT_EQ(null::StalledWaitCount(), stalls) << "ended by the Escape, not by the end of the run";
  EXPECT_EQ(ControlBindings[0][ControlActionLeftFlipper].code, before.code);
  EXPECT_EQ(OpenDialogWindows[DialogKeys], NoWindow);
  // Losing the focus cancels too (the game window posts IDCANCEL on deactivation).
  null::ScriptEvent({null::TimeMs() + 100, null::ScriptFocus, 0, 0});
  struct Deactivation {
    static LResult Proc(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
      if (message == WM_ACTIVATEAPP && !wParam && OpenDialogWindows[DialogKeys]) {
        PostMessage(OpenDialogWindows[DialogKeys], WM_COMMAND, IDCANCEL, 0);
      }
      return GameProc(window, message, wParam, lParam);
    }
  };
  DestroyWindow(MainWindow);
  MainWindow = CreateMainWindow(nullptr, "game", 640, 480, Deactivation::Proc);
  ASSERT_EQ(SetTimer(MainWindow, 1, 50), 1u);
  null::ScriptEvent({null::TimeMs() + 100, null::ScriptFocus, 0, 0});
  EXPECT_EQ(ShowKeyCaptureDialog(MainWindow, 0, ControlActionLeftFlipper), 0);
  EXPECT_EQ(null::StalledWaitCount(), stalls);
  EXPECT_EQ(OpenDialogCount(), 0u);
}

TEST_F(GameDialogs, OptionsKeepMovedVolumesOnCancelButNotTheCheckBoxesAndStayInTheirRange) {
  GameSettings[SettingEffectsVolume] = 10;  // accepted from a file
  GameSettings[SettingGameVolume] = 8;
  // Focus starts on the game volume: Down twice stops at 9; Tab, G unticks Game; Tab to the
  // effects volume, Down once; Escape.
  Keys({KeyDown, KeyDown, KeyTab, KeyG, KeyTab, KeyDown});
  at_ += 2000;  // two seconds of UI ticks with the dialog up
  Keys({KeyEscape});
  PaletteCommands = 0;
  ShowOptionsDialog(1);
  EXPECT_GE(Ticks, 40u) << "the game window's timer ran under the dialog";
  EXPECT_GE(PaletteCommands, 1u);
  EXPECT_LE(PaletteCommands, 3u) << "activation and the first paint only: no repaint loop";
  EXPECT_EQ(GameSettings[SettingGameVolume], 9) << "moved, kept, and no higher than 9";
  EXPECT_EQ(GameSettings[SettingEffectsVolume], 9) << "a level of 10 shows as 9";
  EXPECT_EQ(GameSettings[SettingGameSound], 1) << "the check box is dropped by Cancel";
  ExpectAllClosed();
  // The same with OK stores the check box.
  at_ = null::TimeMs() + 10;
  Keys({KeyTab, KeyG, KeyEnter});
  ShowOptionsDialog(1);
  EXPECT_EQ(GameSettings[SettingGameSound], 0);
  EXPECT_EQ(RestartRequested, 0u);
  ExpectAllClosed();
}

TEST_F(GameDialogs, TheNameEntryTakesAtMostTenCharactersAndAnEmptyNameStaysEmpty) {
  std::strcpy(LastPlayerName, "");
  null::ScriptEvent({at_, null::ScriptChar, 'Z', 0});
  for (i32 i = 0; i < 14; ++i) null::ScriptEvent({at_ + 1, null::ScriptChar, 'a' + i, 0});
  at_ += 10;
  Keys({KeyEnter});
  ShowHighScoresDialog(3, 5000);
  EXPECT_STREQ(LastPlayerName, "Zabcdefghi");
  ExpectAllClosed();
  at_ = null::TimeMs() + 10;
  std::strcpy(LastPlayerName, "");
  Keys({KeyEnter});
  ShowHighScoresDialog(0, 100);
  EXPECT_STREQ(LastPlayerName, "");
  // Cancel keeps the proposed name (Escape does not read the edit).
  at_ = null::TimeMs() + 10;
  std::strcpy(LastPlayerName, "Proposed");
  Keys({KeyA, KeyEscape});
  null::ScriptEvent({at_ - 15, null::ScriptChar, 'a', 0});
  ShowHighScoresDialog(0, 100);
  EXPECT_STREQ(LastPlayerName, "Proposed");
  ExpectAllClosed();
  // A row above 9 opens nothing.
  const u32 presents = null::PresentCount();
  ShowHighScoresDialog(10, 100);
  EXPECT_EQ(null::PresentCount(), presents);
}

TEST_F(GameDialogs, ADialogIsCentredOnItsParentOnlyWhenItThenFitsTheScreen) {
  const WindowHandle options = CreateDialogParam(&OptionsTemplate, MainWindow, OptionsDialogProc, 0);
  ASSERT_NE(options, NoWindow);
  WindowRect r{};
  GetWindowRect(options, &r);
  EXPECT_EQ(r.left, (640 - (r.right - r.left)) / 2);
  EXPECT_EQ(r.top, (480 - (r.bottom - r.top)) / 2);
  // A child centred on a parent moved to the corner would stick out: it stays where it is.
  SetWindowPos(options, 0, 0);
  const WindowHandle top = CreateDialogParam(&TopTemplate, options, TopDialogProc, 0);
  ASSERT_NE(top, NoWindow);
  WindowRect t{};
  GetWindowRect(top, &t);
  EXPECT_EQ(t.left, 0);
  EXPECT_EQ(t.top, 0);
  CloseModelessDialog(top);
  CloseModelessDialog(options);
}

TEST_F(GameDialogs, EveryTemplateFitsTheSmallestScreen) {
  for (const DialogResource* t : GameDialogTemplates) {
    i32 w = 0;
    i32 h = 0;
    DialogPixelSize(t, &w, &h);
    EXPECT_LE(w + 4, 640) << t->name;  // with its shadow
    EXPECT_LE(h + 4, 480) << t->name;
    for (u32 i = 0; i < t->controlCount; ++i) {
      const DialogControlResource& c = t->controls[i];
      EXPECT_LE(c.x + c.width, t->width) << t->name << " control " << c.id;
      EXPECT_LE(c.y + c.height, t->height) << t->name << " control " << c.id;
    }
  }
}

}  // namespace
