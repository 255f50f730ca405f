// Present at 1024x768 in each pixel mode: the conversion of the front buffer to 32 bits
// and its upload, on the null back end (the captured frame) and on SDL (texture update,
// scaled copy and present; SDL's dummy video driver unless one is chosen). Each is
// reported against a plain copy of the same frame measured in the same run
// ("x_plain_copy" is present time / copy time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Backend.h"
#include "platform/Display.h"
#include "platform/PixelConversion.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"
#include "platform/sdl/SdlBackend.h"

namespace {

using namespace platform;

constexpr u32 Width = 1024;
constexpr u32 Height = 768;
constexpr u32 Bits[5] = {8, 15, 16, 24, 32};

LResult Quiet(WindowHandle, u32, WParam, LParam) { return 0; }

// Seconds for one plain copy of a frame of this many bytes (best of several).
double PlainCopySeconds(std::size_t bytes) {
  std::vector<u8> from(bytes, 0x5A);
  std::vector<u8> to(bytes);
  double best = 1e9;
  for (int round = 0; round < 20; ++round) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s < best) best = s;
  }
  return best;
}

// Fills the back buffer with a pattern that is not uniform, in the mode's format.
void DrawPattern() {
  u8* pixels = nullptr;
  u32 pitch = 0;
  if (!LockBackBuffer(&pixels, &pitch)) return;
  const u32 mode = GetDisplayPixelMode();
  const u32 bytes = BytesPerPixelOf(mode);
  for (u32 y = 0; y < Height; ++y) {
    for (u32 x = 0; x < Width; ++x) {
      u8* p = pixels + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * bytes;
      if (mode == PixelIndexed8) {
        *p = static_cast<u8>(x ^ y);
      } else {
        WriteRgbPixel(mode, static_cast<u8>(x), static_cast<u8>(y), static_cast<u8>(x + y), p);
      }
    }
  }
  UnlockBackBuffer();
}

void MeasurePresent(benchmark::State& state) {
  const u32 bits = Bits[state.range(0)];
  if (!SetDisplayMode(Width, Height, bits)) {
    state.SkipWithError("mode refused");
    return;
  }
  DrawPattern();
  FlipBuffers();
  DrawPattern();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) FlipBuffers();
  const double perPresent =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
  const std::size_t frameBytes = static_cast<std::size_t>(Width) * Height * BytesPerPixelOf(GetDisplayPixelMode());
  state.counters["x_plain_copy"] = perPresent / PlainCopySeconds(frameBytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frameBytes));
  state.SetLabel(std::to_string(bits) + " bits");
}

void BM_PresentNull(benchmark::State& state) {
  null::Install();
  CreateMainWindow(nullptr, "bench", Width, Height, Quiet);
  MeasurePresent(state);
}

void BM_PresentSdl(benchmark::State& state) {
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("OV2_WINDOWED", "1", 1);
  null::Install();  // leaves the shared state clean
  StopPlatform();
  ResetPlatformState();
  SetBackend(sdl::SdlBackend());
  if (!StartPlatform() || !CreateMainWindow(nullptr, "bench", Width, Height, Quiet)) {
    state.SkipWithError("no SDL video");
    StopPlatform();
    return;
  }
  MeasurePresent(state);
  StopPlatform();
}

// The reference: one plain copy of a 1024x768 frame of 32-bit pixels.
void BM_PlainCopy32(benchmark::State& state) {
  std::vector<u8> from(static_cast<std::size_t>(Width) * Height * 4, 0x5A);
  std::vector<u8> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(from.size()));
}

// The conversion alone, frame in memory to 32 bits.
void BM_Convert(benchmark::State& state) {
  const u32 mode = static_cast<u32>(state.range(0));
  const u32 bytes = BytesPerPixelOf(mode);
  std::vector<u8> src(static_cast<std::size_t>(Width) * Height * bytes);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<u8>(i * 7);
  std::vector<u32> dst(static_cast<std::size_t>(Width) * Height);
  PaletteEntry palette[256] = {};
  u32 lookup[256];
  BuildPaletteLookup(palette, lookup);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ConvertToXrgb32(mode, src.data(), Width * bytes, Width, Height, lookup, dst.data(), Width);
    benchmark::DoNotOptimize(dst.data());
  }
  const double perConversion =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
  state.counters["x_plain_copy"] = perConversion / PlainCopySeconds(src.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}

}  // namespace

BENCHMARK(BM_PlainCopy32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Convert)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentNull)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSdl)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
