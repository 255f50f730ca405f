/*
 * Checks how a background layer is added into table pictures and animation frames wherever the
 * playfield depth map marks no surface. Each test sets up an 8 x 2 screen in one pixel mode, fills
 * pictures and sprite frames with known values, runs a blend and reads single pixels back. The
 * screen, the palette and the depth map are globals, so SetUpMode has to come before pictures or
 * frames are made. Blends that paste flipper depth frames change the depth map for whatever is
 * blended after them, and the last tests depend on that order.
 */
#include "graphics/BackgroundComposition.h"

#include <gtest/gtest.h>

#include <cstring>

#include "SpriteFixtures.h"
#include "core/Memory.h"
#include "graphics/DepthMap.h"
#include "graphics/J24Sprite.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"

using namespace spritetest;

namespace {

constexpr i32 kW = 8;
constexpr i32 kH = 2;

// Drops the low bits as the 16-bit formats do: in 565, (200, 8, 8) becomes 25, 2, 1, packed as
// 0xC841. The 24 and 32-bit modes share the default layout.
u32 Pack(u32 mode, u32 r, u32 g, u32 b) {
  switch (mode) {
    case PixelMode565: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case PixelMode555: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    default: return (r << 16) | (g << 8) | b;
  }
}

class BackgroundTest : public ::testing::Test {
 protected:
  // Tests call this repeatedly, once per pixel mode, so the previous map is freed before a new one
  // is allocated. Each pixel has a two-byte depth, 32 bytes in all, and starts with no surface, so
  // a blend reaches the whole screen until a test puts a depth in.
  void SetUpMode(u32 mode) {
    ResetSpriteLoaderState();
    SetScreen(kW, kH, mode);
    FreeDepthMap(&PlayfieldDepth);
    PlayfieldDepth.width = kW;
    PlayfieldDepth.height = kH;
    PlayfieldDepth.size = kW * kH * 2;
    PlayfieldDepth.data = static_cast<u16*>(MemAlloc(kW * kH * 2));
    for (i32 i = 0; i < kW * kH; ++i) PlayfieldDepth.data[i] = DepthNoSurface;
  }
  // The depth map is global and would otherwise carry over into the next test.
  void TearDown() override {
    FreeImageRecord(&picture_);
    FreeImageRecord(&background_);
    FreeJ24Sprite(&sprite_);
    FreeDepthMap(&PlayfieldDepth);
    ResetSpriteLoaderState();
  }
  // A picture of the screen's size and mode, every pixel the same value.
  void MakePicture(ImageRecord* image, u32 mode, u32 value) {
    FreeImageRecord(image);
    const u32 bpp = BytesPerPixelOfMode(mode);
    image->width = kW;
    image->height = kH;
    image->pixelMode = mode;
    image->pixels = MemAlloc(kW * kH * bpp);
    // Copies the low bpp bytes of the value, which relies on a little-endian machine, as does the
    // read in PictureAt.
    for (i32 i = 0; i < kW * kH; ++i) std::memcpy(static_cast<u8*>(image->pixels) + i * bpp, &value, bpp);
  }
  u32 PictureAt(const ImageRecord& image, i32 i) const {
    // Cleared first because a narrow pixel fills only its low bytes.
    u32 v = 0;
    const u32 bpp = BytesPerPixelOfMode(image.pixelMode);
    std::memcpy(&v, static_cast<const u8*>(image.pixels) + i * bpp, bpp);
    return v;
  }
  // A one-frame sprite of the given screen-format pixel values.
  void MakeSpriteFrames(i32 x, i32 y, i32 w, i32 h, i32 frames, u32 value) {
    FreeJ24Sprite(&sprite_);
    // Sprite frames hold four bytes a pixel in 24-bit mode, while pictures hold three. FrameAt
    // must use the same stride.
    const u32 bytes = Screen.bytesPerPixel == 3 ? 4 : Screen.bytesPerPixel;
    sprite_.x = x;
    sprite_.y = y;
    sprite_.width = w;
    sprite_.height = h;
    sprite_.frameCount = frames;
    for (i32 k = 0; k < frames; ++k) {
      sprite_.frames[k] = MemAlloc(static_cast<std::size_t>(w * h) * bytes);
      for (i32 i = 0; i < w * h; ++i) std::memcpy(static_cast<u8*>(sprite_.frames[k]) + i * bytes, &value, bytes);
    }
  }
  u32 FrameAt(i32 k, i32 i) const {
    const u32 bytes = Screen.bytesPerPixel == 3 ? 4 : Screen.bytesPerPixel;
    u32 v = 0;
    std::memcpy(&v, static_cast<const u8*>(sprite_.frames[k]) + i * bytes, bytes);
    return v;
  }
  ImageRecord picture_ = {};
  ImageRecord background_ = {};
  J24Sprite sprite_ = {};
};

TEST_F(BackgroundTest, BlendChannelSaturates) {
  EXPECT_EQ(BlendChannel(200, 100), 255);
  EXPECT_EQ(BlendChannel(3, 4), 7);
  EXPECT_EQ(BlendChannel(0, 0), 0);
  EXPECT_EQ(BlendChannel(255, 0), 255);
}

// Pixel 0 is black and takes the background, pixel 1 is added channel by channel, and pixel 2 lies
// over a surface and stays. For pixel 1 red is 200 + 96 = 296, cut to 255; in the 16-bit modes it
// is 25 + 12 = 37, cut to 31, which is 248 when widened.
TEST_F(BackgroundTest, TablePicturePixelsTakeTheBackgroundWhereNoSurfaceIs) {
  struct Case {
    u32 mode;
    u32 table[3];       // black, (200, 8, 8), a pixel over table surface
    u32 background;     // (96, 0, 0)
    u32 expected[3];
  };
  const Case cases[] = {
      {PixelMode32, {0, Pack(4, 200, 8, 8), Pack(4, 1, 2, 3)}, Pack(4, 96, 0, 0),
       {Pack(4, 96, 0, 0), Pack(4, 255, 8, 8), Pack(4, 1, 2, 3)}},
      {PixelMode24, {0, Pack(3, 200, 8, 8), Pack(3, 1, 2, 3)}, Pack(3, 96, 0, 0),
       {Pack(3, 96, 0, 0), Pack(3, 255, 8, 8), Pack(3, 1, 2, 3)}},
      {PixelMode565, {0, Pack(2, 200, 8, 8), Pack(2, 8, 8, 8)}, Pack(2, 96, 0, 0),
       {Pack(2, 96, 0, 0), Pack(2, 248, 8, 8), Pack(2, 8, 8, 8)}},
      {PixelMode555, {0, Pack(1, 200, 8, 8), Pack(1, 8, 8, 8)}, Pack(1, 96, 0, 0),
       {Pack(1, 96, 0, 0), Pack(1, 248, 8, 8), Pack(1, 8, 8, 8)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetUpMode(c.mode);
    MakePicture(&picture_, c.mode, 0);
    MakePicture(&background_, c.mode, c.background);
    for (i32 i = 0; i < 3; ++i) {
      const u32 bpp = Screen.bytesPerPixel;
      std::memcpy(static_cast<u8*>(picture_.pixels) + i * bpp, &c.table[i], bpp);
    }
    PlayfieldDepth.data[2] = 16000;  // table surface under pixel 2
    BlendLayerThroughMask(&picture_, &background_);
    for (i32 i = 0; i < 3; ++i) EXPECT_EQ(PictureAt(picture_, i), c.expected[i]) << i;
    EXPECT_EQ(PictureAt(picture_, 5), c.background) << "black elsewhere becomes the background";
  }
}

// Indices cannot be added, so the two palette colours are summed per channel and the result is
// looked up as an index again. The expected value uses the same lookup, so it has to be worked out
// before the inverse tables are freed.
TEST_F(BackgroundTest, EightBitBlendsThroughThePaletteAndTheInverseTable) {
  SetUpMode(PixelMode8);
  InstallTestColours();
  MakePicture(&picture_, PixelMode8, 0);  // entry 0 of the test palette is black
  MakePicture(&background_, PixelMode8, 60);
  static_cast<u8*>(picture_.pixels)[1] = 100;
  BlendLayerThroughMask(&picture_, &background_);
  EXPECT_EQ(PictureAt(picture_, 0), 60u);
  const u8* a = GamePalette + 100 * 3;
  const u8* b = GamePalette + 60 * 3;
  EXPECT_EQ(PictureAt(picture_, 1), LookupInverseColour(BlendChannel(a[0], b[0]), BlendChannel(a[1], b[1]),
                                                        BlendChannel(a[2], b[2])));
  // Without an inverse table nothing changes.
  FreeInverseColourTables();
  // The first blend overwrote the picture, so it is made black again; staying 0 now shows that the
  // blend did nothing.
  MakePicture(&picture_, PixelMode8, 0);
  BlendLayerThroughMask(&picture_, &background_);
  EXPECT_EQ(PictureAt(picture_, 0), 0u);
}

// Breaks one condition at a time, picture width, pixel mode, then depth map width, and restores
// each before the next. The last call, with all of them matching, proves that the earlier zeros
// came from the mismatch and not from a blend that never works.
TEST_F(BackgroundTest, MismatchedPicturesAreLeftAlone) {
  SetUpMode(PixelMode32);
  MakePicture(&picture_, PixelMode32, 0);
  MakePicture(&background_, PixelMode32, 0x123456);
  background_.width = kW - 1;
  BlendLayerThroughMask(&picture_, &background_);
  EXPECT_EQ(PictureAt(picture_, 0), 0u);
  background_.width = kW;
  background_.pixelMode = PixelMode565;
  BlendLayerThroughMask(&picture_, &background_);
  EXPECT_EQ(PictureAt(picture_, 0), 0u);
  background_.pixelMode = PixelMode32;
  PlayfieldDepth.width = kW * 2;
  BlendLayerThroughMask(&picture_, &background_);
  EXPECT_EQ(PictureAt(picture_, 0), 0u);
  PlayfieldDepth.width = kW;
  BlendLayerThroughMask(&picture_, &background_);
  EXPECT_EQ(PictureAt(picture_, 0), 0x123456u);
}

// A key pixel stays the key even with no surface under it, while a black one takes the background.
// In the row 0x00F00010 plus 0x00200020, red reaches 0x110 and is cut to 0xFF, and blue becomes
// 0x30.
TEST_F(BackgroundTest, AnimationFramesKeepTheirKeyAndNeverBecomeIt) {
  struct Case {
    u32 mode;
    u32 frame;
    u32 background;
    u32 expected;
  };
  const Case cases[] = {
      {PixelMode565, ColourKey565, 0x1234, ColourKey565},
      {PixelMode565, 0, 0x1234, 0x1234},
      {PixelMode565, Pack(2, 248, 0, 120), Pack(2, 0, 0, 120), ColourKey565 - 1},  // sums to the key
      {PixelMode555, ColourKey555, 0x1234, ColourKey555},
      {PixelMode555, Pack(1, 248, 0, 120), Pack(1, 0, 0, 120), ColourKey555 - 1},
      {PixelMode32, ColourKey24, 0x00112233, ColourKey24},
      {PixelMode32, 0, 0x00112233, 0x00112233},
      {PixelMode32, 0x00F00010, 0x00200020, 0x00FF0030},
      {PixelMode32, 0x00FF00F0, 0x0000000E, ColourKey24 - 1},
      {PixelMode24, ColourKey24, 0x00112233, ColourKey24},
      {PixelMode24, 0, 0x00112233, 0x00112233},
      {PixelMode24, 0x00F00010, 0x00200020, 0x00FF0030},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.frame));
    SetUpMode(c.mode);
    MakePicture(&background_, c.mode, c.background);
    MakeSpriteFrames(0, 0, kW, kH, 1, c.frame);
    // Puts one surface pixel under the frame, so pixel 3 has to keep its value in each mode.
    PlayfieldDepth.data[3] = 100;
    PreblendAnimFrames(&sprite_, nullptr, &background_, 0, nullptr);
    EXPECT_EQ(FrameAt(0, 0), c.expected);
    EXPECT_EQ(FrameAt(0, 3), c.frame) << "table surface under it";
  }
  // 8-bit: index 0 is the key.
  SetUpMode(PixelMode8);
  InstallTestColours();
  MakePicture(&background_, PixelMode8, 60);
  MakeSpriteFrames(0, 0, kW, kH, 1, 0);
  PreblendAnimFrames(&sprite_, nullptr, &background_, 0, nullptr);
  // Index 0 is see-through in a frame and stays, whereas in a picture the same index counted as
  // black and became 60.
  EXPECT_EQ(FrameAt(0, 0), 0u);
}

TEST_F(BackgroundTest, AnimationsPartlyOffTheScreenAreClipped) {
  SetUpMode(PixelMode32);
  MakePicture(&background_, PixelMode32, 0x00405060);
  MakeSpriteFrames(-3, 1, 5, 3, 1, 0);  // columns -3..1, rows 1..3 (rows 2 and 3 below the screen)
  PreblendAnimFrames(&sprite_, nullptr, &background_, 0, nullptr);
  for (i32 y = 0; y < 3; ++y) {
    for (i32 x = 0; x < 5; ++x) {
      // Frame column x lands on screen column x - 3 and row y on y + 1. On a screen two rows high
      // only columns 3 and 4 of the first row are visible, so 2 of the 15 pixels change.
      const bool onScreen = y == 0 && x >= 3;
      EXPECT_EQ(FrameAt(0, y * 5 + x), onScreen ? 0x00405060u : 0u) << x << "," << y;
    }
  }
}

// Depth frames that lay the no-surface code on one column each: frame k of `left` on
// column k, frame j of `right` on column 4 + (j % 4); everything else table surface.
void MakeColumnFrames(DepthFrames* f, i32 x, i32 count) {
  *f = {};
  f->width = 4;
  f->height = kH;
  f->frameCount = count;
  // In bytes: 4 columns x 2 rows x 2 bytes = 16.
  f->frameSize = 4 * kH * 2;
  f->xOrigin = x;
  f->yOrigin = 0;
  for (i32 k = 0; k < count; ++k) {
    f->frames[k] = static_cast<u16*>(MemAlloc(4 * kH * 2));
    // Frames are four wide, so i % 4 is the column. The open column differs between neighbouring
    // frames, which lets a test tell from the blended pixels which frame was pasted.
    for (i32 i = 0; i < 4 * kH; ++i) f->frames[k][i] = (i % 4) == (k % 4) ? DepthNoSurface : 500;
  }
}

// The left flipper covers columns 0 to 3 and the right one 4 to 7. Light frame i uses left frame i
// / 12 and the right frame listed for i % 12, so 26 light frames need three left frames: 25 / 12 =
// 2. Black light pixels become 1 exactly in the two open columns.
TEST_F(BackgroundTest, FlipperLightsFollowBothLowerFlippers) {
  SetUpMode(PixelMode32);
  DepthFrames left, right;
  MakeColumnFrames(&left, 0, 3);
  MakeColumnFrames(&right, 4, 8);
  MakePicture(&background_, PixelMode32, 0x00000001);
  MakeSpriteFrames(0, 0, kW, 1, 26, 0);
  PreblendAnimFrames(&sprite_, &left, &background_, 1, &right);
  for (i32 i : {0, 3, 13, 24, 25}) {
    const i32 leftColumn = i / 12;
    const i32 rightColumn = 4 + FlipperLightsRightFrame[i % 12] % 4;
    for (i32 x = 0; x < kW; ++x) {
      EXPECT_EQ(FrameAt(i, x), (x == leftColumn || x == rightColumn) ? 1u : 0u) << "frame " << i << " column " << x;
    }
  }
  // The pasted frames stay: frame 25 used left frame 2 and right frame 0.
  EXPECT_EQ(PlayfieldDepth.data[2], DepthNoSurface);
  EXPECT_EQ(PlayfieldDepth.data[1], 500);
  EXPECT_EQ(PlayfieldDepth.data[4], DepthNoSurface);
  EXPECT_EQ(PlayfieldDepth.data[5], 500);
  FreeDepthFrames(&left);
  FreeDepthFrames(&right);
}

// Follows the bake order through the depth map. Flipper frame k is blended with its own depth
// frame in place, so column k turns from 0x01 into 0x11 and the others stay. The element and the
// picture then see the map as the last flipper frame left it, which is why picture pixel 1 takes
// the background and pixel 0 does not.
TEST_F(BackgroundTest, ComposeBakesFlippersElementsLightsAndThePicture) {
  SetUpMode(PixelMode32);
  DepthFrames flipper;
  MakeColumnFrames(&flipper, 0, 2);
  MakePicture(&background_, PixelMode32, 0x00000010);
  MakePicture(&picture_, PixelMode32, 0);
  MakeSpriteFrames(0, 0, 4, 1, 2, 0x00000001);  // the flipper's two frames
  J24Sprite element = {};
  element.x = 4;
  element.width = 4;
  element.height = 1;
  element.frameCount = 1;
  // Four pixels of four bytes, cleared to black so that they show the background alone.
  element.frames[0] = MemAlloc(16);
  std::memset(element.frames[0], 0, 16);
  LevelBackgroundParts parts = {};
  // The parts only point at these objects; the test still owns them and frees the element and the
  // depth frames itself, while the fixture frees sprite_.
  parts.flipperAnims[0] = &sprite_;
  parts.flipperDepths[0] = &flipper;
  parts.elementAnims[0] = &element;
  parts.elementCount = 1;
  ComposeLevelBackground(&parts, &background_, &picture_);
  EXPECT_EQ(FrameAt(0, 0), 0x11u);
  EXPECT_EQ(FrameAt(0, 1), 0x01u);
  EXPECT_EQ(FrameAt(1, 1), 0x11u);
  // The depth map keeps the flipper's last frame: column 1 open, the others table.
  EXPECT_EQ(static_cast<const u32*>(element.frames[0])[0], 0x10u) << "column 4 was never covered";
  EXPECT_EQ(PictureAt(picture_, 1), 0x10u);
  EXPECT_EQ(PictureAt(picture_, 0), 0u);
  FreeJ24Sprite(&element);
  FreeDepthFrames(&flipper);
}

}  // namespace
