// The dialog layer on the null back end: keyboard and mouse on every kind of control, the
// notifications a procedure hears, and the modal loop's nesting, waiting and unwinding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Display.h"
#include "platform/Keyboard.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"

namespace {

using namespace platform;

constexpr u32 KeyEscape = 0x01;
constexpr u32 KeyBackspace = 0x0E;
constexpr u32 KeyTab = 0x0F;
constexpr u32 KeyG = 0x22;
constexpr u32 KeyEnter = 0x1C;
constexpr u32 KeyLeftShift = 0x2A;
constexpr u32 KeySpace = 0x39;
constexpr u32 KeyHome = 0xC7;
constexpr u32 KeyUp = 0xC8;
constexpr u32 KeyLeft = 0xCB;
constexpr u32 KeyEnd = 0xCF;
constexpr u32 KeyDown = 0xD0;
constexpr u32 KeyDelete = 0xD3;

// A dialog of every control: a check box, a radio group of three (the middle one disabled),
// a trackbar, an edit, a hidden button, a clickable static and OK/Cancel.
constexpr DialogControlResource Controls[] = {
    {ControlCheckBox, 10, "&Game", 5, 5, 60, 10, StyleTabStop | StyleGroup},
    {ControlGroupBox, 0xFFFF, "Size", 5, 18, 80, 50, StyleGroup},
    {ControlRadio, 20, "Small", 10, 28, 60, 10, StyleTabStop | StyleGroup},
    {ControlRadio, 21, "Medium", 10, 40, 60, 10, StyleDisabled},
    {ControlRadio, 22, "Large", 10, 52, 60, 10, 0},
    {ControlTrackbar, 30, "", 100, 5, 20, 60, StyleTabStop | StyleGroup},
    {ControlEdit, 40, "", 130, 5, 80, 12, StyleTabStop | StyleGroup | StyleAutoScroll},
    {ControlPushButton, 50, "Hidden", 130, 20, 50, 14, StyleTabStop | StyleGroup | StyleHidden},
    {ControlStatic, 60, "site", 130, 40, 50, 10, StyleNotify},
    {ControlPushButton, 1, "OK", 130, 60, 40, 14, StyleTabStop | StyleGroup | StyleDefault},
    {ControlPushButton, 2, "Cancel", 175, 60, 40, 14, StyleTabStop},
};
constexpr DialogResource Sample = {"SAMPLE", "Sample", 0, 220, 80, Controls, sizeof Controls / sizeof Controls[0]};
constexpr DialogResource Quiet = {"QUIET", nullptr, DialogNoKeyboard, 100, 40, Controls + 9, 2};

struct Heard {
  u32 message;
  u32 id;
  u32 code;  // notification or trackbar code
  i32 position;
};
std::vector<Heard> Log;
u32 EndOnCommand = 1;  // IDOK and IDCANCEL end the dialog with their id
WindowHandle LastDialog;
DialogProc Nested;     // opened by the OK button when set
i32 NestedResult;

i32 SampleProc(WindowHandle dialog, u32 message, WParam wParam, LParam lParam) {
  LastDialog = dialog;
  if (message == WM_INITDIALOG) {
    SendMessage(GetDlgItem(dialog, 30), TBM_SETRANGE, 1, MakeLParam(0, 9));
    SendMessage(GetDlgItem(dialog, 30), TBM_SETPOS, 1, 7);
    SendMessage(GetDlgItem(dialog, 40), EM_LIMITTEXT, 5, 0);
    CheckRadioButton(dialog, 20, 22, 20);
    return 1;
  }
  if (message == WM_COMMAND) {
    Log.push_back({message, LowWord(wParam), HighWord(wParam), 0});
    const u32 id = LowWord(wParam);
    if (id == 1 && Nested != nullptr) {
      NestedResult = DialogBoxParam(&Sample, dialog, Nested, 0);
      return 1;
    }
    if (EndOnCommand && (id == 1 || id == 2)) EndDialog(dialog, static_cast<i32>(id));
    return 1;
  }
  if (message == WM_VSCROLL) {
    Log.push_back({message, GetDlgCtrlID(static_cast<WindowHandle>(lParam)), LowWord(wParam),
                   static_cast<i32>(HighWord(wParam))});
    return 1;
  }
  return 0;
}

u32 TimerTicks;
LResult MainProc(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  if (message == WM_TIMER) ++TimerTicks;
  return DefWindowProc(window, message, wParam, lParam);
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    null::Install();
    main_ = CreateMainWindow(nullptr, "dialogs", 640, 480, MainProc);
    ASSERT_NE(main_, NoWindow);
    ASSERT_EQ(SetDisplayMode(640, 480, 32), 1);
    Log.clear();
    EndOnCommand = 1;
    Nested = nullptr;
    TimerTicks = 0;
    at_ = null::TimeMs() + 10;
  }
  void Key(u32 scan) {
    null::ScriptEvent({at_, null::ScriptKeyDown, static_cast<i32>(scan), 0});
    null::ScriptEvent({at_ + 5, null::ScriptKeyUp, static_cast<i32>(scan), 0});
    at_ += 10;
  }
  void Keys(std::initializer_list<u32> scans) {
    for (u32 s : scans) Key(s);
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) null::ScriptEvent({at_, null::ScriptChar, *p, 0});
    at_ += 10;
  }
  void Click(i32 x, i32 y) {
    null::ScriptEvent({at_, null::ScriptMouseMove, x, y});
    null::ScriptEvent({at_, null::ScriptMouseDown, 0, 0});
    null::ScriptEvent({at_ + 5, null::ScriptMouseUp, 0, 0});
    at_ += 10;
  }
  // What the procedure heard of WM_COMMAND, as ids (BN_CLICKED only).
  static std::vector<u32> Clicked() {
    std::vector<u32> ids;
    for (const Heard& h : Log) {
      if (h.message == WM_COMMAND && h.code == BN_CLICKED) ids.push_back(h.id);
    }
    return ids;
  }
  WindowHandle main_ = NoWindow;
  f64 at_ = 0;
};

