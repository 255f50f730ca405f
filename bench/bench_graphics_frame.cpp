// One composed frame of play at 1024x768 in each pixel mode, on a chain of two back
// buffers, at two loads moving every frame over the table picture: the full load of 3
// balls, 100 enemy units, 50 shots and 100 effect animations, and a light one of 3 balls,
// 30 units, 20 shots and 10 effects. The reference, measured in the same run, is a plain
// copy of the whole frame in the same mode. After the table the program prints one line
// "compose/copy MODE LOAD RATIO" per mode and load, and last the worst ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "graphics/Blitters.h"
#include "graphics/FrameComposition.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"

namespace {

void SetMode(u32 mode) {
  ShutdownRenderer();
  Screen = {};
  Screen.width = 1024;
  Screen.height = 768;
  Screen.pixelMode = mode;
  InitScreenFormat(&Screen);
}

// A round sprite of frames of one size with transparent corners, stored as asked.
void MakeSprite(SpriteObject* object, i32 size, i32 frames, u32 packMode) {
  FreeSprite(object);
  std::memcpy(object->magic, "SPRITE", 7);
  object->version = 1;
  object->bitsPerPixel = 8;
  object->cachedFrame = -1;
  AllocFrameTable(object, frames);
  for (i32 k = 0; k < frames; ++k) {
    SpriteFrame& f = object->frames[k];
    f.width = f.height = size;
    f.hotspotX = f.hotspotY = size / 2;
    f.pixelCount = f.storedSize = size * size;
    f.pixels = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(size * size)));
    for (i32 y = 0; y < size; ++y) {
      for (i32 x = 0; x < size; ++x) {
        const i32 dx = x - size / 2, dy = y - size / 2;
        const bool inside = dx * dx + dy * dy < (size / 2) * (size / 2) - k;
        f.pixels[y * size + x] = inside ? static_cast<u8>(10 + (x * 3 + y + k * 5) % 200) : 0;
      }
    }
  }
  object->palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  for (u32 i = 0; i < SpritePaletteSize; ++i) object->palette[i] = static_cast<u8>(i * 7);
  BuildHiColourPalette(&object->screenColours, object->palette);
  if (packMode != SpritePackRaw) RepackFrames(object, packMode);
}

struct Mover {
  i32 index;
  i32 x, y, vx, vy;
};

void ComposeFrame(benchmark::State& state) {
  const u32 mode = static_cast<u32>(state.range(0));
  SetMode(mode);
  InitRenderer();
  const std::size_t rowBytes = 1024 * Screen.bytesPerPixel;
  for (std::size_t i = 0; i < rowBytes * 768; ++i) Screen.background[i] = static_cast<u8>(i * 31 >> 3);
  std::memcpy(Screen.layer, Screen.background, rowBytes * 768);
  MakeSprite(&SpriteObjects[0], 24, 1, SpritePackRaw);    // ball
  MakeSprite(&SpriteObjects[1], 64, 6, SpritePackBlocks);  // unit
  MakeSprite(&SpriteObjects[2], 16, 4, SpritePackRaw);    // shot
  MakeSprite(&SpriteObjects[3], 48, 12, SpritePackDelta);  // effect
  std::vector<Mover> movers;
  auto add = [&](i32 first, i32 count, i32 slot) {
    for (i32 i = 0; i < count; ++i) {
      const i32 index = first + i;
      SetInstanceSprite(&SpriteObjects[slot], &SpriteInstances[index]);
      movers.push_back({index, (index * 97) % 1024, (index * 61) % 768, 1 + index % 5, 2 - index % 4});
    }
  };
  const bool light = state.range(1) != 0;
  add(BallInstanceFirst, 3, 0);
  add(UnitInstanceFirst, light ? 30 : 100, 1);
  add(ShotInstanceFirst, light ? 20 : 50, 2);
  add(EffectInstanceFirst, light ? 10 : 100, 3);
  std::vector<u8> buffers[2] = {std::vector<u8>(rowBytes * 768), std::vector<u8>(rowBytes * 768)};
  i32 back = 0;
  FullRedrawCountdown = 3;
  for (auto _ : state) {
    for (Mover& m : movers) {
      m.x = (m.x + m.vx + 1100) % 1100 - 40;
      m.y = (m.y + m.vy + 840) % 840 - 40;
      SetInstancePosition(&SpriteInstances[m.index], m.x, m.y, 100 + m.index % 7);
      if (m.index >= EffectInstanceFirst && m.index < EffectInstanceFirst + 100) {
        AdvanceInstanceFrame(&SpriteInstances[m.index]);
      }
    }
    Screen.pitch = static_cast<u32>(rowBytes);
    Screen.framePixels = buffers[back].data();
    ComposeLockedFrame();
    AdvanceFlipRing();
    back ^= 1;
    benchmark::DoNotOptimize(buffers[back].data());
  }
  for (i32 i = 0; i < 4; ++i) FreeSprite(&SpriteObjects[i]);
  ResetSpriteInstances();
  ShutdownRenderer();
}

void WholeFrameCopy(benchmark::State& state) {
  SetMode(static_cast<u32>(state.range(0)));
  const std::size_t bytes = 1024u * 768u * Screen.bytesPerPixel;
  std::vector<u8> src(bytes, 0x5A), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
  }
}

}  // namespace

BENCHMARK(ComposeFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(PixelMode8, PixelMode32, 1), {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeFrameCopy)->DenseRange(PixelMode8, PixelMode32)->Unit(benchmark::kMicrosecond);

namespace {

// The console table as usual, and each run's CPU time per iteration kept by name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times[run.benchmark_name()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const char* modeNames[] = {"8", "15", "16", "24", "32"};
  const char* loadNames[] = {"full", "light"};
  double worst = 0;
  bool any = false;
  for (u32 mode = PixelMode8; mode <= PixelMode32; ++mode) {
    const auto copy = reporter.times.find("WholeFrameCopy/" + std::to_string(mode));
    if (copy == reporter.times.end() || copy->second <= 0) continue;
    for (i32 load = 0; load < 2; ++load) {
      const auto compose = reporter.times.find("ComposeFrame/" + std::to_string(mode) + "/" + std::to_string(load));
      if (compose == reporter.times.end()) continue;
      const double ratio = compose->second / copy->second;
      std::printf("compose/copy %s %s %.2f\n", modeNames[mode], loadNames[load], ratio);
      worst = std::max(worst, ratio);
      any = true;
    }
  }
  if (any) std::printf("worst compose/copy %.2f\n", worst);
  return 0;
}
