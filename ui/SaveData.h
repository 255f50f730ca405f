// The save-data file "QMPB_OV2.DAT": the options, the control bindings, four player names,
// the ten-row high-score table and the saved game, read whole at start-up and after quitting
// to the main menu and rewritten whole (through a temporary file) at every save.
#pragma once

#include "core/Types.h"

// ---- Options -------------------------------------------------------------------------------

inline constexpr i32 GameSettingsWordCount = 75;

// Words of GameSettings that the game gives a meaning.
enum GameSettingsWord : i32 {
  SettingResolution = 0,      // 0 640x480, 1 800x600, 2 1024x768
  SettingColourDepth = 1,     // a PixelMode 0..4
  SettingEffectsSound = 2,    // Effects sounds on (1) or off (0)
  SettingGameSound = 3,       // Game sounds on (1) or off (0)
  SettingGameVolume = 4,      // 0 loudest .. 9 silent (10 accepted from the file)
  SettingEffectsVolume = 5,   // as the game volume
  SettingDisplayNudge = 6,    // the table shakes with the nudge
  SettingSkill = 7,           // 0..2
  SettingReserved = 8,
  SettingInstallId = 9,       // made once per installation, non-zero
  SettingMissionsReached = 10,
};

extern i32 GameSettings[GameSettingsWordCount];
extern const i32 DefaultGameSettings[GameSettingsWordCount];

// ---- Control bindings ----------------------------------------------------------------------

// ControlBindings (two sets of 16, saved as they are) and their defaults belong to the
// input code; the file stores and restores them.
#include "shell/PlayerControls.h"

// ---- Player names --------------------------------------------------------------------------

inline constexpr i32 PlayerNameSize = 40;
inline constexpr i32 PlayerNameCount = 4;
inline constexpr i32 DefaultNameMaxChars = 38;
inline constexpr i32 EnteredNameMaxBytes = 10;

// Name 1 is proposed for a new high score and receives the name entered; 2-4 are only kept.
extern char PlayerNames[PlayerNameCount][PlayerNameSize];
// The name last entered in the high-score dialog; goes into new rows and web submissions.
extern char LastPlayerName[PlayerNameSize];

// Copies text into out (outSize bytes, all of them written): at most maxBytes bytes and at
// most outSize - 1, stopping at the first byte that is not printable ASCII (0x20..0x7E), so
// a name never ends in half a character; the rest of out is NUL. Returns the length.
i32 CopyPlayerName(char* out, i32 outSize, const char* text, i32 maxBytes);

// The name typed in the high-score dialog becomes LastPlayerName (at most 10 bytes).
void SetEnteredPlayerName(const char* text);

// ---- High scores ---------------------------------------------------------------------------

struct HighScoreEntry {
  char Name[PlayerNameSize];  // NUL-terminated
  i32 Score;                  // 0 = empty row
  char TagText[4];            // at most 3 characters
  i32 Level;                  // level reached
  u32 Extra;
  u8 Zero[32];
  u32 GuardWord1;
  u32 GuardWord2;
  u32 CheckValue1;
  u32 CheckValue2;
};
static_assert(sizeof(HighScoreEntry) == 104);

inline constexpr i32 HighScoreRows = 10;

// Best first.
extern HighScoreEntry HighScoreTable[HighScoreRows];

// 1 and the row 0..9 the score would take (an equal score goes below), or 0.
u32 GetHighScoreRank(i32 score, i32* row);
// Inserts a row under LastPlayerName: 2 when it became row 0, 4 for rows 1-9, 0 when the
// score does not qualify.
u32 InsertHighScore(i32 score, const char* tagText, i32 level, u32 extra);
// A negative score is invalid, an empty row valid; otherwise the name must end within its
// 40 bytes and both check values must match.
u32 IsHighScoreEntryValid(const HighScoreEntry* row);
u32 ComputeHighScoreCheck1(const HighScoreEntry* row);
u32 ComputeHighScoreCheck2(const HighScoreEntry* row);
// Zeroes the ten rows in memory and in the file-head image; saved at the next save.
void ClearHighScores();

// ---- Saved game ----------------------------------------------------------------------------

inline constexpr u32 CheckpointVersion = 100;

struct Checkpoint {
  u32 Valid;  // 1 = a game can be continued
  u32 Version;
  i32 Score;
  i32 Level;
  i32 SpareBalls;
  i32 Mission;  // 1..6
  i32 SubLevel;
  i32 Skill;
  i32 Background;
  u32 Zero[64];
  u32 Crc;  // CRC-32 of the record's first 292 bytes as stored
};
static_assert(sizeof(Checkpoint) == 296);

