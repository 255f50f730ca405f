// The one game window of the run and the handles of the game's open dialogs.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"

// The game window, made at start-up; 0 before.
extern platform::WindowHandle MainWindow;

// The dialog templates the game opens on MainWindow; OpenDialogWindows holds the window of
// each while it is open, else 0.
enum DialogTemplate : u32 {
  DialogAbout,
  DialogOptions,
  DialogKeyboard,      // "KEYBOARDDIALOG"
  DialogKeys,          // "KEYSDIALOG", the key capture
  DialogRestoreKeys,   // "RESTOREKEYS"
  DialogTop,           // "TOPDIALOG"
  DialogResetScore,    // "RESETSCORE"
  DialogNewVideoMode,  // "NEWVIDEOMODE"
  DialogSendScore,     // "SENDSCORE"
  DialogTemplateCount
};
extern platform::WindowHandle OpenDialogWindows[DialogTemplateCount];
