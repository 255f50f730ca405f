/*
 * Checks how a list of reported display modes becomes a choice of video mode, and how the pixel
 * layout of a mode is worked out. ScanDisplayModeList fills the global ModeAvailable flags and the
 * choosing functions answer for the list scanned last, so each test scans its own list before it
 * asks. Choices come back through pointers, with 1 or 0 as the result. The ScreenFormat tests
 * share no such state: they fill a local ScreenFormat and compare its fields.
 */
#include "graphics/DisplayDevice.h"
#include "graphics/ScreenFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr u32 R555 = 0x7C00, G555 = 0x3E0, B555 = 0x1F;
constexpr u32 R565 = 0xF800, G565 = 0x7E0, B565 = 0x1F;

// Builds a 4:3 mode from a width and a nominal depth, for example 800 gives 600. Depth 15 comes
// back with a bit count of 16, so only its 5-5-5 masks tell it from real 16-bit.
DisplayModeInfo Mode(u32 width, u32 bits) {
  switch (bits) {
    case 15: return {width, width * 3 / 4, 16, R555, G555, B555};  // as displays report 555
    case 16: return {width, width * 3 / 4, 16, R565, G565, B565};
    case 24:
    case 32: return {width, width * 3 / 4, bits, 0xFF0000, 0xFF00, 0xFF};
    default: return {width, width * 3 / 4, bits, 0, 0, 0};
  }
}

std::vector<DisplayModeInfo> AllFifteen() {
  std::vector<DisplayModeInfo> modes;
  for (u32 w : {640u, 800u, 1024u}) {
    for (u32 b : {8u, 15u, 16u, 24u, 32u}) modes.push_back(Mode(w, b));
  }
  return modes;
}
}  // namespace

TEST(DisplayModes, ReportedModesSetTheirFlags) {
  ScanDisplayModeList(nullptr, 0);
  const DisplayModeInfo reported[] = {
      Mode(640, 15),                           // 16 bits with 5-5-5 masks: the 15-bit flag
      Mode(800, 16),                           // 5-6-5: the 16-bit flag
      {1024, 400, 32, 0xFF0000, 0xFF00, 0xFF}, // the height is not looked at
      {1280, 1024, 32, 0xFF0000, 0xFF00, 0xFF}, // not one of the three widths
      {640, 480, 12, 0xF00, 0xF0, 0xF},        // not one of the five depths
  };
  ScanDisplayModeList(reported, 5);
  // A flag's index is resolution * 5 + depth. The 1024x400 mode counts because the width alone
  // picks the resolution, while the last two entries must leave no flag behind.
  u32 expected[15] = {};
  expected[0 * 5 + PixelMode555] = 1;
  expected[1 * 5 + PixelMode565] = 1;
  expected[2 * 5 + PixelMode32] = 1;
  for (int i = 0; i < 15; ++i) EXPECT_EQ(ModeAvailable[i], expected[i]) << "flag " << i;

  // A new scan starts from nothing.
  const DisplayModeInfo one[] = {Mode(640, 8)};
  ScanDisplayModeList(one, 1);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(ModeAvailable[i], i == 0 ? 1u : 0u) << "flag " << i;
}

