#include "core/ArchiveTools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "FileTestKit.h"
#include "core/GameFile.h"
#include "core/Memory.h"

namespace {

struct Listed {
  std::string name;
  i32 size;
};

// The directory of an archive as the mount sees it; empty when it cannot be mounted.
std::vector<Listed> DirectoryOf(const char* path) {
  std::vector<Listed> out;
  UnmountAllArchives();
  if (MountArchive(path) == 0) return out;
  for (i32 i = 0; i < ArchiveSlots[0].entryCount; ++i) {
    out.push_back({ArchiveSlots[0].directory[i].name, ArchiveSlots[0].directory[i].bodySize});
  }
  UnmountAllArchives();
  return out;
}

bool operator==(const Listed& a, const Listed& b) { return a.name == b.name && a.size == b.size; }
void PrintTo(const Listed& e, std::ostream* os) { *os << e.name << " (" << e.size << ")"; }

Bytes EntryBytes(const char* archive, const char* name) {
  UnmountAllArchives();
  Bytes out;
  if (MountArchive(archive) == 0) return out;
  u32 size = 0;
  u8* data = LoadWholeFile(name, &size);
  if (data != nullptr) out.assign(data, data + size);
  MemFree(data);
  UnmountAllArchives();
  return out;
}

// Runs BuildArchive and returns what it printed.
std::string Build(const char* out, const char* list, i32* result) {
  testing::internal::CaptureStdout();
  *result = BuildArchive(out, list);
  return testing::internal::GetCapturedStdout();
}

class ArchiveToolsTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
};

