// The surface lookup on small maps built in memory: the map's edges, the quiet-wall rule,
// the ramp mask, the flipper boxes with their masks and shields, the mirrored zone, and the
// per-surface getters with their defaults.
#include "table/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "TableTestKit.h"
#include "graphics/ScreenImage.h"
#include "sound/SoundSlots.h"
#include "table/BodyState.h"
#include "table/Flipper.h"

namespace {

constexpr u32 kWidth = 40;
constexpr u32 kHeight = 1700;

class SurfaceAt : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTableState();
    MakeSurfaceMap(kWidth, kHeight, 0);
  }
  void TearDown() override { ResetTableState(); }
};

TEST_F(SurfaceAt, MapEdgesReadOutsideAboveAndBesideButOpenBelow) {
  PaintRect(0, 0, kWidth - 1, kHeight - 1, 40);
  struct Case {
    i32 x, y, kind;
  } cases[] = {
      {5, -1, 10}, {-1, 5, 10}, {kWidth, 5, 10}, {5, kHeight, 0}, {5, 5, 40}, {kWidth - 1, kHeight - 1, 40},
      {-2147483647 - 1, 5, 10}, {2147483647, 5, 10}, {5, 2147483647, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSurfaceAt(0, c.x, c.y), c.kind) << c.x << "," << c.y;
  FreeTestMaps();
  EXPECT_EQ(GetSurfaceAt(0, 5, 5), 10) << "without a map nothing is inside it";
}

TEST_F(SurfaceAt, SoundWallHighOnTheTableReadsAsQuietWall) {
  SetCell(3, 1659, 15);
  SetCell(3, 1660, 15);
  EXPECT_EQ(GetSurfaceAt(0, 3, 1659), 25);
  EXPECT_EQ(GetSurfaceAt(0, 3, 1660), 15);
}

TEST_F(SurfaceAt, RampMaskFillsOpenCellsOnlyWhenItHasTheMapsSize) {
  SetCell(4, 4, 7);
  AllocScreenPicture(&RampMask, kWidth, kHeight);
  std::fill(RampMask.pixels, RampMask.pixels + RampMask.size, static_cast<u8>(31));
  RampMask.pixels[1659 * kWidth + 2] = 15;
  EXPECT_EQ(GetSurfaceAt(0, 3, 3), 31);
  EXPECT_EQ(GetSurfaceAt(0, 4, 4), 7) << "the map's own kind wins";
  EXPECT_EQ(GetSurfaceAt(0, 2, 1659), 25) << "the quiet-wall rule applies to the ramp too";
  FreeScreenPicture(&RampMask);
  AllocScreenPicture(&RampMask, kWidth, kHeight - 1);
  std::fill(RampMask.pixels, RampMask.pixels + RampMask.size, static_cast<u8>(31));
  EXPECT_EQ(GetSurfaceAt(0, 3, 3), 0) << "a mask of another size is ignored";
}

u8 AllEleven(i32, i32, i32) { return 11; }
u8 AllShield(i32, i32, i32) { return 28; }
u8 NoFlipper(i32, i32, i32) { return 3; }
// Frame k is kind 11 in its first k columns: the flipper "grows" with its phase.
u8 GrowsWithPhase(i32 phase, i32 dx, i32) { return dx < phase ? 11 : 0; }

void PlaceBox(i32 flipper, i32 x, i32 y, i32 w, i32 h) { Flippers[flipper].Box = FlipperBox{x, y, w, h}; }

TEST_F(SurfaceAt, InsideABoxTheTopBitsOfTheMapAreDropped) {
  SetCell(10, 10, 64 + 5);
  SetCell(30, 10, 64 + 5);
  PlaceBox(0, 5, 5, 10, 10);
  MakeFlipperMask(0, NoFlipper);
  EXPECT_EQ(GetSurfaceAt(0, 10, 10), 5);
  EXPECT_EQ(LastFlipperIndex, 0);
  EXPECT_EQ(GetSurfaceAt(0, 30, 10), 69);
}

TEST_F(SurfaceAt, ShieldStatesUnderFlipperAndShieldPixels) {
  SetCell(10, 10, 64 + 6);
  PlaceBox(2, 5, 5, 10, 10);
  struct Case {
    MaskValueFn mask;
    u32 shield;
    i32 kind;
  } cases[] = {
      {AllEleven, 0, 11}, {AllEleven, 1, 11}, {AllEleven, 2, 6},
      {AllShield, 0, 11}, {AllShield, 1, 6},  {AllShield, 2, 6},
  };
  for (const Case& c : cases) {
    MakeFlipperMask(2, c.mask);
    Flippers[2].ShieldState = c.shield;
    LastFlipperIndex = -1;
    EXPECT_EQ(GetSurfaceAt(0, 10, 10), c.kind) << "mask " << int(c.mask(0, 0, 0)) << " shield " << c.shield;
    EXPECT_EQ(LastFlipperIndex, 2);
  }
}

TEST_F(SurfaceAt, TheMaskIsReadAtTheFlippersPhase) {
  PlaceBox(1, 0, 100, 30, 5);
  MakeFlipperMask(1, GrowsWithPhase);
  for (i32 phase : {0, 7, 29}) {
    Flippers[1].Phase = phase;
    EXPECT_EQ(GetSurfaceAt(0, 6, 101), phase > 6 ? 11 : 0) << phase;
  }
  Flippers[1].Phase = 40;  // no such frame: the map answers
  EXPECT_EQ(GetSurfaceAt(0, 6, 101), 0);
}

TEST_F(SurfaceAt, MirroredZoneHasNoFlippers) {
  SetCell(10, 10, 128 + 4);
  PlaceBox(3, 5, 5, 10, 10);
  MakeFlipperMask(3, AllEleven);
  MirroredZone = 1;
  EXPECT_EQ(GetSurfaceAt(0, 10, 10), 4);
  EXPECT_EQ(LastFlipperIndex, 3);
  MirroredZone = 0;
  EXPECT_EQ(GetSurfaceAt(0, 10, 10), 11);
}

TEST_F(SurfaceAt, FlipperThatBorrowsGeometryEndsTheBoxSearch) {
  SetCell(10, 10, 64 + 5);
  PlaceBox(1, 5, 5, 10, 10);
  Flippers[0].GeometrySource = 1;
  EXPECT_EQ(GetSurfaceAt(0, 10, 10), 69) << "flipper 1 is never reached";
  EXPECT_EQ(FindMovingPart(10, 10), -1);
  Flippers[0].GeometrySource = 0;  // itself: no other flipper named
  EXPECT_EQ(GetSurfaceAt(0, 10, 10), 5);
}

TEST(FlipperBoxes, WidenedSearchForShotsAndPlainSearch) {
  ResetTableState();
  for (i32 i = 0; i < FlipperCount; ++i) Flippers[i] = BuiltInFlipper(i);
  // Lower left box: 404..509 x 1884..1983.
  struct Case {
    i32 x, y, widened, plain;
  } cases[] = {
      {404, 1884, 0, 0}, {509, 1983, 0, 0}, {384, 1864, 0, -1}, {383, 1900, -1, -1},
      {529, 2003, 0, -1}, {530, 2003, 1, -1}, {515, 1900, 0, -1}, {518, 1900, 0, 1}, {300, 1700, 2, 2}, {100, 100, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFlipperBoxAt(c.x, c.y), c.widened) << c.x << "," << c.y;
    EXPECT_EQ(FindMovingPart(c.x, c.y), c.plain) << c.x << "," << c.y;
  }
  ResetTableState();
}

TEST(SurfaceTables, GettersFallBackToTheDefaultEntry) {
  ResetTableState();
  SurfaceTables.MAXTANGENT[255] = 0.3f;
  SurfaceTables.MAXTANGENT[4] = -5.0f;
  SurfaceTables.MAXTANGENT[6] = 0.0f;
  EXPECT_EQ(GetSurfaceMaxTangent(300), 0.3f);
  EXPECT_EQ(GetSurfaceMaxTangent(-1), 0.3f);
  EXPECT_EQ(GetSurfaceMaxTangent(4), 0.3f);
  EXPECT_EQ(GetSurfaceMaxTangent(5), 0.3f) << "unset after the reset";
  EXPECT_EQ(GetSurfaceMaxTangent(6), 0.0f) << "0 is a value, not unset";
  EXPECT_EQ(GetSurfaceReflection(7), 0.6f);
  EXPECT_EQ(GetSurfaceWallFriction(7), 0.001f);
  EXPECT_EQ(GetSurfaceMaxNormalSpeed(7), 0.2f);
  SurfaceTables.SURFACEDELAY[8] = 3;
  EXPECT_EQ(GetSurfaceDelay(8), 3);
  EXPECT_EQ(GetSurfaceDelay(9), 0);
  ResetTableState();
}

TEST(SurfaceTables, ReflectionAtSpeedAppliesTheNonLinearFactorFromItsSpeed) {
  ResetTableState();
  SurfaceTables.KREFLECTION[20] = 0.8f;
  SurfaceTables.SURFNONLINEARMINSPEED[20] = 3.0f;
  SurfaceTables.SURFNONLINEARMINREFL[20] = 0.5f;
  EXPECT_FLOAT_EQ(GetSurfaceReflectionAtSpeed(20, 3.0f), 0.4f);
  EXPECT_FLOAT_EQ(GetSurfaceReflectionAtSpeed(20, 2.99f), 0.8f);
  EXPECT_FLOAT_EQ(GetSurfaceReflectionAtSpeed(21, 2.0f), 0.6f) << "unset factor 1 from speed 0";
  SurfaceTables.KREFLECTION[255] = 0.7f;
  EXPECT_FLOAT_EQ(GetSurfaceReflectionAtSpeed(256, 100.0f), 0.7f);
  ResetTableState();
}

TEST(SurfaceMaps, LoadingTellsThePositionalSoundTheMapSize) {
  TableScratchFolder folder;
  ResetTableState();
  EXPECT_EQ(LoadSurfaceMaps(), 0);
  EXPECT_EQ(SoundPosition.mapWidth, 0);
  ScreenPicture picture{};
  ASSERT_EQ(AllocScreenPicture(&picture, 12, 9), 1);
  for (u32 i = 0; i < picture.size; ++i) picture.pixels[i] = static_cast<u8>(i);
  std::filesystem::create_directories("RES/MASK");
  ASSERT_EQ(SaveScreenFile("RES/MASK/P_MASK2.LSC", &picture, nullptr), 1);
  FreeScreenPicture(&picture);
  ASSERT_EQ(LoadSurfaceMaps(), 1);
  EXPECT_EQ(SoundPosition.mapWidth, 12);
  EXPECT_EQ(SoundPosition.mapHeight, 9);
  ASSERT_NE(RampMask.pixels, SurfaceMap.pixels) << "the ramp mask is painted on its own copy";
  EXPECT_EQ(RampMask.width, 12u);
  EXPECT_EQ(GetSurfaceAt(0, 5, 1), 17);
  FreeSurfaceMaps();
  EXPECT_EQ(SoundPosition.mapWidth, 0);
}

}  // namespace
