#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

TEST(NumberText, PaddedNumbers) {
  struct Case {
    const char* prefix;
    i32 value;
    i32 digits;
    const char* text;
  };
  const Case cases[] = {
      {"X", 7, 3, "X007"},
      {"X", 1234, 2, "X34"},
      {"X", 45, 0, "X45"},
      {"X", 0, 0, "X0"},
      {"X", 9, -4, "X9"},
      {"", 0, 3, "000"},
      {"Level ", 2147483647, 0, "Level 2147483647"},
      {"", 2147483647, 12, "002147483647"},
      {"n", -5, 2, "n00"},
      {nullptr, 12, 0, "12"},
  };
  for (const Case& c : cases) {
    char* result = FormatPaddedNumber(c.prefix, c.value, c.digits);
    EXPECT_EQ(result, NumberText);
    EXPECT_STREQ(result, c.text) << c.value << " with " << c.digits << " digits";
  }
}

TEST(NumberText, Thousands) {
  struct Case {
    const char* prefix;
    i32 value;
    const char* thousands;
    const char* timesTen;
  };
  const Case cases[] = {
      {"", 1234567, "1,234,567", "12,345,670"},
      {"", 123, "123", "1,230"},
      {"", 1000, "1,000", "10,000"},
      {"", 999, "999", "9,990"},
      {"", 1, "1", "10"},
      {"", 1000000, "1,000,000", "10,000,000"},
      {"", 2147483647, "2,147,483,647", "21,474,836,470"},
      {"Score ", 0, "Score ", "Score 0"},
      {"Score ", -5, "Score 0", "Score 0"},
      {"", INT32_MIN, "0", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatThousands(c.prefix, c.value), NumberText);
    EXPECT_STREQ(NumberText, c.thousands) << c.value;
    EXPECT_EQ(FormatThousandsTimesTen(c.prefix, c.value), NumberText);
    EXPECT_STREQ(NumberText, c.timesTen) << c.value << " x 10";
  }
}

TEST(NumberText, WritesStayInsideTheBuffer) {
  const std::string longPrefix(300, 'P');
  const std::string fitting(NumberTextSize - 1, 'P');
  // Fill the buffer so that a missing terminator shows up.
  std::memset(NumberText, 'z', sizeof NumberText);
  FormatPaddedNumber(longPrefix.c_str(), 5, 3);
  EXPECT_EQ(std::string(NumberText), fitting);
  FormatThousands(longPrefix.c_str(), 1234567);
  EXPECT_EQ(std::string(NumberText), fitting);
  FormatThousandsTimesTen(longPrefix.c_str(), 0);
  EXPECT_EQ(std::string(NumberText), fitting);

  // Digits are cut from the front: the low digits stay, as with a short digit count.
  FormatPaddedNumber(std::string(250, 'P').c_str(), 1234567, 1000);
  EXPECT_EQ(std::string(NumberText), std::string(250, 'P') + "001234567");
  FormatThousands(std::string(255, 'P').c_str(), 1234567);
  EXPECT_EQ(std::string(NumberText), std::string(255, 'P') + "1,23");
  FormatPaddedNumber("", 42, 100000);
  EXPECT_EQ(std::strlen(NumberText), static_cast<std::size_t>(NumberTextSize - 1));
  EXPECT_EQ(std::string(NumberText).substr(NumberTextSize - 3), "42");
}

}  // namespace
