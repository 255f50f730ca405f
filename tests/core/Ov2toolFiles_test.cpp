// The archive and container commands of ov2tool, run as the program itself: a tree of files
// goes through "archive build" and "archive extract" and must come back byte for byte.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "FileTestKit.h"

#ifndef OV2TOOL_PATH
#error "OV2TOOL_PATH must name the ov2tool program"
#endif

namespace {

struct ToolRun {
  int status;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& path) {
  const Bytes b = ReadDiskFile(path);
  return std::string(b.begin(), b.end());
}

// Runs ov2tool with the arguments in the working directory dir (relative to the scratch folder).
ToolRun RunTool(const std::vector<std::string>& args, const std::string& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open("tool.out", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open("tool.err", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(OV2TOOL_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(OV2TOOL_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  ToolRun run{-1, {}, {}};
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp("tool.out");
  run.err = Slurp("tool.err");
  return run;
}

// Every regular file below root, by its path relative to root, with its bytes.
void CollectTree(const std::string& root, const std::string& relative, std::map<std::string, Bytes>* files) {
  const std::string here = relative.empty() ? root : root + "/" + relative;
  DIR* dir = opendir(here.c_str());
  ASSERT_NE(dir, nullptr) << here;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string rel = relative.empty() ? name : relative + "/" + name;
    struct stat info;
    ASSERT_EQ(stat((root + "/" + rel).c_str(), &info), 0);
    if (S_ISDIR(info.st_mode)) {
      CollectTree(root, rel, files);
    } else {
      (*files)[rel] = ReadDiskFile(root + "/" + rel);
    }
  }
  closedir(dir);
}

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

class Ov2toolFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat info;
    ASSERT_EQ(stat(OV2TOOL_PATH, &info), 0) << "ov2tool is built before this test";
  }
  ScratchFolder folder;
};

TEST_F(Ov2toolFilesTest, ArchiveBuildThenExtractReproducesTheTree) {
  const std::string longName = std::string("Long Names/") + std::string(52, 'q');  // 63 characters
  const std::string longTop(63, 'T');
  ASSERT_EQ(longName.size(), 63u);
  // Mixed case, but no two folders or files that differ only in case: the game's names are
  // matched without regard to case, so such a pair would be one name.
  const std::map<std::string, Bytes> tree = {
      {"RES/TABLES/P_FIELD.PAL", PatternBytes(768, 1)},
      {"Sound/Wave/MixedCase.Wac", PatternBytes(50000, 2)},
      {"RES/lower/only.txt", BytesOf("lower\r\nwith CR LF\n")},
      {"Folder With Spaces/A File With Spaces.txt", BytesOf("spaces inside the name")},
      {"Folder With Spaces/empty file", {}},
      {"empty.bin", {}},
      {"binary.dat", Bytes{0x00, 0xFF, 0x0D, 0x0A, 0x1A, 0x00}},
      {longName, PatternBytes(96, 3)},
      {longTop, BytesOf("a top-level name of 63 characters")},
  };
  std::string list = "; the whole tree, with backslashes as the game writes names\r\n";
  for (const auto& [path, bytes] : tree) {
    ASSERT_TRUE(WriteDiskFile("src/" + path, bytes));
    list += Backslashed(path) + "\r\n";
  }
  ASSERT_TRUE(WriteDiskFile("src/list.txt", BytesOf(list)));
  ASSERT_EQ(mkdir("dst", 0777), 0);

  const ToolRun build = RunTool({"archive", "build", "../game.dat", "list.txt"}, "src");
  ASSERT_EQ(build.status, 0) << build.out << build.err;
  EXPECT_EQ(build.err, "");
  for (const auto& entry : tree) {
    EXPECT_NE(build.out.find("Adding " + Backslashed(entry.first) + "\n"), std::string::npos) << entry.first;
  }

  const ToolRun listed = RunTool({"archive", "list", "game.dat"}, ".");
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::string expectedListing;
  for (const auto& [path, bytes] : tree)
    expectedListing += Backslashed(path) + "\t" + std::to_string(bytes.size()) + "\n";
  EXPECT_EQ(listed.out, expectedListing);

  const ToolRun extract = RunTool({"archive", "extract", "../game.dat"}, "dst");
  ASSERT_EQ(extract.status, 0) << extract.out << extract.err;
  EXPECT_EQ(extract.out.find("Can't"), std::string::npos) << extract.out;
  std::map<std::string, Bytes> extracted;
  CollectTree(folder.Path() + "/dst", "", &extracted);
  EXPECT_EQ(extracted.size(), tree.size());
  for (const auto& [path, bytes] : tree) {
    const auto it = extracted.find(path);
    ASSERT_NE(it, extracted.end()) << path;
    EXPECT_EQ(it->second, bytes) << path;
  }

  const ToolRun again = RunTool({"archive", "extract", "../game.dat"}, "dst");
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("File empty.bin already exist : SKIPPING...\n"), std::string::npos) << again.out;
}

TEST_F(Ov2toolFilesTest, ArchiveFailuresExitWithOneLine) {
  ASSERT_TRUE(WriteDiskFile(std::string(64, 'X'), BytesOf("x")));
  ASSERT_TRUE(WriteDiskFile("list.txt", BytesOf(std::string(64, 'X') + "\n")));
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"64-character name", {"archive", "build", "game.dat", "list.txt"}},
      {"missing list", {"archive", "build", "game.dat", "none.txt"}},
      {"extract a missing archive", {"archive", "extract", "none.dat"}},
      {"list a file that is no archive", {"archive", "list", "list.txt"}},
      {"unknown subcommand", {"archive", "pack", "x"}},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args, ".");
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_FALSE(run.err.empty()) << c.what;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.what << ": " << run.err;
  }
  struct stat info;
  EXPECT_NE(stat("game.dat", &info), 0) << "no archive is left by a failed build";
}

