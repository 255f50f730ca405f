#include "graphics/J24Sprite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>

#include "GraphicsFixtures.h"
#include "SpriteFixtures.h"
#include "core/ByteOrder.h"
#include "core/Memory.h"
#include "graphics/FrameComposition.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/ScreenImage.h"

using namespace spritetest;

namespace {

constexpr u32 kKey = 0x00FF00FFu;  // magenta marks transparent pixels in the files below

bool IsEmpty(const J24Sprite& s) {
  J24Sprite zero = {};
  return std::memcmp(&s, &zero, sizeof zero) == 0;
}

// Frames of smooth colour (JPEG keeps them close), frame k shifted by k.
struct Animation {
  i32 width;
  i32 height;
  i32 count;
  Bytes rgb;
  Bytes masks;
  Animation(i32 w, i32 h, i32 n) : width(w), height(h), count(n), rgb(static_cast<std::size_t>(w * h * n * 3)) {
    for (i32 k = 0; k < n; ++k) {
      for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x) {
          u8* p = &rgb[static_cast<std::size_t>(((k * h + y) * w + x) * 3)];
          p[0] = static_cast<u8>(40 + 4 * x + 10 * k);
          p[1] = static_cast<u8>(60 + 3 * y);
          p[2] = static_cast<u8>(120 + 2 * k);
        }
      }
    }
  }
  u8* Pixel(i32 k, i32 x, i32 y) { return &rgb[static_cast<std::size_t>(((k * height + y) * width + x) * 3)]; }
};

J24FileSource SourceOf(const Animation& a, i32 storage, i32 maskMode) {
  J24FileSource s = {};
  s.valueA = 3;
  s.valueB = 4;
  s.frameWidth = a.width;
  s.frameHeight = a.height;
  s.x = 100;
  s.y = 50;
  s.frameCount = a.count;
  s.storage = storage;
  s.keyColour = kKey;
  s.border = 2;
  s.maskMode = maskMode;
  s.rgb = a.rgb.data();
  s.masks = a.masks.empty() ? nullptr : a.masks.data();
  s.quality = 95;
  return s;
}

Bytes EncodeJ24(const J24FileSource& source) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeJ24File(&source, &bytes, &size)) return {};
  Bytes out(bytes, bytes + size);
  MemFree(bytes);
  return out;
}

u32 Frame32(const J24Sprite& s, i32 k, i32 x, i32 y) {
  return static_cast<const u32*>(s.frames[k])[y * s.width + x];
}

class J24Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSpriteLoaderState();
    SetScreen(1024, 768, PixelMode32);
    ResampleFillBlack = 0;
  }
  void TearDown() override {
    FreeJ24Sprite(&sprite_);
    ResetSpriteLoaderState();
  }
  J24Sprite sprite_ = {};
};

