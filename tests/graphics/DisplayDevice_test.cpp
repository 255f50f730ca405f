// The display device over the platform's null back end.
#include "graphics/DisplayDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Trace.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "platform/Display.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"

namespace {
platform::LResult Quiet(platform::WindowHandle, u32, platform::WParam, platform::LParam) { return 0; }

std::vector<std::string> Traced;
void KeepTrace(const char* text) { Traced.push_back(text); }

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::null::Install();
    Screen = {};
    Traced.clear();
    SetTraceSink(KeepTrace);
  }
  void TearDown() override {
    SetTraceSink(nullptr);
    ShutdownDirectDraw();
    DeleteGdiDisplayObjects();
    while (GdiSnapshot.useCount > 0) SetGdiSnapshot(0);
    FileColourTables = 0;
    Screen = {};
  }
  void OpenWindowAndDevice() {
    ASSERT_NE(platform::CreateMainWindow("TestClass", "test", 640, 480, Quiet), platform::NoWindow);
    ASSERT_EQ(InitDirectDraw(), 1);
  }
  void StartScreen(u32 width, u32 height, u32 pixelMode) {
    Screen.width = width;
    Screen.height = height;
    Screen.pixelMode = pixelMode;
    InitScreenFormat(&Screen);
  }
};

u32 PresentedAt(u32 x, u32 y) {
  u32 w = 0, h = 0;
  const u32* frame = platform::null::LastFrame(&w, &h);
  return frame != nullptr && x < w && y < h ? frame[y * w + x] : 0xDEADBEEFu;
}
}  // namespace

TEST_F(Display, InitNeedsTheGameWindowAndScansTheModes) {
  EXPECT_EQ(InitDirectDraw(), 0);
  OpenWindowAndDevice();
  for (u32 r = 0; r < ResolutionCount; ++r) {
    for (u32 m = 0; m < PixelModeCount; ++m) EXPECT_EQ(IsModeAvailable(r, m), 1u) << r << " " << m;
  }
}

TEST_F(Display, SetVideoModeDescribesTheModeSet) {
  OpenWindowAndDevice();
  struct Case {
    u32 bits, mode, bytes, redShift, greenLoss;
  };
  const Case cases[] = {{8, PixelMode8, 1, 0, 0},
                        {15, PixelMode555, 2, 10, 3},
                        {16, PixelMode565, 2, 11, 2},
                        {24, PixelMode24, 3, 16, 0},
                        {32, PixelMode32, 4, 16, 0}};
  for (u32 r = 0; r < ResolutionCount; ++r) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << ResolutionWidths[r] << " x " << c.bits);
      StartScreen(ResolutionWidths[r], ResolutionHeights[r], PixelMode32);  // a stale guess
      ASSERT_EQ(SetVideoMode(ResolutionWidths[r], ResolutionHeights[r], c.bits), 1);
      EXPECT_EQ(Screen.width, ResolutionWidths[r]);
      EXPECT_EQ(Screen.pixelMode, c.mode);
      EXPECT_EQ(Screen.bytesPerPixel, c.bytes);
      EXPECT_EQ(Screen.pitch, ResolutionWidths[r] * c.bytes);
      EXPECT_EQ(Screen.redShift, c.redShift);
      EXPECT_EQ(Screen.greenLoss, c.greenLoss);
      EXPECT_EQ(FlipRingSize, 2u);
      EXPECT_EQ(platform::GetDisplayPixelMode(), c.mode);
    }
  }
  EXPECT_EQ(SetVideoMode(1280, 1024, 32), 0);  // not one of the fifteen, at 32 nor at 24 bits
}

namespace {
u32 RefusedBits = 0;
i32 DisplayWithoutSomeDepth(u32 width, u32 height, u32 bitCount) {
  return bitCount == RefusedBits ? 0 : platform::SetDisplayMode(width, height, bitCount);
}
}  // namespace

TEST_F(Display, ThirtyTwoAndTwentyFourBitsStandInForEachOther) {
  OpenWindowAndDevice();
  DisplayModeSetter = DisplayWithoutSomeDepth;
  struct Case {
    u32 refused, requested, pixelMode;
    i32 result;
  };
  const Case cases[] = {
      {32, 32, PixelMode24, 1},
      {24, 24, PixelMode32, 1},
      {16, 16, 0, 0},  // no stand-in for 16 bits
      {8, 8, 0, 0},
  };
  for (const Case& c : cases) {
    RefusedBits = c.refused;
    StartScreen(640, 480, PixelMode32);
    EXPECT_EQ(SetVideoMode(640, 480, c.requested), c.result) << c.requested;
    if (c.result) {
      EXPECT_EQ(Screen.pixelMode, c.pixelMode) << c.requested;
      EXPECT_EQ(Screen.pitch, 640 * BytesPerPixelOfMode(c.pixelMode)) << c.requested;
    }
  }
  DisplayModeSetter = platform::SetDisplayMode;
}

