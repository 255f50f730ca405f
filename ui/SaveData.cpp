#include "ui/SaveData.h"

#include "core/Crc32.h"
#include "core/Random.h"
#include "platform/System.h"
#include "resources/StringTable.h"
#include "ui/SaveDataLayout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

i32 GameSettings[GameSettingsWordCount];
const i32 DefaultGameSettings[GameSettingsWordCount] = {2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0};

char PlayerNames[PlayerNameCount][PlayerNameSize];
char LastPlayerName[PlayerNameSize];

Checkpoint StoredCheckpoint;
Checkpoint CurrentCheckpoint;
u32 CheckpointGamePlayed;

u8 SaveFileHead[SaveFileHeadSize];
SaveLoadReport LastSaveLoad = {SaveHeadNoFile, -1, SaveCheckpointNotRead};

SaveWriteWatchFn SaveWriteWatch = nullptr;
SaveDataTimeFn SaveDataTimeSource = StandardSaveDataTime;
SaveDataRandomFn SaveDataRandomSource = PickRandomInt;

namespace {
constexpr i32 SavePathCapacity = 1024;
constexpr const char* DefaultSavePath = "QMPB_OV2.DAT";
constexpr const char* TempSuffix = ".tmp";
char SavePath[SavePathCapacity] = "QMPB_OV2.DAT";

// The default names are strings 300 and 301 of the string table.
constexpr u32 DefaultName1 = DefaultPlayerName1String;
constexpr u32 DefaultName2 = DefaultPlayerName2String;

void PutTag(u8* at, const char* text) {
  std::memset(at, 0, SaveFileTagSize);
  std::memcpy(at, text, std::strlen(text));
}

u32 TagMatches(const u8* at) {
  u8 tag[SaveFileTagSize];
  PutTag(tag, SaveFileTag);
  return std::memcmp(at, tag, SaveFileTagSize) == 0 ? 1 : 0;
}

void MakeInstallIdIfMissing() {
  if (GameSettings[SettingInstallId] != 0) return;
  u32 id = SaveDataTimeSource() ^ (static_cast<u32>(SaveDataRandomSource(256)) << 24);
  if (id == 0) id = 1;  // the id must never read as "not made yet"
  GameSettings[SettingInstallId] = static_cast<i32>(id);
}

void SetDefaultName(char* name, u32 stringId) {
  char text[PlayerNameSize];
  platform::LoadString(stringId, text, sizeof text);
  std::memset(name, 0, PlayerNameSize);
  CopyPlayerName(name, PlayerNameSize, text, DefaultNameMaxChars);
}

// A name from the file: forced to end within its 40 bytes and kept to printable ASCII;
// one that comes out empty takes the default.
void TakeNameFromFile(char* name, const u8* stored, u32 fallback) {
  char raw[PlayerNameSize + 1];
  std::memcpy(raw, stored, PlayerNameSize);
  raw[PlayerNameSize] = 0;
  CopyPlayerName(name, PlayerNameSize, raw, PlayerNameSize - 1);
  if (name[0] == 0) SetDefaultName(name, fallback);
}

void WriteSettingsAndBindings(u8* head) {
  for (i32 i = 0; i < GameSettingsWordCount; ++i) {
    PutU32(head + SaveOffsetSettings + 4 * i, static_cast<u32>(GameSettings[i]));
  }
  for (u32 s = 0; s < ControlSetCount; ++s) {
    for (u32 e = 0; e < ControlActionCount; ++e) {
      u8* at = head + SaveOffsetBindings + 8 * (s * ControlActionCount + e);
      PutU32(at, ControlBindings[s][e].device);
      PutU32(at + 4, ControlBindings[s][e].code);
    }
  }
}

// Checks a stored checkpoint and the tag after it (either may be missing: available is the
// number of bytes present from the checkpoint on); on acceptance fills out.
u32 AcceptCheckpoint(const u8* bytes, u64 available, Checkpoint* out) {
  std::memset(out, 0, sizeof(*out));
  if (available < static_cast<u64>(CheckpointBytes + SaveFileTagSize)) return SaveCheckpointShort;
  if (TagMatches(bytes + CheckpointBytes) == 0) return SaveCheckpointWrongTag;
  Checkpoint c;
  UnpackCheckpoint(bytes, &c);
  if (c.Version != CheckpointVersion) return SaveCheckpointWrongVersion;
  if (c.Crc != ComputeCrc32(bytes, CheckpointCrcOffset, 0)) return SaveCheckpointWrongCrc;
  if (c.SpareBalls < 0 || c.Score < 1 || c.Level < 1 || c.Mission < 1 || c.Mission > 6 || c.SubLevel < 1) {
    return SaveCheckpointOutOfRange;
  }
  *out = c;
  return SaveCheckpointAccepted;
}

u32 FallBackToDefaults(u32 why, i32 badRow) {
  InitSaveDefaults();
  LastSaveLoad = {why, badRow, SaveCheckpointNotRead};
  return 0;
}

void WatchSaveWrite(u64 bytesWritten) {
  if (SaveWriteWatch != nullptr) SaveWriteWatch(bytesWritten);
}

// 1 when all size bytes reached the file.
u32 WriteAll(int fd, const u8* data, u64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    data += n;
    size -= static_cast<u64>(n);
  }
  return 1;
}

