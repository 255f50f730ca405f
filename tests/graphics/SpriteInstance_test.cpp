#include "graphics/SpriteInstance.h"

#include <gtest/gtest.h>

#include <cstring>

#include "SpriteFixtures.h"
#include "graphics/Blitters.h"
#include "graphics/FrameComposition.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"

using namespace spritetest;

namespace {

i32 DirtyCount() {
  i32 n = 0;
  while (n < DirtyRectCount && DirtyRectList[n].inUse) ++n;
  return n;
}

void ClearDirty() { std::memset(DirtyRectList, 0, sizeof DirtyRectList); }

class SpriteInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScreen(800, 600, PixelMode8);
    ResetSpriteLoaderState();
    FullRedrawCountdown = 0;
    ClearDirty();
    std::vector<FrameSpec> frames;
    for (i32 i = 0; i < 4; ++i) {
      FrameSpec f = SquareFrame(10 + i, 8, 1, 2, 0, 0, 2);
      f.hotspotX = 5;
      f.hotspotY = 4;
      frames.push_back(f);
    }
    MakeSprite(&four_, frames);
    MakeSprite(&one_, {SquareFrame(6, 6, 1, 2, 0, 0, 2)});
  }
  void TearDown() override {
    FreeSprite(&four_);
    FreeSprite(&one_);
    ResetSpriteLoaderState();
    FullRedrawCountdown = WholesaleRedrawFrames;
  }
  SpriteObject four_ = {};
  SpriteObject one_ = {};
};

TEST_F(SpriteInstanceTest, ResetGivesHiddenInstancesClippedToTheScreen) {
  const SpriteInstance& s = SpriteInstances[777];
  EXPECT_EQ(s.depth, -1);
  EXPECT_EQ(s.sprite, nullptr);
  EXPECT_EQ(s.loop, 1u);
  EXPECT_EQ(s.forward, 1u);
  EXPECT_EQ(s.clipLeft, 0);
  EXPECT_EQ(s.clipTop, 0);
  EXPECT_EQ(s.clipRight, 799);
  EXPECT_EQ(s.clipBottom, 599);
}

TEST_F(SpriteInstanceTest, PositionsAreScaledAndTruncatedTowardZero) {
  SpriteInstance& s = SpriteInstances[250];
  SetInstanceSprite(&four_, &s);
  struct Case {
    i32 x, y, sx, sy;
  };
  for (const Case c : {Case{1023, 767, 799, 599}, Case{-3, -3, -2, -2}, Case{512, 100, 400, 78}}) {
    SetInstancePosition(&s, c.x, c.y, 5);
    EXPECT_EQ(s.x, c.sx);
    EXPECT_EQ(s.y, c.sy);
    EXPECT_EQ(s.depth, 5);
  }
  // Without a sprite nothing moves.
  SpriteInstance& empty = SpriteInstances[251];
  SetInstancePosition(&empty, 100, 100, 9);
  EXPECT_EQ(empty.x, 0);
  EXPECT_EQ(empty.depth, -1);
}

TEST_F(SpriteInstanceTest, RepeatedSettingsMarkNothing) {
  SpriteInstance& s = SpriteInstances[100];
  SetInstanceSprite(&four_, &s);
  SetInstancePosition(&s, 200, 200, 10);
  SetInstanceFrame(&s, 2);
  ClearDirty();
  SetInstancePosition(&s, 200, 200, 10);
  SetInstanceFrame(&s, 2);
  SetInstanceDepth(&s, 10);
  SetInstanceSprite(&four_, &s);
  EXPECT_EQ(DirtyCount(), 0);
  EXPECT_EQ(s.frame, 2) << "the same object again keeps the frame";
  // A move marks the old and the new rectangle (here far apart: two entries).
  SetInstancePosition(&s, 900, 600, 10);
  EXPECT_EQ(DirtyCount(), 2);
  const DirtyRect& old = DirtyRectList[0];
  EXPECT_EQ(old.left, 156 - 5);
  EXPECT_EQ(old.top, 156 - 4);
  EXPECT_EQ(old.right, 151 + 12);
  EXPECT_EQ(old.bottom, 152 + 8);
}

TEST_F(SpriteInstanceTest, FrameSteppingWrapsOrRunsBackAndForth) {
  SpriteInstance& s = SpriteInstances[101];
  SetInstanceSprite(&one_, &s);
  AdvanceInstanceFrame(&s);
  EXPECT_EQ(s.frame, 0);
  SetInstanceSprite(&four_, &s);
  EXPECT_EQ(s.frame, 0);
  std::vector<i32> seen;
  for (i32 i = 0; i < 5; ++i) {
    AdvanceInstanceFrame(&s);
    seen.push_back(s.frame);
  }
  EXPECT_EQ(seen, (std::vector<i32>{1, 2, 3, 0, 1}));
  s.loop = 0;
  s.frame = 0;
  seen.clear();
  for (i32 i = 0; i < 8; ++i) {
    AdvanceInstanceFrame(&s);
    seen.push_back(s.frame);
  }
  EXPECT_EQ(seen, (std::vector<i32>{1, 2, 3, 2, 1, 0, 1, 2}));
}

