#include "LevelFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace datagen {
namespace {

constexpr const char* IndexSource = "RQ2LEVEL.SCC";

bool ReadSource(const std::filesystem::path& path, std::vector<u8>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::string LevelSourceFolder() { return std::string(OV2_DATA_DIR) + "/levels"; }

i32 AddLevelScriptAssets(std::vector<Asset>* assets) {
  std::error_code error;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(LevelSourceFolder(), error)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.size() > 4 && name.substr(name.size() - 4) == ".SCC") names.push_back(name);
  }
  if (error || std::find(names.begin(), names.end(), IndexSource) == names.end()) {
    std::fprintf(stderr, "ov2-datagen: no level index %s in %s\n", IndexSource, LevelSourceFolder().c_str());
    return 0;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    Asset a{name == IndexSource ? std::string("RES\\") + name : "RES\\LEVELS\\" + name, {}};
    if (!ReadSource(std::filesystem::path(LevelSourceFolder()) / name, &a.bytes)) {
      std::fprintf(stderr, "ov2-datagen: cannot read %s\n", name.c_str());
      return 0;
    }
    assets->push_back(std::move(a));
  }
  return 1;
}

}  // namespace datagen
