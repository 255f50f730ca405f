// Byte layout of the save-data file and its records: offsets, and the packing of each record
// field by field. Used by the save-data code only.
#pragma once

#include "core/ByteOrder.h"
#include "core/Types.h"
#include "ui/SaveData.h"

#include <cstring>

// The regions join without gaps: 75 settings words of 4 bytes run from 20 to 320, four names of 40
// bytes from 640 to 800, and ten rows of 104 bytes from 816 to 1856, which is SaveFileHeadSize.
// Resizing one region moves all that follow it.
inline constexpr i32 SaveOffsetTag = 0;
inline constexpr i32 SaveOffsetFormatWord = 16;
inline constexpr i32 SaveOffsetSettings = 20;
inline constexpr i32 SaveOffsetBindings = 320;
inline constexpr i32 SaveOffsetNames = 640;
inline constexpr i32 SaveOffsetGameName = 800;
inline constexpr i32 SaveOffsetHighScores = 816;

inline constexpr i32 HighScoreEntryBytes = 104;
// The record sits at 1872 and ends at 2168, exactly where the third tag starts.
inline constexpr i32 CheckpointBytes = 296;
inline constexpr i32 CheckpointCrcOffset = 292;

// Fills all 104 bytes of out. The offsets here and in UnpackHighScoreEntry must change together.
inline void PackHighScoreEntry(const HighScoreEntry* row, u8* out) {
  std::memcpy(out, row->Name, sizeof(row->Name));
  PutU32(out + 40, static_cast<u32>(row->Score));
  std::memcpy(out + 44, row->TagText, sizeof(row->TagText));
  PutU32(out + 48, static_cast<u32>(row->Level));
  PutU32(out + 52, row->Extra);
  std::memcpy(out + 56, row->Zero, sizeof(row->Zero));
  PutU32(out + 88, row->GuardWord1);
  PutU32(out + 92, row->GuardWord2);
  PutU32(out + 96, row->CheckValue1);
  PutU32(out + 100, row->CheckValue2);
}

// Copies without testing, so Name may lack its NUL until IsHighScoreEntryValid has accepted the
// row.
inline void UnpackHighScoreEntry(const u8* in, HighScoreEntry* row) {
  std::memcpy(row->Name, in, sizeof(row->Name));
  row->Score = static_cast<i32>(GetU32(in + 40));
  std::memcpy(row->TagText, in + 44, sizeof(row->TagText));
  row->Level = static_cast<i32>(GetU32(in + 48));
  row->Extra = GetU32(in + 52);
  std::memcpy(row->Zero, in + 56, sizeof(row->Zero));
  row->GuardWord1 = GetU32(in + 88);
  row->GuardWord2 = GetU32(in + 92);
  row->CheckValue1 = GetU32(in + 96);
  row->CheckValue2 = GetU32(in + 100);
}

// Stores c->Crc as it stands and computes nothing, so the caller must set it for the packed bytes.
inline void PackCheckpoint(const Checkpoint* c, u8* out) {
  PutU32(out + 0, c->Valid);
  PutU32(out + 4, c->Version);
  PutU32(out + 8, static_cast<u32>(c->Score));
  PutU32(out + 12, static_cast<u32>(c->Level));
  PutU32(out + 16, static_cast<u32>(c->SpareBalls));
  PutU32(out + 20, static_cast<u32>(c->Mission));
  PutU32(out + 24, static_cast<u32>(c->SubLevel));
  PutU32(out + 28, static_cast<u32>(c->Skill));
  PutU32(out + 32, static_cast<u32>(c->Background));
  // The last word goes to 36 + 4 * 63 = 288 and ends at 292, where the CRC begins.
  for (i32 i = 0; i < 64; ++i) PutU32(out + 36 + 4 * i, c->Zero[i]);
  PutU32(out + CheckpointCrcOffset, c->Crc);
}

// Accepts whatever values the bytes hold; version, CRC and range tests are left to the caller.
inline void UnpackCheckpoint(const u8* in, Checkpoint* c) {
  c->Valid = GetU32(in + 0);
  c->Version = GetU32(in + 4);
  c->Score = static_cast<i32>(GetU32(in + 8));
  c->Level = static_cast<i32>(GetU32(in + 12));
  c->SpareBalls = static_cast<i32>(GetU32(in + 16));
  c->Mission = static_cast<i32>(GetU32(in + 20));
  c->SubLevel = static_cast<i32>(GetU32(in + 24));
  c->Skill = static_cast<i32>(GetU32(in + 28));
  c->Background = static_cast<i32>(GetU32(in + 32));
  for (i32 i = 0; i < 64; ++i) c->Zero[i] = GetU32(in + 36 + 4 * i);
  c->Crc = GetU32(in + CheckpointCrcOffset);
}