TEST_F(SpriteInstanceTest, FrameAndSpriteChangesFollowTheirGuards) {
  SpriteInstance& s = SpriteInstances[102];
  SetInstanceFrame(&s, 1);
  EXPECT_EQ(s.frame, 0) << "no sprite";
  SetInstanceSprite(&four_, &s);
  four_.cachedFrame = 3;
  SetInstanceFrame(&s, 4);
  EXPECT_EQ(s.frame, 0) << "frame count";
  SetInstanceFrame(&s, -1);
  EXPECT_EQ(s.frame, 0);
  SetInstanceFrame(&s, 3);
  EXPECT_EQ(s.frame, 3);
  SetInstanceSprite(&one_, &s);
  EXPECT_EQ(s.frame, 0);
  EXPECT_EQ(one_.cachedFrame, -1);
  SetInstanceSprite(&four_, &s);
  EXPECT_EQ(four_.cachedFrame, -1);
}

TEST_F(SpriteInstanceTest, HideSetsMinusOneOnce) {
  SpriteInstance& s = SpriteInstances[103];
  SetInstanceSprite(&four_, &s);
  SetInstancePosition(&s, 100, 100, 0);
  ClearDirty();
  HideInstance(&s);
  EXPECT_EQ(s.depth, -1);
  EXPECT_EQ(DirtyCount(), 1);
  ClearDirty();
  HideInstance(&s);
  EXPECT_EQ(DirtyCount(), 0);
}

TEST_F(SpriteInstanceTest, FrameRectangleUsesTheHotspot) {
  SpriteInstance& s = SpriteInstances[104];
  Rect r = {1, 2, 3, 4};
  EXPECT_EQ(GetInstanceFrameRect(&s, &r), 0);
  EXPECT_EQ(r.right, 0);
  SetInstanceSprite(&four_, &s);
  SetInstanceFrame(&s, 2);
  s.x = 50;
  s.y = 60;
  ASSERT_EQ(GetInstanceFrameRect(&s, &r), 1);
  EXPECT_EQ(r.left, 45);
  EXPECT_EQ(r.top, 56);
  EXPECT_EQ(r.right, 57);
  EXPECT_EQ(r.bottom, 64);
}

