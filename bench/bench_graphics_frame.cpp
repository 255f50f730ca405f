// One composed frame of play at 1024x768 in each pixel mode: 3 balls, 100 enemy units, 50
// shots and 100 effect animations moving every frame over the table picture, on a chain of
// two back buffers. The reference, measured in the same run, is a plain copy of the whole
// frame in the same mode: a frame that repairs only what the sprites touched should cost a
// fraction of it.
#include <benchmark/benchmark.h>

#include <cstring>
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
  add(BallInstanceFirst, 3, 0);
  add(UnitInstanceFirst, 100, 1);
  add(ShotInstanceFirst, 50, 2);
  add(EffectInstanceFirst, 100, 3);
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

BENCHMARK(ComposeFrame)->DenseRange(PixelMode8, PixelMode32)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeFrameCopy)->DenseRange(PixelMode8, PixelMode32)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
