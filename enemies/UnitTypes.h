// Enemy unit types and sprites: the built-in enemy sprite files and the slots they fill, the
// 100 built-in unit type templates (sprite, animation ranges, hit points, score, shot,
// effects, sound), the hue-shifted colour tables that tint a unit, and the 100 unit records.
// A unit carries its own copy of its type's template, so it changes type by copying another
// row over its copy.
#pragma once

#include "core/Types.h"
#include "enemies/HueWobble.h"
#include "enemies/UnitPath.h"

inline constexpr i32 UnitCount = 100;
inline constexpr i32 UnitTemplateCount = 100;
inline constexpr i32 EnemySpriteFileCount = 57;
inline constexpr i32 HueTableCount = 90;         // one per 4 degrees of hue
inline constexpr i32 HueTableEntries = 256;
inline constexpr i32 AnimationRangeCount = 6;
inline constexpr i32 DamageGroupCount = 4;
inline constexpr i32 DamageGroupFrames = 64;
inline constexpr u32 NoSpriteSlot = 1000;        // a slot beyond the 512 sprite slots

struct EnemySpriteFile {
  char path[64];
  u32 spriteSlot;
  u32 loaded;
};
extern EnemySpriteFile EnemySpriteFiles[EnemySpriteFileCount];

// Frames within one depth row; msPerFrame below 1 means 50 ms; the range plays 1 + repeats
// times, with pingPong running back down after the last frame.
struct AnimationRange {
  i32 first;
  i32 last;
  u32 msPerFrame;
  u32 pingPong;
  u32 repeats;
};

// A hit on one of the listed frames (ended by the first negative entry) is scaled by factor;
// a group with an empty list ends the search.
struct DamageGroup {
  f32 factor;
  i32 frames[DamageGroupFrames];
};

// Which range a unit plays when.
enum UnitAnimationRanges : i32 {
  RangeDefault = 0,
  RangeWaitPath = 1,  // on a custom path during a wait
  RangePath = 2,      // on a custom path; also the rest frame after an attack
  RangeWindUp = 3,
  RangeAttack = 4,    // the unit fires at its end
  RangePeriodic = 5,
};

struct UnitTypeTemplate {
  u32 spriteSlot;
  u32 background;  // a background unit: no damage, no enemy, survives a level reset
  u32 framesPerRow;
  u32 rows;  // depth rows (40 for the small ships, one per distance)
  AnimationRange ranges[AnimationRangeCount];
  DamageGroup damageGroups[DamageGroupCount];
  u32 periodicMs;
  f32 hitRadius;
  f32 scatterRatio;
  f32 reboundSpeed;
  f32 hitPoints;  // before the level's ENEMYDEFENCE factor
  i32 shotOffsetX;
  i32 shotOffsetY;
  u32 points;
  u32 projectileType;
  u32 attacks;  // may be chosen as its group's attacker
  i32 deathEffect;
  u32 explosions;
  u32 hitEffect;
  u32 deathSound;
  u32 loaded;  // the sprite slot was loaded
  u8 palette[768];
  u16* hueTables16;  // 90 x 256 entries in the 16-bit mode, or null
  u32* hueTables32;  // 90 x 256 entries in the 24- and 32-bit modes, or null
};
extern UnitTypeTemplate UnitTypeTemplates[UnitTemplateCount];

enum UnitStates : u32 {
  UnitIdle = 0,
  UnitDestroyed = 1,  // still in use: RESTORE can revive it
  UnitDying = 2,      // a countdown before the script removes it
  UnitMoving = 4,     // a timed move to a point
  UnitOnPath = 5,     // a custom path with attack triggers
  UnitOnWaitPath = 6, // a custom path during a wait
};

