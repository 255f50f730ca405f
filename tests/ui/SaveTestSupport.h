// Helpers shared by the save-data tests: a private folder per test, whole-file reads and
// writes, and fixed time and random sources for the install id.
#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
struct TempFolder {
  std::string path;
  TempFolder();
  ~TempFolder();
  std::string File(const char* name) const { return path + "/" + name; }
};

std::vector<u8> ReadFileBytes(const std::string& path);  // empty when missing
bool WriteFileBytes(const std::string& path, const std::vector<u8>& bytes);
bool FileExists(const std::string& path);

inline constexpr u32 FixedSaveTime = 0x12345678u;
inline constexpr i32 FixedSaveRandom = 0xAB;
// FixedSaveTime XOR (FixedSaveRandom << 24).
inline constexpr u32 FixedInstallId = 0xB9345678u;

// Installs the fixed sources and the game's string table (the default player names).
void UseFixedSaveSources();
