// Bonus capsules: when a destroyed unit's explosion ends, a capsule may be left there. It
// drifts toward a random edge of the table, slowing down, and stays for 30 seconds; a ball
// passing within 45 pixels collects it and the ball rules apply its kind. At most four
// exist at once, and the chance of a random drop falls with the drops of the last 30
// seconds and with the skill.
#pragma once

#include "core/Types.h"

inline constexpr i32 BonusKindCount = 8;
inline constexpr i32 BonusDropCount = 4;
inline constexpr i32 DropHistorySize = 16;

enum BonusKindIds : i32 {
  BonusExtraBall = 0,
  BonusMultiBall = 1,
  BonusFireball = 2,
  BonusShields = 3,
  BonusRepair = 4,
  BonusFreeze = 5,
  BonusFatal = 6,
  BonusTime = 7,
};

struct BonusKind {
  u32 spriteSlot;
  u32 frameMs;
  u32 lifetimeMs;
  f32 value;
  f32 weight;
  u32 pickupEffect;
  u32 pickupSound;
  i32 minStage;
  u32 loaded;
};
extern BonusKind BonusKinds[BonusKindCount];

struct BonusDrop {
  u32 active;
  u32 kind;
  u32 instance;  // 350 + the capsule's index
  f32 x, y, z;
  f32 vx, vy;  // table pixels per second
  f32 targetX, targetY;
  i32 screenX, screenY, screenDepth;
  u32 msLeft;
  u32 frameTimerMs;
  u32 frameMs;
};
extern BonusDrop BonusDrops[BonusDropCount];

inline constexpr u32 EmptyDropAge = 0xFFFFFFFFu;
struct DropHistoryRecord {
  u32 ages[DropHistorySize];  // ms since each of the last random drops; EmptyDropAge none
  u32 writePosition;
};
extern DropHistoryRecord DropHistory;

// The chance factor of a random drop by skill and by the number of recent drops.
extern const f32 DropChance[3][DropHistorySize];

namespace BonusTuning {
inline constexpr f32 PickupDistance = 45.0f;
inline constexpr u32 RecentDropMs = 30000;
inline constexpr f32 LateLevelFactor = 0.2f;
inline constexpr u32 LateLevel = 128;
inline constexpr f32 TargetAreaWidth = 1020.0f;
inline constexpr f32 TargetAreaHeight = 1610.0f;
inline constexpr f32 LowBandTop = 1500.0f;
inline constexpr f32 LowBandHeight = 110.0f;
inline constexpr i32 TargetWalkSteps = 100;
inline constexpr i32 TargetAttempts = 10;
inline constexpr f32 DriftFactor = 1.35f;
inline constexpr u32 SlowingBelowMs = 10000;
inline constexpr u32 StillBelowMs = 5000;
inline constexpr i32 ExtraBallMostSpares = 10;  // fewer spare balls than this
inline constexpr i32 LateExtraBallSpares = 2;   // at most this many from LateExtraBallLevel
inline constexpr u32 LateExtraBallLevel = 123;
inline constexpr i32 KindDraws = 100;
}  // namespace BonusTuning

// Marks the loaded kinds and empties the capsules; 1.
i32 InitBonusDrops();
// Empties the history and removes every capsule.
void ClearBonusDrops();
// Removes every freeze capsule.
void ClearFreezeDrops();
void ResetDropHistory();
// The hand-off of an ended explosion: a capsule of the kind (0..7) or, for a negative kind,
// perhaps one of a random kind. 1 when a capsule was made.
i32 TryDropBonus(f32 x, f32 y, i32 kind);
// A capsule of the kind at the point; with replace set a full table gives up the capsule
// with the least time left. 1 when made.
i32 SpawnBonusDrop(i32 kind, f32 x, f32 y, f32 z, i32 replace);
// A point on the table's edge (or short of a wall) to drift toward; 0 when the way there
// meets a capsule-stopping cell.
i32 PickDropTarget(f32 x, f32 y, f32* tx, f32* ty);
// A random kind by weight among those whose rule allows them; 0 with the repair kind when
// 100 draws found none.
i32 ChooseBonusKind(i32* kind);
// Live capsules of the kind, or of any kind for -1.
i32 CountBonusDrops(i32 kind);
// Random drops younger than 30 s.
i32 CountRecentDrops();
void AgeDropHistory();
// Moves, animates, places and expires the capsules.
void UpdateBonusDrops();
// Collects the first capsule within reach of the point; 1 when it may take effect, with its
// kind and value and where it was on the screen.
i32 CollectBonusDropAt(f32 x, f32 y, i32* kind, f32* value, i32* screenX, i32* screenY);
