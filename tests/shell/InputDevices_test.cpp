#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Joypad.h"
#include "platform/Keyboard.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"
#include "shell/InputDevices.h"
#include "shell/MainWindow.h"
#include "shell/PlayerControls.h"
#include "table/GameState.h"

namespace {

using platform::JoypadPosition;
using platform::null::Joypad;

platform::LResult Quiet(platform::WindowHandle, u32, platform::WParam, platform::LParam) { return 0; }

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::null::Install();
    MainWindow = platform::CreateMainWindow(nullptr, "input", 640, 480, Quiet);
    ASSERT_NE(MainWindow, 0u);
    ASSERT_EQ(CreateKeyboardDevice(MainWindow), 1);
    SetKeyboardAcquired(1);
    std::memset(KeyboardState, 0, sizeof KeyboardState);
    std::memset(JoypadState, 0, sizeof JoypadState);
    JoypadPresent[0] = JoypadPresent[1] = 1;
    std::memcpy(ControlBindings, DefaultControlBindings, sizeof ControlBindings);
    AttractMode = 0;
  }
  void TearDown() override { ReleaseDirectInput(); }

  std::vector<u32> PressedOf(u32 pad) {
    std::vector<u32> pressed;
    for (u32 i = 0; i < JoypadInputCount; ++i) {
      if (JoypadState[pad][i] == InputPressed) pressed.push_back(i);
      EXPECT_TRUE(JoypadState[pad][i] == 0 || JoypadState[pad][i] == InputPressed);
    }
    return pressed;
  }
};

TEST_F(Input, StickAndPointOfViewBoundaries) {
  struct Case {
    const char* name;
    u32 x, y, pov, buttons;
    std::vector<u32> pressed;
  };
  const u32 C = 32768;
  const u32 None = platform::JoypadPovCentred;
  const Case cases[] = {
      {"centred", C, C, None, 0, {}},
      {"exactly the dead zone left is not yet left", C - 4000, C, None, 0, {}},
      {"one past it is", C - 4001, C, None, 0, {JoypadStickLeft}},
      {"exactly the dead zone right", C + 4000, C, None, 0, {}},
      {"right", C + 4001, C, None, 0, {JoypadStickRight}},
      {"up", C, C - 4001, None, 0, {JoypadStickUp}},
      {"down", C, C + 4001, None, 0, {JoypadStickDown}},
      {"corner", 0, 65535, None, 0, {JoypadStickLeft, JoypadStickDown}},
      {"pov 0 up", C, C, 0, 0, {JoypadPovUp}},
      {"pov 2250 still up", C, C, 2250, 0, {JoypadPovUp}},
      {"pov 2251 up and right", C, C, 2251, 0, {JoypadPovRight, JoypadPovUp}},
      {"pov 6750 up and right", C, C, 6750, 0, {JoypadPovRight, JoypadPovUp}},
      {"pov 6751 right", C, C, 6751, 0, {JoypadPovRight}},
      {"pov 11250 right", C, C, 11250, 0, {JoypadPovRight}},
      {"pov 11251 right and down", C, C, 11251, 0, {JoypadPovRight, JoypadPovDown}},
      {"pov 15751 down", C, C, 15751, 0, {JoypadPovDown}},
      {"pov 20251 down and left", C, C, 20251, 0, {JoypadPovLeft, JoypadPovDown}},
      {"pov 24751 left", C, C, 24751, 0, {JoypadPovLeft}},
      {"pov 29251 up and left", C, C, 29251, 0, {JoypadPovLeft, JoypadPovUp}},
      {"pov 33750 up and left", C, C, 33750, 0, {JoypadPovLeft, JoypadPovUp}},
      {"pov 33751 up", C, C, 33751, 0, {JoypadPovUp}},
      {"pov 35999 up", C, C, 35999, 0, {JoypadPovUp}},
      {"pov 36000 centred", C, C, 36000, 0, {}},
      {"buttons 1 and 32", C, C, None, 0x80000001u, {0, 31}},
  };
  Joypad(0)->connected = 1;
  for (const Case& c : cases) {
    Joypad(0)->position = JoypadPosition{c.x, c.y, c.buttons, c.pov};
    ASSERT_EQ(PollJoypad(0), 1) << c.name;
    EXPECT_EQ(PressedOf(0), c.pressed) << c.name;
  }
}

