#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <vector>

#include "platform/Display.h"
#include "platform/Keyboard.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"

using namespace platform;

namespace {

struct Seen {
  WindowHandle window;
  u32 message;
  WParam wParam;
  LParam lParam;
};

std::vector<Seen> Log;

LResult Recorder(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  Log.push_back(Seen{window, message, wParam, lParam});
  return 0;
}

class MessageQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    null::Install();
    Log.clear();
    main = CreateMainWindow("TestWndClass", "test", 640, 480, Recorder);
    ASSERT_NE(main, 0u);
    Drain();
    Log.clear();
  }

  // Takes every waiting message out of the queue.
  std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (PeekMessage(&m)) out.push_back(m);
    return out;
  }

  std::vector<Message> DrainOf(u32 message) {
    std::vector<Message> out;
    for (const Message& m : Drain()) {
      if (m.message == message) out.push_back(m);
    }
    return out;
  }

  WindowHandle main = 0;
};

TEST_F(MessageQueue, TimerFiresOncePerPeriodOfTheClock) {
  ASSERT_EQ(SetTimer(main, 1, 50), 1u);
  std::vector<f64> firedAt;
  for (int step = 1; step <= 100; ++step) {  // 1000 ms in steps of 10 ms
    null::AdvanceTimeMs(10);
    for (const Message& m : Drain()) {
      if (m.message == WM_TIMER) {
        EXPECT_EQ(m.window, main);
        EXPECT_EQ(m.wParam, 1u);
        firedAt.push_back(null::TimeMs());
      }
    }
  }
  ASSERT_EQ(firedAt.size(), 20u);
  for (size_t i = 0; i < firedAt.size(); ++i) EXPECT_DOUBLE_EQ(firedAt[i], 50.0 * (i + 1)) << i;
}

TEST_F(MessageQueue, LateTimerIsDeliveredOnceAndKeepsItsGrid) {
  SetTimer(main, 7, 50);
  null::AdvanceTimeMs(175);  // three and a half periods late
  EXPECT_EQ(DrainOf(WM_TIMER).size(), 1u);
  EXPECT_EQ(DrainOf(WM_TIMER).size(), 0u);
  null::SetTimeMs(199);
  EXPECT_EQ(DrainOf(WM_TIMER).size(), 0u);
  null::SetTimeMs(200);
  EXPECT_EQ(DrainOf(WM_TIMER).size(), 1u);
}

TEST_F(MessageQueue, TimersComeOnlyWhenNothingIsPosted) {
  SetTimer(main, 1, 50);
  null::AdvanceTimeMs(60);
  PostMessage(main, WM_USER, 1, 0);
  PostMessage(main, WM_USER, 2, 0);
  const std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, WM_USER);
  EXPECT_EQ(got[1].message, WM_USER);
  EXPECT_EQ(got[2].message, WM_TIMER);
}

TEST_F(MessageQueue, KilledAndRestartedTimers) {
  SetTimer(main, 1, 50);
  null::AdvanceTimeMs(30);
  SetTimer(main, 1, 50);  // restarting counts from now
  null::AdvanceTimeMs(30);
  EXPECT_EQ(DrainOf(WM_TIMER).size(), 0u);
  null::AdvanceTimeMs(20);
  EXPECT_EQ(DrainOf(WM_TIMER).size(), 1u);
  EXPECT_EQ(KillTimer(main, 1), 1);
  EXPECT_EQ(KillTimer(main, 1), 0);
  null::AdvanceTimeMs(500);
  EXPECT_EQ(DrainOf(WM_TIMER).size(), 0u);
  EXPECT_EQ(SetTimer(main, 0, 50), 0u);
  EXPECT_EQ(SetTimer(12345, 1, 50), 0u);
}

TEST_F(MessageQueue, BlockingWaitWakesForTheNextDueTimer) {
  SetTimer(main, 1, 50);
  null::SetTimeMs(10);
  WaitMessage();
  EXPECT_DOUBLE_EQ(null::TimeMs(), 50.0);
  Message m;
  ASSERT_EQ(PeekMessage(&m), 1);
  EXPECT_EQ(m.message, WM_TIMER);
}

TEST_F(MessageQueue, BlockingWaitWakesForAnEventBeforeTheTimer) {
  SetTimer(main, 1, 50);
  null::ScriptEvent({20.0, null::ScriptKeyDown, static_cast<i32>(ScanSpace), 0});
  WaitMessage();
  EXPECT_DOUBLE_EQ(null::TimeMs(), 20.0);
  Message m;
  ASSERT_EQ(PeekMessage(&m), 1);
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_EQ(m.wParam, VK_SPACE);
}

