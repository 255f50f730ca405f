#include "shell/CommandLine.h"

u32 RestartMode = 0;
u32 LowVideoModeRequested = 0;

void ScanCommandLine(const char* commandLine) {
  if (!commandLine) return;
  for (const char* p = commandLine; *p; ++p) {
    if (*p != '/') continue;
    if (p[1] == '0') {
      LowVideoModeRequested = 1;
      ++p;
    }
    if (p[1] == 'R') {
      RestartMode = 1;
      ++p;
    }
  }
}

u32 JoinCommandLine(i32 argc, const char* const* argv, char* out, u32 capacity) {
  if (!out || capacity == 0) return 0;
  u32 length = 0;
  for (i32 i = 1; i < argc && argv && argv[i]; ++i) {
    if (i > 1 && length + 1 < capacity) out[length++] = ' ';
    for (const char* p = argv[i]; *p && length + 1 < capacity; ++p) out[length++] = *p;
  }
  out[length] = 0;
  return length;
}
