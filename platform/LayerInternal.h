// Links between the shared modules of the platform layer; not for game code.
#pragma once

#include "core/Types.h"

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

}  // namespace platform::internal
