#include "graphics/DepthMap.h"

#include <cmath>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/Memory.h"
#include "graphics/AssetFile.h"
#include "graphics/ScreenFormat.h"

DepthMap PlayfieldDepth = {};

namespace {
constexpr char kDepthMapMagic[9] = {'Z', '-', 'B', 'U', 'F', 'F', 'E', 'R', '\0'};
constexpr char kDepthFramesMagic[10] = {'Z', '-', 'B', 'U', 'F', 'F', 'E', 'R', 'S', '\0'};
constexpr u32 kCameraFloats = 19;

// The camera's 19 fields in file order.
void ReadCamera(const u8* p, TableCamera* camera) {
  f32 values[kCameraFloats];
  for (u32 i = 0; i < kCameraFloats; ++i) values[i] = GetF32(p + 4 * i);
  std::memcpy(camera, values, sizeof values);
}
void WriteCamera(u8* p, const TableCamera* camera) {
  f32 values[kCameraFloats];
  std::memcpy(values, camera, sizeof values);
  for (u32 i = 0; i < kCameraFloats; ++i) PutF32(p + 4 * i, values[i]);
}
static_assert(sizeof(TableCamera) == kCameraFloats * sizeof(f32));

void ReadCodes(const u8* p, u16* codes, u64 count) {
  for (u64 i = 0; i < count; ++i) codes[i] = GetU16(p + 2 * i);
}
void WriteCodes(u8* p, const u16* codes, u64 count) {
  for (u64 i = 0; i < count; ++i) PutU16(p + 2 * i, codes[i]);
}

i32 ToClampedInt(f64 v) {
  if (!(v >= -1e9)) return -1000000000;  // also NaN
  if (v > 1e9) return 1000000000;
  return static_cast<i32>(v);
}

i64 Truncate(f64 v) { return static_cast<i64>(v); }

i32 SaveBytes(const char* path, u8* bytes, u32 size) {
  const i32 ok = WriteDiskFile(path, bytes, size);
  MemFree(bytes);
  return ok;
}
}  // namespace

i32 IsUsableCamera(const TableCamera* camera) {
  f32 values[kCameraFloats];
  std::memcpy(values, camera, sizeof values);
  for (u32 i = 0; i < kCameraFloats; ++i) {
    if (i == 16) continue;  // the reserved field
    if (!std::isfinite(values[i])) return 0;
  }
  return camera->depth16384 != camera->depth0 ? 1 : 0;
}

void FreeDepthMap(DepthMap* map) {
  MemFree(map->data);
  *map = {};
}

void FreeDepthFrames(DepthFrames* frames) {
  for (u16*& f : frames->frames) MemFree(f);
  *frames = {};
}

i32 ShrinkDepthMap(DepthMap* map) {
  if (!Screen.scaled) return 1;
  if (map->data == nullptr || map->width < 1 || map->height < 1) return 0;
  const f64 s = Screen.scale;
  if (!(s > 0.0 && s <= 1.0)) return 0;
  const f64 t = 1.0 / s;
  const i64 w = map->width, h = map->height, xo = map->xOrigin, yo = map->yOrigin;
  const i64 outW = Truncate(static_cast<f64>(w) * s);
  const i64 outH = Truncate(static_cast<f64>(h) * s);
  const i64 outX = Truncate(static_cast<f64>(xo) * s);
  const i64 outY = Truncate(static_cast<f64>(yo) * s);
  u16* out = static_cast<u16*>(MemAlloc(static_cast<u64>(outW) * static_cast<u64>(outH) * 2));
  if (out == nullptr) return 0;
  const u16* src = map->data;
  u16* dst = out;
  for (i64 y = outY; y < outY + outH; ++y) {
    i64 sy = Truncate(static_cast<f64>(y) * t);
    sy = sy < yo ? yo : (sy > yo + h - 1 ? yo + h - 1 : sy);
    const i64 ry = sy - yo;
    const bool lastRow = ry == h - 1;
    const u16* row = src + ry * w;
    for (i64 x = outX; x < outX + outW; ++x) {
      i64 sx = Truncate(static_cast<f64>(x) * t);
      sx = sx < xo ? xo : (sx > xo + w - 1 ? xo + w - 1 : sx);
      const i64 rx = sx - xo;
      const bool lastColumn = rx == w - 1;
      i16 v = static_cast<i16>(row[rx]);
      if (!lastColumn && static_cast<i16>(row[rx + 1]) < v) v = static_cast<i16>(row[rx + 1]);
      if (!lastRow && static_cast<i16>(row[rx + w]) < v) v = static_cast<i16>(row[rx + w]);
      if (!lastRow && !lastColumn && static_cast<i16>(row[rx + w + 1]) < v) v = static_cast<i16>(row[rx + w + 1]);
      *dst++ = static_cast<u16>(v);
    }
  }
  MemFree(map->data);
  map->data = out;
  map->width = static_cast<i32>(outW);
  map->height = static_cast<i32>(outH);
  map->size = static_cast<u32>(outW * outH * 2);
  map->xOrigin = static_cast<i32>(outX);
  map->yOrigin = static_cast<i32>(outY);
  return 1;
}

