/*
 * Wraps an 8-bit texture over the ball sprite and moves it as the ball turns. A pose names one of
 * the map slots; the roll and spin functions change its texture offset and angle, and
 * DrawTexturedBall turns these into a texel for every canvas pixel it textures. LoadBallMap has to
 * come first, since it fills the slot and both lookup tables. Colour cycling rewrites the slot's
 * picture from a kept copy, so drawing needs to know nothing of the cycle. RenderBallIntoCanvas
 * passes the frame and the mask to the draw through two global canvases.
 */
#include "graphics/RollingBall.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/MathUtil.h"
#include "core/Memory.h"
#include "graphics/Blitters.h"
#include "graphics/Palette.h"

BallMapSlot BallMapSlots[BallMapSlotCount];
f32 BallDistanceTable[BallLookupSize][BallLookupSize];
f32 BallSphereTable[BallLookupSize][2 * BallLookupSize];
Canvas BallCanvas;
Canvas BallMaskCanvas;

namespace {

// The product is taken in 64 bits, so dimensions whose 32-bit product would wrap cannot match size
// by chance. Loops over size and lookups by y * width then cover the same bytes.
bool HasPixels(const ScreenPicture* picture) {
  return picture != nullptr && picture->pixels != nullptr && picture->width > 0 && picture->height > 0 &&
         static_cast<u64>(picture->width) * picture->height == picture->size;
}

void ResetSlot(BallMapSlot* slot) {
  FreeScreenPicture(&slot->picture);
  FreeScreenPicture(&slot->loaded);
  MemFree(slot->remapTables);
  // Zeroing also clears cycleInitialised, so a slot that is loaded again builds its cycle anew at
  // the next cycling call.
  std::memset(slot, 0, sizeof(*slot));
}

// The map a pose wears, or null when its slot is out of range or empty.
const ScreenPicture* PoseMap(const BallPose* pose) {
  // The cast turns a negative slot into a huge number, so one comparison rejects both ends of the
  // range.
  if (pose == nullptr || static_cast<u32>(pose->slot) >= BallMapSlotCount) return nullptr;
  const ScreenPicture* picture = &BallMapSlots[pose->slot].picture;
  return HasPixels(picture) ? picture : nullptr;
}

// A texture coordinate truncated toward zero and brought into 0..size-1 by whole turns.
i32 WrapTexel(f32 value, i32 size) {
  // Converting NaN or an infinity to an integer is undefined, so such values become texel 0.
  if (!std::isfinite(value) || size <= 0) return 0;
  f64 t = std::fmod(std::trunc(static_cast<f64>(value)), static_cast<f64>(size));
  // fmod keeps the sign of its first operand. With size 64, -70.3 truncates to -70, fmod gives -6,
  // and adding 64 gives texel 58.
  if (t < 0.0) t += size;
  return static_cast<i32>(t);
}

// Builds the cycle list and the remap tables at a slot's first cycling call.
i32 BuildColourCycle(BallMapSlot* slot) {
  // cycleInitialised is set only at the very end, so a failed build is tried again at the next
  // call; these releases drop what the last attempt left behind.
  FreeScreenPicture(&slot->loaded);
  MemFree(slot->remapTables);
  slot->remapTables = nullptr;
  slot->cycleLength = 0;
  if (!AllocScreenPicture(&slot->loaded, slot->picture.width, slot->picture.height)) return 0;
  std::memcpy(slot->loaded.pixels, slot->picture.pixels, slot->picture.size);

  std::memset(slot->usedColours, 0, sizeof(slot->usedColours));
  for (u32 i = 0; i < slot->loaded.size; ++i) slot->usedColours[slot->loaded.pixels[i]] = 1;
  // The used colours in increasing order; a texture of more colours than the list holds
  // keeps the ones past the cap unchanged.
  i32 n = 0;
  for (u32 index = 0; index < 256 && n < BallCycleCapacity; ++index) {
    if (slot->usedColours[index]) slot->cycleList[n++] = static_cast<u8>(index);
  }
  if (n == 0) return 0;
  // The order uses GamePalette as it stands now; a later palette change does not sort the list
  // again.
  std::sort(slot->cycleList, slot->cycleList + n, [](u8 a, u8 b) { return CompareByBrightness(a, b) < 0; });
  i32 total = n;
  if (n > 2) {
    // Appends the way back without repeating the brightest entry. Colours A B C D become A B C D D
    // C B, a total of 7. With 200 colours only 35 mirrored entries fit before the cap of 235.
    for (i32 i = n - 1; i >= 1 && total < BallCycleCapacity; --i) slot->cycleList[total++] = slot->cycleList[i];
  }

  u8* tables = static_cast<u8*>(MemAlloc(static_cast<u64>(total) * 256));
  if (tables == nullptr) return 0;
  i32 firstPosition[256];
  for (i32& p : firstPosition) p = -1;
  // Only the first n entries are recorded, so mirrored copies do not replace a colour's place in
  // the forward half. A colour left at -1 maps to itself in every table.
  for (i32 p = n - 1; p >= 0; --p) firstPosition[slot->cycleList[p]] = p;
  for (i32 k = 0; k < total; ++k) {
    u8* table = tables + static_cast<u64>(k) * 256;
    for (i32 index = 0; index < 256; ++index) {
      const i32 p = firstPosition[index];
      // Table 0 is the identity. In the seven-entry example D is at position 3, so step 2 shows
      // entry 5, which is C, and step 6 wraps to entry 9 % 7 = 2, also C.
      table[index] = p < 0 ? static_cast<u8>(index) : slot->cycleList[(p + k) % total];
    }
  }
  slot->remapTables = tables;
  slot->cycleLength = total;
  slot->direction = 1;
  slot->step = 0;
  slot->timeAccumulator = 0.0f;
  slot->cycleInitialised = 1;
  return 1;
}

}  // namespace

