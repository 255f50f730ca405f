// Packing and unpacking one 16 KB mask-like block, against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/PackedBlock.h"

namespace {

constexpr i32 BlockSize = 16384;

// 128 x 128 pixels: flat squares, a textured disc and scattered noise.
std::vector<u8> PictureBlock() {
  std::vector<u8> b(BlockSize);
  u32 seed = 12345;
  for (i32 i = 0; i < BlockSize; ++i) {
    const i32 x = i % 128;
    const i32 y = i / 128;
    u8 v = (((x / 16) + (y / 16)) & 1) ? 40 : 41;
    if ((x - 64) * (x - 64) + (y - 64) * (y - 64) < 900) v = static_cast<u8>(100 + ((x + 2 * y) & 7));
    seed = seed * 1664525u + 1013904223u;
    if ((seed >> 24) % 50 == 0) v = static_cast<u8>(seed >> 16);
    b[static_cast<std::size_t>(i)] = v;
  }
  return b;
}

void BM_MemcpyBlock(benchmark::State& state) {
  const std::vector<u8> src = PictureBlock();
  std::vector<u8> dst(BlockSize);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), BlockSize);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * BlockSize);
}

void BM_PackBlock(benchmark::State& state) {
  const std::vector<u8> src = PictureBlock();
  std::vector<u8> dst(BlockSize);
  i32 packed = 0;
  for (auto _ : state) {
    packed = PackBlock(src.data(), BlockSize, dst.data());
    benchmark::DoNotOptimize(packed);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * BlockSize);
  state.counters["packed_bytes"] = packed;
}

void BM_UnpackBlock(benchmark::State& state) {
  const std::vector<u8> src = PictureBlock();
  std::vector<u8> packed(BlockSize);
  const i32 size = PackBlock(src.data(), BlockSize, packed.data());
  if (size <= 0) {
    state.SkipWithError("the sample block did not pack");
    return;
  }
  std::vector<u8> dst(BlockSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(UnpackBlock(packed.data(), size, dst.data(), BlockSize));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * BlockSize);
}

void BM_UnpackBlockKeyed(benchmark::State& state) {
  const std::vector<u8> src = PictureBlock();
  std::vector<u8> packed(BlockSize);
  const i32 size = PackBlock(src.data(), BlockSize, packed.data());
  if (size <= 0) {
    state.SkipWithError("the sample block did not pack");
    return;
  }
  std::vector<u8> dst(BlockSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(UnpackBlockWithKey(packed.data(), size, dst.data(), BlockSize, 40));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * BlockSize);
}

BENCHMARK(BM_MemcpyBlock);
BENCHMARK(BM_PackBlock);
BENCHMARK(BM_UnpackBlock);
BENCHMARK(BM_UnpackBlockKeyed);

}  // namespace

BENCHMARK_MAIN();
