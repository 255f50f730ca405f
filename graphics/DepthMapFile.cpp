// Depth files read whole through the game file layer.
#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/DepthMap.h"

i32 LoadDepthMap(const char* name, DepthMap* map) {
  FreeDepthMap(map);
  u32 size = 0;
  u8* bytes = LoadWholeFile(name, &size);
  if (bytes == nullptr) return 0;
  const i32 ok = ParseDepthMap(bytes, size, map);
  MemFree(bytes);
  return ok;
}

i32 LoadDepthFrames(const char* name, DepthFrames* frames) {
  FreeDepthFrames(frames);
  u32 size = 0;
  u8* bytes = LoadWholeFile(name, &size);
  if (bytes == nullptr) return 0;
  const i32 ok = ParseDepthFrames(bytes, size, frames);
  MemFree(bytes);
  return ok;
}
