// The MAPS file of the ball's blend table: writer and reader round trip, and every way a
// file can be refused without touching the live table.
#include "graphics/MapsFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GraphicsFixtures.h"

namespace {

using Bytes = std::vector<u8>;

// Row and column weigh differently in the value, so a table with its indices swapped or its bytes
// shifted does not compare equal: index 0x0102 gives 7 + 6 + 1 = 14, while 0x0201 gives 14 + 3 + 1
// = 18.
Bytes SampleTable() {
  Bytes table(BallBlendTableSize);
  for (u32 i = 0; i < BallBlendTableSize; ++i) table[i] = static_cast<u8>((i >> 8) * 7 + (i & 0xFF) * 3 + 1);
  return table;
}

Bytes EncodeMaps(const Bytes& table) {
  u8* bytes = nullptr;
  u32 size = 0;
  // An encoder failure becomes an empty vector, and the size ASSERT of the round-trip test stops
  // there before it forms iterators into the file.
  if (!EncodeMapsFile(table.data(), &bytes, &size)) return {};
  return TakeBytes(bytes, size);
}

TEST(MapsFileTest, WriterAndReaderRoundTripThroughTheFileLayer) {
  ScratchFolder folder;
  const Bytes table = SampleTable();
  const Bytes file = EncodeMaps(table);
  ASSERT_EQ(file.size(), 828u + 65536u);
  EXPECT_EQ(std::memcmp(file.data(), "MAPS\0", 5), 0);
  EXPECT_EQ(Bytes(file.begin() + 5, file.begin() + 828), Bytes(823, 0)) << "the rest of the header is zero";
  EXPECT_EQ(Bytes(file.begin() + 828, file.end()), table);

  ASSERT_EQ(SaveMapsFile("saved.mam", table.data()), 1);
  Bytes read(BallBlendTableSize, 0);
  ASSERT_EQ(ReadMapsFile("saved.mam", read.data()), 1);
  EXPECT_EQ(read, table);

  // The game's own name, as a loose file under RES\TABLES.
  WriteFixtureFile("RES/TABLES/P_FIELD.MAM", file);
  Bytes again(BallBlendTableSize, 0);
  ASSERT_EQ(ReadMapsFile(BallBlendFileName, again.data()), 1);
  EXPECT_EQ(again, table);
}

TEST(MapsFileTest, BadFilesAreRefusedAndLeaveTheTableAsItWas) {
  ScratchFolder folder;
  const Bytes good = EncodeMaps(SampleTable());
  // Works on a fresh copy of the good file per call, so a case carries one defect and its refusal
  // can be traced to it.
  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty file", {}},
      {"short header", Bytes(good.begin(), good.begin() + 827)},
      {"header only", Bytes(good.begin(), good.begin() + 828)},
      {"one table byte short", Bytes(good.begin(), good.end() - 1)},
      {"other magic", with([](Bytes& b) { b[3] = 'X'; })},
      {"magic without its NUL", with([](Bytes& b) { b[4] = 'S'; })},
      {"lower-case magic", with([](Bytes& b) { b[0] = 'm'; })},
  };
  for (const Case& c : cases) {
    WriteFixtureFile("bad.mam", c.file);
    // The 0xAB fill makes a partial copy visible: a reader that wrote before it finished checking
    // would change some of it.
    Bytes table(BallBlendTableSize, 0xAB);
    EXPECT_EQ(ReadMapsFile("bad.mam", table.data()), 0) << c.name;
    EXPECT_EQ(table, Bytes(BallBlendTableSize, 0xAB)) << c.name;
    EXPECT_EQ(ParseMapsFile(c.file.data(), c.file.size(), table.data()), 0) << c.name;
    EXPECT_EQ(table, Bytes(BallBlendTableSize, 0xAB)) << c.name;
  }
  Bytes table(BallBlendTableSize, 0);
  EXPECT_EQ(ReadMapsFile("missing.mam", table.data()), 0);
  EXPECT_EQ(ReadMapsFile("bad.mam", nullptr), 0);
  WriteFixtureFile("good.mam", good);
  // With a valid file on disk, the null destination is the one reason left to refuse.
  EXPECT_EQ(ReadMapsFile("good.mam", nullptr), 0);
}

TEST(MapsFileTest, HeaderBytesAfterTheMagicAndTrailingBytesAreNotRead) {
  ScratchFolder folder;
  const Bytes table = SampleTable();
  Bytes file = EncodeMaps(table);
  // The header is no longer zero after the magic, and two bytes follow the table, so the reader
  // has to treat 828 + 65536 as a minimum size, not an exact one.
  for (u32 i = 5; i < 828; ++i) file[i] = static_cast<u8>(i);
  file.push_back(1);
  file.push_back(2);
  WriteFixtureFile("odd.mam", file);
  Bytes read(BallBlendTableSize, 0);
  ASSERT_EQ(ReadMapsFile("odd.mam", read.data()), 1);
  EXPECT_EQ(read, table);
}

}  // namespace
