// SCREEN files, read with and without a palette buffer.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "graphics/Palette.h"
#include "graphics/ScreenImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  u8 palette[PaletteBytes];
  for (u8* p : {static_cast<u8*>(nullptr), palette}) {
    ScreenPicture picture = {};
    if (ParseScreenFile(data, size, p, &picture)) {
      u32 sum = 0;
      for (u32 i = 0; i < picture.size; ++i) sum += picture.pixels[i];
      (void)sum;
      FreeScreenPicture(&picture);
    }
  }
  return 0;
}
