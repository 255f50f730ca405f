// A subcommand group of ov2tool ("archive", "cdata", "sound", ...). Each cmd_*.cpp file
// defines one static ToolCommand; main() dispatches on the first argument.
#pragma once

#include <cstdio>

struct ToolCommand {
  const char* name;
  const char* usage;  // one or more lines, each starting with "ov2tool "
  // argv[0] is the group name; returns the process exit status (0 success, 1 failure).
  int (*run)(int argc, char** argv);
  ToolCommand* next;

  ToolCommand(const char* name_, const char* usage_, int (*run_)(int, char**));
};

// The registered groups, in no particular order.
ToolCommand* FirstToolCommand();

// Writes "ov2tool: " and the message to stderr; returns 1 for use as an exit status.
int ToolFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