TEST_F(J24Test, RawAndJpegRoundTripWithEveryMaskMode) {
  for (i32 storage : {J24StorageRaw, J24StorageJpeg}) {
    for (i32 maskMode : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(storage) + " mask " + std::to_string(maskMode));
      Animation a(20, 12, 3);
      if (storage == J24StorageRaw) {  // one key pixel in frame 1
        a.Pixel(1, 5, 5)[0] = 0xFF;
        a.Pixel(1, 5, 5)[1] = 0;
        a.Pixel(1, 5, 5)[2] = 0xFF;
      }
      if (maskMode == 1) {
        a.masks.assign(20 * 12, 1);
        a.masks[3 * 20 + 7] = 0;
      } else if (maskMode == 2) {
        a.masks.assign(20 * 12 * 3, 1);
        for (i32 k = 0; k < 3; ++k) a.masks[static_cast<std::size_t>(k * 240 + 2 * 20 + k)] = 0;
      }
      const Bytes file = EncodeJ24(SourceOf(a, storage, maskMode));
      ASSERT_FALSE(file.empty());
      ASSERT_EQ(ParseJ24Sprite(&sprite_, file.data(), file.size(), nullptr, 7, -3), 1);
      EXPECT_EQ(sprite_.valueA, 3);
      EXPECT_EQ(sprite_.valueB, 4);
      EXPECT_EQ(sprite_.width, 20);
      EXPECT_EQ(sprite_.height, 12);
      EXPECT_EQ(sprite_.x, 107);
      EXPECT_EQ(sprite_.y, 47);
      EXPECT_EQ(sprite_.frameCount, 3);
      EXPECT_EQ(sprite_.currentFrame, 0);
      EXPECT_EQ(sprite_.key, kKey);
      for (i32 k = 0; k < 3; ++k) {
        for (i32 y = 0; y < 12; ++y) {
          for (i32 x = 0; x < 20; ++x) {
            const bool masked = (maskMode == 1 && y == 3 && x == 7) || (maskMode == 2 && y == 2 && x == k);
            const bool keyed = storage == J24StorageRaw && k == 1 && x == 5 && y == 5;
            const u32 got = Frame32(sprite_, k, x, y);
            if (masked || keyed) {
              ASSERT_EQ(got, ColourKey24) << k << " " << x << "," << y;
              continue;
            }
            const u8* p = a.Pixel(k, x, y);
            const i32 tolerance = storage == J24StorageRaw ? 0 : 10;
            ASSERT_NEAR(static_cast<i32>(got >> 16 & 255), p[0], tolerance) << k << " " << x << "," << y;
            ASSERT_NEAR(static_cast<i32>(got >> 8 & 255), p[1], tolerance);
            ASSERT_NEAR(static_cast<i32>(got & 255), p[2], tolerance);
          }
        }
      }
      FreeJ24Sprite(&sprite_);
      EXPECT_TRUE(IsEmpty(sprite_));
    }
  }
}