void BuildBallLookupTables() {
  for (i32 i = 0; i < BallLookupSize; ++i) {
    for (i32 j = 0; j < BallLookupSize; ++j) {
      BallDistanceTable[i][j] = static_cast<f32>(std::sqrt(static_cast<f64>(i * i + j * j)));
    }
  }
  for (i32 i = 0; i < BallLookupSize; ++i) {
    // Column 0 is the division by zero of the formula, kept as its IEEE result.
    BallSphereTable[i][0] =
        i == 0 ? std::numeric_limits<f32>::quiet_NaN() : std::numeric_limits<f32>::infinity();
    for (i32 j = 1; j < BallLookupSize; ++j) {
      const f32 q = static_cast<f32>(i) / static_cast<f32>(j);
      // For i = 16 and j = 32 this is 0.5 * 0.5 + 0.25 = 0.5.
      BallSphereTable[i][j] = 1.0f * q * q + 0.25f;
    }
    for (i32 j = BallLookupSize; j < 2 * BallLookupSize; ++j) BallSphereTable[i][j] = 0.0f;
  }
}

i32 LoadBallMap(u32 slot, const char* name) {
  if (slot >= BallMapSlotCount) return 0;
  BallMapSlot* s = &BallMapSlots[slot];
  // The old map goes before the new one is read, so a failed load does not keep it.
  ResetSlot(s);
  if (!LoadScreenFile(name, nullptr, &s->picture)) {
    ResetSlot(s);
    return 0;
  }
  BuildBallLookupTables();
  return 1;
}

void FreeBallMap(u32 slot) {
  if (slot < BallMapSlotCount) ResetSlot(&BallMapSlots[slot]);
}

void FreeBallMaps() {
  for (u32 slot = 0; slot < BallMapSlotCount; ++slot) FreeBallMap(slot);
}

// The result is 0 only when a equals b. Two entries of the same colour still have a fixed order,
// which gives std::sort the strict ordering it requires.
i32 CompareByBrightness(u8 a, u8 b) {
  const u8* pa = GamePalette + a * 3;
  const u8* pb = GamePalette + b * 3;
  const i32 sumA = pa[0] + pa[1] + pa[2];
  const i32 sumB = pb[0] + pb[1] + pb[2];
  if (sumA != sumB) return sumA > sumB ? -1 : 1;
  if (pa[1] != pb[1]) return pa[1] > pb[1] ? -1 : 1;
  if (pa[0] != pb[0]) return pa[0] > pb[0] ? -1 : 1;
  if (a != b) return a > b ? -1 : 1;
  return 0;
}

i32 CycleBallMapColours(u32 slot, f32 seconds) {
  if (slot >= BallMapSlotCount) return 0;
  BallMapSlot* s = &BallMapSlots[slot];
  if (!HasPixels(&s->picture)) return 0;
  if (!s->cycleInitialised && !BuildColourCycle(s)) return 0;
  // The remap loop below reads loaded for picture.size bytes and one table at step, so both
  // pictures must agree in size and step must lie inside the cycle.
  if (s->remapTables == nullptr || s->step < 0 || s->step >= s->cycleLength || !HasPixels(&s->loaded) ||
      s->loaded.width != s->picture.width || s->loaded.height != s->picture.height) {
    return 0;
  }
  s->timeAccumulator += seconds;
  if (s->timeAccumulator <= BallCycleStepSeconds) return 1;
  // The surplus is dropped, not carried over: a call with 0.035 s makes one step and loses the
  // rest.
  s->timeAccumulator = 0.0f;
  if (s->direction) {
    // At an end only the direction turns and the step is held for one more interval. A cycle of 7
    // runs 5, 6, 6, 5 at the top and 1, 0, 0, 1 at the bottom.
    if (s->step + 1 > s->cycleLength - 1) {
      s->direction = 0;
    } else {
      ++s->step;
    }
  } else {
    if (s->step - 1 < 0) {
      s->direction = 1;
    } else {
      --s->step;
    }
  }
  const u8* table = s->remapTables + static_cast<u64>(s->step) * 256;
  // Reading from loaded matters, because a table applied to an already remapped picture would add
  // its shift to the earlier one.
  for (u32 i = 0; i < s->picture.size; ++i) s->picture.pixels[i] = table[s->loaded.pixels[i]];
  return 1;
}