TEST_F(Input, SlowReadIsReadAgainAndItsFailureUnplugsThePad) {
  Joypad(0)->connected = 1;
  Joypad(0)->position = JoypadPosition{0, 32768, 1, platform::JoypadPovCentred};
  Joypad(0)->readCostMs = 4;  // not more than 4 ms: one read
  ASSERT_EQ(PollJoypad(0), 1);
  EXPECT_EQ(Joypad(0)->reads, 1u);
  Joypad(0)->readCostMs = 5;
  ASSERT_EQ(PollJoypad(0), 1);
  EXPECT_EQ(Joypad(0)->reads, 3u);
  Joypad(0)->failFromRead = 4;  // the next poll's second read fails
  EXPECT_EQ(PollJoypad(0), 0);
  EXPECT_EQ(JoypadPresent[0], 0u);
  EXPECT_EQ(PressedOf(0), (std::vector<u32>{0, JoypadStickLeft}));  // the first read's values stay
  EXPECT_EQ(PollJoypad(0), 0);  // absent now: not read, row cleared
  EXPECT_EQ(Joypad(0)->reads, 5u);
  EXPECT_TRUE(PressedOf(0).empty());
  EXPECT_EQ(PollJoypad(2), 0);
}

TEST_F(Input, FailedReadUnplugsThePad) {
  Joypad(0)->connected = 1;
  Joypad(0)->failFromRead = 0;
  EXPECT_EQ(PollJoypad(0), 0);
  EXPECT_EQ(JoypadPresent[0], 0u);
}

TEST_F(Input, DetectionWarmsUpAndMarksMissingPads) {
  EXPECT_EQ(DetectJoypads(), 0u);  // no devices at all
  EXPECT_EQ(JoypadPresent[0], 0u);
  EXPECT_EQ(JoypadPresent[1], 0u);

  Joypad(0)->connected = 1;
  const f64 start = platform::null::TimeMs();
  EXPECT_EQ(DetectJoypads(), 1u);
  EXPECT_EQ(JoypadPresent[0], 1u);
  EXPECT_EQ(JoypadPresent[1], 0u);
  EXPECT_EQ(Joypad(0)->reads, 101u);
  EXPECT_DOUBLE_EQ(platform::null::TimeMs() - start, 20.0);  // 1 ms after reads 0, 10, .. 90 of each pad

  Joypad(0)->reads = 0;
  Joypad(0)->failFromRead = 100;  // only the final read fails
  EXPECT_EQ(DetectJoypads(), 0u);
  EXPECT_EQ(JoypadPresent[0], 0u);
}

TEST_F(Input, KeyboardReadAcquiresAgainAfterTheFocusCameBack) {
  platform::null::KeyDown(platform::ScanZ);
  ASSERT_EQ(ReadKeyboardState(), 1);
  EXPECT_EQ(KeyboardState[platform::ScanZ], 0x80);
  platform::null::SetFocus(0);
  KeyboardState[platform::ScanZ] = 0x80;
  EXPECT_EQ(ReadKeyboardState(), 0);  // cannot acquire without the focus
  EXPECT_EQ(KeyboardState[platform::ScanZ], 0x80);
  platform::null::SetFocus(1);
  EXPECT_EQ(ReadKeyboardState(), 1);
  EXPECT_EQ(KeyboardState[platform::ScanZ], 0);
  SetKeyboardAcquired(0);
  EXPECT_EQ(ReadKeyboardState(), 1);  // not acquired: acquired again and read
}

TEST_F(Input, IsInputDownRanges) {
  KeyboardState[255] = 0x80;
  KeyboardState[10] = 0x7F;  // only bit 7 counts
  JoypadState[0][63] = InputPressed;
  JoypadState[1][5] = InputPressed;
  struct Case {
    u32 device, code, down;
  };
  const Case cases[] = {{InputDeviceKeyboard, 255, 1}, {InputDeviceKeyboard, 10, 0}, {InputDeviceKeyboard, 256, 0},
                        {InputDeviceJoypad1, 63, 1},   {InputDeviceJoypad1, 64, 0},  {InputDeviceJoypad2, 5, 1},
                        {InputDeviceJoypad1, 5, 0},    {InputDeviceNone, 255, 0},    {4, 5, 0}};
  for (const Case& c : cases) EXPECT_EQ(IsInputDown(c.device, c.code), c.down) << c.device << " " << c.code;
}

