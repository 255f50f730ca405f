#include "ui/SaveData.h"

#include "SaveTestSupport.h"
#include "core/ByteOrder.h"
#include "core/Crc32.h"
#include "platform/System.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

void PokeText(std::vector<u8>& v, std::size_t at, const char* text) { std::memcpy(&v[at], text, std::strlen(text)); }

// Recomputes the saved game's CRC after a test changed one of its fields.
void ResealCheckpoint(std::vector<u8>& v) { PutU32(v.data() + 2164, ComputeCrc32(&v[1872], 292, 0)); }

// The offset of the first differing byte, or -1 when both are equal.
long FirstDifference(const std::vector<u8>& a, const std::vector<u8>& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

class SaveDataTest : public testing::Test {
 protected:
  void SetUp() override {
    UseFixedSaveSources();
    path = folder.File("QMPB_OV2.DAT");
    ASSERT_EQ(SetSaveDataPath(path.c_str()), 1u);
    std::memset(&StoredCheckpoint, 0, sizeof(StoredCheckpoint));
    std::memset(&CurrentCheckpoint, 0, sizeof(CurrentCheckpoint));
    InitSaveDefaults();
  }

  TempFolder folder;
  std::string path;
};

void ExpectDefaultsInForce() {
  for (i32 i = 0; i < GameSettingsWordCount; ++i) {
    const i32 expected = i == SettingInstallId ? static_cast<i32>(FixedInstallId) : DefaultGameSettings[i];
    EXPECT_EQ(GameSettings[i], expected) << "settings word " << i;
  }
  EXPECT_EQ(std::memcmp(ControlBindings, DefaultControlBindings, sizeof(ControlBindings)), 0);
  EXPECT_STREQ(PlayerNames[0], "Player 1");
  EXPECT_STREQ(PlayerNames[1], "Player 2");
  EXPECT_STREQ(PlayerNames[2], "Player 1");
  EXPECT_STREQ(PlayerNames[3], "Player 2");
  EXPECT_STREQ(LastPlayerName, "Player 1");
  for (i32 r = 0; r < HighScoreRows; ++r) EXPECT_EQ(HighScoreTable[r].Score, 0) << "row " << r;
  const Checkpoint zero{};
  EXPECT_EQ(std::memcmp(&StoredCheckpoint, &zero, sizeof(zero)), 0);
}
}  // namespace

TEST_F(SaveDataTest, SavedFileMatchesTheLayoutByteForByte) {
  SetEnteredPlayerName("Ace");
  ASSERT_EQ(InsertHighScore(5000, "", 3, 0), 2u);
  CurrentCheckpoint.Valid = 1;
  CurrentCheckpoint.Score = 12345;
  CurrentCheckpoint.Level = 7;
  CurrentCheckpoint.SpareBalls = 2;
  CurrentCheckpoint.Mission = 3;
  CurrentCheckpoint.SubLevel = 4;
  CurrentCheckpoint.Skill = 1;
  CurrentCheckpoint.Background = 5;
  ASSERT_EQ(SaveSaveData(), 1u);

  std::vector<u8> expected(2184, 0);
  for (std::size_t at : {0u, 1856u, 2168u}) PokeText(expected, at, "QMPB_OSTREVAN2");
  PutU32(expected.data() + 16, 1);
  const u32 settings[11] = {2, 2, 1, 1, 1, 1, 1, 0, 0, FixedInstallId, 0};
  for (int i = 0; i < 11; ++i) PutU32(expected.data() + 20 + 4 * i, settings[i]);
  const u32 set0[6][2] = {{1, 42}, {1, 54}, {1, 44}, {1, 57}, {1, 53}, {1, 28}};
  const u32 set1[6][2] = {{2, 7}, {2, 6}, {2, 32}, {2, 35}, {2, 33}, {2, 0}};
  for (int e = 0; e < 6; ++e) {
    PutU32(expected.data() + 320 + 8 * e, set0[e][0]);
    PutU32(expected.data() + 324 + 8 * e, set0[e][1]);
    PutU32(expected.data() + 448 + 8 * e, set1[e][0]);
    PutU32(expected.data() + 452 + 8 * e, set1[e][1]);
  }
  PokeText(expected, 640, "Player 1");
  PokeText(expected, 680, "Player 2");
  PokeText(expected, 720, "Player 1");
  PokeText(expected, 760, "Player 2");
  PokeText(expected, 800, "OSTREVAN2");
  // Row 0: "Ace", 5000 at level 3; guard words 5000 XOR 0x3E91C5A7 and 5000 XOR 0xB46D2F08;
  // check values of "Ace 5000" (key 0x5D) and "Ace 5000 3e91d62f b46d3c80" (key 0xA3).
  PokeText(expected, 816, "Ace");
  PutU32(expected.data() + 856, 5000);
  PutU32(expected.data() + 864, 3);
  PutU32(expected.data() + 904, 0x3E91D62Fu);
  PutU32(expected.data() + 908, 0xB46D3C80u);
  PutU32(expected.data() + 912, 0x75A8728Fu);
  PutU32(expected.data() + 916, 0xEE11EA86u);
  const u32 checkpoint[9] = {1, 100, 12345, 7, 2, 3, 4, 1, 5};
  for (int i = 0; i < 9; ++i) PutU32(expected.data() + 1872 + 4 * i, checkpoint[i]);
  ResealCheckpoint(expected);

  const std::vector<u8> saved = ReadFileBytes(path);
  EXPECT_EQ(saved.size(), 2184u);
  EXPECT_EQ(FirstDifference(saved, expected), -1);
  EXPECT_FALSE(FileExists(path + ".tmp"));
}

