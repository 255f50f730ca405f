// The null back end: the whole machine in memory, for tests. A manual clock (sleeping and
// waiting advance it), input events scripted by the test, the presented frames captured,
// audio rendered offline, and the outside world (browser, restart, other running copies)
// recorded instead of touched.
#pragma once

#include "core/Types.h"
#include "platform/Backend.h"
#include "platform/Joypad.h"

namespace platform::null {

// Resets the whole platform layer and this back end, chooses it and starts it.
void Install();
const Backend* NullBackend();

// The clock, in milliseconds; starts at 0.
void SetTimeMs(f64 ms);
void AdvanceTimeMs(f64 ms);
f64 TimeMs();
// A wait never moves the clock past this time (0: no limit); at it, a wait finds nothing
// that could ever arrive, so a modal loop that nobody ends gives up there.
void SetClockLimitMs(f64 ms);
// How often a wait found nothing that could ever arrive (a test's loop would hang).
u32 StalledWaitCount();

// Input as the machine would report it, at once.
void KeyDown(u32 scanCode);  // a second KeyDown without KeyUp is an auto-repeat
void KeyUp(u32 scanCode);
void TypeText(const char* text);  // characters typed (WM_CHAR), as a text-input event
void MouseMove(i32 x, i32 y);  // window pixels
// The pointer moves without the game hearing of it: over another window, or outside this
// one (window pixels, negative or beyond the window's size for outside).
void MovePointerElsewhere(i32 x, i32 y);
i32 PointerX();  // where the pointer is, window pixels (after a warp too)
i32 PointerY();
u32 WarpCount();  // times the game set the pointer's position
void MouseButton(u32 button, u32 down);  // 0 left, 1 right, at the current position
void SetFocus(u32 focused);
void RequestClose();
void Expose();
void SetWindowSize(u32 width, u32 height);  // a window of another size than the mode

// The same, delivered when the clock reaches atMs (in order of time).
inline constexpr u32 ScriptKeyDown = 1;    // a = scan code
inline constexpr u32 ScriptKeyUp = 2;
inline constexpr u32 ScriptMouseMove = 3;  // a, b = x, y
inline constexpr u32 ScriptMouseDown = 4;  // a = button
inline constexpr u32 ScriptMouseUp = 5;
inline constexpr u32 ScriptFocus = 6;      // a = focused
inline constexpr u32 ScriptClose = 7;
inline constexpr u32 ScriptExpose = 8;
inline constexpr u32 ScriptChar = 9;       // a = one typed character
struct ScriptedEvent {
  f64 atMs;
  u32 kind;
  i32 a;
  i32 b;
};
i32 ScriptEvent(const ScriptedEvent& event);  // 0 when the script is full

// Joypads: the test sets what each pad reports.
inline constexpr u32 NullJoypadCount = 4;
struct NullJoypad {
  u32 connected;
  JoypadPosition position;
  u32 readCostMs;         // each read advances the clock by this much
  i32 failFromRead;       // reads numbered from 0 at and after this one fail; -1 never
  u32 reads;              // reads so far
};
NullJoypad* Joypad(u32 index);  // null for an index of NullJoypadCount or more

void SetKeyboardCreateFails(u32 fails);
// The user's language the machine reports (a Windows language id; 0: not said).
void SetUserLanguage(u32 languageId);

// The screen.
const u32* LastFrame(u32* width, u32* height);  // null before the first present
u32 PresentCount();
const char* WindowTitle();  // of the last window opened
// Presents are paced to this rate (0, the default: not paced, as a display with vsync).
void SetPresentPacingHz(u32 hz);
// Each present advances the clock by this much (a display that waits for its refresh).
void SetPresentCostMs(u32 ms);
// Message boxes shown to the user.
u32 MessageBoxCount();
const char* LastMessageBoxText();
void LoseDisplay();
u32 MinimizeCount();
u32 BringForwardCount();
inline constexpr u32 PitchPadding = 52;  // bytes added to every back-buffer row

// Audio: the device pulls nothing by itself; the test renders.
void RenderAudio(i16* out, u32 frames);
struct SoundCall {
  u32 call;  // SoundCall* of Backend.h
  u32 buffer;
  i32 value;
};
u32 SoundCallCount();
const SoundCall* SoundCalls();
void ClearSoundCalls();
void SetAudioDeviceMissing(u32 missing);

// The outside world.
u32 OpenedUrlCount();
const char* LastOpenedUrl();
u32 RestartCount();
u32 RestartArgumentCount();
const char* RestartArgument(u32 index);  // index 0 is the program's path
// Another copy of the game, as far as this one can tell.
void SimulateOtherCopy(const char* lockName, const char* className);
u32 ActivationRequestsSent();  // ActivateRunningInstance calls that reached the other copy
void RequestActivationFromOtherCopy();  // as if a second start asked this copy forward

}  // namespace platform::null