// The types with a role of their own.
enum UnitTypeNumbers : i32 {
  TypeBomb = 4,
  TypeRampDefender = 18,
  TypeDefender = 19,
  TypeBackgroundDefender = 20,
  TypeOneSidedFirst = 21,
  TypeOneSidedLast = 24,
  TypePusherFirst = 25,
  TypePusherLast = 28,
  TypeStagedFirst = 30,
  TypeStagedLast = 34,
  TypePowerUp = 37,
  TypeRing = 38,
  TypeMultiPart = 60,
  TypeNestPathFirst = 70,
  TypeNestPathLast = 74,
  TypeNestPart = 75,
  TypeEye = 76,
  TypeBallNear = 77,
  TypeBallFar = 78,
  TypeLegs = 79,
  TypeScorpion = 80,
  TypeNest = 81,
};

struct UnitRecord {
  u32 inUse;
  i32 bonusOnDeath;  // the capsule kind a power-up carrier leaves, -1 chosen at random
  u32 marked;
  u32 passive;  // idle when the running wait began
  UnitTypeTemplate templ;
  u32 animRepeat;
  i32 animFrame;
  u32 animTimerMs;
  u32 animBackward;
  u32 periodicTimerMs;
  u32 state;  // UnitStates
  u32 dyingMs;
  u32 sequenceActive;
  u32 sequenceSlot;
  u32 sequencePhase;
  u32 engaged;
  u32 eyeHit;
  u32 eyeRelease;
  i32 hatchFrame;
  u32 hatchOpening;
  u32 eyeHidden;
  u32 eyeStepMs;
  u32 nestHatch[3];
  i32 group;
  i32 type;
  u32 instance;  // 250 + the unit's index
  f32 hp;
  f32 x, y, z;
  f32 pathOriginX, pathOriginY;
  f32 targetX, targetY;
  f32 homeX, homeY;
  f32 startX, startY;
  i32 screenX, screenY, screenDepth;
  f32 pathElapsed, pathDuration;
  i32 pathSegment;
  PathRecord customPath;
  f32 pathPhase;
  PathRecord overlayPath;
  i32 overlayRepeats;
  i32 overlayPathIndex;
  f32 displayX, displayY;
  f32 flyInX, flyInY;
  f32 flyInLeft, flyInTime;
  i32 customPathIndex;
  u32 attacking;
  u32 windingUp;
  u32 fireCooldownMs;
  u32 periodicPlaying;
  u32 lastHitMs[3];
  u32 damageDelayMs;
  f32 pendingDamage;
  HueWobble hue;
  // Banking of a ship that tilts with its sideways speed (frame offset 0..6).
  i32 bankFrame;
  f32 bankTime;
  f32 bankLastX;
};
extern UnitRecord Units[UnitCount];

// In use and not destroyed.
inline bool IsLiveUnit(const UnitRecord* unit) { return unit->inUse && unit->state != UnitDestroyed; }
inline bool IsBackgroundUnit(const UnitRecord* unit) { return unit->templ.background != 0; }

// Loads every enemy sprite file into its slot; 1 when all loaded (the rest are still tried).
i32 LoadEnemySprites();
// The loaded flag of the first sprite file row with that slot; 0 for other slots.
u32 IsSpriteSlotLoaded(u32 slot);
// Marks the loaded types, copies their palettes, builds their hue tables (freeing any built
// before) and initialises the unit records; 1.
i32 InitUnitTypes();
// 256 screen colours of the palette with every hue turned by degrees (0 <= d < 360); 0
// unless the screen is in the 16-bit (565) mode, or, for the 32-bit entries, the 24- or
// 32-bit mode.
i32 BuildHueShiftedTable16(u16* table, const u8* palette, f32 degrees);
i32 BuildHueShiftedTable32(u32* table, const u8* palette, f32 degrees);
// 256 screen colours of the palette with dr, dg, db added to its channels (clamped).
i32 BuildShadedPaletteTable(void* table, const u8* palette, i32 dr, i32 dg, i32 db);
// Frees every unit (all 1) or every unit that is not a background unit (all 0).
void ResetUnits(i32 all);
// Back to the program's first state: the built-in templates (hue tables freed), the sprite
// file flags and the unit records cleared; for repeated start-ups in one process.
void ResetUnitTypes();
