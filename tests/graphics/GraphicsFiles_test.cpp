// The loaders over the game file layer: loose files found by their game names, and entries
// of a mounted archive read within their own bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GraphicsFixtures.h"
#include "core/ArchiveTools.h"
#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/DepthMap.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"
#include "graphics/ScreenImage.h"

namespace {
std::vector<u8> PictureJpeg() {
  ImageRecord image = MakePicture(1024, 768, [](i32 x, i32 y) { return static_cast<u32>((x / 4) << 16 | (y / 3) << 8 | 77); });
  u8* bytes = nullptr;
  u32 size = 0;
  EXPECT_EQ(EncodeJpegImage(&image, 60, &bytes, &size), 1);
  FreeImageRecord(&image);
  return TakeBytes(bytes, size);
}

TableCamera Camera() {
  TableCamera c = {};
  c.fx = c.fy = 800;
  c.cx = 512;
  c.cy = 384;
  c.m[0] = c.m[4] = c.m[8] = 1;
  c.m[11] = -500;
  c.depth0 = -2000;
  c.depth16384 = -400;
  return c;
}

class GraphicsFiles : public ::testing::Test {
 protected:
  void SetUp() override { Screen = MakeScreen(1024, 768, PixelMode32); }
  void TearDown() override {
    UnmountArchive("TEST.DAT");
    Screen = {};
  }
  ScratchFolder folder_;
};
}  // namespace

TEST_F(GraphicsFiles, PictureFromAnArchiveEntryIsReadWithinTheEntry) {
  const std::vector<u8> jpeg = PictureJpeg();
  const std::size_t cut = jpeg.size() / 2;
  const std::vector<u8> head(jpeg.begin(), jpeg.begin() + static_cast<long>(cut));
  const std::vector<u8> tail(jpeg.begin() + static_cast<long>(cut), jpeg.end());
  // The cut picture's missing half is the very next entry: a reader that ran past its entry
  // would find a whole JPEG.
  const ArchiveSource entries[] = {
      {"RES\\TGA\\WHOLE.JPG", jpeg.data(), static_cast<u32>(jpeg.size())},
      {"RES\\TGA\\CUT.JPG", head.data(), static_cast<u32>(head.size())},
      {"RES\\TGA\\REST.BIN", tail.data(), static_cast<u32>(tail.size())},
  };
  ASSERT_EQ(WriteArchiveFile("TEST.DAT", entries, 3), 1);
  ASSERT_EQ(MountArchive("TEST.DAT"), 1);

  ImageRecord image = {};
  ASSERT_EQ(LoadJpegImage(&image, "res\\tga\\whole.jpg"), 1);
  EXPECT_EQ(image.width, 1024);
  EXPECT_EQ(image.pixelMode, static_cast<u32>(PixelMode32));
  FreeImageRecord(&image);
  EXPECT_EQ(LoadJpegImage(&image, "RES\\TGA\\CUT.JPG"), 0);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(LoadJpegImage(&image, "RES\\TGA\\MISSING.JPG"), 0);
}

