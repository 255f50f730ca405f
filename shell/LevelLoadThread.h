// The level loader's thread and the one flag it shares with the main thread. While
// LevelLoadBusy is set the loader owns the level graphics and the screen buffers: the main
// thread runs no frame, presents nothing and drops commands, keys and paint requests. The
// flag is cleared by the loader as its last act (a release store) and read by the main
// thread with acquire, so everything the loader wrote is visible once the flag reads 0.
#pragma once

#include <atomic>

#include "core/Types.h"

extern std::atomic<u32> LevelLoadBusy;

// The flag as the main thread reads it (acquire).
u32 IsLevelLoadBusy();
// 1 on the loader's own thread, which still draws while the flag is set.
u32 IsLevelLoaderThread();

// Sets the flag and starts the loader running job; when job returns the thread clears the
// flag. 0 (the flag left clear) while a loader runs or when no thread can be started.
using LevelLoadJob = void (*)();
i32 StartLevelLoadThread(LevelLoadJob job);

// Waits until a running loader has finished and joins its thread; returns at once when
// none was started. The close request and shutdown call it before they touch the screen.
void JoinLevelLoadThread();
