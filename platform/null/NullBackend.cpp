// The null back end.
#include "platform/null/NullBackend.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/Memory.h"
#include "platform/Audio.h"
#include "platform/Keyboard.h"
#include "platform/LayerInternal.h"
#include "platform/Window.h"

namespace platform::null {
namespace {

constexpr u32 ScriptCapacity = 1024;
constexpr u32 SoundCallCapacity = 8192;
constexpr u32 TextCapacity = 1024;
constexpr u32 MaxRestartArguments = 16;
constexpr u32 NoTimeout = 0xFFFFFFFFu;

struct NullState {
  f64 clockLimitMs;
  u32 stalledWaits;
  u32 windowOpen;
  char windowTitle[TextCapacity];
  u32 minimized;
  u32 minimizeCount;
  u32 bringForwardCount;
  i32 mouseX;
  i32 mouseY;
  u32 pointerKnown;  // the pointer has been placed by the test or warped
  u32 pacingHz;
  u32 presentCostMs;
  u32 warpCount;
  u32 messageBoxCount;
  char messageBoxText[TextCapacity];
  u8 keys[256];
  u32 keyboardCreateFails;
  ScriptedEvent script[ScriptCapacity];
  u32 scriptCount;
  NullJoypad joypads[NullJoypadCount];
  u32* frame;
  u32 frameWidth;
  u32 frameHeight;
  u32 presentCount;
  SoundCall soundCalls[SoundCallCapacity];
  u32 soundCallCount;
  u32 audioMissing;
  char lastUrl[TextCapacity];
  u32 urlCount;
  char restartArguments[MaxRestartArguments][TextCapacity];
  u32 restartArgumentCount;
  u32 restartCount;
  char heldLock[TextCapacity];
  char otherLock[TextCapacity];
  char otherClass[TextCapacity];
  u32 activationRequestsSent;
  u32 activationPending;
  u32 userLanguage;
};

NullState State;

// The manual clock. The level loader's minimum-time sleep advances it from its own thread
// while the main thread reads it, so it is atomic.
std::atomic<f64> ClockMs{0.0};
f64 Now() { return ClockMs.load(); }
void SetNow(f64 ms) { ClockMs.store(ms); }
void AddNow(f64 ms) {
  f64 seen = ClockMs.load();
  while (!ClockMs.compare_exchange_weak(seen, seen + ms)) {
  }
}

void CopyText(char* out, const char* text) {
  std::strncpy(out, text ? text : "", TextCapacity - 1);
  out[TextCapacity - 1] = '\0';
}

void Deliver(const ScriptedEvent& e) {
  switch (e.kind) {
    case ScriptKeyDown: KeyDown(static_cast<u32>(e.a)); break;
    case ScriptKeyUp: KeyUp(static_cast<u32>(e.a)); break;
    case ScriptMouseMove: MouseMove(e.a, e.b); break;
    case ScriptMouseDown: MouseButton(static_cast<u32>(e.a), 1); break;
    case ScriptMouseUp: MouseButton(static_cast<u32>(e.a), 0); break;
    case ScriptFocus: SetFocus(static_cast<u32>(e.a)); break;
    case ScriptClose: RequestClose(); break;
    case ScriptExpose: Expose(); break;
    case ScriptChar: {
      const char text[2] = {static_cast<char>(e.a), '\0'};
      TypeText(text);
      break;
    }
    default: break;
  }
}

u32 WaitUnlimited(u32 timeoutMs);

// The script is kept in order of time; events of the same time keep their order.
void PumpEvents() {
  u32 taken = 0;
  while (taken < State.scriptCount && State.script[taken].atMs <= Now()) ++taken;
  if (taken == 0) return;
  ScriptedEvent due[ScriptCapacity];
  std::memcpy(due, State.script, taken * sizeof(ScriptedEvent));
  std::memmove(State.script, State.script + taken, (State.scriptCount - taken) * sizeof(ScriptedEvent));
  State.scriptCount -= taken;
  for (u32 i = 0; i < taken; ++i) Deliver(due[i]);
}

u32 WaitEvents(u32 timeoutMs) {
  if (State.clockLimitMs > 0.0 && Now() >= State.clockLimitMs) {
    ++State.stalledWaits;
    return 0;
  }
  const u32 moved = WaitUnlimited(timeoutMs);
  if (moved && State.clockLimitMs > 0.0 && Now() > State.clockLimitMs) SetNow(State.clockLimitMs);
  return moved;
}

u32 WaitUnlimited(u32 timeoutMs) {
  const f64 next = State.scriptCount ? State.script[0].atMs : -1.0;
  if (timeoutMs == NoTimeout) {
    if (next < 0.0) {
      ++State.stalledWaits;
      return 0;
    }
    if (next > Now()) SetNow(next);
    return 1;
  }
  const f64 limit = Now() + timeoutMs;
  if (next >= 0.0 && next < limit) {
    if (next > Now()) SetNow(next);
  } else {
    SetNow(limit);
  }
  return 1;
}

i32 OpenWindow(const char* title, u32 width, u32 height) {
  State.windowOpen = 1;
  CopyText(State.windowTitle, title);
  State.minimized = 0;
  BackendWindowSize(width, height);
  BackendFocusChanged(1);  // a new window comes up in front with the focus
  return 1;
}

void CloseWindow() {
  State.windowOpen = 0;
  std::memset(State.keys, 0, sizeof State.keys);
}

void Minimize() {
  ++State.minimizeCount;
  if (State.minimized) return;
  State.minimized = 1;
  SetFocus(0);
  BackendWindowResized(0, 0, 1);
}

void BringForward() {
  ++State.bringForwardCount;
  State.minimized = 0;
  SetFocus(1);
}

i32 SetMode(u32 width, u32 height) {
  BackendWindowSize(width, height);  // a plain window of the mode's size
  return 1;
}

void Present(const u32* pixels, u32 width, u32 height) {
  if (State.frame == nullptr || State.frameWidth != width || State.frameHeight != height) {
    MemFree(State.frame);
    State.frame = static_cast<u32*>(MemAlloc(static_cast<u64>(width) * height * 4));
    State.frameWidth = State.frame ? width : 0;
    State.frameHeight = State.frame ? height : 0;
  }
  if (State.frame) std::memcpy(State.frame, pixels, static_cast<u64>(width) * height * 4);
  ++State.presentCount;
  AddNow(State.presentCostMs);
}

u32 CountJoypads() {
  u32 n = 0;
  while (n < NullJoypadCount && State.joypads[n].connected) ++n;
  return n;
}

i32 ReadJoypad(u32 index, JoypadPosition* out) {
  if (index >= NullJoypadCount || !State.joypads[index].connected) return 0;
  NullJoypad& pad = State.joypads[index];
  const u32 read = pad.reads++;
  AddNow(pad.readCostMs);
  if (pad.failFromRead >= 0 && read >= static_cast<u32>(pad.failFromRead)) return 0;
  *out = pad.position;
  return 1;
}

void RecordSoundCall(u32 call, u32 buffer, i32 value) {
  if (State.soundCallCount < SoundCallCapacity) State.soundCalls[State.soundCallCount++] = SoundCall{call, buffer, value};
}

i32 CreateLock(const char* name) {
  if (name == nullptr) return 1;
  if (std::strcmp(name, State.otherLock) == 0) return 0;
  CopyText(State.heldLock, name);
  return 1;
}

i32 ActivateRunning(const char* className) {
  if (className == nullptr || State.otherClass[0] == '\0' || std::strcmp(className, State.otherClass) != 0) return 0;
  ++State.activationRequestsSent;
  return 1;
}

u32 PollActivation() {
  const u32 pending = State.activationPending;
  State.activationPending = 0;
  return pending;
}

i32 OpenUrlRecorded(const char* address) {
  CopyText(State.lastUrl, address);
  ++State.urlCount;
  return 1;
}

i32 ExecRecorded(const char* const* argv) {
  State.restartArgumentCount = 0;
  for (u32 i = 0; argv[i] != nullptr && i < MaxRestartArguments; ++i) {
    CopyText(State.restartArguments[i], argv[i]);
    ++State.restartArgumentCount;
  }
  ++State.restartCount;
  return 1;
}

// Key names as a US keyboard's driver gives them: the letters and digits by their
// character, and the keys around them by name.
struct NamedScanCode {
  u32 scanCode;
  const char* name;
};
constexpr NamedScanCode KeyNames[] = {
    {0x01, "Esc"},          {0x0C, "-"},           {0x0D, "="},           {0x0E, "Backspace"},  {0x0F, "Tab"},
    {0x1A, "["},            {0x1B, "]"},           {0x1C, "Enter"},       {0x1D, "Ctrl"},       {0x27, ";"},
    {0x28, "'"},            {0x29, "`"},           {0x2A, "Shift"},       {0x2B, "\\"},         {0x33, ","},
    {0x34, "."},            {0x35, "/"},           {0x36, "Right Shift"}, {0x37, "Num *"},      {0x38, "Alt"},
    {0x39, "Space"},        {0x3A, "Caps Lock"},   {0x47, "Num 7"},       {0x48, "Num 8"},      {0x49, "Num 9"},
    {0x4A, "Num -"},        {0x4B, "Num 4"},       {0x4C, "Num 5"},       {0x4D, "Num 6"},      {0x4E, "Num +"},
    {0x4F, "Num 1"},        {0x50, "Num 2"},       {0x51, "Num 3"},       {0x52, "Num 0"},      {0x53, "Num Del"},
    {0x9C, "Num Enter"},    {0x9D, "Right Ctrl"},  {0xB5, "Num /"},       {0xB8, "Right Alt"},  {0xC7, "Home"},
    {0xC8, "Up"},           {0xC9, "Page Up"},     {0xCB, "Left"},        {0xCD, "Right"},      {0xCF, "End"},
    {0xD0, "Down"},         {0xD1, "Page Down"},   {0xD2, "Insert"},      {0xD3, "Delete"},
};

u32 KeyName(u32 scanCode, char* out, u32 capacity) {
  if (capacity == 0) return 0;
  char single[2] = {0, 0};
  const char* name = nullptr;
  const u32 vk = VirtualKeyFromScanCode(scanCode);
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
    single[0] = static_cast<char>(vk);
    name = single;
  }
  for (const NamedScanCode& k : KeyNames) {
    if (k.scanCode == scanCode) name = k.name;
  }
  if (vk >= VK_F1 && vk < VK_F1 + 12) {
    static char function[4];
    std::snprintf(function, sizeof function, "F%u", vk - VK_F1 + 1);
    name = function;
  }
  if (name == nullptr) {
    out[0] = '\0';
    return 0;
  }
  std::strncpy(out, name, capacity - 1);
  out[capacity - 1] = '\0';
  return static_cast<u32>(std::strlen(out));
}

const Backend Table = {
    .name = "null",
    .start = [] { return 1; },
    .stop = [] {},
    .clockMs = [] { return Now(); },
    .sleepMs = [](u32 ms) { AddNow(ms); },
    .openWindow = OpenWindow,
    .closeWindow = CloseWindow,
    .minimizeWindow = Minimize,
    .isWindowMinimized = [] { return State.minimized; },
    .bringWindowForward = BringForward,
    .pumpEvents = PumpEvents,
    .waitEvents = WaitEvents,
    .warpCursor =
        [](i32 x, i32 y) {
          State.mouseX = x;
          State.mouseY = y;
          State.pointerKnown = 1;
          ++State.warpCount;
        },
    .showCursor = [](u32) {},
    .cursorPosition =
        [](i32* x, i32* y) {
          if (!State.pointerKnown) return 0u;
          *x = State.mouseX;
          *y = State.mouseY;
          return 1u;
        },
    .setDisplayMode = SetMode,
    .closeDisplay = [] {},
    .backBufferPitch = [](u32 width, u32 bytesPerPixel) { return width * bytesPerPixel + PitchPadding; },
    .present = Present,
    .presentPacingHz = [] { return State.pacingHz; },
    .createKeyboard = [] { return State.keyboardCreateFails ? 0 : 1; },
    .readKeys = [](u8* state) { std::memcpy(state, State.keys, sizeof State.keys); },
    .countJoypads = CountJoypads,
    .readJoypad = ReadJoypad,
    .openAudio = [] { return State.audioMissing ? 0 : 1; },
    .closeAudio = [] {},
    .lockAudio = [] {},
    .unlockAudio = [] {},
    .recordSoundCall = RecordSoundCall,
    .createInstanceLock = CreateLock,
    .releaseInstanceLock = [] { State.heldLock[0] = '\0'; },
    .listenForActivation = [](const char*) { return 1; },
    .stopListening = [] {},
    .pollActivation = PollActivation,
    .activateRunningInstance = ActivateRunning,
    .openUrl = OpenUrlRecorded,
    .execProgram = ExecRecorded,
    .keyName = KeyName,
    .userLanguage = [] { return State.userLanguage; },
    .showMessageBox =
        [](const char*, const char* text) {
          ++State.messageBoxCount;
          CopyText(State.messageBoxText, text);
        },
};

}  // namespace