// Writes the parts of a file (part i ends at partEnds[i]; the last end is its size) to path
// so that the file is either the old one or the whole new one, whatever happens on the way:
// a temporary file in the same folder, synced, then renamed.
u32 WriteFileWhole(const char* path, const u8* data, const u64* partEnds, u32 parts) {
  char temp[SavePathCapacity + 8];
  if (std::snprintf(temp, sizeof(temp), "%s%s", path, TempSuffix) >= static_cast<int>(sizeof(temp))) return 0;
  const int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return 0;
  WatchSaveWrite(0);
  u32 ok = 1;
  u64 written = 0;
  for (u32 i = 0; ok != 0 && i < parts; ++i) {
    ok = WriteAll(fd, data + written, partEnds[i] - written);
    written = partEnds[i];
    if (ok != 0) WatchSaveWrite(written);
  }
  if (ok != 0 && ::fsync(fd) != 0) ok = 0;
  if (::close(fd) != 0) ok = 0;
  if (ok != 0 && std::rename(temp, path) != 0) ok = 0;
  if (ok == 0) {
    ::unlink(temp);
    return 0;
  }
  // Make the rename itself durable; the new file is in place whatever this reports.
  char folder[SavePathCapacity];
  std::snprintf(folder, sizeof(folder), "%s", path);
  char* slash = std::strrchr(folder, '/');
  if (slash == nullptr) {
    std::snprintf(folder, sizeof(folder), ".");
  } else if (slash == folder) {
    slash[1] = 0;
  } else {
    *slash = 0;
  }
  const int dirFd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return 1;
}
}  // namespace

u32 StandardSaveDataTime() { return static_cast<u32>(std::time(nullptr)); }


i32 CopyPlayerName(char* out, i32 outSize, const char* text, i32 maxBytes) {
  if (out == nullptr || outSize <= 0) return 0;
  i32 limit = outSize - 1;
  if (maxBytes < limit) limit = maxBytes < 0 ? 0 : maxBytes;
  i32 n = 0;
  if (text != nullptr) {
    while (n < limit) {
      const u8 c = static_cast<u8>(text[n]);
      if (c < 0x20 || c > 0x7E) break;
      out[n] = static_cast<char>(c);
      ++n;
    }
  }
  std::memset(out + n, 0, static_cast<std::size_t>(outSize - n));
  return n;
}

void SetEnteredPlayerName(const char* text) {
  CopyPlayerName(LastPlayerName, PlayerNameSize, text, EnteredNameMaxBytes);
}

void MarkCheckpointGamePlayed() { CheckpointGamePlayed = 1; }

void LimitCheckpointSpareBalls(i32 ballsLeft) {
  // Outside a game the live count means nothing: a saved game nobody played keeps its balls.
  if (!CheckpointGamePlayed) return;
  if (CurrentCheckpoint.SpareBalls > ballsLeft) CurrentCheckpoint.SpareBalls = ballsLeft;
}

u32 SetSaveDataPath(const char* path) {
  if (path == nullptr || path[0] == 0) return 0;
  if (std::strlen(path) >= static_cast<std::size_t>(SavePathCapacity)) return 0;
  std::snprintf(SavePath, sizeof(SavePath), "%s", path);
  return 1;
}

const char* GetSaveDataPath() { return SavePath[0] != 0 ? SavePath : DefaultSavePath; }

