#include "shell/UiScreenFlags.h"

u32 SplashShown = 1;
u32 TitleShown = 0;
u32 MainMenuShown = 1;
u32 PauseMenuShown = 0;
i32 MenuResumeDelay = 0;
u32 HelpScreenShown = 0;
u32 SelectGameShown = 0;
u32 ModalDialogDepth = 0;
u32 AppActive = 1;
u32 StartupPending = 1;
u32 InMenuLoop = 0;
u32 KeyCaptureActive = 0;
u32 RestartRequested = 0;
u32 GameOverPending = 0;
u32 PaletteDirty = 1;
u32 PaletteRefreshPending = 0;
u32 DummyDialogPending = 1;
i32 MenuIdleTicks = 0;

void ResetUiScreenFlags() {
  SplashShown = 1;
  TitleShown = 0;
  MainMenuShown = 1;
  PauseMenuShown = 0;
  MenuResumeDelay = 0;
  HelpScreenShown = 0;
  SelectGameShown = 0;
  ModalDialogDepth = 0;
  AppActive = 1;
  StartupPending = 1;
  InMenuLoop = 0;
  KeyCaptureActive = 0;
  RestartRequested = 0;
  GameOverPending = 0;
  PaletteDirty = 1;
  PaletteRefreshPending = 0;
  DummyDialogPending = 1;
  MenuIdleTicks = 0;
}
