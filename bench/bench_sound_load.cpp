// The start-up cost of sound: LoadSoundEffects over the whole data set, every row decoded
// and uploaded into its slot (target: under one second). The data set is the built one
// (OV2_BINARY_DIR/game/OSTREVA2.DAT) when it exists, else the sound files made here.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ArchiveTools.h"
#include "core/GameFile.h"
#include "platform/null/NullBackend.h"
#include "sound/SoundSlots.h"
#include "sound/SoundTable.h"
#include "soundart/SoundArt.h"

namespace {

std::string MountedArchive;

bool MountDataSet() {
  const std::string built = std::string(OV2_BINARY_DIR) + "/game/OSTREVA2.DAT";
  if (std::filesystem::exists(built) && MountArchive(built.c_str())) {
    MountedArchive = built;
    std::printf("data set: %s\n", built.c_str());
    return true;
  }
  const std::vector<soundart::SoundAsset> assets = soundart::MakeSoundAssets();
  std::vector<ArchiveSource> entries;
  for (const soundart::SoundAsset& a : assets)
    entries.push_back({a.name.c_str(), a.bytes.data(), static_cast<u32>(a.bytes.size())});
  const std::string path = (std::filesystem::temp_directory_path() / "ov2-bench-sounds.dat").string();
  if (!WriteArchiveFile(path.c_str(), entries.data(), static_cast<u32>(entries.size())) || !MountArchive(path.c_str()))
    return false;
  MountedArchive = path;
  std::printf("data set: the sound files made by the generator\n");
  return true;
}

void BM_LoadSoundEffects(benchmark::State& state) {
  i32 result = 0;
  for (auto _ : state) result = LoadSoundEffects();
  u64 bytes = 0;
  for (const SoundSlot& s : SoundSlots) bytes += s.byteSize;
  state.counters["rows_ok"] = result;
  state.counters["pcm_MB"] = static_cast<f64>(bytes) / 1e6;
}
BENCHMARK(BM_LoadSoundEffects)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  if (!MountDataSet()) {
    std::fprintf(stderr, "bench_sound_load: no data set\n");
    return 1;
  }
  platform::null::Install();
  InitSound();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // One start-up as the game makes it, for the target line.
  ShutdownSound();
  InitSound();
  const auto t0 = std::chrono::steady_clock::now();
  const i32 ok = LoadSoundEffects();
  const f64 ms = std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("LoadSoundEffects: %.1f ms for the whole set, all rows %s (target under 1000 ms)\n", ms,
              ok ? "loaded" : "NOT loaded");
  ShutdownSound();
  benchmark::Shutdown();
  UnmountArchive(MountedArchive.c_str());
  return 0;
}
