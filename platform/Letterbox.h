// Where the mode's picture lies in a window of another size: scaled as large as fits with
// its aspect kept, centred, with black bars; and the mapping of window positions back
// into the mode's pixels.
#pragma once

#include "core/Types.h"

namespace platform {

struct ScreenRect {
  i32 x;
  i32 y;
  i32 width;
  i32 height;
};

ScreenRect ComputeLetterbox(u32 modeWidth, u32 modeHeight, u32 windowWidth, u32 windowHeight);
// A window position to mode pixels, clamped into the mode.
void WindowToMode(const ScreenRect& picture, u32 modeWidth, u32 modeHeight, i32 windowX, i32 windowY, i32* modeX,
                  i32* modeY);
// The centre of a mode pixel in window positions.
void ModeToWindow(const ScreenRect& picture, u32 modeWidth, u32 modeHeight, i32 modeX, i32 modeY, i32* windowX,
                  i32* windowY);

}  // namespace platform