const Backend* NullBackend() { return &Table; }

void Install() {
  StopPlatform();
  ResetPlatformState();
  MemFree(State.frame);
  std::memset(&State, 0, sizeof State);
  SetNow(0.0);
  for (NullJoypad& pad : State.joypads) {
    pad.position = JoypadPosition{JoypadAxisCentre, JoypadAxisCentre, 0, JoypadPovCentred};
    pad.failFromRead = -1;
  }
  SetBackend(&Table);
  StartPlatform();
}

void SetTimeMs(f64 ms) { SetNow(ms); }
void SetClockLimitMs(f64 ms) { State.clockLimitMs = ms; }
void AdvanceTimeMs(f64 ms) { AddNow(ms); }
f64 TimeMs() { return Now(); }
u32 StalledWaitCount() { return State.stalledWaits; }

void KeyDown(u32 scanCode) {
  if (scanCode >= 256) return;
  const u32 repeat = State.keys[scanCode] ? 1 : 0;
  State.keys[scanCode] = 0x80;
  BackendKeyEvent(scanCode, VirtualKeyFromScanCode(scanCode), 1, repeat);
}

void KeyUp(u32 scanCode) {
  if (scanCode >= 256) return;
  State.keys[scanCode] = 0;
  BackendKeyEvent(scanCode, VirtualKeyFromScanCode(scanCode), 0, 0);
}

