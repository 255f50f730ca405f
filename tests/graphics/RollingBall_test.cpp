// The ball texture's pose arithmetic, the colour cycling of the ball maps, the lookup
// tables and the sphere-mapped draw into an 8-bit canvas.
#include "graphics/RollingBall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BallFontFixtures.h"
#include "GraphicsFixtures.h"
#include "core/MathUtil.h"
#include "graphics/Blitters.h"
#include "graphics/MapsFile.h"
#include "graphics/Palette.h"

using namespace balltest;

namespace {

class RollingBallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBallFontState();
    std::memset(blend_, 0, sizeof blend_);
    saved_ = BallBlendTable;
    BallBlendTable = blend_;
  }
  void TearDown() override {
    BallBlendTable = saved_;
    ResetBallFontState();
  }

  // Loads a SCREEN picture into a slot through the file layer, and frees the picture.
  void LoadMap(u32 slot, ScreenPicture picture) {
    WriteAsset("RES\\TGA\\MAP.LSC", EncodeScreen(picture));
    FreeScreenPicture(&picture);
    ASSERT_EQ(LoadBallMap(slot, "RES\\TGA\\MAP.LSC"), 1);
  }

  ScratchFolder folder_;
  u8 blend_[BallBlendTableSize];
  u8* saved_ = nullptr;
};

BallPose Pose(i32 slot, f32 u, f32 v, f32 angle) { return BallPose{slot, 0, 0, 0, u, v, angle}; }

TEST_F(RollingBallTest, WrapBallPoseBringsEachCoordinateBackOnceByTheMapSize) {
  ScreenPicture map = MakeMapPicture(128, 64, [](u32, u32) { return 1; });
  struct Case {
    const char* name;
    f32 u, v;
    f32 wantU, wantV;
  } cases[] = {
      {"u below minus half the width", -70.0f, 0.0f, 58.0f, 0.0f},
      {"u above half the width", 70.0f, 0.0f, -58.0f, 0.0f},
      {"exactly half stays", 64.0f, -32.0f, 64.0f, -32.0f},
      {"v past half the height", 0.0f, 33.0f, 0.0f, -31.0f},
      {"v below minus half the height", 0.0f, -40.0f, 0.0f, 24.0f},
      {"one correction only", -200.0f, 100.0f, -72.0f, 36.0f},
  };
  for (const Case& c : cases) {
    BallPose pose = Pose(0, c.u, c.v, 0.0f);
    WrapBallPose(&pose, &map);
    EXPECT_FLOAT_EQ(pose.u, c.wantU) << c.name;
    EXPECT_FLOAT_EQ(pose.v, c.wantV) << c.name;
  }
  BallPose turned = Pose(0, 0.0f, 0.0f, -0.5f);
  WrapBallPose(&turned, &map);
  EXPECT_NEAR(turned.angle, TwoPi - 0.5f, 1e-5f);
  turned.angle = 7.0f;
  WrapBallPose(&turned, &map);
  EXPECT_NEAR(turned.angle, 7.0f - TwoPi, 1e-5f);
  FreeScreenPicture(&map);
}

TEST_F(RollingBallTest, RollAndSpinMoveTheTextureByTheRatesAlongTheAngle) {
  LoadMap(1, MakeMapPicture(64, 32, [](u32 x, u32) { return x; }));
  const f32 rate = 0.1f;
  const f32 k = 64.0f / TwoPi * rate * 1.5f;  // texels per unit of rate

  BallPose pose = Pose(1, 0.0f, 0.0f, 0.0f);
  RollBallMapX(&pose, rate);  // angle 0: along v
  EXPECT_NEAR(pose.u, 0.0f, 1e-5f);
  EXPECT_NEAR(pose.v, k, 1e-5f);
  RollBallMapY(&pose, rate);  // angle 0: against u
  EXPECT_NEAR(pose.u, -k, 1e-5f);
  EXPECT_NEAR(pose.v, k, 1e-5f);

  pose = Pose(1, 0.0f, 0.0f, Pi / 2);
  RollBallMapX(&pose, rate);
  EXPECT_NEAR(pose.u, k, 1e-4f);
  EXPECT_NEAR(pose.v, 0.0f, 1e-4f);

  pose = Pose(1, 0.0f, 0.0f, 6.0f);
  SpinBallMap(&pose, 0.5f);
  EXPECT_NEAR(pose.angle, 6.75f - TwoPi, 1e-5f);

  // Rolling far wraps the texture back within half the map.
  pose = Pose(1, 0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 50; ++i) RollBallMapX(&pose, 1.0f);
  EXPECT_LE(std::fabs(pose.v), 16.0f);
}