i32 ParseDepthMap(const u8* bytes, u64 size, DepthMap* map) {
  *map = {};
  if (bytes == nullptr || size < DepthMapHeaderSize) return 0;
  if (std::memcmp(bytes, kDepthMapMagic, sizeof kDepthMapMagic) != 0) return 0;
  const i32 width = GetI32(bytes + 16);
  const i32 height = GetI32(bytes + 20);
  if (width < 1 || height < 1) return 0;
  DepthMap m = {};
  m.width = width;
  m.height = height;
  ReadCamera(bytes + 24, &m.camera);
  m.xOrigin = GetI32(bytes + 100);
  m.yOrigin = GetI32(bytes + 104);
  // The playfield map covers the whole design screen; sprites index it by screen pixel.
  if (width != static_cast<i32>(DesignWidth) || height != static_cast<i32>(DesignHeight) || m.xOrigin != 0 ||
      m.yOrigin != 0) {
    return 0;
  }
  const u64 count = static_cast<u64>(width) * static_cast<u64>(height);
  if (count * 2 > size - DepthMapHeaderSize) return 0;
  m.size = static_cast<u32>(count * 2);
  m.data = static_cast<u16*>(MemAlloc(count * 2));
  if (m.data == nullptr) return 0;
  ReadCodes(bytes + DepthMapHeaderSize, m.data, count);
  if (!ShrinkDepthMap(&m)) {
    FreeDepthMap(&m);
    return 0;
  }
  *map = m;
  return 1;
}

i32 EncodeDepthMap(const DepthMap* map, u8** bytes, u32* size) {
  *bytes = nullptr;
  *size = 0;
  if (map->data == nullptr || map->width < 1 || map->height < 1) return 0;
  const u64 count = static_cast<u64>(map->width) * static_cast<u64>(map->height);
  const u64 total = DepthMapHeaderSize + count * 2;
  if (total > 0xFFFFFFFFu) return 0;
  u8* out = static_cast<u8*>(MemAlloc(total));
  if (out == nullptr) return 0;
  std::memset(out, 0, DepthMapHeaderSize);
  std::memcpy(out, kDepthMapMagic, sizeof kDepthMapMagic);
  PutU32(out + 16, static_cast<u32>(map->width));
  PutU32(out + 20, static_cast<u32>(map->height));
  WriteCamera(out + 24, &map->camera);
  PutU32(out + 100, static_cast<u32>(map->xOrigin));
  PutU32(out + 104, static_cast<u32>(map->yOrigin));
  WriteCodes(out + DepthMapHeaderSize, map->data, count);
  *bytes = out;
  *size = static_cast<u32>(total);
  return 1;
}

i32 SaveDepthMap(const char* path, const DepthMap* map) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeDepthMap(map, &bytes, &size)) return 0;
  return SaveBytes(path, bytes, size);
}