void TypeText(const char* text) { BackendTextInput(text); }

void MouseMove(i32 x, i32 y) {
  State.mouseX = x;
  State.mouseY = y;
  State.pointerKnown = 1;
  BackendMouseMoved(x, y);
}

void MovePointerElsewhere(i32 x, i32 y) {
  State.mouseX = x;
  State.mouseY = y;
  State.pointerKnown = 1;
}

i32 PointerX() { return State.mouseX; }
i32 PointerY() { return State.mouseY; }

void MouseButton(u32 button, u32 down) { BackendMouseButton(button, down, State.mouseX, State.mouseY); }

void SetFocus(u32 focused) {
  if (!focused) std::memset(State.keys, 0, sizeof State.keys);
  BackendFocusChanged(focused);
}

void RequestClose() { BackendCloseRequested(); }
void Expose() { BackendExposed(); }
void SetWindowSize(u32 width, u32 height) { BackendWindowSize(width, height); }

i32 ScriptEvent(const ScriptedEvent& event) {
  if (State.scriptCount == ScriptCapacity) return 0;
  u32 at = State.scriptCount;
  while (at > 0 && State.script[at - 1].atMs > event.atMs) --at;
  std::memmove(State.script + at + 1, State.script + at, (State.scriptCount - at) * sizeof(ScriptedEvent));
  State.script[at] = event;
  ++State.scriptCount;
  return 1;
}