TEST_F(SaveDataTest, CheckValuesFoldTheRowText) {
  // "A 1" with key 0x5D: 'A' ^ 0x5D = 0x1C into byte 0, rotated: 0x38; ' ' ^ 0x5D = 0x7D into
  // byte 1: 0x7D38, rotated: 0xFA70; '1' ^ 0x5D = 0x6C into byte 2: 0x6CFA70, rotated: 0xD9F4E0.
  HighScoreEntry row{};
  std::strcpy(row.Name, "A");
  row.Score = 1;
  row.GuardWord1 = 1u ^ 0x3E91C5A7u;
  row.GuardWord2 = 1u ^ 0xB46D2F08u;
  EXPECT_EQ(ComputeHighScoreCheck1(&row), 0x00D9F4E0u);
  EXPECT_EQ(ComputeHighScoreCheck2(&row), 0xB37B21F4u);  // "A 1 3e91c5a6 b46d2f09", key 0xA3

  // The fields outside the texts do not enter the check values.
  HighScoreEntry other = row;
  other.Level = 99;
  std::strcpy(other.TagText, "XY");
  EXPECT_EQ(ComputeHighScoreCheck1(&other), ComputeHighScoreCheck1(&row));
  EXPECT_EQ(ComputeHighScoreCheck2(&other), ComputeHighScoreCheck2(&row));
}