// As read from the file (zeroed when it fails a test), and the one the game flow keeps up to
// date and every save writes.
extern Checkpoint StoredCheckpoint;
extern Checkpoint CurrentCheckpoint;

// 1 once a game (not the demonstration game) has been played since the save file was last
// read; LoadSaveData clears it. Set by MarkCheckpointGamePlayed, which every play frame of
// such a game calls.
extern u32 CheckpointGamePlayed;
void MarkCheckpointGamePlayed();

// Before a save on the way out the checkpoint keeps no more spare balls than are left, so
// quitting a game gives no balls back. Only after a game was played: a saved game that was
// merely loaded keeps its balls whatever the live count says.
void LimitCheckpointSpareBalls(i32 ballsLeft);

// ---- The file ------------------------------------------------------------------------------

inline constexpr i32 SaveFileHeadSize = 1856;
inline constexpr i32 SaveFileSize = 2184;
inline constexpr i32 SaveFileTagOffset2 = 1856;
inline constexpr i32 SaveFileCheckpointOffset = 1872;
inline constexpr i32 SaveFileTagOffset3 = 2168;
inline constexpr i32 SaveFileTagSize = 16;
inline constexpr const char* SaveFileTag = "QMPB_OSTREVAN2";
inline constexpr const char* SaveFileGameName = "OSTREVAN2";

// The file's first 1856 bytes as last read or made by the defaults; the word at 16 and the
// 64 bytes at 576 are carried through from the file.
extern u8 SaveFileHead[SaveFileHeadSize];

// Where the file lives; "QMPB_OV2.DAT" in the working directory unless set. 1 when set.
u32 SetSaveDataPath(const char* path);
const char* GetSaveDataPath();

// Defaults for every record of the file's head (the saved games are left alone).
void InitSaveDefaults();

// Why the last load kept or refused what it read (for tools and tests; the game ignores it).
enum SaveHeadResult : u32 {
  SaveHeadAccepted = 0,
  SaveHeadNoFile,
  SaveHeadShort,
  SaveHeadWrongTag,
  SaveHeadOptionOutOfRange,
  SaveHeadBadScoreRow,
};
enum SaveCheckpointResult : u32 {
  SaveCheckpointAccepted = 0,
  SaveCheckpointNotRead,  // the head was refused
  SaveCheckpointShort,
  SaveCheckpointWrongTag,
  SaveCheckpointWrongVersion,
  SaveCheckpointWrongCrc,
  SaveCheckpointOutOfRange,
};
struct SaveLoadReport {
  u32 Head;        // a SaveHeadResult
  i32 BadRow;      // the row that failed its test, else -1
  u32 Checkpoint;  // a SaveCheckpointResult
};
extern SaveLoadReport LastSaveLoad;
const char* SaveHeadResultName(u32 result);
const char* SaveCheckpointResultName(u32 result);

// 1 when the file's head was accepted (the saved game may still have been refused), 0 when
// defaults are in force. StoredCheckpoint holds the file's saved game or zero.
u32 LoadSaveData();
// The same over a byte image of a file (size bytes at data).
u32 LoadSaveDataImage(const u8* data, u64 size);

// Builds the whole file from the records into out (SaveFileSize bytes); sets the current
// checkpoint's version and CRC first.
void BuildSaveDataImage(u8* out);
// Writes the whole file: a temporary file in the same folder, every write checked, flushed
// and synced, then renamed over the old file. 1 on success; on failure the temporary file is
// removed, the old file is unchanged and 0 is returned.
u32 SaveSaveData();

// A developer hook, null in the game: called while a save writes, once the file being
// written is open (with 0) and after each of its two parts, the head and the saved game
// (with the bytes written so far). Tools stretch a save with it as a slow disk would, so that
// a program killed at a random moment is often killed inside a save.
using SaveWriteWatchFn = void (*)(u64 bytesWritten);
extern SaveWriteWatchFn SaveWriteWatch;

// Quitting to the main menu: saves, and when that succeeded reads the file back so that
// StoredCheckpoint holds the game just left; when it failed, this session's records stay and
// StoredCheckpoint becomes CurrentCheckpoint if it passes the load's tests (else zero).
// Returns the save's result.
u32 SaveAndReloadSaveData();

// 1 when one byte of the file could be read.
u32 ProbeSaveFile();

// ---- Time and random for the install id ----------------------------------------------------

// The calendar time in seconds and a random integer 0..range-1; the defaults use the
// standard library, tests install fixed ones.
using SaveDataTimeFn = u32 (*)();
using SaveDataRandomFn = i32 (*)(i32 range);
extern SaveDataTimeFn SaveDataTimeSource;
extern SaveDataRandomFn SaveDataRandomSource;
u32 StandardSaveDataTime();