TEST(DisplayModes, ValidateVideoModeOverFakeDisplays) {
  struct Case {
    const char* name;
    std::vector<DisplayModeInfo> modes;
    u32 resolution, depth;  // saved
    i32 result;
    u32 wantResolution, wantDepth;
  };
  // The rows pin the order of fallbacks. A resolution without modes drops step by step towards
  // 640. There a missing depth is swapped for its partner (15 with 16, 24 with 32), and failing
  // that the first offered of 8, 16, 15, 32, 24 is taken. If 640 has nothing either, the default
  // choice may go up again, as from 640 to 1024. With no mode at all the result is 0 and the pair
  // becomes 640 with 8 bits.
  const Case cases[] = {
      {"available pair unchanged", AllFifteen(), 1, PixelMode24, 1, 1, PixelMode24},
      {"out-of-range values clamp to 1024x768 32-bit", AllFifteen(), 7, 9, 1, 2, PixelMode32},
      {"only 800x600/16: 1024/32 drops to 800 then 16-bit", {Mode(800, 16)}, 2, PixelMode32, 1, 1, PixelMode565},
      {"16 requested, 15 offered (555 reported as 16 bits)", {Mode(640, 15), Mode(640, 32)}, 0, PixelMode565, 1, 0,
       PixelMode555},
      {"15 requested, 16 offered", {Mode(640, 16), Mode(640, 8)}, 0, PixelMode555, 1, 0, PixelMode565},
      {"32 requested, 24 offered", {Mode(1024, 24), Mode(1024, 8)}, 2, PixelMode32, 1, 2, PixelMode24},
      {"24 requested, 32 offered", {Mode(1024, 32), Mode(1024, 8)}, 2, PixelMode24, 1, 2, PixelMode32},
      {"no swap: first of 8, 16, 15, 32, 24", {Mode(800, 24), Mode(800, 15), Mode(800, 16)}, 1, PixelMode8, 1, 1,
       PixelMode565},
      {"no swap, only true colour: 32 before 24", {Mode(800, 24), Mode(800, 32)}, 1, PixelMode555, 1, 1, PixelMode32},
      {"resolution falls 2, 1, 0", {Mode(640, 32)}, 2, PixelMode565, 1, 0, PixelMode32},
      {"resolution falls 1 to 0", {Mode(640, 24)}, 1, PixelMode8, 1, 0, PixelMode24},
      {"nothing at 640: the default mode", {Mode(1024, 16), Mode(800, 32)}, 0, PixelMode8, 1, 2, PixelMode565},
      {"default prefers 8 bits over resolution", {Mode(640, 16), Mode(1024, 8)}, 0, PixelMode32, 1, 0, PixelMode565},
      {"default order with nothing at 800 or 640", {Mode(1024, 15), Mode(1024, 24)}, 2, PixelMode8, 1, 2,
       PixelMode555},
      {"no mode at all", {}, 2, PixelMode32, 0, 0, PixelMode8},
  };
  for (const Case& c : cases) {
    // An empty case passes a count of 0, which must also wipe the flags left by the case before
    // it.
    ScanDisplayModeList(c.modes.data(), static_cast<i32>(c.modes.size()));
    // ValidateVideoMode overwrites the pair it is given, so it works on copies and the table stays
    // as written.
    u32 resolution = c.resolution, depth = c.depth;
    EXPECT_EQ(ValidateVideoMode(&resolution, &depth), c.result) << c.name;
    EXPECT_EQ(resolution, c.wantResolution) << c.name;
    EXPECT_EQ(depth, c.wantDepth) << c.name;
  }
}

TEST(DisplayModes, PickDefaultAndNearest) {
  ScanDisplayModeList(nullptr, 0);
  // 9 is outside both ranges, so a write by the failing call would show.
  u32 resolution = 9, depth = 9;
  EXPECT_EQ(PickDefaultVideoMode(&resolution, &depth), 0);
  EXPECT_EQ(resolution, 9u);  // nothing chosen, nothing written

  const DisplayModeInfo modes[] = {Mode(800, 24), Mode(1024, 16)};
  ScanDisplayModeList(modes, 2);
  EXPECT_EQ(PickDefaultVideoMode(&resolution, &depth), 1);
  EXPECT_EQ(resolution, 2u);
  EXPECT_EQ(depth, static_cast<u32>(PixelMode565));

  // A resolution outside 0..2 goes straight to the default choice.
  resolution = 5;
  depth = PixelMode32;
  // The 24-bit mode at 800 would be the partner of 32, yet 1024 with 16 bits comes back: for
  // resolution 5 no search by depth takes place.
  EXPECT_EQ(PickNearestDepth(&resolution, &depth), 1);
  EXPECT_EQ(resolution, 2u);
  EXPECT_EQ(depth, static_cast<u32>(PixelMode565));
}

