#include "TableTestKit.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/Cdata.h"
#include "core/FormatKeys.h"
#include "core/Memory.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/CollisionMap.h"
#include "table/ConstantsFile.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/Surface.h"

TableScratchFolder::TableScratchFolder() {
  previous_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "ov2-table-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  path_ = mkdtemp(buffer.data());
  std::filesystem::current_path(path_);
}

TableScratchFolder::~TableScratchFolder() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool WriteScratchFile(const std::string& path, const std::vector<u8>& bytes) {
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<u8> CdataImageOf(const std::string& payload) {
  u32 size = 0;
  u8* image = WrapCdataImage(reinterpret_cast<const u8*>(payload.data()), static_cast<u32>(payload.size()),
                             DefaultCdataKey, 0, &size);
  std::vector<u8> bytes;
  if (image) bytes.assign(image, image + size);
  MemFree(image);
  return bytes;
}

void ClearFlipperBoxes() {
  for (Flipper& f : Flippers) f.Box = FlipperBox{-10000, -10000, 0, 0};
}

void ResetTableState() {
  ResetPhysicsConstants();
  ResetBalls();
  FreeFlipperMasks();
  for (i32 i = 0; i < FlipperCount; ++i) Flippers[i] = BuiltInFlipper(i);
  ClearFlipperBoxes();
  FreeTestMaps();
  for (BodyState& b : ProjectileBodies) b = UncarriedBody();
  CurrentBody = 0;
  SteppingProjectiles = 0;
  MirroredZone = 0;
  LastFlipperIndex = -1;
  for (u32& t : BonusTimers) t = 0;
  ResetRollDirectionCache();
}

BodyState& SetMovingBall(i32 i, f32 x, f32 y, f32 vx, f32 vy) {
  BodyState& b = Balls[i];
  b.active = 1;
  b.x = x;
  b.y = y;
  b.vx = vx;
  b.vy = vy;
  b.prevX = x - vx;
  b.prevY = y - vy;
  return b;
}

void MakeSurfaceMap(u32 width, u32 height, u8 fill) {
  FreeScreenPicture(&SurfaceMap);
  AllocScreenPicture(&SurfaceMap, width, height);
  std::memset(SurfaceMap.pixels, fill, static_cast<std::size_t>(width) * height);
}

void PaintRect(i32 x0, i32 y0, i32 x1, i32 y1, u8 kind) {
  for (i32 y = y0; y <= y1; ++y) {
    for (i32 x = x0; x <= x1; ++x) SetCell(x, y, kind);
  }
}

void SetCell(i32 x, i32 y, u8 kind) {
  if (x < 0 || y < 0 || static_cast<u32>(x) >= SurfaceMap.width || static_cast<u32>(y) >= SurfaceMap.height) return;
  SurfaceMap.pixels[static_cast<std::size_t>(y) * SurfaceMap.width + static_cast<u32>(x)] = kind;
}

void FreeTestMaps() {
  FreeScreenPicture(&SurfaceMap);
  FreeScreenPicture(&RampMask);
}

namespace {

void MakeObject(SpriteObject* object, i32 frames, i32 width, i32 height, u8 (*value)(i32, i32, i32)) {
  *object = {};
  std::memcpy(object->magic, "SPRITE", 7);
  object->version = 1;
  object->bitsPerPixel = 8;
  object->paletteDepth = 1;
  object->paletteCount = 1;
  object->cachedFrame = -1;
  AllocFrameTable(object, frames);
  for (i32 i = 0; i < frames; ++i) {
    SpriteFrame& f = object->frames[i];
    f.width = width;
    f.height = height;
    f.pixelCount = width * height;
    f.storedSize = f.pixelCount;
    f.pixels = static_cast<u8*>(MemAlloc(static_cast<u32>(f.pixelCount)));
    for (i32 y = 0; y < height; ++y) {
      for (i32 x = 0; x < width; ++x) f.pixels[y * width + x] = value ? value(i, x, y) : 1;
    }
  }
  object->palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  std::memset(object->palette, 0, SpritePaletteSize);
}

}  // namespace

void MakeFlipperMask(i32 flipper, MaskValueFn maskValue) {
  Flipper& f = Flippers[flipper];
  FreeSprite(&f.MaskObject);
  MakeObject(&f.MaskObject, FlipperPhaseCount, f.Box.w, f.Box.h, maskValue);
  f.MaskInstance = SpriteInstance{};
  SetInstanceSprite(&f.MaskObject, &f.MaskInstance);
}

void FreeFlipperMasks() {
  for (Flipper& f : Flippers) {
    FreeSprite(&f.MaskObject);
    f.MaskInstance = SpriteInstance{};
  }
}

void MakeBallSprite() {
  FreeBallSprite();
  MakeObject(&SpriteObjects[0], BallFrameCount, 16, 16, nullptr);
  for (i32 i = 0; i < BallCount; ++i) SetInstanceSprite(&SpriteObjects[0], &SpriteInstances[i]);
}

void FreeBallSprite() {
  for (i32 i = 0; i < BallCount; ++i) SpriteInstances[i] = SpriteInstance{};
  FreeSprite(&SpriteObjects[0]);
}
