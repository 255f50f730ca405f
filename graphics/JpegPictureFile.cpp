// Full-screen pictures read whole through the game file layer, so the decoder sees exactly
// the entry's bytes and never reads past an archive entry.
#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/JpegPicture.h"

i32 LoadJpegImage(ImageRecord* image, const char* name) {
  *image = {};
  u32 size = 0;
  u8* bytes = LoadWholeFile(name, &size);
  if (bytes == nullptr) return 0;
  const i32 ok = DecodeJpegImage(image, bytes, size);
  MemFree(bytes);
  return ok;
}