// Keys handled by a modeless dialog at once, for the tests that look at its state.
void Pump() {
  Message m;
  while (PeekMessage(&m)) {
    if (!IsDialogMessage(&m)) DispatchMessage(&m);
  }
}

void Press(WindowHandle, u32 scan) {
  null::KeyDown(scan);
  null::KeyUp(scan);
  Pump();
}

TEST_F(Dialogs, TabVisitsTheTabStopsSkippingWhatIsDisabledOrHiddenAndArrowsWorkTheRadioGroup) {
  // Tab order from the check box: the checked radio, the trackbar, the edit, OK, Cancel, and
  // round again; Shift+Tab goes back.
  Keys({KeyTab, KeyTab, KeyTab, KeyTab, KeyTab, KeyTab});
  null::ScriptEvent({at_, null::ScriptKeyDown, static_cast<i32>(KeyLeftShift), 0});
  at_ += 5;
  Key(KeyTab);
  null::ScriptEvent({at_, null::ScriptKeyUp, static_cast<i32>(KeyLeftShift), 0});
  at_ += 5;
  // Back on Cancel; Shift+Tab again would reach OK. Now to the radios: Tab twice from Cancel.
  Keys({KeyTab, KeyTab, KeyDown, KeyDown, KeyUp});
  Key(KeyEscape);
  EndOnCommand = 1;
  const i32 result = DialogBoxParam(&Sample, main_, SampleProc, 0);
  EXPECT_EQ(result, 2);
  // Down from Small skips the disabled Medium and checks Large; Down again wraps to Small;
  // Up wraps to Large. Each check is a click the procedure hears.
  EXPECT_EQ(Clicked(), (std::vector<u32>{22, 20, 22, 2}));
}

TEST_F(Dialogs, FocusOrderFromTheFirstTabStop) {
  const WindowHandle d = CreateDialogParam(&Sample, main_, SampleProc, 0);
  ASSERT_NE(d, NoWindow);
  const u32 expected[] = {10, 20, 30, 40, 1, 2, 10};
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), expected[0]);
  for (u32 i = 1; i < sizeof expected / sizeof expected[0]; ++i) {
    Press(d, KeyTab);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), expected[i]) << "step " << i;
  }
  // The checked radio is the group's stop: with Large checked Tab lands there.
  CheckRadioButton(d, 20, 22, 22);
  Press(d, KeyTab);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 22u);
  CloseModelessDialog(d);
}