TEST_F(SaveDataTest, EveryFieldSurvivesSaveAndLoad) {
  const i32 early[11] = {1, 3, 0, 1, 10, 9, 0, 2, -5, 0x7EADBEEF, 4};
  for (i32 i = 0; i < GameSettingsWordCount; ++i) GameSettings[i] = i < 11 ? early[i] : i * 1000003 - 30000000;
  for (u32 s = 0; s < ControlSetCount; ++s) {
    for (u32 e = 0; e < ControlActionCount; ++e) {
      ControlBindings[s][e] = {static_cast<u32>(0x1000 + s * 16 + e), 0xFFFFFF00u + static_cast<u32>(e)};
    }
  }
  const char* names[4] = {"Alice", "123456789012345678901234567890123456789", "Carol ~!", "D"};
  for (i32 n = 0; n < 4; ++n) CopyPlayerName(PlayerNames[n], PlayerNameSize, names[n], PlayerNameSize - 1);
  for (i32 r = 0; r < HighScoreRows; ++r) {
    const std::string name = "Row " + std::to_string(r);
    SetEnteredPlayerName(name.c_str());
    ASSERT_NE(InsertHighScore(1000 + 17 * r, "TAGS", 10 + r, static_cast<u32>(r * 3)), 0u);
  }
  CurrentCheckpoint.Valid = 1;
  CurrentCheckpoint.Score = 777777;
  CurrentCheckpoint.Level = 21;
  CurrentCheckpoint.SpareBalls = 0;
  CurrentCheckpoint.Mission = 6;
  CurrentCheckpoint.SubLevel = 9;
  CurrentCheckpoint.Skill = 2;
  CurrentCheckpoint.Background = 11;
  for (i32 i = 0; i < 64; ++i) CurrentCheckpoint.Zero[i] = static_cast<u32>(i * 7 + 1);
  // Bytes the file carries without meaning to the game.
  SaveFileHead[16] = 7;
  for (i32 i = 576; i < 640; ++i) SaveFileHead[i] = static_cast<u8>(i * 3);

  ASSERT_EQ(SaveSaveData(), 1u);
  const std::vector<u8> first = ReadFileBytes(path);
  i32 savedSettings[GameSettingsWordCount];
  std::memcpy(savedSettings, GameSettings, sizeof(savedSettings));
  ControlBinding savedBindings[ControlSetCount][ControlActionCount];
  std::memcpy(savedBindings, ControlBindings, sizeof(savedBindings));
  HighScoreEntry savedRows[HighScoreRows];
  std::memcpy(savedRows, HighScoreTable, sizeof(savedRows));
  const Checkpoint savedCheckpoint = CurrentCheckpoint;

  InitSaveDefaults();
  std::memset(&CurrentCheckpoint, 0, sizeof(CurrentCheckpoint));
  ASSERT_EQ(LoadSaveData(), 1u);
  EXPECT_EQ(LastSaveLoad.Checkpoint, static_cast<u32>(SaveCheckpointAccepted));

  EXPECT_EQ(std::memcmp(GameSettings, savedSettings, sizeof(savedSettings)), 0);
  EXPECT_EQ(std::memcmp(ControlBindings, savedBindings, sizeof(savedBindings)), 0);
  for (i32 n = 0; n < 4; ++n) EXPECT_STREQ(PlayerNames[n], names[n]);
  EXPECT_STREQ(LastPlayerName, "Alice");
  EXPECT_EQ(std::memcmp(HighScoreTable, savedRows, sizeof(savedRows)), 0);
  EXPECT_STREQ(HighScoreTable[0].Name, "Row 9");
  EXPECT_STREQ(HighScoreTable[0].TagText, "TAG");
  EXPECT_EQ(HighScoreTable[0].Level, 19);
  EXPECT_EQ(HighScoreTable[0].Extra, 27u);
  EXPECT_EQ(std::memcmp(&StoredCheckpoint, &savedCheckpoint, sizeof(savedCheckpoint)), 0);
  EXPECT_EQ(StoredCheckpoint.Version, 100u);

  // Saving what was loaded writes the same bytes, the carried ones included.
  CurrentCheckpoint = StoredCheckpoint;
  ASSERT_EQ(SaveSaveData(), 1u);
  EXPECT_EQ(FirstDifference(ReadFileBytes(path), first), -1);
  EXPECT_EQ(first[16], 7);
  EXPECT_EQ(first[600], static_cast<u8>(600 * 3));
}