void WrapBallPose(BallPose* pose, const ScreenPicture* picture) {
  if (pose == nullptr) return;
  NormalizeAngle(&pose->angle);
  if (picture == nullptr) return;
  const i32 w = static_cast<i32>(picture->width);
  const i32 h = static_cast<i32>(picture->height);
  // With a height of 64, v = 40 becomes -24, while exactly 32 stays. A value several heights away
  // is only brought one height closer; WrapTexel takes care of the remainder when drawing.
  if (pose->v < static_cast<f32>(-(h / 2))) {
    pose->v += static_cast<f32>(h);
  } else if (pose->v > static_cast<f32>(h / 2)) {
    pose->v -= static_cast<f32>(h);
  }
  if (pose->u < static_cast<f32>(-(w / 2))) {
    pose->u += static_cast<f32>(w);
  } else if (pose->u > static_cast<f32>(w / 2)) {
    pose->u -= static_cast<f32>(w);
  }
}

namespace {
// Width / 2 pi is the radius, in texels, of a sphere whose circumference is the map's width. A
// width of 256 at rate 1 gives about 40.7 * 1.5 = 61.1 texels, and the same step serves u and v.
f32 RollStep(const ScreenPicture* map, f32 rate) {
  return static_cast<f32>(static_cast<f64>(map->width) / static_cast<f64>(TwoPi) * rate * BallPoseRateFactor);
}
}  // namespace

// Moves along (sin, cos) of the pose angle, while RollBallMapY moves along (-cos, sin), at right
// angles to it. At angle 0 this one changes only v and the other only u.
void RollBallMapX(BallPose* pose, f32 rate) {
  const ScreenPicture* map = PoseMap(pose);
  if (map == nullptr) return;
  const f32 k = RollStep(map, rate);
  pose->u = static_cast<f32>(pose->u + SinF(pose->angle) * k);
  pose->v = static_cast<f32>(pose->v + CosF(pose->angle) * k);
  WrapBallPose(pose, map);
}

void RollBallMapY(BallPose* pose, f32 rate) {
  const ScreenPicture* map = PoseMap(pose);
  if (map == nullptr) return;
  const f32 k = RollStep(map, rate);
  pose->u = static_cast<f32>(pose->u - CosF(pose->angle) * k);
  pose->v = static_cast<f32>(pose->v + SinF(pose->angle) * k);
  WrapBallPose(pose, map);
}

void SpinBallMap(BallPose* pose, f32 rate) {
  const ScreenPicture* map = PoseMap(pose);
  if (map == nullptr) return;
  // The rate is an angle here, so the map's width plays no part.
  pose->angle += rate * BallPoseRateFactor;
  WrapBallPose(pose, map);
}

// A texel inside the map may itself be 10, so the result alone does not tell a caller that the
// point lay outside.
u32 GetBallMapTexel(const ScreenPicture* picture, i32 x, i32 y) {
  if (!HasPixels(picture) || x < 0 || y < 0 || static_cast<u32>(x) >= picture->width ||
      static_cast<u32>(y) >= picture->height) {
    return BallMapOutsideTexel;
  }
  return picture->pixels[static_cast<u64>(y) * picture->width + static_cast<u32>(x)];
}

void RenderBallIntoCanvas(const u8* mask, u8* destination, u32 width, u32 height, u8 key, const BallPose* pose) {
  if (pose == nullptr || static_cast<u32>(pose->slot) >= BallMapSlotCount || mask == nullptr ||
      destination == nullptr || BallBlendTable == nullptr) {
    return;
  }
  const u64 size = static_cast<u64>(width) * height;
  if (size > 0xFFFFFFFFu) return;
  BallCanvas = {};
  BallCanvas.width = width;
  BallCanvas.height = height;
  BallCanvas.size = static_cast<u32>(size);
  BallCanvas.pixels = destination;
  // Sharing width and height makes one coordinate address the same pixel in frame and mask.
  BallMaskCanvas = BallCanvas;
  // The mask is only read; the canvas record has one pixel pointer for both uses.
  BallMaskCanvas.pixels = const_cast<u8*>(mask);
  DrawTexturedBall(pose, key);
}