TEST_F(Display, ModeFailuresGoToTheTraceHook) {
  OpenWindowAndDevice();
  struct Case {
    u32 pixelMode;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {PixelMode32, {"DDSetMode Fail 1"}},
      {PixelMode24, {"DDSetMode Fail 2"}},
      {PixelMode555, {"DDSetMode 15 bit Fail 3_1/15", "DDSetMode Fail 3_1/16"}},
      {PixelMode565, {"DDSetMode Fail 3/16"}},
      {PixelMode8, {"DDSetMode Fail 4"}},
  };
  for (const Case& c : cases) {
    Traced.clear();
    EXPECT_EQ(SetVideoModeForPixelMode(1280, 1024, c.pixelMode), 0) << c.pixelMode;
    EXPECT_EQ(Traced, c.texts) << c.pixelMode;
    Traced.clear();
    EXPECT_EQ(SetVideoModeForPixelMode(800, 600, c.pixelMode), 1) << c.pixelMode;
    EXPECT_TRUE(Traced.empty()) << c.pixelMode;
  }
  // Any other pixel mode sets nothing and succeeds.
  EXPECT_EQ(SetVideoModeForPixelMode(1280, 1024, 7), 1);
  EXPECT_TRUE(Traced.empty());

  // A display without the 15-bit mode: start-up's 15-bit choice ends in 16 bits.
  DisplayModeSetter = DisplayWithoutSomeDepth;
  RefusedBits = 15;
  EXPECT_EQ(SetVideoModeForPixelMode(800, 600, PixelMode555), 1);
  EXPECT_EQ(Traced, std::vector<std::string>{"DDSetMode 15 bit Fail 3_1/15"});
  EXPECT_EQ(Screen.pixelMode, static_cast<u32>(PixelMode565));
  DisplayModeSetter = platform::SetDisplayMode;
}

TEST_F(Display, EightBitModeStartsWithRampsAndTakesTheGamePalette) {
  OpenWindowAndDevice();
  StartScreen(640, 480, PixelMode8);
  ASSERT_EQ(SetVideoMode(640, 480, 8), 1);
  platform::PaletteEntry p[256];
  ASSERT_EQ(platform::GetPaletteEntries(0, 256, p), 1);
  EXPECT_EQ(p[10].red, 0);
  EXPECT_EQ(p[10 + 63].red, 255);
  EXPECT_EQ(p[74 + 32].green, 32 * 255 / 63);
  EXPECT_EQ(p[74 + 32].red, 0);
  EXPECT_EQ(p[138 + 1].blue, 4);
  EXPECT_EQ(p[202].red + p[202].green + p[202].blue, 0);
  const platform::PaletteEntry white = p[255];

  for (u32 i = 0; i < PaletteBytes; ++i) GamePalette[i] = static_cast<u8>(i * 5 + 1);
  // Something on the screen first: the clear-first path must blank it.
  u8* pixels = nullptr;
  u32 pitch = 0;
  ASSERT_EQ(platform::LockBackBuffer(&pixels, &pitch), 1);
  std::memset(pixels, 255, static_cast<std::size_t>(pitch) * 480);
  platform::UnlockBackBuffer();
  platform::FlipBuffers();
  EXPECT_EQ(PresentedAt(5, 5), (static_cast<u32>(white.red) << 16) | (white.green << 8) | white.blue);
  ApplyGamePalette(1);
  EXPECT_EQ(PresentedAt(5, 5), 0u);  // entry 0, black
  ASSERT_EQ(platform::GetPaletteEntries(0, 256, p), 1);
  for (u32 i = FirstGameColour; i <= LastGameColour; ++i) {
    EXPECT_EQ(p[i].red, GamePalette[i * 3]) << i;
    EXPECT_EQ(p[i].blue, GamePalette[i * 3 + 2]) << i;
  }
  EXPECT_EQ(p[255].red, white.red);  // the display's own entries stay
}

// A failed lock on the clear-first path changes nothing (no black frame, no colours); the
// colours come with the next call without clearing, as the first idle turn makes.
TEST_F(Display, AFailedLockLeavesThePaletteUntilTheNextCall) {
  OpenWindowAndDevice();
  StartScreen(800, 600, PixelMode8);
  ASSERT_EQ(SetVideoMode(800, 600, 8), 1);
  platform::PaletteEntry before[256];
  ASSERT_EQ(platform::GetPaletteEntries(0, 256, before), 1);
  for (u32 i = 0; i < PaletteBytes; ++i) GamePalette[i] = static_cast<u8>(255 - i % 256);
  platform::null::LoseDisplay();
  const u32 presents = platform::null::PresentCount();
  ApplyGamePalette(1);
  EXPECT_EQ(platform::null::PresentCount(), presents);
  platform::PaletteEntry p[256];
  ASSERT_EQ(platform::GetPaletteEntries(0, 256, p), 1);
  for (u32 i = 0; i < 256; ++i) {
    EXPECT_EQ(p[i].red, before[i].red) << i;
    EXPECT_EQ(p[i].blue, before[i].blue) << i;
  }
  for (u32 i = FirstGameColour; i <= LastGameColour; ++i) EXPECT_EQ(DisplayPaletteEntries[i].red, before[i].red) << i;
  ApplyGamePalette(0);
  ASSERT_EQ(platform::GetPaletteEntries(0, 256, p), 1);
  EXPECT_EQ(p[100].red, GamePalette[300]);
  EXPECT_EQ(p[245].blue, GamePalette[245 * 3 + 2]);
}

