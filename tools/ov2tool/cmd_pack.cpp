// ov2tool pack IN OUT / ov2tool unpack IN OUT: the packed-stream file tools.
#include <cstdio>

#include "ToolCommand.h"
#include "core/PackedStream.h"

namespace {

int CanOpen(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 0;
  std::fclose(file);
  return 1;
}

int RunPack(int argc, char** argv) {
  if (argc != 3) return ToolFail("usage: ov2tool pack IN OUT");
  if (PackFile(argv[1], argv[2])) return 0;
  if (!CanOpen(argv[1])) return ToolFail("pack: cannot open '%s'", argv[1]);
  return ToolFail("pack: cannot read '%s' or write '%s'", argv[1], argv[2]);
}

int RunUnpack(int argc, char** argv) {
  if (argc != 3) return ToolFail("usage: ov2tool unpack IN OUT");
  if (UnpackFile(argv[1], argv[2])) return 0;
  if (!CanOpen(argv[1])) return ToolFail("unpack: cannot open '%s'", argv[1]);
  return ToolFail("unpack: '%s' is not a complete packed stream, or '%s' cannot be written", argv[1], argv[2]);
}

ToolCommand kCmdPack("pack", "ov2tool pack IN OUT        pack a file into a packed stream", RunPack);
ToolCommand kCmdUnpack("unpack", "ov2tool unpack IN OUT      unpack a packed stream into a file", RunUnpack);

}  // namespace
