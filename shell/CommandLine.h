// The program's command line: "/0" starts in 640x480 at 8 bits and resets the saved
// display mode; "/R" marks the program's own restart after a display-mode change. Nothing
// else is recognised, and the R must be upper case.
#pragma once

#include "core/Types.h"

extern u32 RestartMode;            // "/R" seen
extern u32 LowVideoModeRequested;  // "/0" seen

// Scans the text character by character: at each '/', a following '0' sets
// LowVideoModeRequested and is stepped over, and then a following 'R' sets RestartMode.
// Sets flags only (it never clears them); a null text is an empty one.
void ScanCommandLine(const char* commandLine);

// The arguments after the program's name joined by single spaces into out (cut to
// capacity - 1 bytes, always terminated); returns the length written.
u32 JoinCommandLine(i32 argc, const char* const* argv, char* out, u32 capacity);
