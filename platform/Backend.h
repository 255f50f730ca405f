// The machine behind the platform layer. A back end is one table of calls (SDL for the
// game, null for tests), chosen once with SetBackend before StartPlatform. The shared code
// of the layer (queue, timers, buffers, mixer, conversion) calls only through this table,
// and the back end reports what happens on the machine through the Backend* calls below.
#pragma once

#include "core/Types.h"
#include "platform/Joypad.h"

namespace platform {

struct Backend {
  const char* name;
  i32 (*start)();
  void (*stop)();

  f64 (*clockMs)();
  void (*sleepMs)(u32 ms);

  // The one window on the screen, width x height mode pixels to begin with.
  i32 (*openWindow)(const char* title, u32 width, u32 height);
  void (*closeWindow)();
  void (*minimizeWindow)();
  u32 (*isWindowMinimized)();
  // Restores a minimised window, raises it and gives it the keyboard focus.
  void (*bringWindowForward)();
  // Moves the machine's pending events into the layer (the Backend* calls below).
  void (*pumpEvents)();
  // Blocks until an event may be pending or timeoutMs has passed (0xFFFFFFFF: no limit);
  // 0 when nothing can ever arrive (a manual clock with nothing scheduled).
  u32 (*waitEvents)(u32 timeoutMs);
  void (*warpCursor)(i32 modeX, i32 modeY);
  void (*showCursor)(u32 show);
  // Where the pointer is now, in window pixels (outside the window too, over another
  // window); 0 when that cannot be known.
  u32 (*cursorPosition)(i32* windowX, i32* windowY);

  // The display: a mode of this size is being set; presenting shows width x height
  // pixels of 0x00RRGGBB (rows of width pixels) until the next present.
  i32 (*setDisplayMode)(u32 width, u32 height);
  void (*closeDisplay)();
  u32 (*backBufferPitch)(u32 width, u32 bytesPerPixel);
  void (*present)(const u32* pixels, u32 width, u32 height);
  // The rate to pace presented frames to (the display's refresh), 0 for no pacing.
  u32 (*presentPacingHz)();

  i32 (*createKeyboard)();
  void (*readKeys)(u8* state);  // KeyStateSize bytes, 0x80 = down

  u32 (*countJoypads)();
  i32 (*readJoypad)(u32 index, JoypadPosition* out);

  // The audio device pulls frames through MixAudio; lock and unlock keep its callback
  // out while buffer state changes.
  i32 (*openAudio)();
  void (*closeAudio)();
  void (*lockAudio)();
  void (*unlockAudio)();
  // Optional (may be null): each buffer call, for tests that look at what was asked.
  void (*recordSoundCall)(u32 call, u32 buffer, i32 value);

  i32 (*createInstanceLock)(const char* name);
  void (*releaseInstanceLock)();
  i32 (*listenForActivation)(const char* className);
  void (*stopListening)();
  u32 (*pollActivation)();  // 1 when another copy asked this one to come forward
  i32 (*activateRunningInstance)(const char* className);
  i32 (*openUrl)(const char* address);  // address already checked
  i32 (*execProgram)(const char* const* argv);
  // Optional (may be null): the machine's name of a key position in the user's layout;
  // its length, 0 when it has none.
  u32 (*keyName)(u32 scanCode, char* out, u32 capacity);
  // Optional (may be null): the user's language as a Windows language id (0x0409 English).
  u32 (*userLanguage)();
  // A message for the user on the desktop, shown until dismissed; nothing without a display.
  void (*showMessageBox)(const char* title, const char* text);
};

// The calls recorded through recordSoundCall.
inline constexpr u32 SoundCallCreate = 1;    // value: byte size
inline constexpr u32 SoundCallRelease = 2;
inline constexpr u32 SoundCallPlay = 3;      // value: flags
inline constexpr u32 SoundCallStop = 4;
inline constexpr u32 SoundCallSetPosition = 5;
inline constexpr u32 SoundCallSetVolume = 6;
inline constexpr u32 SoundCallSetPan = 7;

void SetBackend(const Backend* backend);
const Backend& CurrentBackend();

// Starts the chosen back end; 1/0 (on 0, PlatformStartFailure says why). From the start to
// the stop SIGTERM and SIGINT do not end the process: they reach the main window as
// WM_ENDSESSION. StopPlatform releases the display, audio, keyboard,
// instance lock and window, and stops the back end; safe to call twice.
i32 StartPlatform();
void StopPlatform();
// Forgets every window, message, timer, buffer and setting of the shared code (tests).
void ResetPlatformState();
// The reason the last StartPlatform failed, as one line of text ("" when none was given).
const char* PlatformStartFailure();

// What the back end reports. Positions are window pixels; the layer maps them into the
// mode's pixels through the letterbox of the current window size.
void BackendWindowSize(u32 width, u32 height);
void BackendFocusChanged(u32 focused);
void BackendKeyEvent(u32 scanCode, u32 virtualKey, u32 down, u32 repeat);
void BackendMouseMoved(i32 windowX, i32 windowY);
void BackendMouseButton(u32 button, u32 down, i32 windowX, i32 windowY);  // 0 left, 1 right
void BackendCloseRequested();
void BackendExposed();
// Characters typed (UTF-8); each printable ASCII one becomes a WM_CHAR.
void BackendTextInput(const char* text);
void BackendWindowMoved(i32 x, i32 y);
void BackendWindowResized(u32 width, u32 height, u32 minimized);
// Re-presents the last frame (after an expose, a palette change).
void BackendRepresent();
// The back end could not start, for this reason (kept until the next start).
void BackendStartFailed(const char* reason);

}  // namespace platform
