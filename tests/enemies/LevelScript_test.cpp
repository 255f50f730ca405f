/*
 * Checks the level-script compiler and the code that starts a compiled level, from single action
 * lines up to the mission loop. Most tests are tables: each case feeds a short text to the helpers
 * of the test header and compares the resulting record word for word or field for field. Levels,
 * CurrentLevel, CustomSequences and SequenceSteps are globals that outlive a test, so tests that
 * touch them reset or free them around their cases. Tests that compile a CSEQUENCE block need
 * InitSequenceStepBuffer to have run first, either in the SequenceTest fixture or in the test
 * itself. Slot numbers are asserted as exact values, which holds only when the sequence table was
 * emptied before.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "LevelScriptTestUtil.h"
#include "core/Memory.h"
#include "enemies/LevelScript.h"

using namespace levelscript_test;

namespace {

// --- Action lines -------------------------------------------------------------------------

struct Word {
  // Position within ScriptCommand::words; the value beside it is the integer expected there.
  int index;
  i32 value;
};

// One row of the action-line table. A row lists just the words that differ from the preset
// command, in which words 6 and 14 are -1 and the others are 0, so an omitted word is still
// checked.
struct ActionCase {
  const char* name;
  const char* line;
  // 1 lets the ACTIONS block go on and 0 ends it. A refused or unknown line still gives 1, so a
  // bad line costs only itself.
  i32 result;  // ParseActionLine's result
  bool added;  // a command was written and the index advanced
  std::vector<Word> words;
  // Words that hold a real number. They are written with SetCommandReal and then compared as
  // integers, so the bits have to match exactly, with no tolerance.
  std::vector<std::pair<int, f32>> reals;
};

// Paths of the action-line table: 2 a square of 100 around origin (500, 300), 3 a single
// point, 5 empty.
void SetUpPaths(LevelRecord* record) {
  // The corners sit at phases 0, 0.25, 0.5 and 0.75 of the closed path. Phase 0.25 is corner (100,
  // 0), which with origin (500, 300) gives the 600 and 300 expected in the table.
  const f32 square[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  record->paths[2].pointCount = 4;
  std::memcpy(record->paths[2].point, square, sizeof square);
  record->pathOrigins[2] = PathOrigin{500, 300};
  // One point is not enough for a phase to be placed on, so the table expects ADDUNITCPATH on path
  // 3 to be dropped just like on the empty path 5.
  record->paths[3].pointCount = 1;
  record->paths[3].point[0][0] = 5;
  record->pathOrigins[3] = PathOrigin{10, 10};
}

// Compiles one line without the surrounding file, so neither ACTIONS nor command 0 is involved.
// The index goes in as the slot to write and comes back one higher if a command was added. The
// open check is an EXPECT because GoogleTest's ASSERT macros need a function that returns void.
i32 RunActionLine(LevelRecord* record, const char* line, i32* index) {
  ScriptReader reader;
  std::memset(&reader, 0, sizeof reader);
  EXPECT_EQ(OpenScriptText(&reader, line, static_cast<u32>(std::strlen(line))), 1);
  // ParseActionLine works on the split tokens, so the line has to be read and then split before
  // the call.
  ReadScriptLine(&reader, 1);
  SplitScriptLine(&reader);
  const i32 result = ParseActionLine(&reader, record, index);
  CloseScriptFile(&reader);
  return result;
}

// Runs each row on its own record and checks three things: the result, whether the index moved,
// and the whole command in slot 1.
TEST(ParseActionLine, CompilesEveryKeywordToItsCommandWords) {
  // Three kinds of bad argument show up here. A missing number may read as 0 (ADDUNIT 5), a
  // malformed one refuses the line (ADDUNIT X), and a path number out of range either becomes -1
  // in word 14 (ADDCUNIT with 20) or drops the line (ADDUNITCPATH with 17). Times are stored in
  // milliseconds: WAIT 1.2345 is 1234.5 ms and rounds up to 1235, while DELETE caps its time at
  // 3000.
  const ActionCase cases[] = {
      {"ENDLEVEL closes the block", "ENDLEVEL", 0, true, {{0, 0}}, {}},
      {"LOOP", "LOOP 3", 1, true, {{0, 1}, {1, 3}}, {}},
      {"ENDLOOP one group", "ENDLOOP 4", 1, true, {{0, 2}, {1, 4}, {2, -1}, {3, -1}, {4, -1}}, {}},
      {"ENDLOOPON four groups", "endloopon 1 2 3 4", 1, true, {{0, 3}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {}},
      {"ADDUNIT without bonus", "ADDUNIT 12 3 400 250", 1, true, {{0, 4}, {5, 12}, {1, 3}, {8, 400}, {9, 250}}, {}},
      {"ADDUNIT with bonus", "ADDUNIT 12 3 400 250 5", 1, true,
       {{0, 4}, {5, 12}, {1, 3}, {8, 400}, {9, 250}, {6, 5}}, {}},
      {"ADDUNIT missing arguments read as 0", "ADDUNIT 5", 1, true, {{0, 4}, {5, 5}}, {}},
      {"ADDUNIT refuses a bad number", "ADDUNIT X 3 400 250", 1, false, {}, {}},
      {"ADDUNIT refuses a real type", "ADDUNIT 1.5 3 400 250", 1, false, {}, {}},
      {"ADDCUNIT", "ADDCUNIT 12 3 400 250 2 6", 1, true,
       {{0, 4}, {5, 12}, {1, 3}, {8, 400}, {9, 250}, {14, 2}, {6, 6}}, {}},
      {"ADDCUNIT path 20 is no path", "ADDCUNIT 12 3 400 250 20", 1, true,
       {{0, 4}, {5, 12}, {1, 3}, {8, 400}, {9, 250}}, {}},
      {"ADDCUNIT path -2 is no path", "ADDCUNIT 12 3 400 250 -2", 1, true,
       {{0, 4}, {5, 12}, {1, 3}, {8, 400}, {9, 250}}, {}},
      {"ADDUNITCPATH phase 1.25 wraps to 0.25", "ADDUNITCPATH 3 1 2 1.25", 1, true,
       {{0, 4}, {5, 3}, {1, 1}, {14, 2}, {8, 600}, {9, 300}}, {{13, 0.25f}}},
      {"ADDUNITCPATH phase -0.25 wraps to 0.75", "ADDUNITCPATH 3 1 2 -0.25", 1, true,
       {{0, 4}, {5, 3}, {1, 1}, {14, 2}, {8, 500}, {9, 400}}, {{13, 0.75f}}},
      {"ADDUNITCPATH with bonus", "ADDUNITCPATH 3 1 2 0.5 7", 1, true,
       {{0, 4}, {5, 3}, {1, 1}, {14, 2}, {8, 600}, {9, 400}, {6, 7}}, {{13, 0.5f}}},
      // s = 0.5, w = 0.5: x = 100 x 0.5 = 50; y = -100 x 0.9 x (0.5 x 0.25 + 0.25 x 0.5) = -22.5,
      // and 300 - 22.5 truncates to 277
      {"ADDUNITCPATH between points truncates the sum", "ADDUNITCPATH 3 1 2 0.125", 1, true,
       {{0, 4}, {5, 3}, {1, 1}, {14, 2}, {8, 550}, {9, 277}}, {{13, 0.125f}}},
      {"ADDUNITCPATH path 17 is dropped", "ADDUNITCPATH 3 1 17 0.5", 1, false, {}, {}},
      {"ADDUNITCPATH path -1 is dropped", "ADDUNITCPATH 3 1 -1 0.5", 1, false, {}, {}},
      {"ADDUNITCPATH one-point path is dropped", "ADDUNITCPATH 3 1 3 0.5", 1, false, {}, {}},
      {"ADDUNITCPATH empty path is dropped", "ADDUNITCPATH 3 1 5 0.5", 1, false, {}, {}},
      {"ADDUNITCPATHXY adds the offset", "ADDUNITCPATHXY 3 1 -10 20 2 0.25 9", 1, true,
       {{0, 4}, {5, 3}, {1, 1}, {14, 2}, {8, 590}, {9, 320}, {6, 9}}, {{13, 0.25f}}},
      {"ADDUNITCPATHXY path 16 is dropped", "ADDUNITCPATHXY 3 1 -10 20 16 0.25", 1, false, {}, {}},
      {"HIDDENADDCUNIT", "HIDDENADDCUNIT 12 3 400 250 2", 1, true,
       {{0, 5}, {5, 12}, {1, 3}, {8, 400}, {9, 250}, {14, 2}}, {}},
      {"RESETRELPATHPOS", "RESETRELPATHPOS 2", 1, true, {{0, 6}, {1, 2}}, {}},
      {"RESETXPATHPOS", "RESETXPATHPOS 2", 1, true, {{0, 7}, {1, 2}}, {}},
      {"RESETYPATHPOS", "RESETYPATHPOS 2", 1, true, {{0, 8}, {1, 2}}, {}},
      {"MOVE", "MOVE 2 -40 15", 1, true, {{0, 9}, {1, 2}, {8, -40}, {9, 15}}, {}},
      {"MOVERINGS", "MOVERINGS 2", 1, true, {{0, 10}, {1, 2}}, {}},
      {"MOVEDEFENDERS", "MOVEDEFENDERS 2", 1, true, {{0, 11}, {1, 2}}, {}},
      {"DELETERINGS", "DELETERINGS 2", 1, true, {{0, 12}, {1, 2}}, {}},
      {"DELETEDEFENDERS", "DELETEDEFENDERS", 1, true, {{0, 13}}, {}},
      {"TRANSFORMTORINGS one group", "TRANSFORMTORINGS 3 5", 1, true,
       {{0, 14}, {5, 3}, {1, 5}, {2, -1}, {3, -1}, {4, -1}}, {}},
      {"TRANSFORMTORINGS four groups", "TRANSFORMTORINGS 3 5 6 7 8", 1, true,
       {{0, 14}, {5, 3}, {1, 5}, {2, 6}, {3, 7}, {4, 8}}, {}},
      {"TRANSFORMTORINGS refuses a negative count", "TRANSFORMTORINGS -3 5", 1, false, {}, {}},
      {"MOVECPATH", "MOVECPATH 2", 1, true, {{0, 15}, {1, 2}}, {}},
      {"SETCPATH", "SETCPATH 5 7", 1, true, {{0, 16}, {1, 5}, {14, 7}}, {}},
      {"SETCPATH path 99 is no path", "SETCPATH 5 99", 1, true, {{0, 16}, {1, 5}}, {}},
      {"SETCPATH2 group only", "SETCPATH2 4", 1, true, {{0, 17}, {1, 4}, {14, -1}, {5, 1}}, {}},
      {"SETCPATH2 group and path", "SETCPATH2 4 2", 1, true, {{0, 17}, {1, 4}, {14, 2}, {5, 1}}, {}},
      {"SETCPATH2 with laps", "SETCPATH2 4 2 3", 1, true, {{0, 17}, {1, 4}, {14, 2}, {5, 3}}, {}},
      {"SETCPATH2 huge laps saturate", "SETCPATH2 4 2 99999999999", 1, true,
       {{0, 17}, {1, 4}, {14, 2}, {5, INT_MAX}}, {}},
      {"SETCPATH2 path 16 is no path", "SETCPATH2 4 16 3", 1, true, {{0, 17}, {1, 4}, {14, -1}, {5, 3}}, {}},
      {"SETCPATH2 path -3 is no path", "SETCPATH2 4 -3", 1, true, {{0, 17}, {1, 4}, {14, -1}, {5, 1}}, {}},
      {"WAIT 0.0004 s is 0 ms", "WAIT 0.0004", 1, true, {{0, 18}, {1, 0}}, {}},
      {"WAIT 1.2345 s rounds to 1235 ms", "WAIT 1.2345", 1, true, {{0, 18}, {1, 1235}}, {}},
      {"WAIT with mode", "WAIT 2 1", 1, true, {{0, 18}, {1, 2000}, {5, 1}}, {}},
      {"WAIT negative is no wait", "WAIT -1", 1, true, {{0, 18}, {1, 0}}, {}},
      {"WAIT very long saturates", "WAIT 99999999", 1, true, {{0, 18}, {1, INT_MAX}}, {}},
      {"WAIT refuses a bad time", "WAIT 1e-3", 1, false, {}, {}},
      {"WAITMASK", "WAITMASK 0.5", 1, true, {{0, 19}, {1, 500}}, {}},
      {"FIRE", "FIRE 3", 1, true, {{0, 20}, {1, 3}}, {}},
      {"FIREFAST", "FIREFAST 3", 1, true, {{0, 21}, {1, 3}}, {}},
      {"RETURN", "RETURN 3", 1, true, {{0, 22}, {1, 3}}, {}},
      {"RESTORE", "RESTORE 4 1 9 300 200", 1, true, {{0, 23}, {1, 4}, {5, 1}, {7, 9}, {8, 300}, {9, 200}}, {}},
      {"RESTORE guard not an integer", "RESTORE 4 -1 X 0 0", 1, true, {{0, 23}, {1, 4}, {5, -1}, {7, -1}}, {}},
      {"RESTORE guard absent", "RESTORE 4 2", 1, true, {{0, 23}, {1, 4}, {5, 2}, {7, -1}}, {}},
      {"DELETE 5 s clamps to 3000 ms", "DELETE 7 5", 1, true, {{0, 24}, {1, 7}, {7, 3000}}, {}},
      {"DELETE default 1 s", "DELETE 7", 1, true, {{0, 24}, {1, 7}, {7, 1000}}, {}},
      {"DELETE 0.25 s", "DELETE 7 0.25", 1, true, {{0, 24}, {1, 7}, {7, 250}}, {}},
      {"DELETE 0 s sweeps at once", "DELETE 7 0", 1, true, {{0, 24}, {1, 7}, {7, 0}}, {}},
      {"DELETE negative becomes 3000 ms", "DELETE 7 -2", 1, true, {{0, 24}, {1, 7}, {7, 3000}}, {}},
      {"DELETE huge becomes 3000 ms", "DELETE 7 1e30", 1, true, {{0, 24}, {1, 7}, {7, 3000}}, {}},
      {"DELETEALL default", "DELETEALL", 1, true, {{0, 24}, {1, -1}, {7, 1000}}, {}},
      {"DELETEALL 2.5 s", "DELETEALL 2.5", 1, true, {{0, 24}, {1, -1}, {7, 2500}}, {}},
      {"PATHTIME", "PATHTIME 2.5", 1, true, {{0, 25}}, {{10, 2.5f}}},
      {"PATHTIME negative adds nothing", "PATHTIME -1", 1, false, {}, {}},
      {"RESTORETIME 0", "RESTORETIME 0", 1, true, {{0, 26}}, {{10, 0.0f}}},
      {"RESTORETIME negative adds nothing", "RESTORETIME -0.5", 1, false, {}, {}},
      {"STARTPOS", "STARTPOS 510 180", 1, true, {{0, 27}, {8, 510}, {9, 180}}, {}},
      {"SETCSEQ", "SETCSEQ 3 2", 1, true, {{0, 28}, {1, 3}, {5, 2}}, {}},
      {"RESETCSEQ", "RESETCSEQ 3", 1, true, {{0, 28}, {1, 3}, {5, -1}}, {}},
      {"TRANSFORMTOTYPE", "TRANSFORMTOTYPE 3 44", 1, true, {{0, 29}, {1, 3}, {5, 44}}, {}},
      {"DRAWRAMP", "DRAWRAMP", 1, true, {{0, 31}}, {}},
      {"unknown keyword", "ADDUNITS 1 2 3 4", 1, false, {}, {}},
      {"sequence keyword is not an action", "SHOWFRAME 1 100", 1, false, {}, {}},
      {"separators and case", "addunit=12,3;400:250", 1, true, {{0, 4}, {5, 12}, {1, 3}, {8, 400}, {9, 250}}, {}},
  };
  for (const ActionCase& c : cases) {
    // A new record for each row keeps slot 1 zeroed beforehand; otherwise a refused line would be
    // compared with the command of the row before it.
    auto record = MakeRecord();
    SetUpPaths(record.get());
    // Slot 1 is the first one that action lines fill, since CompileText reserves command 0 for
    // OpWaitBallsLow.
    i32 index = 1;
    EXPECT_EQ(RunActionLine(record.get(), c.line, &index), c.result) << c.name;
    EXPECT_EQ(index, c.added ? 2 : 1) << c.name;
    // Stays all zero for a line that adds nothing. This also proves that a refused line does not
    // leave the -1 presets of words 6 and 14 behind in the table.
    ScriptCommand expected{};
    if (c.added) {
      expected.words[6] = -1;
      expected.words[14] = -1;
      // The row is applied after the presets, so it can override word 6 (a bonus) or word 14 (a
      // path).
      for (const Word& w : c.words) expected.words[w.index] = w.value;
      for (const auto& [word, value] : c.reals) SetCommandReal(&expected, word, value);
    }
    for (int k = 0; k < ScriptCommandWords; ++k) {
      // Comparing the full command rather than the listed words catches a value written to the
      // wrong place.
      EXPECT_EQ(record->commands[1].words[k], expected.words[k]) << c.name << ", word " << k;
    }
  }
}

// Starts at the last slot: the first FIRE still fits and moves the index to LevelCommandCount, one
// past the table. The second must be turned away before anything is written there.
TEST(ParseActionLine, StopsAtTheEndOfTheCommandTable) {
  auto record = MakeRecord();
  i32 index = LevelCommandCount - 1;
  EXPECT_EQ(RunActionLine(record.get(), "FIRE 1", &index), 1);
  EXPECT_EQ(index, LevelCommandCount);
  EXPECT_EQ(record->commands[LevelCommandCount - 1].words[0], OpFire);
  // The result is 0, the same as for ENDLEVEL, so a full table closes the ACTIONS block. The index
  // stays at the count.
  EXPECT_EQ(RunActionLine(record.get(), "FIRE 2", &index), 0);
  EXPECT_EQ(index, LevelCommandCount);
}

// Types 0 to 99 go through enemySubst, which starts out mapping each type to itself, so 99 stays
// 99 while 5 becomes 7. Anything outside that range gives -1 without a table read.
TEST(LookUpUnitType, NamesAUnitOnlyForTypesAndSubstitutesInRange) {
  auto record = MakeRecord();
  record->enemySubst[5] = 7;
  // 1003 is a legal entry of the table but no unit type, so looking up type 6 has to give -1 and
  // not 1003.
  record->enemySubst[6] = 1003;
  struct Case {
    i32 typeNumber;
    i32 expected;
  };
  // The two extremes check that the range test comes before the number is used as an index.
  const Case cases[] = {{0, 0}, {5, 7}, {6, -1}, {99, 99}, {100, -1}, {-1, -1}, {INT_MIN, -1}, {INT_MAX, -1}};
  for (const Case& c : cases) EXPECT_EQ(LookUpUnitType(record.get(), c.typeNumber), c.expected) << c.typeNumber;

  // A compiled spawn of type -1 keeps its number, and the look-up turns it into no unit.
  i32 index = 1;
  RunActionLine(record.get(), "ADDUNIT -1 3 400 250", &index);
  // Confirms that the line was compiled, since word 5 of an untouched command would be 0 and the
  // look-up below would then test the wrong type.
  ASSERT_EQ(index, 2);
  EXPECT_EQ(LookUpUnitType(record.get(), record->commands[1].words[5]), -1);
}

// --- Sequences ----------------------------------------------------------------------------

struct Step {
  // In the expected steps, 1 is a shown frame or a delay, 2 is a shot and 0 is the end step.
  // Delays and shots carry frame 255.
  u8 kind;
  u8 frame;
  // Sixteen bits wide, which is why longer frame times are expected to be clamped to 65535.
  u16 ms;
};

// Gives each sequence test a step buffer and an empty sequence table. Both are globals, so without
// this the slot numbers would depend on which tests ran before.
class SequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without the
    // buffer.
    ASSERT_EQ(InitSequenceStepBuffer(), 1);
    FreeCustomSequences();
  }
  void TearDown() override { FreeCustomSequences(); }
};

// Wraps each body in CSEQUENCE 4 and ENDCSEQUENCE, compiles it and compares the stored steps,
// including the end step that the closing line appends.
TEST_F(SequenceTest, StepsOfEachSequenceKeyword) {
  struct Case {
    const char* name;
    const char* body;
    std::vector<Step> steps;  // without the end step
  };
  // Worked values: frame 300 keeps its low 8 bits, 300 - 256 = 44. DELAY 0.0015 is 1.5 ms and is
  // cut to 1, unlike the WAIT action, which rounds. SHOWANIM 5 3 40 2 walks 5, 4, 3 twice, which
  // makes six steps of 40 ms, and a repeat count of 0 makes none. DELAY 65 is refused even though
  // 65000 would still fit in 16 bits.
  const Case cases[] = {
      {"three frames", "SHOWFRAME 1 100\nSHOWFRAME 2 100\nSHOWFRAME 3 100\n", {{1, 1, 100}, {1, 2, 100}, {1, 3, 100}}},
      {"frame keeps its low 8 bits, long ms is clamped", "SHOWFRAME 300 70000\n", {{1, 44, 65535}}},
      {"DELAY 0 adds nothing", "DELAY 0\n", {}},
      {"DELAY 65 adds nothing", "DELAY 65\n", {}},
      {"DELAY 64 adds 64000 ms", "DELAY 64\n", {{1, 255, 64000}}},
      {"DELAY 0.0015 truncates", "DELAY 0.0015\n", {{1, 255, 1}}},
      {"FIRE", "FIRE\n", {{2, 255, 0}}},
      {"SHOWANIM counting down", "SHOWANIM 5 3 40 2\n",
       {{1, 5, 40}, {1, 4, 40}, {1, 3, 40}, {1, 5, 40}, {1, 4, 40}, {1, 3, 40}}},
      {"SHOWANIM counting up", "SHOWANIM 1 3 20 1\n", {{1, 1, 20}, {1, 2, 20}, {1, 3, 20}}},
      {"SHOWANIM one frame", "SHOWANIM 7 7 10 3\n", {{1, 7, 10}, {1, 7, 10}, {1, 7, 10}}},
      {"SHOWANIM no repeats", "SHOWANIM 1 3 20 0\n", {}},
      {"SHOWANIM long ms is clamped", "SHOWANIM 2 2 100000 1\n", {{1, 2, 65535}}},
      {"refused arguments and other keywords add nothing", "SHOWFRAME -1 10\nSHOWFRAME 1 X\nWAIT 1\nACTIONS\n", {}},
  };
  for (const Case& c : cases) {
    // Empties the table between cases, so the sequence of each case lands in slot 0 as asserted
    // below.
    FreeCustomSequences();
    auto record = MakeRecord();
    CompileText(record.get(), std::string("CSEQUENCE 4\n") + c.body + "ENDCSEQUENCE\n");
    const i32 slot = record->sequenceSlot[4];
    ASSERT_EQ(slot, 0) << c.name;
    const CustomSequence& sequence = CustomSequences[slot];
    // One more than the listed steps because of the end step. It is an ASSERT since the loop below
    // indexes the stored steps by this count.
    ASSERT_EQ(sequence.stepCount, c.steps.size() + 1) << c.name;
    // Running end time in double precision. Each step's time is this sum converted to f32 once, so
    // rounding does not build up from step to step.
    f64 sum = 0.0;
    for (u32 i = 0; i < sequence.stepCount; ++i) {
      // Past the listed steps comes the end step: kind 0, frame 0 and no duration.
      const Step expected = i < c.steps.size() ? c.steps[i] : Step{0, 0, 0};
      EXPECT_EQ(sequence.steps[i].kind, expected.kind) << c.name << ", step " << i;
      EXPECT_EQ(sequence.steps[i].frame, expected.frame) << c.name << ", step " << i;
      EXPECT_EQ(sequence.steps[i].ms, expected.ms) << c.name << ", step " << i;
      sum += expected.ms;
      EXPECT_EQ(sequence.steps[i].time, static_cast<f32>(sum)) << c.name << ", step " << i;
    }
    EXPECT_EQ(sequence.totalMs, sum) << c.name;
  }
}

// The same rule with the numbers written out, so that it does not rest on the running sum which
// the table test computes for itself.
TEST_F(SequenceTest, EndTimesAndTotalOfThreeFrames) {
  auto record = MakeRecord();
  CompileText(record.get(), "CSEQUENCE 0\nSHOWFRAME 1 100\nSHOWFRAME 2 100\nSHOWFRAME 3 100\nENDCSEQUENCE\n");
  const CustomSequence& sequence = CustomSequences[record->sequenceSlot[0]];
  ASSERT_EQ(sequence.stepCount, 4u);
  // Step times are end times, not start times: the first frame ends at 100. The end step lasts 0
  // ms and therefore repeats 300.
  const f32 times[] = {100, 200, 300, 300};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sequence.steps[i].time, times[i]) << i;
  EXPECT_EQ(sequence.steps[3].kind, 0);
  EXPECT_EQ(sequence.totalMs, 300.0);
}

// Slots come from one table used by every record and are handed out in the order in which blocks
// are closed, not by sequence index. Here index 3 gets slot 0, index 1 gets slot 1, and index 3 of
// the second record gets slot 2 rather than sharing slot 0.
TEST_F(SequenceTest, SlotsAreSharedAcrossLevelsAndAssignedInOrder) {
  auto first = MakeRecord();
  auto second = MakeRecord();
  CompileText(first.get(), "CSEQUENCE 3\nFIRE\nENDCSEQUENCE\nCSEQUENCE 1\nFIRE\nENDCSEQUENCE\n");
  CompileText(second.get(), "CSEQUENCE 3\nSHOWFRAME 1 1\nENDCSEQUENCE\n");
  EXPECT_EQ(first->sequenceSlot[3], 0);
  EXPECT_EQ(first->sequenceSlot[1], 1);
  EXPECT_EQ(second->sequenceSlot[3], 2);
  // Indexes without a block keep -1, the mark for no sequence, which slot number 0 could not serve
  // as.
  for (int i = 0; i < LevelSequenceCount; ++i) {
    if (i != 1 && i != 3) {
      EXPECT_EQ(first->sequenceSlot[i], -1) << i;
    }
  }
  // Frees the table for both records at once. Their sequenceSlot numbers are not touched by this
  // call and refer to empty entries from here on.
  FreeCustomSequences();
  for (const CustomSequence& s : CustomSequences) {
    EXPECT_EQ(s.steps, nullptr);
    EXPECT_EQ(s.stepCount, 0u);
  }
}

// Covers the two ways to reach the limit: in the middle of one SHOWANIM line and by many single
// steps. In both the steps built so far are kept as a valid sequence, and the rest of the file
// goes on compiling.
TEST_F(SequenceTest, AFullStepBufferEndsTheSequenceAndStoresWhatWasBuilt) {
  auto record = MakeRecord();
  // 9000 steps asked: 8191 are built; the block then ends, so the ENDCSEQUENCE line and the
  // FIRE after it are read as ordinary lines and the ACTIONS block after them still compiles.
  CompileText(record.get(), "CSEQUENCE 2\nSHOWANIM 0 0 10 9000\nENDCSEQUENCE\nACTIONS\nFIRE 1\nENDLEVEL\n");
  ASSERT_EQ(record->sequenceSlot[2], 0);
  const CustomSequence& sequence = CustomSequences[0];
  EXPECT_EQ(sequence.stepCount, static_cast<u32>(SequenceStepMax));
  // 8191 steps of 10 ms each.
  EXPECT_EQ(sequence.totalMs, 81910.0);
  // The last step is a shown frame, not kind 0: a sequence that fills the buffer has no end step,
  // so code walking the steps has to stop at stepCount as well.
  EXPECT_EQ(sequence.steps[SequenceStepMax - 1].kind, 1);
  EXPECT_EQ(record->commands[1].words[0], OpFire);

  // Exactly full by single steps: the line after the 8191st step ends the block at once.
  FreeCustomSequences();
  auto exact = MakeRecord();
  std::string text = "CSEQUENCE 0\n";
  for (int i = 0; i < SequenceStepMax; ++i) text += "FIRE\n";
  text += "ENDCSEQUENCE\nSTARTPOS 1 2\n";
  CompileText(exact.get(), text);
  EXPECT_EQ(CustomSequences[exact->sequenceSlot[0]].stepCount, static_cast<u32>(SequenceStepMax));
  // STARTPOS sets the start point only outside an ACTIONS block or a sequence, so the 1 shows that
  // the sequence block was left.
  EXPECT_EQ(exact->startX, 1);
}

// Blocks that leave no trace: a sequence is stored when it is closed, so one cut off by the end of
// the file is dropped, and an index outside 0 to 31 does not open a block in the first place.
TEST_F(SequenceTest, UnstoredSequences) {
  struct Case {
    const char* name;
    const char* text;
    int index;
  };
  const Case cases[] = {
      {"file ends inside the block", "CSEQUENCE 5\nSHOWFRAME 1 100\n", 5},
      {"index 32 opens no block", "CSEQUENCE 32\nSHOWFRAME 1 100\nENDCSEQUENCE\n", 0},
      {"negative index opens no block", "CSEQUENCE -1\nSHOWFRAME 1 100\nENDCSEQUENCE\n", 0},
  };
  for (const Case& c : cases) {
    FreeCustomSequences();
    auto record = MakeRecord();
    CompileText(record.get(), c.text);
    for (int i = 0; i < LevelSequenceCount; ++i) EXPECT_EQ(record->sequenceSlot[i], -1) << c.name;
    // A free first slot proves that nothing was stored at all, not just that the record lacks a
    // number for it.
    EXPECT_EQ(CustomSequences[0].steps, nullptr) << c.name;
  }
}

// Compiling index 0 again takes a new slot each time instead of reusing the old one, so repeating
// one index is enough to use up the table.
TEST_F(SequenceTest, AFullSequenceTableLeavesTheIndexUnset) {
  auto record = MakeRecord();
  std::string text;
  for (int i = 0; i < CustomSequenceCount; ++i) text += "CSEQUENCE 0\nFIRE\nENDCSEQUENCE\n";
  text += "CSEQUENCE 1\nFIRE\nENDCSEQUENCE\n";
  CompileText(record.get(), text);
  // The record points to the latest definition, in the last slot; the block for index 1 then finds
  // no slot left and keeps -1.
  EXPECT_EQ(record->sequenceSlot[0], CustomSequenceCount - 1);
  EXPECT_EQ(record->sequenceSlot[1], -1);
}

// Without a buffer the sequence is lost but the file is not: the block's lines store nothing, and
// STARTPOS after it still takes effect.
TEST_F(SequenceTest, NoStepBufferStoresNothing) {
  // The pointer is cleared right after the free, so the compiler sees a missing buffer instead of
  // released memory.
  MemFree(SequenceSteps.steps);
  SequenceSteps.steps = nullptr;
  auto record = MakeRecord();
  CompileText(record.get(), "CSEQUENCE 0\nFIRE\nENDCSEQUENCE\nSTARTPOS 3 4\n");
  EXPECT_EQ(record->sequenceSlot[0], -1);
  EXPECT_EQ(CustomSequences[0].steps, nullptr);
  EXPECT_EQ(record->startX, 3);
  // Puts the shared buffer back and checks that it starts with no steps in it.
  ASSERT_EQ(InitSequenceStepBuffer(), 1);
  EXPECT_EQ(SequenceSteps.stepCount, 0u);
}

// --- Level-file structure -----------------------------------------------------------------

TEST(CompileLevelText, PathTablesAndCustomPaths) {
  // CPATHPOINTS fills a point table of the record, and CPATH makes a path from such a table with
  // an origin and a scale for x and y. Refused lines must leave their target with no points.
  auto record = MakeRecord();
  // In the first line the count of 3 takes three coordinate pairs, and what follows are trigger
  // segments. The X among them is skipped without leaving a gap, so 2 becomes the second trigger.
  CompileText(record.get(),
              "CPATHPOINTS 2 3 0 0 10 0 10 10 1 X 2\n"    // three points, triggers 1 and 2
              "CPATH 4 2 300 200 2 -1\n"                   // scaled copy at (300, 200)
              "CPATHPOINTS 3 2 0 0 1 Q\n"                  // a point that is not two reals
              "CPATH 5 3 0 0 1 1\n"                        // refused: table 3 is empty
              "CPATHPOINTS 16 1 0 0\n"                     // refused: no table 16
              "CPATHPOINTS 6 54 0 0\n"                     // refused: at most 53 points
              "CPATH 16 2 0 0 1 1\n"                       // refused: no path 16
              "CPATH 7 2 0 0 1 Y\n");                      // refused: scale not a real
  const PathRecord& table = record->points[2];
  ASSERT_EQ(table.pointCount, 3u);
  EXPECT_EQ(table.point[1][0], 10.0f);
  EXPECT_EQ(table.point[2][1], 10.0f);
  EXPECT_EQ(table.triggerSegment[0], 1);
  EXPECT_EQ(table.triggerSegment[1], 2);
  // Trigger entries that were not given hold -1, since 0 could be read as a segment number.
  EXPECT_EQ(table.triggerSegment[2], -1);

  // Scale 2 and -1 turn the table's point (10, 10) into (20, -10). The triggers are copied
  // unscaled.
  const PathRecord& path = record->paths[4];
  ASSERT_EQ(path.pointCount, 3u);
  EXPECT_EQ(path.point[1][0], 20.0f);
  EXPECT_EQ(path.point[2][0], 20.0f);
  EXPECT_EQ(path.point[2][1], -10.0f);
  EXPECT_EQ(path.triggerSegment[0], 1);
  EXPECT_EQ(path.triggerSegment[1], 2);
  // The origin is kept beside the points and not added to them, which is why the first coordinates
  // above are 20 and not 320.
  EXPECT_EQ(record->pathOrigins[4].x, 300);
  EXPECT_EQ(record->pathOrigins[4].y, 200);

  EXPECT_EQ(record->points[3].pointCount, 0u);
  EXPECT_EQ(record->paths[5].pointCount, 0u);
  EXPECT_EQ(record->points[6].pointCount, 0u);
  EXPECT_EQ(record->paths[7].pointCount, 0u);
}

// Having too few tokens for the announced count empties the table; the points that did fit are not
// kept. 53 is allowed as a count, but one line cannot carry that many.
TEST(CompileLevelText, TooManyPointsForOneLineLeaveTheTableEmpty) {
  struct Case {
    int count;
    u32 expected;
  };
  // 30 points fill tokens 3..62; the 31st would need token 64, which a line cannot hold.
  const Case cases[] = {{30, 30}, {31, 0}, {53, 0}};
  for (const Case& c : cases) {
    auto record = MakeRecord();
    std::string line = "CPATHPOINTS 1 " + std::to_string(c.count);
    // Point i is (i, 2i), two tokens each, so a line with 31 points asks for 62 coordinate tokens.
    for (int i = 0; i < c.count; ++i) line += " " + std::to_string(i) + " " + std::to_string(2 * i);
    CompileText(record.get(), line + "\nCPATH 0 1 0 0 1 1\n");
    EXPECT_EQ(record->points[1].pointCount, c.expected) << c.count;
    // A path made from the emptied table is empty too, so the failure carries through to CPATH.
    EXPECT_EQ(record->paths[0].pointCount, c.expected) << c.count;
  }
}

// Comment blocks are counted by depth, so the inner COMMENTEND does not bring FIRE 4 back. Only
// FIRE 2 and FIRE 5 are left to compile.
TEST(CompileLevelText, NestedCommentsSkipWhatTheyEnclose) {
  auto record = MakeRecord();
  CompileText(record.get(),
              "COMMENTEND\nCOMMENTEND\n"  // stray ends never take the depth below 0
              "ACTIONS\n"
              "COMMENTBEGIN\nFIRE 1\nCOMMENTEND\n"
              "FIRE 2\n"
              "COMMENTBEGIN\nCOMMENTBEGIN\nFIRE 3\nCOMMENTEND\nFIRE 4\nCOMMENTEND\n"
              "FIRE 5 # a trailing comment\n"
              "# FIRE 6\n"
              "ENDLEVEL\n");
  EXPECT_EQ(record->commands[1].words[1], 2);
  EXPECT_EQ(record->commands[2].words[1], 5);
  EXPECT_EQ(record->commands[3].words[0], OpEndLevel);
  // Command 0, the two FIRE lines and ENDLEVEL make four; skipped lines leave no empty commands
  // between them.
  EXPECT_EQ(CommandsWritten(record.get()), 4);
}

// The same keyword can mean different things by place: STARTPOS is a setting outside ACTIONS and a
// command inside, and FIRE is a step inside CSEQUENCE and a command in ACTIONS.
TEST(CompileLevelText, BlocksAndPlainLines) {
  // This test does not use the SequenceTest fixture, so it has to prepare the buffer and empty the
  // table for its CSEQUENCE block itself.
  ASSERT_EQ(InitSequenceStepBuffer(), 1);
  FreeCustomSequences();
  auto record = MakeRecord();
  CompileText(record.get(),
              "STARTPOS 400 100\n"
              "ACTIONS\n"
              "STARTPOS 10 20\n"  // inside ACTIONS: a command
              "CSEQUENCE 1\nFIRE\nENDCSEQUENCE\n"
              "ADDUNIT 1 1 100 100\n"  // the ACTIONS block goes on after the sequence
              "ENDLEVEL\n"
              "FIRE 1\n"  // after ENDLEVEL: not a keyword of the file
              "ACTIONS\nFIRE 2\n");  // a second block goes on where the first ended
  // Still the value of the first STARTPOS; the one inside ACTIONS went into command 1 and left the
  // record's start point alone.
  EXPECT_EQ(record->startX, 400);
  EXPECT_EQ(record->startY, 100);
  EXPECT_EQ(record->commands[0].words[0], OpWaitBallsLow);
  EXPECT_EQ(record->commands[1].words[0], OpStartPos);
  // ADDUNIT follows directly on STARTPOS: a sequence block within ACTIONS uses no command slot.
  EXPECT_EQ(record->commands[2].words[0], OpAddUnit);
  EXPECT_EQ(record->commands[3].words[0], OpEndLevel);
  // The second block appends behind the ENDLEVEL in slot 3 instead of starting over at slot 1.
  EXPECT_EQ(record->commands[4].words[0], OpFire);
  EXPECT_EQ(record->commands[4].words[1], 2);
  EXPECT_EQ(CommandsWritten(record.get()), 5);
  EXPECT_EQ(record->sequenceSlot[1], 0);
  FreeCustomSequences();

  struct StartCase {
    const char* line;
    i32 x, y;
  };
  // Both numbers have to be good before either is stored. With STARTPOS 5 X the valid 5 is dropped
  // too, and the defaults 510 and 200 remain.
  const StartCase starts[] = {{"STARTPOS 5 X", 510, 200}, {"STARTPOS 5", 510, 200}, {"STARTPOS -5 7", -5, 7}};
  for (const StartCase& c : starts) {
    auto r = MakeRecord();
    CompileText(r.get(), c.line);
    EXPECT_EQ(r->startX, c.x) << c.line;
    EXPECT_EQ(r->startY, c.y) << c.line;
  }
}

// A missing ENDLEVEL is not added by the compiler. The unknown keyword and the refused PATHTIME
// use no slot, so only command 0 and WAIT count as written.
TEST(CompileLevelText, WithoutEndLevelTheRestStaysZeroed) {
  auto record = MakeRecord();
  CompileText(record.get(), "ACTIONS\nWAIT 1\nBOGUS 2\nPATHTIME -1\n");
  EXPECT_EQ(record->commands[1].words[0], OpWait);
  EXPECT_EQ(CommandsWritten(record.get()), 2);
}

TEST(CompileLevelText, AFullCommandTableClosesTheActionsBlock) {
  auto record = MakeRecord();
  std::string text = "ACTIONS\n";
  // FIRE i goes to slot i + 1, so the argument tells where a command landed.
  for (int i = 0; i < 2100; ++i) text += "FIRE " + std::to_string(i) + "\n";
  text += "STARTPOS 123 456\nENDLEVEL\n";
  CompileText(record.get(), text);
  // Command 0 and 2047 FIRE commands fill the table.
  EXPECT_EQ(record->commands[1].words[1], 0);
  EXPECT_EQ(record->commands[LevelCommandCount - 1].words[0], OpFire);
  // The last slot, 2047, holds FIRE 2046; later lines neither wrap round nor overwrite it.
  EXPECT_EQ(record->commands[LevelCommandCount - 1].words[1], LevelCommandCount - 2);
  // The lines after the overflow are read as ordinary lines: STARTPOS sets the start point.
  EXPECT_EQ(record->startX, 123);
  EXPECT_EQ(record->startY, 456);
}

// --- The level index ----------------------------------------------------------------------

TEST(ParseLevelScript, IndexKeywordsFillTheCurrentSlot) {
  // Each case is a single index line. No LEVEL line comes first, so the values land in Levels[0],
  // which the check then inspects.
  struct Case {
    const char* name;
    const char* line;
    void (*check)(const LevelRecord& level);
  };
  // Refused values are checked against the defaults of a fresh record: ENDTIME accepts both ends,
  // 0 and 5000, while 5001 and -1 leave 1000, and a refused TIME leaves -1. ENEMYSUBST takes 99,
  // 1003 and 1009 but not 500 or 1010, and a refusal keeps the type mapped to itself.
  const Case cases[] = {
      {"NAME keeps quoted case", "NAME \"First Contact\"",
       [](const LevelRecord& l) { EXPECT_STREQ(l.name, "First Contact"); }},
      {"NAME is cut to 63 characters", "NAME ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ",
       [](const LevelRecord& l) { EXPECT_EQ(std::strlen(l.name), 63u); }},
      {"MISSION 2", "MISSION 2 \"Hold the line\"", [](const LevelRecord& l) {
         // Missions are numbered from 1 in the text and from 0 in the array, so MISSION 2 fills
         // entry 1.
         EXPECT_STREQ(l.mission[1], "Hold the line");
         EXPECT_STREQ(l.mission[0], "");
       }},
      {"MISSION 5 is ignored", "MISSION 5 X", [](const LevelRecord& l) {
         for (const auto& m : l.mission) EXPECT_STREQ(m, "");
       }},
      {"MISSION 0 is ignored", "MISSION 0 X", [](const LevelRecord& l) { EXPECT_STREQ(l.mission[0], ""); }},
      {"TIME", "TIME 90", [](const LevelRecord& l) { EXPECT_EQ(l.timeS, 90); }},
      {"TIME refuses a real", "TIME 9.5", [](const LevelRecord& l) { EXPECT_EQ(l.timeS, -1); }},
      {"ENDTIME 5000", "ENDTIME 5000", [](const LevelRecord& l) { EXPECT_EQ(l.endTimeMs, 5000); }},
      {"ENDTIME 0", "ENDTIME 0", [](const LevelRecord& l) { EXPECT_EQ(l.endTimeMs, 0); }},
      {"ENDTIME 5001 is ignored", "ENDTIME 5001", [](const LevelRecord& l) { EXPECT_EQ(l.endTimeMs, 1000); }},
      {"ENDTIME -1 is ignored", "ENDTIME -1", [](const LevelRecord& l) { EXPECT_EQ(l.endTimeMs, 1000); }},
      {"RESTORESHIELD", "RESTORESHIELD 1", [](const LevelRecord& l) { EXPECT_EQ(l.restoreShield, 1); }},
      {"BACKGROUND", "BACKGROUND 3", [](const LevelRecord& l) { EXPECT_EQ(l.background, 3); }},
      {"BOSSLEVEL", "BOSSLEVEL", [](const LevelRecord& l) { EXPECT_EQ(l.bossLevel, 1u); }},
      {"BONUSESPROB", "BONUSESPROB 0.75", [](const LevelRecord& l) { EXPECT_EQ(l.bonusesProb, 0.75f); }},
      {"ENEMYATTACK", "ENEMYATTACK 1.5", [](const LevelRecord& l) { EXPECT_EQ(l.run.enemyAttack, 1.5f); }},
      {"ENEMYDEFENCE", "ENEMYDEFENCE 2", [](const LevelRecord& l) { EXPECT_EQ(l.run.enemyDefence, 2.0f); }},
      {"ENEMYDEFENCE refused", "ENEMYDEFENCE 1e-2", [](const LevelRecord& l) { EXPECT_EQ(l.run.enemyDefence, 1.0f); }},
      {"ENEMYSUBST to a unit type", "ENEMYSUBST 5 99", [](const LevelRecord& l) { EXPECT_EQ(l.enemySubst[5], 99); }},
      {"ENEMYSUBST to no unit", "ENEMYSUBST 5 1003", [](const LevelRecord& l) { EXPECT_EQ(l.enemySubst[5], 1003); }},
      {"ENEMYSUBST to 1009", "ENEMYSUBST 0 1009", [](const LevelRecord& l) { EXPECT_EQ(l.enemySubst[0], 1009); }},
      {"ENEMYSUBST to 500 is ignored", "ENEMYSUBST 5 500", [](const LevelRecord& l) { EXPECT_EQ(l.enemySubst[5], 5); }},
      {"ENEMYSUBST to 1010 is ignored", "ENEMYSUBST 5 1010", [](const LevelRecord& l) { EXPECT_EQ(l.enemySubst[5], 5); }},
      {"ENEMYSUBST to -1 is ignored", "ENEMYSUBST 5 -1", [](const LevelRecord& l) { EXPECT_EQ(l.enemySubst[5], 5); }},
      {"ENEMYSUBST of type 100 is ignored", "ENEMYSUBST 100 3", [](const LevelRecord& l) {
         for (int i = 0; i < UnitTypeCount; ++i) EXPECT_EQ(l.enemySubst[i], i);
       }},
      {"BOSSMISSION changes nothing", "BOSSMISSION 3 1 2 \"Boss\"", [](const LevelRecord& l) {
         EXPECT_STREQ(l.name, "");
         for (const auto& m : l.mission) EXPECT_STREQ(m, "");
       }},
      {"action keywords mean nothing here", "WAIT 5", [](const LevelRecord& l) { EXPECT_EQ(CommandsWritten(&l), 0); }},
  };
  for (const Case& c : cases) {
    // The slots are globals; without the reset a value from the case before could pass for the
    // default.
    InitLevelRecord(&Levels[0]);
    InitLevelRecord(&Levels[1]);
    // Names the case in failures raised inside the check function, which does not know which row
    // called it.
    SCOPED_TRACE(c.name);
    ParseIndexText(c.line);
    c.check(Levels[0]);
    EXPECT_EQ(Levels[0].run.valid, 0u);  // nothing compiled, nothing valid
  }
  InitLevelRecord(&Levels[0]);
}

// --- Mission loop -------------------------------------------------------------------------

TEST(FindMissionStart, TheSixthBackgroundStartsTheLoop) {
  // A stage begins when a level's background differs from the last one that was set, whether or
  // not it was seen earlier. Trace of the first case from level 1: backgrounds 1, 2, 3, 4, 5, 6
  // first appear at levels 1, 3, 4, 5, 6, 7, so the loop starts at level 7 and covers levels 7, 8
  // and 9. With fewer than six stages the result is 0 and the loop is set to start at 108 with 5
  // levels.
  struct Case {
    const char* name;
    std::vector<i32> backgrounds;  // levels 0, 1, 2, ...; all valid
    i32 result, start, count;
  };
  const Case cases[] = {
      {"backgrounds 1 1 2 3 4 5 6 6 7", {0, 1, 1, 2, 3, 4, 5, 6, 6, 7}, 1, 7, 3},
      {"unset backgrounds keep the stage", {-1, 0, -1, 1, 2, 3, 4, 5, -1}, 1, 7, 2},
      {"only 0..7 are backgrounds", {-1, 0, 9, 1, 2, 3, 4, -5, 5, 100}, 1, 8, 2},
      {"level 0 takes no part", {7, 0, 1, 2, 3, 4, 5}, 1, 6, 1},
      {"a background may come back", {-1, 1, 2, 1, 2, 1, 2}, 1, 6, 1},
      {"five stages fall back", {-1, 0, 1, 2, 3, 4, 4, 4}, 0, 108, 5},
      {"no levels fall back", {-1}, 0, 108, 5},
  };
  for (const Case& c : cases) {
    // Also marks the levels behind the listed ones as not valid, which is what ends the walk and
    // fixes the expected count.
    ResetAllLevels();
    for (std::size_t i = 0; i < c.backgrounds.size(); ++i) {
      Levels[i].background = c.backgrounds[i];
      Levels[i].run.valid = 1;
    }
    EXPECT_EQ(FindMissionStart(), c.result) << c.name;
    // The stage number is 6 in the fallback cases too; only the start level and the count depend
    // on the search.
    EXPECT_EQ(MissionLoop.loopFromStage, 6) << c.name;
    EXPECT_EQ(MissionLoop.loopStartLevel, c.start) << c.name;
    EXPECT_EQ(MissionLoop.loopLevelCount, c.count) << c.name;
  }
  // The walk stops at the first level that is not valid.
  ResetAllLevels();
  for (int i = 0; i <= 8; ++i) {
    Levels[i].background = i;
    // With level 4 missing, only levels 1 to 3 are walked. That is three stages, so the fallback
    // applies even though the later levels have enough backgrounds.
    Levels[i].run.valid = i != 4;
  }
  EXPECT_EQ(FindMissionStart(), 0);
  EXPECT_EQ(MissionLoop.loopStartLevel, 108);
  ResetAllLevels();
}

// --- Level start --------------------------------------------------------------------------

TEST(ActivateLevel, TimeLimitAndItsSkillScaling) {
  // The limit is TIME in milliseconds, times 1 at skill 2, 1.5 at skill 1 and 2 at skill 0. No
  // TIME, or TIME 1, counts as 120 seconds.
  struct Case {
    const char* name;
    i32 timeS;
    i32 skill;
    u32 expected;
  };
  // The large values guard the unsigned 32-bit range. 3000000 s is 3000000000 ms and fits, but 1.5
  // times that is 4500000000 and saturates at UINT32_MAX. 2147483 s doubled is 4294966000, just
  // 1295 below the maximum.
  const Case cases[] = {
      {"TIME 60, skill 0", 60, 0, 120000},
      {"TIME 60, skill 1", 60, 1, 90000},
      {"TIME 60, skill 2", 60, 2, 60000},
      {"no TIME, skill 2", -1, 2, 120000},
      {"no TIME, skill 1", -1, 1, 180000},
      {"no TIME, skill 0", -1, 0, 240000},
      {"TIME 1 is too short", 1, 2, 120000},
      {"TIME 2", 2, 2, 2000},
      {"TIME 3000000 beyond i32, skill 2", 3000000, 2, 3000000000u},
      {"TIME 3000000, skill 1 saturates", 3000000, 1, UINT32_MAX},
      {"TIME 3000000, skill 0 saturates", 3000000, 0, UINT32_MAX},
      {"largest TIME, skill 2 saturates", INT_MAX, 2, UINT32_MAX},
      {"TIME 2147483, skill 0 just fits", 2147483, 0, 4294966000u},
  };
  for (const Case& c : cases) {
    InitLevelRecord(&Levels[3]);
    Levels[3].timeS = c.timeS;
    // Set by hand because no file is compiled here; ActivateLevel refuses a level without it.
    Levels[3].run.valid = 1;
    EXPECT_EQ(ActivateLevel(3, c.skill), 1) << c.name;
    EXPECT_EQ(LevelTimeLimit, c.expected) << c.name;
    // The remaining time starts out equal to the limit, with the skill already counted in.
    EXPECT_EQ(LevelTimeLeft, c.expected) << c.name;
  }
  InitLevelRecord(&Levels[3]);
}

// Starting a level copies its record into CurrentLevel and resets the run state there. The test
// plants leftovers in the source record to see which are cleared and which are carried over.
TEST(ActivateLevel, CopiesTheRecordAndRefusesLevelsNotCompiled) {
  ResetAllLevels();
  LevelRecord& level = Levels[5];
  std::strcpy(level.name, "Five");
  std::strcpy(level.mission[3], "Last words");
  level.bonusesProb = 0.5f;
  level.timeS = 30;
  level.run.valid = 1;
  // Non-zero on purpose: zeros here could not show whether the start cleared the field or just
  // copied it.
  level.run.pc = 17;
  level.run.waiting = 1;
  level.run.waitMs = 400;
  level.run.waitRedrawsRamp = 1;
  level.run.restorePointIndex = 9;
  level.run.loopCount = 4;
  level.commands[1].words[0] = OpFire;
  ASSERT_EQ(ActivateLevel(5, 2), 1);
  EXPECT_STREQ(LevelName, "Five");
  EXPECT_STREQ(MissionTexts[3], "Last words");
  EXPECT_EQ(BonusProbability, 0.5f);
  EXPECT_EQ(CurrentLevel.commands[1].words[0], OpFire);
  EXPECT_EQ(CurrentLevel.run.pc, 0u);
  EXPECT_EQ(CurrentLevel.run.waiting, 0u);
  EXPECT_EQ(CurrentLevel.run.waitMs, 0u);
  EXPECT_EQ(CurrentLevel.run.waitRedrawsRamp, 0u);
  EXPECT_EQ(CurrentLevel.run.restorePointIndex, 0u);
  // Unlike the fields above, loopCount is copied as it stands, so a start does not clear the whole
  // run state.
  EXPECT_EQ(CurrentLevel.run.loopCount, 4);
  EXPECT_EQ(Levels[5].run.pc, 17u);  // the compiled record itself is left alone

  // Level 6 was not compiled. The call returns 0 and sets the remaining time to 1000000000, while
  // CurrentLevel keeps the level started before.
  EXPECT_EQ(ActivateLevel(6, 2), 0);
  EXPECT_EQ(LevelTimeLeft, 1000000000u);
  EXPECT_STREQ(CurrentLevel.name, "Five");
  // Numbers outside the table stand for level 0.
  Levels[0].run.valid = 1;
  std::strcpy(Levels[0].name, "Zero");
  // 256 and -3 lie beyond either end of the table, so they must be replaced before anything is
  // indexed.
  EXPECT_EQ(ActivateLevel(256, 2), 1);
  EXPECT_STREQ(LevelName, "Zero");
  EXPECT_EQ(ActivateLevel(-3, 2), 1);
  ResetAllLevels();
}

// Restore points are read from CurrentLevel in order, with the position kept in
// run.restorePointIndex. A level as compiled has none to give, so the test writes two itself.
TEST(NextRestorePoint, HandsOutNothingFromACompiledTable) {
  ResetAllLevels();
  Levels[0].run.valid = 1;
  ASSERT_EQ(ActivateLevel(0, 2), 1);
  i32 x = 7, y = 7, a = 7, b = 7;
  EXPECT_EQ(NextRestorePoint(&x, &y, &a, &b), 0);
  // A call that returns 0 leaves the caller's x as it was.
  EXPECT_EQ(x, 7);
  // Entries below 256 are handed out in order.
  const i32 entries[2][4] = {{10, 20, 1, 2}, {30, 40, 3, 4}};
  // Written into the running copy, since NextRestorePoint does not look at Levels once the level
  // is active.
  std::memcpy(CurrentLevel.restorePoints, entries, sizeof entries);
  EXPECT_EQ(NextRestorePoint(&x, &y, &a, &b), 1);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(NextRestorePoint(&x, &y, &a, &b), 1);
  EXPECT_EQ(y, 40);
  // The third entry was not overwritten and gives nothing. The index staying at 2 shows that a
  // failed call does not advance, so repeating it is harmless.
  EXPECT_EQ(NextRestorePoint(&x, &y, &a, &b), 0);
  EXPECT_EQ(CurrentLevel.run.restorePointIndex, 2u);
  ResetAllLevels();
}

// Walks just past both ends of 0 to 7; -1, the value of an unset background, has to be refused.
TEST(IsBackgroundIndex, OnlyZeroToSeven) {
  for (int b = -2; b <= 9; ++b) EXPECT_EQ(IsBackgroundIndex(b), b >= 0 && b < 8 ? 1 : 0) << b;
  EXPECT_EQ(IsBackgroundIndex(INT_MIN), 0);
}

// --- Lint ---------------------------------------------------------------------------------

TEST(LevelScriptLint, NamesEveryIgnoredLineWithItsReason) {
  // Set up by hand as in BlocksAndPlainLines: without the buffer, the CSEQUENCE block below could
  // not be built as the expected reports assume.
  ASSERT_EQ(InitSequenceStepBuffer(), 1);
  FreeCustomSequences();
  // Has to exist before the text is compiled, because it installs the LevelScriptLint hook in its
  // constructor and removes it when it goes out of scope.
  LintCollector lint;
  auto record = MakeRecord();
  CompileText(record.get(),
              "HELLO\n"                 // 1 unknown keyword
              "ACTIONS\n"               // 2
              "ADDUNIT 1 X\n"           // 3 argument refused
              "ADDUNITCPATH 1 1 4 0\n"  // 4 path not defined
              "WAIT 1\n"                // 5 fine
              "COMMENTBEGIN\nJUNK\nCOMMENTEND\n"
              "ENDLEVEL\n"              // 9
              "CPATHPOINTS 1 2 0 0 1\n" // 10 points refused
              "CSEQUENCE 3\n"           // 11
              "DELAY 70\n"              // 12 argument refused
              "JUMP\n");                // 13 unknown keyword; the file ends inside the sequence
  struct Expected {
    u32 line;
    const char* reason;
  };
  const Expected expected[] = {{1, "unknown keyword"},
                               {3, "argument refused"},
                               {4, "path not defined"},
                               {10, "points refused, table emptied"},
                               {12, "argument refused"},
                               {13, "unknown keyword"},
                               {11, "sequence not closed"}};
  // Stops on a different count, because the loop below indexes the reports by the expected list.
  ASSERT_EQ(lint.reports.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(lint.reports[i].file, "TEST.SCC") << i;
    EXPECT_EQ(lint.reports[i].line, expected[i].line) << i;
    EXPECT_EQ(lint.reports[i].reason, expected[i].reason) << i;
  }
  // The line is passed on as written, including the argument that was refused.
  EXPECT_EQ(lint.reports[1].text, "ADDUNIT 1 X");
  FreeCustomSequences();
}

}  // namespace
