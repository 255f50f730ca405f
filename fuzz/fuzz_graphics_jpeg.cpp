// The JPEG path: a full-screen picture decoded from memory and converted to one of the
// fifteen screen modes, and the job layer on pictures of any size, as the ".J24" strips use.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Memory.h"
#include "graphics/DisplayDevice.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"

namespace {
void InstallGreyPalette() {
  if (InverseColourTable != nullptr) return;
  for (u32 i = 0; i < 256; ++i) GamePalette[i * 3] = GamePalette[i * 3 + 1] = GamePalette[i * 3 + 2] = static_cast<u8>(i);
  AllocInverseColourTables();
  BuildInverseColourTable(GamePalette, SavedInverseColourTable);
  RestoreInverseColourTable();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallGreyPalette();
  if (size > 0xFFFFFFFFu) return 0;
  ImageRecord image = {};
  if (DecodeJpegImage(&image, data, static_cast<u32>(size))) {
    const u32 mode = static_cast<u32>(size % 15);
    ScreenFormat screen = {};
    screen.width = ResolutionWidths[mode / 5];
    screen.height = ResolutionHeights[mode / 5];
    screen.pixelMode = mode % 5;
    InitScreenFormat(&screen);
    ConvertImageToScreenFormat(&image, &screen);
    FreeImageRecord(&image);
  }
  JpegJob job = {};
  job.source = data;
  job.sourceSize = static_cast<u32>(size);
  if (ReadJpegInfo(&job) && job.width > 0 && job.height > 0 &&
      static_cast<u64>(job.width) * static_cast<u64>(job.height) <= 512 * 512) {
    job.pixels = static_cast<u8*>(MemAlloc(static_cast<u64>(job.width) * job.height * 3));
    if (job.pixels != nullptr) DecodeJpeg(&job);
    MemFree(job.pixels);
  }
  return 0;
}
