// The rest of the machine: clocks, sleep, the single running copy, restart, settings,
// the browser and the string table; and no-op stand-ins for system settings that have no
// meaning here.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"

namespace platform {

// Monotonic milliseconds as a double (a performance counter) and as a wrapping u32 (a
// millisecond tick); both come from the back end's clock, so a test's manual clock drives
// them together.
f64 GetClockMs();
u32 GetTickMs();
// Sleeps at least ms milliseconds; 0 only yields.
void SleepMs(u32 ms);

// Single running copy. CreateInstanceLock takes the named lock (a lock file in the user's
// runtime folder): 1 when this process now holds it, 0 when another process holds it.
// When the lock cannot be made at all it reports 1, so the game still starts.
i32 CreateInstanceLock(const char* name);
void ReleaseInstanceLock();
// Asks a running copy whose main window has this class name to restore itself and come
// to the front; 1 when one took the request, 0 when none runs.
i32 ActivateRunningInstance(const char* className);

// The path of this program's own executable; its length, or 0 when it does not fit.
u32 GetExecutablePath(char* out, u32 capacity);
// Ends the platform and replaces this process by its own executable with these arguments
// (an argument vector, never a shell). Returns only on failure, with 0.
i32 RestartProgram(const char* const* arguments, u32 count);
i32 SetWorkingDirectory(const char* path);

// The install folder setting: the environment variable OV2_INSTALL_PATH, else the first
// line of the settings file "install-path" in the user's config folder ("ostrevan2").
// out is emptied first; 1 with the text (at most 259 bytes, terminated), 0 when there is
// none, it is longer, or it does not fit capacity.
inline constexpr u32 InstallPathCapacity = 260;
i32 ReadInstallPathSetting(char* out, u32 capacity);

// Opens a web address in the user's browser (xdg-open, one argument). Only http and https
// addresses without spaces or control characters are opened; 1/0.
i32 OpenUrl(const char* address);
u32 IsOpenableUrl(const char* address);

// The string table: the game installs its table once; LoadString copies the text of an id
// (cut to capacity - 1 bytes, always terminated) and returns its length, 0 when missing.
struct StringTableEntry {
  u32 id;
  const char* text;
};
void SetStringTable(const StringTableEntry* entries, u32 count);
u32 LoadString(u32 id, char* out, u32 capacity);

// The machine's name of a key: lParam as a key message carries it (the scan code in bits
// 16-23, bit 24 for an extended key). Copies at most capacity - 1 characters and returns
// the length, 0 when the key has no name.
u32 GetKeyNameText(LParam keyLParam, char* out, u32 capacity);
// The user's language as a Windows language id; its low 10 bits are the primary language
// (17 Japanese). English (0x0409) when the machine does not say.
u32 GetUserDefaultLangID();
// Shows one message to the user in a box on the desktop, until dismissed; nothing happens
// when there is no display to show it on.
void ShowErrorMessage(const char* title, const char* text);

// No meaning on this platform; they do nothing and report success.
i32 GetStickyKeysFlags(u32* flags);  // *flags = 0
i32 SetStickyKeysFlags(u32 flags);
void DetachInputMethod(WindowHandle window);
void RestoreInputMethod(WindowHandle window);
void BeginTimerPeriod(u32 ms);
void EndTimerPeriod(u32 ms);

}  // namespace platform
