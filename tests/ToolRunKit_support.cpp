#include "ToolRunKit.h"

#include <sys/wait.h>

#include <cstdio>

ToolRun RunCommandLine(const std::string& command) {
  ToolRun run{-1, {}};
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

ToolRun RunOv2tool(const std::string& arguments, ToolErrors errors) {
  const std::string tool = Quote(std::string(OV2_BINARY_DIR) + "/tools/ov2tool/ov2tool");
  return RunCommandLine(tool + " " + arguments + (errors == ToolErrors::Captured ? " 2>&1" : " 2>/dev/null"));
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}
