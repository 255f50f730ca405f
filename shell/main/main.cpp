// The program `ostrevan2`: the game on the SDL back end of the platform layer, run from the
// folder that holds its data archive.
#include <exception>

#include "platform/Backend.h"
#include "platform/sdl/SdlBackend.h"
#include "shell/CommandLine.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
  char commandLine[1024];
  JoinCommandLine(argc, argv, commandLine, sizeof commandLine);
  platform::SetBackend(platform::sdl::SdlBackend());
  try {
    return WinMain(commandLine);
  } catch (...) {
    // Nothing more of the run is done.
    return 1;
  }
}