i32 ParseDepthFrames(const u8* bytes, u64 size, DepthFrames* frames) {
  *frames = {};
  if (bytes == nullptr || size < DepthFramesHeaderSize) return 0;
  if (std::memcmp(bytes, kDepthFramesMagic, sizeof kDepthFramesMagic) != 0) return 0;
  DepthFrames f = {};
  f.width = GetI32(bytes + 16);
  f.height = GetI32(bytes + 20);
  f.frameCount = GetI32(bytes + 24);
  if (f.width < 1 || f.height < 1 || f.frameCount < 1 || f.frameCount > DepthFramesMax) return 0;
  ReadCamera(bytes + 28, &f.camera);
  f.xOrigin = GetI32(bytes + 104);
  f.yOrigin = GetI32(bytes + 108);
  const u64 count = static_cast<u64>(f.width) * static_cast<u64>(f.height);
  if (count * 2 > 0x7FFFFFFFu) return 0;
  if (count * 2 * static_cast<u64>(f.frameCount) > size - DepthFramesHeaderSize) return 0;
  f.frameSize = static_cast<i32>(count * 2);
  DepthMap shrunk = {};
  for (i32 k = 0; k < f.frameCount; ++k) {
    u16* codes = static_cast<u16*>(MemAlloc(count * 2));
    if (codes == nullptr) {
      FreeDepthFrames(&f);
      return 0;
    }
    ReadCodes(bytes + DepthFramesHeaderSize + static_cast<u64>(k) * count * 2, codes, count);
    // Each frame shrinks as a map of the record's full-size fields.
    shrunk = {};
    shrunk.data = codes;
    shrunk.size = static_cast<u32>(count * 2);
    shrunk.width = f.width;
    shrunk.height = f.height;
    shrunk.camera = f.camera;
    shrunk.xOrigin = f.xOrigin;
    shrunk.yOrigin = f.yOrigin;
    if (!ShrinkDepthMap(&shrunk)) {
      MemFree(shrunk.data);
      FreeDepthFrames(&f);
      return 0;
    }
    f.frames[k] = shrunk.data;
  }
  f.frameSize = static_cast<i32>(shrunk.size);
  f.width = shrunk.width;
  f.height = shrunk.height;
  f.xOrigin = shrunk.xOrigin;
  f.yOrigin = shrunk.yOrigin;
  *frames = f;
  return 1;
}

i32 EncodeDepthFrames(const DepthFrames* frames, u8** bytes, u32* size) {
  *bytes = nullptr;
  *size = 0;
  if (frames->width < 1 || frames->height < 1 || frames->frameCount < 1 || frames->frameCount > DepthFramesMax) {
    return 0;
  }
  for (i32 k = 0; k < frames->frameCount; ++k) {
    if (frames->frames[k] == nullptr) return 0;
  }
  const u64 count = static_cast<u64>(frames->width) * static_cast<u64>(frames->height);
  const u64 total = DepthFramesHeaderSize + count * 2 * static_cast<u64>(frames->frameCount);
  if (total > 0xFFFFFFFFu) return 0;
  u8* out = static_cast<u8*>(MemAlloc(total));
  if (out == nullptr) return 0;
  std::memset(out, 0, DepthFramesHeaderSize);
  std::memcpy(out, kDepthFramesMagic, sizeof kDepthFramesMagic);
  PutU32(out + 16, static_cast<u32>(frames->width));
  PutU32(out + 20, static_cast<u32>(frames->height));
  PutU32(out + 24, static_cast<u32>(frames->frameCount));
  WriteCamera(out + 28, &frames->camera);
  PutU32(out + 104, static_cast<u32>(frames->xOrigin));
  PutU32(out + 108, static_cast<u32>(frames->yOrigin));
  for (i32 k = 0; k < frames->frameCount; ++k) {
    WriteCodes(out + DepthFramesHeaderSize + static_cast<u64>(k) * count * 2, frames->frames[k], count);
  }
  *bytes = out;
  *size = static_cast<u32>(total);
  return 1;
}

i32 SaveDepthFrames(const char* path, const DepthFrames* frames) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeDepthFrames(frames, &bytes, &size)) return 0;
  return SaveBytes(path, bytes, size);
}