TEST_F(Ov2toolFilesTest, CdataPackThenUnpack) {
  const Bytes text = BytesOf("COMMENTBEGIN\nGRAVITY 0.25\r\nCOMMENTEND\n");
  ASSERT_TRUE(WriteDiskFile("physics.txt", text));
  const std::vector<std::vector<std::string>> packs = {
      {"cdata", "pack", "physics.txt", "out.cd"},
      {"cdata", "pack", "--scheme", "flat", "physics.txt", "out.cd"},
      {"cdata", "pack", "--key", "0x12345678", "--scheme", "mixed", "physics.txt", "out.cd"},
      {"cdata", "pack", "physics.txt", "out.cd", "--key", "7", "--scheme", "flat"},
  };
  for (const auto& pack : packs) {
    const ToolRun packed = RunTool(pack, ".");
    ASSERT_EQ(packed.status, 0) << packed.err;
    const Bytes image = ReadDiskFile("out.cd");
    ASSERT_EQ(image.size(), text.size() + 20);
    EXPECT_NE(Bytes(image.begin() + 20, image.end()), text);
    const ToolRun unpacked = RunTool({"cdata", "unpack", "out.cd", "back.txt"}, ".");
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    EXPECT_EQ(ReadDiskFile("back.txt"), text);
  }
  // The default is the game's own: the mixed keystream under the default key.
  RunTool({"cdata", "pack", "physics.txt", "default.cd"}, ".");
  const Bytes image = ReadDiskFile("default.cd");
  ASSERT_GE(image.size(), 16u);
  const Bytes header(image.begin() + 8, image.begin() + 16);
  EXPECT_EQ(header, (Bytes{0x01, 0, 0, 0, 0xD4, 0x91, 0x2F, 0x6B}));

  const std::vector<std::vector<std::string>> failures = {
      {"cdata", "pack", "--scheme", "odd", "physics.txt", "x.cd"},
      {"cdata", "pack", "--key", "0x1FFFFFFFF", "physics.txt", "x.cd"},
      {"cdata", "pack", "missing.txt", "x.cd"},
      {"cdata", "unpack", "physics.txt", "x.txt"},
      {"cdata", "unpack", "out.cd"},
  };
  for (const auto& args : failures) {
    const ToolRun run = RunTool(args, ".");
    EXPECT_EQ(run.status, 1) << args[2];
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

}  // namespace
