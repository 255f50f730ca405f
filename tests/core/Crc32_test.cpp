/*
 * Compares CRC-32 results with known values, with and without upper-casing, and checks the
 * upper-casing of each byte value.
 */
#include "core/Crc32.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Crc32, StandardCheckValues) {
  struct Case {
    const char* name;
    const char* text;
    u32 upperCase;
    u32 crc;
  };
  const Case cases[] = {
      {"check string", "123456789", 0, 0xCBF43926u},
      {"empty", "", 0, 0u},
      {"one byte", "a", 0, 0xE8B7BE43u},
      {"upper-casing folds letters", "abc", 1, 0xA3830348u /* CRC-32 of "ABC" */},
      {"upper-casing leaves digits", "123456789", 1, 0xCBF43926u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeCrc32(c.text, static_cast<i32>(std::strlen(c.text)), c.upperCase), c.crc) << c.name;
  }
}

TEST(Crc32, ToUpperAsciiChangesOnlyLowerCaseLetters) {
  // The counter is an int because an i8 could never reach 128 and the loop would not end.
  for (int v = -128; v < 128; ++v) {
    const i8 c = static_cast<i8>(v);
    const i8 expected = (v >= 'a' && v <= 'z') ? static_cast<i8>(v - 32) : c;
    EXPECT_EQ(ToUpperAscii(c), expected) << v;
  }
}