void ProjectToScreen(const f32 point[3], const DepthMap* map, i32* x, i32* y, i32* depth) {
  const TableCamera& c = map->camera;
  // A damaged camera (a field not finite, or no depth range) places nothing on the screen.
  if (!IsUsableCamera(&c)) {
    *x = OffScreenX;
    *y = OffScreenY;
    *depth = OffScreenDepth;
    return;
  }
  const f64 px = point[0], py = point[1], pz = point[2];
  const f32 camX = static_cast<f32>(px * c.m[0] + py * c.m[3] + pz * c.m[6] + c.m[9]);
  const f32 camY = static_cast<f32>(px * c.m[1] + py * c.m[4] + pz * c.m[7] + c.m[10]);
  const f32 camZ = static_cast<f32>(px * c.m[2] + py * c.m[5] + pz * c.m[8] + c.m[11]);
  if (!(camZ < -0.1f)) {
    *x = OffScreenX;
    *y = OffScreenY;
    *depth = OffScreenDepth;
    return;
  }
  *x = ToClampedInt(static_cast<f64>(camX) * c.fx / camZ + c.cx);
  *y = ToClampedInt(static_cast<f64>(camY) * c.fy / camZ + c.cy);
  const f64 span = static_cast<f64>(c.depth16384) - static_cast<f64>(c.depth0);
  *depth = ToClampedInt((static_cast<f64>(camZ) - c.depth0) * 16384.0 / span);
}

void CopyDepthRows16(u16* destination, const u16* source, i32 valuesPerRow, i32 rows, i32 destinationSkip) {
  for (i32 r = 0; r < rows; ++r) {
    for (i32 i = 0; i < valuesPerRow; ++i) *destination++ = *source++;
    destination += destinationSkip;
  }
}

void CopyDepthRows32(u16* destination, const u16* source, i32 valuesPerRow, i32 rows, i32 destinationSkip) {
  const i32 pairs = valuesPerRow / 2;
  for (i32 r = 0; r < rows; ++r) {
    for (i32 i = 0; i < pairs; ++i) {
      u32 two;
      std::memcpy(&two, source, 4);
      std::memcpy(destination, &two, 4);
      source += 2;
      destination += 2;
    }
    destination += destinationSkip;
  }
}

void PasteDepthFrame(DepthMap* map, const DepthFrames* frames, i32 k) {
  if (k < 0 || k >= DepthFramesMax || k >= frames->frameCount || map->data == nullptr || frames->frames[k] == nullptr) {
    return;
  }
  const i64 ox = frames->xOrigin, oy = frames->yOrigin;
  const i64 fw = frames->width, fh = frames->height;
  if (ox < 0 || oy < 0 || fw < 0 || fh < 0 || ox + fw > map->width || oy + fh > map->height) return;
  u16* start = map->data + oy * map->width + ox;
  const i32 skip = map->width - static_cast<i32>(fw);
  if (ox % 2 == 0 && fw % 2 == 0) {
    CopyDepthRows32(start, frames->frames[k], static_cast<i32>(fw), static_cast<i32>(fh), skip);
  } else {
    CopyDepthRows16(start, frames->frames[k], static_cast<i32>(fw), static_cast<i32>(fh), skip);
  }
}

u32 TouchDepthMap(const DepthMap* map) {
  if (map->data == nullptr || map->width < 1 || map->height < 1) return 0;
  const u64 count = static_cast<u64>(map->width) * static_cast<u64>(map->height);
  u32 sum = 0;
  for (u64 i = 0; i < count; ++i) sum += map->data[i];
  return sum;
}

i32 TouchDepthFrames(const DepthFrames* frames) {
  i32 loaded = 0;
  volatile u32 sum = 0;
  const u64 count = frames->width > 0 && frames->height > 0
                        ? static_cast<u64>(frames->width) * static_cast<u64>(frames->height)
                        : 0;
  for (i32 k = 0; k < frames->frameCount && k < DepthFramesMax; ++k) {
    if (frames->frames[k] == nullptr) continue;
    u32 s = 0;
    for (u64 i = 0; i < count; ++i) s += frames->frames[k][i];
    sum = sum + s;
    ++loaded;
  }
  return loaded;
}
