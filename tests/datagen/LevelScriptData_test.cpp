// The generated level script compiles without an ignored line into six stages on the
// backgrounds 0..5, the sixth the endless loop, and places every live unit type and every
// boss the way the boss rules need them; played by the enemies tool with every unit hit on
// a timer, every level ends with its ships destroyed and every attacking kind firing.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DataSetTestKit.h"
#include "ToolRunKit.h"
#include "enemies/LevelScript.h"

namespace {

std::vector<std::string> Ignored;

void CollectIgnored(const char* file, u32 line, const char* reason, const char* text) {
  Ignored.push_back(std::string(file) + ":" + std::to_string(line) + ": " + reason + ": " + text);
}

// The unit types of the game's type table that can become live units.
const std::vector<i32>& LiveTypes() {
  static const std::vector<i32> types = {0,  1,  2,  3,  4,  18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                         28, 30, 31, 32, 33, 34, 37, 38, 75, 76, 77, 78, 79, 80, 81};
  return types;
}

class LevelScriptData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new MountedDataSet();
    if (!data_->ok()) return;
    Ignored.clear();
    LevelScriptLint = CollectIgnored;
    ASSERT_EQ(InitSequenceStepBuffer(), 1);
    loaded_ = LoadLevelScript();
    LevelScriptLint = nullptr;
  }
  static void TearDownTestSuite() {
    FreeCustomSequences();
    delete data_;
    data_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(data_->ok()) << "no data set at " << GameArchivePath(); }

  // The played levels 1, 2, ... while they compiled.
  static std::vector<i32> PlayedLevels() {
    std::vector<i32> levels;
    for (i32 n = 1; n < LevelCount && Levels[n].run.valid != 0; ++n) levels.push_back(n);
    return levels;
  }

  // The unit types a level spawns, in command order (after its substitutions).
  static std::vector<i32> Spawns(i32 level) {
    std::vector<i32> types;
    for (const ScriptCommand& c : Levels[level].commands) {
      if (c.words[0] == OpAddUnit) types.push_back(LookUpUnitType(&Levels[level], c.words[5]));
    }
    return types;
  }
  static bool Has(i32 level, i32 opcode) {
    for (const ScriptCommand& c : Levels[level].commands) {
      if (c.words[0] == opcode) return true;
    }
    return false;
  }
  static i32 LevelSpawning(i32 type) {
    for (i32 n : PlayedLevels()) {
      for (i32 t : Spawns(n)) {
        if (t == type) return n;
      }
    }
    return -1;
  }
  // The frames the custom sequences a level sets on its units can show.
  static std::set<i32> SequenceFrames(i32 level) {
    std::set<i32> frames;
    for (const ScriptCommand& c : Levels[level].commands) {
      if (c.words[0] != OpSetCSeq || c.words[5] < 0 || c.words[5] >= LevelSequenceCount) continue;
      const i32 slot = Levels[level].sequenceSlot[c.words[5]];
      if (slot < 0 || slot >= CustomSequenceCount) continue;
      for (u32 s = 0; s < CustomSequences[slot].stepCount; ++s) {
        if (CustomSequences[slot].steps[s].kind == 1) frames.insert(CustomSequences[slot].steps[s].frame);
      }
    }
    return frames;
  }

  static MountedDataSet* data_;
  static i32 loaded_;
};

MountedDataSet* LevelScriptData::data_ = nullptr;
i32 LevelScriptData::loaded_ = 0;

TEST_F(LevelScriptData, CompilesWithoutAnIgnoredLineAndFindsTheLoop) {
  EXPECT_EQ(loaded_, 1);
  for (const std::string& line : Ignored) ADD_FAILURE() << line;
  EXPECT_EQ(Levels[0].run.valid, 1u);
}

TEST_F(LevelScriptData, SixStagesOnBackgroundsZeroToFiveWithTheLoopAtTheSixth) {
  const std::vector<i32> levels = PlayedLevels();
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(Levels[levels[0]].background, 0);
  std::vector<std::vector<i32>> stages;
  for (i32 n : levels) {
    const LevelRecord& l = Levels[n];
    ASSERT_TRUE(IsBackgroundIndex(l.background)) << "level " << n << " has no BACKGROUND";
    EXPECT_NE(l.name[0], '\0') << "level " << n;
    EXPECT_NE(l.mission[0][0], '\0') << "level " << n;
    EXPECT_GT(l.timeS, 0) << "level " << n;
    EXPECT_GT(l.bonusesProb, 0.0f) << "level " << n;
    EXPECT_NE(l.commands[1].words[0], OpEndLevel) << "level " << n << " does nothing";
    if (stages.empty() || Levels[stages.back().back()].background != l.background) stages.push_back({});
    stages.back().push_back(n);
  }
  ASSERT_EQ(stages.size(), 6u);
  for (size_t s = 0; s < stages.size(); ++s) {
    EXPECT_EQ(Levels[stages[s][0]].background, static_cast<i32>(s)) << "stage " << s + 1;
    EXPECT_GE(stages[s].size(), 2u) << "stage " << s + 1;
    EXPECT_LE(stages[s].size(), 4u) << "stage " << s + 1;
  }
  EXPECT_EQ(MissionLoop.loopFromStage, 6);
  EXPECT_EQ(MissionLoop.loopStartLevel, stages[5][0]);
  EXPECT_EQ(MissionLoop.loopLevelCount, static_cast<i32>(stages[5].size()));
}

