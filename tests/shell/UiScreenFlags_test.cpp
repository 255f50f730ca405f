#include "shell/UiScreenFlags.h"

#include <gtest/gtest.h>

namespace {

struct Member {
  const char* name;
  void* address;
  bool isSigned;
  i64 initial;
};

i64 ValueOf(const Member& m) {
  return m.isSigned ? *static_cast<i32*>(m.address) : *static_cast<u32*>(m.address);
}
void Scribble(const Member& m) { *static_cast<u32*>(m.address) = 0xA5A5A5A5u; }

// The state at program start: splash and main menu up, active, start-up pending, palette
// dirty, the DUMMY dialog due after the first tick; everything else off.
const Member Members[] = {
    {"SplashShown", &SplashShown, false, 1},
    {"TitleShown", &TitleShown, false, 0},
    {"MainMenuShown", &MainMenuShown, false, 1},
    {"PauseMenuShown", &PauseMenuShown, false, 0},
    {"MenuResumeDelay", &MenuResumeDelay, true, 0},
    {"HelpScreenShown", &HelpScreenShown, false, 0},
    {"SelectGameShown", &SelectGameShown, false, 0},
    {"ModalDialogDepth", &ModalDialogDepth, false, 0},
    {"AppActive", &AppActive, false, 1},
    {"StartupPending", &StartupPending, false, 1},
    {"InMenuLoop", &InMenuLoop, false, 0},
    {"KeyCaptureActive", &KeyCaptureActive, false, 0},
    {"RestartRequested", &RestartRequested, false, 0},
    {"GameOverPending", &GameOverPending, false, 0},
    {"PaletteDirty", &PaletteDirty, false, 1},
    {"PaletteRefreshPending", &PaletteRefreshPending, false, 0},
    {"DummyDialogPending", &DummyDialogPending, false, 1},
    {"MenuIdleTicks", &MenuIdleTicks, true, 0},
};

TEST(UiScreenFlags, StartValuesAndTheirReset) {
  // This test runs first in its program: what it sees is the state at program start.
  for (const Member& m : Members) EXPECT_EQ(ValueOf(m), m.initial) << m.name << " at start";
  for (const Member& m : Members) Scribble(m);
  ResetUiScreenFlags();
  for (const Member& m : Members) EXPECT_EQ(ValueOf(m), m.initial) << m.name << " after the reset";
}

}  // namespace
