// The picture's place in the window and the mapping of positions between the two.
#include "platform/Letterbox.h"

namespace platform {

ScreenRect ComputeLetterbox(u32 modeWidth, u32 modeHeight, u32 windowWidth, u32 windowHeight) {
  if (modeWidth == 0 || modeHeight == 0 || windowWidth == 0 || windowHeight == 0) {
    return ScreenRect{0, 0, static_cast<i32>(windowWidth), static_cast<i32>(windowHeight)};
  }
  const u64 wideSide = static_cast<u64>(windowWidth) * modeHeight;
  const u64 tallSide = static_cast<u64>(windowHeight) * modeWidth;
  if (wideSide > tallSide) {  // the window is wider than the picture: bars left and right
    const u32 width = static_cast<u32>((tallSide + modeHeight / 2) / modeHeight);
    return ScreenRect{static_cast<i32>((windowWidth - width) / 2), 0, static_cast<i32>(width),
                      static_cast<i32>(windowHeight)};
  }
  const u32 height = static_cast<u32>((wideSide + modeWidth / 2) / modeWidth);
  return ScreenRect{0, static_cast<i32>((windowHeight - height) / 2), static_cast<i32>(windowWidth),
                    static_cast<i32>(height)};
}

namespace {
i32 MapAxis(i32 position, i32 start, i32 length, u32 modeLength) {
  if (length <= 0 || modeLength == 0) return 0;
  const i64 offset = static_cast<i64>(position) - start;
  if (offset < 0) return 0;
  const i64 mapped = offset * static_cast<i64>(modeLength) / length;
  return mapped >= static_cast<i64>(modeLength) ? static_cast<i32>(modeLength) - 1 : static_cast<i32>(mapped);
}
}  // namespace

void WindowToMode(const ScreenRect& picture, u32 modeWidth, u32 modeHeight, i32 windowX, i32 windowY, i32* modeX,
                  i32* modeY) {
  *modeX = MapAxis(windowX, picture.x, picture.width, modeWidth);
  *modeY = MapAxis(windowY, picture.y, picture.height, modeHeight);
}

void ModeToWindow(const ScreenRect& picture, u32 modeWidth, u32 modeHeight, i32 modeX, i32 modeY, i32* windowX,
                  i32* windowY) {
  const i64 w = modeWidth ? modeWidth : 1;
  const i64 h = modeHeight ? modeHeight : 1;
  *windowX = picture.x + static_cast<i32>((2 * static_cast<i64>(modeX) + 1) * picture.width / (2 * w));
  *windowY = picture.y + static_cast<i32>((2 * static_cast<i64>(modeY) + 1) * picture.height / (2 * h));
}

}  // namespace platform
