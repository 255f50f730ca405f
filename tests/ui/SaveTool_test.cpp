// ov2tool save: the file of defaults it writes, and the JSON it prints of what the game holds.
#include "ui/SaveData.h"

#include "SaveTestSupport.h"
#include "ToolRunKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

TEST(SaveTool, DefaultsFileLoadsAsDefaultsWithoutASavedGame) {
  TempFolder folder;
  const std::string path = folder.File("defaults.dat");
  ASSERT_EQ(RunOv2tool("save defaults " + Quote(path)).status, 0);
  UseFixedSaveSources();
  ASSERT_EQ(SetSaveDataPath(path.c_str()), 1u);
  EXPECT_EQ(LoadSaveData(), 1u);
  EXPECT_EQ(LastSaveLoad.Checkpoint, static_cast<u32>(SaveCheckpointOutOfRange));  // an empty saved game
  for (i32 i = 0; i < GameSettingsWordCount; ++i) {
    if (i != SettingInstallId) {
      EXPECT_EQ(GameSettings[i], DefaultGameSettings[i]) << i;
    }
  }
  EXPECT_NE(GameSettings[SettingInstallId], 0);
  EXPECT_STREQ(PlayerNames[1], "Player 2");

  EXPECT_EQ(RunOv2tool("save defaults " + Quote(folder.File("missing/defaults.dat"))).status, 1);
  EXPECT_EQ(RunOv2tool("save dump " + Quote(folder.File("missing.dat"))).status, 1);
  EXPECT_EQ(RunOv2tool("save frobnicate " + Quote(path)).status, 1);
}

TEST(SaveTool, DumpPrintsWhatTheGameHoldsAsValidJson) {
  TempFolder folder;
  const std::string path = folder.File("game.dat");
  UseFixedSaveSources();
  ASSERT_EQ(SetSaveDataPath(path.c_str()), 1u);
  InitSaveDefaults();
  CopyPlayerName(PlayerNames[2], PlayerNameSize, "Q\"uote\\d", 39);
  SetEnteredPlayerName("Ace");
  InsertHighScore(5000, "", 3, 0);
  CurrentCheckpoint = {1, 0, 777, 4, 2, 2, 3, 0, 1, {}, 0};
  ASSERT_EQ(SaveSaveData(), 1u);
  // An empty row may hold any bytes in its name; the dump must still be valid JSON.
  std::vector<u8> file = ReadFileBytes(path);
  const char garbage[] = "g\x01\xff\"\\";
  std::memcpy(&file[816 + 104 * 4], garbage, sizeof(garbage));
  ASSERT_TRUE(WriteFileBytes(path, file));

  const ToolRun run = RunOv2tool("save dump " + Quote(path));
  ASSERT_EQ(run.status, 0);
  const std::string& out = run.out;
  EXPECT_NE(out.find("\"result\": 1"), std::string::npos);
  EXPECT_NE(out.find("\"head\": \"accepted\""), std::string::npos);
  EXPECT_NE(out.find("\"checkpointStatus\": \"accepted\""), std::string::npos);
  EXPECT_NE(out.find("\"settings\": [2, 2, 1, 1, 1, 1, 1, 0, 0, " + std::to_string(static_cast<i32>(FixedInstallId))),
            std::string::npos);
  EXPECT_NE(out.find("{\"device\": 1, \"code\": 42}"), std::string::npos);
  EXPECT_NE(out.find("\"names\": [\"Player 1\", \"Player 2\", \"Q\\\"uote\\\\d\", \"Player 2\"]"), std::string::npos);
  EXPECT_NE(out.find("{\"row\": 0, \"name\": \"Ace\", \"score\": 5000, \"tag\": \"\", \"level\": 3, \"extra\": 0}"),
            std::string::npos);
  EXPECT_NE(out.find("\"name\": \"g\\u0001\\u00ff\\\"\\\\\""), std::string::npos);
  EXPECT_NE(out.find("\"score\": 777, \"level\": 4, \"spareBalls\": 2, \"mission\": 2, \"subLevel\": 3"),
            std::string::npos);

  // A JSON parser takes the whole output.
  const std::string jsonFile = folder.File("dump.json");
  ASSERT_TRUE(WriteFileBytes(jsonFile, std::vector<u8>(out.begin(), out.end())));
  const std::string check = "python3 -c 'import json,sys; json.load(open(sys.argv[1]))' " + Quote(jsonFile);
  EXPECT_EQ(std::system(check.c_str()), 0) << out;

  // A refused file shows the defaults and why.
  file[20] = 9;
  ASSERT_TRUE(WriteFileBytes(path, file));
  const ToolRun refused = RunOv2tool("save dump " + Quote(path));
  ASSERT_EQ(refused.status, 0);
  EXPECT_NE(refused.out.find("\"result\": 0"), std::string::npos);
  EXPECT_NE(refused.out.find("\"head\": \"defaults\""), std::string::npos);
  EXPECT_NE(refused.out.find("\"headReason\": \"option out of range\""), std::string::npos);
}
