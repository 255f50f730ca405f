// Helpers of every test folder for running programs as a user would: a shell command line
// or this build's ov2tool, with what it printed and how it exited.
#pragma once

#include <string>

struct ToolRun {
  int status;       // the exit status; -1 when the program did not start or exit normally
  std::string out;  // what it wrote to its standard output
};

// Runs a command line through the shell and captures its standard output.
ToolRun RunCommandLine(const std::string& command);

// What becomes of ov2tool's standard error: left out of the capture or mixed into it.
enum class ToolErrors { Dropped, Captured };
// Runs this build's ov2tool with arguments as the shell reads them (quote paths with Quote).
ToolRun RunOv2tool(const std::string& arguments, ToolErrors errors = ToolErrors::Dropped);

// The text quoted for the shell, single quotes inside it kept.
std::string Quote(const std::string& text);