TEST_F(RollingBallTest, PosesWithoutAMapAreLeftAlone) {
  LoadMap(0, MakeMapPicture(16, 16, [](u32, u32) { return 3; }));
  for (i32 slot : {1, 4, 200, -1}) {
    BallPose pose = Pose(slot, 90.0f, -90.0f, 9.0f);
    RollBallMapX(&pose, 1.0f);
    RollBallMapY(&pose, 1.0f);
    SpinBallMap(&pose, 1.0f);
    EXPECT_EQ(pose.u, 90.0f) << slot;
    EXPECT_EQ(pose.v, -90.0f) << slot;
    EXPECT_EQ(pose.angle, 9.0f) << slot;
  }
}

TEST_F(RollingBallTest, LoadBallMapBuildsTheLookupTablesAndRefusesBadInput) {
  std::memset(BallDistanceTable, 0, sizeof BallDistanceTable);
  LoadMap(3, MakeMapPicture(4, 2, [](u32 x, u32 y) { return x + 4 * y; }));
  EXPECT_EQ(BallMapSlots[3].picture.width, 4u);
  EXPECT_EQ(BallMapSlots[3].picture.pixels[5], 5);
  EXPECT_FLOAT_EQ(BallDistanceTable[3][4], 5.0f);
  EXPECT_FLOAT_EQ(BallDistanceTable[127][0], 127.0f);
  EXPECT_FLOAT_EQ(BallSphereTable[1][2], 0.5f);
  EXPECT_FLOAT_EQ(BallSphereTable[6][4], 2.5f);
  EXPECT_TRUE(std::isnan(BallSphereTable[0][0]));
  EXPECT_TRUE(std::isinf(BallSphereTable[5][0]));
  EXPECT_EQ(BallSphereTable[5][128], 0.0f);
  EXPECT_EQ(BallSphereTable[127][255], 0.0f);

  EXPECT_EQ(LoadBallMap(4, "RES\\TGA\\MAP.LSC"), 0);
  EXPECT_EQ(LoadBallMap(3, "RES\\TGA\\MISSING.LSC"), 0);
  EXPECT_EQ(BallMapSlots[3].picture.pixels, nullptr) << "a failed load leaves the slot empty";
  WriteAsset("RES\\TGA\\BAD.LSC", Bytes(40, 7));
  EXPECT_EQ(LoadBallMap(2, "RES\\TGA\\BAD.LSC"), 0);
  EXPECT_EQ(BallMapSlots[2].picture.pixels, nullptr);
}

TEST_F(RollingBallTest, GetBallMapTexelAnswersTheOutsideKindBeyondThePicture) {
  ScreenPicture map = MakeMapPicture(3, 2, [](u32 x, u32 y) { return 100 + x + 3 * y; });
  EXPECT_EQ(GetBallMapTexel(&map, 2, 1), 105u);
  EXPECT_EQ(GetBallMapTexel(&map, 0, 0), 100u);
  EXPECT_EQ(GetBallMapTexel(&map, 3, 0), 10u);
  EXPECT_EQ(GetBallMapTexel(&map, 0, 2), 10u);
  EXPECT_EQ(GetBallMapTexel(&map, -1, 0), 10u);
  EXPECT_EQ(GetBallMapTexel(nullptr, 0, 0), 10u);
  ScreenPicture empty{};
  EXPECT_EQ(GetBallMapTexel(&empty, 0, 0), 10u);
  FreeScreenPicture(&map);
}

