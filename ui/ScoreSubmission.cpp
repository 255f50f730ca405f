/*
 * Turns a finished game's score into a line of letters and opens the site's score page with it.
 * SubmitHighScore drives the path: it fills a record, encodes it into text, appends the text to
 * the page name and hands that to OpenSitePage. Encoding packs the record to bytes, checksums
 * them, scrambles them with the seed and spells each byte as two letters. The web settings must be
 * loaded before the record is filled, because the user name and number come from them.
 */
#include "ui/ScoreSubmission.h"

#include "core/Crc32.h"
#include "core/FormatKeys.h"
#include "platform/System.h"
#include "ui/SaveData.h"
#include "ui/WebPage.h"

#include <cstring>

namespace {
// Lowest byte first whatever the machine's own order: 600 (0x258) is stored as 58 02 00 00.
void PutU32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  p[2] = static_cast<u8>(v >> 16);
  p[3] = static_cast<u8>(v >> 24);
}

// Room for the 208 letters, the NUL and three spare bytes; it must stay at least
// SubmissionTextMinSize, as SubmitHighScore sizes its buffer with it.
constexpr i32 SubmissionTextClearSize = 212;
}  // namespace

SubmissionClockFn SubmissionClockMs = platform::GetTickMs;

void FillScoreSubmission(HighScoreSubmission* record, i32 score, const char* playerName, i32 mission, i32 subLevel,
                         i32 skill, const char* userName, u32 userNumber) {
  // Crc and Seed stay zero until EncodeScoreSubmission sets them.
  std::memset(record, 0, sizeof(*record));
  record->RecordKind = SubmissionRecordKind;
  record->Version = SubmissionVersion;
  CopyPlayerName(record->UserName, sizeof(record->UserName), userName, SubmissionUserNameMax);
  record->UserNumber = userNumber;
  CopyPlayerName(record->PlayerName, sizeof(record->PlayerName), playerName, SubmissionPlayerNameMax);
  record->Score = score;
  record->Mission = mission;
  record->SubLevel = subLevel;
  record->Skill = skill;
}

void PackScoreSubmission(const HighScoreSubmission* record, u8* out) {
  PutU32(out + 0, record->RecordKind);
  PutU32(out + 4, record->Version);
  std::memcpy(out + 8, record->UserName, sizeof(record->UserName));
  PutU32(out + 60, record->UserNumber);
  std::memcpy(out + 64, record->PlayerName, sizeof(record->PlayerName));
  PutU32(out + 76, static_cast<u32>(record->Score));
  PutU32(out + 80, static_cast<u32>(record->Mission));
  PutU32(out + 84, static_cast<u32>(record->SubLevel));
  PutU32(out + 88, static_cast<u32>(record->Skill));
  PutU32(out + 92, record->Zero);
  PutU32(out + SubmissionCrcOffset, record->Crc);
  PutU32(out + SubmissionSeedOffset, record->Seed);
}

// XOR undoes itself, so applying the same byte again restores the original. Position 5 takes seed
// byte 5 % 4 = 1, which is bits 8 to 15.
u8 MixSubmissionByte(u32 position, u32 seed) {
  const u32 mixed = (position ^ (position << SubmissionMixShiftLeft) ^ (position >> SubmissionMixShiftRight)) & 255u;
  return static_cast<u8>(mixed ^ ((seed >> (8 * (position % 4))) & 255u));
}

u32 EncodeScoreSubmission(HighScoreSubmission* record, char* text, i32 textSize, u32 seed) {
  if (text == nullptr || textSize <= 0) return 0;
  // Clearing comes before the remaining tests so that a refused call still leaves an empty string.
  std::memset(text, 0, static_cast<std::size_t>(textSize < SubmissionTextClearSize ? textSize : SubmissionTextClearSize));
  if (record == nullptr || textSize < SubmissionTextMinSize) return 0;

  // The seed must be in the record before packing, as its last four bytes carry it to the reader.
  record->Seed = seed;
  u8 bytes[SubmissionRecordBytes];
  PackScoreSubmission(record, bytes);
  record->Crc = ComputeCrc32(bytes, SubmissionCrcOffset, 0);
  // The bytes were packed before the CRC was known, so it is patched into them as well as into the
  // record.
  PutU32(bytes + SubmissionCrcOffset, record->Crc);
  // Stops at byte 100: the CRC is scrambled, but the seed stays plain because unscrambling needs
  // it.
  for (i32 i = 0; i < SubmissionSeedOffset; ++i) bytes[i] ^= MixSubmissionByte(static_cast<u32>(i), seed);
  for (i32 i = 0; i < SubmissionRecordBytes; ++i) {
    // The low half goes first: byte 0x3A becomes low letter 10, then high letter 3.
    text[2 * i] = SubmissionLowLetters[bytes[i] & 15u];
    text[2 * i + 1] = SubmissionHighLetters[bytes[i] >> 4];
  }
  text[SubmissionLetters] = 0;
  return 1;
}

// A result of 1 means the page address was built and passed on, not that a browser opened.
u32 SubmitHighScore(i32 score, const char* playerName, i32 mission, i32 subLevel) {
  if (WebSiteSettings.Loaded == 0) LoadWebSettings();
  if (WebSiteSettings.SiteAddress[0] == 0) return 0;
  HighScoreSubmission record;
  FillScoreSubmission(&record, score, playerName, mission, subLevel, GameSettings[SettingSkill],
                      WebSiteSettings.SubmitUserName, WebSiteSettings.SubmitUserNumber);
  char letters[SubmissionTextClearSize];
  const u32 seed = SubmissionClockMs() ^ SubmissionSeedConstant;
  EncodeScoreSubmission(&record, letters, sizeof(letters), seed);

  char page[WebAddressCapacity];
  std::memcpy(page, SiteScorePage, std::strlen(SiteScorePage) + 1);
  std::strncat(page, letters, sizeof(page) - std::strlen(page) - 1);
  return OpenSitePage(page);
}