TEST_F(MessageQueue, WaitReturnsAtOnceWhenAMessageWaitsAndGivesUpWhenNothingCanCome) {
  PostMessage(main, WM_USER, 0, 0);
  WaitMessage();
  EXPECT_DOUBLE_EQ(null::TimeMs(), 0.0);
  Drain();
  WaitMessage();  // no timer, no script: the manual clock cannot move
  EXPECT_EQ(null::StalledWaitCount(), 1u);
}

TEST_F(MessageQueue, SendRunsBeforeReturnAndNests) {
  static std::vector<u32> order;
  order.clear();
  static WindowHandle other = 0;
  other = CreateWindow(main, [](WindowHandle, u32 message, WParam, LParam) -> LResult {
    if (message == WM_USER) order.push_back(2);
    return 0;
  });
  const WindowHandle outer = CreateWindow(main, [](WindowHandle, u32 message, WParam wParam, LParam) -> LResult {
    if (message != WM_USER) return 0;
    order.push_back(1);
    SendMessage(other, WM_USER, 0, 0);
    order.push_back(3);
    return static_cast<LResult>(wParam * 2);
  });
  EXPECT_EQ(SendMessage(outer, WM_USER, 21, 0), 42);
  EXPECT_EQ(order, (std::vector<u32>{1, 2, 3}));
  EXPECT_TRUE(Drain().empty());  // nothing went through the queue
  EXPECT_EQ(SendMessage(999, WM_USER, 0, 0), 0);
}

TEST_F(MessageQueue, PostedOrderIsKeptAcrossWindowsThenQuitPaintAndTimer) {
  const WindowHandle dialog = CreateWindow(main, Recorder);
  SetTimer(main, 3, 10);
  null::AdvanceTimeMs(10);
  null::Expose();
  PostQuitMessage(5);
  for (u32 i = 0; i < 200; ++i) ASSERT_EQ(PostMessage(i % 3 ? main : dialog, WM_USER + i, i, -static_cast<LParam>(i)), 1);
  const std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 203u);
  for (u32 i = 0; i < 200; ++i) {
    EXPECT_EQ(got[i].message, WM_USER + i);
    EXPECT_EQ(got[i].window, i % 3 ? main : dialog);
    EXPECT_EQ(got[i].wParam, i);
    EXPECT_EQ(got[i].lParam, -static_cast<LParam>(i));
  }
  EXPECT_EQ(got[200].message, WM_QUIT);
  EXPECT_EQ(got[200].window, 0u);
  EXPECT_EQ(got[200].wParam, 5u);
  EXPECT_EQ(got[201].message, WM_PAINT);
  EXPECT_EQ(got[202].message, WM_TIMER);
}

TEST_F(MessageQueue, DispatchCallsTheWindowProcedure) {
  PostMessage(main, WM_USER + 3, 9, 8);
  Message m;
  ASSERT_EQ(PeekMessage(&m), 1);
  DispatchMessage(&m);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].message, WM_USER + 3);
  EXPECT_EQ(Log[0].wParam, 9u);
  EXPECT_EQ(Log[0].lParam, 8);
}

TEST_F(MessageQueue, FullQueueRefusesPosts) {
  u32 accepted = 0;
  while (PostMessage(main, WM_USER, 0, 0) && accepted < 100000) ++accepted;
  EXPECT_EQ(accepted, 4096u);
  EXPECT_EQ(Drain().size(), 4096u);
  EXPECT_EQ(PostMessage(main, WM_USER, 0, 0), 1);
}

TEST_F(MessageQueue, DestroyedWindowLosesItsMessagesAndTimers) {
  const WindowHandle dialog = CreateWindow(main, Recorder);
  ASSERT_NE(dialog, 0u);
  PostMessage(dialog, WM_USER, 1, 0);
  PostMessage(main, WM_USER, 2, 0);
  SetTimer(dialog, 1, 10);
  Log.clear();
  EXPECT_EQ(DestroyWindow(dialog), 1);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].message, WM_DESTROY);
  EXPECT_EQ(IsWindow(dialog), 0u);
  EXPECT_EQ(PostMessage(dialog, WM_USER, 0, 0), 0);
  null::AdvanceTimeMs(100);
  const std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, main);
  EXPECT_EQ(got[0].wParam, 2u);
}

TEST_F(MessageQueue, F1AcceleratorSendsItsCommand) {
  const Accelerator table[] = {{VK_F1, 106}};
  null::KeyDown(0x3B);  // F1
  null::KeyUp(0x3B);
  null::KeyDown(0x1C);  // Return
  std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(TranslateAccelerator(main, table, 1, &got[0]), 1);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].message, WM_COMMAND);
  EXPECT_EQ(LowWord(Log[0].wParam), 106u);
  EXPECT_EQ(HighWord(Log[0].wParam), 1u);
  EXPECT_EQ(TranslateAccelerator(main, table, 1, &got[1]), 0);  // key up
  EXPECT_EQ(TranslateAccelerator(main, table, 1, &got[2]), 0);  // another key
  EXPECT_EQ(Log.size(), 1u);
}