// Palette entries with a chosen brightness order.
void SetGrey(u8 index, u8 r, u8 g, u8 b) {
  GamePalette[index * 3] = r;
  GamePalette[index * 3 + 1] = g;
  GamePalette[index * 3 + 2] = b;
}

TEST_F(RollingBallTest, CompareByBrightnessOrdersBySumThenGreenThenRedThenIndex) {
  SetGrey(20, 100, 100, 100);  // sum 300
  SetGrey(21, 50, 200, 50);    // sum 300, greener
  SetGrey(22, 60, 180, 60);    // sum 300, less green
  SetGrey(23, 90, 180, 30);    // sum 300, same green as 22, redder
  SetGrey(24, 90, 180, 30);    // same colour as 23, higher index
  SetGrey(25, 255, 255, 255);  // brightest
  EXPECT_LT(CompareByBrightness(25, 20), 0);
  EXPECT_GT(CompareByBrightness(20, 25), 0);
  EXPECT_LT(CompareByBrightness(21, 20), 0);
  EXPECT_LT(CompareByBrightness(23, 22), 0);
  EXPECT_LT(CompareByBrightness(24, 23), 0);
  EXPECT_EQ(CompareByBrightness(24, 24), 0);
}

TEST_F(RollingBallTest, AThreeColourMapCyclesThroughFiveEntriesBackAndForth) {
  SetGrey(30, 10, 10, 10);     // darkest
  SetGrey(31, 200, 200, 200);  // brightest
  SetGrey(32, 90, 90, 90);
  LoadMap(0, MakeMapPicture(3, 1, [](u32 x, u32) { return 30 + x; }));
  ASSERT_EQ(CycleBallMapColours(0, 0.0f), 1);
  const BallMapSlot& slot = BallMapSlots[0];
  ASSERT_EQ(slot.cycleLength, 5);
  const u8 want[5] = {31, 32, 30, 30, 32};  // brightest first, then back
  for (int i = 0; i < 5; ++i) EXPECT_EQ(slot.cycleList[i], want[i]) << i;
  EXPECT_EQ(slot.step, 0);
  EXPECT_EQ(slot.picture.pixels[1], 31) << "no step yet: the texture is as loaded";

  // The brightest colour (texel 1, list position 0) at each step: forward to the last
  // step, stay there once while turning, back to 0, stay once, forward again.
  const i32 steps[] = {1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1};
  for (i32 expected : steps) {
    ASSERT_EQ(CycleBallMapColours(0, 0.02f), 1);
    EXPECT_EQ(slot.step, expected);
    EXPECT_EQ(slot.picture.pixels[1], want[expected % 5]);
    // The darkest (list position 2) moves with it.
    EXPECT_EQ(slot.picture.pixels[0], want[(2 + expected) % 5]);
  }
}

TEST_F(RollingBallTest, CyclingTakesAtMostOneStepPerCallAndWaitsForMoreThanAHundredth) {
  LoadMap(0, MakeMapPicture(2, 2, [](u32 x, u32 y) { return 40 + x + 2 * y; }));
  ASSERT_EQ(CycleBallMapColours(0, 0.0f), 1);
  EXPECT_EQ(CycleBallMapColours(0, 0.02f), 1);
  EXPECT_EQ(BallMapSlots[0].step, 1) << "0.02 s is one step, not two";
  EXPECT_EQ(CycleBallMapColours(0, 5.0f), 1);
  EXPECT_EQ(BallMapSlots[0].step, 2) << "any time is at most one step";
  EXPECT_EQ(CycleBallMapColours(0, 0.005f), 1);
  EXPECT_EQ(CycleBallMapColours(0, 0.005f), 1);
  EXPECT_EQ(BallMapSlots[0].step, 2) << "0.01 s gathered is not yet more than 0.01 s";
  EXPECT_EQ(CycleBallMapColours(0, 0.005f), 1);
  EXPECT_EQ(BallMapSlots[0].step, 3);
  EXPECT_FLOAT_EQ(BallMapSlots[0].timeAccumulator, 0.0f);
}