TEST_F(Input, DefaultBindings) {
  const u32 keys[6] = {42, 54, 44, 57, 53, 28};
  const u32 pad[6] = {7, 6, JoypadStickLeft, JoypadStickDown, JoypadStickRight, 0};
  for (u32 e = 0; e < 6; ++e) {
    EXPECT_EQ(DefaultControlBindings[0][e].device, InputDeviceKeyboard);
    EXPECT_EQ(DefaultControlBindings[0][e].code, keys[e]);
    EXPECT_EQ(DefaultControlBindings[1][e].device, InputDeviceJoypad1);
    EXPECT_EQ(DefaultControlBindings[1][e].code, pad[e]);
  }
  for (u32 e = 6; e < 16; ++e) {
    EXPECT_EQ(DefaultControlBindings[0][e].device, InputDeviceNone);
    EXPECT_EQ(DefaultControlBindings[1][e].device, InputDeviceNone);
  }
}

TEST_F(Input, PlayerControlsFromSetZero) {
  platform::null::KeyDown(platform::ScanLeftShift);
  platform::null::KeyDown(platform::ScanSpace);
  Joypad(0)->connected = 1;
  Joypad(0)->position.buttons = 1u << 7;  // set 1's left flipper: play never reads set 1
  ReadPlayerControls();
  EXPECT_EQ(LeftFlipperHeld, 1u);
  EXPECT_EQ(RightFlipperHeld, 0u);
  EXPECT_EQ(NudgeLeftHeld, 0u);
  EXPECT_EQ(NudgeUpHeld, 1u);
  EXPECT_EQ(NudgeRightHeld, 0u);
  EXPECT_EQ(Joypad(0)->reads, 0u);  // no joypad bound in set 0

  ControlBindings[0][ControlActionRightFlipper] = ControlBinding{InputDeviceJoypad2, JoypadPovRight};
  Joypad(1)->connected = 1;
  Joypad(1)->position.pov = 9000;
  ReadPlayerControls();
  EXPECT_EQ(RightFlipperHeld, 1u);
  EXPECT_EQ(Joypad(1)->reads, 1u);
  EXPECT_EQ(Joypad(0)->reads, 0u);

  platform::null::KeyUp(platform::ScanLeftShift);
  ControlBindings[0][ControlActionStart] = ControlBinding{InputDeviceJoypad1, 0};  // Start alone makes pad 1 polled
  ReadPlayerControls();
  EXPECT_EQ(LeftFlipperHeld, 0u);
  EXPECT_EQ(Joypad(0)->reads, 1u);
}

TEST_F(Input, DemonstrationGameLeavesTheFlagsToTheComputer) {
  AttractMode = 1;
  LeftFlipperHeld = 1;
  RightFlipperHeld = 0;
  ControlBindings[0][ControlActionNudgeUp] = ControlBinding{InputDeviceJoypad1, 0};
  Joypad(0)->connected = 1;
  platform::null::KeyDown(platform::ScanRightShift);
  ReadPlayerControls();
  EXPECT_EQ(LeftFlipperHeld, 1u);
  EXPECT_EQ(RightFlipperHeld, 0u);
  EXPECT_EQ(Joypad(0)->reads, 0u);
  EXPECT_EQ(KeyboardState[platform::ScanRightShift], 0x80);  // the keyboard is still read
}

// The key capture, one UI-timer tick at a time.
class Capture : public Input {
 protected:
  void SetUp() override {
    Input::SetUp();
    dialogMessages.clear();
    keysDialog = platform::CreateWindow(MainWindow, Record);
    ASSERT_NE(keysDialog, 0u);
    OpenDialogWindows[DialogKeys] = keysDialog;
    CaptureSet = 1;
    CaptureAction = 3;
    CaptureGraceTicks = CaptureGraceStart;
    CaptureEscapeDown = 0;
    Joypad(0)->connected = 1;
    Joypad(1)->connected = 1;
    ControlBindings[1][3] = ControlBinding{InputDeviceNone, 0};
  }
  void TearDown() override {
    OpenDialogWindows[DialogKeys] = 0;
    Input::TearDown();
  }

  // The messages the dialog has received through the queue.
  std::vector<platform::WParam> Commands() {
    platform::Message m;
    while (platform::PeekMessage(&m)) platform::DispatchMessage(&m);
    return dialogMessages;
  }

  void Ticks(int n) {
    for (int i = 0; i < n; ++i) CaptureControlBinding();
  }

  static platform::LResult Record(platform::WindowHandle, u32 message, platform::WParam wParam, platform::LParam) {
    if (message == platform::WM_COMMAND) dialogMessages.push_back(wParam);
    return 0;
  }

  static std::vector<platform::WParam> dialogMessages;
  platform::WindowHandle keysDialog = 0;
};

std::vector<platform::WParam> Capture::dialogMessages;

