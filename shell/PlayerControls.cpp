// Bindings, the play frame's controls and the key capture.
#include "shell/PlayerControls.h"

#include <cstring>

#include "platform/Window.h"
#include "shell/InputDevices.h"
#include "shell/MainWindow.h"
#include "table/GameState.h"

namespace {
constexpr ControlBinding Unbound{InputDeviceNone, 0};
}  // namespace

const ControlBinding DefaultControlBindings[ControlSetCount][ControlActionCount] = {
    {
        {InputDeviceKeyboard, 42},  // Left Flipper: Left Shift
        {InputDeviceKeyboard, 54},  // Right Flipper: Right Shift
        {InputDeviceKeyboard, 44},  // Nudge from Left: Z
        {InputDeviceKeyboard, 57},  // Nudge Up: Space
        {InputDeviceKeyboard, 53},  // Nudge from Right: Slash
        {InputDeviceKeyboard, 28},  // Start: Enter
        Unbound, Unbound, Unbound, Unbound, Unbound, Unbound, Unbound, Unbound, Unbound, Unbound,
    },
    {
        {InputDeviceJoypad1, 7},                 // button 8
        {InputDeviceJoypad1, 6},                 // button 7
        {InputDeviceJoypad1, JoypadStickLeft},
        {InputDeviceJoypad1, JoypadStickDown},
        {InputDeviceJoypad1, JoypadStickRight},
        {InputDeviceJoypad1, 0},                 // button 1
        Unbound, Unbound, Unbound, Unbound, Unbound, Unbound, Unbound, Unbound, Unbound, Unbound,
    },
};

ControlBinding ControlBindings[ControlSetCount][ControlActionCount] = {
    {DefaultControlBindings[0][0], DefaultControlBindings[0][1], DefaultControlBindings[0][2],
     DefaultControlBindings[0][3], DefaultControlBindings[0][4], DefaultControlBindings[0][5]},
    {DefaultControlBindings[1][0], DefaultControlBindings[1][1], DefaultControlBindings[1][2],
     DefaultControlBindings[1][3], DefaultControlBindings[1][4], DefaultControlBindings[1][5]},
};

u32 LeftFlipperHeld;
u32 RightFlipperHeld;
u32 NudgeLeftHeld;
u32 NudgeUpHeld;
u32 NudgeRightHeld;

u32 CaptureSet;
u32 CaptureAction;
i32 CaptureGraceTicks;
u32 CaptureEscapeDown;
u8 KeyboardSnapshot[256];
u8 JoypadSnapshot[2][64];

u32 IsInputDown(u32 device, u32 code) {
  if (device == InputDeviceKeyboard && code < KeyboardStateSize) return (KeyboardState[code] & 0x80) ? 1u : 0u;
  if ((device == InputDeviceJoypad1 || device == InputDeviceJoypad2) && code < JoypadInputCount) {
    return (JoypadState[device - InputDeviceJoypad1][code] & 0x80) ? 1u : 0u;
  }
  return 0;
}

void ReadPlayerControls() {
  ReadKeyboardState();
  if (AttractMode) return;
  u32 usesJoypad1 = 0;
  u32 usesJoypad2 = 0;
  for (u32 entry = 0; entry <= ControlActionStart; ++entry) {
    usesJoypad1 |= ControlBindings[0][entry].device == InputDeviceJoypad1 ? 1u : 0u;
    usesJoypad2 |= ControlBindings[0][entry].device == InputDeviceJoypad2 ? 1u : 0u;
  }
  if (usesJoypad1) PollJoypad(0);
  if (usesJoypad2) PollJoypad(1);
  const ControlBinding* set = ControlBindings[0];
  LeftFlipperHeld = IsInputDown(set[ControlActionLeftFlipper].device, set[ControlActionLeftFlipper].code);
  RightFlipperHeld = IsInputDown(set[ControlActionRightFlipper].device, set[ControlActionRightFlipper].code);
  NudgeLeftHeld = IsInputDown(set[ControlActionNudgeLeft].device, set[ControlActionNudgeLeft].code);
  NudgeUpHeld = IsInputDown(set[ControlActionNudgeUp].device, set[ControlActionNudgeUp].code);
  NudgeRightHeld = IsInputDown(set[ControlActionNudgeRight].device, set[ControlActionNudgeRight].code);
}

namespace {

constexpr u32 EscapeCode = 1;
constexpr u32 FirstCapturedCode = 2;
constexpr u32 LastCapturedCode = 254;

void TakeSnapshots() {
  std::memcpy(KeyboardSnapshot, KeyboardState, sizeof KeyboardSnapshot);
  std::memcpy(JoypadSnapshot, JoypadState, sizeof JoypadSnapshot);
}

void Bind(u32 device, u32 code) {
  ControlBindings[CaptureSet][CaptureAction] = ControlBinding{device, code};
  platform::PostMessage(OpenDialogWindows[DialogKeys], platform::WM_COMMAND, platform::IDOK, 0);
}

u32 NewlyPressed(u8 now, u8 before) { return (now & 0x80) && !(before & 0x80) ? 1u : 0u; }

}  // namespace

void CaptureControlBinding() {
  if (CaptureSet > 1) CaptureSet = 0;
  if (CaptureAction > 15) CaptureAction = 0;

  if (CaptureGraceTicks > 0) {
    // The click that opened the dialog must not become the binding: count only while
    // the button is up, and bring the game window to the front, where the keyboard reads.
    if (!platform::IsVirtualKeyDown(platform::VK_LBUTTON)) {
      platform::ActivateWindow(MainWindow);
      --CaptureGraceTicks;
    }
    DetectJoypads();
    std::memset(KeyboardState, 0, sizeof KeyboardState);
    std::memset(JoypadState, 0, sizeof JoypadState);
    ReadKeyboardState();
    PollJoypad(0);
    PollJoypad(1);
    TakeSnapshots();
    return;
  }

  std::memset(KeyboardState, 0, sizeof KeyboardState);
  if (!ReadKeyboardState()) return;
  if (KeyboardState[EscapeCode] & 0x80) CaptureEscapeDown = 1;

  for (u32 code = FirstCapturedCode; code <= LastCapturedCode; ++code) {
    if (NewlyPressed(KeyboardState[code], KeyboardSnapshot[code])) {
      Bind(InputDeviceKeyboard, code);
      return;
    }
  }

  std::memset(JoypadState, 0, sizeof JoypadState);
  PollJoypad(0);
  PollJoypad(1);
  for (u32 i = 0; i < JoypadInputCount; ++i) {
    if (NewlyPressed(JoypadState[0][i], JoypadSnapshot[0][i])) {
      Bind(InputDeviceJoypad1, i);
      return;
    }
    if (NewlyPressed(JoypadState[1][i], JoypadSnapshot[1][i])) {
      Bind(InputDeviceJoypad2, i);
      return;
    }
  }

  if (CaptureEscapeDown && !(KeyboardState[EscapeCode] & 0x80)) {
    CaptureEscapeDown = 0;
    const platform::WindowHandle dialog = OpenDialogWindows[DialogKeys];
    platform::ActivateWindow(dialog);
    platform::PostMessage(dialog, platform::WM_COMMAND, platform::IDCANCEL, 0);
  }
  TakeSnapshots();
}