TEST_F(LevelScriptData, EveryLiveUnitTypeAppears) {
  std::set<i32> seen;
  for (i32 n : PlayedLevels()) {
    for (i32 t : Spawns(n)) seen.insert(t);
    if (Has(n, OpTransformToRings)) seen.insert(38);
  }
  for (i32 t : LiveTypes()) EXPECT_EQ(seen.count(t), 1u) << "type " << t << " never appears";
}

TEST_F(LevelScriptData, BossLevelsLoopAndPlaceTheirBossesAsTheBossRulesNeed) {
  for (i32 boss : {76, 77, 79, 80, 81}) {
    const i32 n = LevelSpawning(boss);
    ASSERT_GE(n, 1) << "boss " << boss;
    EXPECT_EQ(Levels[n].bossLevel, 1u) << "boss " << boss;
    EXPECT_TRUE(Has(n, OpLoop)) << "boss " << boss;
    const std::vector<i32> spawns = Spawns(n);
    switch (boss) {
      case 76:  // the eyes take their turns in unit records 0 to 4
        ASSERT_GE(spawns.size(), 5u);
        for (i32 i = 0; i < 5; ++i) EXPECT_EQ(spawns[static_cast<size_t>(i)], 76) << "record " << i;
        break;
      case 77:  // the ball pair in records 0 and 1, with its partner
        ASSERT_GE(spawns.size(), 3u);
        EXPECT_EQ(spawns[0], 77);
        EXPECT_EQ(spawns[1], 77);
        EXPECT_NE(std::find(spawns.begin(), spawns.end(), 78), spawns.end());
        break;
      case 79: {  // a sequence shows the weak frames
        std::set<i32> frames = SequenceFrames(n);
        for (i32 f = 25; f <= 36; ++f) EXPECT_EQ(frames.count(f), 1u) << "frame " << f;
        break;
      }
      case 80:  // the scorpion's phases are sequences 0 to 6
        for (i32 s = 0; s <= 6; ++s) EXPECT_GE(Levels[n].sequenceSlot[s], 0) << "sequence " << s;
        EXPECT_TRUE(Has(n, OpSetCSeq));
        break;
      case 81:  // the nest in record 0, its hatch parts in 1 to 3, no background unit before
        ASSERT_GE(spawns.size(), 4u);
        EXPECT_EQ(spawns[0], 81);
        for (i32 i = 1; i <= 3; ++i) EXPECT_EQ(spawns[static_cast<size_t>(i)], 75) << "record " << i;
        for (i32 t : spawns) EXPECT_NE(t, 20);
        EXPECT_TRUE(IsBackgroundIndex(Levels[n].background));  // every unit is reset at its start
        break;
    }
  }
}

TEST_F(LevelScriptData, TheFirstLevelIsTheGentlestAndTheTuningGrows) {
  const std::vector<i32> levels = PlayedLevels();
  ASSERT_GE(levels.size(), 2u);
  const LevelRecord& first = Levels[levels[0]];
  EXPECT_LE(Spawns(levels[0]).size(), 4u);
  for (size_t i = 1; i < levels.size(); ++i) {
    const LevelRecord& a = Levels[levels[i - 1]];
    const LevelRecord& b = Levels[levels[i]];
    EXPECT_LE(a.run.enemyAttack, b.run.enemyAttack) << "level " << levels[i];
    EXPECT_LE(a.run.enemyDefence, b.run.enemyDefence) << "level " << levels[i];
    EXPECT_GE(first.timeS, b.timeS) << "level " << levels[i];
  }
  EXPECT_LT(first.run.enemyAttack, Levels[levels.back()].run.enemyAttack);
  EXPECT_LT(first.run.enemyDefence, Levels[levels.back()].run.enemyDefence);
}

// The enemy side played whole by ov2tool, each unit hit at its centre on a timer once its
// grace after arriving has passed: the soft and the hard cadence.
TEST_F(LevelScriptData, EveryAttackingKindFiresBeforeTheTimedHitsDestroyIt) {
  const std::string levels = std::to_string(PlayedLevels().size() + 1);
  for (const char* cadence : {"--skill 0 --hit-every 250", "--skill 2 --hit-every 3000"}) {
    SCOPED_TRACE(cadence);
    const ToolRun run = RunOv2tool("enemies run " + Quote(GameArchivePath()) + " " + cadence, ToolErrors::Captured);
    const std::string& out = run.out;
    EXPECT_EQ(run.status, 0) << out;
    // Every attacking kind a level shows has fired at least once there.
    const std::regex fired(R"(level=(\d+) .* fired=\{([^}]*)\})");
    u32 lines = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), fired); it != std::sregex_iterator(); ++it) {
      ++lines;
      const std::string kinds = (*it)[2];
      EXPECT_EQ(std::regex_search(kinds, std::regex(R"((^|,)\d+:0(,|$))")), false) << "level " << (*it)[1] << ": " << kinds;
    }
    EXPECT_EQ(std::to_string(lines), levels);
    EXPECT_NE(out.find("levels_ended=" + levels + "/" + levels + " destroyed_eq_spawned=" + levels + "/" + levels), std::string::npos)
        << out;
    EXPECT_NE(out.find(" silent_attackers=0 slots_left=0\n"), std::string::npos) << out;
  }
}

}  // namespace
