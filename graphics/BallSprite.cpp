/*
 * Loads the ball sprite, measures how far the ball reaches in its frames, and prepares opacity
 * masks, a scratch buffer, a refraction map and filled layers. LoadBallSprite reads into a
 * temporary object, has the radii measured during that load, cuts the frames with them and copies
 * the result into the caller's object. The centre and radius globals link the functions, so
 * SetRefractionGeometry has to run before any load, BuildRefractionMap or FillFrameGaps that is to
 * use new values.
 */
#include "graphics/BallSprite.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Memory.h"
#include "graphics/ScreenFormat.h"

BallPoint RefractionCentre = {26, 33};
BallPoint RefractionCentreDesign = {26, 33};
i32 RefractionRadius = 21;
// LoadBallSprite reads this once per load and only in scaled modes, so a change takes effect at
// the next load.
u32 CircleCutSwitch = 1;
i32 BallRowExtents[BallMeasuredFrames];
i32 BallFrameRadii[BallMeasuredFrames];

namespace {

// Limits loops to the entries of the measurement arrays: a sprite of 300 frames gives 256, and a
// missing object or frame table gives 0.
i32 MeasuredCount(const SpriteObject* object) {
  if (object == nullptr || object->frames == nullptr || object->frameCount < 1) return 0;
  return object->frameCount < BallMeasuredFrames ? object->frameCount : BallMeasuredFrames;
}

// Raw pixel rows of a frame, or null while the frame is held packed.
const u8* RawPixels(const SpriteObject* object, const SpriteFrame& frame) {
  if (frame.pixels == nullptr || frame.width < 1 || frame.height < 1) return nullptr;
  if (object->packMode != SpritePackRaw && !frame.storedRaw) return nullptr;
  // The product is taken in 64 bits so that it cannot overflow; a frame with fewer stored bytes
  // than pixels is refused, because callers index the full width x height.
  if (static_cast<i64>(frame.width) * frame.height > frame.storedSize) return nullptr;
  return frame.pixels;
}

bool Holds(const SpriteFrame& frame, i32 x, i32 y) { return x >= 0 && y >= 0 && x < frame.width && y < frame.height; }

// Reads pixelCount rather than width x height, so the counts must be filled in before the call.
i32 LargestPixelCount(const SpriteObject* object) {
  i32 largest = 0;
  for (i32 i = 0; i < object->frameCount; ++i) {
    if (object->frames[i].pixelCount > largest) largest = object->frames[i].pixelCount;
  }
  return largest;
}

}  // namespace

void MeasureFrameRowExtents(const SpriteObject* object, i32 x, i32 y) {
  std::memset(BallRowExtents, 0, sizeof(BallRowExtents));
  const i32 count = MeasuredCount(object);
  if (count == 0) return;
  const SpriteFrame& first = object->frames[0];
  // The point is clamped to frame 0 alone; a later, smaller frame that does not contain it is
  // skipped below and keeps extent 0.
  if (x > first.width - 1) x = first.width - 1;
  if (x < 0) x = 0;
  if (y > first.height - 1) y = first.height - 1;
  if (y < 0) y = 0;
  for (i32 i = 0; i < count; ++i) {
    const SpriteFrame& frame = object->frames[i];
    const u8* pixels = RawPixels(object, frame);
    if (pixels == nullptr || frame.hotspotX != 0 || frame.hotspotY != 0 || !Holds(frame, x, y)) continue;
    const u8* row = pixels + static_cast<i64>(y) * frame.width;
    for (i32 c = x; c < frame.width; ++c) {
      if (row[c] == frame.keyIndex) {
        BallRowExtents[i] = c - x + 2;
        break;
      }
    }
    for (i32 c = x; c >= 0; --c) {
      if (row[c] == frame.keyIndex) {
        // The left side replaces the right only when it is larger. With x = 26 and key pixels at
        // columns 49 and 5, the right gives 25 and the left 23, so 25 stays.
        if (x - c + 2 > BallRowExtents[i]) BallRowExtents[i] = x - c + 2;
        break;
      }
    }
  }
}

