// Links between the shared modules of the platform layer; not for game code.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"

namespace platform::internal {

void ResetWindowState();
void ResetDisplayState();
void ResetKeyboardState();
void ResetAudioState();
void ResetSystemState();

// The size the mouse and cursor positions are mapped into: the display mode, or the
// main window's first size before a mode is set.
void SetModeSize(u32 width, u32 height);
// Closes the window on the screen without sending WM_DESTROY (the end of the program).
void CloseMainWindowQuietly();
void KeyboardFocusChanged(u32 focused);
void RepresentLastFrame();
void MarkDisplayLost();

// The display mode's size (0 x 0 without a mode); the main window's first size before one.
void DisplayModeSize(u32* width, u32* height);
// Shows a picture of 0x00RRGGBB pixels of the mode's size in the mode's own colours (the
// dialogs over the snapshot), leaving the flip chain alone; 0 without a mode.
i32 PresentOverlayFrame(u32* pixels, u32 width, u32 height);

// Windows: the enabled state, and a paint request for the main window.
i32 SetWindowEnabled(WindowHandle window, u32 enable);  // 1 when it was disabled
u32 WindowEnabled(WindowHandle window);
void RequestMainWindowPaint();

// Dialogs.
void ResetDialogState();
u32 DialogOverlayActive();
void RepresentDialogs();
void DialogsExposed();
u32 IsControlHandle(WindowHandle window);
LResult SendControlMessage(WindowHandle control, u32 message, WParam wParam, LParam lParam);

}  // namespace platform::internal
