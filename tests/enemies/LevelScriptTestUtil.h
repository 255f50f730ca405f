// Helpers of the level-script tests: compiling texts held in memory, and a temporary run
// folder for fixture files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ScriptReader.h"
#include "enemies/LevelScript.h"

namespace levelscript_test {

// A fresh level record on the heap (a record is about 190 KB).
inline std::unique_ptr<LevelRecord> MakeRecord() {
  auto record = std::make_unique<LevelRecord>();
  InitLevelRecord(record.get());
  return record;
}

// Compiles a level file's text into the record as CompileLevelFile does after opening it.
inline void CompileText(LevelRecord* record, const std::string& text) {
  record->commands[0] = ScriptCommand{};
  record->commands[0].words[0] = OpWaitBallsLow;
  record->commands[0].words[6] = -1;
  record->commands[0].words[14] = -1;
  ScriptReader reader;
  std::memset(&reader, 0, sizeof reader);
  ASSERT_EQ(OpenScriptText(&reader, text.data(), static_cast<u32>(text.size())), 1);
  CompileLevelText(record, &reader, "TEST.SCC");
  CloseScriptFile(&reader);
}

// Runs the index compiler over a text (its LEVEL lines open files in the working folder).
inline void ParseIndexText(const std::string& text) {
  ScriptReader reader;
  std::memset(&reader, 0, sizeof reader);
  ASSERT_EQ(OpenScriptText(&reader, text.data(), static_cast<u32>(text.size())), 1);
  ParseLevelScript(&reader);
  CloseScriptFile(&reader);
}

inline void ResetAllLevels() {
  FreeCustomSequences();
  for (LevelRecord& level : Levels) InitLevelRecord(&level);
}

// Number of commands up to and including the last one that differs from a zeroed command.
inline int CommandsWritten(const LevelRecord* record) {
  int last = -1;
  for (int i = 0; i < LevelCommandCount; ++i) {
    for (i32 w : record->commands[i].words) {
      if (w != 0) {
        last = i;
        break;
      }
    }
  }
  return last + 1;
}

struct LintReport {
  std::string file;
  u32 line;
  std::string reason;
  std::string text;
};

// Collects what the compiler reports about ignored lines while it lives.
class LintCollector {
 public:
  LintCollector() {
    Active() = this;
    LevelScriptLint = &LintCollector::Hook;
  }
  ~LintCollector() {
    LevelScriptLint = nullptr;
    Active() = nullptr;
  }
  std::vector<LintReport> reports;

 private:
  static LintCollector*& Active() {
    static LintCollector* active = nullptr;
    return active;
  }
  static void Hook(const char* file, u32 line, const char* reason, const char* text) {
    Active()->reports.push_back(LintReport{file, line, reason, text});
  }
};

// A temporary folder that is the working folder while the fixture lives; game names such as
// "RES\L1.SCC" are written with '\' as '/'.
class RunFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "ov2-levelscript-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  static std::string DiskName(std::string name) {
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    return name;
  }
  void WriteFile(const std::string& name, const std::string& text) {
    const std::filesystem::path path = DiskName(name);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << name;
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

}  // namespace levelscript_test
