// Line and token reader for the level-script files: loads a whole file (a CDATA container or
// plain text), returns it line by line with comments cut and, on request, upper-cased outside
// quotes, and splits a line into at most 64 tokens.
#pragma once

#include "core/ByteSet.h"
#include "core/Types.h"

inline constexpr int ScriptLineMax = 1022;
inline constexpr int ScriptTokenMax = 64;
inline constexpr int ScriptTokenChars = 79;

struct ScriptReader {
  u8* text;  // MemAlloc buffer owned by the reader, not NUL-terminated
  u32 textSize;
  u8* cursor;
  u32 cursorPosition;
  ByteSet separators;
  char line[1024];
  u32 lineLength;
  u32 lineNumber;
  u32 tokenCount;
  char tokens[ScriptTokenMax][ScriptTokenChars + 1];
};

i32 OpenScriptFile(ScriptReader* reader, const char* path);
void RewindScript(ScriptReader* reader);
i32 ReadScriptLine(ScriptReader* reader, i32 upperCase);
i32 SplitScriptLine(ScriptReader* reader);
void CloseScriptFile(ScriptReader* reader);

i32 ParseUnsigned(const char* text, i32* out);
i32 ParseCount(const char* text, i32* out);
i32 ParseInteger(const char* text, i32* out);
i32 ParseReal(const char* text, f32* out);
