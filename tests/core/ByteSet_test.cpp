#include "core/ByteSet.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::set<int> Members(const ByteSet& set) {
  std::set<int> members;
  for (int v = 0; v < 256; ++v) {
    if (IsInByteSet(&set, v)) members.insert(v);
  }
  return members;
}

TEST(ByteSet, MakeByteSet) {
  struct Case {
    const char* name;
    void (*make)(ByteSet*);
    std::set<int> members;
  };
  const Case cases[] = {
      {"values of 256 and more are skipped", [](ByteSet* s) { MakeByteSet(s, 300, 5, -1); }, {5}},
      {"a negative first value does not end the list", [](ByteSet* s) { MakeByteSet(s, -3, 7, -1); }, {7}},
      {"the first negative further value ends the list", [](ByteSet* s) { MakeByteSet(s, 0, 255, 256, 10, -1, 20); },
       {0, 10, 255}},
      {"nothing but out-of-range values", [](ByteSet* s) { MakeByteSet(s, 256, -1); }, {}},
      {"the separators of the script reader", [](ByteSet* s) { MakeByteSet(s, '\t', ' ', '=', ',', ';', ':', -1); },
       {'\t', ' ', '=', ',', ';', ':'}},
  };
  for (const Case& c : cases) {
    ByteSet set;
    for (auto& b : set.members) b = 0xFF;  // an earlier content is cleared
    c.make(&set);
    EXPECT_EQ(Members(set), c.members) << c.name;
  }
}

TEST(ByteSet, AddRemoveMergeSubtract) {
  ByteSet set;
  ClearByteSet(&set);
  EXPECT_TRUE(Members(set).empty());
  for (int v : {-1, 0, 128, 255, 256, 1000}) AddToByteSet(&set, v);
  EXPECT_EQ(Members(set), (std::set<int>{0, 128, 255}));
  // Values outside 0..255 are never members, whatever the bytes hold.
  EXPECT_EQ(IsInByteSet(&set, -1), 0);
  EXPECT_EQ(IsInByteSet(&set, 256), 0);
  EXPECT_EQ(IsInByteSet(&set, 0 - 256), 0);
  RemoveFromByteSet(&set, 128);
  RemoveFromByteSet(&set, -1);
  RemoveFromByteSet(&set, 511);
  EXPECT_EQ(Members(set), (std::set<int>{0, 255}));

  ByteSet other;
  MakeByteSet(&other, 1, 2, 255, -1);
  MergeByteSet(&set, &other);
  EXPECT_EQ(Members(set), (std::set<int>{0, 1, 2, 255}));
  MakeByteSet(&other, 2, 255, 77, -1);
  SubtractByteSet(&set, &other);
  EXPECT_EQ(Members(set), (std::set<int>{0, 1}));
}

}  // namespace