TEST_F(RollingBallTest, ACycleOfOneOrTwoColoursIsNotMirrored) {
  LoadMap(0, MakeMapPicture(2, 1, [](u32 x, u32) { return 50 + x; }));
  ASSERT_EQ(CycleBallMapColours(0, 0.0f), 1);
  EXPECT_EQ(BallMapSlots[0].cycleLength, 2);
  LoadMap(1, MakeMapPicture(2, 1, [](u32, u32) { return 77; }));
  ASSERT_EQ(CycleBallMapColours(1, 0.02f), 1);
  EXPECT_EQ(BallMapSlots[1].cycleLength, 1);
  EXPECT_EQ(BallMapSlots[1].picture.pixels[0], 77);
}

TEST_F(RollingBallTest, TheCycleListHoldsAtMost235ColoursAndTheRestKeepTheirIndex) {
  // 240 colours, every index 10..249 once (grey ramp: the brightest is 249).
  LoadMap(0, MakeMapPicture(240, 1, [](u32 x, u32) { return 10 + x; }));
  ASSERT_EQ(CycleBallMapColours(0, 0.0f), 1);
  const BallMapSlot& slot = BallMapSlots[0];
  EXPECT_EQ(slot.cycleLength, 235);
  // Listed in increasing order up to the cap: 10..244, then sorted brightest first.
  EXPECT_EQ(slot.cycleList[0], 244);
  EXPECT_EQ(slot.cycleList[234], 10);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(CycleBallMapColours(0, 0.02f), 1);
  for (u32 x = 235; x < 240; ++x) EXPECT_EQ(slot.picture.pixels[x], 10 + x) << "index past the cap stays";
  EXPECT_EQ(slot.picture.pixels[234], slot.cycleList[30]) << "index 244 at step 30";

  // 200 colours: 200 listed plus 35 mirrored fill the list exactly.
  LoadMap(1, MakeMapPicture(200, 1, [](u32 x, u32) { return 20 + x; }));
  ASSERT_EQ(CycleBallMapColours(1, 0.0f), 1);
  EXPECT_EQ(BallMapSlots[1].cycleLength, 235);
  EXPECT_EQ(BallMapSlots[1].cycleList[200], BallMapSlots[1].cycleList[199]);
  EXPECT_EQ(BallMapSlots[1].cycleList[234], BallMapSlots[1].cycleList[165]);
}

TEST_F(RollingBallTest, CyclingNeedsALoadedMapAndARebuiltCycleAfterAReload) {
  EXPECT_EQ(CycleBallMapColours(0, 0.02f), 0);
  EXPECT_EQ(CycleBallMapColours(4, 0.02f), 0);
  LoadMap(0, MakeMapPicture(3, 1, [](u32 x, u32) { return 60 + x; }));
  ASSERT_EQ(CycleBallMapColours(0, 0.02f), 1);
  ASSERT_EQ(CycleBallMapColours(0, 0.02f), 1);
  // A new texture of the same size in the slot shows its own colours, not the old ones.
  LoadMap(0, MakeMapPicture(3, 1, [](u32, u32) { return 90; }));
  ASSERT_EQ(CycleBallMapColours(0, 0.02f), 1);
  for (u32 x = 0; x < 3; ++x) EXPECT_EQ(BallMapSlots[0].picture.pixels[x], 90);
}

