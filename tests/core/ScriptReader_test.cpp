#include "core/ScriptReader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ExpectedLine {
  std::string line;
  std::vector<std::string> tokens;
};

struct ReaderCase {
  const char* name;
  std::string text;
  i32 upperCase;
  std::vector<ExpectedLine> lines;
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

std::string Words(int first, int count) {
  std::string s;
  for (int i = first; i < first + count; ++i) s += (s.empty() ? "W" : " W") + std::to_string(i);
  return s;
}

std::vector<std::string> WordList(int count) {
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) words.push_back("W" + std::to_string(i));
  return words;
}

// The 1030-character line: 1022 characters, then the remaining 8 as the next line. Its
// tokens are cut in slots of 79.
std::vector<std::string> Slots(char c, std::size_t n) {
  std::vector<std::string> tokens;
  for (std::size_t done = 0; done < n; done += ScriptTokenChars) {
    tokens.push_back(Repeat(c, std::min<std::size_t>(ScriptTokenChars, n - done)));
  }
  return tokens;
}

const std::vector<ReaderCase>& ReaderCases() {
  static const std::vector<ReaderCase> cases = {
      {"separators and upper-casing", "a=1;b 2", 1, {{"A=1;B 2", {"A", "1", "B", "2"}}}},
      {"every separator", "a\tb=c,d;e:f  g", 0, {{"a\tb=c,d;e:f  g", {"a", "b", "c", "d", "e", "f", "g"}}}},
      {"quoted text keeps case and comma", "TEXT \"Hello, World\" x", 1,
       {{"TEXT \"Hello, World\" X", {"TEXT", "Hello, World", "X"}}}},
      {"hash inside quotes still starts a comment", "TEXT \"a#b\"", 1, {{"TEXT \"a", {"TEXT", "a"}}}},
      {"empty quoted text is a token", "A \"\" B", 0, {{"A \"\" B", {"A", "", "B"}}}},
      {"quote inside a plain token is ordinary", "ab\"c d", 1, {{"AB\"c d", {"AB\"c", "d"}}}},
      {"no upper-casing when not asked", "MiXed case", 0, {{"MiXed case", {"MiXed", "case"}}}},
      {"only a to z are upper-cased; high bytes are not separators", "ab\xE4~ x\xA0y", 1,
       {{"AB\xE4~ X\xA0Y", {"AB\xE4~", "X\xA0Y"}}}},
      {"comment lines and blank lines are returned", "# note\n   \n  # x\nk", 1,
       {{"", {}}, {"   ", {}}, {"  ", {}}, {"K", {"K"}}}},
      {"1030-character line is cut at 1022", Repeat('x', 1030), 0,
       {{Repeat('x', 1022), Slots('x', 1022)}, {Repeat('x', 8), {Repeat('x', 8)}}}},
      {"1022-character line then a break gives no empty line", Repeat('x', 1022) + "\ny", 0,
       {{Repeat('x', 1022), Slots('x', 1022)}, {"y", {"y"}}}},
      {"70 words give 64 tokens", Words(0, 70), 0, {{Words(0, 70), WordList(64)}}},
      {"100-character word gives 79 and 21", Repeat('w', 100), 0,
       {{Repeat('w', 100), {Repeat('w', 79), Repeat('w', 21)}}}},
      {"79-character word stays one token", Repeat('w', 79) + " z", 0,
       {{Repeat('w', 79) + " z", {Repeat('w', 79), "z"}}}},
      {"long quoted text continues quoted", "\"" + Repeat('a', 80) + " " + Repeat('b', 19) + "\" c", 0,
       {{"\"" + Repeat('a', 80) + " " + Repeat('b', 19) + "\" c",
         {Repeat('a', 79), "a " + Repeat('b', 19), "c"}}}},
      {"CR, LF and CR LF line ends", "one\rtwo\nthree\r\nfour", 0,
       {{"one", {"one"}}, {"two", {"two"}}, {"three", {"three"}}, {"four", {"four"}}}},
      {"runs of breaks give no empty lines", "a\n\n\r\n\r\rb\r\n\r\n", 0, {{"a", {"a"}}, {"b", {"b"}}}},
      {"leading breaks give one empty line", "\n\r\nx", 0, {{"", {}}, {"x", {"x"}}}},
      {"text without a final break", "first\nlast", 0, {{"first", {"first"}}, {"last", {"last"}}}},
      {"a NUL ends a line", std::string("ab\0cd", 5), 0, {{"ab", {"ab"}}, {"cd", {"cd"}}}},
      {"empty text has no lines", "", 0, {}},
  };
  return cases;
}

