// ov2tool: developer tool over the game's own loaders and writers.
#include "ToolCommand.h"

#include <cstdarg>
#include <cstring>

#include "resources/StringTable.h"

namespace {
ToolCommand*& CommandListHead() {
  static ToolCommand* head = nullptr;
  return head;
}

void PrintUsage(FILE* out) {
  std::fprintf(out, "usage:\n");
  for (ToolCommand* c = FirstToolCommand(); c != nullptr; c = c->next) std::fprintf(out, "%s\n", c->usage);
}
}  // namespace

ToolCommand::ToolCommand(const char* name_, const char* usage_, int (*run_)(int, char**))
    : name(name_), usage(usage_), run(run_), next(CommandListHead()) {
  CommandListHead() = this;
}

ToolCommand* FirstToolCommand() { return CommandListHead(); }

int ToolFail(const char* format, ...) {
  std::fputs("ov2tool: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return 1;
}

int main(int argc, char** argv) {
  // The texts the game's loaders read (the default player names of a new save file).
  InstallGameStrings();
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  for (ToolCommand* c = FirstToolCommand(); c != nullptr; c = c->next) {
    if (std::strcmp(c->name, argv[1]) == 0) return c->run(argc - 1, argv + 1);
  }
  ToolFail("unknown command '%s'", argv[1]);
  PrintUsage(stderr);
  return 1;
}
