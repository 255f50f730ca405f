// ov2tool archive: build, extract and list MFILE archives.
#include <cstring>

#include "ToolCommand.h"
#include "core/ArchiveTools.h"

namespace {

int RunArchive(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "build") == 0) {
    return BuildArchive(argv[2], argv[3]) != 0 ? 0 : ToolFail("could not build archive '%s'", argv[2]);
  }
  if (argc == 3 && std::strcmp(argv[1], "extract") == 0) {
    return ExtractArchive(argv[2]) != 0 ? 0 : ToolFail("could not mount archive '%s'", argv[2]);
  }
  if (argc == 3 && std::strcmp(argv[1], "list") == 0) {
    return ListArchive(argv[2]) != 0 ? 0 : ToolFail("could not mount archive '%s'", argv[2]);
  }
  return ToolFail("usage: ov2tool archive build OUT LIST | extract ARCHIVE | list ARCHIVE");
}

ToolCommand kCmd("archive",
                 "ov2tool archive build OUT LIST    build an archive from a list file (one name per line)\n"
                 "ov2tool archive extract ARCHIVE   write every entry below the current directory\n"
                 "ov2tool archive list ARCHIVE      print each entry's name, a tab and its size",
                 RunArchive);

}  // namespace