namespace {
// A canvas point from signed coordinates: negative ones lie outside.
u32 CanvasAt(const Canvas* canvas, i64 x, i64 y) {
  if (x < 0 || y < 0 || x > 0xFFFFFFFF || y > 0xFFFFFFFF) return 0;
  return GetCanvasPixel(canvas, static_cast<u32>(x), static_cast<u32>(y));
}
}  // namespace

void DrawTexturedBall(const BallPose* pose, u8 key) {
  const ScreenPicture* map = PoseMap(pose);
  if (map == nullptr || BallBlendTable == nullptr) return;
  // The clamp keeps the absolute offsets, at most 127, inside the 128 entries of the distance
  // table.
  const i32 r = std::min(pose->radius, BallMaxRadius);
  if (r < 1) return;
  // For r = 30 this is 22, so pixels nearer than 22 to the centre are textured.
  const f32 innerRadius = static_cast<f32>(static_cast<i32>(0.75 * r));
  const i32 column = std::min(static_cast<i32>(2.0 * r + 0.5), 2 * BallLookupSize - 1);
  const f32 s = static_cast<f32>(SinF(pose->angle));
  const f32 c = static_cast<f32>(CosF(pose->angle));
  const i32 w = static_cast<i32>(map->width);
  const i32 h = static_cast<i32>(map->height);
  const f32 k = static_cast<f32>(w) / static_cast<f32>(r);
  // The half rounds positive coordinates to the nearest texel. With u = 0 and a width of 256, the
  // ball's centre shows column 128.
  const f32 originU = pose->u + 0.5f + static_cast<f32>(w / 2);
  const f32 originV = pose->v + 0.5f + static_cast<f32>(h / 2);
  for (i32 dy = -r; dy <= r; ++dy) {
    const i64 py = static_cast<i64>(pose->centreY) + dy;
    for (i32 dx = -r; dx <= r; ++dx) {
      const i64 px = static_cast<i64>(pose->centreX) + dx;
      if (CanvasAt(&BallMaskCanvas, px, py) == key) continue;
      const f32 d = BallDistanceTable[std::abs(dy)][std::abs(dx)];
      // The outer quarter of the radius keeps the sprite's own shading.
      if (!(d < innerRadius)) continue;
      // Texels per pixel grow away from the centre, which bends the flat map like a sphere. With r
      // = 30 and a width of 120, k is 4: the factor is 0.25 * 4 = 1 at the centre and (21 / 60)^2
      // + 0.25, or 0.3725, times 4 = 1.49 at distance 21.
      const f32 m = BallSphereTable[static_cast<i32>(d + 0.5f)][column] * k;
      const f32 a = static_cast<f32>(dx) * m;
      const f32 b = static_cast<f32>(dy) * m;
      // Rotates the scaled offset by the pose angle before the texture origin is added.
      const i32 tu = WrapTexel(a * c + b * s + originU, w);
      const i32 tv = WrapTexel(-a * s + b * c + originV, h);
      const u32 t = GetBallMapTexel(map, tu, tv);
      const u32 d0 = CanvasAt(&BallCanvas, px, py);
      // A negative point reads as 0 from the mask, which need not be the key, so it can get this
      // far; the cast below would turn -1 into 4294967295.
      if (px < 0 || py < 0) continue;
      // The pixel underneath is the high byte and the texel the low one: 0x12 under 0x34 looks up
      // entry 0x1234.
      PutCanvasPixel(&BallCanvas, static_cast<u32>(px), static_cast<u32>(py),
                     BallBlendTable[((d0 << 8) | t) & 0xFFFFu]);
    }
  }
}

i32 NearestFreePaletteIndex(u32 index, const u8* taken) {
  if (index > 255) return -1;
  const u8* target = GamePalette + index * 3;
  i32 best = -1;
  u32 bestDistance = 0;
  for (u32 j = FirstGameColour; j <= LastGameColour; ++j) {
    if (taken != nullptr && taken[j]) continue;
    const u8* p = GamePalette + j * 3;
    const u32 distance = static_cast<u32>(std::abs(p[0] - target[0]) + std::abs(p[1] - target[1]) +
                                          std::abs(p[2] - target[2]));
    // The entry asked about competes too. If it is in range and free it wins at distance 0, unless
    // a lower free entry has the same colour.
    if (best < 0 || distance < bestDistance) {
      best = static_cast<i32>(j);
      bestDistance = distance;
    }
  }
  return best;
}
