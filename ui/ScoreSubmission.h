// Reporting a new first place to the game's web site: the score record, protected with a
// CRC-32, scrambled with a clock seed and written as 208 letters after the site's score page.
#pragma once

#include "core/Types.h"

inline constexpr u32 SubmissionRecordKind = 600;
inline constexpr u32 SubmissionVersion = 100;
inline constexpr i32 SubmissionRecordBytes = 104;
inline constexpr i32 SubmissionCrcOffset = 96;
inline constexpr i32 SubmissionSeedOffset = 100;
inline constexpr i32 SubmissionLetters = 2 * SubmissionRecordBytes;  // 208
inline constexpr i32 SubmissionTextMinSize = SubmissionLetters + 1;  // with the closing NUL
inline constexpr i32 SubmissionPlayerNameMax = 11;
inline constexpr i32 SubmissionUserNameMax = 51;

struct HighScoreSubmission {
  u32 RecordKind;  // 600
  u32 Version;     // 100
  char UserName[52];
  u32 UserNumber;
  char PlayerName[12];
  i32 Score;
  i32 Mission;  // 1..6
  i32 SubLevel;
  i32 Skill;
  u32 Zero;
  u32 Crc;  // CRC-32 of the first 96 bytes as stored
  u32 Seed;
};
static_assert(sizeof(HighScoreSubmission) == 104);

// Zeroes the record and fills it; the names are cut to 11 and 51 bytes of printable ASCII.
void FillScoreSubmission(HighScoreSubmission* record, i32 score, const char* playerName, i32 mission, i32 subLevel,
                         i32 skill, const char* userName, u32 userNumber);
// The record's 104 bytes, little-endian at their offsets.
void PackScoreSubmission(const HighScoreSubmission* record, u8* out);

// The byte mixed into record byte i: the position mixed with itself, XORed with byte i mod 4
// of the seed (byte 0 the least significant).
u8 MixSubmissionByte(u32 position, u32 seed);

// Stores the seed and the CRC-32 into the record and writes the 208 letters and a NUL into
// text. 0 (and nothing but an empty text) when textSize is below 209; never writes more than
// textSize bytes.
u32 EncodeScoreSubmission(HighScoreSubmission* record, char* text, i32 textSize, u32 seed);

// The millisecond clock the seed comes from; the default is the standard steady clock.
using SubmissionClockFn = u32 (*)();
extern SubmissionClockFn SubmissionClockMs;

// Builds, encodes and opens the site's score page with the record; the skill comes from the
// options, the mission and sub-level from the game just ended. 0 when the site is unset
// (nothing is opened and the window stays as it is).
u32 SubmitHighScore(i32 score, const char* playerName, i32 mission, i32 subLevel);