TEST(ScriptReader, LinesAndTokens) {
  for (const ReaderCase& c : ReaderCases()) {
    SCOPED_TRACE(c.name);
    ScriptReader reader{};
    ASSERT_EQ(OpenScriptText(&reader, c.text.data(), static_cast<u32>(c.text.size())), 1);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const ExpectedLine& want = c.lines[i];
      ASSERT_EQ(ReadScriptLine(&reader, c.upperCase), 1) << "line " << i + 1;
      EXPECT_EQ(reader.lineNumber, i + 1);
      EXPECT_EQ(reader.lineLength, want.line.size());
      EXPECT_EQ(std::string(reader.line), want.line);
      // The slot behind the line is NUL-filled, not left over from a longer earlier line.
      for (std::size_t k = want.line.size(); k < sizeof reader.line; ++k) ASSERT_EQ(reader.line[k], 0) << k;
      ASSERT_EQ(SplitScriptLine(&reader), 1);
      ASSERT_EQ(reader.tokenCount, want.tokens.size()) << "line " << i + 1;
      for (std::size_t t = 0; t < want.tokens.size(); ++t) EXPECT_EQ(std::string(reader.tokens[t]), want.tokens[t]);
      for (std::size_t t = want.tokens.size(); t < ScriptTokenMax; ++t) EXPECT_EQ(reader.tokens[t][0], 0);
    }
    EXPECT_EQ(ReadScriptLine(&reader, c.upperCase), 0) << "after the last line";
    EXPECT_EQ(reader.line[0], 0);
    EXPECT_EQ(reader.lineLength, 0u) << "no line is left at the end";
    // A caller that splits once more at the end gets no tokens from the last line.
    ASSERT_EQ(SplitScriptLine(&reader), 1);
    EXPECT_EQ(reader.tokenCount, 0u);
    CloseScriptFile(&reader);
  }
}

TEST(ScriptReader, RewindAndReopen) {
  ScriptReader reader{};
  ASSERT_EQ(OpenScriptText(&reader, "one\ntwo", 7), 1);
  ASSERT_EQ(ReadScriptLine(&reader, 0), 1);
  ASSERT_EQ(ReadScriptLine(&reader, 0), 1);
  RewindScript(&reader);
  ASSERT_EQ(ReadScriptLine(&reader, 0), 1);
  EXPECT_STREQ(reader.line, "one");
  EXPECT_EQ(reader.lineNumber, 1u);

  // Opening again without closing replaces the text (the old one is freed; the leak
  // checker of the sanitizer build sees it otherwise) and starts from its beginning.
  ASSERT_EQ(OpenScriptText(&reader, "other", 5), 1);
  ASSERT_EQ(ReadScriptLine(&reader, 1), 1);
  EXPECT_STREQ(reader.line, "OTHER");
  EXPECT_EQ(reader.lineNumber, 1u);
  EXPECT_EQ(ReadScriptLine(&reader, 1), 0);

  // An empty text is a text: the open succeeds and there are no lines.
  ASSERT_EQ(OpenScriptText(&reader, nullptr, 0), 1);
  EXPECT_EQ(ReadScriptLine(&reader, 0), 0);
  EXPECT_EQ(SplitScriptLine(&reader), 1);
  EXPECT_EQ(reader.tokenCount, 0u);

  CloseScriptFile(&reader);
  const ScriptReader zero{};
  EXPECT_EQ(std::memcmp(&reader, &zero, sizeof reader), 0) << "a closed reader is zero-filled";
}

TEST(ScriptReader, NoTextLoaded) {
  ScriptReader reader{};
  std::memset(reader.line, 'q', sizeof reader.line - 1);
  std::strcpy(reader.tokens[0], "stale");
  reader.tokenCount = 1;
  EXPECT_EQ(ReadScriptLine(&reader, 1), 0);
  EXPECT_EQ(reader.line[0], 0) << "the line is cleared even when nothing is read";
  EXPECT_EQ(SplitScriptLine(&reader), 0);
  EXPECT_EQ(reader.tokenCount, 0u);
  EXPECT_EQ(reader.tokens[0][0], 0);

  // A refused open leaves the reader closed, even one that held a text.
  ASSERT_EQ(OpenScriptText(&reader, "abc", 3), 1);
  EXPECT_EQ(OpenScriptText(&reader, nullptr, 4), 0);
  EXPECT_EQ(reader.text, nullptr);
  EXPECT_EQ(ReadScriptLine(&reader, 0), 0);
}

