// Fuzz target: a RIFF WAVE file loaded into a sound slot, into a buffer and into a memory
// sample, through the game file layer as the loader reads it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/GameFile.h"
#include "sound/SoundSlots.h"
#include "sound/WaveFile.h"

namespace {

std::string ScratchPath() {
  static std::string path = (std::filesystem::temp_directory_path() / "ov2-fuzz-wave-XXXXXX").string();
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  std::atexit([] { std::remove(path.c_str()); });
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchPath();
  static const i32 started = InitSound();
  if (!started || size > (1u << 20)) return 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  // What the reader accepts is playable and lies inside the file.
  GameFile file;
  if (OpenGameFile(path.c_str(), "rb", &file)) {
    WaveFormat wave;
    if (ReadWaveHeader(&file, &wave)) {
      const u64 at = static_cast<u64>(TellGameFile(&file));
      if (!IsPlayableWaveFormat(wave) || at + wave.dataSize > size) std::abort();
    }
    CloseGameFile(&file);
  }
  if (LoadWaveIntoSlot(path.c_str(), 1, 0, 0) && SoundSlots[1].buffer == 0) std::abort();
  if (LoadWaveIntoSlot(path.c_str(), 2, 0, 1) && SoundSlots[2].memorySample == nullptr) std::abort();
  LoadWaveIntoSlot(path.c_str(), 1, 1, 0);
  return 0;
}
