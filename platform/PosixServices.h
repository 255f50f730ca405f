// The services of the machine that need no window system: the single-instance lock file
// and the activation socket in the user's runtime folder, starting a program detached,
// replacing this process, and this program's own path. Used by the SDL back end; tests
// drive them directly with a folder of their own.
#pragma once

#include "core/Types.h"

namespace platform::posix {

// The user's runtime folder: $XDG_RUNTIME_DIR, else a private folder under /tmp made for
// this user. Its length, or 0.
u32 GetRuntimeDirectory(char* out, u32 capacity);

// Names are made only of letters, digits, '-', '_' and '.'; others are refused.
u32 IsSafeName(const char* name);

// Takes the lock file <folder>/<name>.lock: 1 taken (*fd keeps it), 0 held by another
// open of the file, -1 when it cannot be made.
i32 TakeLockFile(const char* folder, const char* name, i32* fd);
void DropLockFile(i32 fd);

// Listens on <folder>/<className>.sock for requests of a second copy: 1 listening, 0 when
// a live copy already listens there, -1 on failure. A stale socket file is replaced.
i32 OpenActivationListener(const char* folder, const char* className, i32* fd);
// Accepts the waiting requests without blocking; 1 when there was at least one.
u32 PollActivationListener(i32 fd);
void CloseActivationListener(i32 fd, const char* folder, const char* className);
// Sends one request to the copy listening there; 1 when it was delivered.
i32 SendActivationRequest(const char* folder, const char* className);

// Starts argv[0] (searched on PATH) with argv, detached, without a shell; 1 when started.
i32 SpawnDetached(const char* const* argv);
// Replaces this process by argv[0] with argv; returns 0 only when that failed.
i32 ReplaceProcess(const char* const* argv);
u32 ReadExecutablePath(char* out, u32 capacity);

// SIGTERM and SIGINT: while installed, a signal only marks a request to end, which the
// message queue takes (a second signal before it was taken ends the process at once).
// Restore puts back the handlers that were there before.
void InstallTerminationHandlers();
void RestoreTerminationHandlers();
// 1 once per request.
u32 TakeTerminationRequest();

}  // namespace platform::posix
