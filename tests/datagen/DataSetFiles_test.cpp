// The generated data set as files: every asset the game asks for is in the archive and on
// disk under its name, and the generator gives the same bytes every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DataSetTestKit.h"
#include "core/GameFile.h"

namespace {

std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DiskPath(const std::string& dir, std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return dir + "/" + name;
}

TEST(DataSetFiles, EveryAssetIsAnArchiveEntryAndALooseFile) {
  MountedDataSet data;
  ASSERT_TRUE(data.ok()) << "no data set at " << GameArchivePath();
  const std::string game = std::string(OV2_BINARY_DIR) + "/game";
  for (const std::string& name : ExpectedAssetNames()) {
    GameFile f{};
    ASSERT_EQ(OpenGameFile(name.c_str(), "rb", &f), 1) << name;
    EXPECT_GE(f.archiveSlot, 0) << name << " was not found in the archive";
    const u32 size = GetGameFileSize(&f);
    CloseGameFile(&f);
    EXPECT_GT(size, 0u) << name;
    EXPECT_EQ(std::filesystem::file_size(DiskPath(game, name)), size) << name;
  }
}

TEST(DataSetFiles, TwoRunsOfTheGeneratorGiveTheSameArchive) {
  // The build made its data set in one run of the generator; a second run here must give
  // the same bytes.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ov2-datagen-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string command = std::string("\"") + OV2_DATAGEN_PATH + "\" \"" + dir.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<char> archive = ReadBytes((dir / "OSTREVA2.DAT").string());
  std::filesystem::remove_all(dir);
  ASSERT_GT(archive.size(), 100000u);
  EXPECT_TRUE(archive == ReadBytes(GameArchivePath())) << "a second run of the generator made other bytes";
}

}  // namespace
