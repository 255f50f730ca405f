// Windows, the message queue, window timers, the accelerator, and the input state that
// the machine's events leave behind (keys, mouse buttons, cursor).
#include <cmath>
#include <cstring>

#include "platform/Backend.h"
#include "platform/Dialog.h"
#include "platform/Keyboard.h"
#include "platform/LayerInternal.h"
#include "platform/Letterbox.h"
#include "platform/PosixServices.h"
#include "platform/Window.h"

namespace platform {
namespace {

constexpr u32 MaxWindows = 64;
constexpr u32 QueueCapacity = 4096;
constexpr u32 MaxTimers = 32;
constexpr u32 NoTimeout = 0xFFFFFFFFu;

struct WindowRecord {
  u32 inUse;
  WindowProc procedure;
  WindowHandle owner;
  u32 disabled;
};

struct TimerRecord {
  u32 inUse;
  WindowHandle window;
  u32 id;
  u32 elapseMs;
  f64 dueMs;
};

WindowRecord Windows[MaxWindows];
WindowHandle MainWindowHandle;
WindowHandle ActiveWindowHandle;

Message Queue[QueueCapacity];
u32 QueueHead;
u32 QueueCount;
u32 QuitPending;
i32 QuitCode;
u32 PaintPending;

TimerRecord Timers[MaxTimers];

u8 ScanKeysDown[256];
u8 VirtualKeyCounts[256];
u32 MouseButtonsDown;  // bit 0 left, bit 1 right
i32 CursorX;
i32 CursorY;
u32 CursorShown = 1;
u32 WindowFocused;
u32 WindowWidth;
u32 WindowHeight;
u32 ModeWidth;
u32 ModeHeight;

WindowRecord* FindWindow(WindowHandle window) {
  if (window == 0 || window > MaxWindows) return nullptr;
  WindowRecord* record = &Windows[window - 1];
  return record->inUse ? record : nullptr;
}

WindowHandle AllocateWindow(WindowProc procedure, WindowHandle owner) {
  for (u32 i = 0; i < MaxWindows; ++i) {
    if (!Windows[i].inUse) {
      Windows[i] = WindowRecord{1, procedure, owner, 0};
      return i + 1;
    }
  }
  return 0;
}

void DropQueuedMessagesOf(WindowHandle window) {
  u32 kept = 0;
  for (u32 i = 0; i < QueueCount; ++i) {
    const Message m = Queue[(QueueHead + i) % QueueCapacity];
    if (m.window != window) Queue[(QueueHead + kept++) % QueueCapacity] = m;
  }
  QueueCount = kept;
}

Message* LastQueued() { return QueueCount ? &Queue[(QueueHead + QueueCount - 1) % QueueCapacity] : nullptr; }

TimerRecord* FindTimer(WindowHandle window, u32 id) {
  for (TimerRecord& t : Timers) {
    if (t.inUse && t.window == window && t.id == id) return &t;
  }
  return nullptr;
}

TimerRecord* EarliestTimer() {
  TimerRecord* best = nullptr;
  for (TimerRecord& t : Timers) {
    if (t.inUse && (best == nullptr || t.dueMs < best->dueMs)) best = &t;
  }
  return best;
}

u32 IsShiftDown() { return (ScanKeysDown[0x2A] | ScanKeysDown[0x36]) ? 1u : 0u; }
u32 IsControlDown() { return (ScanKeysDown[0x1D] | ScanKeysDown[0x9D]) ? 1u : 0u; }
u32 IsAltDown() { return (ScanKeysDown[0x38] | ScanKeysDown[0xB8]) ? 1u : 0u; }

WParam MouseKeyFlags() {
  WParam flags = 0;
  if (MouseButtonsDown & 1) flags |= MK_LBUTTON;
  if (MouseButtonsDown & 2) flags |= MK_RBUTTON;
  if (IsShiftDown()) flags |= MK_SHIFT;
  if (IsControlDown()) flags |= MK_CONTROL;
  return flags;
}

void MapToMode(i32 windowX, i32 windowY, i32* x, i32* y) {
  const ScreenRect picture = ComputeLetterbox(ModeWidth, ModeHeight, WindowWidth, WindowHeight);
  WindowToMode(picture, ModeWidth, ModeHeight, windowX, windowY, x, y);
}

// Takes the first due timer's message; its next due time stays on its own grid, skipping
// the ticks that were missed, so a late timer is delivered once.
i32 TakeDueTimer(Message* out) {
  TimerRecord* t = EarliestTimer();
  if (t == nullptr) return 0;
  const f64 now = CurrentBackend().clockMs();
  if (t->dueMs > now) return 0;
  const f64 period = t->elapseMs;
  const f64 missed = std::floor((now - t->dueMs) / period);
  t->dueMs += (missed + 1.0) * period;
  *out = Message{t->window, WM_TIMER, t->id, 0};
  return 1;
}

u32 SomethingWaiting() {
  if (QueueCount || QuitPending || (PaintPending && MainWindowHandle)) return 1;
  const TimerRecord* t = EarliestTimer();
  return (t != nullptr && t->dueMs <= CurrentBackend().clockMs()) ? 1u : 0u;
}

u32 IsInputMessage(u32 message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP ||
                 message == WM_CHAR || message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN ||
                 message == WM_LBUTTONUP || message == WM_RBUTTONDOWN || message == WM_RBUTTONUP
             ? 1u
             : 0u;
}

void PumpMachine() {
  const Backend& b = CurrentBackend();
  b.pumpEvents();
  if (b.pollActivation() && MainWindowHandle) b.bringWindowForward();
  // A request to end waits for the window that can answer it.
  if (MainWindowHandle && posix::TakeTerminationRequest()) PostMessage(MainWindowHandle, WM_ENDSESSION, 1, 0);
}

// The pointer now, in window pixels, when the machine can tell.
u32 QueryPointer(i32* windowX, i32* windowY) {
  return MainWindowHandle && CurrentBackend().cursorPosition(windowX, windowY) ? 1u : 0u;
}

}  // namespace

namespace internal {

void ResetWindowState() {
  std::memset(Windows, 0, sizeof Windows);
  MainWindowHandle = ActiveWindowHandle = 0;
  QueueHead = QueueCount = 0;
  QuitPending = 0;
  QuitCode = 0;
  PaintPending = 0;
  std::memset(Timers, 0, sizeof Timers);
  std::memset(ScanKeysDown, 0, sizeof ScanKeysDown);
  std::memset(VirtualKeyCounts, 0, sizeof VirtualKeyCounts);
  MouseButtonsDown = 0;
  CursorX = CursorY = 0;
  CursorShown = 1;
  WindowFocused = 0;
  WindowWidth = WindowHeight = ModeWidth = ModeHeight = 0;
}

void SetModeSize(u32 width, u32 height) {
  ModeWidth = width;
  ModeHeight = height;
}

void CloseMainWindowQuietly() {
  if (MainWindowHandle == 0) return;
  const WindowHandle window = MainWindowHandle;
  CurrentBackend().stopListening();
  CurrentBackend().closeWindow();
  DropQueuedMessagesOf(window);
  for (TimerRecord& t : Timers) {
    if (t.window == window) t.inUse = 0;
  }
  Windows[window - 1].inUse = 0;
  MainWindowHandle = 0;
  if (ActiveWindowHandle == window) ActiveWindowHandle = 0;
  WindowFocused = 0;
}

i32 SetWindowEnabled(WindowHandle window, u32 enable) {
  WindowRecord* record = FindWindow(window);
  if (record == nullptr) return 0;
  const i32 wasDisabled = static_cast<i32>(record->disabled);
  record->disabled = enable ? 0u : 1u;
  return wasDisabled;
}

u32 WindowEnabled(WindowHandle window) {
  const WindowRecord* record = FindWindow(window);
  return record != nullptr && !record->disabled ? 1u : 0u;
}

void RequestMainWindowPaint() {
  if (MainWindowHandle) PaintPending = 1;
}

}  // namespace internal

WindowHandle CreateMainWindow(const char* className, const char* title, u32 width, u32 height, WindowProc procedure) {
  if (MainWindowHandle != 0 || procedure == nullptr || width == 0 || height == 0) return 0;
  const WindowHandle window = AllocateWindow(procedure, 0);
  if (window == 0) return 0;
  MainWindowHandle = window;
  ActiveWindowHandle = window;
  WindowWidth = ModeWidth = width;
  WindowHeight = ModeHeight = height;
  CursorX = static_cast<i32>(width / 2);
  CursorY = static_cast<i32>(height / 2);
  if (!CurrentBackend().openWindow(title ? title : "", width, height)) {
    Windows[window - 1].inUse = 0;
    MainWindowHandle = ActiveWindowHandle = 0;
    return 0;
  }
  if (className != nullptr) CurrentBackend().listenForActivation(className);
  SendMessage(window, WM_CREATE, 0, 0);
  return window;
}

WindowHandle GetMainWindow() { return MainWindowHandle; }

WindowHandle CreateWindow(WindowHandle owner, WindowProc procedure) {
  if (procedure == nullptr || (owner != 0 && FindWindow(owner) == nullptr)) return 0;
  const WindowHandle window = AllocateWindow(procedure, owner);
  if (window != 0) SendMessage(window, WM_CREATE, 0, 0);
  return window;
}

i32 DestroyWindow(WindowHandle window) {
  WindowRecord* record = FindWindow(window);
  if (record == nullptr) return 0;
  SendMessage(window, WM_DESTROY, 0, 0);
  record = FindWindow(window);  // the procedure may have destroyed it already
  if (record == nullptr) return 1;
  const WindowHandle owner = record->owner;
  if (window == MainWindowHandle) {
    internal::CloseMainWindowQuietly();
    return 1;
  }
  DropQueuedMessagesOf(window);
  for (TimerRecord& t : Timers) {
    if (t.window == window) t.inUse = 0;
  }
  record->inUse = 0;
  if (ActiveWindowHandle == window) ActiveWindowHandle = FindWindow(owner) ? owner : MainWindowHandle;
  return 1;
}

u32 IsWindow(WindowHandle window) { return FindWindow(window) ? 1u : 0u; }

WindowHandle GetWindowOwner(WindowHandle window) {
  const WindowRecord* record = FindWindow(window);
  return record != nullptr && FindWindow(record->owner) ? record->owner : 0;
}

i32 PostMessage(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  if (window != 0 && FindWindow(window) == nullptr) return 0;
  if (QueueCount == QueueCapacity) return 0;
  Queue[(QueueHead + QueueCount) % QueueCapacity] = Message{window, message, wParam, lParam};
  ++QueueCount;
  return 1;
}

LResult SendMessage(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  if (internal::IsControlHandle(window)) return internal::SendControlMessage(window, message, wParam, lParam);
  const WindowRecord* record = FindWindow(window);
  if (record == nullptr) return 0;
  return record->procedure(window, message, wParam, lParam);
}

void PostQuitMessage(i32 exitCode) {
  QuitPending = 1;
  QuitCode = exitCode;
}

i32 PeekMessage(Message* out) {
  PumpMachine();
  if (QueueCount) {
    *out = Queue[QueueHead];
    QueueHead = (QueueHead + 1) % QueueCapacity;
    --QueueCount;
    return 1;
  }
  if (QuitPending) {
    QuitPending = 0;
    *out = Message{0, WM_QUIT, static_cast<WParam>(QuitCode), 0};
    return 1;
  }
  if (PaintPending && MainWindowHandle) {
    PaintPending = 0;
    *out = Message{MainWindowHandle, WM_PAINT, 0, 0};
    return 1;
  }
  return TakeDueTimer(out);
}

i32 WaitMessage() {
  PumpMachine();
  while (!SomethingWaiting()) {
    u32 timeout = NoTimeout;
    if (const TimerRecord* t = EarliestTimer()) {
      const f64 wait = std::ceil(t->dueMs - CurrentBackend().clockMs());
      timeout = wait < 0.0 ? 0u : static_cast<u32>(wait < 4.0e9 ? wait : 4.0e9);
    }
    if (!CurrentBackend().waitEvents(timeout)) return 0;  // nothing can ever arrive
    PumpMachine();
  }
  return 1;
}

LResult DispatchMessage(const Message* message) {
  if (message == nullptr || message->window == 0) return 0;
  // A disabled window takes no input.
  const WindowRecord* record = FindWindow(message->window);
  if (record != nullptr && record->disabled && IsInputMessage(message->message)) return 0;
  return SendMessage(message->window, message->message, message->wParam, message->lParam);
}

LResult DefWindowProc(WindowHandle, u32 message, WParam, LParam) {
  if (message == WM_SETCURSOR) ShowCursor(1);
  return 0;
}

i32 TranslateAccelerator(WindowHandle window, const Accelerator* table, u32 count, const Message* message) {
  if (table == nullptr || message == nullptr || message->message != WM_KEYDOWN || FindWindow(window) == nullptr) {
    return 0;
  }
  for (u32 i = 0; i < count; ++i) {
    if (table[i].virtualKey == message->wParam) {
      SendMessage(window, WM_COMMAND, (WParam{1} << 16) | (table[i].command & 0xFFFF), 0);
      return 1;
    }
  }
  return 0;
}

u32 SetTimer(WindowHandle window, u32 id, u32 elapseMs) {
  if (id == 0 || FindWindow(window) == nullptr) return 0;
  TimerRecord* t = FindTimer(window, id);
  if (t == nullptr) {
    for (TimerRecord& free : Timers) {
      if (!free.inUse) {
        t = &free;
        break;
      }
    }
  }
  if (t == nullptr) return 0;
  const u32 period = elapseMs ? elapseMs : 1;
  *t = TimerRecord{1, window, id, period, CurrentBackend().clockMs() + period};
  return id;
}

i32 KillTimer(WindowHandle window, u32 id) {
  TimerRecord* t = FindTimer(window, id);
  if (t == nullptr) return 0;
  t->inUse = 0;
  return 1;
}

void MinimizeMainWindow() {
  if (MainWindowHandle) CurrentBackend().minimizeWindow();
}

u32 IsMainWindowMinimized() { return MainWindowHandle ? CurrentBackend().isWindowMinimized() : 0u; }

u32 IsMainWindowFocused() { return MainWindowHandle ? WindowFocused : 0u; }

void ActivateWindow(WindowHandle window) {
  if (FindWindow(window) == nullptr) return;
  if (window == MainWindowHandle) CurrentBackend().bringWindowForward();
  const WindowHandle before = ActiveWindowHandle;
  if (before == window) return;
  ActiveWindowHandle = window;
  // Both windows hear of a real change, the one that lost it first.
  if (FindWindow(before)) SendMessage(before, WM_ACTIVATE, WA_INACTIVE, static_cast<LParam>(window));
  if (FindWindow(window)) SendMessage(window, WM_ACTIVATE, WA_ACTIVE, static_cast<LParam>(before));
}

WindowHandle GetActiveWindow() { return FindWindow(ActiveWindowHandle) ? ActiveWindowHandle : 0; }

u32 IsVirtualKeyDown(u32 virtualKey) {
  switch (virtualKey) {
    case VK_LBUTTON: return MouseButtonsDown & 1;
    case VK_RBUTTON: return (MouseButtonsDown >> 1) & 1;
    case VK_SHIFT: return IsShiftDown();
    case VK_CONTROL: return IsControlDown();
    case VK_MENU: return IsAltDown();
    default: return virtualKey < 256 && VirtualKeyCounts[virtualKey] ? 1u : 0u;
  }
}

i32 GetCursorPos(i32* x, i32* y) {
  if (x == nullptr || y == nullptr) return 0;
  i32 windowX = 0;
  i32 windowY = 0;
  if (QueryPointer(&windowX, &windowY)) MapToMode(windowX, windowY, &CursorX, &CursorY);
  *x = CursorX;
  *y = CursorY;
  return 1;
}

i32 SetCursorPos(i32 x, i32 y) {
  if (MainWindowHandle == 0 || ModeWidth == 0 || ModeHeight == 0) return 0;
  CursorX = x < 0 ? 0 : (x >= static_cast<i32>(ModeWidth) ? static_cast<i32>(ModeWidth) - 1 : x);
  CursorY = y < 0 ? 0 : (y >= static_cast<i32>(ModeHeight) ? static_cast<i32>(ModeHeight) - 1 : y);
  CurrentBackend().warpCursor(CursorX, CursorY);
  return 1;
}

u32 IsCursorOverMainWindow() {
  i32 windowX = 0;
  i32 windowY = 0;
  if (!QueryPointer(&windowX, &windowY)) return 0;
  const ScreenRect picture = ComputeLetterbox(ModeWidth, ModeHeight, WindowWidth, WindowHeight);
  return windowX >= picture.x && windowX < picture.x + picture.width && windowY >= picture.y &&
                 windowY < picture.y + picture.height
             ? 1u
             : 0u;
}

void ShowCursor(u32 show) {
  show = show ? 1 : 0;
  if (show == CursorShown) return;
  CursorShown = show;
  CurrentBackend().showCursor(show);
}

u32 IsCursorShown() { return CursorShown; }

// What the back end reports.

void BackendWindowSize(u32 width, u32 height) {
  WindowWidth = width;
  WindowHeight = height;
}

void BackendFocusChanged(u32 focused) {
  focused = focused ? 1 : 0;
  if (focused == WindowFocused) return;
  WindowFocused = focused;
  internal::KeyboardFocusChanged(focused);
  if (!focused) {
    // Keys released while another window has the focus send nothing here.
    std::memset(ScanKeysDown, 0, sizeof ScanKeysDown);
    std::memset(VirtualKeyCounts, 0, sizeof VirtualKeyCounts);
    MouseButtonsDown = 0;
  }
  if (MainWindowHandle) PostMessage(MainWindowHandle, WM_ACTIVATEAPP, focused, 0);
  // The game's active window other than the main one (a dialog) hears it too.
  if (ActiveWindowHandle && ActiveWindowHandle != MainWindowHandle && FindWindow(ActiveWindowHandle)) {
    PostMessage(ActiveWindowHandle, WM_ACTIVATE, focused ? WA_ACTIVE : WA_INACTIVE, 0);
  }
}

void BackendKeyEvent(u32 scanCode, u32 virtualKey, u32 down, u32 repeat) {
  scanCode &= 0xFF;
  virtualKey &= 0xFF;
  const u32 wasDown = down ? (repeat || ScanKeysDown[scanCode] ? 1u : 0u) : 1u;
  if (down) {
    if (!wasDown && virtualKey && VirtualKeyCounts[virtualKey] < 255) ++VirtualKeyCounts[virtualKey];
    ScanKeysDown[scanCode] = 1;
  } else {
    if (ScanKeysDown[scanCode] && virtualKey && VirtualKeyCounts[virtualKey]) --VirtualKeyCounts[virtualKey];
    ScanKeysDown[scanCode] = 0;
  }
  if (MainWindowHandle == 0) return;
  // With Alt held, keys are system keys, which the game leaves to the default handling.
  const u32 system = IsAltDown() || virtualKey == VK_MENU;
  const u32 message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  PostMessage(MainWindowHandle, message, virtualKey, MakeKeyLParam(scanCode, wasDown, down ? 0 : 1));
}

void BackendMouseMoved(i32 windowX, i32 windowY) {
  i32 x = 0;
  i32 y = 0;
  MapToMode(windowX, windowY, &x, &y);
  CursorX = x;
  CursorY = y;
  if (MainWindowHandle == 0) return;
  // Moves are merged while the last one is still waiting, as a real queue does.
  Message* last = LastQueued();
  if (last != nullptr && last->message == WM_MOUSEMOVE && last->window == MainWindowHandle) {
    last->wParam = MouseKeyFlags();
    last->lParam = MakeLParam(x, y);
    return;
  }
  PostMessage(MainWindowHandle, WM_SETCURSOR, MainWindowHandle, MakeLParam(1, WM_MOUSEMOVE));
  PostMessage(MainWindowHandle, WM_MOUSEMOVE, MouseKeyFlags(), MakeLParam(x, y));
}

void BackendMouseButton(u32 button, u32 down, i32 windowX, i32 windowY) {
  if (button > 1) return;
  i32 x = 0;
  i32 y = 0;
  MapToMode(windowX, windowY, &x, &y);
  CursorX = x;
  CursorY = y;
  const u32 bit = 1u << button;
  MouseButtonsDown = down ? (MouseButtonsDown | bit) : (MouseButtonsDown & ~bit);
  if (MainWindowHandle == 0) return;
  const u32 message = button == 0 ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
  PostMessage(MainWindowHandle, message, MouseKeyFlags(), MakeLParam(x, y));
}

void BackendCloseRequested() {
  if (MainWindowHandle) PostMessage(MainWindowHandle, WM_CLOSE, 0, 0);
}

void BackendExposed() {
  PaintPending = 1;
  internal::DialogsExposed();
  internal::RepresentLastFrame();
}

void BackendTextInput(const char* text) {
  if (MainWindowHandle == 0 || text == nullptr) return;
  // Printable ASCII only: the game's texts and its font hold nothing else.
  for (const char* p = text; *p; ++p) {
    const u8 c = static_cast<u8>(*p);
    if (c >= 0x20 && c <= 0x7E) PostMessage(MainWindowHandle, WM_CHAR, c, 1);
  }
}

void BackendWindowMoved(i32 x, i32 y) {
  if (MainWindowHandle) PostMessage(MainWindowHandle, WM_MOVE, 0, MakeLParam(x, y));
}

void BackendWindowResized(u32 width, u32 height, u32 minimized) {
  if (!minimized) BackendWindowSize(width, height);
  if (MainWindowHandle) {
    PostMessage(MainWindowHandle, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                MakeLParam(static_cast<i32>(width), static_cast<i32>(height)));
  }
}

void BackendRepresent() { internal::RepresentLastFrame(); }

}  // namespace platform