TEST_F(SaveDataTest, DamagedFilesFallBackToDefaultsOrDropTheSavedGame) {
  // The intact file: one changed option, a changed name, two high scores and a saved game.
  GameSettings[SettingGameVolume] = 3;
  CopyPlayerName(PlayerNames[0], PlayerNameSize, "Zed", 39);
  SetEnteredPlayerName("Zed");
  ASSERT_EQ(InsertHighScore(900, "", 2, 0), 2u);
  ASSERT_EQ(InsertHighScore(400, "", 1, 0), 4u);
  CurrentCheckpoint = {};
  CurrentCheckpoint.Valid = 1;
  CurrentCheckpoint.Score = 900;
  CurrentCheckpoint.Level = 2;
  CurrentCheckpoint.SpareBalls = 1;
  CurrentCheckpoint.Mission = 2;
  CurrentCheckpoint.SubLevel = 3;
  ASSERT_EQ(SaveSaveData(), 1u);
  const std::vector<u8> intact = ReadFileBytes(path);
  ASSERT_EQ(intact.size(), 2184u);
  const Checkpoint savedGame = CurrentCheckpoint;

  // A row with the given name bytes and score whose check values are right for them.
  auto forgeRow = [](std::vector<u8>& v, int row, const char* name, std::size_t nameBytes, i32 score) {
    HighScoreEntry e{};
    std::memcpy(e.Name, name, nameBytes);
    e.Score = score;
    e.GuardWord1 = static_cast<u32>(score) ^ 0x3E91C5A7u;
    e.GuardWord2 = static_cast<u32>(score) ^ 0xB46D2F08u;
    e.CheckValue1 = ComputeHighScoreCheck1(&e);
    e.CheckValue2 = ComputeHighScoreCheck2(&e);
    const std::size_t at = 816 + 104 * static_cast<std::size_t>(row);
    std::memset(&v[at], 0, 104);
    std::memcpy(&v[at], e.Name, 40);
    PutU32(v.data() + at + 40, static_cast<u32>(score));
    PutU32(v.data() + at + 88, e.GuardWord1);
    PutU32(v.data() + at + 92, e.GuardWord2);
    PutU32(v.data() + at + 96, e.CheckValue1);
    PutU32(v.data() + at + 100, e.CheckValue2);
  };
  auto checkpointField = [](std::size_t offset, u32 value) {
    return [=](std::vector<u8>& v) {
      PutU32(v.data() + 1872 + offset, value);
      ResealCheckpoint(v);
    };
  };
  auto setWord = [](int word, u32 value) { return [=](std::vector<u8>& v) { PutU32(v.data() + 20 + 4 * word, value); }; };
  auto cut = [](std::size_t size) { return [=](std::vector<u8>& v) { v.resize(size); }; };
  auto flip = [](std::size_t at) { return [=](std::vector<u8>& v) { v[at] ^= 0x01; }; };

  struct Case {
    const char* name;
    std::function<void(std::vector<u8>&)> damage;  // null: no file at all
    u32 result;
    u32 head;
    i32 badRow;
    u32 checkpoint;
    std::function<void()> extra;  // further expectations
  };
  const u32 ok = SaveCheckpointAccepted;
  const Case cases[] = {
      {"intact", [](std::vector<u8>&) {}, 1, SaveHeadAccepted, -1, ok, nullptr},
      {"missing file", nullptr, 0, SaveHeadNoFile, -1, SaveCheckpointNotRead, nullptr},
      {"0 bytes", cut(0), 0, SaveHeadShort, -1, SaveCheckpointNotRead, nullptr},
      {"1871 bytes", cut(1871), 0, SaveHeadShort, -1, SaveCheckpointNotRead, nullptr},
      {"1872 bytes: no saved game", cut(1872), 1, SaveHeadAccepted, -1, SaveCheckpointShort, nullptr},
      {"2183 bytes", cut(2183), 1, SaveHeadAccepted, -1, SaveCheckpointShort, nullptr},
      {"longer file", [](std::vector<u8>& v) { v.resize(3000, 0xEE); }, 1, SaveHeadAccepted, -1, ok, nullptr},
      {"first tag", flip(3), 0, SaveHeadWrongTag, -1, SaveCheckpointNotRead, nullptr},
      {"first tag's padding", [](std::vector<u8>& v) { v[15] = 'X'; }, 0, SaveHeadWrongTag, -1,
       SaveCheckpointNotRead, nullptr},
      {"second tag", flip(1858), 0, SaveHeadWrongTag, -1, SaveCheckpointNotRead, nullptr},
      {"third tag", flip(2168), 1, SaveHeadAccepted, -1, SaveCheckpointWrongTag, nullptr},
      {"game name is not tested", [](std::vector<u8>& v) { std::memset(&v[800], 0xEE, 16); }, 1,
       SaveHeadAccepted, -1, ok, nullptr},
      {"resolution 3", setWord(0, 3), 0, SaveHeadOptionOutOfRange, -1, SaveCheckpointNotRead, nullptr},
      {"resolution -1", setWord(0, 0xFFFFFFFFu), 0, SaveHeadOptionOutOfRange, -1, SaveCheckpointNotRead, nullptr},
      {"depth 5", setWord(1, 5), 0, SaveHeadOptionOutOfRange, -1, SaveCheckpointNotRead, nullptr},
      {"game volume -1", setWord(4, 0xFFFFFFFFu), 0, SaveHeadOptionOutOfRange, -1, SaveCheckpointNotRead, nullptr},
      {"effects volume 11", setWord(5, 11), 0, SaveHeadOptionOutOfRange, -1, SaveCheckpointNotRead, nullptr},
      {"volumes 10 accepted",
       [](std::vector<u8>& v) {
         PutU32(v.data() + 36, 10);
         PutU32(v.data() + 40, 10);
       },
       1, SaveHeadAccepted, -1, ok,
       [] {
         EXPECT_EQ(GameSettings[SettingGameVolume], 10);
         EXPECT_EQ(GameSettings[SettingEffectsVolume], 10);
       }},
      {"skill 3 becomes 0", setWord(7, 3), 1, SaveHeadAccepted, -1, ok,
       [] { EXPECT_EQ(GameSettings[SettingSkill], 0); }},
      {"skill 2 kept", setWord(7, 2), 1, SaveHeadAccepted, -1, ok, [] { EXPECT_EQ(GameSettings[SettingSkill], 2); }},
      {"install id 0 is made", setWord(9, 0), 1, SaveHeadAccepted, -1, ok,
       [] { EXPECT_EQ(static_cast<u32>(GameSettings[SettingInstallId]), FixedInstallId); }},
      {"row with a changed score", [](std::vector<u8>& v) { PutU32(v.data() + 816 + 104 + 40, 401); }, 0,
       SaveHeadBadScoreRow, 1, SaveCheckpointNotRead, nullptr},
      {"row with a negative score", [&](std::vector<u8>& v) { forgeRow(v, 2, "Neg", 3, -5); }, 0,
       SaveHeadBadScoreRow, 2, SaveCheckpointNotRead, nullptr},
      {"row whose name has no end", [&](std::vector<u8>& v) { forgeRow(v, 1, std::string(40, 'N').c_str(), 40, 400); },
       0, SaveHeadBadScoreRow, 1, SaveCheckpointNotRead, nullptr},
      {"forged row passes", [&](std::vector<u8>& v) { forgeRow(v, 1, "Forged", 6, 400); }, 1, SaveHeadAccepted, -1,
       ok, [] { EXPECT_STREQ(HighScoreTable[1].Name, "Forged"); }},
      {"empty row holding garbage",
       [](std::vector<u8>& v) {
         std::memset(&v[816 + 104 * 5], 'G', 104);
         PutU32(v.data() + 816 + 104 * 5 + 40, 0);
       },
       1, SaveHeadAccepted, -1, ok,
       [] {
         EXPECT_EQ(HighScoreTable[5].Score, 0);
         EXPECT_EQ(std::strlen(HighScoreTable[5].Name), 39u);
         EXPECT_EQ(std::strlen(HighScoreTable[5].TagText), 3u);
       }},
      {"name without an end is cut to 39 bytes", [](std::vector<u8>& v) { std::memset(&v[680], 'Q', 40); }, 1,
       SaveHeadAccepted, -1, ok, [] { EXPECT_EQ(std::string(PlayerNames[1]), std::string(39, 'Q')); }},
      {"empty or unprintable names take the defaults",
       [](std::vector<u8>& v) {
         std::memset(&v[640], 0, 40);
         std::memset(&v[720], 0x01, 40);
       },
       1, SaveHeadAccepted, -1, ok,
       [] {
         EXPECT_STREQ(PlayerNames[0], "Player 1");
         EXPECT_STREQ(LastPlayerName, "Player 1");
         EXPECT_STREQ(PlayerNames[2], "Player 1");
       }},
      {"checkpoint CRC flipped", flip(2164), 1, SaveHeadAccepted, -1, SaveCheckpointWrongCrc, nullptr},
      {"checkpoint byte changed", flip(1872 + 8), 1, SaveHeadAccepted, -1, SaveCheckpointWrongCrc, nullptr},
      {"version 99", checkpointField(4, 99), 1, SaveHeadAccepted, -1, SaveCheckpointWrongVersion, nullptr},
      {"score 0", checkpointField(8, 0), 1, SaveHeadAccepted, -1, SaveCheckpointOutOfRange, nullptr},
      {"level 0", checkpointField(12, 0), 1, SaveHeadAccepted, -1, SaveCheckpointOutOfRange, nullptr},
      {"balls -1", checkpointField(16, 0xFFFFFFFFu), 1, SaveHeadAccepted, -1, SaveCheckpointOutOfRange, nullptr},
      {"balls 0 accepted", checkpointField(16, 0), 1, SaveHeadAccepted, -1, ok, nullptr},
      {"mission 0", checkpointField(20, 0), 1, SaveHeadAccepted, -1, SaveCheckpointOutOfRange, nullptr},
      {"mission 7", checkpointField(20, 7), 1, SaveHeadAccepted, -1, SaveCheckpointOutOfRange, nullptr},
      {"mission 6 accepted", checkpointField(20, 6), 1, SaveHeadAccepted, -1, ok, nullptr},
      {"sub-level 0", checkpointField(24, 0), 1, SaveHeadAccepted, -1, SaveCheckpointOutOfRange, nullptr},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> file = intact;
    std::remove(path.c_str());
    if (c.damage) {
      c.damage(file);
      ASSERT_TRUE(WriteFileBytes(path, file));
    }
    // Something left from before must not survive a load.
    StoredCheckpoint = savedGame;
    GameSettings[SettingGameVolume] = 8;

    EXPECT_EQ(LoadSaveData(), c.result);
    EXPECT_EQ(LastSaveLoad.Head, c.head) << SaveHeadResultName(LastSaveLoad.Head);
    EXPECT_EQ(LastSaveLoad.BadRow, c.badRow);
    EXPECT_EQ(LastSaveLoad.Checkpoint, c.checkpoint) << SaveCheckpointResultName(LastSaveLoad.Checkpoint);
    if (c.result == 0) {
      ExpectDefaultsInForce();
    } else {
      if (c.damage && GetU32(file.data() + 36) == 3) {
        EXPECT_EQ(GameSettings[SettingGameVolume], 3);
      }
      EXPECT_EQ(HighScoreTable[0].Score, 900);
      if (c.checkpoint == ok) {
        EXPECT_EQ(StoredCheckpoint.Valid, 1u);
        EXPECT_EQ(StoredCheckpoint.Score, 900);
        EXPECT_EQ(StoredCheckpoint.SubLevel, 3);
      } else {
        const Checkpoint zero{};
        EXPECT_EQ(std::memcmp(&StoredCheckpoint, &zero, sizeof(zero)), 0);
      }
    }
    if (c.extra) c.extra();
    // Every name the game holds ends within its field.
    for (i32 n = 0; n < PlayerNameCount; ++n) EXPECT_NE(std::memchr(PlayerNames[n], 0, PlayerNameSize), nullptr);
    for (i32 r = 0; r < HighScoreRows; ++r) EXPECT_NE(std::memchr(HighScoreTable[r].Name, 0, PlayerNameSize), nullptr);
  }
}

