// The top-level screen state of the game: independent globals, 1 = on, that each handler
// (the frame step, the window procedure, the UI timer, the menus) tests in its own fixed
// order, plus two counters. All of them live on the main thread.
#pragma once

#include "core/Types.h"

extern u32 SplashShown;            // 1: the start-up picture is up
extern u32 TitleShown;             // the title picture with its blinking prompt
extern u32 MainMenuShown;          // 1 from start-up: the main menu over the table
extern u32 PauseMenuShown;
extern i32 MenuResumeDelay;        // menu-only frames still to run after a menu closed
extern u32 HelpScreenShown;
extern u32 SelectGameShown;
extern u32 ModalDialogDepth;       // dialogs open on the main window
extern u32 AppActive;              // 1: the game is the active application
extern u32 StartupPending;         // 1 until the first idle turn
extern u32 InMenuLoop;             // a window menu loop is open
extern u32 KeyCaptureActive;       // the controls dialog waits for a key
extern u32 RestartRequested;       // the options asked for a new display mode
extern u32 GameOverPending;        // a game ended; the UI timer hands it over
extern u32 PaletteDirty;           // 1: the next present realizes the palette
extern u32 PaletteRefreshPending;  // a dialog or an activation asked for a palette refresh
extern u32 DummyDialogPending;     // 1: the next tick opens the DUMMY dialog in 8-bit mode
extern i32 MenuIdleTicks;          // UI-timer ticks the main menu has been idle

// Sets every member to its value at program start.
void ResetUiScreenFlags();
