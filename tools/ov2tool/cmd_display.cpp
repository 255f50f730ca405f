// ov2tool display-test W H BPP SECONDS: sets a display mode through the platform layer on
// SDL and shows eight vertical colour bars for that long. A second start while one runs
// brings the first to the front and exits at once.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ToolCommand.h"
#include "platform/Backend.h"
#include "platform/Display.h"
#include "platform/PixelConversion.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "platform/sdl/SdlBackend.h"

namespace {

using namespace platform;

constexpr const char* TestClassName = "Ov2DisplayTestWndClass";
constexpr const char* TestLockName = "Ov2DisplayTestMtx";
constexpr u32 FirstBarEntry = 10;  // the palette entries of the bars in 8 bits
constexpr u32 RedrawMs = 100;

// Black, red, green, blue, white, yellow, cyan, magenta.
constexpr u8 BarColours[8][3] = {{0, 0, 0},       {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                 {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

u32 CloseRequested;

LResult TestWindowProc(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  if (message == WM_CLOSE) {
    CloseRequested = 1;
    return 0;
  }
  if (message == WM_KEYDOWN && wParam == VK_ESCAPE) CloseRequested = 1;
  return DefWindowProc(window, message, wParam, lParam);
}

i32 ParseNumber(const char* text, u32* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || v > 100000) return 0;
  *out = static_cast<u32>(v);
  return 1;
}

i32 DrawBars(u32 width, u32 height) {
  u8* pixels = nullptr;
  u32 pitch = 0;
  if (!LockBackBuffer(&pixels, &pitch)) return 0;
  const u32 mode = GetDisplayPixelMode();
  const u32 bytes = BytesPerPixelOf(mode);
  for (u32 y = 0; y < height; ++y) {
    u8* row = pixels + static_cast<std::size_t>(y) * pitch;
    for (u32 x = 0; x < width; ++x) {
      const u32 bar = x * 8 / width;
      if (mode == PixelIndexed8) {
        row[x] = static_cast<u8>(FirstBarEntry + bar);
      } else {
        WriteRgbPixel(mode, BarColours[bar][0], BarColours[bar][1], BarColours[bar][2], row + x * bytes);
      }
    }
  }
  UnlockBackBuffer();
  return FlipBuffers();
}

int RunDisplayTest(int argc, char** argv) {
  u32 width = 0;
  u32 height = 0;
  u32 bits = 0;
  u32 seconds = 0;
  if (argc != 5 || !ParseNumber(argv[1], &width) || !ParseNumber(argv[2], &height) ||
      !ParseNumber(argv[3], &bits) || !ParseNumber(argv[4], &seconds)) {
    return ToolFail("usage: ov2tool display-test W H BPP SECONDS");
  }
  SetBackend(sdl::SdlBackend());
  if (!StartPlatform()) return ToolFail("display-test: the display could not be started");
  if (ActivateRunningInstance(TestClassName)) {
    std::printf("display-test: already running; brought it to the front\n");
    StopPlatform();
    return 0;
  }
  if (!CreateInstanceLock(TestLockName)) {
    std::printf("display-test: already running\n");
    StopPlatform();
    return 0;
  }
  if (!CreateMainWindow(TestClassName, "ov2tool display-test", width, height, TestWindowProc)) {
    StopPlatform();
    return ToolFail("display-test: the window could not be made");
  }
  if (!SetDisplayMode(width, height, bits)) {
    StopPlatform();
    return ToolFail("display-test: mode %ux%u at %u bits refused", width, height, bits);
  }
  if (bits == 8) {
    PaletteEntry entries[8];
    for (u32 i = 0; i < 8; ++i) entries[i] = PaletteEntry{BarColours[i][0], BarColours[i][1], BarColours[i][2], 0};
    SetPaletteEntries(FirstBarEntry, 8, entries);
  }
  const f64 start = GetClockMs();
  f64 drawn = -1e9;
  while (!CloseRequested && GetClockMs() - start < seconds * 1000.0) {
    Message m;
    while (PeekMessage(&m)) {
      if (m.message == WM_QUIT) CloseRequested = 1;
      DispatchMessage(&m);
    }
    if (GetClockMs() - drawn >= RedrawMs) {
      if (!DrawBars(width, height)) {
        StopPlatform();
        return ToolFail("display-test: drawing failed");
      }
      drawn = GetClockMs();
    }
    SleepMs(5);
  }
  StopPlatform();
  return 0;
}

const ToolCommand kCmd("display-test", "ov2tool display-test W H BPP SECONDS", RunDisplayTest);

}  // namespace