TEST_F(SpriteInstanceTest, DirtyRectanglesAreCutMergedAndBounded) {
  struct Case {
    const char* name;
    i32 countdown;
    std::vector<Rect> marks;
    std::vector<Rect> expected;
  };
  const Case cases[] = {
      {"nothing while the whole picture is redrawn", 3, {{10, 10, 20, 20}}, {}},
      {"nothing wholly off the screen", 0, {{-30, 10, -1, 20}, {800, 0, 900, 10}}, {}},
      {"cut to the screen", 0, {{-5, -5, 10, 10}}, {{0, 0, 10, 10}}},
      {"overlapping rectangles merge", 0, {{10, 10, 20, 20}, {15, 15, 30, 25}}, {{10, 10, 30, 25}}},
      {"touching rectangles merge", 0, {{10, 10, 20, 20}, {21, 10, 30, 20}}, {{10, 10, 30, 20}}},
      {"a gap of one pixel still merges", 0, {{10, 10, 20, 20}, {22, 10, 30, 20}}, {{10, 10, 30, 20}}},
      {"a gap of two keeps them apart", 0, {{10, 10, 20, 20}, {23, 10, 30, 20}}, {{10, 10, 20, 20}, {23, 10, 30, 20}}},
      {"the first meeting entry absorbs", 0,
       {{0, 0, 5, 5}, {100, 0, 105, 5}, {4, 4, 102, 4}},
       {{0, 0, 102, 5}, {100, 0, 105, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDirty();
    FullRedrawCountdown = c.countdown;
    for (Rect r : c.marks) MarkRectDirty(&r);
    ASSERT_EQ(DirtyCount(), static_cast<i32>(c.expected.size()));
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const DirtyRect& e = DirtyRectList[i];
      EXPECT_EQ(e.left, c.expected[i].left);
      EXPECT_EQ(e.top, c.expected[i].top);
      EXPECT_EQ(e.right, c.expected[i].right);
      EXPECT_EQ(e.bottom, c.expected[i].bottom);
    }
  }
  // The caller's rectangle becomes the cut one.
  Rect r = {-5, 590, 20, 700};
  FullRedrawCountdown = 0;
  MarkRectDirty(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 599);
  // With every entry in use and none meeting, a new rectangle is dropped.
  ClearDirty();
  for (i32 i = 0; i < DirtyRectCount; ++i) DirtyRectList[i] = {(i % 64) * 12, (i / 64) * 9, (i % 64) * 12, (i / 64) * 9, 1};
  Rect lone = {5, 5, 6, 6};
  MarkRectDirty(&lone);
  EXPECT_EQ(DirtyRectList[0].right, 0);
  EXPECT_EQ(DirtyCount(), DirtyRectCount);
}

TEST_F(SpriteInstanceTest, OverlapGrowsOnlyAwayFromTheScreenEdge) {
  Rect out;
  const Rect edge = {0, 0, 0, 10};
  const Rect right = {2, 0, 4, 10};
  EXPECT_EQ(OverlapRects(&out, &edge, &right, 0), 0);
  EXPECT_EQ(OverlapRects(&out, &edge, &right, 1), 1);
  EXPECT_EQ(out.left, 1);
  EXPECT_EQ(out.right, 1);
  const Rect a = {10, 10, 20, 20};
  const Rect b = {20, 15, 30, 40};
  ASSERT_EQ(OverlapRects(&out, &a, &b, 0), 1);
  EXPECT_EQ(out.left, 20);
  EXPECT_EQ(out.top, 15);
  EXPECT_EQ(out.right, 20);
  EXPECT_EQ(out.bottom, 20);
  MergeRects(&out, &a, &b);
  EXPECT_EQ(out.left, 10);
  EXPECT_EQ(out.bottom, 40);
}

TEST_F(SpriteInstanceTest, InitRendererClearsItsBuffersAndTables) {
  for (u32 mode : {PixelMode8, PixelMode565, PixelMode24}) {
    SetScreen(640, 480, mode);
    ShutdownRenderer();
    SpriteInstances[5].depth = 77;
    SpriteObjects[3].frameCount = 9;
    ASSERT_EQ(InitRenderer(), 1);
    ASSERT_NE(Screen.background, nullptr);
    ASSERT_NE(Screen.layer, nullptr);
    const std::size_t bytes = 640u * 480u * Screen.bytesPerPixel;
    i32 nonZero = 0;
    for (std::size_t i = 0; i < bytes; ++i) nonZero += Screen.background[i] != 0 || Screen.layer[i] != 0;
    EXPECT_EQ(nonZero, 0);
    EXPECT_EQ(SpriteInstances[5].depth, -1);
    EXPECT_EQ(SpriteObjects[3].frameCount, 0);
    EXPECT_EQ(DrawClipRect.right, 639);
    EXPECT_NE(ShadeTables.indexed, nullptr);
    EXPECT_NE(BallBlendTable, nullptr);
    EXPECT_EQ(ShadeTables.rgb565 != nullptr, mode == PixelMode565);
    EXPECT_EQ(ShadeTables.trueColour != nullptr, mode == PixelMode24);
    ShutdownRenderer();
    EXPECT_EQ(Screen.background, nullptr);
  }
}

TEST_F(SpriteInstanceTest, ShadeTablesDarkenByTheShadeValue) {
  SetScreen(640, 480, PixelMode565);
  ASSERT_EQ(AllocShadeTables(), 1);
  u8 palette[768] = {};
  BuildShadeTables(palette, 0);
  // 565 entry p: the low three bits are the shade s; red and blue lose s, green 2s.
  const u32 shaded = (20u << 11) | (40u << 5) | 19u;  // blue 19: shade 3
  EXPECT_EQ(ShadeTables.rgb565[shaded], (17u << 11) | (34u << 5) | 16u);
  EXPECT_EQ(ShadeTables.rgb565[(1u << 11) | 7u], 0u) << "clamped at 0";
  BuildShadeTables(palette, 1);
  EXPECT_EQ(ShadeTables.rgb565[shaded], 0u);
  SetScreen(640, 480, PixelMode32);
  ASSERT_EQ(AllocShadeTables(), 1);
  palette[5 * 3 + 1] = 154;  // green of shade 5: darken by trunc(0.3 x 100) = 30
  BuildShadeTables(palette, 0);
  EXPECT_EQ(ShadeTables.trueColour[200 * 256 + 5], 170);
  EXPECT_EQ(ShadeTables.trueColour[20 * 256 + 5], 0);
  EXPECT_EQ(ShadeTables.trueColour[200 * 256 + 6], 200 - 76);
  FreeShadeTables();
}

TEST_F(SpriteInstanceTest, TouchReadsEveryFrame) {
  SpriteObjects[10] = four_;
  const u32 sum = TouchSpriteFrames();
  u32 expected = 0;
  for (i32 i = 0; i < 4; ++i) {
    for (i32 p = 0; p < four_.frames[i].pixelCount; ++p) expected += four_.frames[i].pixels[p];
  }
  SpriteObjects[10] = {};
  EXPECT_EQ(sum, expected);
}

}  // namespace
