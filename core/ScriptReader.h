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

// Loads the named file (a CDATA container, else the plain file) and rewinds; a text the
// reader still holds is freed first. 1 when a text was loaded; 0 leaves the reader closed.
i32 OpenScriptFile(ScriptReader* reader, const char* path);
// The same for a text already in memory: the reader keeps its own copy of the bytes.
i32 OpenScriptText(ScriptReader* reader, const void* bytes, u32 size);
void RewindScript(ScriptReader* reader);
i32 ReadScriptLine(ScriptReader* reader, i32 upperCase);
i32 SplitScriptLine(ScriptReader* reader);
void CloseScriptFile(ScriptReader* reader);

// Number checks of token texts. Digit strings beyond the 32-bit range saturate at
// INT32_MAX (or INT32_MIN for a negative ParseInteger text); reals beyond the f32 range
// saturate at the largest f32 of that sign.
i32 ParseUnsigned(const char* text, i32* out);
i32 ParseCount(const char* text, i32* out);
i32 ParseInteger(const char* text, i32* out);
i32 ParseReal(const char* text, f32* out);
