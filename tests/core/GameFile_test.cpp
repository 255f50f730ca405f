/*
 * Exercises archive mounting, name lookup, reading and seeking, and the functions that work on the
 * disk alone. The usual path is that WriteArchiveOf builds an archive in the scratch folder,
 * MountArchive enters it in the shared ArchiveSlots table, and OpenGameFile finds a name there or
 * else on disk. A handle on an entry has a null stream and refers to its slot and entry by index,
 * so it works only while that archive stays mounted. The fixtures' ScratchFolder frees the slots
 * when a test ends, which keeps tests independent.
 */
#include "core/GameFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "FileTestKit.h"
#include "core/ByteOrder.h"
#include "core/Memory.h"

namespace {

// The bytes of a whole-file load through the layer; ok false when it returned null.
Bytes LoadThroughLayer(const char* name, bool* ok) {
  u32 size = 0;
  u8* data = LoadWholeFile(name, &size);
  *ok = data != nullptr;
  // An empty file loads as a non-null buffer of size 0, so success has to be told by ok and not by
  // the byte count.
  Bytes out;
  if (data != nullptr) out.assign(data, data + size);
  MemFree(data);
  return out;
}

Bytes LoadOrEmpty(const char* name) {
  bool ok = false;
  Bytes b = LoadThroughLayer(name, &ok);
  // ASSERT_TRUE needs a function returning void, so a failed load is recorded here and the caller
  // goes on with empty Bytes.
  EXPECT_TRUE(ok) << name;
  return b;
}

// An archive image edited as plain directory records: the directory is unscrambled for the
// edit and scrambled again afterwards (unless the edit also changes the entry count).
Bytes EditArchive(const Bytes& image, u32 count, const std::function<void(Bytes&, u8*)>& edit) {
  Bytes b = image;
  // This pointer leads into b, so an edit may change bytes but must not resize b and then use it.
  // Scrambling is an XOR, so the same call serves both ways.
  u8* directory = b.data() + ArchiveHeaderSize;
  ScrambleArchiveDirectory(directory, count * ArchiveEntrySize);
  edit(b, directory);
  ScrambleArchiveDirectory(b.data() + ArchiveHeaderSize, count * ArchiveEntrySize);
  return b;
}

class GameFileTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
};

TEST(HashFileName, GoldenValues) {
  struct Case {
    const char* what;
    const char* name;
    u32 hash;
  };
  const Case cases[] = {
      {"empty name is the start value", "", 0x71A416C3u},
      {"lower case", "abc", 0x4C2AD8EDu},
      {"upper case hashes alike", "ABC", 0x4C2AD8EDu},
      // Bytes of 0x80 and above are taken as signed, so they widen with their sign.
      {"byte above 0x7F", "\xE9", 0x3D8D2E50u},
      {"path with high bytes", "RES\\\xC9T\xC9.WAV", 0x0FE838AFu},
  };
  for (const Case& c : cases) EXPECT_EQ(HashFileName(c.name), c.hash) << c.what;
  // Only 'a'..'z' fold: the Latin-1 letters do not.
  EXPECT_NE(HashFileName("\xE9"), HashFileName("\xC9"));
  EXPECT_EQ(HashFileName("res\\tables\\p_field.pal"), HashFileName("RES\\TABLES\\P_FIELD.PAL"));
}

TEST(ScrambleArchiveDirectory, IsItsOwnInverse) {
  const Bytes original = PatternBytes(1000, 7);
  Bytes b = original;
  ScrambleArchiveDirectory(b.data(), static_cast<u32>(b.size()));
  // A function that did nothing would also be its own inverse; this rules it out.
  EXPECT_NE(b, original);
  ScrambleArchiveDirectory(b.data(), static_cast<u32>(b.size()));
  EXPECT_EQ(b, original);
}

