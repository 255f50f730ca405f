// The keyboard as a device: a 256-byte state indexed by PC set-1 scan code (extended keys
// as 0x80 | code), 0x80 for a key that is down. The device reads only while it is
// acquired, and it can be acquired only while the main window has the keyboard focus;
// losing the focus unacquires it.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"

namespace platform {

inline constexpr u32 KeyStateSize = 256;

// Scan codes named by the game.
inline constexpr u32 ScanEscape = 0x01;
inline constexpr u32 ScanReturn = 0x1C;
inline constexpr u32 ScanLeftShift = 0x2A;
inline constexpr u32 ScanZ = 0x2C;
inline constexpr u32 ScanSlash = 0x35;
inline constexpr u32 ScanRightShift = 0x36;
inline constexpr u32 ScanSpace = 0x39;

// Results of ReadKeyboard.
inline constexpr i32 KeyboardReadOk = 1;
inline constexpr i32 KeyboardReadFailed = 0;     // no device
inline constexpr i32 KeyboardNotAcquired = -1;   // never acquired, or unacquired
inline constexpr i32 KeyboardInputLost = -2;     // the focus went away since it was acquired

// Creates the keyboard device for the window; 1/0.
i32 CreateKeyboard(WindowHandle window);
void ReleaseKeyboard();  // safe to call twice
// Acquire (1) or unacquire (0). Acquiring fails while the window lacks the focus.
i32 AcquireKeyboard(u32 on);
// Fills KeyStateSize bytes; one of the results above. The state is left alone on failure.
i32 ReadKeyboard(u8* state);

// The virtual key (Window.h) of a scan code on a US layout; 0 when none.
u32 VirtualKeyFromScanCode(u32 scanCode);

}  // namespace platform
