// The keyboard device: acquisition tied to the window's focus, and the state read.
#include "platform/Keyboard.h"

#include "platform/Backend.h"
#include "platform/LayerInternal.h"

namespace platform {
namespace {

u32 KeyboardCreated;
u32 KeyboardAcquired;
u32 KeyboardLost;

// Virtual keys by scan code on a US layout (0: none).
constexpr u8 VirtualKeys[256] = {
    // 0x00
    0, VK_ESCAPE, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', VK_OEM_MINUS, VK_OEM_PLUS, VK_BACK, VK_TAB,
    // 0x10
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6, VK_RETURN, VK_CONTROL, 'A', 'S',
    // 0x20
    'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7, VK_OEM_3, VK_SHIFT, VK_OEM_5, 'Z', 'X', 'C', 'V',
    // 0x30
    'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2, VK_SHIFT, VK_MULTIPLY, VK_MENU, VK_SPACE, VK_CAPITAL,
    VK_F1, VK_F1 + 1, VK_F1 + 2, VK_F1 + 3, VK_F1 + 4,
    // 0x40
    VK_F1 + 5, VK_F1 + 6, VK_F1 + 7, VK_F1 + 8, VK_F1 + 9, VK_NUMLOCK, VK_SCROLL, VK_NUMPAD0 + 7, VK_NUMPAD0 + 8,
    VK_NUMPAD0 + 9, VK_SUBTRACT, VK_NUMPAD0 + 4, VK_NUMPAD0 + 5, VK_NUMPAD0 + 6, VK_ADD, VK_NUMPAD0 + 1,
    // 0x50
    VK_NUMPAD0 + 2, VK_NUMPAD0 + 3, VK_NUMPAD0, VK_DECIMAL, 0, 0, VK_OEM_102, VK_F1 + 10, VK_F1 + 11, 0, 0, 0, 0, 0,
    0, 0,
    // 0x60
    0, 0, 0, 0, VK_F1 + 12, VK_F1 + 13, VK_F1 + 14, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x70 .. 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, VK_RETURN, VK_CONTROL, 0, 0,
    // 0xA0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xB0
    0, 0, 0, 0, 0, VK_DIVIDE, 0, VK_SNAPSHOT, VK_MENU, 0, 0, 0, 0, 0, 0, 0,
    // 0xC0
    0, 0, 0, 0, 0, VK_PAUSE, 0, VK_HOME, VK_UP, VK_PRIOR, 0, VK_LEFT, 0, VK_RIGHT, 0, VK_END,
    // 0xD0
    VK_DOWN, VK_NEXT, VK_INSERT, VK_DELETE, 0, 0, 0, 0, 0, 0, 0, VK_LWIN, VK_RWIN, VK_APPS, 0, 0,
    // 0xE0 .. 0xFF
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

}  // namespace

namespace internal {

void ResetKeyboardState() { KeyboardCreated = KeyboardAcquired = KeyboardLost = 0; }

void KeyboardFocusChanged(u32 focused) {
  if (!focused && KeyboardAcquired) {
    KeyboardAcquired = 0;
    KeyboardLost = 1;
  }
}

}  // namespace internal

i32 CreateKeyboard(WindowHandle window) {
  if (!IsWindow(window) || !CurrentBackend().createKeyboard()) return 0;
  KeyboardCreated = 1;
  KeyboardAcquired = 0;
  KeyboardLost = 0;
  return 1;
}

void ReleaseKeyboard() { internal::ResetKeyboardState(); }

i32 AcquireKeyboard(u32 on) {
  if (!KeyboardCreated) return 0;
  if (!on) {
    KeyboardAcquired = 0;
    KeyboardLost = 0;
    return 1;
  }
  if (!IsMainWindowFocused()) return 0;
  KeyboardAcquired = 1;
  KeyboardLost = 0;
  return 1;
}

i32 ReadKeyboard(u8* state) {
  if (!KeyboardCreated || state == nullptr) return KeyboardReadFailed;
  if (KeyboardLost) return KeyboardInputLost;
  if (!KeyboardAcquired) return KeyboardNotAcquired;
  CurrentBackend().readKeys(state);
  return KeyboardReadOk;
}

u32 VirtualKeyFromScanCode(u32 scanCode) { return scanCode < 256 ? VirtualKeys[scanCode] : 0u; }

}  // namespace platform
