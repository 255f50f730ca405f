// The display device over the platform display: mode scan, mode setting with its
// fallbacks, the 8-bit palette, the still picture shown under menus and dialogs, shutdown.
#include "graphics/DisplayDevice.h"

#include <cstring>

#include "core/Memory.h"
#include "core/Trace.h"
#include "graphics/Palette.h"
#include "platform/Display.h"
#include "platform/Window.h"

i32 (*DisplayModeSetter)(u32 width, u32 height, u32 bitCount) = platform::SetDisplayMode;
u32 BackBufferCount = 1;
u32 FlipRingSize = 2;
i32 FullRedrawCountdown = 3;
DisplayPaletteEntry DisplayPaletteEntries[256] = {};
GdiSnapshotRecord GdiSnapshot = {};
u32 DisplayDeviceOpen = 0;
u32 DisplayPaletteCreated = 0;

namespace {
constexpr u32 kMostModes = 64;

void SendGamePaletteEntries() {
  platform::PaletteEntry entries[256];
  for (u32 i = 0; i < 256; ++i) {
    entries[i] = {DisplayPaletteEntries[i].red, DisplayPaletteEntries[i].green, DisplayPaletteEntries[i].blue,
                  DisplayPaletteEntries[i].flags};
  }
  platform::SetPaletteEntries(FirstGameColour, LastGameColour - FirstGameColour + 1, entries + FirstGameColour);
}
}  // namespace

i32 ScanDisplayModes() {
  DisplayModeInfo modes[kMostModes];
  const u32 reported = platform::ListDisplayModes(modes, kMostModes);
  ScanDisplayModeList(modes, static_cast<i32>(reported < kMostModes ? reported : kMostModes));
  return 1;
}

i32 InitDirectDraw() {
  // Exclusive full-screen use needs the game window.
  if (platform::GetMainWindow() == platform::NoWindow) return 0;
  DisplayDeviceOpen = 1;
  ScanDisplayModes();
  return 1;
}

i32 SetVideoMode(u32 width, u32 height, u32 bitCount) {
  if (!DisplayDeviceOpen) return 0;
  if (!DisplayModeSetter(width, height, bitCount)) {
    // 32 and 24 bits stand in for each other once.
    if (bitCount == 32) {
      bitCount = 24;
    } else if (bitCount == 24) {
      bitCount = 32;
    } else {
      return 0;
    }
    if (!DisplayModeSetter(width, height, bitCount)) return 0;
  }
  Screen.width = width;
  Screen.height = height;
  DisplayPaletteCreated = 0;
  // The platform's flip chain is a front and one back buffer.
  BackBufferCount = 1;
  FlipRingSize = BackBufferCount + 1;

  DisplayModeInfo format = {};
  if (!platform::GetDisplayFormat(&format)) return 0;
  SetScreenChannels(&Screen, format.bitCount, format.redMask, format.greenMask, format.blueMask);
  Screen.pitch = Screen.width * Screen.bytesPerPixel;
  Screen.frameSize = Screen.pitch * Screen.height;
  if (Screen.bytesPerPixel == 1 && platform::DisplayHasPalette()) {
    platform::PaletteEntry system[256];
    platform::GetPaletteEntries(0, 256, system);
    for (u32 i = 0; i < 256; ++i) {
      DisplayPaletteEntries[i] = {system[i].red, system[i].green, system[i].blue, system[i].flags};
    }
    // Red, green and blue ramps until the game palette replaces entries 10..245.
    for (u32 k = 0; k < 64; ++k) {
      const u8 v = static_cast<u8>(k * 255 / 63);
      DisplayPaletteEntries[10 + k] = {v, 0, 0, 0};
      DisplayPaletteEntries[74 + k] = {0, v, 0, 0};
      DisplayPaletteEntries[138 + k] = {0, 0, v, 0};
    }
    SendGamePaletteEntries();
    DisplayPaletteCreated = 1;
  }
  return 1;
}

i32 SetVideoModeForPixelMode(u32 width, u32 height, u32 pixelMode) {
  switch (pixelMode) {
    case PixelMode32:
      if (SetVideoMode(width, height, 32)) return 1;
      TraceMessage("DDSetMode Fail 1");
      return 0;
    case PixelMode24:
      if (SetVideoMode(width, height, 24)) return 1;
      TraceMessage("DDSetMode Fail 2");
      return 0;
    case PixelMode555:
      if (SetVideoMode(width, height, 15)) return 1;
      TraceMessage("DDSetMode 15 bit Fail 3_1/15");
      if (SetVideoMode(width, height, 16)) return 1;
      TraceMessage("DDSetMode Fail 3_1/16");
      return 0;
    case PixelMode565:
      if (SetVideoMode(width, height, 16)) return 1;
      TraceMessage("DDSetMode Fail 3/16");
      return 0;
    case PixelMode8:
      if (SetVideoMode(width, height, 8)) return 1;
      TraceMessage("DDSetMode Fail 4");
      return 0;
    default:
      return 1;
  }
}

void ApplyGamePalette(u32 clearFirst) {
  if (!DisplayPaletteCreated) return;
  if (clearFirst) {
    // A black frame first, so the next picture appears only with the new colours. When the
    // back buffer cannot be locked nothing changes: the first idle turn and every
    // re-activation set the colours again without the black frame.
    u8* pixels = nullptr;
    u32 pitch = 0;
    if (!platform::LockBackBuffer(&pixels, &pitch)) return;
    std::memset(pixels, 0, static_cast<std::size_t>(pitch) * Screen.height);
    platform::UnlockBackBuffer();
    platform::FlipBuffers();
  }
  for (u32 i = FirstGameColour; i <= LastGameColour; ++i) {
    DisplayPaletteEntries[i].red = GamePalette[i * 3];
    DisplayPaletteEntries[i].green = GamePalette[i * 3 + 1];
    DisplayPaletteEntries[i].blue = GamePalette[i * 3 + 2];
  }
  SendGamePaletteEntries();
}

void ReattachPalette() {
  if (DisplayPaletteCreated && DisplayDeviceOpen) SendGamePaletteEntries();
}

void SetGdiSnapshot(u32 on) {
  FullRedrawCountdown = 3;
  if (!on) {
    GdiSnapshot.useCount -= 1;
    if (GdiSnapshot.useCount < 1) {
      MemFree(GdiSnapshot.pixels);
      GdiSnapshot = {};
    }
    return;
  }
  if (!DisplayDeviceOpen) return;
  GdiSnapshot.useCount += 1;
  if (GdiSnapshot.pixels == nullptr) {
    GdiSnapshot.pixels = static_cast<u32*>(MemAlloc(static_cast<u64>(Screen.width) * Screen.height * 4));
    if (GdiSnapshot.pixels == nullptr) return;
    GdiSnapshot.width = Screen.width;
    GdiSnapshot.height = Screen.height;
  }
  if (Screen.pixelMode == PixelMode8) platform::RealizePalette();
  if (!platform::CopyPresentedFrame(GdiSnapshot.pixels, GdiSnapshot.width)) {
    std::memset(GdiSnapshot.pixels, 0, static_cast<u64>(GdiSnapshot.width) * GdiSnapshot.height * 4);
  }
}

void ShutdownDirectDraw() {
  if (!DisplayDeviceOpen) return;
  platform::CloseDisplay();
  DisplayPaletteCreated = 0;
  DisplayDeviceOpen = 0;
}
