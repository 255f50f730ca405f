// The choice of back end, and the start and end of the platform.
#include "platform/Backend.h"

#include <cstdio>

#include "platform/Audio.h"
#include "platform/Display.h"
#include "platform/Keyboard.h"
#include "platform/LayerInternal.h"
#include "platform/PosixServices.h"
#include "platform/System.h"
#include "platform/Window.h"

namespace platform {
namespace {

// What runs before a back end is chosen: nothing happens and everything fails.
const Backend InertBackend = {
    .name = "inert",
    .start = [] { return 0; },
    .stop = [] {},
    .clockMs = [] { return 0.0; },
    .sleepMs = [](u32) {},
    .openWindow = [](const char*, u32, u32) { return 0; },
    .closeWindow = [] {},
    .minimizeWindow = [] {},
    .isWindowMinimized = [] { return 0u; },
    .bringWindowForward = [] {},
    .pumpEvents = [] {},
    .waitEvents = [](u32) { return 0u; },
    .warpCursor = [](i32, i32) {},
    .showCursor = [](u32) {},
    .cursorPosition = [](i32*, i32*) { return 0u; },
    .setDisplayMode = [](u32, u32) { return 0; },
    .closeDisplay = [] {},
    .backBufferPitch = [](u32 width, u32 bytesPerPixel) { return width * bytesPerPixel; },
    .present = [](const u32*, u32, u32) {},
    .presentPacingHz = [] { return 0u; },
    .createKeyboard = [] { return 0; },
    .readKeys = [](u8*) {},
    .countJoypads = [] { return 0u; },
    .readJoypad = [](u32, JoypadPosition*) { return 0; },
    .openAudio = [] { return 0; },
    .closeAudio = [] {},
    .lockAudio = [] {},
    .unlockAudio = [] {},
    .recordSoundCall = nullptr,
    .createInstanceLock = [](const char*) { return 1; },
    .releaseInstanceLock = [] {},
    .listenForActivation = [](const char*) { return 0; },
    .stopListening = [] {},
    .pollActivation = [] { return 0u; },
    .activateRunningInstance = [](const char*) { return 0; },
    .openUrl = [](const char*) { return 0; },
    .execProgram = [](const char* const*) { return 0; },
    .keyName = nullptr,
    .userLanguage = nullptr,
    .showMessageBox = [](const char*, const char*) {},
};

const Backend* Current = &InertBackend;
u32 Started;
char StartFailure[256];

}  // namespace

void SetBackend(const Backend* backend) { Current = backend ? backend : &InertBackend; }

const Backend& CurrentBackend() { return *Current; }

i32 StartPlatform() {
  if (Started) return 1;
  StartFailure[0] = '\0';
  if (!Current->start()) return 0;
  posix::InstallTerminationHandlers();
  Started = 1;
  return 1;
}

void StopPlatform() {
  if (!Started) return;
  CloseAudio();
  CloseDisplay();
  ReleaseKeyboard();
  ReleaseInstanceLock();
  internal::CloseMainWindowQuietly();
  Current->stop();
  posix::RestoreTerminationHandlers();
  Started = 0;
}

const char* PlatformStartFailure() { return StartFailure; }

void BackendStartFailed(const char* reason) {
  std::snprintf(StartFailure, sizeof StartFailure, "%s", reason ? reason : "");
}

void ResetPlatformState() {
  internal::ResetDialogState();
  internal::ResetWindowState();
  internal::ResetDisplayState();
  internal::ResetKeyboardState();
  internal::ResetAudioState();
  internal::ResetSystemState();
}

}  // namespace platform
