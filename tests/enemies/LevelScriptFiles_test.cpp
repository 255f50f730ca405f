#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LevelScriptTestUtil.h"
#include "core/Cdata.h"
#include "enemies/LevelScript.h"

using namespace levelscript_test;

namespace {

class LevelScriptFiles : public RunFolder {
 protected:
  void SetUp() override {
    RunFolder::SetUp();
    ASSERT_EQ(InitSequenceStepBuffer(), 1);
  }
  void TearDown() override {
    ResetAllLevels();
    RunFolder::TearDown();
  }
};

constexpr char kWaveFile[] =
    "# a plain wave\n"
    "STARTPOS 510 -40\n"
    "CPATHPOINTS 0 4 0 0 100 0 100 100 0 100 2\n"
    "CPATH 1 0 300 200 1 0.5\n"
    "CSEQUENCE 0\nSHOWANIM 0 3 50 1\nFIRE\nENDCSEQUENCE\n"
    "ACTIONS\n"
    "  ADDUNIT 1 0 200 150\n"
    "  ADDUNITCPATH 2 1 1 0.25 3\n"
    "  SETCSEQ 0 0\n"
    "  WAIT 1.5\n"
    "  LOOP 3\n"
    "  FIRE 0\n"
    "  ENDLOOP 0 1\n"
    "ENDLEVEL\n";

TEST_F(LevelScriptFiles, CompilesAnIndexWithSeveralLevelsAndFindsTheLoop) {
  WriteFile("RES\\LEVELS\\WAVE.SCC", kWaveFile);
  WriteFile("RES\\LEVELS\\QUIET.SCC", "ACTIONS\nWAIT 2\nENDLEVEL\n");
  std::string index =
      "COMMENTBEGIN\nLEVEL RES\\LEVELS\\QUIET.SCT\nCOMMENTEND\n"
      "LEVEL RES\\LEVELS\\QUIET.SCT\nNAME \"Attract\"\nBACKGROUND 0\n"
      "LEVEL RES\\LEVELS\\MISSING.SCT\nNAME \"Lost\"\nTIME 5\n"
      "LEVEL RES\\LEVELS\\WAVE.SCT\nNAME \"First Contact\"\nMISSION 1 \"Clear the sky\"\nTIME 60\n"
      "BACKGROUND 1\nENEMYSUBST 4 1002\nENDTIME 2500\nBONUSESPROB 1.5\n";
  const int backgrounds[] = {1, 2, 3, 4, 5, 6, 6, 7};  // levels 2..9
  for (int b : backgrounds) index += "LEVEL RES\\LEVELS\\QUIET.SCT\nBACKGROUND " + std::to_string(b) + "\n";
  WriteFile("RES\\RQ2LEVEL.SCC", index);

  EXPECT_EQ(LoadLevelScript(), 1);
  EXPECT_EQ(MissionLoop.loopStartLevel, 7);
  EXPECT_EQ(MissionLoop.loopLevelCount, 3);
  for (int i = 0; i <= 9; ++i) EXPECT_EQ(Levels[i].run.valid, 1u) << i;
  EXPECT_EQ(Levels[10].run.valid, 0u);

  EXPECT_STREQ(Levels[0].name, "Attract");
  EXPECT_STREQ(Levels[0].file, "RES\\LEVELS\\QUIET.SCC");
  // The missing file's slot went to the next LEVEL entry, which wrote over what it had.
  const LevelRecord& one = Levels[1];
  EXPECT_STREQ(one.name, "First Contact");
  EXPECT_STREQ(one.file, "RES\\LEVELS\\WAVE.SCC");
  EXPECT_STREQ(one.mission[0], "Clear the sky");
  EXPECT_EQ(one.timeS, 60);
  EXPECT_EQ(one.background, 1);
  EXPECT_EQ(one.endTimeMs, 2500);
  EXPECT_EQ(one.bonusesProb, 1.5f);
  EXPECT_EQ(one.enemySubst[4], 1002);
  EXPECT_EQ(one.startX, 510);
  EXPECT_EQ(one.startY, -40);
  EXPECT_EQ(one.paths[1].pointCount, 4u);
  EXPECT_EQ(one.paths[1].point[2][1], 50.0f);
  EXPECT_EQ(one.paths[1].triggerSegment[0], 2);

  const int opcodes[] = {OpWaitBallsLow, OpAddUnit, OpAddUnit, OpSetCSeq, OpWait, OpLoop, OpFire, OpEndLoop, OpEndLevel};
  ASSERT_EQ(CommandsWritten(&one), static_cast<int>(std::size(opcodes)));
  for (std::size_t i = 0; i < std::size(opcodes); ++i) EXPECT_EQ(one.commands[i].words[0], opcodes[i]) << i;
  // ADDUNITCPATH on path 1 at phase 0.25: point 1 (100, 0) of the half-height copy, plus (300, 200).
  EXPECT_EQ(one.commands[2].words[8], 400);
  EXPECT_EQ(one.commands[2].words[9], 200);
  EXPECT_EQ(one.commands[2].words[6], 3);
  EXPECT_EQ(one.commands[4].words[1], 1500);

  ASSERT_GE(one.sequenceSlot[0], 0);
  const CustomSequence& sequence = CustomSequences[one.sequenceSlot[0]];
  EXPECT_EQ(sequence.stepCount, 6u);  // four frames, a shot, the end
  EXPECT_EQ(sequence.totalMs, 200.0);
  EXPECT_EQ(sequence.steps[4].kind, 2);

  ASSERT_EQ(ActivateLevel(1, 1), 1);
  EXPECT_EQ(LevelTimeLimit, 90000u);
  EXPECT_STREQ(LevelName, "First Contact");
  EXPECT_STREQ(MissionTexts[0], "Clear the sky");
  EXPECT_EQ(BonusProbability, 1.5f);
  EXPECT_EQ(CurrentLevel.commands[4].words[0], OpWait);
  ASSERT_EQ(ActivateLevel(2, 0), 1);
  EXPECT_EQ(LevelTimeLimit, 240000u);  // no TIME: 120 s, doubled on skill 0
  EXPECT_EQ(ActivateLevel(10, 2), 0);
}

TEST_F(LevelScriptFiles, AMissingLevelFileLeavesItsSlotToTheNextEntry) {
  WriteFile("B.SCC", "ACTIONS\nFIRE 1\nENDLEVEL\n");
  WriteFile("INDEX.SCC", "LEVEL A.SCT\nLEVEL B.SCT\n");
  LintCollector lint;
  EXPECT_EQ(LoadLevelScriptFile("INDEX.SCC"), 0);  // no sixth stage
  EXPECT_EQ(Levels[0].run.valid, 1u);
  EXPECT_STREQ(Levels[0].file, "B.SCC");
  EXPECT_EQ(Levels[0].commands[1].words[0], OpFire);
  EXPECT_EQ(Levels[1].run.valid, 0u);
  EXPECT_EQ(Levels[1].commands[0].words[0], 0);
  ASSERT_EQ(lint.reports.size(), 1u);
  EXPECT_EQ(lint.reports[0].file, "INDEX.SCC");
  EXPECT_EQ(lint.reports[0].line, 1u);
  EXPECT_EQ(lint.reports[0].reason, "level file not found");
  // The fallback loop.
  EXPECT_EQ(MissionLoop.loopStartLevel, 108);
  EXPECT_EQ(MissionLoop.loopLevelCount, 5);
}

TEST_F(LevelScriptFiles, AMissingIndexGivesTheFallbackLoop) {
  WriteFile("L.SCC", "ACTIONS\nENDLEVEL\n");
  std::string index;
  for (int b : {0, 1, 2, 3, 4, 5, 6, 6}) index += "LEVEL L.SCT\nBACKGROUND " + std::to_string(b) + "\n";
  WriteFile("INDEX.SCC", index);
  ASSERT_EQ(LoadLevelScriptFile("INDEX.SCC"), 1);
  ASSERT_EQ(MissionLoop.loopLevelCount, 2);
  // An index that cannot be opened leaves no level and no loop of the last load: the game
  // flow maps level numbers by the loop count, so it must be the fallback's, never 0.
  LintCollector lint;
  EXPECT_EQ(LoadLevelScriptFile("GONE.SCC"), 0);
  EXPECT_EQ(Levels[1].run.valid, 0u);
  EXPECT_EQ(MissionLoop.loopFromStage, 6);
  EXPECT_EQ(MissionLoop.loopStartLevel, 108);
  EXPECT_EQ(MissionLoop.loopLevelCount, 5);
  ASSERT_EQ(lint.reports.size(), 1u);
  EXPECT_EQ(lint.reports[0].reason, "file not found");
}

TEST_F(LevelScriptFiles, ReadingStopsWhenAllSlotsAreFilled) {
  WriteFile("L.SCC", "ACTIONS\nENDLEVEL\n");
  std::string index;
  for (int i = 0; i < LevelCount; ++i) index += "LEVEL L.SCT\nTIME " + std::to_string(i + 10) + "\n";
  index += "LEVEL L.SCT\nTIME 7\n";
  WriteFile("INDEX.SCC", index);
  LoadLevelScriptFile("INDEX.SCC");
  for (int i = 0; i < LevelCount; ++i) ASSERT_EQ(Levels[i].run.valid, 1u) << i;
  EXPECT_EQ(Levels[LevelCount - 1].timeS, LevelCount + 9);
}

TEST_F(LevelScriptFiles, IndexAndLevelFilesMayBeCdataContainers) {
  WriteFile("PLAIN\\INDEX.TXT", "LEVEL RES\\L1.SCT\nNAME \"Wrapped\"\nTIME 45\n");
  WriteFile("PLAIN\\L1.TXT", "ACTIONS\nDELETEALL 2\nENDLEVEL\n");
  std::filesystem::create_directories("RES");
  ASSERT_EQ(SaveCdataFile("PLAIN\\INDEX.TXT", "RES/RQ2LEVEL.SCC", 0x1234567u, 0), 1);
  ASSERT_EQ(SaveCdataFile("PLAIN\\L1.TXT", "RES/L1.SCC", 0x89ABCDEu, 1), 1);
  LoadLevelScript();
  ASSERT_EQ(Levels[0].run.valid, 1u);
  EXPECT_STREQ(Levels[0].name, "Wrapped");
  EXPECT_EQ(Levels[0].timeS, 45);
  EXPECT_EQ(Levels[0].commands[1].words[0], OpDelete);
  EXPECT_EQ(Levels[0].commands[1].words[7], 2000);
}

TEST_F(LevelScriptFiles, WithoutAnIndexNothingIsCompiled) {
  Levels[0].run.valid = 1;
  LintCollector lint;
  EXPECT_EQ(LoadLevelScript(), 0);
  EXPECT_EQ(Levels[0].run.valid, 0u);
  EXPECT_EQ(Levels[0].timeS, -1);
  ASSERT_EQ(lint.reports.size(), 1u);
  EXPECT_EQ(lint.reports[0].reason, "file not found");
}

}  // namespace
