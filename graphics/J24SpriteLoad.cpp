// The ".J24" loader and saver over the game file layer and the disk.
#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/AssetFile.h"
#include "graphics/J24Sprite.h"
#include "graphics/ScreenImage.h"

i32 LoadJ24Sprite(J24Sprite* sprite, const char* name, const char* maskName, i32 xOffset, i32 yOffset) {
  Image8 mask = {};
  const bool masked = maskName != nullptr && maskName[0] != '\0';
  // The mask loads first, so one that cannot be loaded ends the call before the sprite file is
  // read.
  if (masked && !LoadImmaskFile(&mask, maskName)) {
    FreeJ24Sprite(sprite);
    return 0;
  }
  u32 size = 0;
  u8* bytes = LoadWholeFile(name, &size);
  i32 ok = 0;
  if (bytes != nullptr) {
    ok = ParseJ24Sprite(sprite, bytes, size, masked ? &mask : nullptr, xOffset, yOffset);
  } else {
    // Without file bytes the parser never runs, so the sprite is released here instead.
    FreeJ24Sprite(sprite);
  }
  MemFree(bytes);
  FreeImage8(&mask);
  return ok;
}

i32 SaveJ24File(const char* path, const J24FileSource* source) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeJ24File(source, &bytes, &size)) return 0;
  const i32 ok = WriteDiskFile(path, bytes, size);
  // The encoded buffer belongs to this routine and is released whether or not the disk write
  // succeeded.
  MemFree(bytes);
  return ok;
}