TEST_F(GraphicsFiles, LooseFilesLoadByTheirGameNames) {
  // SCREEN with its palette.
  ScreenPicture picture = {};
  ASSERT_EQ(AllocScreenPicture(&picture, 20, 10), 1);
  for (u32 i = 0; i < 200; ++i) picture.pixels[i] = static_cast<u8>(i);
  u8 palette[PaletteBytes];
  for (u32 i = 0; i < PaletteBytes; ++i) palette[i] = static_cast<u8>(i * 3);
  u8* bytes = nullptr;
  u32 size = 0;
  ASSERT_EQ(EncodeScreenFile(&picture, palette, &bytes, &size), 1);
  WriteFixtureFile("RES/MASK/P_MASK2.LSC", TakeBytes(bytes, size));
  FreeScreenPicture(&picture);

  u8 readPalette[PaletteBytes] = {};
  ASSERT_EQ(LoadScreenFile("RES\\MASK\\P_MASK2.LSC", readPalette, &picture), 1);
  EXPECT_EQ(picture.size, 200u);
  EXPECT_EQ(picture.pixels[199], 199);
  EXPECT_EQ(std::memcmp(readPalette, palette, PaletteBytes), 0);
  FreeScreenPicture(&picture);
  EXPECT_EQ(LoadScreenFile("RES\\MASK\\NONE.LSC", nullptr, &picture), 0);

  // IMMASK, packed.
  std::vector<u8> maskPixels(64 * 48, 0);
  for (u32 i = 0; i < 64 * 48; i += 5) maskPixels[i] = 1;
  Image8 mask = {64, 48, maskPixels.data()};
  ASSERT_EQ(EncodeImmaskFile(&mask, 1, &bytes, &size), 1);
  WriteFixtureFile("RES/IMMASK/R_MASK_1.IMS", TakeBytes(bytes, size));
  Image8 readMask = {};
  ASSERT_EQ(LoadImmaskFile(&readMask, "RES\\IMMASK\\R_MASK_1.IMS"), 1);
  EXPECT_EQ(std::memcmp(readMask.pixels, maskPixels.data(), maskPixels.size()), 0);
  FreeImage8(&readMask);

  // Depth map and frames; the map is shrunk when the screen is scaled.
  DepthMap map = {};
  map.width = 1024;
  map.height = 768;
  map.size = 1024 * 768 * 2;
  map.camera = Camera();
  map.data = static_cast<u16*>(MemAlloc(map.size));
  for (u32 i = 0; i < 1024 * 768; ++i) map.data[i] = static_cast<u16>(i % 16385);
  ASSERT_EQ(EncodeDepthMap(&map, &bytes, &size), 1);
  WriteFixtureFile("RES/Z/P_FIELD.Z16", TakeBytes(bytes, size));
  FreeDepthMap(&map);
  DepthFrames frames = {};
  frames.width = 4;
  frames.height = 2;
  frames.frameCount = 2;
  frames.frameSize = 16;
  frames.camera = Camera();
  for (u16*& f : frames.frames) f = nullptr;
  frames.frames[0] = static_cast<u16*>(MemAlloc(16));
  frames.frames[1] = static_cast<u16*>(MemAlloc(16));
  for (u32 i = 0; i < 8; ++i) frames.frames[0][i] = frames.frames[1][i] = static_cast<u16>(i);
  ASSERT_EQ(EncodeDepthFrames(&frames, &bytes, &size), 1);
  WriteFixtureFile("RES/Z/FL.ZS2", TakeBytes(bytes, size));
  FreeDepthFrames(&frames);

  Screen = MakeScreen(800, 600, PixelMode565);
  ASSERT_EQ(LoadDepthMap("RES\\Z\\P_FIELD.Z16", &PlayfieldDepth), 1);
  EXPECT_EQ(PlayfieldDepth.width, 800);
  EXPECT_EQ(PlayfieldDepth.height, 600);
  // Loading again releases the first map (the sanitizer build finds a leak otherwise).
  ASSERT_EQ(LoadDepthMap("RES\\Z\\P_FIELD.Z16", &PlayfieldDepth), 1);
  ASSERT_EQ(LoadDepthFrames("RES\\Z\\FL.ZS2", &frames), 1);
  ASSERT_EQ(LoadDepthFrames("RES\\Z\\FL.ZS2", &frames), 1);
  EXPECT_EQ(frames.frameCount, 2);
  EXPECT_EQ(frames.width, 3);  // trunc(4 x 0.78125)
  EXPECT_EQ(LoadDepthMap("RES\\Z\\NONE.Z16", &PlayfieldDepth), 0);
  EXPECT_EQ(PlayfieldDepth.data, nullptr);
  FreeDepthFrames(&frames);
}

TEST_F(GraphicsFiles, RawMasksReadFromAnOpenFile) {
  std::vector<u8> file(100);
  for (u32 i = 0; i < 100; ++i) file[i] = static_cast<u8>(i);
  WriteFixtureFile("RES/ANIM/STRIP.J24", file);
  GameFile f;
  ASSERT_EQ(OpenGameFile("RES\\ANIM\\STRIP.J24", "rb", &f), 1);
  ASSERT_EQ(SeekGameFile(&f, 40, SEEK_SET), 0);
  Image8 mask = {};
  ASSERT_EQ(ReadRawImage8(10, 5, &mask, &f), 1);
  EXPECT_EQ(mask.pixels[0], 40);
  EXPECT_EQ(mask.pixels[49], 89);
  FreeImage8(&mask);
  // Ten bytes remain: a mask of 11 is refused before anything is allocated or read.
  EXPECT_EQ(ReadRawImage8(11, 1, &mask, &f), 0);
  EXPECT_EQ(mask.pixels, nullptr);
  EXPECT_EQ(ReadRawImage8(10, 1, &mask, &f), 1);
  FreeImage8(&mask);
  EXPECT_EQ(ReadRawImage8(0, 7, &mask, &f), 0);
  CloseGameFile(&f);
}

TEST_F(GraphicsFiles, PaletteFileOfExactly768Bytes) {
  std::vector<u8> bytes(PaletteBytes);
  for (u32 i = 0; i < PaletteBytes; ++i) bytes[i] = static_cast<u8>(i ^ 0x5A);
  WriteFixtureFile("RES/TABLES/P_FIELD.PAL", bytes);
  WriteFixtureFile("RES/TABLES/SHORT.PAL", std::vector<u8>(bytes.begin(), bytes.end() - 1));
  u8 palette[PaletteBytes] = {};
  EXPECT_EQ(LoadPaletteFile("RES\\TABLES\\NONE.PAL", palette), 0);
  EXPECT_EQ(palette[0], 0);  // a missing file leaves the palette alone
  u8 shortPalette[PaletteBytes] = {};
  EXPECT_EQ(LoadPaletteFile("RES\\TABLES\\SHORT.PAL", shortPalette), 0);
  EXPECT_EQ(std::memcmp(shortPalette, bytes.data(), PaletteBytes - 1), 0);  // 767 bytes filled
  EXPECT_EQ(shortPalette[PaletteBytes - 1], 0);
  EXPECT_EQ(LoadPaletteFile("RES\\TABLES\\P_FIELD.PAL", palette), 1);
  EXPECT_EQ(std::memcmp(palette, bytes.data(), PaletteBytes), 0);
  ASSERT_EQ(SavePaletteFile("COPY.PAL", palette), 1);
  u8 copy[PaletteBytes] = {};
  EXPECT_EQ(LoadPaletteFile("COPY.PAL", copy), 1);
  EXPECT_EQ(std::memcmp(copy, bytes.data(), PaletteBytes), 0);
}
