// Mounts arbitrary bytes as an MFILE archive and reads every entry through the file layer:
// handles, reads of several item sizes, seeks, byte fetches and whole-file loads.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/GameFile.h"
#include "core/Memory.h"

namespace {

// One temporary archive file per fuzzing process, removed when the process ends.
struct ScratchArchive {
  std::string path;
  ScratchArchive() {
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/ov2-fuzz-archive-" +
           std::to_string(getpid()) + ".dat";
  }
  ~ScratchArchive() { std::remove(path.c_str()); }
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void ExerciseEntry(const char* name, const uint8_t* data, size_t size, size_t e) {
  GameFile f;
  if (OpenGameFile(name, "rb", &f) == 0) return;
  if (f.stream != nullptr) {  // not an entry after all: leave the disk alone
    CloseGameFile(&f);
    return;
  }
  const u32 entrySize = GetGameFileSize(&f);
  u8 buffer[512];
  // Reads of several item sizes, each cut to whole items inside the entry.
  for (size_t itemSize : {1u, 3u, 4u, 96u}) {
    Check(SeekGameFile(&f, 0, 0) == 0);
    for (int turn = 0; turn < 8; ++turn) {
      const i32 before = TellGameFile(&f);
      const size_t got = ReadGameFile(buffer, itemSize, sizeof(buffer) / itemSize, &f);
      const i32 after = TellGameFile(&f);
      Check(after >= before && static_cast<u32>(after) <= entrySize);
      Check(static_cast<size_t>(after - before) == got * itemSize);
      if (got == 0) break;
    }
  }
  // Seeks chosen by the input, then a byte fetch, a scrambled read and a stream fetch.
  GameFile other;
  const bool two = OpenGameFile(name, "rb", &other) == 1;
  for (int k = 0; k < 4; ++k) {
    const uint8_t pick = size > 0 ? data[(e * 7 + k) % size] : 0;
    const i32 offset = static_cast<i32>(pick) * 37 - 1000 + static_cast<i32>(entrySize & 0xFFFF);
    const i32 origin = pick % 4;
    const i32 before = TellGameFile(&f);
    if (SeekGameFile(&f, offset, origin) != 0) Check(TellGameFile(&f) == before);
    GetcGameFile(&f);
    ReadGameFileUnscrambled(buffer, 2, 5, &f);
    if (two) ReadGameFile(buffer, 1, 7, &other);
    SeekGameFileGetStream(&f, offset, origin);
  }
  // A whole-file load agrees with reading the entry through a handle.
  u32 loadedSize = 0;
  u8* whole = LoadWholeFile(name, &loadedSize);
  if (whole != nullptr) {
    Check(loadedSize == entrySize);
    Check(SeekGameFile(&f, 0, 0) == 0);
    for (u32 at = 0; at < loadedSize;) {
      const size_t got = ReadGameFile(buffer, 1, sizeof(buffer), &f);
      Check(got > 0 && std::memcmp(buffer, whole + at, got) == 0);
      at += static_cast<u32>(got);
    }
    MemFree(whole);
  }
  if (two) CloseGameFile(&other);
  CloseGameFile(&f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchArchive scratch;
  std::FILE* out = std::fopen(scratch.path.c_str(), "wb");
  if (out == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(data, size, 1, out) == 1;
  if (std::fclose(out) != 0 || !written) return 0;
  if (MountArchive(scratch.path.c_str()) == 0) return 0;
  const ArchiveSlot& slot = ArchiveSlots[0];
  for (i32 e = 0; e < slot.entryCount && e < 32; ++e) {
    char name[ArchiveNameSize];
    std::memcpy(name, slot.directory[e].name, sizeof(name));
    Check(HashFileName(name) == slot.directory[e].nameHash);
    ExerciseEntry(name, data, size, static_cast<size_t>(e));
  }
  Check(UnmountArchive(scratch.path.c_str()) == 1);
  return 0;
}