void MeasureFrameRadii(SpriteObject* object) {
  std::memset(BallFrameRadii, 0, sizeof(BallFrameRadii));
  const i32 count = MeasuredCount(object);
  const i32 cx = RefractionCentreDesign.x;
  const i32 cy = RefractionCentreDesign.y;
  for (i32 i = 0; i < count; ++i) {
    const SpriteFrame& frame = object->frames[i];
    const u8* pixels = RawPixels(object, frame);
    if (pixels == nullptr || frame.hotspotX != 0 || frame.hotspotY != 0 || !Holds(frame, cx, cy)) continue;
    const u8* row = pixels + static_cast<i64>(cy) * frame.width;
    for (i32 c = cx; c < frame.width; ++c) {
      if (row[c] == frame.keyIndex) {
        // With the centre at column 26 and the first key pixel at 49 the radius is 21. A key pixel
        // within two columns of the centre gives zero or less, which CutFramesToCircle skips.
        BallFrameRadii[i] = c - cx - 2;
        break;
      }
    }
  }
}

void CutFramesToCircle(SpriteObject* object) {
  const i32 count = MeasuredCount(object);
  const f64 scale = Screen.scaled ? Screen.scale : 1.0;
  // The radii were measured about the design centre of the design frames; the frames are
  // resampled, so the circle is cut about that centre resampled with them.
  const f64 cx = std::trunc(RefractionCentreDesign.x * scale);
  const f64 cy = std::trunc(RefractionCentreDesign.y * scale);
  for (i32 i = 0; i < count; ++i) {
    SpriteFrame& frame = object->frames[i];
    if (RawPixels(object, frame) == nullptr || BallFrameRadii[i] <= 0) continue;
    const f64 r = BallFrameRadii[i] * scale;
    // Squared distances are compared, which saves a root per pixel. A radius of 21 at scale 1.5
    // gives 31.5 and a limit of 992.25: a pixel 31 columns from the centre on its row stays (961),
    // one at 32 becomes key (1024).
    const f64 r2 = r * r;
    for (i32 y = 0; y < frame.height; ++y) {
      const f64 dy = y - cy;
      u8* row = frame.pixels + static_cast<i64>(y) * frame.width;
      for (i32 x = 0; x < frame.width; ++x) {
        const f64 dx = x - cx;
        if (dx * dx + dy * dy > r2) row[x] = frame.keyIndex;
      }
    }
  }
}

