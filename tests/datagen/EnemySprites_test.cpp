// The 57 enemy sprite files of the generated data set: the frame layouts the enemy code
// addresses, the stored form (palette indices 10..245 on key 0, delta packing only for
// frames of one size, the edge colour at entry 10), sizes that follow the distance rows,
// and loads through the game's loader in the largest and the smallest display mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataSetTestKit.h"
#include "GameView.h"
#include "core/GameFile.h"
#include "core/Memory.h"
#include "enemies/UnitTypes.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"

namespace {

struct EnemyFile {
  const char* name;
  i32 frames;
  i32 rows;  // distance rows (sizes grow with the row), 1 for one-size animations
};

// The files the enemy table loads, with the frame counts their users address.
const std::vector<EnemyFile>& EnemyFiles() {
  static const std::vector<EnemyFile> files = {
      {"RES\\ANIM\\SSHIPS\\S_CRABBY.IMG", 6 * 40, 40},  {"RES\\ANIM\\SSHIPS\\S_ANT.IMG", 5 * 40, 40},
      {"RES\\ANIM\\SSHIPS\\S_SNAKE.IMG", 4 * 40, 40},   {"RES\\ANIM\\SSHIPS\\S_CLAW.IMG", 5 * 40, 40},
      {"RES\\ANIM\\SSHIPS\\S_BOMB.IMG", 4 * 40, 40},    {"RES\\ANIM\\SSHIPS\\S_DFNDR.IMG", 3 * 40, 40},
      {"RES\\ANIM\\SSHIPS\\S_ONESID.I00", 2 * 40, 40},  {"RES\\ANIM\\SSHIPS\\S_ONESID.I01", 2 * 40, 40},
      {"RES\\ANIM\\SSHIPS\\S_ONESID.I02", 2 * 40, 40},  {"RES\\ANIM\\SSHIPS\\S_ONESID.I03", 2 * 40, 40},
      {"RES\\ANIM\\SSHIPS\\S_PUSHER.I00", 3 * 40, 40},  {"RES\\ANIM\\SSHIPS\\S_PUSHER.I01", 3 * 40, 40},
      {"RES\\ANIM\\SSHIPS\\S_PUSHER.I02", 3 * 40, 40},  {"RES\\ANIM\\SSHIPS\\S_PUSHER.I03", 3 * 40, 40},
      {"RES\\ANIM\\SSHIPS\\S_MULTI.I04", 40, 40},       {"RES\\ANIM\\SSHIPS\\S_MULTI.I03", 40, 40},
      {"RES\\ANIM\\SSHIPS\\S_MULTI.I02", 40, 40},       {"RES\\ANIM\\SSHIPS\\S_MULTI.I01", 40, 40},
      {"RES\\ANIM\\SSHIPS\\S_MULTI.I00", 40, 40},       {"RES\\ANIM\\SSHIPS\\S_PWRUP.IMG", 8 * 40, 40},
      {"RES\\ANIM\\SSHIPS\\S_RING.IMG", 8 * 40, 40},    {"RES\\ANIM\\SSHIPS\\M_EYE.IMG", 57, 1},
      {"RES\\ANIM\\SSHIPS\\M_EYE1.IMG", 57, 1},         {"RES\\ANIM\\SSHIPS\\M_BALL_N.IMG", 48, 1},
      {"RES\\ANIM\\SSHIPS\\M_BALL_P.IMG", 33, 1},       {"RES\\ANIM\\SSHIPS\\M_CLEGS.IMG", 40, 1},
      {"RES\\ANIM\\SSHIPS\\M_SCORPI.IMG", 64, 1},       {"RES\\ANIM\\SSHIPS\\M_NEST.IMG", 72, 1},
      {"RES\\ANIM\\SSHIPS\\M_N_H1.IMG", 72, 1},         {"RES\\ANIM\\SSHIPS\\M_N_H2.IMG", 72, 1},
      {"RES\\ANIM\\SSHIPS\\M_N_H3.IMG", 72, 1},         {"RES\\ANIM\\EXPLS\\EXPLOS.IMG", 16 * 6, 6},
      {"RES\\ANIM\\EXPLS\\EXPLOS1.IMG", 16 * 6, 6},     {"RES\\ANIM\\EXPLS\\EXPLOS2.IMG", 16 * 6, 6},
      {"RES\\ANIM\\EXPLS\\FL_FLIP2.IMG", 15 * 6, 6},    {"RES\\ANIM\\EXPLS\\FL_FLIPP.IMG", 15 * 6, 6},
      {"RES\\ANIM\\BONUSES\\S_BLUE.IMG", 7, 1},         {"RES\\ANIM\\BONUSES\\S_GREEN.IMG", 7, 1},
      {"RES\\ANIM\\BONUSES\\S_ORANGE.IMG", 7, 1},       {"RES\\ANIM\\BONUSES\\S_RED.IMG", 7, 1},
      {"RES\\ANIM\\BONUSES\\S_YELLOW.IMG", 7, 1},       {"RES\\ANIM\\EXPLS\\FL_GREEN.IMG", 7, 1},
      {"RES\\ANIM\\EXPLS\\B_TRAIL.IMG", 25 * 3, 3},     {"RES\\ANIM\\EXPLS\\FB_TRAIL.IMG", 64 * 3, 3},
      {"RES\\ANIM\\SHOTS\\A_MAGENT.IMG", 100, 100},     {"RES\\ANIM\\SHOTS\\A_GREEN.IMG", 100, 100},
      {"RES\\ANIM\\SHOTS\\A_GOLDEN.IMG", 100, 100},     {"RES\\ANIM\\SHOTS\\A_RED.IMG", 100, 100},
      {"RES\\ANIM\\SHOTS\\M_RED.IMG", 100, 100},        {"RES\\ANIM\\BONUSES\\BON_EL.IMG", 0, 1},
      {"RES\\ANIM\\BONUSES\\BON_MB2.IMG", 0, 1},        {"RES\\ANIM\\BONUSES\\BON_FB.IMG", 0, 1},
      {"RES\\ANIM\\BONUSES\\BON_SH.IMG", 0, 1},         {"RES\\ANIM\\BONUSES\\BON_RE.IMG", 0, 1},
      {"RES\\ANIM\\BONUSES\\BON_ICE.IMG", 0, 1},        {"RES\\ANIM\\BONUSES\\BON_FAT.IMG", 0, 1},
      {"RES\\ANIM\\BONUSES\\BON_TIME.IMG", 0, 1},
  };
  return files;
}

bool IsEffect(const std::string& name) { return name.find("\\EXPLS\\") != std::string::npos; }

i32 Brightness(const u8* palette, u32 i) { return palette[i * 3] + palette[i * 3 + 1] + palette[i * 3 + 2]; }

// The file as stored: parsed without any of the loader's post-processing and unpacked.
class StoredSprite {
 public:
  explicit StoredSprite(const char* name) {
    u32 size = 0;
    u8* bytes = LoadWholeFile(name, &size);
    if (bytes == nullptr) return;
    const u32 remap = RemapToOverridePalette;
    const u32 colours = FileColourTables;
    RemapToOverridePalette = 0;
    FileColourTables = 0;
    ok_ = ParseSpriteFile(&object_, bytes, size) != 0;
    RemapToOverridePalette = remap;
    FileColourTables = colours;
    MemFree(bytes);
    storedPackMode_ = object_.packMode;
    ok_ = ok_ && UnpackAllFrames(&object_) != 0;
  }
  ~StoredSprite() { FreeSprite(&object_); }
  StoredSprite(const StoredSprite&) = delete;
  StoredSprite& operator=(const StoredSprite&) = delete;
  bool ok() const { return ok_; }
  SpriteObject& object() { return object_; }
  u32 storedPackMode() const { return storedPackMode_; }

