// The player's devices read into two raw state tables: the keyboard by scan code, and
// two joypads as 64 pressed-or-not bytes each (buttons, stick directions, point of view).
#pragma once

#include "core/Types.h"
#include "platform/Window.h"

inline constexpr u32 KeyboardStateSize = 256;
inline constexpr u32 JoypadCount = 2;
inline constexpr u32 JoypadInputCount = 64;
inline constexpr u32 JoypadDeadZone = 4000;  // around the stick's centre of 32768

// Indices of JoypadState rows beyond the 32 buttons (0-31).
inline constexpr u32 JoypadStickLeft = 32;
inline constexpr u32 JoypadStickRight = 33;
inline constexpr u32 JoypadStickUp = 34;
inline constexpr u32 JoypadStickDown = 35;
inline constexpr u32 JoypadPovLeft = 48;
inline constexpr u32 JoypadPovRight = 49;
inline constexpr u32 JoypadPovUp = 50;
inline constexpr u32 JoypadPovDown = 51;

inline constexpr u8 InputPressed = 0x80;

extern u8 KeyboardState[KeyboardStateSize];                 // bit 7 set: key down
extern u8 JoypadState[JoypadCount][JoypadInputCount];       // 0x80 pressed, else 0
extern u32 JoypadPresent[JoypadCount];                      // only a present pad is read

i32 CreateKeyboardDevice(platform::WindowHandle window);
void ReleaseDirectInput();  // safe to call twice
void SetKeyboardAcquired(u32 on);
// Reads the keyboard into KeyboardState; a read refused because the device was not
// acquired or lost its input acquires once and reads again. 1/0.
i32 ReadKeyboardState();
// Marks both pads present, then absent when the system has none or a pad fails the last
// of its warm-up reads; returns joypad 1's present flag.
u32 DetectJoypads();
// Clears the pad's row and fills it from one position read; a read slower than 4 ms is
// followed by a second one, whose failure marks the pad absent. 1/0.
i32 PollJoypad(u32 index);
