// SPRITE files through the parser and the whole loader, in an 8-bit, a scaled 16-bit and an
// unscaled 32-bit screen format; every frame that loads is made readable and drawn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/Blitters.h"
#include "graphics/Palette.h"
#include "graphics/Rect.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void SetScreen(u32 width, u32 height, u32 mode) {
  Screen = {};
  Screen.width = width;
  Screen.height = height;
  Screen.pixelMode = mode;
  InitScreenFormat(&Screen);
  ScreenRect = {0, 0, static_cast<i32>(width) - 1, static_cast<i32>(height) - 1};
  DrawClipRect = ScreenRect;
}

void InitColours() {
  static bool done = false;
  if (done) return;
  done = true;
  for (u32 i = 0; i < 256; ++i) {
    GamePalette[i * 3] = static_cast<u8>(i);
    GamePalette[i * 3 + 1] = static_cast<u8>(255 - i);
    GamePalette[i * 3 + 2] = static_cast<u8>(i * 7);
  }
  AllocInverseColourTables();
  BuildInverseColourTable(GamePalette, InverseColourTable);
  std::memcpy(SavedInverseColourTable, InverseColourTable, InverseColourTableSize);
}

// Every frame readable, inside its size, and drawable into a small target.
void Exercise(SpriteObject* object) {
  static std::vector<u8> target(1024 * 768 * 4);
  static u32 colours[256];
  CurrentColourTable = colours;
  for (i32 f = 0; f < object->frameCount; ++f) {
    if (!PrepareSpriteFrame(object, f)) continue;
    const SpriteFrame& frame = object->frames[f];
    Check(frame.width >= 1 && frame.height >= 1 && frame.pixelCount == frame.width * frame.height);
    const u8* pixels = ReadableFramePixels(object, f);
    u32 sum = 0;
    for (i32 i = 0; i < frame.pixelCount; ++i) sum += pixels[i];
    (void)sum;
    BlitIndexed(-frame.hotspotX + 20, -frame.hotspotY + 10, static_cast<u32>(frame.width),
                static_cast<u32>(frame.height), pixels, target.data(), frame.keyIndex);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  InitColours();
  OverridePalette = GamePalette;
  // With file colour tables a parse unpacks the file's inverse table, or builds one from the
  // palette when the file has none; the build is slow and tested elsewhere, so it is left out.
  struct Mode {
    u32 width, height, pixelMode, remap, fileColours;
  };
  static const Mode modes[] = {{64, 48, PixelMode8, 1, 0}, {40, 30, PixelMode565, 0, 1}, {1024, 768, PixelMode32, 0, 0}};
  const Mode& m = modes[size % 3];
  SetScreen(m.width, m.height, m.pixelMode);
  RemapToOverridePalette = m.remap;
  const bool hasTable = size >= SpriteHeaderSize && (data[48] | data[49] | data[50] | data[51]) != 0;
  FileColourTables = m.fileColours && hasTable ? 1 : 0;
  SpriteObject object = {};
  if (ParseSpriteFile(&object, data, size)) {
    const u32 mode = object.packMode;
    Exercise(&object);
    if (UnpackAllFrames(&object)) {
      Exercise(&object);
      if (mode != SpritePackRaw && RepackFrames(&object, mode)) Exercise(&object);
    }
  }
  RestoreInverseColourTable();
  if (Screen.width < 1024) {
    // Keep the resampled sizes small: only the scaled loader runs on the small screens.
    SetScreen(640, 480, m.pixelMode);
  }
  if (LoadSpriteFromMemory(&object, data, size)) Exercise(&object);
  FreeSprite(&object);
  Check(object.frames == nullptr);
  return 0;
}
