// ov2tool cdata: wrap a file into a CDATA container and take it out again.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ToolCommand.h"
#include "core/Cdata.h"
#include "core/FormatKeys.h"
#include "core/GameFile.h"
#include "core/Memory.h"

namespace {

bool ParseKey(const char* text, u32* key) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value > 0xFFFFFFFFull) return false;
  *key = static_cast<u32>(value);
  return true;
}

int RunPack(int argc, char** argv) {
  u32 key = DefaultCdataKey;
  i32 flat = 0;
  const char* files[2] = {nullptr, nullptr};
  int fileCount = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
      if (!ParseKey(argv[++i], &key)) return ToolFail("bad key '%s'", argv[i]);
    } else if (std::strcmp(argv[i], "--scheme") == 0 && i + 1 < argc) {
      const char* scheme = argv[++i];
      if (std::strcmp(scheme, "mixed") == 0) {
        flat = 0;
      } else if (std::strcmp(scheme, "flat") == 0) {
        flat = 1;
      } else {
        return ToolFail("unknown scheme '%s' (mixed or flat)", scheme);
      }
    } else if (fileCount < 2 && argv[i][0] != '-') {
      files[fileCount++] = argv[i];
    } else {
      return ToolFail("usage: ov2tool cdata pack [--scheme mixed|flat] [--key K] IN OUT");
    }
  }
  if (fileCount != 2) return ToolFail("usage: ov2tool cdata pack [--scheme mixed|flat] [--key K] IN OUT");
  if (SaveCdataFile(files[0], files[1], key, flat) == 0) {
    return ToolFail("could not wrap '%s' into '%s' (missing or empty input, or output not writable)", files[0],
                    files[1]);
  }
  return 0;
}

int RunUnpack(int argc, char** argv) {
  if (argc != 4) return ToolFail("usage: ov2tool cdata unpack IN OUT");
  u32 size = 0;
  u8* payload = LoadCdataFile(argv[2], &size);
  if (payload == nullptr) return ToolFail("'%s' is not a readable CDATA container", argv[2]);
  std::FILE* out = OpenDiskFile(argv[3], "wb");
  if (out == nullptr) {
    MemFree(payload);
    return ToolFail("can't create '%s'", argv[3]);
  }
  bool ok = std::fwrite(payload, size, 1, out) == 1;
  MemFree(payload);
  if (std::fclose(out) != 0) ok = false;
  return ok ? 0 : ToolFail("can't write '%s'", argv[3]);
}

int RunCdata(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "pack") == 0) return RunPack(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "unpack") == 0) return RunUnpack(argc, argv);
  return ToolFail("usage: ov2tool cdata pack [--scheme mixed|flat] [--key K] IN OUT | unpack IN OUT");
}

ToolCommand kCmd("cdata",
                 "ov2tool cdata pack [--scheme mixed|flat] [--key K] IN OUT   wrap IN into a CDATA container\n"
                 "ov2tool cdata unpack IN OUT                                 write the payload of a container",
                 RunCdata);

}  // namespace
