// The high-score table: ranking, insertion and the check values that tie each row's name and
// score together.
#include "core/FormatKeys.h"
#include "ui/SaveData.h"
#include "ui/SaveDataLayout.h"

#include <cstdio>
#include <cstring>

HighScoreEntry HighScoreTable[HighScoreRows];

namespace {
// Folds the text into 32 bits: each character, XORed with the key, goes into the next byte
// of the accumulator (0, 1, 2, 3, 0, ...), which then rotates left by one bit.
u32 FoldCheckText(const char* text, i32 length, u8 key) {
  u32 acc = 0;
  u32 p = 0;
  for (i32 i = 0; i < length; ++i) {
    const u32 c = static_cast<u8>(text[i]) ^ key;
    acc ^= c << (8 * p);
    p = (p + 1) & 3;
    acc = (acc << 1) | (acc >> 31);
  }
  return acc;
}

// The length of a row's name within its 40 bytes; 40 when it has no end there.
i32 BoundedNameLength(const HighScoreEntry* row) {
  const void* end = std::memchr(row->Name, 0, sizeof(row->Name));
  return end == nullptr ? static_cast<i32>(sizeof(row->Name))
                        : static_cast<i32>(static_cast<const char*>(end) - row->Name);
}

i32 FormattedLength(int written, std::size_t capacity) {
  if (written < 0) return 0;
  return static_cast<std::size_t>(written) < capacity ? written : static_cast<i32>(capacity - 1);
}
}  // namespace

u32 ComputeHighScoreCheck1(const HighScoreEntry* row) {
  char text[128];
  const int n = std::snprintf(text, sizeof(text), "%.*s %d", BoundedNameLength(row), row->Name, row->Score);
  return FoldCheckText(text, FormattedLength(n, sizeof(text)), HighScoreCheckKeys[0]);
}

u32 ComputeHighScoreCheck2(const HighScoreEntry* row) {
  char text[128];
  const int n = std::snprintf(text, sizeof(text), "%.*s %d %x %x", BoundedNameLength(row), row->Name, row->Score,
                              row->GuardWord1, row->GuardWord2);
  return FoldCheckText(text, FormattedLength(n, sizeof(text)), HighScoreCheckKeys[1]);
}

u32 IsHighScoreEntryValid(const HighScoreEntry* row) {
  if (row->Score < 0) return 0;
  if (row->Score == 0) return 1;
  if (std::memchr(row->Name, 0, sizeof(row->Name)) == nullptr) return 0;
  if (ComputeHighScoreCheck1(row) != row->CheckValue1) return 0;
  if (ComputeHighScoreCheck2(row) != row->CheckValue2) return 0;
  return 1;
}

u32 GetHighScoreRank(i32 score, i32* row) {
  for (i32 r = 0; r < HighScoreRows; ++r) {
    if (HighScoreTable[r].Score < score) {
      if (row != nullptr) *row = r;
      return 1;
    }
  }
  return 0;
}

u32 InsertHighScore(i32 score, const char* tagText, i32 level, u32 extra) {
  char tag[4] = {0, 0, 0, 0};
  if (tagText != nullptr) {
    for (i32 i = 0; i < 3 && tagText[i] != 0; ++i) tag[i] = tagText[i];
  }
  i32 r = 0;
  if (GetHighScoreRank(score, &r) == 0) return 0;
  for (i32 i = HighScoreRows - 1; i > r; --i) HighScoreTable[i] = HighScoreTable[i - 1];

  HighScoreEntry* row = &HighScoreTable[r];
  std::memset(row, 0, sizeof(*row));
  std::memcpy(row->Name, LastPlayerName, sizeof(row->Name));
  row->Name[sizeof(row->Name) - 1] = 0;
  row->Score = score;
  row->GuardWord1 = static_cast<u32>(score) ^ HighScoreGuardWords[0];
  row->GuardWord2 = static_cast<u32>(score) ^ HighScoreGuardWords[1];
  row->CheckValue1 = ComputeHighScoreCheck1(row);
  row->CheckValue2 = ComputeHighScoreCheck2(row);
  std::memcpy(row->TagText, tag, sizeof(row->TagText));
  row->Level = level;
  row->Extra = extra;
  return r == 0 ? 2 : 4;
}

void ClearHighScores() {
  std::memset(HighScoreTable, 0, sizeof(HighScoreTable));
  std::memset(SaveFileHead + SaveOffsetHighScores, 0, HighScoreEntryBytes * HighScoreRows);
}
