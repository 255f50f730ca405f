// Load-time conversions and the per-sprite projection, each against a reference measured in
// the same run: a plain copy of a 1024x768 32-bit frame for the picture conversions, and a
// bare 3x4 matrix transform of the point for the projection.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/Memory.h"
#include "graphics/DepthMap.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"

namespace {
ImageRecord Picture() {
  ImageRecord image = {1024, 768, PixelMode32, MemAlloc(1024 * 768 * 4)};
  u32* p = static_cast<u32*>(image.pixels);
  for (u32 i = 0; i < 1024 * 768; ++i) p[i] = i * 2654435761u >> 8;
  return image;
}

void FrameCopyReference(benchmark::State& state) {
  std::vector<u32> src(1024 * 768, 0x123456), dst(1024 * 768);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(FrameCopyReference);

void ConvertPicture(benchmark::State& state) {
  ScreenFormat screen = {};
  screen.width = static_cast<u32>(state.range(0));
  screen.height = screen.width * 3 / 4;
  screen.pixelMode = static_cast<u32>(state.range(1));
  InitScreenFormat(&screen);
  if (screen.pixelMode == PixelMode8 && InverseColourTable == nullptr) {
    for (u32 i = 0; i < PaletteBytes; ++i) GamePalette[i] = static_cast<u8>(i * 7);
    AllocInverseColourTables();
    BuildInverseColourTable(GamePalette, InverseColourTable);
  }
  const ImageRecord source = Picture();
  for (auto _ : state) {
    state.PauseTiming();
    ImageRecord image = source;
    image.pixels = MemAlloc(1024 * 768 * 4);
    std::memcpy(image.pixels, source.pixels, 1024 * 768 * 4);
    state.ResumeTiming();
    ConvertImageToScreenFormat(&image, &screen);
    benchmark::DoNotOptimize(image.pixels);
    FreeImageRecord(&image);
  }
  MemFree(source.pixels);
}
BENCHMARK(ConvertPicture)->Args({1024, PixelMode565})->Args({640, PixelMode32})->Args({640, PixelMode8})->Unit(benchmark::kMillisecond);

void BuildInverseTable(benchmark::State& state) {
  std::vector<u8> palette(PaletteBytes), table(InverseColourTableSize);
  for (u32 i = 0; i < PaletteBytes; ++i) palette[i] = static_cast<u8>(i * 13);
  for (auto _ : state) {
    BuildInverseColourTable(palette.data(), table.data());
    benchmark::DoNotOptimize(table.data());
  }
}
BENCHMARK(BuildInverseTable)->Unit(benchmark::kMillisecond);

DepthMap CameraMap() {
  DepthMap map = {};
  map.camera.fx = map.camera.fy = 900;
  map.camera.cx = 512;
  map.camera.cy = 384;
  map.camera.m[0] = 1;
  map.camera.m[4] = -1;
  map.camera.m[8] = -1;
  map.camera.m[11] = -2000;
  map.camera.depth0 = -3000;
  map.camera.depth16384 = -1000;
  return map;
}

void TransformReference(benchmark::State& state) {
  const DepthMap map = CameraMap();
  f32 p[3] = {100, 200, 10};
  for (auto _ : state) {
    const f32* m = map.camera.m;
    f32 c[3];
    for (int k = 0; k < 3; ++k) c[k] = p[0] * m[k] + p[1] * m[3 + k] + p[2] * m[6 + k] + m[9 + k];
    benchmark::DoNotOptimize(c);
    p[0] += 0.25f;
  }
}
BENCHMARK(TransformReference);

void Project(benchmark::State& state) {
  const DepthMap map = CameraMap();
  f32 p[3] = {100, 200, 10};
  for (auto _ : state) {
    i32 x, y, depth;
    ProjectToScreen(p, &map, &x, &y, &depth);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(depth);
    p[0] += 0.25f;
  }
}
BENCHMARK(Project);
}  // namespace

BENCHMARK_MAIN();
