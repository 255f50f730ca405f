// The user's control bindings, the flags the play frame reads from them, and the key
// capture that stores a new binding.
#pragma once

#include "core/Types.h"

// Where a binding's input comes from.
inline constexpr u32 InputDeviceNone = 0;
inline constexpr u32 InputDeviceKeyboard = 1;  // code: scan code 0..255
inline constexpr u32 InputDeviceJoypad1 = 2;   // code: JoypadState index 0..63
inline constexpr u32 InputDeviceJoypad2 = 3;

// What entry n of a binding set does (entries 6-15 have no action).
inline constexpr u32 ControlActionLeftFlipper = 0;
inline constexpr u32 ControlActionRightFlipper = 1;
inline constexpr u32 ControlActionNudgeLeft = 2;
inline constexpr u32 ControlActionNudgeUp = 3;
inline constexpr u32 ControlActionNudgeRight = 4;
inline constexpr u32 ControlActionStart = 5;

inline constexpr u32 ControlSetCount = 2;
inline constexpr u32 ControlActionCount = 16;

struct ControlBinding {
  u32 device;
  u32 code;
};

// Two sets of 16 bindings, 256 bytes, saved as they are in the save-data file (set 0 then
// set 1). Play reads set 0, entries 0-4.
extern ControlBinding ControlBindings[ControlSetCount][ControlActionCount];
extern const ControlBinding DefaultControlBindings[ControlSetCount][ControlActionCount];
static_assert(sizeof(ControlBinding) == 8 && sizeof(DefaultControlBindings) == 256);

// The play frame's input: 1 while held.
extern u32 LeftFlipperHeld;
extern u32 RightFlipperHeld;
extern u32 NudgeLeftHeld;
extern u32 NudgeUpHeld;
extern u32 NudgeRightHeld;

// 1 while the input is down in the state tables; 0 for device none, an unknown device or
// a code out of range.
u32 IsInputDown(u32 device, u32 code);
// Reads the keyboard and the bound joypads and sets the five flags from set 0, except in
// the demonstration game, where the computer sets the flipper flags.
void ReadPlayerControls();

// Key capture of the controls dialog: the binding being edited, the grace ticks after the
// dialog opened or was activated, and the state of the previous tick.
inline constexpr i32 CaptureGraceStart = 5;
extern u32 CaptureSet;
extern u32 CaptureAction;
extern i32 CaptureGraceTicks;
extern u32 CaptureEscapeDown;
extern u8 KeyboardSnapshot[256];
extern u8 JoypadSnapshot[2][64];
// One UI-timer step of the capture: the first input newly pressed since the last tick
// (keyboard before joypads) becomes the binding and the capture dialog is told IDOK;
// Escape pressed and released cancels it with IDCANCEL.
void CaptureControlBinding();
