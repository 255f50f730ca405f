/*
 * Checks the colour conversions against tables of known results and then runs a grid of colours
 * there and back. RgbToHsv gives hues in degrees from 0 up to but not including 360, saturation
 * from 0 to 1 and value from 0 to 255.
 */
#include "core/Colour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace {

TEST(Colour, RgbToHsv) {
  struct Case {
    u8 r, g, b;
    f32 h, s, v;
  };
  // For 255, 0, 128 red is largest, so the hue is 60 * (0 - 128) / 255 = -30.118, and adding 360
  // gives 329.882.
  const Case cases[] = {
      {255, 0, 0, 0, 1, 255},     {0, 0, 255, 240, 1, 255},   {128, 128, 128, 0, 0, 128},
      {0, 255, 0, 120, 1, 255},   {255, 255, 0, 60, 1, 255},  {255, 0, 255, 300, 1, 255},
      {0, 0, 0, 0, 0, 0},         {255, 0, 128, 329.88235f, 1, 255}, {100, 50, 50, 0, 0.5f, 100},
  };
  for (const Case& c : cases) {
    const u8 rgb[3] = {c.r, c.g, c.b};
    f32 hsv[3] = {-1, -1, -1};
    RgbToHsv(hsv, rgb);
    EXPECT_NEAR(hsv[0], c.h, 1e-3) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_NEAR(hsv[1], c.s, 1e-6);
    EXPECT_EQ(hsv[2], c.v);
  }
}

TEST(Colour, HsvToRgb) {
  struct Case {
    f32 h, s, v;
    u8 r, g, b;
  };
  const Case cases[] = {
      {120, 1, 255, 0, 255, 0},
      {0, 0, 127.6f, 127, 127, 127},  // grey: the value truncated
      {0, 1, 255, 255, 0, 0},
      {60, 1, 255, 255, 255, 0},
      {240, 1, 255, 0, 0, 255},
      {300, 1, 255, 255, 0, 255},
      {30, 1, 200, 200, 100, 0},
      {360, 1, 255, 255, 0, 0},        // hues wrap round
      {420, 1, 255, 255, 255, 0},
      {-60, 1, 255, 255, 0, 255},
      {-720, 1, 255, 255, 0, 0},
      {359.99997f, 1, 255, 255, 0, 0},  // the hue that rounds to sector 6
      {std::numeric_limits<f32>::quiet_NaN(), 1, 255, 255, 0, 0},
      {0, 0, 300, 255, 255, 255},      // channels stay within a byte
      {0, 0, -4, 0, 0, 0},
      {200, 1, 1000, 0, 255, 255},
  };
  for (const Case& c : cases) {
    const f32 hsv[3] = {c.h, c.s, c.v};
    // No expected channel is 7, so an output left unwritten fails.
    u8 rgb[3] = {7, 7, 7};
    HsvToRgb(rgb, hsv);
    EXPECT_EQ(int(rgb[0]), c.r) << c.h << "," << c.s << "," << c.v;
    EXPECT_EQ(int(rgb[1]), c.g) << c.h << "," << c.s << "," << c.v;
    EXPECT_EQ(int(rgb[2]), c.b) << c.h << "," << c.s << "," << c.v;
  }
}

TEST(Colour, RoundTrip) {
  // The steps 15, 17 and 51 all divide 255, so each channel reaches both 0 and 255.
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 17) {
      for (int b = 0; b < 256; b += 51) {
        const u8 rgb[3] = {u8(r), u8(g), u8(b)};
        f32 hsv[3];
        RgbToHsv(hsv, rgb);
        ASSERT_GE(hsv[0], 0.0f);
        ASSERT_LT(hsv[0], 360.0f);
        u8 back[3] = {};
        HsvToRgb(back, hsv);
        // HsvToRgb truncates, so a channel that comes out a hair low drops by one.
        for (int k = 0; k < 3; ++k) ASSERT_LE(std::abs(back[k] - rgb[k]), 1) << r << "," << g << "," << b;
      }
    }
  }
}

}  // namespace