TEST_F(GameFileTest, EveryEntryReadsBackAfterBuildAndMount) {
  // The sizes include 0, 1 and 70001, which does not fit in 16 bits. The name of 63 letters is the
  // longest that fits the 64-byte name field with its NUL.
  const std::vector<NamedBytes> entries = {
      {"RES\\TABLES\\P_FIELD.PAL", PatternBytes(768, 1)},
      {"res\\Mixed\\Case Name.txt", BytesOf("mixed case and a space")},
      {"EMPTY.BIN", {}},
      {"ONE", {0x42}},
      {"RES\\WAVE\\LONG.WAC", PatternBytes(70001, 2)},
      {std::string(63, 'N'), PatternBytes(96, 3)},
  };
  ASSERT_TRUE(WriteArchiveOf("game.dat", entries));
  ASSERT_EQ(MountArchive("game.dat"), 1);
  EXPECT_EQ(ArchiveSlots[0].entryCount, static_cast<i32>(entries.size()));
  // Bodies start right after the directory: 280 + 6 * 96 = 856.
  EXPECT_EQ(ArchiveSlots[0].dataBase, static_cast<u32>(ArchiveHeaderSize + entries.size() * ArchiveEntrySize));
  for (const NamedBytes& e : entries) {
    EXPECT_EQ(LoadOrEmpty(e.name.c_str()), e.bytes) << e.name;
    GameFile f;
    ASSERT_EQ(OpenGameFile(e.name.c_str(), "rb", &f), 1);
    EXPECT_EQ(f.stream, nullptr) << "served from the archive, not the disk";
    EXPECT_EQ(GetGameFileSize(&f), e.bytes.size());
    Bytes viaReads;
    // Reading in pieces of 1000 makes the 70001-byte entry take 70 full reads, one of a single
    // byte, and one that returns 0 and ends the loop.
    u8 chunk[1000];
    std::size_t n;
    while ((n = ReadGameFile(chunk, 1, sizeof(chunk), &f)) > 0) viaReads.insert(viaReads.end(), chunk, chunk + n);
    EXPECT_EQ(viaReads, e.bytes) << e.name;
    EXPECT_EQ(CloseGameFile(&f), 1);
  }
}

TEST_F(GameFileTest, LookupPrefersArchiveAndFoldsOnlyCase) {
  ASSERT_TRUE(WriteArchiveOf("game.dat", {{"RES\\A.TXT", BytesOf("archive")}, {"RES\\B.TXT", BytesOf("archive b")}}));
  // The disk copy has other content than the entry, so the bytes loaded show which source was
  // used.
  ASSERT_TRUE(WriteDiskFile("RES/A.TXT", BytesOf("disk a")));
  ASSERT_TRUE(WriteDiskFile("RES/C.TXT", BytesOf("disk c")));
  ASSERT_EQ(MountArchive("game.dat"), 1);
  EXPECT_EQ(LoadOrEmpty("RES\\A.TXT"), BytesOf("archive")) << "a name in both opens the entry";
  EXPECT_EQ(LoadOrEmpty("res\\a.txt"), BytesOf("archive")) << "lower case finds the entry";
  EXPECT_EQ(LoadOrEmpty("RES/A.TXT"), BytesOf("disk a")) << "forward slashes miss the entry and reach the disk";
  EXPECT_EQ(LoadOrEmpty("RES\\C.TXT"), BytesOf("disk c")) << "a name only on disk opens the disk file";
  bool ok = true;
  LoadThroughLayer("RES/B.TXT", &ok);
  EXPECT_FALSE(ok) << "the entry is not found with forward slashes and there is no such disk file";
}

TEST_F(GameFileTest, EqualHashesAloneDoNotMatch) {
  // Two names with the same hash, 0xF7E0BEA5: the names are compared too.
  ASSERT_EQ(HashFileName("F52210.TXT"), HashFileName("F198022.TXT"));
  // Only one of the two names is in the archive. A lookup by hash alone would return "archive" for
  // the other instead of reaching the disk.
  ASSERT_TRUE(WriteArchiveOf("game.dat", {{"F52210.TXT", BytesOf("archive")}}));
  ASSERT_TRUE(WriteDiskFile("F198022.TXT", BytesOf("disk")));
  ASSERT_EQ(MountArchive("game.dat"), 1);
  EXPECT_EQ(LoadOrEmpty("F198022.TXT"), BytesOf("disk"));
  EXPECT_EQ(LoadOrEmpty("f52210.txt"), BytesOf("archive"));
}

TEST_F(GameFileTest, EarlierSlotsAndEntriesShadowLaterOnes) {
  ASSERT_TRUE(WriteArchiveOf("first.dat",
                             {{"SHARED.TXT", BytesOf("first")}, {"DUP", BytesOf("dup 1")}, {"dup", BytesOf("dup 2")}}));
  ASSERT_TRUE(WriteArchiveOf("second.dat", {{"shared.txt", BytesOf("second")}, {"ONLY2", BytesOf("only in second")}}));
  ASSERT_EQ(MountArchive("first.dat"), 1);
  ASSERT_EQ(MountArchive("second.dat"), 1);
  // Both archives match this name without regard to case; first.dat was mounted first and sits in
  // slot 0, which is searched before slot 1.
  EXPECT_EQ(LoadOrEmpty("Shared.Txt"), BytesOf("first"));
  EXPECT_EQ(LoadOrEmpty("DUP"), BytesOf("dup 1")) << "the earlier entry of one archive wins";
  EXPECT_EQ(LoadOrEmpty("ONLY2"), BytesOf("only in second"));
  EXPECT_EQ(UnmountArchive("FIRST.DAT"), 1) << "unmount compares the path without regard to case";
  EXPECT_EQ(UnmountArchive("first.dat"), 0) << "nothing left to unmount";
  EXPECT_EQ(LoadOrEmpty("SHARED.TXT"), BytesOf("second"));
  EXPECT_EQ(ArchiveSlots[0].stream, nullptr);
  // Precedence goes by slot number and not by time of mounting: first.dat is now the newer mount,
  // yet from slot 0 it shadows second.dat in slot 1 again.
  ASSERT_EQ(MountArchive("first.dat"), 1) << "the freed slot 0 is used again";
  EXPECT_EQ(LoadOrEmpty("SHARED.TXT"), BytesOf("first"));
}

