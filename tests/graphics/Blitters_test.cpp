#include "graphics/Blitters.h"
#include "graphics/RollingBall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SpriteFixtures.h"
#include "core/Memory.h"
#include "graphics/FrameComposition.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"

using namespace spritetest;

namespace {

constexpr u32 kWidth = 8;
constexpr u32 kHeight = 6;
constexpr u32 kPadding = 3;  // bytes past each row that no blitter may touch
constexpr u8 kSentinel = 0xA5;

// Screen colours with distinct bytes per index.
u16 Colour16(u32 index) { return static_cast<u16>(0x1000 + index * 0x0101); }
u32 Colour32(u32 index) { return 0x00100000u + index * 0x00010203u; }

struct Target {
  Bytes bytes;
  explicit Target(u32 pitch, u32 height) : bytes(static_cast<std::size_t>(pitch) * height, kSentinel) {}
  u8* data() { return bytes.data(); }
};

// The value a pixel of the indexed draw puts on the screen, as bytes.
Bytes IndexedPixel(u32 mode, u8 index) {
  switch (mode) {
    case PixelMode8: return {index};
    case PixelMode555:
    case PixelMode565: {
      const u16 c = Colour16(index);
      return {static_cast<u8>(c), static_cast<u8>(c >> 8)};
    }
    case PixelMode24: {
      const u32 c = Colour32(index);
      return {static_cast<u8>(c), static_cast<u8>(c >> 8), static_cast<u8>(c >> 16)};
    }
    default: {
      const u32 c = Colour32(index);
      return {static_cast<u8>(c), static_cast<u8>(c >> 8), static_cast<u8>(c >> 16), static_cast<u8>(c >> 24)};
    }
  }
}

const char* ModeName(u32 mode) {
  static const char* names[] = {"8-bit", "555", "565", "24-bit", "32-bit"};
  return names[mode];
}

// Draws a frame of fw x fh at pos clipped to clip on a screen of width x height, then
// checks every screen byte (and the row padding) against the rules pixel by pixel.
void CheckIndexedBlit(u32 mode, const u8* frame, i32 fw, i32 fh, u32 width, u32 height, const u16* depthMap, u8 key,
                      bool zTest, i32 depth, const Rect& clip, i32 px, i32 py) {
  static u16 table16[256];
  static u32 table32[256];
  for (u32 i = 0; i < 256; ++i) {
    table16[i] = Colour16(i);
    table32[i] = Colour32(i);
  }
  SetScreen(width, height, mode, kPadding);
  CurrentColourTable = mode == PixelMode8 ? nullptr
                       : Screen.bytesPerPixel == 2 ? static_cast<const void*>(table16)
                                                   : static_cast<const void*>(table32);
  DrawClipRect = clip;
  Target target(Screen.pitch, height);
  if (zTest) {
    BlitIndexedZBuffered(px, py, static_cast<u32>(fw), static_cast<u32>(fh), frame, target.data(), depthMap, key, depth);
  } else {
    BlitIndexed(px, py, static_cast<u32>(fw), static_cast<u32>(fh), frame, target.data(), key);
  }
  const u32 bpp = Screen.bytesPerPixel;
  for (u32 ty = 0; ty < height; ++ty) {
    for (u32 tx = 0; tx < width; ++tx) {
      Bytes expected(bpp, kSentinel);
      const i32 sx = static_cast<i32>(tx) - px;
      const i32 sy = static_cast<i32>(ty) - py;
      const bool inClip = static_cast<i32>(tx) >= clip.left && static_cast<i32>(tx) <= clip.right &&
                          static_cast<i32>(ty) >= clip.top && static_cast<i32>(ty) <= clip.bottom;
      if (inClip && sx >= 0 && sx < fw && sy >= 0 && sy < fh) {
        const u8 p = frame[sy * fw + sx];
        const bool transparent = mode == PixelMode8 ? p == key : p == 0;
        const bool hidden = zTest && depth < static_cast<i16>(depthMap[ty * width + tx]);
        if (!transparent && !hidden) expected = IndexedPixel(mode, p);
      }
      const Bytes got(target.bytes.begin() + ty * Screen.pitch + tx * bpp,
                      target.bytes.begin() + ty * Screen.pitch + (tx + 1) * bpp);
      ASSERT_EQ(got, expected) << "pixel " << tx << "," << ty;
    }
    for (u32 pad = 0; pad < kPadding; ++pad) {
      ASSERT_EQ(target.bytes[ty * Screen.pitch + width * bpp + pad], kSentinel) << "row padding " << ty;
    }
  }
}

TEST(BlitIndexedTest, EveryModeKeyDepthTestAndClip) {
  // A 4x4 frame holding 0, the key 7 and ordinary indices.
  const u8 frame[16] = {0, 7, 20, 21, 22, 23, 7, 0, 24, 25, 26, 27, 28, 0, 29, 7};
  // Depth codes cycling through a table depth above, one equal to, one below the instance's
  // 16383, and the no-surface code.
  u16 depthMap[kWidth * kHeight];
  const u16 codes[4] = {16384, 16383, 32768, 100};
  for (u32 i = 0; i < kWidth * kHeight; ++i) depthMap[i] = codes[(i * 3 + i / kWidth) % 4];
  const Rect clips[] = {{0, 0, 7, 5}, {1, 1, 5, 3}, {3, 2, 3, 2}};
  struct Pos {
    i32 x, y;
  };
  const Pos positions[] = {{2, 1}, {-2, -1}, {6, 4}, {-4, 0}, {8, 0}, {0, 6}};
  for (u32 mode = 0; mode < PixelModeCount; ++mode) {
    for (u8 key : {u8{7}, u8{0}}) {
      for (bool zTest : {false, true}) {
        for (const Rect& clip : clips) {
          for (const Pos& pos : positions) {
            SCOPED_TRACE(std::string(ModeName(mode)) + " key " + std::to_string(key) + (zTest ? " depth" : "") +
                         " clip " + std::to_string(clip.left) + "," + std::to_string(clip.top) + " at " +
                         std::to_string(pos.x) + "," + std::to_string(pos.y));
            CheckIndexedBlit(mode, frame, 4, 4, kWidth, kHeight, depthMap, key, zTest, 16383, clip, pos.x, pos.y);
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

// Wide rows go through the runs of eight and sixteen pixels: rows wholly drawn, wholly
// transparent, with a single hole, mixed, and under depth codes that pass and fail in
// blocks and one by one, at offsets that put the runs on every alignment.
TEST(BlitIndexedTest, WideRowsOfEveryKind) {
  constexpr i32 fw = 45;
  constexpr i32 fh = 6;
  constexpr u32 width = 64;
  constexpr u32 height = 9;
  u8 frame[fw * fh];
  for (i32 x = 0; x < fw; ++x) {
    frame[0 * fw + x] = static_cast<u8>(30 + x);                       // all drawn
    frame[1 * fw + x] = x % 2 ? 0 : 7;                                  // all transparent in either mode
    frame[2 * fw + x] = x == 13 || x == 30 ? 7 : static_cast<u8>(100 + x);  // single key holes
    frame[3 * fw + x] = x == 21 ? 0 : static_cast<u8>(150 + x);          // a single index-0 hole
    frame[4 * fw + x] = static_cast<u8>((x * 37) % 5 == 0 ? 0 : (x * 37) % 7 == 0 ? 7 : 60 + x);  // mixed
    frame[5 * fw + x] = static_cast<u8>(200 + x % 50);
  }
  u16 depthMap[width * height];
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      // Blocks of 16 columns that pass, fail, and alternate, shifted per row.
      const u32 block = ((x + y * 5) / 16) % 3;
      depthMap[y * width + x] = block == 0 ? 100 : block == 1 ? 20000 : (x % 3 == 0 ? 32768 : 16384);
    }
  }
  const Rect clips[] = {{0, 0, 63, 8}, {5, 1, 40, 7}};
  for (u32 mode = 0; mode < PixelModeCount; ++mode) {
    for (u8 key : {u8{7}, u8{0}}) {
      for (bool zTest : {false, true}) {
        for (const Rect& clip : clips) {
          for (i32 x : {-3, 0, 1, 5, 19, 26}) {
            SCOPED_TRACE(std::string(ModeName(mode)) + " key " + std::to_string(key) + (zTest ? " depth" : "") +
                         " clip " + std::to_string(clip.left) + " at " + std::to_string(x));
            CheckIndexedBlit(mode, frame, fw, fh, width, height, depthMap, key, zTest, 16383, clip, x, 2);
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

TEST(BlitIndexedTest, DepthCodesCompareAsSigned16Bits) {
  SetScreen(4, 1, PixelMode8);
  const u8 frame[4] = {9, 9, 9, 9};
  const u16 map[4] = {16384, 16384, 32768, 65535};
  struct Case {
    i32 depth;
    Bytes expected;
  };
  const Case cases[] = {
      {16384, {9, 9, 9, 9}},
      {16383, {0, 0, 9, 9}},
      {1, {0, 0, 9, 9}},
      {0x10000 + 16384, {9, 9, 9, 9}},  // only the low 16 bits count
      {-1, {0, 0, 9, 9}},               // -1 against 65535 (also -1): drawn
  };
  for (const Case& c : cases) {
    u8 target[4] = {};
    BlitIndexedZBuffered(0, 0, 4, 1, frame, target, map, 0, c.depth);
    EXPECT_EQ(Bytes(target, target + 4), c.expected) << c.depth;
  }
  u8 target[4] = {};
  BlitIndexedZBuffered(0, 0, 4, 1, frame, target, nullptr, 0, 16384);
  EXPECT_EQ(Bytes(target, target + 4), Bytes(4, 0)) << "no depth map, no draw";
}

TEST(BlitIndexedTest, FramePartlyLeftOfTheScreenDrawsItsRightColumns) {
  SetScreen(64, 48, PixelMode8);
  Bytes frame(32 * 32);
  for (u32 y = 0; y < 32; ++y) {
    for (u32 x = 0; x < 32; ++x) frame[y * 32 + x] = static_cast<u8>(100 + x);
  }
  Bytes target(64 * 48, 0);
  BlitIndexed(-10, 5, 32, 32, frame.data(), target.data(), 0);
  for (u32 y = 0; y < 48; ++y) {
    for (u32 x = 0; x < 64; ++x) {
      const bool drawn = y >= 5 && y < 37 && x <= 21;
      ASSERT_EQ(target[y * 64 + x], drawn ? 100 + x + 10 : 0) << x << "," << y;
    }
  }
}

TEST(BlitIndexedTest, HighColourDrawsNeedAColourTable) {
  SetScreen(4, 1, PixelMode565);
  CurrentColourTable = nullptr;
  const u8 frame[2] = {5, 6};
  u8 target[8] = {};
  BlitIndexed(0, 0, 2, 1, frame, target, 0);
  EXPECT_EQ(Bytes(target, target + 8), Bytes(8, 0));
}

// Wide rows of direct-colour pixels: runs without the key are found a word at a time,
// so keys at every position of a word, long clean runs and clipped starts all count.
TEST(BlitKeyedTest, WideRowsSkipEveryKeyAndNothingElse) {
  constexpr i32 fw = 41;
  constexpr i32 fh = 3;
  constexpr u32 width = 56;
  constexpr u32 height = 5;
  for (u32 mode : {PixelMode555, PixelMode565, PixelMode24, PixelMode32}) {
    SetScreen(width, height, mode, kPadding);
    const u32 bpp = Screen.bytesPerPixel;
    const u32 key = mode == PixelMode555 ? 0x7C1E : mode == PixelMode565 ? 0xF81E : 0x00FF00FE;
    u32 pixels[fw * fh];
    u16 pixels16[fw * fh];
    for (i32 i = 0; i < fw * fh; ++i) {
      const i32 x = i % fw;
      const i32 row = i / fw;
      // Row 0 without a key, row 1 with keys at scattered positions, row 2 mostly keys.
      const bool keyed = row == 1 ? (x % 7 == 3 || x == 16 || x == 17) : row == 2 ? x % 5 != 0 : false;
      pixels[i] = keyed ? key : (bpp == 2 ? (0x1111u * static_cast<u32>(x + 1)) & 0xFFFF : 0x00102030u + 0x010101u * i);
      pixels16[i] = static_cast<u16>(pixels[i]);
    }
    for (i32 px : {-5, 0, 3, 15}) {
      SCOPED_TRACE(std::string(ModeName(mode)) + " at " + std::to_string(px));
      DrawClipRect = {0, 0, static_cast<i32>(width) - 1, static_cast<i32>(height) - 1};
      Target target(Screen.pitch, height);
      if (bpp == 2) BlitKeyed16(px, 1, fw, fh, pixels16, target.data());
      if (bpp == 3) BlitKeyed24(px, 1, fw, fh, pixels, target.data());
      if (bpp == 4) BlitKeyed32(px, 1, fw, fh, pixels, target.data());
      for (u32 ty = 0; ty < height; ++ty) {
        for (u32 tx = 0; tx < width + kPadding / bpp; ++tx) {
          Bytes expected(bpp, kSentinel);
          const i32 sx = static_cast<i32>(tx) - px;
          const i32 sy = static_cast<i32>(ty) - 1;
          if (tx < width && sx >= 0 && sx < fw && sy >= 0 && sy < fh && pixels[sy * fw + sx] != key) {
            for (u32 b = 0; b < bpp; ++b) expected[b] = static_cast<u8>(pixels[sy * fw + sx] >> (8 * b));
          }
          const Bytes got(target.bytes.begin() + ty * Screen.pitch + tx * bpp,
                          target.bytes.begin() + ty * Screen.pitch + (tx + 1) * bpp);
          ASSERT_EQ(got, expected) << "pixel " << tx << "," << ty;
        }
      }
    }
  }
}

TEST(BlitKeyedTest, DirectColourPixelsSkipTheirModesKey) {
  struct Case {
    u32 mode;
    u32 pixels[3];
    u32 key;
  };
  const Case cases[] = {
      {PixelMode565, {0xF81E, 0xF81F, 0x7C1E}, 0xF81E},
      {PixelMode555, {0x7C1E, 0xF81E, 0x1234}, 0x7C1E},
      {PixelMode24, {0x00FF00FE, 0x00FF00FF, 0x00123456}, 0x00FF00FE},
      {PixelMode32, {0x00FF00FE, 0xFFFF00FE, 0x00123456}, 0x00FF00FE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ModeName(c.mode));
    SetScreen(3, 1, c.mode, kPadding);
    Target target(Screen.pitch, 1);
    const u32 bpp = Screen.bytesPerPixel;
    if (bpp == 2) {
      const u16 p16[3] = {static_cast<u16>(c.pixels[0]), static_cast<u16>(c.pixels[1]), static_cast<u16>(c.pixels[2])};
      BlitKeyed16(0, 0, 3, 1, p16, target.data());
      BlitKeyed24(0, 0, 3, 1, c.pixels, target.data());  // other modes' blitters draw nothing here
      BlitKeyed32(0, 0, 3, 1, c.pixels, target.data());
    } else if (bpp == 3) {
      BlitKeyed24(0, 0, 3, 1, c.pixels, target.data());
      BlitKeyed32(0, 0, 3, 1, c.pixels, target.data());
    } else {
      BlitKeyed32(0, 0, 3, 1, c.pixels, target.data());
      BlitKeyed24(0, 0, 3, 1, c.pixels, target.data());
    }
    for (u32 i = 0; i < 3; ++i) {
      Bytes expected(bpp, kSentinel);
      if (c.pixels[i] != c.key) {
        for (u32 b = 0; b < bpp; ++b) expected[b] = static_cast<u8>(c.pixels[i] >> (8 * b));
      }
      EXPECT_EQ(Bytes(target.bytes.begin() + i * bpp, target.bytes.begin() + (i + 1) * bpp), expected) << i;
    }
    for (u32 pad = 0; pad < kPadding; ++pad) EXPECT_EQ(target.bytes[3 * bpp + pad], kSentinel);
  }
}

class DrawInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSpriteLoaderState();
    FullRedrawCountdown = 0;
    FlipRectRing[FlipRingIndex].count = 0;
  }
  void TearDown() override {
    FreeSprite(&sprite_);
    HelpScreenShownHook = nullptr;
    ResetSpriteLoaderState();
    FullRedrawCountdown = WholesaleRedrawFrames;
  }
  // An instance at (3, 2) with hotspot (1, 1) showing a 3x2 frame with key 5.
  SpriteInstance* Place(u32 mode, u32 pack) {
    SetScreen(8, 6, mode, 2);
    ResetSpriteInstances();
    FrameSpec f{3, 2, 1, 1, 5, {0, 5, 40, 41, 42, 5}};
    MakeSprite(&sprite_, {f, f});
    BuildHiColourPalette(&sprite_.screenColours, sprite_.palette);
    if (pack) RepackFrames(&sprite_, pack);
    SpriteInstance* s = &SpriteInstances[7];
    SetInstanceSprite(&sprite_, s);
    s->x = 3;
    s->y = 2;
    s->depth = 10;
    target_.assign(static_cast<std::size_t>(Screen.pitch) * 6, 0);
    Screen.renderTarget = target_.data();
    return s;
  }
  u32 PixelAt(u32 x, u32 y) const {
    u32 v = 0;
    std::memcpy(&v, target_.data() + y * Screen.pitch + x * Screen.bytesPerPixel, Screen.bytesPerPixel);
    return v;
  }
  SpriteObject sprite_ = {};
  Bytes target_;
};

TEST_F(DrawInstanceTest, EightBitDrawsIndexZeroUnlessItIsTheKey) {
  SpriteInstance* s = Place(PixelMode8, 0);
  target_.assign(target_.size(), 0xEE);
  const i32 before = FlipRectRing[FlipRingIndex].count;
  DrawSpriteInstance(s, 0);
  EXPECT_EQ(PixelAt(2, 1), 0u) << "index 0 is an ordinary colour in 8-bit mode";
  EXPECT_EQ(PixelAt(3, 1), 0xEEu) << "the frame key is skipped";
  EXPECT_EQ(PixelAt(4, 1), 40u);
  EXPECT_EQ(PixelAt(2, 2), 41u);
  // Drawn rectangles are recorded for the flip ring in pass 0 only.
  ASSERT_EQ(FlipRectRing[FlipRingIndex].count, before + 1);
  DrawSpriteInstance(s, 1);
  EXPECT_EQ(FlipRectRing[FlipRingIndex].count, before + 1);
  const Rect& r = FlipRectRing[FlipRingIndex].rects[before];
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.right, 5);
  EXPECT_EQ(r.bottom, 3);
}

TEST_F(DrawInstanceTest, HighColourSkipsIndexZeroAndHonoursTheInstanceTable) {
  for (u32 pack : {0u, 1u}) {
    SpriteInstance* s = Place(PixelMode24, pack);
    target_.assign(target_.size(), 0xEE);
    DrawSpriteInstance(s, 0);
    const u32* own = static_cast<const u32*>(sprite_.screenColours);
    EXPECT_EQ(PixelAt(2, 1) & 0xFFFFFF, 0xEEEEEEu) << "index 0 is never drawn";
    EXPECT_EQ(PixelAt(3, 1) & 0xFFFFFF, own[5] & 0xFFFFFF) << "the frame key is an ordinary index here";
    EXPECT_EQ(PixelAt(4, 1) & 0xFFFFFF, own[40] & 0xFFFFFF);
    u32 tint[256];
    for (u32 i = 0; i < 256; ++i) tint[i] = 0x00ABCD00u + i;
    s->colourTable = tint;
    DrawSpriteInstance(s, 0);
    EXPECT_EQ(PixelAt(4, 1) & 0xFFFFFF, tint[40]);
    FreeSprite(&sprite_);
  }
  // The instance table is ignored in 8-bit mode.
  SpriteInstance* s = Place(PixelMode8, 0);
  u32 tint[256] = {};
  s->colourTable = tint;
  DrawSpriteInstance(s, 0);
  EXPECT_EQ(PixelAt(4, 1), 40u);
}

TEST_F(DrawInstanceTest, ClipDepthAndVisibilityRules) {
  SpriteInstance* s = Place(PixelMode8, 2);
  target_.assign(target_.size(), 0xEE);
  s->clipLeft = 3;
  DrawSpriteInstance(s, 0);
  EXPECT_EQ(PixelAt(2, 2), 0xEEu) << "left of the clip";
  EXPECT_EQ(PixelAt(3, 2), 42u);
  s->clipLeft = 0;
  // Behind the table where the depth map holds a greater code.
  std::vector<u16> map(8 * 6, 0);
  map[1 * 8 + 4] = 11;
  SetInstanceZBuffer(s, map.data());
  target_.assign(target_.size(), 0xEE);
  DrawSpriteInstance(s, 0);
  EXPECT_EQ(PixelAt(4, 1), 0xEEu);
  EXPECT_EQ(PixelAt(2, 2), 41u);
  // A frame outside the table and the help picture draw nothing.
  target_.assign(target_.size(), 0xEE);
  s->frame = 2;
  DrawSpriteInstance(s, 0);
  s->frame = 1;
  HelpScreenShownHook = [] { return 1u; };
  DrawSpriteInstance(s, 0);
  EXPECT_EQ(target_, Bytes(target_.size(), 0xEE));
}

TEST_F(DrawInstanceTest, PackedFramesAreDrawnFromTheUnpackBuffer) {
  SetScreen(32, 32, PixelMode8);
  ResetSpriteInstances();
  MakeSprite(&sprite_, {SquareFrame(16, 16, 0, 30, 2, 2, 4), SquareFrame(16, 16, 0, 31, 6, 6, 4)});
  ASSERT_EQ(RepackFrames(&sprite_, 2), 1);
  ASSERT_EQ(sprite_.frames[1].storedRaw, 0);
  SpriteInstance* s = &SpriteInstances[3];
  SetInstanceSprite(&sprite_, s);
  SetInstanceFrame(s, 1);
  s->depth = 4;
  target_.assign(32 * 32, 0xEE);
  Screen.renderTarget = target_.data();
  DrawSpriteInstance(s, 0);
  EXPECT_EQ(sprite_.cachedFrame, 1);
  EXPECT_EQ(target_[6 * 32 + 6], 31);
  EXPECT_EQ(target_[2 * 32 + 2], 0xEE) << "frame 1 no longer holds the first square";
  EXPECT_EQ(target_[0], 0xEE);
}

TEST_F(DrawInstanceTest, BallWithoutTextureRadiusDrawsItsPlainFrame) {
  SpriteInstance* s = Place(PixelMode8, 0);
  SetInstanceBallFlags(s, 1);
  target_.assign(target_.size(), 0xEE);
  DrawSpriteInstance(s, 0);
  EXPECT_EQ(target_, Bytes(target_.size(), 0xEE)) << "a ball sprite needs its scratch buffer";
  sprite_.ballScratch = static_cast<u8*>(MemAlloc(64));
  DrawSpriteInstance(s, 0);
  EXPECT_EQ(PixelAt(4, 1), 40u);
  // With a radius the texture is rendered into the scratch copy: a ball map in slot 0 and a
  // blend table that shows 77 wherever the texture lies.
  ASSERT_EQ(AllocScreenPicture(&BallMapSlots[0].picture, 4, 4), 1);
  std::memset(BallMapSlots[0].picture.pixels, 1, 16);
  Bytes blend(65536, 77);
  u8* savedBlend = BallBlendTable;
  BallBlendTable = blend.data();
  BallPose pose = {0, 3, 2, 0, 0.f, 0.f, 0.f};
  SetInstanceBallTexture(s, &pose);
  DrawSpriteInstance(s, 0);
  EXPECT_EQ(PixelAt(4, 1), 77u);
  EXPECT_EQ(sprite_.frames[0].pixels[2], 40) << "the frame itself stays";
  BallBlendTable = savedBlend;
  FreeBallMaps();
}

}  // namespace
