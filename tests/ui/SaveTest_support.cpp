#include "SaveTestSupport.h"

#include "resources/StringTable.h"
#include "ui/SaveData.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ov2-save-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (::mkdtemp(buffer.data()) == nullptr) std::abort();
  path = buffer.data();
  ::chmod(path.c_str(), 0755);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

std::vector<u8> ReadFileBytes(const std::string& path) {
  std::vector<u8> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  u8 buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

bool WriteFileBytes(const std::string& path, const std::vector<u8>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

namespace {
u32 FixedTime() { return FixedSaveTime; }
i32 FixedRandom(i32) { return FixedSaveRandom; }
}  // namespace

void UseFixedSaveSources() {
  InstallGameStrings();  // the default names, as the program installs them at start-up
  SaveDataTimeSource = FixedTime;
  SaveDataRandomSource = FixedRandom;
}