TEST_F(Display, NoPaletteOutsideTheEightBitMode) {
  OpenWindowAndDevice();
  StartScreen(640, 480, PixelMode565);
  ASSERT_EQ(SetVideoMode(640, 480, 16), 1);
  const u32 presents = platform::null::PresentCount();
  ApplyGamePalette(1);
  EXPECT_EQ(platform::null::PresentCount(), presents);  // no clearing flip either
}

TEST_F(Display, SnapshotIsTheLastFrameWhileInUse) {
  OpenWindowAndDevice();
  StartScreen(640, 480, PixelMode32);
  ASSERT_EQ(SetVideoMode(640, 480, 32), 1);
  u8* pixels = nullptr;
  u32 pitch = 0;
  ASSERT_EQ(platform::LockBackBuffer(&pixels, &pitch), 1);
  for (u32 y = 0; y < 480; ++y) {
    for (u32 x = 0; x < 640; ++x) {
      const u32 v = (x << 12) ^ y;
      std::memcpy(pixels + y * pitch + x * 4, &v, 4);
    }
  }
  platform::UnlockBackBuffer();
  platform::FlipBuffers();
  FullRedrawCountdown = 0;
  SetGdiSnapshot(1);
  EXPECT_EQ(FullRedrawCountdown, 3);
  ASSERT_NE(GdiSnapshot.pixels, nullptr);
  EXPECT_EQ(GdiSnapshot.useCount, 1);
  EXPECT_EQ(GdiSnapshot.pixels[7 * 640 + 9], ((9u << 12) ^ 7u) & 0xFFFFFFu);
  SetGdiSnapshot(1);  // a nested dialog: the copy is taken again, the count goes up
  EXPECT_EQ(GdiSnapshot.useCount, 2);
  FullRedrawCountdown = 0;
  SetGdiSnapshot(0);
  EXPECT_EQ(FullRedrawCountdown, 3);
  EXPECT_EQ(GdiSnapshot.useCount, 1);
  EXPECT_NE(GdiSnapshot.pixels, nullptr);
  SetGdiSnapshot(0);
  EXPECT_EQ(GdiSnapshot.useCount, 0);
  EXPECT_EQ(GdiSnapshot.pixels, nullptr);
  SetGdiSnapshot(0);
  EXPECT_EQ(GdiSnapshot.useCount, 0);
}

TEST_F(Display, GdiObjectsByDepth) {
  OpenWindowAndDevice();
  StartScreen(640, 480, PixelMode8);
  ASSERT_EQ(SetVideoMode(640, 480, 8), 1);
  for (u32 i = 0; i < PaletteBytes; ++i) GamePalette[i] = static_cast<u8>(i * 3);
  EXPECT_EQ(CreateGdiDisplayObjects(), 1);
  EXPECT_EQ(FileColourTables, 0u);
  EXPECT_EQ(GdiPalette.created, 1u);
  EXPECT_EQ(GdiPalette.entryCount, 256u);
  platform::PaletteEntry system[256];
  platform::GetPaletteEntries(0, 256, system);
  EXPECT_EQ(GdiPalette.entries[3].red, system[3].red);
  EXPECT_EQ(GdiPalette.entries[250].green, system[250].green);
  EXPECT_EQ(GdiPalette.entries[10].red, GamePalette[30]);
  EXPECT_EQ(GdiPalette.entries[10].flags, PaletteNoCollapse);
  DeleteGdiDisplayObjects();
  EXPECT_EQ(GdiPalette.created, 0u);

  StartScreen(640, 480, PixelMode24);
  ASSERT_EQ(SetVideoMode(640, 480, 24), 1);
  EXPECT_EQ(CreateGdiDisplayObjects(), 1);
  EXPECT_EQ(FileColourTables, 1u);
  EXPECT_EQ(GdiPalette.created, 0u);
}

TEST_F(Display, ShutdownTwiceAndNothingAfterwards) {
  OpenWindowAndDevice();
  ASSERT_EQ(SetVideoMode(1024, 768, 16), 1);
  ShutdownDirectDraw();
  ShutdownDirectDraw();
  EXPECT_EQ(SetVideoMode(1024, 768, 16), 0);
  u8* pixels = nullptr;
  u32 pitch = 0;
  EXPECT_EQ(platform::LockBackBuffer(&pixels, &pitch), 0);
}
