// The game window and its message queue: one window on the screen (the main window) plus
// windows that live only in memory (dialogs), each with its window procedure; posted and
// sent messages, window timers generated on the main thread, the accelerator, cursor and
// key state. Everything here runs on the main thread.
#pragma once

#include <cstdint>

#include "core/Types.h"

namespace platform {

using WindowHandle = u32;  // 0: no window
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WindowProc = LResult (*)(WindowHandle window, u32 message, WParam wParam, LParam lParam);

inline constexpr WindowHandle NoWindow = 0;

struct Message {
  WindowHandle window;  // 0 for a message to the thread (WM_QUIT)
  u32 message;
  WParam wParam;
  LParam lParam;
};

// Message numbers, with the meaning of their parameters here.
inline constexpr u32 WM_CREATE = 0x0001;
inline constexpr u32 WM_DESTROY = 0x0002;
inline constexpr u32 WM_MOVE = 0x0003;          // lParam: window x | y << 16
inline constexpr u32 WM_SIZE = 0x0005;          // wParam: SIZE_*; lParam: width | height << 16
inline constexpr u32 WM_PAINT = 0x000F;         // generated when the queue is empty after an expose
inline constexpr u32 WM_CLOSE = 0x0010;         // the user asked to close the window
inline constexpr u32 WM_QUIT = 0x0012;          // wParam: exit code; ends the message loop
inline constexpr u32 WM_ENDSESSION = 0x0016;    // wParam 1: the program is asked to end (SIGTERM, SIGINT)
inline constexpr u32 WM_ACTIVATEAPP = 0x001C;   // wParam: 1 activated, 0 deactivated
inline constexpr u32 WM_SETCURSOR = 0x0020;     // before each WM_MOUSEMOVE; DefWindowProc shows the cursor
inline constexpr u32 WM_KEYDOWN = 0x0100;       // wParam: VK_*; lParam: see MakeKeyLParam
inline constexpr u32 WM_KEYUP = 0x0101;
inline constexpr u32 WM_CHAR = 0x0102;         // wParam: a typed character (printable ASCII)
inline constexpr u32 WM_SYSKEYDOWN = 0x0104;    // keys while Alt is held
inline constexpr u32 WM_SYSKEYUP = 0x0105;
inline constexpr u32 WM_ACTIVATE = 0x0006;     // wParam: WA_*; lParam: the other window
inline constexpr u32 WM_NEXTDLGCTL = 0x0028;   // a dialog's focus: lParam 1, wParam the control
inline constexpr u32 WM_INITDIALOG = 0x0110;
inline constexpr u32 WM_COMMAND = 0x0111;       // wParam: command id | source << 16 (1: accelerator)
inline constexpr u32 WM_TIMER = 0x0113;         // wParam: timer id
inline constexpr u32 WM_VSCROLL = 0x0115;       // a dialog's trackbar moved
inline constexpr u32 WM_MOUSEMOVE = 0x0200;     // wParam: MK_*; lParam: x | y << 16 in mode pixels
inline constexpr u32 WM_LBUTTONDOWN = 0x0201;
inline constexpr u32 WM_LBUTTONUP = 0x0202;
inline constexpr u32 WM_RBUTTONDOWN = 0x0204;
inline constexpr u32 WM_RBUTTONUP = 0x0205;
inline constexpr u32 WM_USER = 0x0400;

inline constexpr WParam SIZE_RESTORED = 0;
inline constexpr WParam SIZE_MINIMIZED = 1;
inline constexpr WParam MK_LBUTTON = 0x0001;
inline constexpr WParam MK_RBUTTON = 0x0002;
inline constexpr WParam MK_SHIFT = 0x0004;
inline constexpr WParam MK_CONTROL = 0x0008;

// Dialog results carried by WM_COMMAND.
inline constexpr WParam IDOK = 1;
inline constexpr WParam IDCANCEL = 2;
inline constexpr WParam WA_INACTIVE = 0;
inline constexpr WParam WA_ACTIVE = 1;

// Virtual keys: what a key means in the user's layout (letters and digits are their
// upper-case character). Key positions are the scan codes of Keyboard.h.
inline constexpr u32 VK_LBUTTON = 0x01;
inline constexpr u32 VK_RBUTTON = 0x02;
inline constexpr u32 VK_BACK = 0x08;
inline constexpr u32 VK_TAB = 0x09;
inline constexpr u32 VK_RETURN = 0x0D;
inline constexpr u32 VK_SHIFT = 0x10;
inline constexpr u32 VK_CONTROL = 0x11;
inline constexpr u32 VK_MENU = 0x12;  // Alt
inline constexpr u32 VK_PAUSE = 0x13;
inline constexpr u32 VK_CAPITAL = 0x14;
inline constexpr u32 VK_ESCAPE = 0x1B;
inline constexpr u32 VK_SPACE = 0x20;
inline constexpr u32 VK_PRIOR = 0x21;
inline constexpr u32 VK_NEXT = 0x22;
inline constexpr u32 VK_END = 0x23;
inline constexpr u32 VK_HOME = 0x24;
inline constexpr u32 VK_LEFT = 0x25;
inline constexpr u32 VK_UP = 0x26;
inline constexpr u32 VK_RIGHT = 0x27;
inline constexpr u32 VK_DOWN = 0x28;
inline constexpr u32 VK_SNAPSHOT = 0x2C;
inline constexpr u32 VK_INSERT = 0x2D;
inline constexpr u32 VK_DELETE = 0x2E;
inline constexpr u32 VK_LWIN = 0x5B;
inline constexpr u32 VK_RWIN = 0x5C;
inline constexpr u32 VK_APPS = 0x5D;
inline constexpr u32 VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69
inline constexpr u32 VK_MULTIPLY = 0x6A;
inline constexpr u32 VK_ADD = 0x6B;
inline constexpr u32 VK_SUBTRACT = 0x6D;
inline constexpr u32 VK_DECIMAL = 0x6E;
inline constexpr u32 VK_DIVIDE = 0x6F;
inline constexpr u32 VK_F1 = 0x70;  // .. VK_F15 = 0x7E
inline constexpr u32 VK_NUMLOCK = 0x90;
inline constexpr u32 VK_SCROLL = 0x91;
inline constexpr u32 VK_OEM_1 = 0xBA;       // ;
inline constexpr u32 VK_OEM_PLUS = 0xBB;    // =
inline constexpr u32 VK_OEM_COMMA = 0xBC;
inline constexpr u32 VK_OEM_MINUS = 0xBD;
inline constexpr u32 VK_OEM_PERIOD = 0xBE;
inline constexpr u32 VK_OEM_2 = 0xBF;       // /
inline constexpr u32 VK_OEM_3 = 0xC0;       // `
inline constexpr u32 VK_OEM_4 = 0xDB;       // [
inline constexpr u32 VK_OEM_5 = 0xDC;       // backslash
inline constexpr u32 VK_OEM_6 = 0xDD;       // ]
inline constexpr u32 VK_OEM_7 = 0xDE;       // '
inline constexpr u32 VK_OEM_102 = 0xE2;     // the extra key beside left shift

// Packing of the position parameters (signed 16-bit halves).
constexpr LParam MakeLParam(i32 low, i32 high) {
  return static_cast<LParam>(static_cast<u32>(static_cast<u16>(low)) | (static_cast<u32>(static_cast<u16>(high)) << 16));
}
constexpr i32 LParamX(LParam value) { return static_cast<i16>(static_cast<u32>(value) & 0xFFFF); }
constexpr i32 LParamY(LParam value) { return static_cast<i16>((static_cast<u32>(value) >> 16) & 0xFFFF); }
constexpr u32 LowWord(WParam value) { return static_cast<u32>(value) & 0xFFFF; }
constexpr u32 HighWord(WParam value) { return (static_cast<u32>(value) >> 16) & 0xFFFF; }

// Key message lParam: repeat count 1, scan code in bits 16-23 (extended keys: bit 24),
// bit 30 set when the key was already down (auto-repeat and key up), bit 31 on key up.
constexpr LParam MakeKeyLParam(u32 scanCode, u32 wasDown, u32 isUp) {
  return static_cast<LParam>(1u | ((scanCode & 0x7F) << 16) | ((scanCode & 0x80) ? (1u << 24) : 0u) |
                             (wasDown ? (1u << 30) : 0u) | (isUp ? (1u << 31) : 0u));
}
constexpr u32 KeyLParamScanCode(LParam value) {
  return ((static_cast<u32>(value) >> 16) & 0x7F) | ((static_cast<u32>(value) & (1u << 24)) ? 0x80u : 0u);
}
constexpr u32 KeyLParamWasDown(LParam value) { return (static_cast<u32>(value) >> 30) & 1u; }

// The window on the screen: created with the mode's size, full screen on the desktop
// unless OV2_WINDOWED=1. className names it for ActivateRunningInstance (System.h).
// Sends WM_CREATE before it returns. Only one exists; 0 on failure.
WindowHandle CreateMainWindow(const char* className, const char* title, u32 width, u32 height, WindowProc procedure);
WindowHandle GetMainWindow();
// A window that lives only in memory, owned by another (a dialog). Sends WM_CREATE.
WindowHandle CreateWindow(WindowHandle owner, WindowProc procedure);
// Sends WM_DESTROY, drops the window's queued messages and timers, and frees the handle;
// for the main window also closes the window on the screen.
i32 DestroyWindow(WindowHandle window);
u32 IsWindow(WindowHandle window);
// The window a memory window was made for (0 for none or for the main window).
WindowHandle GetWindowOwner(WindowHandle window);

// Queue: posted messages are delivered in order; 0 when the window does not exist or the
// queue is full.
i32 PostMessage(WindowHandle window, u32 message, WParam wParam, LParam lParam);
// Calls the window procedure at once and returns its result (re-entrant); 0 for no window.
LResult SendMessage(WindowHandle window, u32 message, WParam wParam, LParam lParam);
void PostQuitMessage(i32 exitCode);
// Takes the next message out of the queue: posted messages first; with none, a pending
// paint, then a due timer (at most one WM_TIMER per timer however late). 1 when *out was
// filled, 0 when nothing is waiting. Moves the machine's events into the queue first.
i32 PeekMessage(Message* out);
// Blocks until a message can be taken: an event of the machine, a posted message or the
// next due window timer. Returns at once when one is already waiting; 0 when nothing can
// ever arrive (a manual clock with nothing scheduled), else 1.
i32 WaitMessage();
LResult DispatchMessage(const Message* message);
// The default handling: WM_SETCURSOR shows the arrow cursor; everything else returns 0.
LResult DefWindowProc(WindowHandle window, u32 message, WParam wParam, LParam lParam);

// Accelerators: a key-down of one of the virtual keys sends WM_COMMAND with its command
// (and source 1) to the window. 1 when the message was translated.
struct Accelerator {
  u32 virtualKey;
  u32 command;
};
i32 TranslateAccelerator(WindowHandle window, const Accelerator* table, u32 count, const Message* message);

// Window timers: WM_TIMER with the id every elapseMs of the clock (System.h), generated
// by PeekMessage on the main thread. Setting an existing id restarts it. Returns the id,
// 0 on failure.
u32 SetTimer(WindowHandle window, u32 id, u32 elapseMs);
i32 KillTimer(WindowHandle window, u32 id);

// The main window on the screen.
void MinimizeMainWindow();
u32 IsMainWindowMinimized();
u32 IsMainWindowFocused();
// Makes a window the active one: for the main window brings it to the front with the
// keyboard focus; a memory window becomes the active window of the game.
void ActivateWindow(WindowHandle window);
WindowHandle GetActiveWindow();

// State of a virtual key or mouse button as the events so far left it (VK_SHIFT,
// VK_CONTROL and VK_MENU stand for either side).
u32 IsVirtualKeyDown(u32 virtualKey);

// Cursor in the mode's pixels: where the pointer is now (clamped into the mode), or where
// it was last seen over the window when the machine cannot tell.
i32 GetCursorPos(i32* x, i32* y);
// 1 when the pointer is over the game's picture in the main window now.
u32 IsCursorOverMainWindow();
i32 SetCursorPos(i32 x, i32 y);
void ShowCursor(u32 show);
u32 IsCursorShown();

}  // namespace platform
