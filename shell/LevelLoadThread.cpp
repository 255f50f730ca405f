#include "shell/LevelLoadThread.h"

#include <system_error>
#include <thread>

#include "platform/Display.h"

std::atomic<u32> LevelLoadBusy{0};
u32 RefuseLoaderThreads;

namespace {

// A loader still running when the program ends is waited for, not abandoned.
struct LoaderThreadHolder {
  std::thread thread;
  ~LoaderThreadHolder() {
    if (thread.joinable()) thread.join();
  }
};
LoaderThreadHolder Loader;
thread_local u32 OnLoaderThread;

// The window's own re-presents wait while the loader owns the frame buffers.
u32 MainThreadMustLeaveBuffers() { return IsLevelLoadBusy() && !IsLevelLoaderThread() ? 1u : 0u; }

void RunLoader(LevelLoadJob job) {
  OnLoaderThread = 1;
  job();
  LevelLoadBusy.store(0, std::memory_order_release);
}

}  // namespace

u32 IsLevelLoadBusy() { return LevelLoadBusy.load(std::memory_order_acquire); }

u32 IsLevelLoaderThread() { return OnLoaderThread; }

i32 StartLevelLoadThread(LevelLoadJob job) {
  if (job == nullptr || IsLevelLoadBusy()) return 0;
  // A loader that has finished is joined before the next one starts.
  if (Loader.thread.joinable()) Loader.thread.join();
  platform::SetRepresentGate(MainThreadMustLeaveBuffers);
  LevelLoadBusy.store(1, std::memory_order_release);
  if (!RefuseLoaderThreads) {
    try {
      Loader.thread = std::thread(RunLoader, job);
      return 1;
    } catch (const std::system_error&) {
    }
  }
  // No thread: the level is loaded all the same, here and now.
  RunLoader(job);
  OnLoaderThread = 0;
  return 1;
}

void JoinLevelLoadThread() {
  if (Loader.thread.joinable()) Loader.thread.join();
}