TEST_F(SaveDataTest, RankAndInsertKeepTheTableOrdered) {
  struct Step {
    const char* name;
    i32 score;
    u32 result;
    i32 row;  // the row it took, when it qualified
  };
  const Step steps[] = {
      {"a", 100, 2, 0}, {"b", 100, 4, 1},  // an equal score goes below
      {"c", 50, 4, 2},  {"d", 200, 2, 0}, {"e", 0, 0, -1},  {"f", -3, 0, -1}, {"g", 75, 4, 3},
      {"h", 10, 4, 5},  {"i", 20, 4, 5},  {"j", 30, 4, 5},  {"k", 40, 4, 5},  {"l", 5, 4, 9},
      {"m", 5, 0, -1},  // equal to row 9: does not qualify
      {"n", 6, 4, 9},   // row 9 ("l") falls out
      {"o", 300, 2, 0},  // and now "n" falls out
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    i32 rank = -1;
    EXPECT_EQ(GetHighScoreRank(s.score, &rank), s.result != 0 ? 1u : 0u);
    if (s.result != 0) {
      EXPECT_EQ(rank, s.row);
    }
    SetEnteredPlayerName(s.name);
    EXPECT_EQ(InsertHighScore(s.score, "", 1, 0), s.result);
  }
  const char* order[10] = {"o", "d", "a", "b", "g", "c", "k", "j", "i", "h"};
  const i32 scores[10] = {300, 200, 100, 100, 75, 50, 40, 30, 20, 10};
  for (i32 r = 0; r < 10; ++r) {
    EXPECT_STREQ(HighScoreTable[r].Name, order[r]) << r;
    EXPECT_EQ(HighScoreTable[r].Score, scores[r]) << r;
    EXPECT_EQ(IsHighScoreEntryValid(&HighScoreTable[r]), 1u) << r;
  }
}