TEST_F(GameFileTest, InterleavedHandlesOnOneArchive) {
  const Bytes a = PatternBytes(5000, 11);
  const Bytes b = PatternBytes(3000, 12);
  ASSERT_TRUE(WriteArchiveOf("game.dat", {{"A", a}, {"B", b}}));
  ASSERT_EQ(MountArchive("game.dat"), 1);
  // All three handles share the one stream of the archive and each keeps its own position. A read
  // that relied on where the stream was left would return bytes belonging to another handle.
  GameFile fa, fb, fa2;
  ASSERT_EQ(OpenGameFile("A", "rb", &fa), 1);
  ASSERT_EQ(OpenGameFile("B", "rb", &fb), 1);
  ASSERT_EQ(OpenGameFile("A", "rb", &fa2), 1);
  ASSERT_EQ(SeekGameFile(&fa2, 4000, 0), 0);
  Bytes ra, rb, ra2;
  u8 chunk[7];
  // A needs 715 reads of up to 7 bytes, B needs 1000 of 3, and the third handle has 1000 bytes
  // left after its seek. The remaining turns read at the end and must add nothing.
  for (int turn = 0; turn < 2000; ++turn) {
    std::size_t n = ReadGameFile(chunk, 1, sizeof(chunk), &fa);
    ra.insert(ra.end(), chunk, chunk + n);
    n = ReadGameFile(chunk, 1, 3, &fb);
    rb.insert(rb.end(), chunk, chunk + n);
    const i32 c = GetcGameFile(&fa2);
    if (c >= 0) ra2.push_back(static_cast<u8>(c));
  }
  EXPECT_EQ(ra, a);
  EXPECT_EQ(rb, b);
  EXPECT_EQ(ra2, Bytes(a.begin() + 4000, a.end()));
  EXPECT_EQ(GetcGameFile(&fa2), -1);
  EXPECT_EQ(TellGameFile(&fa2), 5000);
}