TEST_F(MessageQueue, KeysArriveAsVirtualKeysWithRepeatAndScanCode) {
  struct Case {
    const char* name;
    u32 scanCode;
    u32 virtualKey;
  };
  const Case cases[] = {
      {"return", 0x1C, VK_RETURN}, {"space", 0x39, VK_SPACE},     {"escape", 0x01, VK_ESCAPE},
      {"tab", 0x0F, VK_TAB},       {"up", 0xC8, VK_UP},           {"down", 0xD0, VK_DOWN},
      {"f1", 0x3B, VK_F1},         {"pause", 0xC5, VK_PAUSE},     {"left shift", 0x2A, VK_SHIFT},
      {"right shift", 0x36, VK_SHIFT}, {"letter", 0x2C, 'Z'},    {"keypad enter", 0x9C, VK_RETURN},
  };
  for (const Case& c : cases) {
    null::KeyDown(c.scanCode);
    null::KeyDown(c.scanCode);  // auto-repeat
    null::KeyUp(c.scanCode);
    const std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), 3u) << c.name;
    EXPECT_EQ(got[0].message, WM_KEYDOWN) << c.name;
    EXPECT_EQ(got[0].wParam, c.virtualKey) << c.name;
    EXPECT_EQ(KeyLParamScanCode(got[0].lParam), c.scanCode) << c.name;
    EXPECT_EQ(KeyLParamWasDown(got[0].lParam), 0u) << c.name;
    EXPECT_EQ(got[1].message, WM_KEYDOWN) << c.name;
    EXPECT_EQ(KeyLParamWasDown(got[1].lParam), 1u) << c.name;
    EXPECT_EQ(got[2].message, WM_KEYUP) << c.name;
    EXPECT_EQ(got[2].wParam, c.virtualKey) << c.name;
    EXPECT_NE(static_cast<u32>(got[2].lParam) & 0x80000000u, 0u) << c.name;
  }
}

TEST_F(MessageQueue, ShiftStateFollowsEitherShiftKey) {
  EXPECT_EQ(IsVirtualKeyDown(VK_SHIFT), 0u);
  null::KeyDown(ScanLeftShift);
  null::KeyDown(ScanRightShift);
  null::KeyUp(ScanLeftShift);
  EXPECT_EQ(IsVirtualKeyDown(VK_SHIFT), 1u);
  null::KeyUp(ScanRightShift);
  EXPECT_EQ(IsVirtualKeyDown(VK_SHIFT), 0u);
  // Return and keypad Enter are both VK_RETURN: it stays down until both are up.
  null::KeyDown(0x1C);
  null::KeyDown(0x9C);
  null::KeyUp(0x1C);
  EXPECT_EQ(IsVirtualKeyDown(VK_RETURN), 1u);
  null::KeyUp(0x9C);
  EXPECT_EQ(IsVirtualKeyDown(VK_RETURN), 0u);
}

TEST_F(MessageQueue, KeysWithAltAreSystemKeys) {
  null::KeyDown(0x38);  // left Alt
  null::KeyDown(0x3E);  // F4
  const std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(got[1].message, WM_SYSKEYDOWN);
  EXPECT_EQ(got[1].wParam, VK_F1 + 3);
}

TEST_F(MessageQueue, MousePositionsAreModePixelsWhateverTheWindowSize) {
  null::SetWindowSize(1280, 1024);  // 640x480 shows as 1280x960 at y 32
  null::MouseMove(640, 32 + 480);
  null::MouseButton(0, 1);
  null::MouseMove(1279, 1023);
  null::MouseMove(0, 0);  // merged into the previous move while it waits
  null::MouseButton(0, 0);
  null::MouseButton(1, 1);
  const std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0].message, WM_SETCURSOR);
  EXPECT_EQ(got[1].message, WM_MOUSEMOVE);
  EXPECT_EQ(LParamX(got[1].lParam), 320);
  EXPECT_EQ(LParamY(got[1].lParam), 240);
  EXPECT_EQ(got[2].message, WM_LBUTTONDOWN);
  EXPECT_EQ(got[2].wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(LParamX(got[2].lParam), 320);
  EXPECT_EQ(got[3].message, WM_SETCURSOR);
  EXPECT_EQ(got[4].message, WM_MOUSEMOVE);
  EXPECT_EQ(LParamX(got[4].lParam), 0);  // the later position, clamped into the mode
  EXPECT_EQ(LParamY(got[4].lParam), 0);
  EXPECT_EQ(got[5].message, WM_LBUTTONUP);
  EXPECT_EQ(got[6].message, WM_RBUTTONDOWN);
  EXPECT_EQ(IsVirtualKeyDown(VK_RBUTTON), 1u);
  EXPECT_EQ(IsVirtualKeyDown(VK_LBUTTON), 0u);

  null::MouseMove(1279, 1023);
  i32 x = -1;
  i32 y = -1;
  ASSERT_EQ(GetCursorPos(&x, &y), 1);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);
}