TEST_F(Dialogs, SpaceClicksOnReleaseEnterGivesTheDefaultButtonEscapeCancelsAndMnemonicsClick) {
  const WindowHandle d = CreateDialogParam(&Sample, main_, SampleProc, 0);
  ASSERT_NE(d, NoWindow);
  EndOnCommand = 0;
  ASSERT_EQ(GetDlgCtrlID(GetFocus()), 10u);
  null::KeyDown(KeySpace);
  Pump();
  EXPECT_EQ(IsDlgButtonChecked(d, 10), 0u) << "not yet on the key's press";
  null::KeyUp(KeySpace);
  Pump();
  EXPECT_EQ(IsDlgButtonChecked(d, 10), 1u);
  Press(d, KeyG);  // "&Game"
  EXPECT_EQ(IsDlgButtonChecked(d, 10), 0u);
  Press(d, KeyEnter);  // the focus is on the check box: the default button answers
  Press(d, KeyEscape);
  EXPECT_EQ(Clicked(), (std::vector<u32>{10, 10, 1, 2}));
  CloseModelessDialog(d);
}

TEST_F(Dialogs, TheTrackbarMovesByKeysWithinItsRangeAndTellsEveryMove) {
  Keys({KeyTab, KeyTab, KeyDown, KeyDown, KeyDown, KeyUp, KeyHome, KeyEscape});
  DialogBoxParam(&Sample, main_, SampleProc, 0);
  std::vector<i32> positions;
  std::vector<u32> codes;
  for (const Heard& h : Log) {
    if (h.message == WM_VSCROLL && h.code != TB_ENDTRACK) {
      positions.push_back(h.position);
      codes.push_back(h.code);
    }
  }
  // From 7: 8, 9, 9 (held at the end), 8, then Home to 0.
  EXPECT_EQ(positions, (std::vector<i32>{8, 9, 9, 8, 0}));
  EXPECT_EQ(codes, (std::vector<u32>{TB_LINEDOWN, TB_LINEDOWN, TB_LINEDOWN, TB_LINEUP, TB_TOP}));
}

TEST_F(Dialogs, TheEditKeepsItsLimitAndEditsAtTheCaret) {
  const WindowHandle d = CreateDialogParam(&Sample, main_, SampleProc, 0);
  ASSERT_NE(d, NoWindow);
  SetFocus(GetDlgItem(d, 40));
  auto text = [&] {
    char buffer[64];
    GetDlgItemText(d, 40, buffer, sizeof buffer);
    return std::string(buffer);
  };
  auto type = [&](const char* t) {
    null::TypeText(t);
    Pump();
  };
  type("abcdefgh");
  EXPECT_EQ(text(), "abcde") << "at most 5 characters";
  Press(d, KeyHome);
  Press(d, KeyDelete);
  EXPECT_EQ(text(), "bcde");
  type("X");
  EXPECT_EQ(text(), "Xbcde");
  Press(d, KeyEnd);
  Press(d, KeyBackspace);
  Press(d, KeyLeft);
  type("Y");
  EXPECT_EQ(text(), "XbcYd");
  Press(d, KeyG);  // a letter key in the edit is typing, not a mnemonic
  EXPECT_EQ(IsDlgButtonChecked(d, 10), 0u);
  CloseModelessDialog(d);
}

TEST_F(Dialogs, MouseClicksButtonsAndStaticsAndDragsTheTrackbar) {
  const WindowHandle d = CreateDialogParam(&Sample, main_, SampleProc, 0);
  ASSERT_NE(d, NoWindow);
  SetWindowPos(d, 0, 0);
  WindowRect check{};
  WindowRect site{};
  WindowRect bar{};
  GetWindowRect(GetDlgItem(d, 10), &check);
  GetWindowRect(GetDlgItem(d, 60), &site);
  GetWindowRect(GetDlgItem(d, 30), &bar);
  CloseModelessDialog(d);

  EndOnCommand = 1;
  Click(check.left + 3, check.top + 3);
  Click(site.left + 2, site.top + 2);
  // Down near the top of the trackbar, dragged to its bottom, released.
  null::ScriptEvent({at_, null::ScriptMouseMove, bar.left + 5, bar.top + 1});
  null::ScriptEvent({at_, null::ScriptMouseDown, 0, 0});
  null::ScriptEvent({at_ + 5, null::ScriptMouseMove, bar.left + 5, bar.bottom - 1});
  null::ScriptEvent({at_ + 10, null::ScriptMouseUp, 0, 0});
  at_ += 20;
  Key(KeyEscape);
  DialogBoxParam(&Sample, main_, SampleProc, 0);
  ASSERT_GE(Log.size(), 3u);
  EXPECT_EQ(Log[0].id, 10u);
  EXPECT_EQ(Log[1].id, 60u);
  EXPECT_EQ(Log[1].code, STN_CLICKED);
  std::vector<u32> codes;
  i32 last = -1;
  for (const Heard& h : Log) {
    if (h.message == WM_VSCROLL) {
      codes.push_back(h.code);
      last = h.position;
    }
  }
  EXPECT_EQ(codes, (std::vector<u32>{TB_THUMBPOSITION, TB_THUMBTRACK, TB_ENDTRACK}));
  EXPECT_EQ(last, 9);
}

