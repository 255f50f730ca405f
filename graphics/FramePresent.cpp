// The present of one frame over the platform's flip chain: lock the back buffer, compose,
// unlock and flip.
#include <algorithm>

#include "graphics/DisplayDevice.h"
#include "graphics/FrameComposition.h"
#include "graphics/ScreenFormat.h"
#include "platform/Display.h"

i32 LockFrame() {
  if (!DisplayDeviceOpen) return 0;
  if (platform::IsDisplayLost()) {
    platform::RestoreDisplay();
    FullRedrawCountdown = WholesaleRedrawFrames;
  }
  u8* pixels = nullptr;
  u32 pitch = 0;
  if (!platform::LockBackBuffer(&pixels, &pitch)) return 0;
  Screen.pitch = std::max(pitch, Screen.width * Screen.bytesPerPixel);
  Screen.frameSize = Screen.height * Screen.pitch;
  Screen.renderTarget = pixels;
  Screen.framePixels = pixels;
  return 1;
}

void UnlockAndFlip() {
  platform::UnlockBackBuffer();
  platform::FlipBuffers();
}

i32 RenderFrame() {
  if (!LockFrame()) return 0;
  ComposeLockedFrame();
  UnlockAndFlip();
  AdvanceFlipRing();
  return 1;
}
