// Loading any byte string as a save-data file leaves every option in range and every name
// terminated, and what was loaded saves and loads back unchanged.
#include "ui/SaveData.h"

#include "resources/StringTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
u32 FixedTime() { return 0x5EED1234u; }
i32 FixedRandom(i32 range) { return range > 1 ? range - 1 : 0; }

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

struct Snapshot {
  i32 settings[GameSettingsWordCount];
  ControlBinding bindings[ControlSetCount][ControlActionCount];
  char names[PlayerNameCount][PlayerNameSize];
  char last[PlayerNameSize];
  HighScoreEntry rows[HighScoreRows];
  Checkpoint stored;
};

void Take(Snapshot* s) {
  std::memcpy(s->settings, GameSettings, sizeof(s->settings));
  std::memcpy(s->bindings, ControlBindings, sizeof(s->bindings));
  std::memcpy(s->names, PlayerNames, sizeof(s->names));
  std::memcpy(s->last, LastPlayerName, sizeof(s->last));
  std::memcpy(s->rows, HighScoreTable, sizeof(s->rows));
  s->stored = StoredCheckpoint;
}

void CheckInvariants() {
  Require(static_cast<u32>(GameSettings[SettingResolution]) <= 2);
  Require(static_cast<u32>(GameSettings[SettingColourDepth]) <= 4);
  Require(GameSettings[SettingGameVolume] >= 0 && GameSettings[SettingGameVolume] <= 10);
  Require(GameSettings[SettingEffectsVolume] >= 0 && GameSettings[SettingEffectsVolume] <= 10);
  Require(static_cast<u32>(GameSettings[SettingSkill]) <= 2);
  Require(GameSettings[SettingInstallId] != 0);
  for (i32 n = 0; n < PlayerNameCount; ++n) {
    Require(std::memchr(PlayerNames[n], 0, PlayerNameSize) != nullptr);
    Require(PlayerNames[n][0] != 0);
  }
  Require(std::memchr(LastPlayerName, 0, PlayerNameSize) != nullptr);
  for (i32 r = 0; r < HighScoreRows; ++r) {
    Require(std::memchr(HighScoreTable[r].Name, 0, PlayerNameSize) != nullptr);
    Require(std::memchr(HighScoreTable[r].TagText, 0, sizeof(HighScoreTable[r].TagText)) != nullptr);
    Require(IsHighScoreEntryValid(&HighScoreTable[r]) == 1);
  }
  const Checkpoint& c = StoredCheckpoint;
  const Checkpoint zero{};
  if (std::memcmp(&c, &zero, sizeof(zero)) != 0) {
    Require(c.Version == 100 && c.SpareBalls >= 0 && c.Score >= 1 && c.Level >= 1);
    Require(c.Mission >= 1 && c.Mission <= 6 && c.SubLevel >= 1);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The default player names come from the game's string table, as at start-up.
  static const bool stringsInstalled = (InstallGameStrings(), true);
  (void)stringsInstalled;
  SaveDataTimeSource = FixedTime;
  SaveDataRandomSource = FixedRandom;
  LoadSaveDataImage(data, size);
  CheckInvariants();

  Snapshot first;
  Take(&first);
  CurrentCheckpoint = StoredCheckpoint;
  static u8 image[SaveFileSize];
  BuildSaveDataImage(image);
  Require(LoadSaveDataImage(image, sizeof(image)) == 1);
  Snapshot second;
  Take(&second);
  Require(std::memcmp(&first, &second, sizeof(first)) == 0);
  return 0;
}