TEST_F(Dialogs, ADialogWithoutKeysEndsOnlyByItsCommands) {
  Keys({KeyEnter, KeySpace, KeyEscape});
  const f64 posted = at_ + 50;
  null::ScriptEvent({posted, null::ScriptExpose, 0, 0});
  struct Closer {
    static i32 Proc(WindowHandle dialog, u32 message, WParam wParam, LParam) {
      if (message == WM_COMMAND) {
        EndDialog(dialog, LowWord(wParam) == IDOK ? 1 : 0);
        return 1;
      }
      if (message == WM_PAINT && null::TimeMs() > 60) PostMessage(dialog, WM_COMMAND, IDOK, 0);
      return 0;
    }
  };
  EXPECT_EQ(DialogBoxParam(&Quiet, main_, Closer::Proc, 0), 1);
  EXPECT_GE(null::TimeMs(), posted) << "Enter, Space and Escape did not end it";
}

LResult QuitOnDeactivation(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  if (message == WM_ACTIVATEAPP && wParam == 0) PostQuitMessage(5);
  return MainProc(window, message, wParam, lParam);
}

TEST_F(Dialogs, TheModalLoopNestsKeepsTheTimersWaitsAndUnwindsOnQuit) {
  DestroyWindow(main_);
  main_ = CreateMainWindow(nullptr, "dialogs", 640, 480, QuitOnDeactivation);
  ASSERT_EQ(SetDisplayMode(640, 480, 32), 1);
  ASSERT_EQ(SetTimer(main_, 7, 50), 7u);
  // The outer dialog's OK opens an inner one, which a close of the game window cancels; the
  // game losing the focus then quits, which unwinds the outer one.
  Nested = SampleProc;
  Keys({KeyTab, KeyTab, KeyTab, KeyTab, KeyEnter});
  null::ScriptEvent({at_ + 990, null::ScriptClose, 0, 0});
  null::ScriptEvent({at_ + 1500, null::ScriptFocus, 0, 0});
  const f64 start = null::TimeMs();
  const u32 stalls = null::StalledWaitCount();
  EXPECT_EQ(DialogBoxParam(&Sample, main_, SampleProc, 0), 0) << "unwound by the quit";
  EXPECT_EQ(NestedResult, 2) << "the window's close cancelled the inner dialog";
  EXPECT_EQ(OpenDialogCount(), 0u);
  EXPECT_EQ(null::StalledWaitCount(), stalls);
  const f64 elapsed = null::TimeMs() - start;
  EXPECT_GT(elapsed, 1500.0);
  // One tick per 50 ms of waiting: the loop slept between them instead of spinning.
  EXPECT_NEAR(static_cast<f64>(TimerTicks), elapsed / 50.0, 2.0);
  Message m{};
  u32 quits = 0;
  while (PeekMessage(&m)) {
    if (m.message != WM_QUIT) continue;
    ++quits;
    EXPECT_EQ(m.wParam, 5u);
  }
  EXPECT_EQ(quits, 1u) << "posted again for the program's own loop";
  EXPECT_EQ(IsWindowEnabled(main_), 1u) << "the parent is enabled again";
}

TEST_F(Dialogs, ADialogThatCannotBeMadeReturnsMinusOneAndTheScreenComesBack) {
  EXPECT_EQ(DialogBoxParam(nullptr, main_, SampleProc, 0), -1);
  // The frame under the dialog is shown again once it has closed.
  u8* pixels = nullptr;
  u32 pitch = 0;
  ASSERT_EQ(LockBackBuffer(&pixels, &pitch), 1);
  for (u32 y = 0; y < 480; ++y) std::memset(pixels + static_cast<u64>(y) * pitch, 0x40, 640 * 4);
  UnlockBackBuffer();
  FlipBuffers();
  Key(KeyEscape);
  const u32 presents = null::PresentCount();
  DialogBoxParam(&Sample, main_, SampleProc, 0);
  EXPECT_GT(null::PresentCount(), presents + 1) << "the dialog, then the frame again";
  u32 w = 0;
  u32 h = 0;
  const u32* frame = null::LastFrame(&w, &h);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame[240 * 640 + 320], 0x404040u);
}

}  // namespace