NullJoypad* Joypad(u32 index) { return index < NullJoypadCount ? &State.joypads[index] : nullptr; }

void SetKeyboardCreateFails(u32 fails) { State.keyboardCreateFails = fails; }
void SetUserLanguage(u32 languageId) { State.userLanguage = languageId; }

const u32* LastFrame(u32* width, u32* height) {
  if (width) *width = State.frameWidth;
  if (height) *height = State.frameHeight;
  return State.presentCount ? State.frame : nullptr;
}

u32 PresentCount() { return State.presentCount; }
const char* WindowTitle() { return State.windowTitle; }
void SetPresentPacingHz(u32 hz) { State.pacingHz = hz; }
void SetPresentCostMs(u32 ms) { State.presentCostMs = ms; }
u32 WarpCount() { return State.warpCount; }
u32 MessageBoxCount() { return State.messageBoxCount; }
const char* LastMessageBoxText() { return State.messageBoxText; }
void LoseDisplay() { internal::MarkDisplayLost(); }
u32 MinimizeCount() { return State.minimizeCount; }
u32 BringForwardCount() { return State.bringForwardCount; }

void RenderAudio(i16* out, u32 frames) { MixAudio(out, frames); }
u32 SoundCallCount() { return State.soundCallCount; }
const SoundCall* SoundCalls() { return State.soundCalls; }
void ClearSoundCalls() { State.soundCallCount = 0; }
void SetAudioDeviceMissing(u32 missing) { State.audioMissing = missing; }

u32 OpenedUrlCount() { return State.urlCount; }
const char* LastOpenedUrl() { return State.lastUrl; }
u32 RestartCount() { return State.restartCount; }
u32 RestartArgumentCount() { return State.restartArgumentCount; }
const char* RestartArgument(u32 index) {
  return index < State.restartArgumentCount ? State.restartArguments[index] : nullptr;
}

void SimulateOtherCopy(const char* lockName, const char* className) {
  CopyText(State.otherLock, lockName);
  CopyText(State.otherClass, className);
}

u32 ActivationRequestsSent() { return State.activationRequestsSent; }
void RequestActivationFromOtherCopy() { State.activationPending = 1; }

}  // namespace platform::null