void InitSaveDefaults() {
  std::memset(HighScoreTable, 0, sizeof(HighScoreTable));
  std::memset(SaveFileHead, 0, sizeof(SaveFileHead));
  PutTag(SaveFileHead + SaveOffsetTag, SaveFileTag);
  PutU32(SaveFileHead + SaveOffsetFormatWord, 1);
  PutTag(SaveFileHead + SaveOffsetGameName, SaveFileGameName);
  std::memcpy(GameSettings, DefaultGameSettings, sizeof(GameSettings));
  std::memcpy(ControlBindings, DefaultControlBindings, sizeof(ControlBindings));
  WriteSettingsAndBindings(SaveFileHead);
  SetDefaultName(PlayerNames[0], DefaultName1);
  SetDefaultName(PlayerNames[1], DefaultName2);
  SetDefaultName(PlayerNames[2], DefaultName1);
  SetDefaultName(PlayerNames[3], DefaultName2);
  SetDefaultName(LastPlayerName, DefaultName1);
  MakeInstallIdIfMissing();
}

const char* SaveHeadResultName(u32 result) {
  switch (result) {
    case SaveHeadAccepted: return "accepted";
    case SaveHeadNoFile: return "no file";
    case SaveHeadShort: return "short file";
    case SaveHeadWrongTag: return "wrong tag";
    case SaveHeadOptionOutOfRange: return "option out of range";
    case SaveHeadBadScoreRow: return "high-score row fails its test";
    default: return "unknown";
  }
}

const char* SaveCheckpointResultName(u32 result) {
  switch (result) {
    case SaveCheckpointAccepted: return "accepted";
    case SaveCheckpointNotRead: return "not read";
    case SaveCheckpointShort: return "short file";
    case SaveCheckpointWrongTag: return "wrong tag";
    case SaveCheckpointWrongVersion: return "wrong version";
    case SaveCheckpointWrongCrc: return "wrong CRC";
    case SaveCheckpointOutOfRange: return "field out of range";
    default: return "unknown";
  }
}

u32 LoadSaveDataImage(const u8* data, u64 size) {
  // What the file does not give, there is not: no saved game unless this file holds one.
  std::memset(&StoredCheckpoint, 0, sizeof(StoredCheckpoint));
  InitSaveDefaults();
  if (data == nullptr || size < static_cast<u64>(SaveFileHeadSize + SaveFileTagSize)) {
    return FallBackToDefaults(SaveHeadShort, -1);
  }
  std::memcpy(SaveFileHead, data, SaveFileHeadSize);
  PutTag(SaveFileHead + SaveOffsetGameName, SaveFileGameName);
  if (TagMatches(SaveFileHead + SaveOffsetTag) == 0 || TagMatches(data + SaveFileTagOffset2) == 0) {
    return FallBackToDefaults(SaveHeadWrongTag, -1);
  }

  const u8* words = SaveFileHead + SaveOffsetSettings;
  const i32 gameVolume = static_cast<i32>(GetU32(words + 4 * SettingGameVolume));
  const i32 effectsVolume = static_cast<i32>(GetU32(words + 4 * SettingEffectsVolume));
  if (GetU32(words + 4 * SettingResolution) > 2 || GetU32(words + 4 * SettingColourDepth) > 4 ||
      effectsVolume < 0 || effectsVolume > 10 || gameVolume < 0 || gameVolume > 10) {
    return FallBackToDefaults(SaveHeadOptionOutOfRange, -1);
  }
  for (i32 i = 0; i < GameSettingsWordCount; ++i) GameSettings[i] = static_cast<i32>(GetU32(words + 4 * i));
  if (static_cast<u32>(GameSettings[SettingSkill]) >= 3) GameSettings[SettingSkill] = 0;
  MakeInstallIdIfMissing();

  for (u32 s = 0; s < ControlSetCount; ++s) {
    for (u32 e = 0; e < ControlActionCount; ++e) {
      const u8* at = SaveFileHead + SaveOffsetBindings + 8 * (s * ControlActionCount + e);
      ControlBindings[s][e].device = GetU32(at);
      ControlBindings[s][e].code = GetU32(at + 4);
    }
  }

  for (i32 r = 0; r < HighScoreRows; ++r) {
    HighScoreEntry* row = &HighScoreTable[r];
    UnpackHighScoreEntry(SaveFileHead + SaveOffsetHighScores + HighScoreEntryBytes * r, row);
    if (IsHighScoreEntryValid(row) == 0) return FallBackToDefaults(SaveHeadBadScoreRow, r);
    // An empty row may hold anything: its texts still end within their fields.
    row->Name[PlayerNameSize - 1] = 0;
    row->TagText[sizeof(row->TagText) - 1] = 0;
  }

  const u8* names = SaveFileHead + SaveOffsetNames;
  TakeNameFromFile(LastPlayerName, names, DefaultName1);
  TakeNameFromFile(PlayerNames[0], names, DefaultName1);
  TakeNameFromFile(PlayerNames[1], names + PlayerNameSize, DefaultName2);
  TakeNameFromFile(PlayerNames[2], names + 2 * PlayerNameSize, DefaultName1);
  TakeNameFromFile(PlayerNames[3], names + 3 * PlayerNameSize, DefaultName2);

  const u64 afterHead = size - static_cast<u64>(SaveFileCheckpointOffset);
  const u32 checkpoint = AcceptCheckpoint(data + SaveFileCheckpointOffset, afterHead, &StoredCheckpoint);
  LastSaveLoad = {SaveHeadAccepted, -1, checkpoint};
  return 1;
}