TEST_F(GameFileTest, RefusedArchivesLeaveTheirSlotFree) {
  const std::vector<NamedBytes> entries = {{"A", BytesOf("alpha")}, {"B", BytesOf("beta")}};
  ASSERT_TRUE(WriteArchiveOf("good.dat", entries));
  const Bytes good = ReadDiskFile("good.dat");
  const u32 count = static_cast<u32>(entries.size());
  struct Case {
    const char* what;
    Bytes image;
  };
  // In the header the magic starts at byte 0, the version is at 16 and the entry count at 20. The
  // good version is 256, so 255 and 257 test both neighbours.
  std::vector<Case> cases;
  auto header = [&](const std::function<void(Bytes&)>& edit) {
    Bytes b = good;
    edit(b);
    return b;
  };
  cases.push_back({"magic MFILE followed by a further letter", header([](Bytes& b) { b[5] = 'X'; })});
  cases.push_back({"magic cut short", header([](Bytes& b) { b[4] = 0; })});
  cases.push_back({"version 255", header([](Bytes& b) { PutU32(b.data() + 16, 255); })});
  cases.push_back({"version 257", header([](Bytes& b) { PutU32(b.data() + 16, 257); })});
  cases.push_back({"count 0", header([](Bytes& b) { PutU32(b.data() + 20, 0); })});
  cases.push_back({"negative count", header([](Bytes& b) { PutU32(b.data() + 20, 0xFFFFFFFFu); })});
  cases.push_back({"count past the end of the file",
                   header([&](Bytes& b) { PutU32(b.data() + 20, static_cast<u32>(b.size() / 96 + 1)); })});
  // In 32 bits 0x7FFFFFFF * 96 wraps to 0xFFFFFFA0, which is -96 when signed and would pass a
  // plain upper limit, so the directory size must not be judged by a wrapped product.
  cases.push_back({"huge count", header([](Bytes& b) { PutU32(b.data() + 20, 0x7FFFFFFFu); })});
  cases.push_back({"header cut short", Bytes(good.begin(), good.begin() + 200)});
  cases.push_back({"directory cut short", Bytes(good.begin(), good.begin() + ArchiveHeaderSize + 100)});
  // Records are 96 bytes long, with the name at 0, the hash at 64, the offset at 68 and the size
  // at 72. Here d[96 + 72] starts the second record's size, and four 0xFF bytes make it -1.
  cases.push_back({"negative body size", EditArchive(good, count, [](Bytes&, u8* d) {
                     for (int k = 0; k < 4; ++k) d[96 + 72 + k] = 0xFF;
                   })});
  // Byte 71 is the top byte of the first record's offset, so 0x80 sets its sign bit.
  cases.push_back({"negative body offset", EditArchive(good, count, [](Bytes&, u8* d) { d[68 + 3] = 0x80; })});
  // All 64 name bytes of the second record are filled, so a string comparison would run on into
  // the hash field.
  cases.push_back(
      {"name field without a NUL", EditArchive(good, count, [](Bytes&, u8* d) { std::memset(d + 96, 'N', 64); })});
  cases.push_back({"empty file", {}});

  for (const Case& c : cases) {
    ASSERT_TRUE(WriteDiskFile("bad.dat", c.image));
    EXPECT_EQ(MountArchive("bad.dat"), 0) << c.what;
    // This looks at both the stream and the directory of each slot, so whatever a mount acquired
    // before refusing has to be released again.
    EXPECT_TRUE(AllArchiveSlotsFree()) << c.what;
  }
  EXPECT_EQ(MountArchive("missing.dat"), 0);
  EXPECT_EQ(MountArchive(std::string(260, 'p').c_str()), 0) << "a path longer than the slot holds";
  EXPECT_EQ(MountArchive(nullptr), 0);
  EXPECT_TRUE(AllArchiveSlotsFree());
  ASSERT_EQ(MountArchive("good.dat"), 1);
  EXPECT_NE(ArchiveSlots[0].stream, nullptr) << "the next mount uses slot 0";
  EXPECT_EQ(LoadOrEmpty("B"), BytesOf("beta"));
}

TEST_F(GameFileTest, StoredHashesAreNotTrusted) {
  ASSERT_TRUE(WriteArchiveOf("good.dat", {{"A.TXT", BytesOf("alpha")}}));
  // Byte 64 is the low byte of the stored name hash. The entry is still found, so lookup cannot
  // depend on the stored value.
  const Bytes image = EditArchive(ReadDiskFile("good.dat"), 1, [](Bytes&, u8* d) { d[64] ^= 0x5A; });
  ASSERT_TRUE(WriteDiskFile("edited.dat", image));
  ASSERT_EQ(MountArchive("edited.dat"), 1);
  EXPECT_EQ(LoadOrEmpty("a.txt"), BytesOf("alpha"));
}

TEST_F(GameFileTest, SeventeenthMountIsRefused) {
  ASSERT_TRUE(WriteArchiveOf("game.dat", {{"A", BytesOf("a")}}));
  for (int i = 0; i < ArchiveSlotCount; ++i) ASSERT_EQ(MountArchive("game.dat"), 1) << i;
  EXPECT_EQ(MountArchive("game.dat"), 0);
  // One call frees one slot even though every slot holds this path, which leaves room for exactly
  // one more mount.
  EXPECT_EQ(UnmountArchive("game.dat"), 1);
  EXPECT_EQ(ArchiveSlots[0].stream, nullptr) << "the first match in slot order is closed";
  EXPECT_EQ(MountArchive("game.dat"), 1);
  EXPECT_EQ(MountArchive("game.dat"), 0);
}

// The same reads and seeks on a loose file and on an archive entry of 130 bytes.
class ReadAndSeekTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    content_ = PatternBytes(130, 5);
    ASSERT_TRUE(WriteDiskFile("LOOSE.BIN", content_));
    // The 33 bytes of FIRST put ENTRY.BIN at a non-zero offset, so a read or seek that forgot the
    // entry's offset would give wrong bytes.
    ASSERT_TRUE(WriteArchiveOf("game.dat", {{"FIRST", PatternBytes(33, 9)}, {"ENTRY.BIN", content_}}));
    ASSERT_EQ(MountArchive("game.dat"), 1);
    ASSERT_EQ(OpenGameFile(GetParam() ? "ENTRY.BIN" : "LOOSE.BIN", "rb", &file_), 1);
    ASSERT_EQ(file_.stream == nullptr, GetParam());
  }
  // This runs before the members are destroyed, so the handle is closed while its archive is still
  // mounted.
  void TearDown() override { CloseGameFile(&file_); }
  bool IsEntry() const { return GetParam(); }

  ScratchFolder folder_;
  Bytes content_;
  GameFile file_;
};