TEST(DisplayModes, DepthForColourClass) {
  struct Case {
    const char* name;
    std::vector<DisplayModeInfo> modes;
    u32 resolution, colourClass;
    i32 result;
    u32 depth;
  };
  // Class 0 takes 8 bits only, class 1 takes 16 before 15, and class 2 takes 32 before 24. There
  // is no falling back to another class or resolution: a 32-bit mode at 640 does not serve a
  // request at 1024.
  const Case cases[] = {
      {"256 colours", {Mode(640, 8)}, 0, 0, 1, PixelMode8},
      {"256 colours not offered", {Mode(640, 16)}, 0, 0, 0, PixelMode8},
      {"high colour with 15 and 16 is 16", {Mode(800, 15), Mode(800, 16)}, 1, 1, 1, PixelMode565},
      {"high colour with only 15", {Mode(800, 15)}, 1, 1, 1, PixelMode555},
      {"true colour with 24 and 32 is 32", {Mode(1024, 24), Mode(1024, 32)}, 2, 2, 1, PixelMode32},
      {"true colour with only 24", {Mode(1024, 24)}, 2, 2, 1, PixelMode24},
      {"true colour elsewhere only", {Mode(640, 32)}, 2, 2, 0, PixelMode8},
      {"class and resolution clamp to 2", {Mode(1024, 32)}, 8, 6, 1, PixelMode32},
  };
  for (const Case& c : cases) {
    ScanDisplayModeList(c.modes.data(), static_cast<i32>(c.modes.size()));
    // 77 is no depth at all, so the failing rows prove that PixelMode8 is written even when the
    // result is 0.
    u32 depth = 77;
    EXPECT_EQ(DepthForColourClass(c.resolution, c.colourClass, &depth), c.result) << c.name;
    EXPECT_EQ(depth, c.depth) << c.name;
  }
}

TEST(ScreenFormat, InitScreenFormatChannelsAndScale) {
  struct Case {
    u32 width, height, mode;
    u32 bytes, masks[3], shifts[3], bits[3], losses[3];
    u32 scaled;
    f64 scale;
  };
  // The design space is 1024 wide, so scale is width / 1024: 640 gives 0.625 and 800 gives
  // 0.78125. Both are exact in binary, which lets the checks compare doubles for equality. In the
  // direct-colour modes the loss is 8 minus the channel's bits, so 6 green bits lose 2.
  const Case cases[] = {
      {640, 480, PixelMode8, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0.625},
      {800, 600, PixelMode555, 2, {0x7C00, 0x3E0, 0x1F}, {10, 5, 0}, {5, 5, 5}, {3, 3, 3}, 1, 0.78125},
      {1024, 768, PixelMode565, 2, {0xF800, 0x7E0, 0x1F}, {11, 5, 0}, {5, 6, 5}, {3, 2, 3}, 0, 1.0},
      {640, 480, PixelMode24, 3, {0xFF0000, 0xFF00, 0xFF}, {16, 8, 0}, {8, 8, 8}, {0, 0, 0}, 1, 0.625},
      {1024, 768, PixelMode32, 4, {0xFF0000, 0xFF00, 0xFF}, {16, 8, 0}, {8, 8, 8}, {0, 0, 0}, 0, 1.0},
  };
  for (const Case& c : cases) {
    ScreenFormat f = {};
    f.width = c.width;
    f.height = c.height;
    f.pixelMode = c.mode;
    f.background = reinterpret_cast<u8*>(&f);  // must be cleared
    InitScreenFormat(&f);
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(f.bytesPerPixel, c.bytes);
    // The pitch carries no padding here: 640 pixels of 3 bytes make 1920, and 480 such rows make
    // 921600.
    EXPECT_EQ(f.pitch, c.width * c.bytes);
    EXPECT_EQ(f.frameSize, c.width * c.bytes * c.height);
    EXPECT_EQ(f.redMask, c.masks[0]);
    EXPECT_EQ(f.greenMask, c.masks[1]);
    EXPECT_EQ(f.blueMask, c.masks[2]);
    EXPECT_EQ(f.redShift, c.shifts[0]);
    EXPECT_EQ(f.greenShift, c.shifts[1]);
    EXPECT_EQ(f.blueShift, c.shifts[2]);
    EXPECT_EQ(f.redBits, c.bits[0]);
    EXPECT_EQ(f.greenBits, c.bits[1]);
    EXPECT_EQ(f.blueBits, c.bits[2]);
    EXPECT_EQ(f.redLoss, c.losses[0]);
    EXPECT_EQ(f.greenLoss, c.losses[1]);
    EXPECT_EQ(f.blueLoss, c.losses[2]);
    EXPECT_EQ(f.scaled, c.scaled);
    EXPECT_EQ(f.scale, c.scale);
    EXPECT_EQ(f.inverseScale, 1.0 / c.scale);
    EXPECT_EQ(f.background, nullptr);
    // The right edge of the design space lands on the right edge of the screen.
    EXPECT_EQ(static_cast<i32>(1024 * f.scale), static_cast<i32>(c.width));
  }
  // 5 is one past the last pixel mode and yields 0.
  EXPECT_EQ(BytesPerPixelOfMode(5), 0u);
}