// The golden draw: an 8 x 8 map whose texel (x, y) is 16 + x + 8y, a blend table that adds
// the sphere pixel to the texel, a 9 x 9 canvas of sphere pixels 100 and a ball of radius 4
// at (4, 4). Inner radius trunc(3) and sphere column 8 give, for the 5 x 5 square of points
// within distance 3, the scale m = ((round d / 8)^2 + 0.25) x 2: 0.5 at the centre, 0.53125
// at distance 1 and 1.41, 0.625 at 2 and 2.24, 0.78125 at the corners (2.83). With u = v = 0
// and angle 0 the texel is (trunc(dx m + 4.5), trunc(dy m + 4.5)):
//   dx -2 -> 3 (2 in the corners), -1 -> 3, 0 -> 4, 1 -> 5, 2 -> 5 (6 in the corners).
struct GoldenBall {
  u8 canvas[81];
  u8 mask[81];
};

void FillBlendAdd(u8* blend) {
  for (u32 d = 0; d < 256; ++d) {
    for (u32 t = 0; t < 256; ++t) blend[(d << 8) | t] = static_cast<u8>(d + t);
  }
}

TEST_F(RollingBallTest, TexturedDrawMatchesTheHandComputedCanvas) {
  FillBlendAdd(blend_);
  LoadMap(0, MakeMapPicture(8, 8, [](u32 x, u32 y) { return 16 + x + 8 * y; }));
  GoldenBall ball;
  std::memset(ball.canvas, 100, sizeof ball.canvas);
  std::memset(ball.mask, 1, sizeof ball.mask);
  ball.mask[3 * 9 + 5] = 0;  // a key pixel of the shape: left as it was
  BallPose pose{0, 4, 4, 4, 0.0f, 0.0f, 0.0f};
  RenderBallIntoCanvas(ball.mask, ball.canvas, 9, 9, 0, &pose);

  const u8 n = 100;
  // clang-format off
  const u8 want[81] = {
      n,   n,   n,   n,   n,   n,   n,   n,   n,
      n,   n,   n,   n,   n,   n,   n,   n,   n,
      n,   n, 134, 143, 144, 145, 138,   n,   n,
      n,   n, 143, 143, 144,   n, 145,   n,   n,
      n,   n, 151, 151, 152, 153, 153,   n,   n,
      n,   n, 159, 159, 160, 161, 161,   n,   n,
      n,   n, 166, 159, 160, 161, 170,   n,   n,
      n,   n,   n,   n,   n,   n,   n,   n,   n,
      n,   n,   n,   n,   n,   n,   n,   n,   n,
  };
  // clang-format on
  for (int i = 0; i < 81; ++i) EXPECT_EQ(ball.canvas[i], want[i]) << "x " << i % 9 << " y " << i / 9;
}

TEST_F(RollingBallTest, TheTextureOffsetWrapsTexelsAroundTheMap) {
  FillBlendAdd(blend_);
  LoadMap(0, MakeMapPicture(8, 8, [](u32 x, u32 y) { return 16 + x + 8 * y; }));
  GoldenBall ball;
  std::memset(ball.canvas, 100, sizeof ball.canvas);
  std::memset(ball.mask, 1, sizeof ball.mask);
  // u = 3, v = -6: origin (7.5, -1.5). Centre: (trunc 7.5, trunc -1.5) = (7, -1) -> (7, 7).
  // Corner (2, 2): m 0.78125, (trunc 9.0625, trunc 0.0625) = (9, 0) -> (1, 0).
  // Point (0, 2): m 0.625, (trunc 7.5, trunc -0.25) = (7, 0).
  BallPose pose{0, 4, 4, 4, 3.0f, -6.0f, 0.0f};
  RenderBallIntoCanvas(ball.mask, ball.canvas, 9, 9, 0, &pose);
  EXPECT_EQ(ball.canvas[4 * 9 + 4], 100 + 16 + 7 + 8 * 7);
  EXPECT_EQ(ball.canvas[6 * 9 + 6], 100 + 16 + 1 + 8 * 0);
  EXPECT_EQ(ball.canvas[6 * 9 + 4], 100 + 16 + 7 + 8 * 0);
}

