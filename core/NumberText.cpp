#include "core/NumberText.h"

#include <cstring>

char NumberText[NumberTextSize];

namespace {

constexpr int NumberTextChars = NumberTextSize - 1;

// Copies the prefix (cut to fit) and returns its length.
int StartNumberText(const char* prefix) {
  int length = 0;
  if (prefix != nullptr) {
    while (length < NumberTextChars && prefix[length] != '\0') {
      NumberText[length] = prefix[length];
      ++length;
    }
  }
  NumberText[length] = '\0';
  return length;
}

// Appends text, cut to fit.
void AppendNumberText(int length, const char* text, int textLength) {
  const int room = NumberTextChars - length;
  const int count = textLength < room ? textLength : room;
  std::memcpy(NumberText + length, text, static_cast<std::size_t>(count));
  NumberText[length + count] = '\0';
}

// Writes value (> 0) grouped by thousands, backwards from the end of the buffer given;
// returns the first character written.
char* WriteGrouped(char* end, i64 value) {
  char* p = end;
  int counted = 0;
  while (value > 0) {
    if (counted != 0 && counted % 3 == 0) *--p = ',';
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
    ++counted;
  }
  return p;
}

char* FormatGrouped(const char* prefix, i64 value) {
  const int length = StartNumberText(prefix);
  if (value < 0) {
    AppendNumberText(length, "0", 1);
  } else {
    char digits[32];
    char* end = digits + sizeof digits;
    const char* first = WriteGrouped(end, value);
    AppendNumberText(length, first, static_cast<int>(end - first));
  }
  return NumberText;
}

}  // namespace

char* FormatPaddedNumber(const char* prefix, i32 value, i32 digits) {
  const int length = StartNumberText(prefix);
  if (value < 0) value = 0;
  if (digits < 1) {
    digits = 1;
    for (i32 v = value / 10; v > 0; v /= 10) ++digits;
  }
  if (digits > NumberTextChars - length) digits = NumberTextChars - length;
  for (int i = digits - 1; i >= 0; --i) {
    NumberText[length + i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  NumberText[length + digits] = '\0';
  return NumberText;
}

char* FormatThousands(const char* prefix, i32 value) { return FormatGrouped(prefix, value); }

char* FormatThousandsTimesTen(const char* prefix, i32 value) {
  // Zero times ten is still written as "0"; negative values give "0" as FormatThousands does.
  if (value == 0) {
    AppendNumberText(StartNumberText(prefix), "0", 1);
    return NumberText;
  }
  return FormatGrouped(prefix, static_cast<i64>(value) * 10);
}