TEST_P(ReadAndSeekTest, ReadsCutToWholeItemsAtTheEnd) {
  ASSERT_EQ(SeekGameFile(&file_, 120, 0), 0);
  u8 buffer[16];
  std::memset(buffer, 0xEE, sizeof(buffer));
  EXPECT_EQ(ReadGameFile(buffer, 4, 3, &file_), 2u) << "10 bytes left hold two whole items of 4";
  EXPECT_EQ(0, std::memcmp(buffer, content_.data() + 120, 8));
  // For a loose file the C library may consume the two odd bytes and store them as part of a third
  // item. Only entries promise to stop at 128 and leave the rest of the buffer alone.
  if (IsEntry()) {
    EXPECT_EQ(TellGameFile(&file_), 128);
    EXPECT_EQ(buffer[8], 0xEE) << "nothing beyond the whole items is delivered";
    EXPECT_EQ(ReadGameFile(buffer, 4, 1, &file_), 0u);
    EXPECT_EQ(TellGameFile(&file_), 128) << "a refused read does not move";
    EXPECT_EQ(ReadGameFile(buffer, 1, 5, &file_), 2u);
  }
  EXPECT_EQ(ReadGameFile(buffer, 1, 1, &file_), 0u) << "at the exact end every read returns 0";
  EXPECT_EQ(GetcGameFile(&file_), -1);
  EXPECT_EQ(TellGameFile(&file_), 130);
}

TEST_P(ReadAndSeekTest, TellAfterSeekAndRead) {
  ASSERT_EQ(SeekGameFile(&file_, 100, 0), 0);
  u8 buffer[20];
  ASSERT_EQ(ReadGameFile(buffer, 1, 20, &file_), 20u);
  EXPECT_EQ(TellGameFile(&file_), 120);
  // From 120, moving by -120 gives 0 and by 50 gives 50; then -35 from the end gives 130 - 35 =
  // 95.
  ASSERT_EQ(SeekGameFile(&file_, -120, 1), 0);
  ASSERT_EQ(SeekGameFile(&file_, 50, 1), 0);
  EXPECT_EQ(TellGameFile(&file_), 50);
  ASSERT_EQ(SeekGameFile(&file_, -35, 2), 0);
  EXPECT_EQ(TellGameFile(&file_), 95);
  ASSERT_EQ(GetcGameFile(&file_), content_[95]);
  EXPECT_EQ(TellGameFile(&file_), 96);
  EXPECT_EQ(GetGameFileSize(&file_), 130u);
  EXPECT_EQ(TellGameFile(&file_), 96) << "taking the size keeps the position";
}

TEST_P(ReadAndSeekTest, SeekEdges) {
  struct Case {
    const char* what;
    i32 offset;
    i32 origin;
    bool entryOk;  // for an entry; a loose file follows the standard stream seek
    bool looseOk;
    i32 entryPosition;  // the position afterwards
  };
  const Case cases[] = {
      {"to the size", 130, 0, true, true, 130},
      {"to the end from the end", 0, 2, true, true, 130},
      {"past the end", 131, 0, false, true, 40},
      {"past the end from the end", 1, 2, false, true, 40},
      {"before the start", -1, 0, false, false, 40},
      {"before the start from here", -41, 1, false, false, 40},
      {"back to the start from here", -40, 1, true, true, 0},
      {"origin 3", 0, 3, false, false, 40},
      {"origin -1", 0, -1, false, false, 40},
  };
  for (const Case& c : cases) {
    // Starting from 40 puts the relative cases on either side of the start: -40 lands on 0 and is
    // accepted, -41 would give -1. A refused seek on an entry must leave the position at 40.
    ASSERT_EQ(SeekGameFile(&file_, 40, 0), 0);
    const bool expected = IsEntry() ? c.entryOk : c.looseOk;
    EXPECT_EQ(SeekGameFile(&file_, c.offset, c.origin) == 0, expected) << c.what;
    if (IsEntry()) {
      EXPECT_EQ(TellGameFile(&file_), c.entryPosition) << c.what;
    }
  }
}

