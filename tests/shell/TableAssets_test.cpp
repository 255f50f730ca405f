// The table's assets at start-up and through ov2tool, on the minimal table of the test kit:
// what is essential ends the start, what is not leaves only its element out, the masks
// keep their table size in every mode, and the stage background is baked into the table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "GameTestKit.h"
#include "TableFixture.h"
#include "ToolRunKit.h"
#include "graphics/J24Sprite.h"
#include "graphics/ScreenFormat.h"
#include "platform/null/NullBackend.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"
#include "table/Flipper.h"
#include "table/Surface.h"
#include "table/TableAssets.h"
#include "table/TableElement.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct AssetsRun {
  int status;
  std::vector<std::string> lines;
};

AssetsRun RunTableAssets(const std::string& archive) {
  const ToolRun tool = RunOv2tool("table assets " + Quote(archive));
  AssetsRun run{tool.status, {}};
  std::istringstream in(tool.out);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

bool HasLine(const AssetsRun& run, const std::string& line) {
  for (const std::string& l : run.lines) {
    if (l == line) return true;
  }
  return false;
}

TEST(TableAssets, TheToolLoadsTheTableInEveryModeAndCountsItsFrames) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  const AssetsRun run = RunTableAssets(folder.File(DataArchiveName));
  EXPECT_EQ(run.status, 0);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "modes_ok=15 assets=" + std::to_string(run.lines.size() - 1));
  for (const char* line : {"RES\\MASK\\F_L.IMG 30", "RES\\ANIM\\FRR.J24 17", "RES\\Z\\FLL.ZS2 17",
                           "RES\\ANIM\\FLIT.J24 97", "RES\\ANIM\\REBOUNDL.J24 4", "RES\\ANIM\\DISPR.J24 8",
                           "RES\\ANIM\\INDIRR.J24 20", "RES\\ANIM\\BALL.IMG 50", "RES\\MASK\\P_MASK2.LSC 1"}) {
    EXPECT_TRUE(HasLine(run, line)) << line;
  }
}

TEST(TableAssets, TheToolFailsWhenAModeCannotLoadTheTable) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive("", {"RES\\ANIM\\FLIT.J24"}));
  const AssetsRun run = RunTableAssets(folder.File(DataArchiveName));
  EXPECT_EQ(run.status, 1);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back().rfind("modes_ok=0 ", 0), 0u) << run.lines.back();
  EXPECT_TRUE(HasLine(run, "RES\\ANIM\\FLIT.J24 0"));
}

TEST(TableAssets, WhatTheTableCannotDoWithoutEndsTheStartAndAnElementDoesNot) {
  struct Case {
    const char* leftOut;
    i32 code;
  };
  for (const Case c : {Case{"RES\\MASK\\P_MASK2.LSC", 1}, Case{"RES\\Z\\P_FIELD.Z16", 1},
                       Case{"RES\\MASK\\F_RR.IMG", 1}, Case{"RES\\ANIM\\FL.J24", 1}, Case{"RES\\Z\\FR.ZS2", 1},
                       Case{"RES\\ANIM\\BALL.IMG", 1}, Case{"RES\\UI\\MMNEW.J24", 1},
                       Case{"RES\\ANIM\\DISPL.J24", -1}, Case{"RES\\ANIM\\REBOUNDR.J24", -1}}) {
    SCOPED_TRACE(c.leftOut);
    GameFolder folder;
    ASSERT_TRUE(folder.WriteArchive("", {c.leftOut}));
    CaptureStderr();
    const i32 code = StartGame();
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(code, c.code);
    if (c.code == 1) {
      EXPECT_EQ(err, "ostrevan2: the table assets could not be loaded\n");
      continue;
    }
    EXPECT_TRUE(err.empty()) << err;
    RunLoopUntil(platform::null::TimeMs() + 60);
    EXPECT_EQ(TitleShown, 1u) << "the title comes up";
    EXPECT_EQ(J24Sprites[ElementTemplate[4].AnimationSlot].frameCount == 0, std::string(c.leftOut).find("DISPL") != std::string::npos);
  }
}

TEST(TableAssets, InTheSmallestModeTheMasksKeepTheirTableSizeWhileThePicturesScale) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame("/0"), -1);
  ASSERT_EQ(Screen.width, 640u);
  const Flipper& f = Flippers[0];
  ASSERT_EQ(f.MaskObject.frameCount, FlipperPhaseCount);
  EXPECT_EQ(f.MaskObject.frames[0].width, 8) << "table pixels";
  EXPECT_EQ(f.MaskInstance.x, f.Box.x) << "placed at its box, unscaled";
  const J24Sprite& picture = J24Sprites[f.AnimationSlot];
  EXPECT_EQ(picture.width, 5) << "8 design pixels at 0.625";
  EXPECT_EQ(picture.x, static_cast<i32>(f.Box.x * 0.625 + 0.5));
  EXPECT_EQ(Screen.scaled, 1u) << "the screen's scale is back after the masks";
}

TEST(TableAssets, TheTableShowsWithTheStageBackgroundBakedIn) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame("/R"), -1);  // straight to the table and the main menu
  RunLoopUntil(platform::null::TimeMs() + 60);
  ASSERT_EQ(MainMenuShown, 1u);
  const PictureColour summed = {static_cast<u8>(PlayfieldColour.r + BackgroundColour.r),
                                static_cast<u8>(PlayfieldColour.g + BackgroundColour.g),
                                static_cast<u8>(PlayfieldColour.b + BackgroundColour.b)};
  for (i32 y : {10, 400, 700}) {
    EXPECT_TRUE(IsNear(FramePixel(NoSurfaceBandWidth / 2, y), summed)) << "where the table has no surface, y " << y;
    EXPECT_TRUE(IsNear(FramePixel(512, y), PlayfieldColour)) << "on the table, y " << y;
  }
}

}  // namespace
