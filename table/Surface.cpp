// The surface lookup and the per-surface tables.
#include "table/Surface.h"

#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "sound/SoundSlots.h"
#include "table/BodyState.h"
#include "table/Flipper.h"

SurfaceTableSet SurfaceTables = StartSurfaceTables();
ScreenPicture SurfaceMap;
ScreenPicture RampMask;
i32 LastFlipperIndex = -1;

const SurfaceFamily SurfaceFamilies[SurfaceFamilyCount] = {
    {"MUWALL", SurfaceFamilyValue::Real, &SurfaceTableSet::MUWALL, nullptr},
    {"GPLANE", SurfaceFamilyValue::Real, &SurfaceTableSet::GPLANE, nullptr},
    {"MAXNORMALSPEEDS", SurfaceFamilyValue::Real, &SurfaceTableSet::MAXNORMALSPEEDS, nullptr},
    {"MAXTANGENT", SurfaceFamilyValue::Angle, &SurfaceTableSet::MAXTANGENT, nullptr},
    {"KREFLECTION", SurfaceFamilyValue::Real, &SurfaceTableSet::KREFLECTION, nullptr},
    {"SURFNONLINEARMINSPEED", SurfaceFamilyValue::Real, &SurfaceTableSet::SURFNONLINEARMINSPEED, nullptr},
    {"SURFNONLINEARMINREFL", SurfaceFamilyValue::Real, &SurfaceTableSet::SURFNONLINEARMINREFL, nullptr},
    {"ABSREFLECTION", SurfaceFamilyValue::Real, &SurfaceTableSet::ABSREFLECTION, nullptr},
    {"SURFACEDELAY", SurfaceFamilyValue::IntNotBelow0, nullptr, &SurfaceTableSet::SURFACEDELAY},
    {"RANDOMMULT", SurfaceFamilyValue::Int, nullptr, &SurfaceTableSet::RANDOMMULT},
};

SurfaceTableSet StartSurfaceTables() {
  SurfaceTableSet t{};
  for (i32 k = 0; k < SurfaceDefaultEntry; ++k) {
    t.KREFLECTION[k] = SurfaceUnset;
    t.SURFNONLINEARMINSPEED[k] = 0.0f;
    t.SURFNONLINEARMINREFL[k] = 1.0f;
    t.ABSREFLECTION[k] = SurfaceUnset;
    t.RANDOMMULT[k] = 0;
    t.MUWALL[k] = SurfaceUnset;
    t.SURFACEDELAY[k] = 0;
    t.GPLANE[k] = 0.0f;
    t.MAXNORMALSPEEDS[k] = SurfaceUnset;
    t.MAXTANGENT[k] = SurfaceUnset;
  }
  const i32 d = SurfaceDefaultEntry;
  t.KREFLECTION[d] = 0.6f;
  t.SURFNONLINEARMINSPEED[d] = 0.0f;
  t.SURFNONLINEARMINREFL[d] = 0.0f;
  t.ABSREFLECTION[d] = 0.0f;
  t.RANDOMMULT[d] = 0;
  t.MUWALL[d] = 0.001f;
  t.SURFACEDELAY[d] = 0;
  t.GPLANE[d] = 0.0f;
  t.MAXNORMALSPEEDS[d] = 0.2f;
  t.MAXTANGENT[d] = 0.0f;
  return t;
}

// The ball-texture lookup reads "outside the map" as kind 10 on its own (a fixed value).
void ResetSurfaceTables() { SurfaceTables = StartSurfaceTables(); }

void FreeSurfaceMaps() {
  FreeScreenPicture(&SurfaceMap);
  FreeScreenPicture(&RampMask);
  SoundPosition.mapWidth = 0;
  SoundPosition.mapHeight = 0;
}

i32 LoadSurfaceMaps() {
  FreeSurfaceMaps();
  if (!LoadScreenFile(SurfaceMapFileName, nullptr, &SurfaceMap)) return 0;
  if (!LoadScreenFile(SurfaceMapFileName, nullptr, &RampMask)) {
    FreeScreenPicture(&SurfaceMap);
    return 0;
  }
  SoundPosition.mapWidth = static_cast<i32>(SurfaceMap.width);
  SoundPosition.mapHeight = static_cast<i32>(SurfaceMap.height);
  return 1;
}