 private:
  SpriteObject object_{};
  bool ok_ = false;
  u32 storedPackMode_ = 0;
};

class EnemySprites : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.ok()) << "no data set at " << GameArchivePath();
    ASSERT_EQ(datagen::PrepareGameLoaders({1024, 768, PixelMode32}), 1);
  }
  MountedDataSet data_;
};

TEST_F(EnemySprites, FilesHoldTheFramesTheEnemiesAddressInIndicesTenTo245OnKeyZero) {
  for (const EnemyFile& e : EnemyFiles()) {
    StoredSprite s(e.name);
    ASSERT_TRUE(s.ok()) << e.name;
    SpriteObject& o = s.object();
    if (e.frames > 0) {
      EXPECT_EQ(o.frameCount, e.frames) << e.name;
    } else {
      EXPECT_GE(o.frameCount, 2) << e.name << " (a looped capsule)";
    }
    bool oneSize = true;
    i32 darkest = Brightness(o.palette, FirstGameColour);
    for (u32 i = FirstGameColour; i <= LastGameColour; ++i) darkest = std::min(darkest, Brightness(o.palette, i));
    EXPECT_EQ(Brightness(o.palette, FirstGameColour), darkest) << e.name << ": entry 10 is not the edge colour";
    const i32 perRow = o.frameCount / e.rows;
    for (i32 f = 0; f < o.frameCount; ++f) {
      const SpriteFrame& fr = o.frames[f];
      oneSize = oneSize && fr.width == o.frames[0].width && fr.height == o.frames[0].height;
      EXPECT_EQ(fr.keyIndex, 0) << e.name << " frame " << f;
      EXPECT_TRUE(fr.hotspotX >= 0 && fr.hotspotX < fr.width && fr.hotspotY >= 0 && fr.hotspotY < fr.height)
          << e.name << " frame " << f;
      i32 opaque = 0;
      i32 outside = 0;
      for (i32 p = 0; p < fr.width * fr.height; ++p) {
        const u8 v = fr.pixels[p];
        if (v == 0) continue;
        ++opaque;
        if (v < FirstGameColour || v > LastGameColour) ++outside;
      }
      EXPECT_EQ(outside, 0) << e.name << " frame " << f;
      // Every frame shows something, but an effect may fade out to nothing in its row.
      if (!IsEffect(e.name) || f % perRow == 0) EXPECT_GT(opaque, 0) << e.name << " frame " << f;
    }
    EXPECT_EQ(s.storedPackMode() == SpritePackDelta, oneSize && o.frameCount > 1) << e.name;
  }
}

