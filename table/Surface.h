// Surface kinds, the surface map and the per-surface tables. Every physical question
// about a table pixel is answered by GetSurfaceAt, which combines the surface map of the
// playfield, the masks of the four flippers at their current phase, and the ramp mask the
// level script paints; the kind it returns selects the contact's physics from the tables.
#pragma once

#include "core/Types.h"
#include "graphics/ScreenImage.h"

// The kinds the game gives a meaning; every other value is a plain solid wall.
inline constexpr i32 SurfaceOpen = 0;
inline constexpr i32 SurfaceOutside = 10;       // beyond the left, right or top edge; solid
inline constexpr i32 SurfaceFlipper = 11;
inline constexpr i32 SurfaceBumper = 12;
inline constexpr i32 SurfaceSoundWall = 15;     // wall with an impact sound; 25 high up
inline constexpr i32 SurfaceQuietWall = 25;
inline constexpr i32 SurfaceCapsuleStopA = 16;  // 16, 19, 24 stop a bonus capsule
inline constexpr i32 SurfacePassableA = 17;     // 17, 32 passable
inline constexpr i32 SurfaceSlingGate = 18;
inline constexpr i32 SurfaceCapsuleStopB = 19;
inline constexpr i32 SurfaceKicker = 22;
inline constexpr i32 SurfaceLaunchStart = 23;
inline constexpr i32 SurfaceCapsuleStopC = 24;
inline constexpr i32 SurfaceShield = 28;        // flipper mask only: a flipper while the shield holds
inline constexpr i32 SurfaceShotsOnly = 31;     // passable for enemy shots only
inline constexpr i32 SurfacePassableB = 32;

// A kind-15 cell above this table y reads as 25.
inline constexpr i32 QuietWallBelowY = 1660;
// The column that splits the sling gate between the left and the right sling.
inline constexpr i32 SlingSplitX = 510;

inline constexpr i32 SurfaceKindCount = 256;
inline constexpr i32 SurfaceDefaultEntry = 255;  // each table's default
inline constexpr f32 SurfaceUnset = -0.1f;       // the reset's "unset" marker

// Ten tables indexed by surface kind; a negative entry is unset and reads as entry 255.
struct SurfaceTableSet {
  f32 MUWALL[SurfaceKindCount];                 // wall friction
  f32 GPLANE[SurfaceKindCount];                 // extra plane gravity
  f32 MAXNORMALSPEEDS[SurfaceKindCount];        // normal-speed limit
  f32 MAXTANGENT[SurfaceKindCount];             // tangent limit, radians
  f32 KREFLECTION[SurfaceKindCount];            // reflection factor
  f32 SURFNONLINEARMINSPEED[SurfaceKindCount];  // speed from which SURFNONLINEARMINREFL applies
  f32 SURFNONLINEARMINREFL[SurfaceKindCount];
  f32 ABSREFLECTION[SurfaceKindCount];          // absolute reflection
  i32 SURFACEDELAY[SurfaceKindCount];           // contact delay
  i32 RANDOMMULT[SurfaceKindCount];             // multiplier of RANDOMANGLE
};

extern SurfaceTableSet SurfaceTables;

// How a family's number is stored.
enum class SurfaceFamilyValue : u8 {
  Real,
  Angle,         // degrees, stored in radians
  Int,           // truncated toward zero
  IntNotBelow0,  // truncated toward zero, negative numbers stored as 0
};

// The constants file's keyword families: the prefix followed by the kind in decimal.
struct SurfaceFamily {
  const char* prefix;
  SurfaceFamilyValue value;
  f32 (SurfaceTableSet::*real)[SurfaceKindCount];
  i32 (SurfaceTableSet::*integer)[SurfaceKindCount];
};
inline constexpr i32 SurfaceFamilyCount = 10;
extern const SurfaceFamily SurfaceFamilies[SurfaceFamilyCount];

// The playfield's surface map: one kind byte per table pixel. The ramp mask has the same
// layout and is read where the map holds 0, only while both have the same size.
extern ScreenPicture SurfaceMap;
extern ScreenPicture RampMask;
inline constexpr const char* SurfaceMapFileName = "RES\\MASK\\P_MASK2.LSC";

// The flipper in whose box the last GetSurfaceAt fell (-1 none yet).
extern i32 LastFlipperIndex;

// Loads the surface map and the ramp mask from the one file and tells the positional sound
// the map's size; 0 with both empty when the file cannot be read.
i32 LoadSurfaceMaps();
void FreeSurfaceMaps();

// The kind at a table pixel. The layer is accepted and not used.
i32 GetSurfaceAt(i32 layer, i32 x, i32 y);
// The first flipper whose box, widened by 20 pixels each way, holds the point; -1 none.
i32 FindFlipperBoxAt(i32 x, i32 y);
// The same without the widening.
i32 FindMovingPart(i32 x, i32 y);

// Every table to its start state (entry 255 the default, the rest unset or neutral).
void ResetSurfaceTables();
// The start state itself.
SurfaceTableSet StartSurfaceTables();

// Each returns the kind's entry, or entry 255 for a kind outside 0..255 or a negative entry.
f32 GetSurfaceReflection(i32 kind);
f32 GetSurfaceAbsReflection(i32 kind);
f32 GetSurfaceWallFriction(i32 kind);
f32 GetSurfacePlaneGravity(i32 kind);
f32 GetSurfaceMaxNormalSpeed(i32 kind);
f32 GetSurfaceMaxTangent(i32 kind);
i32 GetSurfaceRandomMult(i32 kind);
i32 GetSurfaceDelay(i32 kind);
// The reflection, multiplied by SURFNONLINEARMINREFL from SURFNONLINEARMINSPEED upward.
f32 GetSurfaceReflectionAtSpeed(i32 kind, f32 speed);