enum class Check { Unsigned, Count, Integer, Real };

struct NumberCase {
  Check check;
  const char* text;
  i32 result;
  bool writes;    // false: out must keep its previous value
  double value;   // what out holds afterwards when written
};

TEST(ScriptReader, NumberChecks) {
  constexpr double Max = INT32_MAX;
  constexpr double Min = INT32_MIN;
  const NumberCase cases[] = {
      {Check::Unsigned, "0", 1, true, 0},
      {Check::Unsigned, "123", 1, true, 123},
      {Check::Unsigned, "007", 1, true, 7},
      {Check::Unsigned, "2147483647", 1, true, Max},
      {Check::Unsigned, "2147483648", 1, true, Max},
      {Check::Unsigned, "99999999999999999999999", 1, true, Max},
      {Check::Unsigned, "12a", 0, false, 0},
      {Check::Unsigned, "-1", 0, false, 0},
      {Check::Unsigned, " 1", 0, false, 0},
      {Check::Unsigned, "", 0, true, 0},
      {Check::Unsigned, nullptr, 0, true, 0},
      {Check::Count, "12", 1, true, 12},
      {Check::Count, "4294967296", 1, true, Max},
      {Check::Count, "12a", 0, true, 0},
      {Check::Count, "-3", 0, true, 0},
      {Check::Count, "", 0, true, 0},
      {Check::Integer, "-12", 1, true, -12},
      {Check::Integer, "42", 1, true, 42},
      {Check::Integer, "-0", 1, true, 0},
      {Check::Integer, "-2147483648", 1, true, Min},
      {Check::Integer, "-2147483649", 1, true, Min},
      {Check::Integer, "-99999999999999999999", 1, true, Min},
      {Check::Integer, "2147483648", 1, true, Max},
      {Check::Integer, "-", 0, false, 0},
      {Check::Integer, "1-2", 0, false, 0},
      {Check::Integer, "--1", 0, false, 0},
      {Check::Integer, "+1", 0, false, 0},
      {Check::Integer, "1.0", 0, false, 0},
      {Check::Integer, "", 0, true, 0},
      {Check::Integer, nullptr, 0, true, 0},
      {Check::Real, "1.5", 1, true, 1.5},
      {Check::Real, "-.5", 1, true, -0.5},
      {Check::Real, "2.", 1, true, 2.0},
      {Check::Real, "3e5", 1, true, 3e5},
      {Check::Real, "1.25E2", 1, true, 125.0},
      {Check::Real, "7", 1, true, 7.0},
      {Check::Real, "3e", 1, true, 3.0},
      {Check::Real, "1e999", 1, true, FLT_MAX},
      {Check::Real, "-1e999", 1, true, -FLT_MAX},
      {Check::Real, "1e-3", 0, false, 0},
      {Check::Real, "+1", 0, false, 0},
      {Check::Real, "e5", 0, false, 0},
      {Check::Real, "-e5", 0, false, 0},
      {Check::Real, "1.2.3", 0, false, 0},
      {Check::Real, "1e5.0", 0, false, 0},
      {Check::Real, "1e5e2", 0, false, 0},
      {Check::Real, "-", 0, false, 0},
      {Check::Real, ".", 0, false, 0},
      {Check::Real, "1-", 0, false, 0},
      {Check::Real, "1.5f", 0, false, 0},
      {Check::Real, "", 0, true, 0},
      {Check::Real, nullptr, 0, true, 0},
  };
  const char* names[] = {"ParseUnsigned", "ParseCount", "ParseInteger", "ParseReal"};
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string(names[static_cast<int>(c.check)]) + "(" + (c.text ? c.text : "null") + ")");
    const i32 sentinel = 777;
    if (c.check == Check::Real) {
      f32 out = sentinel;
      EXPECT_EQ(ParseReal(c.text, &out), c.result);
      EXPECT_EQ(out, c.writes ? static_cast<f32>(c.value) : static_cast<f32>(sentinel));
      continue;
    }
    i32 out = sentinel;
    i32 result = 0;
    switch (c.check) {
      case Check::Unsigned: result = ParseUnsigned(c.text, &out); break;
      case Check::Count: result = ParseCount(c.text, &out); break;
      default: result = ParseInteger(c.text, &out); break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(out, c.writes ? static_cast<i32>(c.value) : sentinel);
  }
}

}  // namespace