TEST_F(SaveDataTest, InsertedRowStartsClean) {
  // Row 0 holds leftovers in the fields a new row does not set.
  SetEnteredPlayerName("old");
  ASSERT_EQ(InsertHighScore(100, "OLD", 4, 9), 2u);
  std::memset(HighScoreTable[0].Zero, 0xEE, sizeof(HighScoreTable[0].Zero));
  std::memset(HighScoreTable[0].Name + 10, 'X', 20);  // after the name's end

  SetEnteredPlayerName("new");
  ASSERT_EQ(InsertHighScore(200, "ABCDEF", 7, 0), 2u);
  const HighScoreEntry& row = HighScoreTable[0];
  const HighScoreEntry& moved = HighScoreTable[1];
  EXPECT_STREQ(row.TagText, "ABC");
  EXPECT_EQ(row.Level, 7);
  EXPECT_EQ(row.Extra, 0u);
  for (u8 b : row.Zero) EXPECT_EQ(b, 0);
  // The name field is LastPlayerName's 40 bytes: nothing of the old row after its end.
  for (int i = 3; i < 40; ++i) EXPECT_EQ(row.Name[i], 0) << i;
  EXPECT_EQ(IsHighScoreEntryValid(&row), 1u);
  // The old row moved down whole.
  EXPECT_STREQ(moved.Name, "old");
  EXPECT_STREQ(moved.TagText, "OLD");
  EXPECT_EQ(moved.Extra, 9u);
  EXPECT_EQ(moved.Zero[5], 0xEE);
}