u32 LoadSaveData() {
  CheckpointGamePlayed = 0;  // the saved game is the file's again
  u8 image[SaveFileSize];
  FILE* file = std::fopen(GetSaveDataPath(), "rb");
  if (file == nullptr) {
    std::memset(&StoredCheckpoint, 0, sizeof(StoredCheckpoint));
    return FallBackToDefaults(SaveHeadNoFile, -1);
  }
  const std::size_t got = std::fread(image, 1, sizeof(image), file);
  std::fclose(file);
  return LoadSaveDataImage(image, got);
}

void BuildSaveDataImage(u8* out) {
  std::memset(SaveFileHead + SaveOffsetHighScores, 0, HighScoreEntryBytes * HighScoreRows);
  for (i32 r = 0; r < HighScoreRows; ++r) {
    PackHighScoreEntry(&HighScoreTable[r], SaveFileHead + SaveOffsetHighScores + HighScoreEntryBytes * r);
  }
  WriteSettingsAndBindings(SaveFileHead);
  for (i32 n = 0; n < PlayerNameCount; ++n) {
    std::memcpy(SaveFileHead + SaveOffsetNames + PlayerNameSize * n, PlayerNames[n], PlayerNameSize);
  }
  std::memcpy(out, SaveFileHead, SaveFileHeadSize);
  PutTag(out + SaveFileTagOffset2, SaveFileTag);

  CurrentCheckpoint.Version = CheckpointVersion;
  u8* checkpoint = out + SaveFileCheckpointOffset;
  PackCheckpoint(&CurrentCheckpoint, checkpoint);
  CurrentCheckpoint.Crc = ComputeCrc32(checkpoint, CheckpointCrcOffset, 0);
  PutU32(checkpoint + CheckpointCrcOffset, CurrentCheckpoint.Crc);
  PutTag(out + SaveFileTagOffset3, SaveFileTag);
}

u32 SaveSaveData() {
  u8 image[SaveFileSize];
  BuildSaveDataImage(image);
  // The head with its tag, then the saved game with its tag.
  const u64 partEnds[] = {SaveFileCheckpointOffset, SaveFileSize};
  return WriteFileWhole(GetSaveDataPath(), image, partEnds, 2);
}

u32 SaveAndReloadSaveData() {
  if (SaveSaveData() != 0) {
    LoadSaveData();
    return 1;
  }
  // The file keeps what it had; this session's options, names and scores stay in force, and
  // the saved game on offer is the one just left, if it would have passed the load.
  u8 bytes[CheckpointBytes + SaveFileTagSize];
  CurrentCheckpoint.Version = CheckpointVersion;
  PackCheckpoint(&CurrentCheckpoint, bytes);
  CurrentCheckpoint.Crc = ComputeCrc32(bytes, CheckpointCrcOffset, 0);
  PutU32(bytes + CheckpointCrcOffset, CurrentCheckpoint.Crc);
  PutTag(bytes + CheckpointBytes, SaveFileTag);
  AcceptCheckpoint(bytes, sizeof(bytes), &StoredCheckpoint);
  return 0;
}

u32 ProbeSaveFile() {
  FILE* file = std::fopen(GetSaveDataPath(), "rb");
  if (file == nullptr) return 0;
  u8 byte = 0;
  const std::size_t got = std::fread(&byte, 1, 1, file);
  std::fclose(file);
  return got == 1 ? 1 : 0;
}
