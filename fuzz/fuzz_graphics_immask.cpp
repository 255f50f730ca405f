// IMMASK masks, raw or packed, rescaled to a scaled screen when they load.
#include <cstddef>
#include <cstdint>

#include "graphics/DisplayDevice.h"
#include "graphics/ScreenImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Image8 mask = {};
  if (!ParseImmaskFile(&mask, data, size)) return 0;
  ScreenFormat screen = {};
  screen.width = ResolutionWidths[size % 3];
  screen.height = ResolutionHeights[size % 3];
  screen.pixelMode = PixelMode8;
  InitScreenFormat(&screen);
  RescaleImage8(&mask, &screen);
  FreeImage8(&mask);
  return 0;
}