TEST_F(SaveDataTest, ClearedHighScoresReachTheFileAtTheNextSave) {
  SetEnteredPlayerName("Ace");
  ASSERT_EQ(InsertHighScore(5000, "", 3, 0), 2u);
  ASSERT_EQ(SaveSaveData(), 1u);
  ClearHighScores();
  EXPECT_EQ(HighScoreTable[0].Score, 0);
  ASSERT_EQ(LoadSaveData(), 1u);  // not saved yet: the file still has the row
  EXPECT_EQ(HighScoreTable[0].Score, 5000);
  ClearHighScores();
  for (i32 i = 816; i < 1856; ++i) ASSERT_EQ(SaveFileHead[i], 0) << i;
  ASSERT_EQ(SaveSaveData(), 1u);
  ASSERT_EQ(LoadSaveData(), 1u);
  for (i32 r = 0; r < HighScoreRows; ++r) EXPECT_EQ(HighScoreTable[r].Score, 0);
  const std::vector<u8> file = ReadFileBytes(path);
  for (std::size_t i = 816; i < 1856; ++i) ASSERT_EQ(file[i], 0) << i;
}

TEST(PlayerNames, NamesArePrintableAndCutCleanly) {
  struct Case {
    const char* name;
    const char* text;
    i32 maxBytes;
    const char* expected;
  };
  const Case cases[] = {
      {"short", "Player", 10, "Player"},
      {"exactly ten", "exactly10!", 10, "exactly10!"},
      {"cut to ten", "ABCDEFGHIJKL", 10, "ABCDEFGHIJ"},
      {"two-byte character ends the name", "Jos\xC3\xA9", 10, "Jos"},
      {"character across the limit", "ABCDEFGHI\xC3\xA9", 10, "ABCDEFGHI"},
      {"control character ends the name", "tab\there", 10, "tab"},
      {"empty", "", 10, ""},
      {"null text", nullptr, 10, ""},
      {"limit above the field", "123456789012345678901234567890123456789012345", 100,
       "123456789012345678901234567890123456789"},
  };
  for (const Case& c : cases) {
    char out[40];
    std::memset(out, 'Z', sizeof(out));
    const i32 n = CopyPlayerName(out, sizeof(out), c.text, c.maxBytes);
    EXPECT_STREQ(out, c.expected) << c.name;
    EXPECT_EQ(n, static_cast<i32>(std::strlen(c.expected))) << c.name;
    for (std::size_t i = std::strlen(c.expected); i < sizeof(out); ++i) EXPECT_EQ(out[i], 0) << c.name << " " << i;
  }

  SetEnteredPlayerName("Maximilian the Great");
  EXPECT_STREQ(LastPlayerName, "Maximilian");
  SetEnteredPlayerName("");
  EXPECT_STREQ(LastPlayerName, "");  // an empty entry stays empty
}

