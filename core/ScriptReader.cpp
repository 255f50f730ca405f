#include "core/ScriptReader.h"

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Memory.h"

namespace {

bool IsSeparator(const ScriptReader* reader, char c) {
  // Bytes 128..255 arrive as negative chars here and are never separators.
  return IsInByteSet(&reader->separators, static_cast<signed char>(c)) != 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

i32 OpenScriptText(ScriptReader* reader, const void* bytes, u32 size) {
  CloseScriptFile(reader);
  if (bytes == nullptr && size != 0) return 0;
  u8* text = static_cast<u8*>(MemAlloc(size));
  if (text == nullptr) return 0;
  if (size != 0) std::memcpy(text, bytes, size);
  reader->text = text;
  reader->textSize = size;
  RewindScript(reader);
  return 1;
}

void RewindScript(ScriptReader* reader) {
  reader->cursor = reader->text;
  reader->cursorPosition = 0;
  reader->lineNumber = 0;
  MakeByteSet(&reader->separators, '\t', ' ', '=', ',', ';', ':', -1);
}

i32 ReadScriptLine(ScriptReader* reader, i32 upperCase) {
  std::memset(reader->line, 0, sizeof reader->line);
  reader->lineLength = 0;  // also at the end: no old line is split again
  if (reader->text == nullptr || reader->cursorPosition >= reader->textSize) return 0;
  reader->lineNumber += 1;

  const u8* text = reader->text;
  const u32 size = reader->textSize;
  u32 pos = reader->cursorPosition;
  bool quoting = false;
  while (pos < size && reader->lineLength < static_cast<u32>(ScriptLineMax)) {
    u8 b = text[pos];
    if (b == 0 || b == '\r' || b == '\n') break;
    if (b == '"') {
      quoting = !quoting;
    } else if (upperCase != 0 && !quoting && b >= 'a' && b <= 'z') {
      b = static_cast<u8>(b - 'a' + 'A');
    }
    reader->line[reader->lineLength++] = static_cast<char>(b);
    ++pos;
  }
  // The next call starts on the next line: a NUL that ended this one and the whole run of
  // line breaks after it are stepped over, so blank lines between lines are never returned.
  if (pos < size && text[pos] == 0) ++pos;
  while (pos < size && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
  reader->cursorPosition = pos;
  reader->cursor = reader->text + pos;

  // Everything from the first '#' on is a comment, quoted or not.
  for (u32 i = 0; i < reader->lineLength; ++i) {
    if (reader->line[i] == '#') {
      std::memset(reader->line + i, 0, reader->lineLength - i);
      reader->lineLength = i;
      break;
    }
  }
  return 1;
}

i32 SplitScriptLine(ScriptReader* reader) {
  reader->tokenCount = 0;
  std::memset(reader->tokens, 0, sizeof reader->tokens);
  if (reader->text == nullptr) return 0;

  const char* line = reader->line;
  u32 length = reader->lineLength;
  if (length > static_cast<u32>(ScriptLineMax)) length = ScriptLineMax;
  u32 pos = 0;
  // A token longer than a slot continues as the next token, in the same (quoted or plain)
  // mode, so the characters of an over-long quoted text stay together.
  bool continuing = false;
  bool quoted = false;
  while (reader->tokenCount < static_cast<u32>(ScriptTokenMax)) {
    if (!continuing) {
      while (pos < length && IsSeparator(reader, line[pos])) ++pos;
      if (pos >= length) break;
      quoted = line[pos] == '"';
      if (quoted) ++pos;
    }
    char* token = reader->tokens[reader->tokenCount++];
    u32 count = 0;
    continuing = false;
    while (pos < length) {
      const char c = line[pos];
      if (quoted ? c == '"' : IsSeparator(reader, c)) {
        if (quoted) ++pos;  // the closing quote; a separator is skipped with the next token
        break;
      }
      if (count == static_cast<u32>(ScriptTokenChars)) {
        continuing = true;
        break;
      }
      token[count++] = c;
      ++pos;
    }
  }
  return 1;
}

void CloseScriptFile(ScriptReader* reader) {
  MemFree(reader->text);
  std::memset(reader, 0, sizeof *reader);
}

i32 ParseUnsigned(const char* text, i32* out) {
  if (text == nullptr || text[0] == '\0') {
    if (out != nullptr) *out = 0;
    return 0;
  }
  i64 value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!IsDigit(*p)) return 0;
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  if (out != nullptr) *out = static_cast<i32>(value);
  return 1;
}

i32 ParseCount(const char* text, i32* out) {
  i32 value = 0;
  const i32 ok = ParseUnsigned(text, &value);
  if (out != nullptr) *out = (ok != 0 && value > 0) ? value : 0;
  return ok;
}

i32 ParseInteger(const char* text, i32* out) {
  if (text == nullptr || text[0] == '\0') {
    if (out != nullptr) *out = 0;
    return 0;
  }
  const bool negative = text[0] == '-';
  const char* p = negative ? text + 1 : text;
  if (*p == '\0') return 0;
  const i64 limit = negative ? -static_cast<i64>(INT32_MIN) : INT32_MAX;
  i64 magnitude = 0;
  for (; *p != '\0'; ++p) {
    if (!IsDigit(*p)) return 0;
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > limit) magnitude = limit;
  }
  if (out != nullptr) *out = static_cast<i32>(negative ? -magnitude : magnitude);
  return 1;
}

i32 ParseReal(const char* text, f32* out) {
  if (text == nullptr || text[0] == '\0') {
    if (out != nullptr) *out = 0.0f;
    return 0;
  }
  // Digits, a leading '-', at most one '.' (never in the exponent) and at most one 'e' or
  // 'E' after a digit; at least one digit in all.
  bool seenDot = false;
  bool seenExponent = false;
  int digits = 0;
  for (int i = 0; text[i] != '\0'; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      ++digits;
    } else if (c == '-' && i == 0) {
    } else if (c == '.') {
      if (seenDot || seenExponent) return 0;
      seenDot = true;
    } else if (c == 'e' || c == 'E') {
      if (seenExponent || digits == 0) return 0;
      seenExponent = true;
    } else {
      return 0;
    }
  }
  if (digits == 0) return 0;
  double value = std::strtod(text, nullptr);
  if (value > FLT_MAX) value = FLT_MAX;
  if (value < -FLT_MAX) value = -FLT_MAX;
  if (out != nullptr) *out = static_cast<f32>(value);
  return 1;
}
