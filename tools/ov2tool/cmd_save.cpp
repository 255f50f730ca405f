// ov2tool save: looks into a save-data file the way the game reads it, and writes a file of
// defaults.
#include "ToolCommand.h"
#include "ui/SaveData.h"

#include <cstdio>
#include <cstring>

namespace {
// Writes the bytes up to the first NUL (at most size) as a JSON string; quotes, backslashes,
// control characters and bytes above 0x7E are escaped, so any name gives valid JSON.
void PrintJsonString(const char* text, std::size_t size) {
  std::fputc('"', stdout);
  for (std::size_t i = 0; i < size && text[i] != 0; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      std::fputs("\\\"", stdout);
    } else if (c == '\\') {
      std::fputs("\\\\", stdout);
    } else if (c == '\n') {
      std::fputs("\\n", stdout);
    } else if (c == '\r') {
      std::fputs("\\r", stdout);
    } else if (c == '\t') {
      std::fputs("\\t", stdout);
    } else if (c < 0x20 || c > 0x7E) {
      std::printf("\\u%04x", c);
    } else {
      std::fputc(c, stdout);
    }
  }
  std::fputc('"', stdout);
}

void PrintCheckpoint(const Checkpoint& c) {
  std::printf(
      "{\"valid\": %u, \"version\": %u, \"score\": %d, \"level\": %d, \"spareBalls\": %d, \"mission\": %d, "
      "\"subLevel\": %d, \"skill\": %d, \"background\": %d, \"crc\": %u}",
      c.Valid, c.Version, c.Score, c.Level, c.SpareBalls, c.Mission, c.SubLevel, c.Skill, c.Background, c.Crc);
}

int DumpSaveFile(const char* path) {
  if (SetSaveDataPath(path) == 0) return ToolFail("save path too long: %s", path);
  const u32 result = LoadSaveData();
  if (LastSaveLoad.Head == SaveHeadNoFile) return ToolFail("cannot open %s", path);

  std::printf("{\n  \"result\": %u,\n", result);
  std::printf("  \"head\": ");
  PrintJsonString(result != 0 ? "accepted" : "defaults", 16);
  std::printf(",\n  \"headReason\": ");
  PrintJsonString(SaveHeadResultName(LastSaveLoad.Head), 64);
  std::printf(",\n  \"badRow\": %d,\n  \"checkpointStatus\": ", LastSaveLoad.BadRow);
  PrintJsonString(LastSaveLoad.Checkpoint == SaveCheckpointAccepted ? "accepted" : "refused", 16);
  std::printf(",\n  \"checkpointReason\": ");
  PrintJsonString(SaveCheckpointResultName(LastSaveLoad.Checkpoint), 64);

  std::printf(",\n  \"settings\": [");
  for (i32 i = 0; i < GameSettingsWordCount; ++i) std::printf("%s%d", i == 0 ? "" : ", ", GameSettings[i]);
  std::printf("],\n  \"bindings\": [");
  for (u32 s = 0; s < ControlSetCount; ++s) {
    std::printf("%s\n    [", s == 0 ? "" : ",");
    for (u32 e = 0; e < ControlActionCount; ++e) {
      std::printf("%s{\"device\": %u, \"code\": %u}", e == 0 ? "" : ", ", ControlBindings[s][e].device,
                  ControlBindings[s][e].code);
    }
    std::printf("]");
  }
  std::printf("\n  ],\n  \"names\": [");
  for (i32 n = 0; n < PlayerNameCount; ++n) {
    if (n != 0) std::printf(", ");
    PrintJsonString(PlayerNames[n], PlayerNameSize);
  }
  std::printf("],\n  \"lastPlayerName\": ");
  PrintJsonString(LastPlayerName, PlayerNameSize);
  std::printf(",\n  \"highScores\": [");
  for (i32 r = 0; r < HighScoreRows; ++r) {
    const HighScoreEntry& row = HighScoreTable[r];
    std::printf("%s\n    {\"row\": %d, \"name\": ", r == 0 ? "" : ",", r);
    PrintJsonString(row.Name, sizeof(row.Name));
    std::printf(", \"score\": %d, \"tag\": ", row.Score);
    PrintJsonString(row.TagText, sizeof(row.TagText));
    std::printf(", \"level\": %d, \"extra\": %u}", row.Level, row.Extra);
  }
  std::printf("\n  ],\n  \"checkpoint\": ");
  PrintCheckpoint(StoredCheckpoint);
  std::printf("\n}\n");
  return 0;
}

int WriteDefaults(const char* path) {
  if (SetSaveDataPath(path) == 0) return ToolFail("save path too long: %s", path);
  InitSaveDefaults();
  std::memset(&CurrentCheckpoint, 0, sizeof(CurrentCheckpoint));
  if (SaveSaveData() == 0) return ToolFail("cannot write %s", path);
  return 0;
}

int RunSave(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return DumpSaveFile(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "defaults") == 0) return WriteDefaults(argv[2]);
  return ToolFail("usage: ov2tool save dump FILE | ov2tool save defaults OUT");
}

ToolCommand kCmd("save",
                 "ov2tool save dump FILE      print what the game holds after loading FILE, as JSON\n"
                 "ov2tool save defaults OUT   write a save-data file of defaults",
                 RunSave);
}  // namespace
