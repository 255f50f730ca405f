#include "shell/LevelLoadThread.h"

#include <system_error>
#include <thread>

std::atomic<u32> LevelLoadBusy{0};

namespace {

std::thread LoaderThread;
thread_local u32 OnLoaderThread;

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
  if (LoaderThread.joinable()) LoaderThread.join();
  LevelLoadBusy.store(1, std::memory_order_release);
  try {
    LoaderThread = std::thread(RunLoader, job);
  } catch (const std::system_error&) {
    LevelLoadBusy.store(0, std::memory_order_release);
    return 0;
  }
  return 1;
}

void JoinLevelLoadThread() {
  if (LoaderThread.joinable()) LoaderThread.join();
}
