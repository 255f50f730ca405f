// The ball sprite: its loader with opacity masks and scratch buffer, and the measurements
// and circle cut of its frames.
#include "graphics/BallSprite.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BallFontFixtures.h"
#include "GraphicsFixtures.h"
#include "core/Memory.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"

using namespace balltest;

namespace {

struct Frame {
  i32 width, height, hotspotX, hotspotY;
  u8 key;
  Bytes pixels;
};

// A raw object of the frames (MemAlloc, released by FreeSprite).
void MakeObject(SpriteObject* object, const std::vector<Frame>& frames) {
  *object = {};
  std::memcpy(object->magic, "SPRITE", 7);
  object->version = 1;
  object->bitsPerPixel = 8;
  object->paletteDepth = 1;
  object->paletteCount = 1;
  object->cachedFrame = -1;
  ASSERT_EQ(AllocFrameTable(object, static_cast<i32>(frames.size())), 1);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SpriteFrame& f = object->frames[i];
    f.width = frames[i].width;
    f.height = frames[i].height;
    f.hotspotX = frames[i].hotspotX;
    f.hotspotY = frames[i].hotspotY;
    f.keyIndex = frames[i].key;
    f.pixelCount = f.width * f.height;
    f.storedSize = f.pixelCount;
    f.pixels = static_cast<u8*>(MemAlloc(frames[i].pixels.size()));
    std::memcpy(f.pixels, frames[i].pixels.data(), frames[i].pixels.size());
  }
  object->palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  std::memcpy(object->palette, GamePalette, SpritePaletteSize);
}

// A frame of `fill` with the given row replaced.
Frame RowFrame(i32 width, i32 height, i32 row, const char* cells, i32 hx = 0, i32 hy = 0) {
  Frame f{width, height, hx, hy, 0, Bytes(static_cast<std::size_t>(width) * height, 50)};
  for (i32 x = 0; x < width && cells[x] != 0; ++x) f.pixels[row * width + x] = cells[x] == 'k' ? 0 : 50;
  return f;
}

// A ball of radius r about (cx, cy): pixels 60 + distance inside, key 0 outside.
Frame BallFrame(i32 width, i32 height, f64 cx, f64 cy, f64 r) {
  Frame f{width, height, 0, 0, 0, Bytes(static_cast<std::size_t>(width) * height, 0)};
  for (i32 y = 0; y < height; ++y) {
    for (i32 x = 0; x < width; ++x) {
      const f64 d = std::hypot(x - cx, y - cy);
      if (d <= r) f.pixels[y * width + x] = static_cast<u8>(60 + d);
    }
  }
  return f;
}

Bytes EncodeObject(const SpriteObject* object, u32 packMode) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeSpriteFile(object, packMode, 1, nullptr, 0, &bytes, &size)) return {};
  Bytes out(bytes, bytes + size);
  MemFree(bytes);
  return out;
}

class BallSpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBallFontState();
    SetScreen(1024, 768, PixelMode8);
    savedCentre_ = RefractionCentre;
    savedDesign_ = RefractionCentreDesign;
    savedRadius_ = RefractionRadius;
  }
  void TearDown() override {
    FreeSprite(&object_);
    ResetBallFontState();
    FreeInverseColourTables();
    RefractionCentre = savedCentre_;
    RefractionCentreDesign = savedDesign_;
    RefractionRadius = savedRadius_;
  }
  SpriteObject object_{};
  BallPoint savedCentre_{}, savedDesign_{};
  i32 savedRadius_ = 0;
};