TEST_P(ReadAndSeekTest, SeekGetStreamPositionsTheUnderlyingStream) {
  std::FILE* s = SeekGameFileGetStream(&file_, 7, 0);
  ASSERT_NE(s, nullptr);
  // Reading straight from the stream bypasses the handle, so an entry's handle still reports 7
  // after this byte is taken.
  EXPECT_EQ(std::fgetc(s), content_[7]);
  if (IsEntry()) {
    EXPECT_EQ(s, ArchiveSlots[0].stream);
    EXPECT_EQ(TellGameFile(&file_), 7) << "the handle's position follows the seek";
    EXPECT_EQ(SeekGameFileGetStream(&file_, 1, 2), nullptr);
    EXPECT_EQ(TellGameFile(&file_), 7);
    s = SeekGameFileGetStream(&file_, -10, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::fgetc(s), content_[120]);
  } else {
    EXPECT_EQ(s, file_.stream);
  }
  EXPECT_EQ(SeekGameFileGetStream(&file_, 0, 3), nullptr);
}

TEST_P(ReadAndSeekTest, UnscrambledReadsXorOnlyTheBytesDelivered) {
  ASSERT_EQ(SeekGameFile(&file_, 125, 0), 0);
  u8 buffer[12];
  std::memset(buffer, 0x11, sizeof(buffer));
  ASSERT_EQ(ReadGameFileUnscrambled(buffer, 2, 4, &file_), 2u) << "5 bytes left hold two items of 2";
  u8 plain[4];
  // Stored byte XOR delivered byte leaves just the key byte, which can then be compared across
  // positions.
  for (int i = 0; i < 4; ++i) plain[i] = static_cast<u8>(buffer[i] ^ content_[125 + i]);
  EXPECT_EQ(plain[0], plain[1]);
  EXPECT_EQ(plain[0], plain[3]) << "one fixed byte is XORed into every delivered byte";
  // A zero here would mean that the bytes were passed through unchanged.
  EXPECT_NE(plain[0], 0);
  if (IsEntry()) {
    EXPECT_EQ(buffer[4], 0x11) << "bytes not delivered are left alone";
  }
}

