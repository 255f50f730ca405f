// "Z-BUFFER" depth maps. The input is read as it is, and again padded out to a whole
// 1024x768 map by repeating its bytes, so that small inputs also reach the shrinking at a
// scaled screen and the projection through the file's camera.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/DepthMap.h"
#include "graphics/DisplayDevice.h"

namespace {
void Exercise(const uint8_t* data, size_t size, u32 resolution) {
  Screen = {};
  Screen.width = ResolutionWidths[resolution];
  Screen.height = ResolutionHeights[resolution];
  Screen.pixelMode = PixelMode32;
  InitScreenFormat(&Screen);
  DepthMap map = {};
  if (!ParseDepthMap(data, size, &map)) return;
  const f32 points[3][3] = {{0, 0, 0}, {512, 384, -100}, {-1e20f, 3e10f, 1}};
  for (const auto& p : points) {
    i32 x, y, depth;
    ProjectToScreen(p, &map, &x, &y, &depth);
  }
  TouchDepthMap(&map);
  FreeDepthMap(&map);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const u32 resolution = static_cast<u32>(size % 3);
  Exercise(data, size, resolution);
  const size_t whole = DepthMapHeaderSize + 1024 * 768 * 2;
  if (size > 0 && size < whole) {
    std::vector<uint8_t> padded(whole);
    for (size_t i = 0; i < whole; ++i) padded[i] = data[i % size];
    Exercise(padded.data(), padded.size(), resolution);
  }
  return 0;
}