i32 LoadBallSprite(SpriteObject* object, const char* name) {
  if (object == nullptr) return 0;
  FreeSprite(object);
  const bool cut = Screen.scaled && CircleCutSwitch;
  SpriteObject working{};
  MeasureSpriteRadii = MeasureFrameRadii;
  // The radii belong to the design frames, so they must be taken inside the load, before
  // resampling. The flag is cleared straight after the load, whether or not it succeeded, so that
  // it does not stay raised for the next sprite.
  if (cut) MeasureRadiiOnLoad = 1;
  i32 ok = LoadSpriteFile(&working, name);
  MeasureRadiiOnLoad = 0;
  if (ok && working.frameCount > BallSpriteMaxFrames) ok = 0;
  if (ok) ok = UnpackAllFrames(&working);
  if (!ok) {
    FreeSprite(&working);
    return 0;
  }
  // This needs the unpacked pixels and has to precede the copy below, so that both the pixels and
  // the masks of the final object show the cut.
  if (cut) CutFramesToCircle(&working);

  const i32 count = working.frameCount;
  if (!AllocFrameTable(object, count)) {
    FreeSprite(&working);
    FreeSprite(object);
    return 0;
  }
  for (i32 i = 0; i < count && ok; ++i) {
    const SpriteFrame& from = working.frames[i];
    SpriteFrame& to = object->frames[i];
    const i64 area = static_cast<i64>(from.width) * from.height;
    // pixelCount and storedSize are i32, so an area that does not fit is treated as a failed load.
    if (from.pixels == nullptr || area < 1 || area > 0x7FFFFFFF) {
      ok = 0;
      break;
    }
    to.width = from.width;
    to.height = from.height;
    to.hotspotX = from.hotspotX;
    to.hotspotY = from.hotspotY;
    to.keyIndex = from.keyIndex;
    to.pixelCount = static_cast<i32>(area);
    to.storedSize = static_cast<i32>(area);
    // Both buffers are attached to the object before they are checked, so the shared failure path
    // can release a half-built sprite through FreeSprite(object).
    to.pixels = static_cast<u8*>(MemAlloc(static_cast<u64>(area)));
    to.layers[BallMaskLayer] = static_cast<u8*>(MemAlloc(static_cast<u64>(area)));
    if (to.pixels == nullptr || to.layers[BallMaskLayer] == nullptr) {
      ok = 0;
      break;
    }
    std::memset(to.pixels, to.keyIndex, static_cast<u64>(area));
    std::memset(to.layers[BallMaskLayer], 0, static_cast<u64>(area));
  }
  // The scratch buffer takes any frame the ball instance shows, so it is as large as the
  // largest frame.
  const i32 largest = ok ? LargestPixelCount(object) : 0;
  if (ok) {
    object->ballScratch = static_cast<u8*>(MemAlloc(static_cast<u64>(largest)));
    if (object->ballScratch == nullptr) ok = 0;
  }
  if (!ok) {
    FreeSprite(&working);
    FreeSprite(object);
    return 0;
  }
  std::memset(object->ballScratch, 0, static_cast<u64>(largest));
  for (i32 i = 0; i < count; ++i) {
    const SpriteFrame& from = working.frames[i];
    SpriteFrame& to = object->frames[i];
    std::memcpy(to.pixels, from.pixels, static_cast<u64>(to.pixelCount));
    u8* mask = to.layers[BallMaskLayer];
    for (i32 p = 0; p < to.pixelCount; ++p) mask[p] = to.pixels[p] != 0 ? 1 : 0;
  }
  if (Screen.bytesPerPixel >= 2 && Screen.bytesPerPixel <= 4) {
    // The colour table changes owner. Clearing the pointer in the temporary object keeps the
    // FreeSprite below from releasing a table that the ball still uses.
    object->screenColours = working.screenColours;
    working.screenColours = nullptr;
  }
  FreeSprite(&working);
  return 1;
}

// The design centre stays unscaled because MeasureFrameRadii works on design frames and
// CutFramesToCircle applies the scale itself. At scale 1.5, (26, 33) with radius 21 becomes (39,
// 49) with radius 31. A refraction map that is already built does not follow the change.
void SetRefractionGeometry(i32 x, i32 y, i32 radius) {
  RefractionCentreDesign = {x, y};
  if (Screen.scaled) {
    RefractionCentre = {static_cast<i32>(x * Screen.scale), static_cast<i32>(y * Screen.scale)};
    RefractionRadius = static_cast<i32>(radius * Screen.scale);
  } else {
    RefractionCentre = {x, y};
    RefractionRadius = radius;
  }
}