TEST_F(BallSpriteTest, RowExtentsMeasureToTheNearestKeyOnEachSide) {
  MakeObject(&object_, {
                           RowFrame(10, 5, 2, "k......k.."),  // right 7 - 4 + 2 = 5, left 4 - 0 + 2 = 6
                           RowFrame(10, 5, 2, ".........."),  // no key on the row: 0
                           RowFrame(10, 5, 2, "k......k..", 1, 0),  // hotspot not (0, 0): skipped
                           RowFrame(3, 3, 1, "k.k"),         // does not hold (4, 2)
                           RowFrame(10, 5, 2, "..k......."),  // left only: 4 - 2 + 2 = 4
                           RowFrame(10, 5, 2, "....k....."),  // on the point itself: 2
                           RowFrame(10, 5, 2, ".....k...."),  // right only: 5 - 4 + 2 = 3
                       });
  for (i32& e : BallRowExtents) e = 99;
  MeasureFrameRowExtents(&object_, 4, 2);
  const i32 want[] = {6, 0, 0, 0, 4, 2, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(BallRowExtents[i], want[i]) << "frame " << i;
  EXPECT_EQ(BallRowExtents[7], 0) << "cleared beyond the frames";

  // The point is clamped into frame 0: (50, -3) measures at (9, 0).
  FreeSprite(&object_);
  MakeObject(&object_, {RowFrame(10, 5, 0, "...k......")});
  MeasureFrameRowExtents(&object_, 50, -3);
  EXPECT_EQ(BallRowExtents[0], 9 - 3 + 2);
}

TEST_F(BallSpriteTest, FrameRadiiMeasureRightOfTheDesignCentre) {
  RefractionCentreDesign = {3, 1};
  MakeObject(&object_, {
                           RowFrame(12, 3, 1, "k.......k..."),  // 8 - 3 - 2 = 3
                           RowFrame(12, 3, 1, "............"),  // no key: 0
                           RowFrame(2, 2, 1, ".."),             // centre outside: 0
                           RowFrame(12, 3, 1, "k.......k...", 0, 1),
                       });
  for (i32& r : BallFrameRadii) r = 99;
  MeasureFrameRadii(&object_);
  EXPECT_EQ(BallFrameRadii[0], 3);
  EXPECT_EQ(BallFrameRadii[1], 0);
  EXPECT_EQ(BallFrameRadii[2], 0);
  EXPECT_EQ(BallFrameRadii[3], 0);
  EXPECT_EQ(BallFrameRadii[200], 0);
}

TEST_F(BallSpriteTest, CutFramesToCircleKeysEverythingBeyondTheScaledRadius) {
  SetScreen(640, 480, PixelMode8);  // scale 0.625
  RefractionCentreDesign = {10, 11};  // (6, 6) in the resampled frames
  RefractionCentre = {0, 0};         // not what the cut goes by
  MakeObject(&object_, {Frame{13, 13, 0, 0, 0, Bytes(169, 50)}, Frame{13, 13, 0, 0, 0, Bytes(169, 50)}});
  BallFrameRadii[0] = 8;  // r = 5
  BallFrameRadii[1] = 0;  // not cut
  CutFramesToCircle(&object_);
  for (i32 y = 0; y < 13; ++y) {
    for (i32 x = 0; x < 13; ++x) {
      const i32 d2 = (x - 6) * (x - 6) + (y - 6) * (y - 6);
      EXPECT_EQ(object_.frames[0].pixels[y * 13 + x], d2 > 25 ? 0 : 50) << x << "," << y;
      EXPECT_EQ(object_.frames[1].pixels[y * 13 + x], 50);
    }
  }
}

TEST_F(BallSpriteTest, LoadBallSpriteGivesMasksAndAScratchAsLargeAsTheLargestFrame) {
  ScratchFolder folder;
  Frame small = BallFrame(4, 4, 1.5, 1.5, 1.6);
  small.hotspotX = 2;
  small.hotspotY = 1;
  const Frame large = BallFrame(40, 30, 20, 15, 12);
  MakeObject(&object_, {small, large});
  WriteAsset(BallSpriteFileName, EncodeObject(&object_, 1));
  FreeSprite(&object_);

  SpriteObject& ball = SpriteObjects[0];
  ASSERT_EQ(LoadBallSprite(&ball, BallSpriteFileName), 1);
  ASSERT_EQ(ball.frameCount, 2);
  EXPECT_EQ(ball.packMode, 0u);
  EXPECT_EQ(ball.paletteCount, 0);
  EXPECT_EQ(ball.palette, nullptr);
  EXPECT_EQ(ball.screenColours, nullptr) << "no screen colours in the 8-bit mode";
  EXPECT_EQ(ball.frames[0].hotspotX, 2);
  EXPECT_EQ(ball.frames[0].hotspotY, 1);
  for (i32 i = 0; i < 2; ++i) {
    const Frame& want = i == 0 ? small : large;
    const SpriteFrame& f = ball.frames[i];
    ASSERT_EQ(f.width, want.width);
    ASSERT_EQ(f.height, want.height);
    EXPECT_EQ(f.pixelCount, want.width * want.height);
    EXPECT_EQ(f.storedSize, f.pixelCount);
    EXPECT_EQ(f.keyIndex, 0);
    EXPECT_EQ(Bytes(f.pixels, f.pixels + f.pixelCount), want.pixels);
    ASSERT_NE(f.layers[BallMaskLayer], nullptr);
    for (i32 p = 0; p < f.pixelCount; ++p) {
      ASSERT_EQ(f.layers[BallMaskLayer][p], want.pixels[p] != 0 ? 1 : 0) << "frame " << i << " pixel " << p;
    }
  }
  ASSERT_NE(ball.ballScratch, nullptr);
  // Any frame the ball instance shows is copied into the scratch: it must hold the largest.
  EXPECT_GE(malloc_usable_size(ball.ballScratch), static_cast<std::size_t>(40 * 30));
  std::memcpy(ball.ballScratch, ball.frames[1].pixels, 40 * 30);
  EXPECT_EQ(MeasureRadiiOnLoad, 0u);
}

TEST_F(BallSpriteTest, LoadBallSpriteTakesTheScreenColoursInHighColourModes) {
  ScratchFolder folder;
  MakeObject(&object_, {BallFrame(8, 8, 4, 4, 3)});
  WriteAsset(BallSpriteFileName, EncodeObject(&object_, 0));
  FreeSprite(&object_);
  SetScreen(1024, 768, PixelMode32);
  SpriteObject& ball = SpriteObjects[0];
  ASSERT_EQ(LoadBallSprite(&ball, BallSpriteFileName), 1);
  ASSERT_NE(ball.screenColours, nullptr);
  const u32 white = static_cast<const u32*>(ball.screenColours)[63];
  EXPECT_EQ(white, (63u << 16) | (63u << 8) | 63u) << "grey 63 of the file's palette";
}

TEST_F(BallSpriteTest, ScaledBallFramesAreMeasuredOnTheDesignAndCutToACircle) {
  ScratchFolder folder;
  AllocInverseColourTables();
  BuildInverseColourTable(GamePalette, InverseColourTable);
  MakeObject(&object_, {BallFrame(64, 64, 26, 33, 20)});
  WriteAsset(BallSpriteFileName, EncodeObject(&object_, 0));
  FreeSprite(&object_);
  SetScreen(640, 480, PixelMode8);
  SpriteObject& ball = SpriteObjects[0];
  ASSERT_EQ(LoadBallSprite(&ball, BallSpriteFileName), 1);
  EXPECT_EQ(MeasureRadiiOnLoad, 0u);
  // Row 33 right of column 26: the first key is at 47 (distance 21), so radius 19.
  EXPECT_EQ(BallFrameRadii[0], 19);
  // Cut about the design centre resampled like the frame: (16, 20), radius 19 x 0.625.
  const f64 r = 19 * 0.625;
  auto beyond = [&](const SpriteFrame& f) {
    i32 opaque = 0;
    for (i32 y = 0; y < f.height; ++y) {
      for (i32 x = 0; x < f.width; ++x) {
        const f64 d2 = (x - 16.0) * (x - 16.0) + (y - 20.0) * (y - 20.0);
        if (d2 > r * r && f.pixels[y * f.width + x] != 0) ++opaque;
      }
    }
    return opaque;
  };
  ASSERT_EQ(ball.frames[0].width, 41);
  EXPECT_EQ(beyond(ball.frames[0]), 0);
  EXPECT_NE(ball.frames[0].pixels[20 * 41 + 16], 0) << "the ball's centre stays";
  EXPECT_NE(ball.frames[0].pixels[20 * 41 + 16 + 11], 0) << "and so does the ball within the radius";
  // Without the cut switch the frames stay whole and nothing is measured.
  CircleCutSwitch = 0;
  for (i32& radius : BallFrameRadii) radius = 0;
  ASSERT_EQ(LoadBallSprite(&ball, BallSpriteFileName), 1);
  CircleCutSwitch = 1;
  EXPECT_EQ(BallFrameRadii[0], 0);
  EXPECT_GT(beyond(ball.frames[0]), 0) << "the resampled rim reaches past the cut";
}

TEST_F(BallSpriteTest, FailedLoadsLeaveTheObjectZeroed) {
  ScratchFolder folder;
  SpriteObject& ball = SpriteObjects[0];
  EXPECT_EQ(LoadBallSprite(&ball, "RES\\ANIM\\NONE.IMG"), 0);
  const SpriteObject zero{};
  EXPECT_EQ(std::memcmp(&ball, &zero, sizeof zero), 0);

  std::vector<Frame> many(1025, Frame{1, 1, 0, 0, 0, Bytes(1, 7)});
  MakeObject(&object_, many);
  WriteAsset("RES\\ANIM\\MANY.IMG", EncodeObject(&object_, 0));
  FreeSprite(&object_);
  EXPECT_EQ(LoadBallSprite(&ball, "RES\\ANIM\\MANY.IMG"), 0);
  EXPECT_EQ(std::memcmp(&ball, &zero, sizeof zero), 0);

  many.resize(1024);
  MakeObject(&object_, many);
  WriteAsset("RES\\ANIM\\FULL.IMG", EncodeObject(&object_, 0));
  EXPECT_EQ(LoadBallSprite(&ball, "RES\\ANIM\\FULL.IMG"), 1);
  EXPECT_EQ(ball.frameCount, 1024);
}

TEST_F(BallSpriteTest, NearestOpaquePixelAndGapFilling) {
  const u8 pixels[] = {
      0, 0, 0, 0,  //
      0, 0, 7, 0,  //
      9, 0, 0, 0,  //
  };
  EXPECT_EQ(NearestOpaquePixel(pixels, 4, 3, 3, 1, 0), 7);
  EXPECT_EQ(NearestOpaquePixel(pixels, 4, 3, 0, 1, 0), 9);
  EXPECT_EQ(NearestOpaquePixel(pixels, 4, 3, 2, 1, 7), 0) << "another key";
  const u8 blank[4] = {};
  EXPECT_EQ(NearestOpaquePixel(blank, 2, 2, 0, 0, 0), -1);

  RefractionCentre = {3, 0};
  MakeObject(&object_, {Frame{8, 1, 0, 0, 0, Bytes(8, 1)}});
  u8 layer[8] = {0, 5, 0, 0, 6, 0, 0, 0};
  object_.frames[0].layers[0] = static_cast<u8*>(MemAlloc(8));
  std::memcpy(object_.frames[0].layers[0], layer, 8);
  FillFrameGaps(&object_);
  const u8 want[8] = {0, 5, 5, 6, 6, 0, 0, 0};
  EXPECT_EQ(Bytes(object_.frames[0].layers[0], object_.frames[0].layers[0] + 8), Bytes(want, want + 8));
}

TEST_F(BallSpriteTest, RefractionGeometryScalesWithTheScreen) {
  SetScreen(800, 600, PixelMode8);
  SetRefractionGeometry(26, 33, 21);
  EXPECT_EQ(RefractionCentreDesign.x, 26);
  EXPECT_EQ(RefractionCentre.x, 20);  // trunc(26 x 0.78125)
  EXPECT_EQ(RefractionCentre.y, 25);  // trunc(33 x 0.78125)
  EXPECT_EQ(RefractionRadius, 16);    // trunc(21 x 0.78125)
  SetScreen(1024, 768, PixelMode8);
  SetRefractionGeometry(30, 31, 22);
  EXPECT_EQ(RefractionCentre.x, 30);
  EXPECT_EQ(RefractionRadius, 22);

  // The map: no offset at the centre, and offsets mirrored on either side of it.
  MakeObject(&object_, {Frame{61, 61, 0, 0, 0, Bytes(61 * 61, 1)}});
  RefractionCentre = {30, 30};
  RefractionRadius = 22;
  ASSERT_EQ(BuildRefractionMap(&object_), 1);
  const i32* map = reinterpret_cast<const i32*>(object_.refractionMap);
  EXPECT_EQ(map[30 * 61 + 30], 0);
  EXPECT_NE(map[30 * 61 + 40], 0);
  EXPECT_EQ(map[30 * 61 + 20], -map[30 * 61 + 40]);
  EXPECT_EQ(map[20 * 61 + 30], -map[40 * 61 + 30]);
}

}  // namespace