TEST_F(SaveDataTest, ProbeReadsOneByte) {
  EXPECT_EQ(ProbeSaveFile(), 0u);
  ASSERT_TRUE(WriteFileBytes(path, {}));
  EXPECT_EQ(ProbeSaveFile(), 0u);
  ASSERT_TRUE(WriteFileBytes(path, {0x42}));
  EXPECT_EQ(ProbeSaveFile(), 1u);
}

TEST_F(SaveDataTest, SpareBallsAreLimitedToTheLiveCountOnlyAfterAGameWasPlayed) {
  // A saved game with 5 spare balls, read from the file.
  CurrentCheckpoint = Checkpoint{1, CheckpointVersion, 1200, 3, 5, 1, 2, 0, 1, {}, 0};
  ASSERT_EQ(SaveSaveData(), 1u);
  ASSERT_EQ(LoadSaveData(), 1u);
  CurrentCheckpoint = StoredCheckpoint;
  ASSERT_EQ(CurrentCheckpoint.SpareBalls, 5);

  // No game was played: the live count (0 outside a game) leaves the saved game alone.
  LimitCheckpointSpareBalls(0);
  EXPECT_EQ(CurrentCheckpoint.SpareBalls, 5);

  MarkCheckpointGamePlayed();
  LimitCheckpointSpareBalls(7);
  EXPECT_EQ(CurrentCheckpoint.SpareBalls, 5) << "never raised";
  LimitCheckpointSpareBalls(2);
  EXPECT_EQ(CurrentCheckpoint.SpareBalls, 2);

  // Reading the file again makes the saved game the file's, with nothing played since.
  ASSERT_EQ(LoadSaveData(), 1u);
  CurrentCheckpoint = StoredCheckpoint;
  LimitCheckpointSpareBalls(0);
  EXPECT_EQ(CurrentCheckpoint.SpareBalls, 5);
}

TEST_F(SaveDataTest, TheDefaultNamesComeFromTheStringTable) {
  const platform::StringTableEntry strings[] = {{300, "Ann"}, {301, "Bo"}};
  platform::SetStringTable(strings, 2);
  InitSaveDefaults();
  EXPECT_STREQ(PlayerNames[0], "Ann");
  EXPECT_STREQ(PlayerNames[1], "Bo");
  EXPECT_STREQ(PlayerNames[2], "Ann");
  EXPECT_STREQ(PlayerNames[3], "Bo");
  EXPECT_STREQ(LastPlayerName, "Ann");
  // A name from the file that is empty takes the table's name too.
  ASSERT_EQ(SaveSaveData(), 1u);
  std::vector<u8> bytes = ReadFileBytes(path);
  std::memset(&bytes[680], 0, 40);
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  ASSERT_EQ(LoadSaveData(), 1u);
  EXPECT_STREQ(PlayerNames[1], "Bo");
  // A table text longer than a default name may be is cut to 38 characters.
  const std::string longName(50, 'n');
  const platform::StringTableEntry longStrings[] = {{300, longName.c_str()}, {301, "Bo"}};
  platform::SetStringTable(longStrings, 2);
  InitSaveDefaults();
  EXPECT_EQ(std::string(PlayerNames[0]), std::string(38, 'n'));
  InstallGameStrings();
}
