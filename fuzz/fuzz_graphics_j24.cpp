// ".J24" files through the loader in an unscaled 32-bit, a scaled 8-bit and a scaled 16-bit
// screen format; every frame that loads is drawn into the background and the frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/FrameComposition.h"
#include "graphics/J24Sprite.h"
#include "graphics/Palette.h"
#include "graphics/Rect.h"
#include "graphics/ScreenFormat.h"

namespace {

u32 ReadU32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

void InitColours() {
  static bool done = false;
  if (done) return;
  done = true;
  for (u32 i = 0; i < 768; ++i) GamePalette[i] = static_cast<u8>(i * 5);
  AllocInverseColourTables();
  BuildInverseColourTable(GamePalette, InverseColourTable);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  // Headers that describe more than a few megabytes of pixels are valid but slow to decode;
  // the loader's own limits are tested elsewhere.
  if (size >= J24HeaderSize) {
    const u64 w = ReadU32(data + 24);
    const u64 h = ReadU32(data + 28);
    const u64 n = ReadU32(data + 40);
    const u64 border = ReadU32(data + 52);
    if (w > 4096 || h > 4096 || n > 256 || border > 16) return 0;
    if ((w + 2 * border + 8) * (h + 2 * border + 8) * n * 3 > (u64{1} << 24)) return 0;
  }
  InitColours();
  struct Mode {
    u32 width, height, pixelMode;
  };
  static const Mode modes[] = {{1024, 768, PixelMode32}, {640, 480, PixelMode8}, {800, 600, PixelMode565}};
  const Mode& m = modes[size % 3];
  Screen = {};
  Screen.width = m.width;
  Screen.height = m.height;
  Screen.pixelMode = m.pixelMode;
  InitScreenFormat(&Screen);
  ScreenRect = {0, 0, static_cast<i32>(m.width) - 1, static_cast<i32>(m.height) - 1};
  static std::vector<u8> background, layer, frame;
  const std::size_t bytes = static_cast<std::size_t>(m.width) * m.height * Screen.bytesPerPixel;
  background.resize(bytes);
  layer.resize(bytes);
  frame.resize(bytes);
  Screen.background = background.data();
  Screen.layer = layer.data();
  Screen.framePixels = frame.data();
  Screen.renderTarget = frame.data();
  ResampleFillBlack = size & 1;
  FullRedrawCountdown = 0;
  J24Sprite& sprite = J24Sprites[7];
  if (ParseJ24Sprite(&sprite, data, size, nullptr, static_cast<i32>(size % 50) - 25, 3)) {
    for (i32 k = 0; k < sprite.frameCount; ++k) {
      SetJ24Frame(&sprite, k);
      DrawJ24IntoBackground(&sprite);
      DrawJ24IntoFrame(&sprite);
      RestoreChangedJ24Areas();
    }
    for (FlipRectList& l : FlipRectRing) l.count = 0;
  }
  FreeJ24Sprite(&sprite);
  Screen.background = Screen.layer = Screen.framePixels = Screen.renderTarget = nullptr;
  return 0;
}