TEST_F(EnemySprites, DistanceRowsGrowFromTheFarEndToTheNearEnd) {
  for (const EnemyFile& e : EnemyFiles()) {
    if (e.rows < 2) continue;
    StoredSprite s(e.name);
    ASSERT_TRUE(s.ok()) << e.name;
    const SpriteObject& o = s.object();
    const i32 perRow = o.frameCount / e.rows;
    for (i32 r = 1; r < e.rows; ++r) {
      EXPECT_GE(o.frames[r * perRow].width, o.frames[(r - 1) * perRow].width) << e.name << " row " << r;
      for (i32 c = 1; c < perRow; ++c) EXPECT_EQ(o.frames[r * perRow + c].width, o.frames[r * perRow].width) << e.name << " row " << r;
    }
    EXPECT_GT(o.frames[(e.rows - 1) * perRow].width, o.frames[0].width * 5 / 4) << e.name;
  }
}

TEST_F(EnemySprites, NestHatchesLineUpWithTheNestsFrames) {
  StoredSprite nest("RES\\ANIM\\SSHIPS\\M_NEST.IMG");
  ASSERT_TRUE(nest.ok());
  for (const char* name : {"RES\\ANIM\\SSHIPS\\M_N_H1.IMG", "RES\\ANIM\\SSHIPS\\M_N_H2.IMG", "RES\\ANIM\\SSHIPS\\M_N_H3.IMG"}) {
    StoredSprite hatch(name);
    ASSERT_TRUE(hatch.ok()) << name;
    const SpriteFrame& a = nest.object().frames[0];
    const SpriteFrame& b = hatch.object().frames[0];
    EXPECT_EQ(b.width, a.width) << name;
    EXPECT_EQ(b.height, a.height) << name;
    EXPECT_EQ(b.hotspotX, a.hotspotX) << name;
    EXPECT_EQ(b.hotspotY, a.hotspotY) << name;
  }
}

class EnemySpritesLoad : public ::testing::TestWithParam<datagen::DisplayMode> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.ok()) << "no data set at " << GameArchivePath();
    ASSERT_EQ(datagen::PrepareGameLoaders(GetParam()), 1);
  }
  MountedDataSet data_;
};

TEST_P(EnemySpritesLoad, EveryFileLoadsThroughTheGamesLoaderWithEveryFrameReadable) {
  static SpriteObject sprite;
  for (const EnemyFile& e : EnemyFiles()) {
    ASSERT_EQ(LoadSpriteFile(&sprite, e.name), 1) << e.name;
    for (i32 f = 0; f < sprite.frameCount; ++f) {
      ASSERT_EQ(PrepareSpriteFrame(&sprite, f), 1) << e.name << " frame " << f;
      if (Screen.pixelMode != PixelMode8) continue;
      const SpriteFrame& fr = sprite.frames[f];
      const u8* px = ReadableFramePixels(&sprite, f);
      for (i32 p = 0; p < fr.width * fr.height; ++p) {
        if (px[p] == fr.keyIndex) continue;
        ASSERT_TRUE(px[p] >= FirstGameColour && px[p] <= LastGameColour) << e.name << " frame " << f;
      }
    }
    FreeSprite(&sprite);
  }
}

TEST_P(EnemySpritesLoad, TheGamesEnemyTableLoadsEveryRowFromTheDataSet) {
  EXPECT_EQ(LoadEnemySprites(), 1);
  for (const EnemySpriteFile& row : EnemySpriteFiles) {
    EXPECT_EQ(row.loaded, 1u) << row.path;
    bool listed = false;
    for (const EnemyFile& e : EnemyFiles()) listed = listed || std::string(e.name) == row.path;
    EXPECT_TRUE(listed) << row.path << " is not checked by these tests";
    FreeSprite(&SpriteObjects[row.spriteSlot]);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, EnemySpritesLoad,
                         ::testing::Values(datagen::DisplayMode{1024, 768, PixelMode32}, datagen::DisplayMode{640, 480, PixelMode8}),
                         [](const ::testing::TestParamInfo<datagen::DisplayMode>& info) {
                           return info.param.pixelMode == PixelMode8 ? std::string("640x480x8") : std::string("1024x768x32");
                         });

}  // namespace