i32 BuildRefractionMap(SpriteObject* object) {
  if (object == nullptr || object->frames == nullptr || object->frameCount < 1) return 0;
  i32 width = 0;
  i32 height = 0;
  for (i32 i = 0; i < object->frameCount; ++i) {
    if (object->frames[i].width > width) width = object->frames[i].width;
    if (object->frames[i].height > height) height = object->frames[i].height;
  }
  const u64 count = static_cast<u64>(width) * static_cast<u64>(height);
  // The limit keeps the map's size in bytes, four per pixel, below 2^31.
  if (count == 0 || count > 0x1FFFFFFF) return 0;
  i32* map = static_cast<i32*>(MemAlloc(count * sizeof(i32)));
  if (map == nullptr) return 0;
  const f64 r = RefractionRadius;
  const f64 cx = RefractionCentre.x;
  const f64 cy = RefractionCentre.y;
  for (i32 y = 0; y < height; ++y) {
    for (i32 x = 0; x < width; ++x) {
      const f64 ox = x - cx;
      const f64 oy = y - cy;
      const f64 d = std::sqrt(ox * ox + oy * oy);
      const f64 ux = d > 0.0 ? ox / d : 0.0;
      const f64 uy = d > 0.0 ? oy / d : 0.0;
      // This equals r / (r - d): 1 at the centre, growing towards the rim and negative beyond it.
      // With r = 21 and a pixel 10 columns right of the centre, bend is 21 / 11, so sx is 21 +
      // 19.09 - 10 = 30.09 and the stored offset is 30.
      const f64 bend = std::tan(std::atan2(r, r - d));
      const f64 sx = ux * r + bend * ox + (cx - x);
      const f64 sy = uy * r + bend * oy + (cy - y);
      // At the rim r - d is 0 and the tangent becomes enormous. The bound keeps the casts to i32
      // defined, and such pixels get offset 0.
      const bool finite = std::isfinite(sx) && std::isfinite(sy) && std::fabs(sx) < 1e6 && std::fabs(sy) < 1e6;
      map[static_cast<i64>(y) * width + x] =
          finite ? static_cast<i32>(static_cast<i32>(sy) * static_cast<i64>(Screen.width) + static_cast<i32>(sx)) : 0;
    }
  }
  // The old map is released only once the new one is complete, so a failed build leaves the object
  // with the map it had.
  MemFree(object->refractionMap);
  object->refractionMap = reinterpret_cast<u8*>(map);
  return 1;
}

void FillFrameGaps(SpriteObject* object) {
  if (object == nullptr || object->frames == nullptr) return;
  for (i32 i = 0; i < object->frameCount; ++i) {
    SpriteFrame& frame = object->frames[i];
    u8* layer = frame.layers[0];
    if (layer == nullptr || frame.width < 1 || frame.height < 1 ||
        static_cast<i64>(frame.width) * frame.height > frame.storedSize) {
      continue;
    }
    const u8 key = frame.keyIndex;
    // The centre may lie outside a small frame, so the starting column is clamped into the row.
    i32 start = RefractionCentre.x;
    if (start < 0) start = 0;
    if (start > frame.width - 1) start = frame.width - 1;
    for (i32 y = 0; y < frame.height; ++y) {
      u8* row = layer + static_cast<i64>(y) * frame.width;
      // Rightward: a key run that a non-key pixel ends takes that pixel's colour.
      for (i32 x = start; x < frame.width; ++x) {
        if (row[x] != key) continue;
        i32 end = x;
        while (end < frame.width && row[end] == key) ++end;
        // With key K, the row 5 K K 7 K scanned from column 0 becomes 5 7 7 7 K. A run that
        // reaches the edge has no colour beyond it and stays key, which preserves the outline.
        if (end < frame.width) std::memset(row + x, row[end], static_cast<u64>(end - x));
        x = end;
      }
      for (i32 x = start; x >= 0; --x) {
        if (row[x] != key) continue;
        i32 end = x;
        while (end >= 0 && row[end] == key) --end;
        // The run covers columns end + 1 to x: with x = 4 and end = 1, three bytes from column 2
        // are filled.
        if (end >= 0) std::memset(row + end + 1, row[end], static_cast<u64>(x - end));
        x = end;
        if (x < 0) break;
      }
    }
  }
}

// Scans the whole picture, so the cost is width x height per call. The point itself may lie
// outside the picture. The result is an i32 so that -1 stays distinct from the pixel values 0 to
// 255.
i32 NearestOpaquePixel(const u8* pixels, i32 width, i32 height, i32 x, i32 y, u8 key) {
  if (pixels == nullptr || width < 1 || height < 1) return -1;
  i64 best = -1;
  i32 value = -1;
  for (i32 py = 0; py < height; ++py) {
    for (i32 px = 0; px < width; ++px) {
      const u8 p = pixels[static_cast<i64>(py) * width + px];
      if (p == key) continue;
      const i64 distance = std::llabs(static_cast<i64>(px) - x) + std::llabs(static_cast<i64>(py) - y);
      // The strict comparison settles ties in favour of the first pixel in row order, the topmost
      // and then the leftmost.
      if (best < 0 || distance < best) {
        best = distance;
        value = p;
      }
    }
  }
  return value;
}