TEST_F(ArchiveToolsTest, BuildReadsOneNamePerLine) {
  ASSERT_TRUE(WriteDiskFile("RES/TABLES/P_FIELD.PAL", PatternBytes(768, 1)));
  ASSERT_TRUE(WriteDiskFile("Sounds/wave/Boom.wac", PatternBytes(999, 2)));
  ASSERT_TRUE(WriteDiskFile("Name With Spaces.txt", BytesOf("spaces")));
  ASSERT_TRUE(WriteDiskFile("empty.bin", {}));
  ASSERT_TRUE(WriteDiskFile("last", BytesOf("no line end after me")));
  const std::string list =
      "RES\\TABLES\\P_FIELD.PAL\r\n"
      "; a comment line\n"
      " an indented line is skipped\n"
      "\tso is a tabbed one\n"
      "\n\r\n"
      "SOUNDS\\WAVE\\BOOM.WAC \t \r"
      "missing\\file.txt\n"
      "Name With Spaces.txt\n"
      "empty.bin\n"
      "last";
  ASSERT_TRUE(WriteDiskFile("list.txt", BytesOf(list)));
  i32 result = 0;
  const std::string printed = Build("out.dat", "list.txt", &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(printed,
            "Adding RES\\TABLES\\P_FIELD.PAL\n"
            "Adding SOUNDS\\WAVE\\BOOM.WAC\n"
            "Adding missing\\file.txt\n"
            "Can't read file 'missing\\file.txt'\n"
            "Adding Name With Spaces.txt\n"
            "Adding empty.bin\n"
            "Adding last\n");
  const std::vector<Listed> expected = {{"RES\\TABLES\\P_FIELD.PAL", 768},
                                        {"SOUNDS\\WAVE\\BOOM.WAC", 999},
                                        {"Name With Spaces.txt", 6},
                                        {"empty.bin", 0},
                                        {"last", 20}};
  EXPECT_EQ(DirectoryOf("out.dat"), expected);
  EXPECT_EQ(EntryBytes("out.dat", "sounds\\wave\\boom.wac"), PatternBytes(999, 2));
  EXPECT_EQ(EntryBytes("out.dat", "last"), BytesOf("no line end after me"));
}

TEST_F(ArchiveToolsTest, BuildStopsOnListsItCannotStore) {
  ASSERT_TRUE(WriteDiskFile("a", BytesOf("a")));
  const std::string name63(63, 'L');
  const std::string name64(64, 'L');
  ASSERT_TRUE(WriteDiskFile(name63, BytesOf("63")));
  ASSERT_TRUE(WriteDiskFile(name64, BytesOf("64")));
  struct Case {
    const char* what;
    std::string list;
    const char* lastMessage;  // null: the build succeeds
  };
  const Case cases[] = {
      {"line of 255 characters", "a\n" + std::string(255, 'x') + "\n", "String in list too long\n"},
      {"comment of 255 characters", ";" + std::string(254, 'x') + "\na\n", "String in list too long\n"},
      {"comment of 254 characters", ";" + std::string(253, 'x') + "\na\n", nullptr},
      {"name of 64 characters", "a\n" + name64 + "\n", "Name too long (at most 63 characters): "},
      {"name of 63 characters", "a\n" + name63 + "\n", nullptr},
      {"63 characters and trailing blanks", name63 + "   \t\n", nullptr},
      {"no names", "; nothing\n\n", "No files in list\n"},
      {"no loadable names", "gone\n", "No files in list\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("out.dat");
    ASSERT_TRUE(WriteDiskFile("list.txt", BytesOf(c.list)));
    i32 result = -1;
    const std::string printed = Build("out.dat", "list.txt", &result);
    EXPECT_EQ(result, c.lastMessage == nullptr ? 1 : 0);
    EXPECT_EQ(DiskFileExists("out.dat"), c.lastMessage == nullptr ? 1 : 0) << "a failed build leaves no archive";
    if (c.lastMessage != nullptr) {
      EXPECT_NE(printed.find(c.lastMessage), std::string::npos) << printed;
    }
  }
  const std::vector<Listed> longName = {{name63, 2}};
  ASSERT_TRUE(WriteDiskFile("list.txt", BytesOf(name63 + "\n")));
  i32 result = 0;
  Build("out.dat", "list.txt", &result);
  EXPECT_EQ(DirectoryOf("out.dat"), longName);
  EXPECT_EQ(Build("out.dat", "no-list.txt", &result), "Can't read file 'no-list.txt'\n");
  EXPECT_EQ(result, 0);
}

TEST_F(ArchiveToolsTest, MemoryWriterRefusesWhatTheReaderCannotHold) {
  const u8 byte = 0;
  const std::string name64(64, 'M');
  struct Case {
    const char* what;
    std::vector<ArchiveSource> entries;
  };
  const Case cases[] = {
      {"no entries", {}},
      {"name of 64 characters", {{name64.c_str(), &byte, 1}}},
      {"null name", {{nullptr, &byte, 1}}},
      {"bytes missing", {{"A", nullptr, 4}}},
      {"bodies past 32-bit offsets", {{"A", &byte, 0x7FFFFFFFu}, {"B", &byte, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteArchiveFile("out.dat", c.entries.data(), static_cast<u32>(c.entries.size())), 0) << c.what;
    EXPECT_EQ(DiskFileExists("out.dat"), 0) << c.what;
  }
  // The entry count stays below 65536, so every entry index is reachable through a handle.
  std::vector<std::string> names;
  for (u32 i = 0; i <= ArchiveMaxEntries; ++i) names.push_back("F" + std::to_string(i));
  std::vector<ArchiveSource> many;
  for (const std::string& n : names) many.push_back({n.c_str(), nullptr, 0});
  EXPECT_EQ(WriteArchiveFile("out.dat", many.data(), ArchiveMaxEntries + 1), 0);
  EXPECT_EQ(DiskFileExists("out.dat"), 0);
  many.back().bytes = &byte;
  many.back().size = 1;
  ASSERT_EQ(WriteArchiveFile("out.dat", many.data() + 1, ArchiveMaxEntries), 1);
  ASSERT_EQ(MountArchive("out.dat"), 1);
  u32 size = 0;
  u8* last = LoadWholeFile(names.back().c_str(), &size);
  EXPECT_NE(last, nullptr);
  EXPECT_EQ(size, 1u);
  MemFree(last);
}

TEST_F(ArchiveToolsTest, SafeEntryNames) {
  struct Case {
    const char* name;
    i32 safe;
  };
  const Case cases[] = {
      {"RES\\TABLES\\P_FIELD.PAL", 1},
      {"a..b", 1},
      {"..a\\b..", 1},
      {".\\x", 1},
      {"..", 0},
      {"..\\x", 0},
      {"a\\..\\..\\x", 0},
      {"a/../x", 0},
      {"a\\..", 0},
      {"\\abs", 0},
      {"/abs", 0},
      {"C:\\x", 0},
      {"c:x", 0},
      {"1:x", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;
}

TEST_F(ArchiveToolsTest, ExtractWritesBelowTheWorkingDirectoryOnly) {
  ASSERT_EQ(mkdir("inside", 0777), 0);
  ASSERT_TRUE(WriteArchiveOf("game.dat", {
                                             {"RES\\DEEP\\A.TXT", BytesOf("deep")},
                                             {"res\\Deep\\B.TXT", BytesOf("same folder")},
                                             {"..\\escape.txt", BytesOf("no")},
                                             {"RES\\..\\..\\escape2.txt", BytesOf("no")},
                                             {"/tmp-abs.txt", BytesOf("no")},
                                             {"C:\\drive.txt", BytesOf("no")},
                                             {"Kept.txt", BytesOf("from archive")},
                                             {"Empty", {}},
                                         }));
  ASSERT_TRUE(WriteDiskFile("inside/kept.TXT", BytesOf("already here")));
  ASSERT_EQ(chdir("inside"), 0);
  testing::internal::CaptureStdout();
  const i32 result = ExtractArchive("../game.dat");
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(printed,
            "Writing RES\\DEEP\\A.TXT ...\n"
            "Writing res\\Deep\\B.TXT ...\n"
            "Writing ..\\escape.txt ...\n"
            "Unsafe name ..\\escape.txt : SKIPPING...\n"
            "Writing RES\\..\\..\\escape2.txt ...\n"
            "Unsafe name RES\\..\\..\\escape2.txt : SKIPPING...\n"
            "Writing /tmp-abs.txt ...\n"
            "Unsafe name /tmp-abs.txt : SKIPPING...\n"
            "Writing C:\\drive.txt ...\n"
            "Unsafe name C:\\drive.txt : SKIPPING...\n"
            "Writing Kept.txt ...\n"
            "File Kept.txt already exist : SKIPPING...\n"
            "Writing Empty ...\n");
  EXPECT_EQ(ReadDiskFile("inside/RES/DEEP/A.TXT"), BytesOf("deep"));
  EXPECT_EQ(ReadDiskFile("inside/RES/DEEP/B.TXT"), BytesOf("same folder"))
      << "folders that differ only in case are one";
  EXPECT_EQ(ReadDiskFile("inside/kept.TXT"), BytesOf("already here")) << "an existing file is not overwritten";
  bool ok = false;
  EXPECT_EQ(ReadDiskFile("inside/Empty", &ok), Bytes{});
  EXPECT_TRUE(ok);
  for (const char* outside :
       {"escape.txt", "escape2.txt", "inside/escape2.txt", "/tmp-abs.txt", "inside/C:/drive.txt"}) {
    ReadDiskFile(outside, &ok);
    EXPECT_FALSE(ok) << outside;
  }
}

TEST_F(ArchiveToolsTest, ToolsLeaveTheMountedTableAsItWas) {
  ASSERT_TRUE(WriteArchiveOf("game.dat", {{"GAME.TXT", BytesOf("game")}}));
  ASSERT_TRUE(WriteArchiveOf("other.dat", {{"OTHER.TXT", BytesOf("other")}, {"SECOND", BytesOf("2")}}));
  ASSERT_EQ(mkdir("out", 0777), 0);
  ASSERT_EQ(MountArchive("game.dat"), 1);
  ASSERT_EQ(chdir("out"), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ExtractArchive("../other.dat"), 1);
  EXPECT_EQ(ListArchive("../other.dat"), 1);
  EXPECT_EQ(ExtractArchive("../missing.dat"), 0);
  EXPECT_EQ(ListArchive("../missing.dat"), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_EQ(printed, "Writing OTHER.TXT ...\nWriting SECOND ...\nOTHER.TXT\t5\nSECOND\t1\n");
  EXPECT_EQ(ReadDiskFile("out/OTHER.TXT"), BytesOf("other"));
  EXPECT_NE(ArchiveSlots[0].stream, nullptr);
  EXPECT_STREQ(ArchiveSlots[0].path, "game.dat");
  EXPECT_EQ(ArchiveSlots[1].stream, nullptr) << "the extracted archive is unmounted again";
  EXPECT_EQ(GameFileExists("GAME.TXT"), 1);
  EXPECT_EQ(GameFileExists("SECOND"), 0);
}

TEST_F(ArchiveToolsTest, FailedWritesAreReportedAndLeaveNoFile) {
  const Bytes big = PatternBytes(6000, 8);
  ASSERT_TRUE(WriteDiskFile("big.bin", big));
  ASSERT_TRUE(WriteDiskFile("list.txt", BytesOf("big.bin\n")));
  ASSERT_TRUE(WriteArchiveOf("game.dat", {{"OUT\\BIG.BIN", big}}));
  ASSERT_EQ(mkdir("out", 0777), 0);
  // Each body reports 1 when the tool failed as it should and left no partial file behind.
  const int memoryWriter = RunWithFileSizeLimit(2000, [&] {
    const ArchiveSource source = {"BIG.BIN", big.data(), static_cast<u32>(big.size())};
    return WriteArchiveFile("new.dat", &source, 1) == 0 && DiskFileExists("new.dat") == 0 ? 1 : 0;
  });
  EXPECT_EQ(memoryWriter, 1);
  const int listBuilder = RunWithFileSizeLimit(2000, [] {
    std::freopen("build.log", "w", stdout);
    return BuildArchive("new.dat", "list.txt") == 0 && DiskFileExists("new.dat") == 0 ? 1 : 0;
  });
  EXPECT_EQ(listBuilder, 1);
  const Bytes buildBytes = ReadDiskFile("build.log");
  const std::string buildLog(buildBytes.begin(), buildBytes.end());
  EXPECT_NE(buildLog.find("Can't write"), std::string::npos) << buildLog;
  const int extractor = RunWithFileSizeLimit(2000, [] {
    if (chdir("out") != 0) return 0;
    std::freopen("../extract.log", "w", stdout);
    return ExtractArchive("../game.dat") == 1 && DiskFileExists("OUT\\BIG.BIN") == 0 ? 1 : 0;
  });
  EXPECT_EQ(extractor, 1);
  const Bytes extractLog = ReadDiskFile("extract.log");
  EXPECT_EQ(std::string(extractLog.begin(), extractLog.end()), "Writing OUT\\BIG.BIN ...\nCan't write OUT\\BIG.BIN\n");
}

}  // namespace
