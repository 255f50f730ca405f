// The keyboard and joypad reads.
#include "shell/InputDevices.h"

#include <cstring>

#include "platform/Joypad.h"
#include "platform/Keyboard.h"
#include "platform/System.h"

u8 KeyboardState[KeyboardStateSize];
u8 JoypadState[JoypadCount][JoypadInputCount];
u32 JoypadPresent[JoypadCount] = {1, 1};

namespace {

constexpr u32 DetectReads = 100;
constexpr u32 SlowReadMs = 4;
constexpr u32 PovCentredFrom = 36000;

void FillJoypadRow(u8* row, const platform::JoypadPosition& p) {
  for (u32 b = 0; b < 32; ++b) {
    if (p.buttons & (1u << b)) row[b] = InputPressed;
  }
  const u32 centre = platform::JoypadAxisCentre;
  if (p.x < centre - JoypadDeadZone) row[JoypadStickLeft] = InputPressed;
  if (p.x > centre + JoypadDeadZone) row[JoypadStickRight] = InputPressed;
  if (p.y < centre - JoypadDeadZone) row[JoypadStickUp] = InputPressed;
  if (p.y > centre + JoypadDeadZone) row[JoypadStickDown] = InputPressed;

  // Eight sectors of 45 degrees around up, right, down and left; from 36000 on centred.
  const u32 pov = p.pov;
  if (pov >= PovCentredFrom) return;
  u32 up = 0, right = 0, down = 0, left = 0;
  if (pov < 2251) {
    up = 1;
  } else if (pov < 6751) {
    up = right = 1;
  } else if (pov < 11251) {
    right = 1;
  } else if (pov < 15751) {
    right = down = 1;
  } else if (pov < 20251) {
    down = 1;
  } else if (pov < 24751) {
    down = left = 1;
  } else if (pov < 29251) {
    left = 1;
  } else if (pov < 33751) {
    up = left = 1;
  } else {
    up = 1;
  }
  if (left) row[JoypadPovLeft] = InputPressed;
  if (right) row[JoypadPovRight] = InputPressed;
  if (up) row[JoypadPovUp] = InputPressed;
  if (down) row[JoypadPovDown] = InputPressed;
}

}  // namespace

i32 CreateKeyboardDevice(platform::WindowHandle window) { return platform::CreateKeyboard(window); }

void ReleaseDirectInput() {
  platform::AcquireKeyboard(0);
  platform::ReleaseKeyboard();
}

void SetKeyboardAcquired(u32 on) { platform::AcquireKeyboard(on); }

i32 ReadKeyboardState() {
  i32 result = platform::ReadKeyboard(KeyboardState);
  if ((result == platform::KeyboardInputLost || result == platform::KeyboardNotAcquired) &&
      platform::AcquireKeyboard(1)) {
    result = platform::ReadKeyboard(KeyboardState);
  }
  return result == platform::KeyboardReadOk ? 1 : 0;
}

u32 DetectJoypads() {
  JoypadPresent[0] = JoypadPresent[1] = 1;
  if (platform::CountJoypads() == 0) {
    JoypadPresent[0] = JoypadPresent[1] = 0;
    return 0;
  }
  for (u32 pad = 0; pad < JoypadCount; ++pad) {
    platform::JoypadPosition p{};
    for (u32 read = 0; read < DetectReads; ++read) {
      platform::ReadJoypad(pad, &p);
      if (read % 10 == 0) platform::SleepMs(1);
    }
    if (!platform::ReadJoypad(pad, &p)) JoypadPresent[pad] = 0;
  }
  return JoypadPresent[0];
}

i32 PollJoypad(u32 index) {
  if (index >= JoypadCount) return 0;
  std::memset(JoypadState[index], 0, JoypadInputCount);
  if (!JoypadPresent[index]) return 0;
  platform::JoypadPosition p{};
  const u32 before = platform::GetTickMs();
  if (!platform::ReadJoypad(index, &p)) {
    JoypadPresent[index] = 0;
    return 0;
  }
  const u32 after = platform::GetTickMs();
  FillJoypadRow(JoypadState[index], p);
  if (after - before > SlowReadMs) {
    // A pad that answers this slowly may be going away: ask once more.
    platform::JoypadPosition again{};
    if (!platform::ReadJoypad(index, &again)) {
      JoypadPresent[index] = 0;
      return 0;
    }
  }
  return 1;
}