TEST_F(RollingBallTest, ATurnedTextureSwapsTheAxes) {
  FillBlendAdd(blend_);
  LoadMap(0, MakeMapPicture(8, 8, [](u32 x, u32 y) { return 16 + x + 8 * y; }));
  GoldenBall plain;
  GoldenBall turned;
  for (GoldenBall* b : {&plain, &turned}) {
    std::memset(b->canvas, 100, sizeof b->canvas);
    std::memset(b->mask, 1, sizeof b->mask);
  }
  BallPose pose{0, 4, 4, 4, 0.0f, 0.0f, 0.0f};
  RenderBallIntoCanvas(plain.mask, plain.canvas, 9, 9, 0, &pose);
  pose.angle = Pi / 2;
  RenderBallIntoCanvas(turned.mask, turned.canvas, 9, 9, 0, &pose);
  // Turned a quarter: tu follows dy and tv follows -dx. Point (dx 2, dy -1) of the turned
  // ball shows texel (tu of dy -1 = 3, tv of -dx -2 = 3), which the plain ball shows at
  // (dx -1, dy -2).
  EXPECT_EQ(turned.canvas[3 * 9 + 6], plain.canvas[2 * 9 + 3]);
  EXPECT_EQ(turned.canvas[3 * 9 + 6], 100 + 16 + 3 + 8 * 3);
}

TEST_F(RollingBallTest, RadiusClampsAt127AndLargeRadiiShowOneTexel) {
  FillBlendAdd(blend_);
  LoadMap(0, MakeMapPicture(16, 16, [](u32 x, u32 y) { return 16 + x + 16 * y; }));
  const u32 side = 255;
  std::vector<u8> mask(side * side, 1);
  std::vector<u8> at127(side * side, 100);
  std::vector<u8> at200(side * side, 100);
  BallPose pose{0, 127, 127, 127, 0.0f, 0.0f, 0.0f};
  RenderBallIntoCanvas(mask.data(), at127.data(), side, side, 0, &pose);
  pose.radius = 200;
  RenderBallIntoCanvas(mask.data(), at200.data(), side, side, 0, &pose);
  EXPECT_EQ(at127, at200);

  // Radius 64: sphere column 128 is zero, so every textured point shows the texel at the
  // origin (trunc 8.5, trunc 8.5) = (8, 8); the outer quarter (distance 48 and beyond) stays.
  const u32 small = 129;
  std::vector<u8> canvas(small * small, 100);
  std::vector<u8> shape(small * small, 1);
  pose = BallPose{0, 64, 64, 64, 0.0f, 0.0f, 0.0f};
  RenderBallIntoCanvas(shape.data(), canvas.data(), small, small, 0, &pose);
  const u8 texel = static_cast<u8>(100 + 16 + 8 + 16 * 8);
  EXPECT_EQ(canvas[64 * small + 64], texel);
  EXPECT_EQ(canvas[64 * small + 64 + 47], texel);
  EXPECT_EQ(canvas[(64 - 30) * small + 64 + 30], texel);
  EXPECT_EQ(canvas[64 * small + 64 + 48], 100);
  EXPECT_EQ(canvas[0], 100);
}