TEST(ScreenFormat, ChannelsOfTheModeActuallySet) {
  struct Case {
    const char* name;
    u32 bitCount, r, g, b;
    u32 mode, bytes, shifts[3], losses[3];
  };
  // At 16 bits the masks decide between the 555 and 565 modes, since the bit count is the same for
  // both. Shifts follow the masks handed in, so red low and blue high give 0, 8, 16. At 8 bits the
  // given masks are dropped.
  const Case cases[] = {
      {"16 bits with 555 masks", 16, R555, G555, B555, PixelMode555, 2, {10, 5, 0}, {3, 3, 3}},
      {"16 bits with 565 masks", 16, R565, G565, B565, PixelMode565, 2, {11, 5, 0}, {3, 2, 3}},
      {"15 bits", 15, R555, G555, B555, PixelMode555, 2, {10, 5, 0}, {3, 3, 3}},
      {"24 bits", 24, 0xFF0000, 0xFF00, 0xFF, PixelMode24, 3, {16, 8, 0}, {0, 0, 0}},
      {"32 bits", 32, 0xFF0000, 0xFF00, 0xFF, PixelMode32, 4, {16, 8, 0}, {0, 0, 0}},
      {"32 bits, blue high", 32, 0xFF, 0xFF00, 0xFF0000, PixelMode32, 4, {0, 8, 16}, {0, 0, 0}},
      {"8 bits clears the channels", 8, 0xE0, 0x1C, 0x3, PixelMode8, 1, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    ScreenFormat f = {};
    f.redMask = 0x12345;  // stale values must go
    SetScreenChannels(&f, c.bitCount, c.r, c.g, c.b);
    EXPECT_EQ(f.pixelMode, c.mode) << c.name;
    EXPECT_EQ(f.bytesPerPixel, c.bytes) << c.name;
    EXPECT_EQ(f.redShift, c.shifts[0]) << c.name;
    EXPECT_EQ(f.greenShift, c.shifts[1]) << c.name;
    EXPECT_EQ(f.blueShift, c.shifts[2]) << c.name;
    EXPECT_EQ(f.redLoss, c.losses[0]) << c.name;
    EXPECT_EQ(f.greenLoss, c.losses[1]) << c.name;
    EXPECT_EQ(f.blueLoss, c.losses[2]) << c.name;
    EXPECT_EQ(f.redMask, c.mode == PixelMode8 ? 0u : c.r) << c.name;
  }
}

TEST(ScreenFormat, DitherNoiseGoldenValues) {
  // ((x ^ y) + 1) * 134775813 + 1 wrapped to 32 bits, signed remainder by 32768.
  struct Case {
    i32 x, y, noise;
  };
  // For 0, 0 the product is 134775813, and adding 1 leaves a remainder of 1030. For 0, 15 it is 16
  // * 134775813 + 1, which passes 2^31, so as a signed number it is negative and the remainder
  // keeps that sign.
  const Case cases[] = {
      {0, 0, 1030},        {1, 0, 2059},          {639, 479, 5670}, {1023, 767, 2310},
      {100, 200, 14178},   {0, 15, -16303},       // product negative as i32
      {5, 10, -16303},     // same x XOR y, same noise
      {-1, 0, 1},          // x XOR y + 1 = 0
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenDitherNoise(c.x, c.y), c.noise) << c.x << "," << c.y;
  // The low bits of a negative result are the product's low bits.
  EXPECT_EQ(ScreenDitherNoise(0, 15) & 7, 1);
}
