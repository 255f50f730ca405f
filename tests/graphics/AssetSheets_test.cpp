// ov2tool asset png on SPRITE and ".J24" files: one frame, or every frame on a sheet, as the
// game's loaders make them for the display mode.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "GraphicsFixtures.h"
#include "SpriteFixtures.h"
#include "core/Memory.h"
#include "graphics/J24Sprite.h"
#include "graphics/Palette.h"
#include "graphics/SpriteFile.h"

namespace {

// The child replaces itself with the tool and the parent blocks in waitpid, so output files are
// complete before a test reads them. The child inherits the working directory, which lets both
// sides use the same relative file names.
int RunTool(const std::vector<std::string>& args) {
  const std::string tool = std::string(OV2_BINARY_DIR) + "/tools/ov2tool/ov2tool";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(tool.c_str(), argv.data());
    // Reached only when execv fails. _exit keeps the forked copy of the test program from running
    // its exit handlers or flushing inherited buffers a second time.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Png {
  u32 width = 0, height = 0;
  std::vector<u8> rgb;
  // Rows are packed with no padding and (x, y) is not range-checked, so tests assert the size
  // first. In a 6-wide picture (2, 1) starts at byte (1 x 6 + 2) x 3 = 24.
  u32 At(u32 x, u32 y) const {
    const u8* p = &rgb[(static_cast<u64>(y) * width + x) * 3];
    return (static_cast<u32>(p[0]) << 16) | (p[1] << 8) | p[2];
  }
};

// The size is filled in only after the whole picture has decoded, so a failed read comes back as 0
// x 0 and stops at the callers' size assertions.
Png ReadPng(const std::string& path) {
  Png out;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer from the format. Row stride 0 in
  // the later read means tightly packed rows, as At expects.
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return Png{};
  out.width = image.width;
  out.height = image.height;
  return out;
}

constexpr u32 kSheetBackground = 0x0040A0u;
constexpr u32 kSheetSeparator = 0x404040u;

u32 Colour(const u8* palette, u32 index) {
  return (static_cast<u32>(palette[index * 3]) << 16) | (palette[index * 3 + 1] << 8) | palette[index * 3 + 2];
}

class AssetSheets : public ::testing::Test {
 protected:
  // The tool is a separate process and cannot see palette_, so the same 256 x 3 bytes also go to
  // disk.
  void SetUp() override {
    spritetest::ResetSpriteLoaderState();
    spritetest::MakeTestPalette(palette_);
    WriteFixtureFile("RES/TABLES/P_FIELD.PAL", std::vector<u8>(palette_, palette_ + 768));
  }
  void TearDown() override { spritetest::ResetSpriteLoaderState(); }
  ScratchFolder folder_;
  u8 palette_[768];
};

// Each 6 x 4 frame holds a 2 x 2 block in its own colour and at its own column, so a mixed-up
// frame or a shifted cell shows in the pixels.
TEST_F(AssetSheets, SpriteFramesAloneAndOnASheet) {
  SpriteObject sprite = {};
  using spritetest::SquareFrame;
  spritetest::MakeSprite(&sprite, {SquareFrame(6, 4, 0, 40, 1, 1, 2), SquareFrame(6, 4, 0, 41, 2, 1, 2),
                                   SquareFrame(6, 4, 0, 42, 3, 1, 2)});
  const std::vector<u8> file = spritetest::Encode(&sprite, 2);
  FreeSprite(&sprite);
  ASSERT_FALSE(file.empty());
  WriteFixtureFile("RES/ANIM/SHIP.IMG", file);

  ASSERT_EQ(RunTool({"asset", "png", "RES\\ANIM\\SHIP.IMG", "one.png", "--frame", "1"}), 0);
  const Png one = ReadPng("one.png");
  ASSERT_EQ(one.width, 6u);
  ASSERT_EQ(one.height, 4u);
  // (2, 1) and (3, 2) are opposite corners of frame 1's block.
  EXPECT_EQ(one.At(2, 1), Colour(palette_, 41));
  EXPECT_EQ(one.At(3, 2), Colour(palette_, 41));
  EXPECT_EQ(one.At(0, 0), kSheetBackground) << "key pixels are transparent";

  ASSERT_EQ(RunTool({"asset", "png", "RES\\ANIM\\SHIP.IMG", "sheet.png"}), 0);
  const Png sheet = ReadPng("sheet.png");
  // Cells repeat every 7 columns and 5 rows, the frame plus a one-pixel separator, with none after
  // the last: 13 x 9. Frame 2 starts at (0, 5), so its block at (3, 1) lands on (3, 6).
  ASSERT_EQ(sheet.width, 2u * 7 - 1);  // two columns of cells for three frames
  ASSERT_EQ(sheet.height, 2u * 5 - 1);
  EXPECT_EQ(sheet.At(1, 1), Colour(palette_, 40));
  EXPECT_EQ(sheet.At(7 + 2, 1), Colour(palette_, 41));
  EXPECT_EQ(sheet.At(3, 5 + 1), Colour(palette_, 42));
  EXPECT_EQ(sheet.At(6, 0), kSheetSeparator);
  EXPECT_EQ(sheet.At(7 + 1, 5 + 1), kSheetBackground) << "the empty fourth cell";

  // In 640x480 at 8 bits the frames are scaled and drawn through the game palette.
  ASSERT_EQ(RunTool({"asset", "png", "RES\\ANIM\\SHIP.IMG", "small.png", "--frame", "0", "--mode", "640", "480", "8"}), 0);
  const Png small = ReadPng("small.png");
  EXPECT_EQ(small.width, 4u);  // trunc(6 x 0.625) + 1
  // Valid frames are 0 to 2. Expecting exactly 1 tells a refusal by the tool from 127, where it
  // never started.
  EXPECT_EQ(RunTool({"asset", "png", "RES\\ANIM\\SHIP.IMG", "none.png", "--frame", "3"}), 1);
  EXPECT_EQ(RunTool({"asset", "png", "RES\\ANIM\\SHIP.IMG", "none.png", "--frame", "x"}), 1);
}

TEST_F(AssetSheets, J24FramesInTheScreenFormat) {
  std::vector<u8> rgb(5 * 3 * 2 * 3);
  // Values stop at 16 x 12 = 192, so no pixel except the one set below can match a key with 255 in
  // it.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<u8>(16 * (i % 13));
  rgb[0] = 255;  // pixel (0, 0) of frame 0 is the key colour
  rgb[1] = 0;
  rgb[2] = 255;
  J24FileSource source = {};
  source.valueA = source.valueB = 1;
  source.frameWidth = 5;
  source.frameHeight = 3;
  source.frameCount = 2;
  source.keyColour = 0x00FF00FFu;
  source.rgb = rgb.data();
  u8* bytes = nullptr;
  u32 size = 0;
  ASSERT_EQ(EncodeJ24File(&source, &bytes, &size), 1);
  WriteFixtureFile("RES/ANIM/GAUGE.J24", TakeBytes(bytes, size));

  ASSERT_EQ(RunTool({"asset", "png", "RES\\ANIM\\GAUGE.J24", "frame.png", "--frame", "1"}), 0);
  const Png frame = ReadPng("frame.png");
  ASSERT_EQ(frame.width, 5u);
  ASSERT_EQ(frame.height, 3u);
  // Frame 1 follows the 15 pixels of frame 0, so its last pixel is number 29, at byte 87, with the
  // values 144, 160, 176.
  const u8* p = &rgb[(15 + 2 * 5 + 4) * 3];
  EXPECT_EQ(frame.At(4, 2), (static_cast<u32>(p[0]) << 16) | (p[1] << 8) | p[2]);

  ASSERT_EQ(RunTool({"asset", "png", "RES\\ANIM\\GAUGE.J24", "sheet.png", "--mode", "1024", "768", "24"}), 0);
  const Png sheet = ReadPng("sheet.png");
  // Two 5-wide frames and one separator column make 11; frame 1 therefore starts at column 6.
  ASSERT_EQ(sheet.width, 11u);
  ASSERT_EQ(sheet.height, 3u);
  EXPECT_EQ(sheet.At(0, 0), kSheetBackground);
  EXPECT_EQ(sheet.At(5, 1), kSheetSeparator);
  EXPECT_EQ(sheet.At(6 + 4, 2), frame.At(4, 2));
}

}  // namespace
