// ov2tool asset png: what the player would see of a picture, a SCREEN image and a depth map,
// in the 1024x768 32-bit and 640x480 8-bit modes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GraphicsFixtures.h"
#include "core/Memory.h"
#include "graphics/DepthMap.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"
#include "graphics/ScreenImage.h"

namespace {
int RunTool(const std::vector<std::string>& args) {
  const std::string tool = std::string(OV2_BINARY_DIR) + "/tools/ov2tool/ov2tool";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Png {
  u32 width = 0, height = 0;
  std::vector<u8> rgb;
  u32 At(u32 x, u32 y) const {
    const u8* p = &rgb[(static_cast<u64>(y) * width + x) * 3];
    return (static_cast<u32>(p[0]) << 16) | (p[1] << 8) | p[2];
  }
};

Png ReadPng(const std::string& path) {
  Png out;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return Png{};
  out.width = image.width;
  out.height = image.height;
  return out;
}

u32 PaletteColour(const u8* palette, u32 index) {
  const u8* e = palette + index * 3;
  return (static_cast<u32>(e[0]) << 16) | (e[1] << 8) | e[2];
}

// A palette of a 6x6x6 cube in entries 10..225.
std::vector<u8> CubePalette() {
  std::vector<u8> p(PaletteBytes, 0);
  for (u32 i = 0; i < 216; ++i) {
    p[(10 + i) * 3] = static_cast<u8>((i / 36) * 51);
    p[(10 + i) * 3 + 1] = static_cast<u8>(((i / 6) % 6) * 51);
    p[(10 + i) * 3 + 2] = static_cast<u8>((i % 6) * 51);
  }
  return p;
}

class AssetPng : public ::testing::Test {
 protected:
  void SetUp() override {
    palette_ = CubePalette();
    WriteFixtureFile("RES/TABLES/P_FIELD.PAL", palette_);
    std::memcpy(GamePalette, palette_.data(), PaletteBytes);
    ASSERT_EQ(AllocInverseColourTables(), 1);
    BuildInverseColourTable(GamePalette, InverseColourTable);
  }
  void TearDown() override { FreeInverseColourTables(); }
  ScratchFolder folder_;
  std::vector<u8> palette_;
};
}  // namespace

TEST_F(AssetPng, PictureAsTheGameConvertsIt) {
  ImageRecord picture = MakePicture(1024, 768, [](i32 x, i32 y) {
    return static_cast<u32>((x / 4) << 16 | (y / 3) << 8 | ((x + y) / 8));
  });
  u8* bytes = nullptr;
  u32 size = 0;
  ASSERT_EQ(EncodeJpegImage(&picture, 85, &bytes, &size), 1);
  FreeImageRecord(&picture);
  const std::vector<u8> jpeg = TakeBytes(bytes, size);
  WriteFixtureFile("RES/TGA/PF_0000.JPG", jpeg);

  ASSERT_EQ(RunTool({"asset", "png", "RES\\TGA\\PF_0000.JPG", "full.png"}), 0);
  ASSERT_EQ(RunTool({"asset", "png", "RES\\TGA\\PF_0000.JPG", "small.png", "--mode", "640", "480", "8"}), 0);

  ImageRecord decoded = {};
  ASSERT_EQ(DecodeJpegImage(&decoded, jpeg.data(), static_cast<u32>(jpeg.size())), 1);
  const Png full = ReadPng("full.png");
  ASSERT_EQ(full.width, 1024u);
  ASSERT_EQ(full.height, 768u);
  u64 differing = 0;
  for (u32 i = 0; i < 1024 * 768; ++i) differing += full.At(i % 1024, i / 1024) != static_cast<u32*>(decoded.pixels)[i];
  EXPECT_EQ(differing, 0u);

  const ScreenFormat s8 = MakeScreen(640, 480, PixelMode8);
  ASSERT_EQ(ConvertImageToScreenFormat(&decoded, &s8), 1);
  const Png small = ReadPng("small.png");
  ASSERT_EQ(small.width, 640u);
  ASSERT_EQ(small.height, 480u);
  differing = 0;
  for (u32 i = 0; i < 640 * 480; ++i) {
    differing += small.At(i % 640, i / 640) != PaletteColour(palette_.data(), static_cast<u8*>(decoded.pixels)[i]);
  }
  EXPECT_EQ(differing, 0u);
  FreeImageRecord(&decoded);
}

TEST_F(AssetPng, ScreenImageThroughItsOwnPalette) {
  ScreenPicture map = {};
  ASSERT_EQ(AllocScreenPicture(&map, 300, 200), 1);
  for (u32 y = 0; y < 200; ++y)
    for (u32 x = 0; x < 300; ++x) map.pixels[y * 300 + x] = static_cast<u8>(x < 150 ? 1 : 2);
  std::vector<u8> own(PaletteBytes, 0);
  own[3] = 255;                // entry 1 red
  own[6 + 1] = own[6 + 2] = 255;  // entry 2 cyan
  u8* bytes = nullptr;
  u32 size = 0;
  ASSERT_EQ(EncodeScreenFile(&map, own.data(), &bytes, &size), 1);
  WriteFixtureFile("RES/MASK/P_MASK2.LSC", TakeBytes(bytes, size));
  FreeScreenPicture(&map);

  ASSERT_EQ(RunTool({"asset", "png", "RES\\MASK\\P_MASK2.LSC", "full.png"}), 0);
  ASSERT_EQ(RunTool({"asset", "png", "RES\\MASK\\P_MASK2.LSC", "small.png", "--mode", "640", "480", "8"}), 0);
  for (const char* name : {"full.png", "small.png"}) {
    const Png png = ReadPng(name);
    ASSERT_EQ(png.width, 300u) << name;
    ASSERT_EQ(png.height, 200u) << name;
    // Red and cyan are both in the cube palette, so the 8-bit mode shows them exactly too.
    EXPECT_EQ(png.At(0, 0), 0xFF0000u) << name;
    EXPECT_EQ(png.At(149, 199), 0xFF0000u) << name;
    EXPECT_EQ(png.At(150, 0), 0x00FFFFu) << name;
  }
}

TEST_F(AssetPng, DepthMapAsGreyWithNoSurfaceDistinct) {
  DepthMap map = {};
  map.width = 1024;
  map.height = 768;
  map.size = 1024 * 768 * 2;
  map.camera.fx = map.camera.fy = 500;
  map.camera.m[0] = map.camera.m[4] = map.camera.m[8] = 1;
  map.camera.depth0 = -2000;
  map.camera.depth16384 = -500;
  map.data = static_cast<u16*>(MemAlloc(map.size));
  // Left third far (code 0), middle third near (16384), right third no surface.
  for (u32 i = 0; i < 1024 * 768; ++i) {
    const u32 x = i % 1024;
    map.data[i] = x < 341 ? 0 : (x < 682 ? 16384 : DepthNoSurface);
  }
  u8* bytes = nullptr;
  u32 size = 0;
  ASSERT_EQ(EncodeDepthMap(&map, &bytes, &size), 1);
  WriteFixtureFile("RES/Z/P_FIELD.Z16", TakeBytes(bytes, size));
  FreeDepthMap(&map);

  ASSERT_EQ(RunTool({"asset", "png", "RES\\Z\\P_FIELD.Z16", "full.png"}), 0);
  ASSERT_EQ(RunTool({"asset", "png", "RES\\Z\\P_FIELD.Z16", "small.png", "--mode", "640", "480", "8"}), 0);
  const Png full = ReadPng("full.png");
  ASSERT_EQ(full.width, 1024u);
  const u32 noSurface = full.At(1000, 10);
  EXPECT_EQ(full.At(0, 0), 0x000000u);
  EXPECT_EQ(full.At(500, 700), 0xFFFFFFu);
  EXPECT_NE(noSurface, 0u);
  EXPECT_NE(noSurface, 0xFFFFFFu);

  const Png small = ReadPng("small.png");
  ASSERT_EQ(small.width, 640u);  // the map as the game holds it at 640 x 480
  ASSERT_EQ(small.height, 480u);
  EXPECT_EQ(small.At(0, 0), 0x000000u);
  EXPECT_EQ(small.At(300, 200), 0xFFFFFFu);
  // The minimum filter: the last near column (681 at full size) meets no surface at
  // screen column 425 (design 680 and 681 stay near; 426 reaches 681 and 682).
  EXPECT_EQ(small.At(425, 0), 0xFFFFFFu);
  EXPECT_EQ(small.At(426, 0), PaletteColour(palette_.data(), InverseColourTable[(noSurface >> 19 << 10) |
                                                                                     ((noSurface >> 11 & 31) << 5) |
                                                                                     ((noSurface & 0xFF) >> 3)]));
}

TEST_F(AssetPng, RefusesWhatItCannotShow) {
  WriteFixtureFile("RES/NOTHING.TXT", {1, 2, 3});
  EXPECT_EQ(RunTool({"asset", "png", "RES\\NOTHING.TXT", "out.png"}), 1);
  EXPECT_EQ(RunTool({"asset", "png", "RES\\MISSING.JPG", "out.png"}), 1);
  EXPECT_EQ(RunTool({"asset", "png", "RES\\TABLES\\P_FIELD.PAL", "out.png", "--mode", "640", "400", "8"}), 1);
  EXPECT_EQ(RunTool({"asset", "png", "RES\\TABLES\\P_FIELD.PAL", "out.png", "--mode", "800", "600", "12"}), 1);
  EXPECT_EQ(std::fopen("out.png", "rb"), nullptr);
  ASSERT_EQ(RunTool({"asset", "png", "RES\\TABLES\\P_FIELD.PAL", "out.png", "--mode", "800", "600", "8"}), 0);
  const Png swatch = ReadPng("out.png");
  ASSERT_EQ(swatch.width, 256u);
  EXPECT_EQ(swatch.At(16 * 10 % 256 + 3, 16 * (10 / 16) + 3), PaletteColour(palette_.data(), 10));
  EXPECT_EQ(swatch.At(16 * (225 % 16) + 8, 16 * (225 / 16) + 8), PaletteColour(palette_.data(), 225));
}
