// ov2tool table constants ARCHIVE: reads the constants file the game would read with that
// archive mounted and prints every plain constant and every changed surface-table entry.
// ov2tool table play ...: whole games on the null back end (TablePlay.cpp).
#include <cstdio>
#include <cstring>
#include <vector>

#include "TablePlay.h"
#include "ToolCommand.h"
#include "core/GameFile.h"
#include "table/ConstantsFile.h"

namespace {

int RunTable(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "play") == 0) return RunTablePlay(argc, argv);
  if (argc != 3 || std::strcmp(argv[1], "constants") != 0) return ToolFail("usage: ov2tool table constants ARCHIVE");
  if (!MountArchive(argv[2])) return ToolFail("cannot mount archive '%s'", argv[2]);
  ResetPhysicsConstants();
  const i32 result = LoadPhysicsConstants();
  std::vector<char> text(WritePhysicsConstants(nullptr, 0, ConstantsListing::Listing) + 1);
  WritePhysicsConstants(text.data(), static_cast<u32>(text.size()), ConstantsListing::Listing);
  std::fputs(text.data(), stdout);
  UnmountArchive(argv[2]);
  if (result != 1) return ToolFail("the constants file could not be read to its end");
  return 0;
}

ToolCommand kCmd("table",
                 "ov2tool table constants ARCHIVE\n"
                 "ov2tool table play ARCHIVE --minutes M --seed S (--attract | --autoplay) [--level-seconds N]",
                 RunTable);

}  // namespace
