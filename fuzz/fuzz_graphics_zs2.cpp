// "Z-BUFFERS" depth frames, shrunk at a scaled or unscaled screen, each frame pasted into a
// screen-sized map.
#include <cstddef>
#include <cstdint>

#include "core/Memory.h"
#include "graphics/DepthMap.h"
#include "graphics/DisplayDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const u32 resolution = static_cast<u32>(size % 3);
  Screen = {};
  Screen.width = ResolutionWidths[resolution];
  Screen.height = ResolutionHeights[resolution];
  Screen.pixelMode = PixelMode32;
  InitScreenFormat(&Screen);
  DepthFrames frames = {};
  if (!ParseDepthFrames(data, size, &frames)) return 0;
  static u16 codes[1024 * 768];
  DepthMap map = {};
  map.data = codes;
  map.width = static_cast<i32>(Screen.width);
  map.height = static_cast<i32>(Screen.height);
  map.size = Screen.width * Screen.height * 2;
  for (i32 k = -1; k <= frames.frameCount; ++k) PasteDepthFrame(&map, &frames, k);
  TouchDepthFrames(&frames);
  FreeDepthFrames(&frames);
  return 0;
}
