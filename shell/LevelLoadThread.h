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
// flag. When no thread can be started the job runs on the calling thread before this
// returns. 0 (nothing run) only while a loader runs or without a job.
using LevelLoadJob = void (*)();
// 1 makes every start behave as if no thread could be created (tests).
extern u32 RefuseLoaderThreads;
i32 StartLevelLoadThread(LevelLoadJob job);

// Waits until a running loader has finished and joins its thread; returns at once when
// none was started. The close request and shutdown call it before they touch the screen.
void JoinLevelLoadThread();
