#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Display.h"
#include "platform/Letterbox.h"
#include "platform/PixelConversion.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"

using namespace platform;

namespace {

LResult Quiet(WindowHandle, u32, WParam, LParam) { return 0; }

// One pixel in the mode's own bytes and the 32-bit colour it must show as, worked out by
// hand: 5-bit channels widen as v * 8 + v / 4, 6-bit ones as v * 4 + v / 16.
struct Golden {
  const char* name;
  u32 pixelMode;
  u8 bytes[4];
  u32 shown;
};

const Golden Goldens[] = {
    {"555 white", Pixel555, {0xFF, 0x7F}, 0xFFFFFF},
    {"555 red", Pixel555, {0x00, 0x7C}, 0xFF0000},
    {"555 green", Pixel555, {0xE0, 0x03}, 0x00FF00},
    {"555 blue", Pixel555, {0x1F, 0x00}, 0x0000FF},
    {"555 mid grey 16,16,16", Pixel555, {0x10, 0x42}, 0x848484},
    {"555 top bit ignored", Pixel555, {0x00, 0x80}, 0x000000},
    {"565 white", Pixel565, {0xFF, 0xFF}, 0xFFFFFF},
    {"565 red", Pixel565, {0x00, 0xF8}, 0xFF0000},
    {"565 green", Pixel565, {0xE0, 0x07}, 0x00FF00},
    {"565 blue", Pixel565, {0x1F, 0x00}, 0x0000FF},
    {"565 16,32,16", Pixel565, {0x10, 0x84}, 0x848284},
    {"565 1,1,1", Pixel565, {0x21, 0x08}, 0x080408},
    {"24-bit bytes are B,G,R", PixelBgr24, {0x11, 0x22, 0x33}, 0x332211},
    {"32-bit top byte ignored", PixelXrgb32, {0x33, 0x22, 0x11, 0xAB}, 0x112233},
};

TEST(PixelConversion, GoldenPixels) {
  for (const Golden& g : Goldens) {
    u32 out = 0xDEADBEEF;
    ASSERT_EQ(ConvertToXrgb32(g.pixelMode, g.bytes, 4, 1, 1, nullptr, &out, 1), 1) << g.name;
    EXPECT_EQ(out, g.shown) << g.name;
  }
}

TEST(PixelConversion, IndexedThroughThePaletteAndUnknownModesRefused) {
  PaletteEntry palette[256] = {};
  palette[7] = PaletteEntry{0x12, 0x34, 0x56, 0};
  palette[200] = PaletteEntry{255, 0, 128, 0};
  u32 lookup[256];
  BuildPaletteLookup(palette, lookup);
  const u8 src[3] = {7, 200, 0};
  u32 out[3] = {};
  ASSERT_EQ(ConvertToXrgb32(PixelIndexed8, src, 3, 3, 1, lookup, out, 3), 1);
  EXPECT_EQ(out[0], 0x123456u);
  EXPECT_EQ(out[1], 0xFF0080u);
  EXPECT_EQ(out[2], 0u);
  EXPECT_EQ(ConvertToXrgb32(PixelIndexed8, src, 3, 3, 1, nullptr, out, 3), 0);
  EXPECT_EQ(ConvertToXrgb32(5, src, 3, 1, 1, lookup, out, 1), 0);
}

TEST(PixelConversion, WrittenPixelsOfFullChannelsShowExactly) {
  struct Colour {
    u8 r, g, b;
  };
  const Colour colours[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {255, 255, 0}};
  for (u32 mode = Pixel555; mode <= PixelXrgb32; ++mode) {
    for (const Colour& c : colours) {
      u8 bytes[4] = {};
      WriteRgbPixel(mode, c.r, c.g, c.b, bytes);
      u32 out = 0;
      ConvertToXrgb32(mode, bytes, 4, 1, 1, nullptr, &out, 1);
      EXPECT_EQ(out, (u32{c.r} << 16) | (u32{c.g} << 8) | c.b) << "mode " << mode;
    }
  }
}

TEST(Letterbox, PictureKeepsItsAspectAndIsCentred) {
  struct Case {
    const char* name;
    u32 mw, mh, ww, wh;
    ScreenRect expected;
  };
  const Case cases[] = {
      {"same size", 640, 480, 640, 480, {0, 0, 640, 480}},
      {"wider window: bars left and right", 1024, 768, 1920, 1080, {240, 0, 1440, 1080}},
      {"taller window: bars above and below", 640, 480, 1280, 1024, {0, 32, 1280, 960}},
      {"odd sizes round", 800, 600, 1366, 768, {171, 0, 1024, 768}},
      {"smaller window", 1024, 768, 320, 200, {26, 0, 267, 200}},
  };
  for (const Case& c : cases) {
    const ScreenRect r = ComputeLetterbox(c.mw, c.mh, c.ww, c.wh);
    EXPECT_EQ(r.x, c.expected.x) << c.name;
    EXPECT_EQ(r.y, c.expected.y) << c.name;
    EXPECT_EQ(r.width, c.expected.width) << c.name;
    EXPECT_EQ(r.height, c.expected.height) << c.name;
  }
}

TEST(Letterbox, EveryModePixelMapsBackToItself) {
  const ScreenRect r = ComputeLetterbox(640, 480, 1920, 1080);
  for (i32 x = 0; x < 640; ++x) {
    i32 wx = 0;
    i32 wy = 0;
    ModeToWindow(r, 640, 480, x, x % 480, &wx, &wy);
    i32 mx = -1;
    i32 my = -1;
    WindowToMode(r, 640, 480, wx, wy, &mx, &my);
    ASSERT_EQ(mx, x);
    ASSERT_EQ(my, x % 480);
  }
  i32 mx = -1;
  i32 my = -1;
  WindowToMode(r, 640, 480, 10, 5000, &mx, &my);  // in the left bar, below the window
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 479);
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    null::Install();
    ASSERT_NE(CreateMainWindow(nullptr, "display", 640, 480, Quiet), 0u);
  }
};

