#include "graphics/Palette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void SetEntry(u8* palette, u32 i, u8 r, u8 g, u8 b) {
  palette[i * 3] = r;
  palette[i * 3 + 1] = g;
  palette[i * 3 + 2] = b;
}

// Every entry the far colour white, apart from those a test sets.
std::vector<u8> FarPalette() { return std::vector<u8>(PaletteBytes, 255); }

u32 TableIndex(u32 r, u32 g, u32 b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

class PaletteTables : public ::testing::Test {
 protected:
  void TearDown() override { FreeInverseColourTables(); }
};
}  // namespace

TEST(Palette, NearestPaletteIndex) {
  std::vector<u8> p = FarPalette();
  SetEntry(p.data(), 57, 10, 20, 30);
  SetEntry(p.data(), 200, 10, 20, 30);
  SetEntry(p.data(), 3, 100, 100, 100);   // system entry: never chosen
  SetEntry(p.data(), 120, 90, 100, 100);  // distance 10 from the system colour
  SetEntry(p.data(), 130, 100, 110, 100); // also 10: the lower index wins
  EXPECT_EQ(NearestPaletteIndex(10, 20, 30, p.data()), 57u);
  EXPECT_EQ(NearestPaletteIndex(100, 100, 100, p.data()), 120u);
  EXPECT_EQ(NearestPaletteIndex(12, 21, 30, p.data()), 57u);
  // White matches entries 10.. exactly; entry 10 comes first.
  EXPECT_EQ(NearestPaletteIndex(255, 255, 255, p.data()), 10u);
}

TEST(Palette, InverseTableStaysInTheGameRange) {
  // A random palette whose system entries hold the only exact matches of some colours.
  std::vector<u8> p(PaletteBytes);
  std::srand(12345);
  for (u8& v : p) v = static_cast<u8>(std::rand() & 0xFF);
  SetEntry(p.data(), 0, 0, 0, 0);
  SetEntry(p.data(), 255, 255, 255, 255);
  std::vector<u8> table(InverseColourTableSize, 0);
  BuildInverseColourTable(p.data(), table.data());
  for (u32 i = 0; i < InverseColourTableSize; ++i) {
    ASSERT_GE(table[i], FirstGameColour) << i;
    ASSERT_LE(table[i], LastGameColour) << i;
  }
}

TEST(Palette, InverseTableMatchesInSixBitSpaceWithTiesToTheLowestIndex) {
  std::vector<u8> p = FarPalette();
  // Entries 20 and 30 share a colour: the table names 20.
  SetEntry(p.data(), 20, 64, 128, 192);
  SetEntry(p.data(), 30, 64, 128, 192);
  // Entry 40 is (11, 0, 0), 6-bit 2; entry 41 is (8, 0, 0), 6-bit 2 as well. For the 5-bit
  // level 1 (2 x 1 = 2 in 6 bits) both are at distance 0, so the table takes 40, while the
  // full-precision search finds 41 as the exact match of (8, 0, 0).
  SetEntry(p.data(), 40, 11, 0, 0);
  SetEntry(p.data(), 41, 8, 0, 0);
  std::vector<u8> table(InverseColourTableSize, 0);
  BuildInverseColourTable(p.data(), table.data());
  EXPECT_EQ(table[TableIndex(64, 128, 192)], 20);
  EXPECT_EQ(table[TableIndex(8, 0, 0)], 40);
  EXPECT_EQ(NearestPaletteIndex(8, 0, 0, p.data()), 41u);
  // Level 0 (6-bit 0) is nearer 40 and 41 (distance 2) than any white entry.
  EXPECT_EQ(table[TableIndex(0, 0, 0)], 40);
  // Far colours go to the first white entry.
  EXPECT_EQ(table[TableIndex(255, 255, 255)], 10);
}

TEST_F(PaletteTables, LookupReadsTheEntryOfTheColour) {
  EXPECT_EQ(LookupInverseColour(255, 255, 255), 0u);  // no table yet
  ASSERT_EQ(AllocInverseColourTables(), 1);
  std::memset(InverseColourTable, 0, InverseColourTableSize);
  InverseColourTable[32767] = 77;
  InverseColourTable[1024] = 99;
  InverseColourTable[31 << 10] = 55;
  EXPECT_EQ(LookupInverseColour(255, 255, 255), 77u);
  EXPECT_EQ(LookupInverseColour(8, 0, 0), 99u);
  EXPECT_EQ(LookupInverseColour(15, 0, 0), 99u);
  // Channels outside 0..255 (sums of blended colours) are clamped, never read out of range.
  EXPECT_EQ(LookupInverseColour(300, -5, 0), 55u);
  EXPECT_EQ(LookupInverseColour(1000, 1000, 1000), 77u);
}

TEST_F(PaletteTables, RestoreCopiesTheSavedTable) {
  EXPECT_EQ(RestoreInverseColourTable(), 0);
  ASSERT_EQ(AllocInverseColourTables(), 1);
  u8* current = InverseColourTable;
  EXPECT_EQ(AllocInverseColourTables(), 1);  // existing tables are kept
  EXPECT_EQ(InverseColourTable, current);
  std::memset(SavedInverseColourTable, 33, InverseColourTableSize);
  std::memset(InverseColourTable, 0, InverseColourTableSize);
  EXPECT_EQ(RestoreInverseColourTable(), 1);
  EXPECT_EQ(InverseColourTable[0], 33);
  EXPECT_EQ(InverseColourTable[InverseColourTableSize - 1], 33);
}