TEST_F(RollingBallTest, TheDrawStaysInsideItsCanvasAndNeedsMapAndBlendTable) {
  FillBlendAdd(blend_);
  LoadMap(0, MakeMapPicture(8, 8, [](u32, u32) { return 1; }));
  // A ball hanging over every edge of a 6 x 5 canvas held inside guard bytes: the draws
  // write only the canvas.
  std::vector<u8> memory(64 + 6 * 5 + 64, 100);
  u8* canvas = memory.data() + 64;
  std::vector<u8> mask(6 * 5, 1);
  for (i32 cx : {-3, 0, 5, 9}) {
    for (i32 cy : {-3, 0, 4, 8}) {
      BallPose pose{0, 6, cx, cy, 0.0f, 0.0f, 0.0f};
      RenderBallIntoCanvas(mask.data(), canvas, 6, 5, 0, &pose);
    }
  }
  EXPECT_EQ(std::vector<u8>(memory.begin(), memory.begin() + 64), std::vector<u8>(64, 100));
  EXPECT_EQ(std::vector<u8>(memory.end() - 64, memory.end()), std::vector<u8>(64, 100));
  EXPECT_NE(std::vector<u8>(canvas, canvas + 30), std::vector<u8>(30, 100));

  std::vector<u8> untouched(6 * 5, 100);
  BallPose pose{0, 3, 3, 2, 0.0f, 0.0f, 0.0f};
  std::vector<u8> keyed(6 * 5, 0);
  RenderBallIntoCanvas(keyed.data(), untouched.data(), 6, 5, 0, &pose);
  EXPECT_EQ(untouched, std::vector<u8>(6 * 5, 100)) << "all key: nothing drawn";
  pose.slot = 2;  // no map there
  RenderBallIntoCanvas(mask.data(), untouched.data(), 6, 5, 0, &pose);
  pose.slot = 4;
  RenderBallIntoCanvas(mask.data(), untouched.data(), 6, 5, 0, &pose);
  pose.slot = 0;
  BallBlendTable = nullptr;
  RenderBallIntoCanvas(mask.data(), untouched.data(), 6, 5, 0, &pose);
  BallBlendTable = blend_;
  EXPECT_EQ(untouched, std::vector<u8>(6 * 5, 100));
  pose.radius = 0;
  RenderBallIntoCanvas(mask.data(), untouched.data(), 6, 5, 0, &pose);
  EXPECT_EQ(untouched, std::vector<u8>(6 * 5, 100));
}

TEST_F(RollingBallTest, FarTextureOffsetsStillLandOnTheMap) {
  FillBlendAdd(blend_);
  LoadMap(0, MakeMapPicture(8, 8, [](u32 x, u32 y) { return 16 + x + 8 * y; }));
  GoldenBall a;
  GoldenBall b;
  for (GoldenBall* g : {&a, &b}) {
    std::memset(g->canvas, 100, sizeof g->canvas);
    std::memset(g->mask, 1, sizeof g->mask);
  }
  BallPose pose{0, 4, 4, 4, 1.0f, 2.0f, 0.0f};
  RenderBallIntoCanvas(a.mask, a.canvas, 9, 9, 0, &pose);
  pose.u += 8.0f * 1000;
  pose.v += 8.0f * 1000;
  RenderBallIntoCanvas(b.mask, b.canvas, 9, 9, 0, &pose);
  EXPECT_EQ(std::memcmp(a.canvas, b.canvas, 81), 0);
  // Offsets beyond any integer still draw map texels, never read outside it.
  pose.u = 3e38f;
  pose.v = std::nanf("");
  RenderBallIntoCanvas(b.mask, b.canvas, 9, 9, 0, &pose);
  for (u8 p : b.canvas) EXPECT_GE(p, 100);
}

TEST_F(RollingBallTest, NearestFreePaletteIndexSkipsTakenAndSystemEntries) {
  SetGrey(5, 80, 80, 80);  // a system entry: never a result
  SetGrey(100, 80, 80, 81);
  SetGrey(101, 80, 80, 80);
  u8 taken[256] = {};
  EXPECT_EQ(NearestFreePaletteIndex(5, taken), 80) << "the grey ramp's own 80 is nearest";
  taken[80] = 1;
  EXPECT_EQ(NearestFreePaletteIndex(5, taken), 101);
  taken[101] = 1;
  EXPECT_EQ(NearestFreePaletteIndex(5, taken), 100);
  std::memset(taken, 1, sizeof taken);
  EXPECT_EQ(NearestFreePaletteIndex(5, taken), -1);
}

}  // namespace