namespace {

bool InBox(const FlipperBox& box, i32 x, i32 y, i32 grow) {
  const i64 left = static_cast<i64>(box.x) - grow;
  const i64 top = static_cast<i64>(box.y) - grow;
  return x >= left && x < static_cast<i64>(box.x) + box.w + grow && y >= top &&
         y < static_cast<i64>(box.y) + box.h + grow;
}

// A flipper that takes its geometry from another ends the box search.
bool EndsBoxSearch(i32 i) {
  const i32 source = Flippers[i].GeometrySource;
  return source >= 0 && source < FlipperCount && source != i;
}

// The mask pixel of flipper i at its phase; -1 without a mask frame there.
i32 ReadFlipperMask(Flipper* flipper, i32 dx, i32 dy) {
  SpriteInstance* mask = &flipper->MaskInstance;
  if (!mask->sprite || flipper->Phase < 0 || flipper->Phase >= mask->sprite->frameCount) return -1;
  mask->frame = flipper->Phase;  // the mask is never drawn, so nothing is marked
  return GetInstancePixel(mask, dx, dy);
}

i32 FindBox(i32 x, i32 y, i32 grow) {
  for (i32 i = 0; i < FlipperCount; ++i) {
    if (EndsBoxSearch(i)) break;
    if (InBox(Flippers[i].Box, x, y, grow)) return i;
  }
  return -1;
}

}  // namespace

i32 GetSurfaceAt(i32, i32 x, i32 y) {
  if (x < 0 || y < 0 || static_cast<u32>(x) >= SurfaceMap.width) return SurfaceOutside;
  if (static_cast<u32>(y) >= SurfaceMap.height || !SurfaceMap.pixels) return SurfaceOpen;
  const u64 at = static_cast<u64>(y) * SurfaceMap.width + static_cast<u32>(x);
  const u8 byte = SurfaceMap.pixels[at];
  const i32 i = FindBox(x, y, 0);
  if (i >= 0) {
    LastFlipperIndex = i;
    Flipper* flipper = &Flippers[i];
    // The mirrored zone holds no flipper: the map below reads as it is.
    if (MirroredZone) return byte & 63;
    const i32 pixel = ReadFlipperMask(flipper, x - flipper->Box.x, y - flipper->Box.y);
    if (pixel == SurfaceFlipper) return flipper->ShieldState == 2 ? (byte & 63) : SurfaceFlipper;
    if (pixel == SurfaceShield) return flipper->ShieldState == 0 ? SurfaceFlipper : (byte & 63);
    return byte & 63;
  }
  i32 v = byte;
  if (v == 0 && RampMask.pixels && RampMask.width == SurfaceMap.width && RampMask.height == SurfaceMap.height) {
    v = RampMask.pixels[at];
  }
  if (v == SurfaceSoundWall && y < QuietWallBelowY) return SurfaceQuietWall;
  return v;
}

i32 FindFlipperBoxAt(i32 x, i32 y) { return FindBox(x, y, 20); }

i32 FindMovingPart(i32 x, i32 y) { return FindBox(x, y, 0); }

namespace {

template <typename T>
T Entry(const T (&table)[SurfaceKindCount], i32 kind) {
  if (kind < 0 || kind >= SurfaceKindCount || table[kind] < 0) return table[SurfaceDefaultEntry];
  return table[kind];
}

}  // namespace

f32 GetSurfaceReflection(i32 kind) { return Entry(SurfaceTables.KREFLECTION, kind); }
f32 GetSurfaceAbsReflection(i32 kind) { return Entry(SurfaceTables.ABSREFLECTION, kind); }
f32 GetSurfaceWallFriction(i32 kind) { return Entry(SurfaceTables.MUWALL, kind); }
f32 GetSurfacePlaneGravity(i32 kind) { return Entry(SurfaceTables.GPLANE, kind); }
f32 GetSurfaceMaxNormalSpeed(i32 kind) { return Entry(SurfaceTables.MAXNORMALSPEEDS, kind); }
f32 GetSurfaceMaxTangent(i32 kind) { return Entry(SurfaceTables.MAXTANGENT, kind); }
i32 GetSurfaceRandomMult(i32 kind) { return Entry(SurfaceTables.RANDOMMULT, kind); }
i32 GetSurfaceDelay(i32 kind) { return Entry(SurfaceTables.SURFACEDELAY, kind); }

f32 GetSurfaceReflectionAtSpeed(i32 kind, f32 speed) {
  if (kind < 0 || kind >= SurfaceKindCount) return SurfaceTables.KREFLECTION[SurfaceDefaultEntry];
  f32 r = GetSurfaceReflection(kind);
  if (speed >= SurfaceTables.SURFNONLINEARMINSPEED[kind]) r *= SurfaceTables.SURFNONLINEARMINREFL[kind];
  return r;
}