TEST_F(MessageQueue, TheCursorIsWhereThePointerIsNowAlsoOutsideTheWindow) {
  null::SetWindowSize(1280, 1024);  // 640x480 shows as 1280x960 at y 32
  struct Case {
    const char* what;
    bool withEvent;  // the game hears of the move (the pointer is over its window)
    i32 windowX, windowY;
    i32 modeX, modeY;
    u32 over;
  };
  const Case cases[] = {
      {"over the picture", true, 640, 512, 320, 240, 1},
      {"moved on over another window: no event, but the position is known", false, 1800, 200, 639, 84, 0},
      {"left of the window", false, -40, 512, 0, 240, 0},
      {"in the black bar above the picture", false, 640, 10, 320, 0, 0},
      {"back over the picture without an event", false, 2, 990, 1, 479, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.withEvent) {
      null::MouseMove(c.windowX, c.windowY);
    } else {
      null::MovePointerElsewhere(c.windowX, c.windowY);
    }
    i32 x = -1;
    i32 y = -1;
    ASSERT_EQ(GetCursorPos(&x, &y), 1);
    EXPECT_EQ(x, c.modeX);
    EXPECT_EQ(y, c.modeY);
    EXPECT_EQ(IsCursorOverMainWindow(), c.over);
  }
  Drain();
}

TEST_F(MessageQueue, ATerminationSignalReachesTheMainWindowOnce) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    ASSERT_EQ(std::raise(signal), 0) << "the process goes on";
    const std::vector<Message> got = DrainOf(WM_ENDSESSION);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].window, main);
    EXPECT_EQ(got[0].wParam, 1u);
    EXPECT_TRUE(DrainOf(WM_ENDSESSION).empty()) << "taken once";
  }
}

TEST_F(MessageQueue, ASecondSignalBeforeTheFirstWasTakenEndsTheProcess) {
  EXPECT_EXIT(
      {
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        std::exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST(Termination, TheSignalsAreTheProcessOwnOutsideThePlatform) {
  null::Install();
  struct sigaction during{};
  sigaction(SIGTERM, nullptr, &during);
  EXPECT_NE(during.sa_handler, SIG_DFL) << "caught while the platform runs";
  StopPlatform();
  struct sigaction after{};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL) << "the handler of before the start is back";
  StartPlatform();
  struct sigaction again{};
  sigaction(SIGINT, nullptr, &again);
  EXPECT_EQ(again.sa_handler, during.sa_handler);
}

TEST_F(MessageQueue, WindowEventsBecomeMessages) {
  null::SetFocus(0);
  null::SetFocus(0);  // no change, no message
  null::SetFocus(1);
  null::RequestClose();
  MinimizeMainWindow();
  const std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(got[0].wParam, 0u);
  EXPECT_EQ(got[1].message, WM_ACTIVATEAPP);
  EXPECT_EQ(got[1].wParam, 1u);
  EXPECT_EQ(got[2].message, WM_CLOSE);
  EXPECT_EQ(got[3].message, WM_ACTIVATEAPP);  // minimising loses the focus
  EXPECT_EQ(got[3].wParam, 0u);
  EXPECT_EQ(got[4].message, WM_SIZE);
  EXPECT_EQ(got[4].wParam, SIZE_MINIMIZED);
  EXPECT_EQ(IsMainWindowMinimized(), 1u);
  EXPECT_EQ(IsMainWindowFocused(), 0u);
}

TEST_F(MessageQueue, SecondCopyBringsThisOneForward) {
  MinimizeMainWindow();
  Drain();
  null::RequestActivationFromOtherCopy();
  const std::vector<Message> got = Drain();
  EXPECT_EQ(null::BringForwardCount(), 1u);
  EXPECT_EQ(IsMainWindowMinimized(), 0u);
  EXPECT_EQ(IsMainWindowFocused(), 1u);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(got[0].wParam, 1u);
}

TEST_F(MessageQueue, SetCursorDefaultShowsTheCursor) {
  ShowCursor(0);
  EXPECT_EQ(IsCursorShown(), 0u);
  DefWindowProc(main, WM_SETCURSOR, main, 0);
  EXPECT_EQ(IsCursorShown(), 1u);
  EXPECT_EQ(SetCursorPos(700, -5), 1);
  i32 x = 0;
  i32 y = 0;
  GetCursorPos(&x, &y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 0);
}

}  // namespace