TEST_F(Display, OffersAllFifteenModesWith15BitReportedAs16) {
  DisplayModeInfo modes[20];
  ASSERT_EQ(ListDisplayModes(modes, 20), 15u);
  u32 seen555 = 0;
  for (u32 i = 0; i < 15; ++i) {
    const DisplayModeInfo& m = modes[i];
    EXPECT_TRUE((m.width == 640 && m.height == 480) || (m.width == 800 && m.height == 600) ||
                (m.width == 1024 && m.height == 768));
    EXPECT_NE(m.bitCount, 15u);
    if (m.bitCount == 16 && m.redMask == 0x7C00) {
      ++seen555;
      EXPECT_EQ(m.greenMask, 0x03E0u);
      EXPECT_EQ(m.blueMask, 0x001Fu);
    }
    if (m.bitCount == 16 && m.redMask == 0xF800) {
      EXPECT_EQ(m.greenMask, 0x07E0u);
    }
    if (m.bitCount == 8) {
      EXPECT_EQ(m.redMask | m.greenMask | m.blueMask, 0u);
    }
  }
  EXPECT_EQ(seen555, 3u);
  EXPECT_EQ(ListDisplayModes(nullptr, 0), 15u);
}

TEST_F(Display, RefusesOtherModes) {
  EXPECT_EQ(SetDisplayMode(640, 400, 16), 0);
  EXPECT_EQ(SetDisplayMode(640, 480, 12), 0);
  EXPECT_EQ(SetDisplayMode(1024, 600, 32), 0);
  u8* pixels = nullptr;
  u32 pitch = 0;
  EXPECT_EQ(LockBackBuffer(&pixels, &pitch), 0);
  EXPECT_EQ(FlipBuffers(), 0);
}