INSTANTIATE_TEST_SUITE_P(LooseAndEntry, ReadAndSeekTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Entry" : "LooseFile"; });

TEST_F(GameFileTest, BadArchiveHandlesReadNothing) {
  ASSERT_TRUE(WriteArchiveOf("game.dat", {{"A", BytesOf("alpha")}, {"B", BytesOf("beta")}}));
  ASSERT_EQ(MountArchive("game.dat"), 1);
  struct Case {
    const char* what;
    GameFile handle;
  };
  // The handle fields are stream, slot, entry and position. Only slot 0 is mounted, with entries 0
  // and 1, and entry 0 holds the five bytes of "alpha", so position 5 is its end.
  const Case cases[] = {
      {"negative slot", {nullptr, -1, 0, 0}},
      {"slot 16", {nullptr, 16, 0, 0}},
      {"free slot", {nullptr, 3, 0, 0}},
      {"negative entry", {nullptr, 0, -1, 0}},
      {"entry past the count", {nullptr, 0, 2, 0}},
      {"negative position", {nullptr, 0, 0, -1}},
      {"position at the end", {nullptr, 0, 0, 5}},
  };
  for (const Case& c : cases) {
    GameFile f = c.handle;
    u8 buffer[8];
    EXPECT_EQ(ReadGameFile(buffer, 1, 1, &f), 0u) << c.what;
    EXPECT_EQ(GetcGameFile(&f), -1) << c.what;
    EXPECT_EQ(f.position, c.handle.position) << c.what;
  }
  // The first five handles name no usable entry, so size and seek must fail too. The last two name
  // a real entry and are bad only in their position.
  for (int i = 0; i < 5; ++i) {
    GameFile f = cases[i].handle;
    EXPECT_EQ(GetGameFileSize(&f), 0u) << cases[i].what;
    EXPECT_NE(SeekGameFile(&f, 0, 0), 0) << cases[i].what;
    EXPECT_EQ(SeekGameFileGetStream(&f, 0, 0), nullptr) << cases[i].what;
  }
  GameFile f;
  ASSERT_EQ(OpenGameFile("B", "rb", &f), 1);
  EXPECT_EQ(CloseGameFile(&f), 1);
  EXPECT_EQ(f.stream, nullptr);
  EXPECT_EQ(f.archiveSlot, -1);
  EXPECT_EQ(f.entryIndex, -1);
  EXPECT_EQ(f.position, -1);
  u8 buffer[4];
  EXPECT_EQ(ReadGameFile(buffer, 1, 4, &f), 0u) << "a closed handle reads nothing";
  ASSERT_EQ(OpenGameFile("B", "rb", &f), 1);
  // The handle still holds its slot and entry numbers, so a read has to notice that the slot is no
  // longer in use.
  UnmountAllArchives();
  EXPECT_EQ(ReadGameFile(buffer, 1, 4, &f), 0u) << "a handle on an unmounted archive reads nothing";
}

TEST_F(GameFileTest, OpenRefusesEmptyNamesAndLeavesTheHandle) {
  // The odd starting values show the difference between two failures: an empty or null name leaves
  // the handle as it was, while a name that is not found resets it.
  GameFile f{nullptr, 7, 8, 9};
  EXPECT_EQ(OpenGameFile("", "rb", &f), 0);
  EXPECT_EQ(OpenGameFile(nullptr, "rb", &f), 0);
  EXPECT_EQ(f.archiveSlot, 7);
  EXPECT_EQ(f.entryIndex, 8);
  EXPECT_EQ(f.position, 9);
  EXPECT_EQ(OpenGameFile("NOT-THERE", "rb", &f), 0);
  EXPECT_EQ(f.stream, nullptr);
  EXPECT_EQ(f.archiveSlot, -1);
}

TEST_F(GameFileTest, LoadWholeFileEdgeCases) {
  ASSERT_TRUE(WriteArchiveOf("game.dat", {{"EMPTY", {}}, {"TAIL", PatternBytes(500, 4)}}));
  ASSERT_TRUE(WriteDiskFile("EMPTY.LOOSE", {}));
  ASSERT_EQ(MountArchive("game.dat"), 1);
  for (const char* name : {"EMPTY", "EMPTY.LOOSE"}) {
    u32 size = 77;
    u8* data = LoadWholeFile(name, &size);
    EXPECT_NE(data, nullptr) << name << ": an empty file is a valid empty buffer";
    EXPECT_EQ(size, 0u) << name;
    MemFree(data);
  }
  u32 size = 1234;
  EXPECT_EQ(LoadWholeFile("MISSING", &size), nullptr);
  EXPECT_EQ(LoadWholeFile("", &size), nullptr);
  EXPECT_EQ(LoadWholeFile(nullptr, &size), nullptr);
  EXPECT_EQ(size, 1234u) << "a failed load leaves size alone";

  // A body that runs past the end of a truncated archive reads short: no whole-file load.
  UnmountAllArchives();
  Bytes image = ReadDiskFile("game.dat");
  // TAIL is the last body in the file, so this leaves 499 of its 500 bytes while the directory
  // still says 500. The mount accepts that, and the shortage appears only when reading.
  image.resize(image.size() - 1);
  ASSERT_TRUE(WriteDiskFile("short.dat", image));
  ASSERT_EQ(MountArchive("short.dat"), 1);
  EXPECT_EQ(LoadWholeFile("TAIL", &size), nullptr);
  EXPECT_EQ(size, 1234u);
  GameFile f;
  ASSERT_EQ(OpenGameFile("TAIL", "rb", &f), 1);
  u8 buffer[600];
  // The request for 600 is first bounded by the entry's 500 bytes and then by the 499 that exist.
  EXPECT_EQ(ReadGameFile(buffer, 1, sizeof(buffer), &f), 499u) << "a short read, as from a short loose file";
  EXPECT_EQ(TellGameFile(&f), 499);
}

TEST_F(GameFileTest, LooseNamesMatchEachComponentWithoutCase) {
  ASSERT_TRUE(WriteDiskFile("res/Tables/p_field.pal", BytesOf("palette")));
  ASSERT_TRUE(WriteDiskFile("Exact/Name.txt", BytesOf("exact")));
  // These three names can exist side by side only on a file system that tells case apart.
  ASSERT_TRUE(WriteDiskFile("Exact/NAME.TXT", BytesOf("upper")));
  ASSERT_TRUE(WriteDiskFile("Exact/name.TXT", BytesOf("mixed")));
  struct Case {
    const char* name;
    const char* content;  // null: not found
  };
  // Upper-case letters sort before lower-case ones by byte value, so NAME.TXT comes before
  // Name.txt and name.TXT. That is why a name matching none of them exactly gets "upper".
  const Case cases[] = {
      {"RES\\TABLES\\P_FIELD.PAL", "palette"},
      {"res\\tables\\p_field.pal", "palette"},
      {"ReS/TaBlEs/P_FiElD.pAl", "palette"},
      {".\\RES\\TABLES\\P_FIELD.PAL", "palette"},
      {"RES\\\\TABLES\\P_FIELD.PAL", "palette"},
      {"Exact\\NAME.TXT", "upper"},  // a name that exists as written is taken as written
      {"Exact\\Name.txt", "exact"},
      {"EXACT\\nAmE.tXt", "upper"},  // among several matches the smallest name wins
      {"RES\\TABLES", nullptr},      // a folder is not a file
      {"RES\\TABLES\\P_FIELD.PAL\\X", nullptr},
      {"RES\\TABLE\\P_FIELD.PAL", nullptr},
  };
  for (const Case& c : cases) {
    bool ok = false;
    const Bytes got = LoadThroughLayer(c.name, &ok);
    EXPECT_EQ(ok, c.content != nullptr) << c.name;
    if (c.content != nullptr) {
      EXPECT_EQ(got, BytesOf(c.content)) << c.name;
    }
  }
  // The scratch folder's own path is given as it is, and only the components below it differ in
  // case.
  const std::string absolute = folder.Path() + "/RES/TABLES/P_FIELD.PAL";
  EXPECT_EQ(LoadOrEmpty(absolute.c_str()), BytesOf("palette"));
}

TEST_F(GameFileTest, ExistenceChecksAndCreation) {
  ASSERT_TRUE(WriteArchiveOf("game.dat", {{"IN\\ARCHIVE.TXT", BytesOf("x")}}));
  ASSERT_TRUE(WriteDiskFile("On Disk.txt", BytesOf("y")));
  ASSERT_EQ(MountArchive("game.dat"), 1);
  EXPECT_EQ(GameFileExists("in\\archive.txt"), 1);
  EXPECT_EQ(GameFileExists("ON DISK.TXT"), 1);
  EXPECT_EQ(GameFileExists("nowhere"), 0);
  EXPECT_EQ(DiskFileExists("IN\\ARCHIVE.TXT"), 0) << "the disk check ignores the archive";
  EXPECT_EQ(DiskFileExists("on disk.TXT"), 1);

  EXPECT_EQ(HasWildcard("A*.TXT"), 1);
  EXPECT_EQ(HasWildcard("A?.TXT"), 1);
  EXPECT_EQ(HasWildcard("A.TXT"), 0);
  EXPECT_EQ(HasWildcard(nullptr), 0);

  EXPECT_EQ(FileExistsOrCreatable("IN\\ARCHIVE.TXT"), 1);
  EXPECT_EQ(DiskFileExists("IN\\ARCHIVE.TXT"), 0) << "an archive entry needs no disk file";
  EXPECT_EQ(FileExistsOrCreatable("NEW.TXT"), 1);
  EXPECT_EQ(DiskFileExists("NEW.TXT"), 1) << "the check creates the file";
  // '*' is legal in a POSIX file name, so without the refusal this check would create a file of
  // that name.
  EXPECT_EQ(FileExistsOrCreatable("W*.TXT"), 0);
  EXPECT_EQ(DiskFileExists("W*.TXT"), 0);
  // The check creates a file but no parent folders.
  EXPECT_EQ(FileExistsOrCreatable("NO FOLDER\\X.TXT"), 0);
}

TEST_F(GameFileTest, RemoveDiskFileRemovesOnlyFiles) {
  ASSERT_TRUE(WriteDiskFile("Sub/Made.txt", BytesOf("x")));
  ASSERT_EQ(mkdir("Empty Folder", 0777), 0);
  EXPECT_EQ(RemoveDiskFile("SUB\\MADE.TXT"), 1);
  EXPECT_EQ(DiskFileExists("Sub/Made.txt"), 0);
  EXPECT_EQ(RemoveDiskFile("SUB\\MADE.TXT"), 0);
  // The folder is empty because std::remove would delete an empty folder on POSIX; a full one
  // would prove nothing.
  EXPECT_EQ(RemoveDiskFile("Empty Folder"), 0);
  struct stat info;
  EXPECT_EQ(stat("Empty Folder", &info), 0) << "a folder is never removed";
}

TEST_F(GameFileTest, MakeDirectoriesReusesFoldersOfAnotherCase) {
  ASSERT_EQ(mkdir("res", 0777), 0);
  EXPECT_EQ(MakeDirectories("RES\\Sound/WAVE"), 1);
  struct stat info;
  EXPECT_EQ(stat("res/Sound/WAVE", &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // stat compares names exactly, so this would succeed if a separate RES had been made beside res.
  EXPECT_NE(stat("RES", &info), 0) << "no second folder of another case";
  EXPECT_EQ(MakeDirectories("res\\sound\\wave"), 1) << "a folder already there counts as made";
  ASSERT_TRUE(WriteDiskFile("plain", BytesOf("file")));
  EXPECT_EQ(MakeDirectories("plain"), 0) << "a file is no folder";
  // A file is no better as a parent than as the last component.
  EXPECT_EQ(MakeDirectories("plain\\sub"), 0);
  EXPECT_EQ(MakeDirectories(""), 0);
}

}  // namespace
