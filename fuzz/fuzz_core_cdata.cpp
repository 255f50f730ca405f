// Reads arbitrary bytes as a CDATA container, from memory and as a file through the file
// layer; whatever is accepted must wrap back into the same container.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ByteOrder.h"
#include "core/Cdata.h"
#include "core/Memory.h"

namespace {

struct ScratchContainer {
  std::string path;
  ScratchContainer() {
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/ov2-fuzz-cdata-" +
           std::to_string(getpid()) + ".cd";
  }
  ~ScratchContainer() { std::remove(path.c_str()); }
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchContainer scratch;
  if (size > 1u << 20) return 0;
  u32 fromMemorySize = 0;
  u8* fromMemory = UnwrapCdataImage(data, static_cast<u32>(size), &fromMemorySize);

  std::FILE* out = std::fopen(scratch.path.c_str(), "wb");
  if (out != nullptr) {
    const bool written = size == 0 || std::fwrite(data, size, 1, out) == 1;
    if (std::fclose(out) == 0 && written) {
      u32 fromFileSize = 0;
      u8* fromFile = LoadCdataFile(scratch.path.c_str(), &fromFileSize);
      Check((fromFile != nullptr) == (fromMemory != nullptr));
      if (fromFile != nullptr)
        Check(fromFileSize == fromMemorySize && std::memcmp(fromFile, fromMemory, fromFileSize) == 0);
      MemFree(fromFile);
    }
  }

  if (fromMemory != nullptr) {
    Check(fromMemorySize == size - CdataHeaderSize);
    const u32 scheme = GetU32(data + 8);
    u32 imageSize = 0;
    u8* image =
        WrapCdataImage(fromMemory, fromMemorySize, GetU32(data + 12), scheme == CdataSchemeFlat ? 1 : 0, &imageSize);
    Check(image != nullptr && imageSize == size);
    // Bytes 6 and 7 of the magic field are not read; everything else comes back.
    Check(std::memcmp(image, data, 6) == 0 && std::memcmp(image + 8, data + 8, size - 8) == 0);
    MemFree(image);
  }
  MemFree(fromMemory);
  return 0;
}
