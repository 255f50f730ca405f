// Any bytes as a script text: every line is read (upper-cased or not, chosen by the first
// byte), split into tokens and the tokens run through the number checks, while the
// reader's limits are checked after each step.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/ScriptReader.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// Kept off the stack: the reader is large.
ScriptReader Reader;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  const i32 upperCase = size > 0 ? (data[0] & 1) : 0;
  std::memset(&Reader, 0, sizeof Reader);
  Require(OpenScriptText(&Reader, data, static_cast<u32>(size)) == 1);
  u32 lines = 0;
  u32 lastPosition = 0;
  while (ReadScriptLine(&Reader, upperCase) == 1) {
    ++lines;
    Require(Reader.lineNumber == lines);
    Require(Reader.lineLength <= static_cast<u32>(ScriptLineMax));
    Require(std::strlen(Reader.line) == Reader.lineLength);
    for (std::size_t i = Reader.lineLength; i < sizeof Reader.line; ++i) Require(Reader.line[i] == 0);
    Require(std::memchr(Reader.line, '#', Reader.lineLength) == nullptr);
    // Every line moves the cursor on, so reading ends.
    Require(Reader.cursorPosition > lastPosition);
    Require(Reader.cursorPosition <= Reader.textSize);
    Require(Reader.cursor == Reader.text + Reader.cursorPosition);
    lastPosition = Reader.cursorPosition;

    Require(SplitScriptLine(&Reader) == 1);
    Require(Reader.tokenCount <= static_cast<u32>(ScriptTokenMax));
    std::size_t tokenChars = 0;
    for (u32 t = 0; t < static_cast<u32>(ScriptTokenMax); ++t) {
      const char* token = Reader.tokens[t];
      const std::size_t length = strnlen(token, ScriptTokenChars + 1);
      Require(length <= static_cast<std::size_t>(ScriptTokenChars));
      if (t >= Reader.tokenCount) Require(length == 0);
      tokenChars += length;
      i32 value = 0;
      f32 real = 0.0f;
      if (ParseCount(token, &value)) Require(value >= 0);
      ParseUnsigned(token, &value);
      ParseInteger(token, &value);
      ParseReal(token, &real);
    }
    Require(tokenChars <= Reader.lineLength);
  }
  Require(Reader.cursorPosition == Reader.textSize);
  Require(ReadScriptLine(&Reader, upperCase) == 0);
  CloseScriptFile(&Reader);
  return 0;
}