// Each of the 15 modes: a pattern drawn through the pitch the lock gives, flipped and
// presented, shows exactly the expected 32-bit colours.
TEST_F(Display, EveryModeRoundTripsAPatternThroughLockFlipAndPresent) {
  struct Size {
    u32 w, h;
  };
  const Size sizes[] = {{640, 480}, {800, 600}, {1024, 768}};
  const u32 bits[] = {8, 15, 16, 24, 32};
  // Colours that every mode holds exactly (full or empty channels).
  const u32 colours[8] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
  for (const Size& s : sizes) {
    for (u32 bi = 0; bi < 5; ++bi) {
      const u32 b = bits[bi];
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << "x" << b);
      ASSERT_EQ(SetDisplayMode(s.w, s.h, b), 1);
      DisplayModeInfo format{};
      ASSERT_EQ(GetDisplayFormat(&format), 1);
      EXPECT_EQ(format.width, s.w);
      const u32 mode = GetDisplayPixelMode();
      EXPECT_EQ(mode, bi);  // 8, 15, 16, 24, 32 bits are pixel modes 0..4
      EXPECT_EQ(format.bitCount, b == 15 ? 16u : b);
      const u32 bpp = BytesPerPixelOf(mode);
      if (mode == PixelIndexed8) {
        PaletteEntry entries[8];
        for (u32 i = 0; i < 8; ++i) {
          entries[i] = PaletteEntry{static_cast<u8>(colours[i] >> 16), static_cast<u8>(colours[i] >> 8),
                                    static_cast<u8>(colours[i]), 0};
        }
        ASSERT_EQ(SetPaletteEntries(100, 8, entries), 1);
      }
      u8* pixels = nullptr;
      u32 pitch = 0;
      ASSERT_EQ(LockBackBuffer(&pixels, &pitch), 1);
      EXPECT_EQ(pitch, s.w * bpp + null::PitchPadding);  // the padding shows pitch mistakes
      for (u32 y = 0; y < s.h; ++y) {
        for (u32 x = 0; x < s.w; ++x) {
          const u32 k = (x * 7 + y * 3) % 8;
          u8* p = pixels + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bpp;
          if (mode == PixelIndexed8) {
            *p = static_cast<u8>(100 + k);
          } else {
            WriteRgbPixel(mode, static_cast<u8>(colours[k] >> 16), static_cast<u8>(colours[k] >> 8),
                          static_cast<u8>(colours[k]), p);
          }
        }
      }
      ASSERT_EQ(UnlockBackBuffer(), 1);
      const u32 before = null::PresentCount();
      ASSERT_EQ(FlipBuffers(), 1);
      EXPECT_EQ(null::PresentCount(), before + 1);
      u32 w = 0;
      u32 h = 0;
      const u32* shown = null::LastFrame(&w, &h);
      ASSERT_NE(shown, nullptr);
      ASSERT_EQ(w, s.w);
      ASSERT_EQ(h, s.h);
      u32 wrong = 0;
      for (u32 y = 0; y < s.h; ++y) {
        for (u32 x = 0; x < s.w; ++x) wrong += shown[y * s.w + x] != colours[(x * 7 + y * 3) % 8];
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

TEST_F(Display, FlipSwapsTheTwoBuffers) {
  ASSERT_EQ(SetDisplayMode(640, 480, 32), 1);
  auto fill = [](u32 colour) {
    u8* pixels = nullptr;
    u32 pitch = 0;
    EXPECT_EQ(LockBackBuffer(&pixels, &pitch), 1);
    for (u32 y = 0; y < 480; ++y) {
      for (u32 x = 0; x < 640; ++x) std::memcpy(pixels + y * pitch + x * 4, &colour, 4);
    }
    UnlockBackBuffer();
  };
  auto backBufferCorner = [] {
    u8* pixels = nullptr;
    u32 pitch = 0;
    EXPECT_EQ(LockBackBuffer(&pixels, &pitch), 1);
    u32 v = 0;
    std::memcpy(&v, pixels + 479 * pitch + 639 * 4, 4);
    UnlockBackBuffer();
    return v;
  };
  fill(0x00AA0000);
  FlipBuffers();
  EXPECT_EQ(null::LastFrame(nullptr, nullptr)[0], 0xAA0000u);
  EXPECT_EQ(backBufferCorner(), 0u);  // the first front buffer, still cleared
  fill(0x0000BB00);
  FlipBuffers();
  EXPECT_EQ(null::LastFrame(nullptr, nullptr)[0], 0x00BB00u);
  EXPECT_EQ(backBufferCorner(), 0xAA0000u);  // what was shown before
}

TEST_F(Display, FlipsArePacedToTheRefreshWhenPresentingDoesNotWait) {
  struct Case {
    const char* what;
    u32 hz;             // the pacing rate, 0 none
    u32 presentCostMs;  // how long each present holds the caller
    f64 workMs;         // the game's own time per frame
    f64 msFor60Flips;   // the clock from the first flip to the 61st
  };
  const Case cases[] = {
      {"60 Hz, frames that cost nothing", 60, 0, 0.0, 1000.0},
      {"60 Hz, frames of 5 ms", 60, 0, 5.0, 1000.0},
      {"30 Hz", 30, 0, 0.0, 2000.0},
      {"frames slower than the refresh are not held back", 60, 0, 20.0, 1200.0},
      {"a present that waits for the refresh paces by itself", 60, 16, 0.0, 960.0},
      {"a slow present that does not wait (drawn in software)", 60, 6, 3.0, 1000.0},
      {"no pacing", 0, 0, 2.0, 120.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    null::Install();
    ASSERT_NE(CreateMainWindow(nullptr, "test", 640, 480, Quiet), 0u);
    ASSERT_EQ(SetDisplayMode(640, 480, 32), 1);
    null::SetPresentPacingHz(c.hz);
    null::SetPresentCostMs(c.presentCostMs);
    ASSERT_EQ(FlipBuffers(), 1);
    const f64 first = null::TimeMs() - c.presentCostMs;  // when the first present began
    for (int i = 0; i < 60; ++i) {
      null::AdvanceTimeMs(c.workMs);
      ASSERT_EQ(FlipBuffers(), 1);
    }
    const f64 last = null::TimeMs() - c.presentCostMs;
    EXPECT_NEAR(last - first, c.msFor60Flips, 1.0);
  }
}

TEST_F(Display, LockIsExclusiveAndALostDisplayNeedsRestoring) {
  ASSERT_EQ(SetDisplayMode(800, 600, 16), 1);
  u8* pixels = nullptr;
  u32 pitch = 0;
  ASSERT_EQ(LockBackBuffer(&pixels, &pitch), 1);
  EXPECT_EQ(LockBackBuffer(&pixels, &pitch), 0);
  EXPECT_EQ(FlipBuffers(), 0);
  EXPECT_EQ(UnlockBackBuffer(), 1);
  EXPECT_EQ(UnlockBackBuffer(), 0);

  null::LoseDisplay();
  EXPECT_EQ(IsDisplayLost(), 1u);
  EXPECT_EQ(LockBackBuffer(&pixels, &pitch), 0);
  EXPECT_EQ(FlipBuffers(), 0);
  ASSERT_EQ(RestoreDisplay(), 1);
  EXPECT_EQ(IsDisplayLost(), 0u);
  ASSERT_EQ(LockBackBuffer(&pixels, &pitch), 1);
  EXPECT_NE(pixels[0], 0);  // the contents are gone: the picture must be drawn again
  UnlockBackBuffer();
}

TEST_F(Display, PaletteChangeRepresentsTheLastFrameAndKeepsTheFixedEntries) {
  ASSERT_EQ(SetDisplayMode(640, 480, 8), 1);
  EXPECT_EQ(DisplayHasPalette(), 1u);
  u8* pixels = nullptr;
  u32 pitch = 0;
  ASSERT_EQ(LockBackBuffer(&pixels, &pitch), 1);
  for (u32 y = 0; y < 480; ++y) {
    std::memset(pixels + y * pitch, 20, 320);
    std::memset(pixels + y * pitch + 320, 255, 320);
  }
  UnlockBackBuffer();
  ASSERT_EQ(FlipBuffers(), 1);
  const u32* frame = null::LastFrame(nullptr, nullptr);
  EXPECT_EQ(frame[0], 0u);
  EXPECT_EQ(frame[639], 0xFFFFFFu);

  std::vector<PaletteEntry> green(256, PaletteEntry{0, 255, 0, 0});
  const u32 presents = null::PresentCount();
  ASSERT_EQ(SetPaletteEntries(0, 256, green.data()), 1);
  EXPECT_EQ(null::PresentCount(), presents + 1);  // shown again at once, without a flip
  frame = null::LastFrame(nullptr, nullptr);
  EXPECT_EQ(frame[0], 0x00FF00u);
  EXPECT_EQ(frame[639], 0xFFFFFFu);  // entry 255 is the display's own white

  PaletteEntry all[256];
  ASSERT_EQ(GetPaletteEntries(0, 256, all), 1);
  for (u32 i = 0; i < 256; ++i) {
    const bool fixed = i < 10 || i > 245;
    if (!fixed) {
      EXPECT_EQ(all[i].green, 255) << i;
    }
  }
  EXPECT_EQ(all[0].red | all[0].green | all[0].blue, 0);
  EXPECT_EQ(all[9].green, 202);
  EXPECT_EQ(all[246].red, 255);
  EXPECT_EQ(GetPaletteEntries(250, 7, all), 0);
  EXPECT_EQ(SetPaletteEntries(255, 2, all), 0);

  std::vector<u32> copy(640 * 480);
  ASSERT_EQ(CopyPresentedFrame(copy.data(), 640), 1);
  EXPECT_EQ(std::memcmp(copy.data(), frame, copy.size() * 4), 0);
}

TEST_F(Display, NoPaletteOutsideThe8BitModeAndNothingToCopyBeforeAPresent) {
  ASSERT_EQ(SetDisplayMode(1024, 768, 24), 1);
  EXPECT_EQ(DisplayHasPalette(), 0u);
  PaletteEntry e{1, 2, 3, 0};
  EXPECT_EQ(SetPaletteEntries(50, 1, &e), 0);
  std::vector<u32> copy(1024 * 768);
  EXPECT_EQ(CopyPresentedFrame(copy.data(), 1024), 0);
  EXPECT_EQ(null::PresentCount(), 0u);
  null::Expose();  // nothing shown yet: nothing to show again
  EXPECT_EQ(null::PresentCount(), 0u);
  FlipBuffers();
  null::Expose();
  EXPECT_EQ(null::PresentCount(), 2u);
}

}  // namespace