TEST_F(J24Test, RefusesBadHeadersAndShortFiles) {
  Animation a(8, 4, 2);
  a.masks.assign(8 * 4 * 2, 1);
  const Bytes raw = EncodeJ24(SourceOf(a, J24StorageRaw, 2));
  const Bytes jpeg = EncodeJ24(SourceOf(a, J24StorageJpeg, 0));
  ASSERT_FALSE(raw.empty());
  ASSERT_FALSE(jpeg.empty());
  struct Case {
    const char* name;
    const Bytes* base;
    std::function<void(Bytes&)> damage;
  };
  const Case cases[] = {
      {"short header", &raw, [](Bytes& b) { b.resize(311); }},
      {"magic", &raw, [](Bytes& b) { b[3] = '5'; }},
      {"magic without NUL", &raw, [](Bytes& b) { b[5] = '!'; }},
      {"version", &raw, [](Bytes& b) { PutU32(b.data() + 8, 2); }},
      {"bits per pixel", &raw, [](Bytes& b) { PutU32(b.data() + 12, 32); }},
      {"value A", &raw, [](Bytes& b) { PutU32(b.data() + 16, 0); }},
      {"value B", &raw, [](Bytes& b) { PutU32(b.data() + 20, static_cast<u32>(-1)); }},
      {"frame width", &raw, [](Bytes& b) { PutU32(b.data() + 24, 0); }},
      {"frame height", &raw, [](Bytes& b) { PutU32(b.data() + 28, 0); }},
      {"x far outside", &raw, [](Bytes& b) { PutU32(b.data() + 32, 0x7FFFFFF0u); }},
      {"no frames", &raw, [](Bytes& b) { PutU32(b.data() + 40, 0); }},
      {"257 frames", &raw, [](Bytes& b) { PutU32(b.data() + 40, 257); }},
      {"storage 2", &raw, [](Bytes& b) { PutU32(b.data() + 44, 2); }},
      {"border 17", &raw, [](Bytes& b) { PutU32(b.data() + 52, 17); }},
      {"negative border", &raw, [](Bytes& b) { PutU32(b.data() + 52, static_cast<u32>(-1)); }},
      {"sizes beyond the limit", &raw, [](Bytes& b) { PutU32(b.data() + 24, 1 << 15); PutU32(b.data() + 28, 1 << 15); }},
      {"masks beyond the file", &raw, [](Bytes& b) { b.resize(312 + 40); }},
      {"raw frames short by a byte", &raw, [](Bytes& b) { b.pop_back(); }},
      {"more frames than the raw data", &raw, [](Bytes& b) { PutU32(b.data() + 56, 0); PutU32(b.data() + 40, 3); }},
      {"JPEG strip one cell too narrow", &jpeg, [](Bytes& b) { PutU32(b.data() + 40, 3); }},
      {"JPEG cells of another border", &jpeg, [](Bytes& b) { PutU32(b.data() + 52, 6); }},
      {"JPEG stream cut short", &jpeg, [](Bytes& b) { b.resize(b.size() - 40); }},
      {"JPEG stream missing", &jpeg, [](Bytes& b) { b.resize(312); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = *c.base;
    c.damage(file);
    EXPECT_EQ(ParseJ24Sprite(&sprite_, file.data(), file.size(), nullptr, 0, 0), 0);
    EXPECT_TRUE(IsEmpty(sprite_));
  }
  EXPECT_EQ(ParseJ24Sprite(&sprite_, raw.data(), raw.size(), nullptr, 0, 0), 1);
  EXPECT_EQ(ParseJ24Sprite(&sprite_, jpeg.data(), jpeg.size(), nullptr, 0, 0), 1);
  // The 8-bit mode needs an inverse colour table.
  SetScreen(1024, 768, PixelMode8);
  EXPECT_EQ(ParseJ24Sprite(&sprite_, raw.data(), raw.size(), nullptr, 0, 0), 0);
}

TEST_F(J24Test, TwoHundredFiftySixFramesAreAccepted) {
  Animation a(2, 1, 256);
  const Bytes file = EncodeJ24(SourceOf(a, J24StorageRaw, 0));
  ASSERT_EQ(ParseJ24Sprite(&sprite_, file.data(), file.size(), nullptr, 0, 0), 1);
  EXPECT_EQ(sprite_.frameCount, 256);
  EXPECT_NE(sprite_.frames[255], nullptr);
  SetJ24Frame(&sprite_, 255);
  EXPECT_EQ(sprite_.currentFrame, 255);
  SetJ24Frame(&sprite_, 256);
  EXPECT_EQ(sprite_.currentFrame, 255);
  SetJ24Frame(&sprite_, -1);
  EXPECT_EQ(sprite_.currentFrame, 255);
  Rect r;
  GetJ24Rect(&sprite_, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 102);
  EXPECT_EQ(r.bottom, 51);
}

TEST_F(J24Test, ScaledFramesShowTheFillColourAtTheirEdges) {
  SetScreen(640, 480, PixelMode32);
  Animation a(40, 24, 2);
  J24FileSource source = SourceOf(a, J24StorageRaw, 0);
  for (u32 fillBlack : {0u, 1u}) {
    SCOPED_TRACE(fillBlack);
    ResampleFillBlack = fillBlack;
    const Bytes file = EncodeJ24(source);
    ASSERT_EQ(ParseJ24Sprite(&sprite_, file.data(), file.size(), nullptr, 10, 0), 1);
    EXPECT_EQ(sprite_.width, 25);   // trunc(40 x 0.625 + 0.5)
    EXPECT_EQ(sprite_.height, 15);  // trunc(24 x 0.625 + 0.5)
    EXPECT_EQ(sprite_.x, 69);       // trunc(110 x 0.625 + 0.5)
    const u32 fill = fillBlack ? 0u : ColourKey24;
    for (i32 k = 0; k < 2; ++k) {
      for (i32 i = 0; i < 25; ++i) {
        EXPECT_EQ(Frame32(sprite_, k, i, 0), fill);
        EXPECT_EQ(Frame32(sprite_, k, i, 14), fill);
      }
      for (i32 i = 0; i < 15; ++i) {
        EXPECT_EQ(Frame32(sprite_, k, 0, i), fill);
        EXPECT_EQ(Frame32(sprite_, k, 24, i), fill);
      }
    }
    // An inner pixel: screen (x0 + 5, y0 + 5) samples design (x / s, y / s) bilinearly.
    // The frames' own screen position, without the offset: (63, 31) = trunc((100, 50) x 0.625 + 0.5).
    const f64 sx = (63 + 5) * (1.0 / 0.625);
    const f64 sy = (31 + 5) * (1.0 / 0.625);
    const i32 ix = static_cast<i32>(sx);
    const i32 iy = static_cast<i32>(sy);
    const f64 fx = sx - ix;
    const f64 fy = sy - iy;
    const u8* p00 = a.Pixel(1, ix - 100, iy - 50);
    const u8* p10 = a.Pixel(1, ix - 100 + 1, iy - 50);
    const u8* p01 = a.Pixel(1, ix - 100, iy - 50 + 1);
    const u8* p11 = a.Pixel(1, ix - 100 + 1, iy - 50 + 1);
    const i32 red = static_cast<i32>((1 - fx) * (1 - fy) * p00[0] + fx * (1 - fy) * p10[0] + (1 - fx) * fy * p01[0] +
                                     fx * fy * p11[0] + 0.000001);
    EXPECT_EQ(static_cast<i32>(Frame32(sprite_, 1, 5, 5) >> 16), red);
    FreeJ24Sprite(&sprite_);
  }
}

// Frames left of and above the design origin are resampled from the cell their sample
// points lie in: the strip at (-32, -16) shows the same colours as at (32, 48), moved by
// 64 design pixels (a whole number of screen pixels at 640 and at 800), and at (-30, -10)
// every colour stays within the strip's own.
TEST_F(J24Test, FramesLeftOfAndAboveTheOriginResampleLikeFramesOnTheScreen) {
  Animation a(40, 12, 1);
  for (i32 y = 0; y < a.height; ++y) {
    for (i32 x = 0; x < a.width; ++x) {
      u8* p = a.Pixel(0, x, y);
      p[0] = static_cast<u8>(20 + (x * 53 + y * 7) % 211);  // sharp steps between neighbours
      p[1] = static_cast<u8>(20 + (x * 11 + y * 29) % 211);
      p[2] = static_cast<u8>(200 - x * 4);
    }
  }
  auto load = [&](J24Sprite* s, i32 x, i32 y) {
    J24FileSource source = SourceOf(a, J24StorageRaw, 0);
    source.x = x;
    source.y = y;
    const Bytes file = EncodeJ24(source);
    return ParseJ24Sprite(s, file.data(), file.size(), nullptr, 0, 0);
  };
  for (u32 width : {640u, 800u}) {
    SCOPED_TRACE(width);
    SetScreen(width, width * 3 / 4, PixelMode32);
    const i32 shift = static_cast<i32>(64 * Screen.scale);
    J24Sprite left = {}, right = {}, near = {};
    ASSERT_EQ(load(&left, -32, -16), 1);
    ASSERT_EQ(load(&right, 32, 48), 1);
    ASSERT_EQ(load(&near, -30, -10), 1);
    i32 compared = 0;
    for (i32 j = 0; j < left.height; ++j) {
      for (i32 i = 0; i < left.width; ++i) {
        const i32 ri = left.x + i + shift - right.x;
        const i32 rj = left.y + j + shift - right.y;
        if (ri < 0 || rj < 0 || ri >= right.width || rj >= right.height) continue;
        const u32 l = Frame32(left, 0, i, j);
        const u32 r = Frame32(right, 0, ri, rj);
        if (l == ColourKey24 || r == ColourKey24) continue;  // a fill pixel at either edge
        ++compared;
        ASSERT_EQ(l, r) << "screen " << left.x + i << "," << left.y + j;
      }
    }
    EXPECT_GE(compared, (left.width - 3) * (left.height - 3));
    for (i32 j = 0; j < near.height; ++j) {
      for (i32 i = 0; i < near.width; ++i) {
        const u32 p = Frame32(near, 0, i, j);
        if (p == ColourKey24) continue;
        const u32 red = p >> 16, green = (p >> 8) & 255, blue = p & 255;
        EXPECT_TRUE(red >= 20 && red <= 230 && green >= 20 && green <= 230 && blue >= 44 && blue <= 200)
            << i << "," << j << ": " << std::hex << p;
      }
    }
    FreeJ24Sprite(&left);
    FreeJ24Sprite(&right);
    FreeJ24Sprite(&near);
  }
}

// A frame larger than the design screen is refused from its header, before its JPEG strip
// is decoded, however small the file; the largest frames that fit load.
TEST_F(J24Test, FramesAreAtMostTheDesignScreen) {
  struct Case {
    i32 width, height;
    i32 loads;
  };
  for (const Case c : {Case{1020, 8, 1}, Case{1025, 8, 0}, Case{16, 768, 1}, Case{16, 769, 0}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // The header of a small valid file, then the size and a strip of the cells it declares.
    Animation a(8, 8, 1);
    J24FileSource source = SourceOf(a, J24StorageJpeg, 0);
    source.border = 0;
    Bytes file = EncodeJ24(source);
    ASSERT_FALSE(file.empty());
    file.resize(J24HeaderSize);
    PutU32(file.data() + 24, static_cast<u32>(c.width));
    PutU32(file.data() + 28, static_cast<u32>(c.height));
    const i32 cw = (c.width + 7) & ~7;
    const i32 ch = (c.height + 7) & ~7;
    const Bytes strip(static_cast<std::size_t>(cw) * ch * 3, 90);
    const Bytes jpeg = CompressWithLibjpeg(strip, cw, ch, 3, 90);
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    EXPECT_EQ(ParseJ24Sprite(&sprite_, file.data(), file.size(), nullptr, 0, 0), c.loads);
    if (c.loads) {
      EXPECT_EQ(sprite_.width, c.width);
      EXPECT_EQ(Frame32(sprite_, 0, c.width - 1, c.height - 1) >> 16, 90u);
    } else {
      EXPECT_TRUE(IsEmpty(sprite_));
    }
    FreeJ24Sprite(&sprite_);
  }
}

TEST_F(J24Test, SixteenBitConversionDithersAndAvoidsTheKey) {
  SetScreen(1024, 768, PixelMode565);
  // (255, 0, 240) packs to exactly the key 0xF81E: it is stored one above.
  const u8 rgb[] = {255, 0, 240, 255, 0, 255, 100, 100, 100, 36, 8, 200};
  u16 out[4] = {};
  u32 key = 0;
  ASSERT_EQ(ConvertRgbToScreenFormat(rgb, out, kKey, &key, 3, 9, 4, 1), 1);
  EXPECT_EQ(key, ColourKey565);
  EXPECT_EQ(out[0], 0xF81F);
  EXPECT_EQ(out[1], ColourKey565) << "the key colour becomes the key";
  // Each channel rounds up when the noise's lost bits lie below the colour's lost bits.
  auto channel = [](u32 c, u32 bits, i32 noise) {
    const u32 loss = 8 - bits;
    const u32 lost = (1u << loss) - 1;
    u32 v = (c >> loss) + (((static_cast<u32>(noise) & lost) < (c & lost)) ? 1 : 0);
    return v > (1u << bits) - 1 ? (1u << bits) - 1 : v;
  };
  for (i32 i : {2, 3}) {
    const u8* p = rgb + i * 3;
    const i32 x = 3 + i;
    const u32 expected = (channel(p[0], 5, ScreenDitherNoise(x + 5, 9)) << 11) |
                         (channel(p[1], 6, ScreenDitherNoise(x + 85, 9)) << 5) | channel(p[2], 5, ScreenDitherNoise(x, 9));
    EXPECT_EQ(out[i], expected) << i;
  }
  // In 15 bits the key is 0x7C1E.
  SetScreen(1024, 768, PixelMode555);
  ASSERT_EQ(ConvertRgbToScreenFormat(rgb, out, kKey, &key, 0, 0, 4, 1), 1);
  EXPECT_EQ(key, ColourKey555);
  EXPECT_EQ(out[1], ColourKey555);
  EXPECT_EQ(out[0], 0x7C1F) << "(255, 0, 240) is the 555 key too";
}

TEST_F(J24Test, TrueColourConversionKeepsKeyPixelsApart) {
  const u8 rgb[] = {255, 0, 254, 255, 0, 255, 1, 2, 3};
  for (u32 mode : {PixelMode24, PixelMode32}) {
    SetScreen(1024, 768, mode);
    u32 out[3] = {};
    u32 key = 0;
    ASSERT_EQ(ConvertRgbToScreenFormat(rgb, out, kKey, &key, 0, 0, 3, 1), 1);
    EXPECT_EQ(key, kKey);
    EXPECT_EQ(out[1], ColourKey24);
    EXPECT_EQ(out[0], 0x00FF00FFu) << "an opaque pixel never turns transparent";
    EXPECT_EQ(out[2], 0x00010203u);
  }
  u32 key = 0;
  EXPECT_EQ(ConvertRgbToScreenFormat(rgb, nullptr, kKey, &key, 0, 0, 3, 1), 0);
  u32 out[3];
  EXPECT_EQ(ConvertRgbToScreenFormat(rgb, out, kKey, &key, 0, 0, 0, 1), 0);
}

TEST_F(J24Test, EightBitFramesSnapSmallChangesToTheFirstFrame) {
  SetScreen(1024, 768, PixelMode8);
  InstallTestColours();
  // A table that tells blue levels apart: entry = 10 + blue >> 3.
  for (u32 i = 0; i < 32768; ++i) InverseColourTable[i] = static_cast<u8>(10 + (i & 31));
  Animation a(3, 1, 2);
  const u8 frame0[9] = {100, 100, 100, 100, 100, 100, 100, 100, 100};
  const u8 frame1[9] = {100, 100, 106, 100, 100, 107, 255, 0, 255};
  std::memcpy(a.Pixel(0, 0, 0), frame0, 9);
  std::memcpy(a.Pixel(1, 0, 0), frame1, 9);
  const Bytes file = EncodeJ24(SourceOf(a, J24StorageRaw, 0));
  ASSERT_EQ(ParseJ24Sprite(&sprite_, file.data(), file.size(), nullptr, 0, 0), 1);
  const u8* f0 = static_cast<const u8*>(sprite_.frames[0]);
  const u8* f1 = static_cast<const u8*>(sprite_.frames[1]);
  EXPECT_EQ(sprite_.key, 0u);
  EXPECT_EQ(f0[0], 10 + (100 >> 3));
  EXPECT_EQ(f1[0], f0[0]) << "a difference of 6 snaps";
  EXPECT_EQ(f1[1], 10 + (107 >> 3)) << "a difference of 7 stays";
  EXPECT_EQ(f1[2], 0) << "key pixels become index 0";
}

TEST_F(J24Test, MaskFileFillsKeyAtTheUnscaledWidth) {
  Animation a(6, 4, 1);
  Image8 mask = {};
  mask.width = 4;  // narrower and lower than the frame: its last column and row stand for the rest
  mask.height = 2;
  Bytes maskPixels = {1, 1, 1, 1, 1, 0, 1, 0};
  mask.pixels = maskPixels.data();
  const Bytes file = EncodeJ24(SourceOf(a, J24StorageRaw, 0));
  ASSERT_EQ(ParseJ24Sprite(&sprite_, file.data(), file.size(), &mask, 0, 0), 1);
  for (i32 y = 0; y < 4; ++y) {
    for (i32 x = 0; x < 6; ++x) {
      const bool masked = y >= 1 && (x == 1 || x >= 3);
      EXPECT_EQ(Frame32(sprite_, 0, x, y) == ColourKey24, masked) << x << "," << y;
    }
  }
  // A shared mask inside the file replaces the one given.
  a.masks.assign(24, 1);
  const Bytes withMask = EncodeJ24(SourceOf(a, J24StorageRaw, 1));
  ASSERT_EQ(ParseJ24Sprite(&sprite_, withMask.data(), withMask.size(), &mask, 0, 0), 1);
  for (i32 i = 0; i < 24; ++i) EXPECT_NE(static_cast<const u32*>(sprite_.frames[0])[i], ColourKey24);
}

class J24DrawTest : public J24Test {
 protected:
  void SetUp() override {
    J24Test::SetUp();
    SetScreen(16, 8, PixelMode24, 4);
    background_.assign(16 * 8 * 3, 0x11);
    layer_.assign(16 * 8 * 3, 0x22);
    frame_.assign(static_cast<std::size_t>(Screen.pitch) * 8, 0x33);
    Screen.background = background_.data();
    Screen.layer = layer_.data();
    Screen.framePixels = frame_.data();
    Screen.renderTarget = frame_.data();
    FlipRingSize = 2;
    FullRedrawCountdown = 0;
    FlipRectRing[FlipRingIndex].count = 0;
    std::memset(J24RestoreCounters, 0, sizeof J24RestoreCounters);
    // A 3x2 sprite at (4, 3) in slot 9: one key pixel.
    J24Sprite& s = J24Sprites[9];
    FreeJ24Sprite(&s);
    s.width = 3;
    s.height = 2;
    s.x = 4;
    s.y = 3;
    s.frameCount = 1;
    u32* pixels = static_cast<u32*>(MemAlloc(6 * 4));
    const u32 values[6] = {0x00A1B2C3, ColourKey24, 0x00010203, 0x00040506, 0x00070809, 0x000A0B0C};
    std::memcpy(pixels, values, sizeof values);
    s.frames[0] = pixels;
  }
  void TearDown() override {
    FreeJ24Sprite(&J24Sprites[9]);
    Screen.background = Screen.layer = Screen.framePixels = Screen.renderTarget = nullptr;
    FullRedrawCountdown = WholesaleRedrawFrames;
    J24Test::TearDown();
  }
  Bytes background_, layer_, frame_;
};

TEST_F(J24DrawTest, BackgroundDrawsReachEveryBufferOfTheRing) {
  J24Sprite& s = J24Sprites[9];
  DrawJ24IntoBackground(&s);
  EXPECT_EQ(Screen.pitch, 16u * 3 + 4) << "the pitch is put back";
  // Bytes B, G, R of the first pixel at (4, 3) in both buffers; the key pixel left alone.
  for (const Bytes* b : {&background_, &layer_}) {
    const std::size_t at = (3 * 16 + 4) * 3;
    EXPECT_EQ((*b)[at], 0xC3);
    EXPECT_EQ((*b)[at + 1], 0xB2);
    EXPECT_EQ((*b)[at + 2], 0xA1);
    EXPECT_EQ((*b)[at + 3], b == &background_ ? 0x11 : 0x22);
  }
  EXPECT_EQ(J24RestoreCounters[9], 2);
  // The next two composed frames copy the rectangle from the background, the third does not.
  for (i32 frame = 0; frame < 3; ++frame) {
    std::fill(frame_.begin(), frame_.end(), 0x33);
    RestoreChangedJ24Areas();
    const u8 got = frame_[3 * Screen.pitch + 4 * 3];
    EXPECT_EQ(got, frame < 2 ? 0xC3 : 0x33) << frame;
  }
  EXPECT_EQ(J24RestoreCounters[9], 0);
  // A sprite outside its frames is neither drawn nor restored, though its counter runs.
  s.currentFrame = 1;
  std::fill(background_.begin(), background_.end(), 0x11);
  DrawJ24IntoBackground(&s);
  EXPECT_EQ(background_[(3 * 16 + 4) * 3], 0x11);
  EXPECT_EQ(J24RestoreCounters[9], 2);
  RestoreChangedJ24Areas();
  EXPECT_EQ(J24RestoreCounters[9], 1);
  EXPECT_EQ(frame_[3 * Screen.pitch + 4 * 3], 0x33);
}

TEST_F(J24DrawTest, FrameDrawsRecordTheirRectangle) {
  J24Sprite& s = J24Sprites[9];
  DrawJ24IntoFrame(&s);
  EXPECT_EQ(frame_[4 * Screen.pitch + 5 * 3], 0x09);  // pixel (1, 1) = 0x00070809: byte B
  EXPECT_EQ(background_[(4 * 16 + 5) * 3], 0x11);
  ASSERT_EQ(FlipRectRing[FlipRingIndex].count, 1);
  const Rect& r = FlipRectRing[FlipRingIndex].rects[0];
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.right, 7);
  EXPECT_EQ(r.bottom, 5);
  // The frame reads its pixels as 4-byte words but writes 3 bytes each.
  EXPECT_EQ(frame_[3 * Screen.pitch + 5 * 3], 0x33) << "key";
  EXPECT_EQ(frame_[3 * Screen.pitch + 7 * 3], 0x33) << "right of the sprite";
}

TEST_F(J24DrawTest, TouchReadsTheLoadedFrames) {
  EXPECT_EQ(TouchJ24Frames(), 0xC3u) << "one byte of pixel (0, 0) per 10 x 10 block";
}

}  // namespace

namespace {

TEST_F(J24Test, SavedFilesLoadThroughTheFileLayerWithAMaskFile) {
  const std::string path = ::testing::TempDir() + "j24_test.J24";
  const std::string maskPath = ::testing::TempDir() + "j24_test.IMS";
  Animation a(6, 4, 2);
  const J24FileSource source = SourceOf(a, J24StorageJpeg, 0);
  ASSERT_EQ(SaveJ24File(path.c_str(), &source), 1);
  Bytes maskPixels(24, 1);
  maskPixels[5] = 0;
  Image8 mask = {6, 4, maskPixels.data()};
  ASSERT_EQ(SaveImmaskFile(&mask, maskPath.c_str(), 1), 1);
  ASSERT_EQ(LoadJ24Sprite(&J24Sprites[20], path.c_str(), maskPath.c_str(), 0, 0), 1);
  EXPECT_EQ(J24Sprites[20].frameCount, 2);
  EXPECT_EQ(Frame32(J24Sprites[20], 1, 5, 0), ColourKey24);
  EXPECT_NE(Frame32(J24Sprites[20], 1, 4, 0), ColourKey24);
  // A named mask that cannot be read fails the load; no mask name loads unmasked.
  EXPECT_EQ(LoadJ24Sprite(&J24Sprites[20], path.c_str(), "no-such-mask.IMS", 0, 0), 0);
  EXPECT_TRUE(IsEmpty(J24Sprites[20]));
  ASSERT_EQ(LoadJ24Sprite(&J24Sprites[20], path.c_str(), "", 0, 0), 1);
  EXPECT_NE(Frame32(J24Sprites[20], 1, 5, 0), ColourKey24);
  FreeJ24Sprite(&J24Sprites[20]);
  std::remove(path.c_str());
  std::remove(maskPath.c_str());
}

}  // namespace