TEST_F(Capture, GraceCountsOnlyWhileTheMouseButtonIsUp) {
  platform::null::MouseButton(0, 1);
  Ticks(3);
  EXPECT_EQ(CaptureGraceTicks, CaptureGraceStart);
  EXPECT_EQ(platform::null::BringForwardCount(), 0u);
  platform::null::MouseButton(0, 0);
  Ticks(4);
  EXPECT_EQ(CaptureGraceTicks, 1);
  EXPECT_EQ(platform::null::BringForwardCount(), 4u);  // the game window is brought to the front
  EXPECT_EQ(platform::GetActiveWindow(), MainWindow);
  platform::null::KeyDown(platform::ScanZ);
  Ticks(1);  // the last grace tick only takes the snapshot
  EXPECT_EQ(CaptureGraceTicks, 0);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(ControlBindings[1][3].device, InputDeviceNone);
}

TEST_F(Capture, AKeyHeldBeforeCaptureIsTakenOnlyAfterReleaseAndPressAgain) {
  platform::null::KeyDown(platform::ScanZ);
  Ticks(CaptureGraceStart);  // grace with Z held
  Ticks(3);                  // capturing, Z still held
  EXPECT_TRUE(Commands().empty());
  platform::null::KeyUp(platform::ScanZ);
  Ticks(1);
  EXPECT_TRUE(Commands().empty());
  platform::null::KeyDown(platform::ScanZ);
  Ticks(1);
  EXPECT_EQ(ControlBindings[1][3].device, InputDeviceKeyboard);
  EXPECT_EQ(ControlBindings[1][3].code, platform::ScanZ);
  EXPECT_EQ(Commands(), (std::vector<platform::WParam>{platform::IDOK}));
}

TEST_F(Capture, KeyboardWinsOverAJoypadPressedAtTheSameTick) {
  Ticks(CaptureGraceStart);
  Joypad(0)->position.buttons = 1u << 4;
  platform::null::KeyDown(0x1E);  // A
  Ticks(1);
  EXPECT_EQ(ControlBindings[1][3].device, InputDeviceKeyboard);
  EXPECT_EQ(ControlBindings[1][3].code, 0x1Eu);
}

TEST_F(Capture, JoypadsByIndexThenPad) {
  Joypad(0)->position.pov = 18000;  // pov down, index 51
  Ticks(CaptureGraceStart);          // held since before: not new
  Joypad(1)->position.buttons = 1u << 9;
  Joypad(0)->position.x = 0;  // stick left, index 32
  Ticks(1);
  EXPECT_EQ(ControlBindings[1][3].device, InputDeviceJoypad2);  // index 9 comes before 32
  EXPECT_EQ(ControlBindings[1][3].code, 9u);

  ControlBindings[1][3] = ControlBinding{InputDeviceNone, 0};
  CaptureGraceTicks = CaptureGraceStart;
  Joypad(1)->position.buttons = 0;
  Joypad(0)->position.x = 32768;
  Ticks(CaptureGraceStart);
  Joypad(0)->position.buttons = 1u << 2;
  Joypad(1)->position.buttons = 1u << 2;
  Ticks(1);
  EXPECT_EQ(ControlBindings[1][3].device, InputDeviceJoypad1);  // pad 1 before pad 2
  EXPECT_EQ(ControlBindings[1][3].code, 2u);
}

TEST_F(Capture, EscapePressedAndReleasedCancels) {
  Ticks(CaptureGraceStart);
  platform::null::KeyDown(platform::ScanEscape);
  Ticks(2);
  EXPECT_EQ(CaptureEscapeDown, 1u);
  EXPECT_TRUE(Commands().empty());
  platform::null::KeyUp(platform::ScanEscape);
  Ticks(1);
  EXPECT_EQ(CaptureEscapeDown, 0u);
  EXPECT_EQ(Commands(), (std::vector<platform::WParam>{platform::IDCANCEL}));
  EXPECT_EQ(platform::GetActiveWindow(), keysDialog);
  EXPECT_EQ(ControlBindings[1][3].device, InputDeviceNone);  // unchanged
}

TEST_F(Capture, OutOfRangeBindingIsBroughtIntoRangeAndAFailedReadSkipsTheTick) {
  CaptureSet = 7;
  CaptureAction = 99;
  Ticks(CaptureGraceStart);
  EXPECT_EQ(CaptureSet, 0u);
  EXPECT_EQ(CaptureAction, 0u);
  platform::null::SetFocus(0);
  platform::null::KeyDown(platform::ScanZ);  // does not reach an unfocused window's keyboard
  Joypad(0)->position.buttons = 1;
  Ticks(1);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(ControlBindings[0][0].code, 42u);
}

}  // namespace
