// Enemy shots, effect animations and bonus capsules on an open table, with the random draws
// pinned by seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "EnemyTestKit.h"
#include "core/Random.h"
#include "enemies/BonusDrops.h"
#include "enemies/Effects.h"
#include "enemies/LevelScript.h"
#include "enemies/Projectiles.h"
#include "enemies/UnitTypes.h"
#include "graphics/ScreenImage.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/Surface.h"
#include "ui/SaveData.h"

using namespace enemy_test;

namespace {

const std::vector<u32> kSlots = {100, 101, 102, 103, 104, 110, 111, 112, 113, 114, 115, 116, 117, 150, 151, 152, 153,
                                 154, 350, 351, 352, 353, 354, 355, 356, 357};

class EnemySide : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEnemies({0}, 0);
    StartLevel("ACTIONS\nWAIT 10000\nENDLEVEL\n");
    ReadyEnemySide(kSlots);
    for (i32 i = 0; i < FlipperCount; ++i) Flippers[i] = BuiltInFlipper(i);
    for (BodyState& b : Balls) b = UncarriedBody();
    RandomState = 12345;
  }
  void TearDown() override {
    FreeEnemySide();
    EnemyEventHook = nullptr;
  }
  // Frames of 17 ms through the shot, effect and capsule updates.
  void Frames(int n, u32 ms = 17) {
    for (int i = 0; i < n; ++i) {
      GameClock.FrameMs = ms;
      GameClock.FrameDeltaMs = ms;
      GameClock.GameTimeMs += ms;
      UpdateEffects();
      UpdateProjectiles();
      UpdateBonusDrops();
    }
  }
  int LiveShots() {
    int n = 0;
    for (const Projectile& p : Projectiles) n += p.active ? 1 : 0;
    return n;
  }
  int LiveEffects() {
    int n = 0;
    for (const EffectInstance& e : EffectInstances) n += e.active ? 1 : 0;
    return n;
  }
};

// ---- Shots ------------------------------------------------------------------------------

TEST_F(EnemySide, ShotSpeedBySkill) {
  struct Case {
    i32 skill;
    u32 type;
    f32 speed;
  };
  const Case cases[] = {{0, 5, 1000}, {0, 0, 1000}, {1, 5, 1250}, {2, 5, 1500}, {1, 0, 875}, {2, 6, 750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill * 10 + c.type);
    GameSettings[SettingSkill] = c.skill;
    ClearProjectiles();
    ASSERT_EQ(SpawnProjectile(c.type, 540, 200, 540, 1950, 0, 1), 1);
    EXPECT_FLOAT_EQ(Projectiles[0].vx, 0.0f);
    EXPECT_FLOAT_EQ(Projectiles[0].vy, c.speed);
  }
  ProjectileTypes[3].speed = 50.0f;  // too slow: the easy speed
  GameSettings[SettingSkill] = 2;
  ASSERT_EQ(SpawnProjectile(3, 0, 0, 300, 400, 0, 0), 1);
  EXPECT_FLOAT_EQ(Projectiles[1].vx, 600.0f);
  EXPECT_FLOAT_EQ(Projectiles[1].vy, 800.0f);
}

TEST_F(EnemySide, AShotExplodesWhereItPassesItsTarget) {
  for (BodyState& b : ProjectileBodies) b.active = 1;  // no free body: it flies on
  CurrentLevel.run.enemyAttack = 2.0f;
  ASSERT_EQ(SpawnProjectile(0, 540, 200, 540, 1950, 1, 1), 1);
  EXPECT_FLOAT_EQ(Projectiles[0].damage, 20.0f);
  Tape().clear();
  int frames = 0;
  while (Projectiles[0].active && frames < 200) {
    Frames(1);
    ++frames;
    if (Projectiles[0].active) EXPECT_LE(Projectiles[0].y, 1951.0f);
  }
  // 1750 pixels at 1000 per second: after 103 frames of 17 ms it is 1 short (1951, nearer
  // than before), the next frame takes it away again and it explodes at 1951.
  EXPECT_EQ(frames, 104);
  EXPECT_FLOAT_EQ(Projectiles[0].y, 1951.0f);
  EXPECT_LE(SpriteInstances[ShotInstanceFirst].depth, 0);
  EXPECT_EQ(ProjectileBodies[0].active, 1);  // not taken
  // Over the right lower flipper's zone: its shield drained and the flipper flash shown.
  EXPECT_EQ(CountEvents(EnemyShieldEvent, 1), 1);
  EXPECT_EQ(CountEvents(EnemyEffectEvent, 2), 1);
}

TEST_F(EnemySide, AShotAimedAtItselfExplodesAtOnce) {
  ASSERT_EQ(SpawnProjectile(0, 300, 300, 300, 300, 0, 0), 1);
  Frames(1);
  EXPECT_EQ(LiveShots(), 0);
  EXPECT_EQ(CountEvents(EnemyEffectEvent, 3), 1);  // a miss, far from any flipper
}

TEST_F(EnemySide, AFlipperBoxCapturesAShotOntoAFreeBody) {
  ASSERT_EQ(SpawnProjectile(0, 540, 1800, 540, 1950, 0, 1), 1);
  Frames(4);
  EXPECT_EQ(Projectiles[0].body, -1);
  Frames(1);  // into the widened box of the right lower flipper
  const Projectile& shot = Projectiles[0];
  ASSERT_EQ(shot.body, 0);
  EXPECT_EQ(shot.flipperZone, 1u);
  EXPECT_EQ(ProjectileBodies[0].active, 1);
  EXPECT_EQ(ProjectileBodies[0].shotIndex, 0);
  EXPECT_NEAR(ProjectileBodies[0].vy, 1000.0f * 0.0066f, 1e-4);
  // Riding, never struck: it ends with its effect after 5000 ms and frees its body.
  ProjectileBodies[0].x = 560.0f;
  Frames(293);
  EXPECT_TRUE(shot.active);
  EXPECT_FLOAT_EQ(shot.x, 560.0f);
  Frames(2);
  EXPECT_FALSE(shot.active);
  EXPECT_EQ(ProjectileBodies[0].active, 0);
  EXPECT_EQ(shot.body, -1);
}

TEST_F(EnemySide, DestroyingAShotDrainsTheShieldUnderItWithOrWithoutEffect) {
  for (i32 withEffect : {0, 1}) {
    SCOPED_TRACE(withEffect);
    Tape().clear();
    ClearProjectiles();
    ASSERT_EQ(SpawnProjectile(0, 450, 1930, 450, 1950, 0, 0), 1);
    DestroyProjectile(0, withEffect);
    EXPECT_EQ(CountEvents(EnemyShieldEvent, 0), 1);
    EXPECT_EQ(CountEvents(EnemyEffectEvent, 2), withEffect);
    DestroyProjectile(0, 1);  // gone already: no second drain
    EXPECT_EQ(CountEvents(EnemyShieldEvent, 0), 1);
  }
  for (i32 bad : {-1, 50, 1000}) DestroyProjectile(bad, 1);
  EXPECT_EQ(CountEvents(EnemyShieldEvent, 0), 1);
}

TEST_F(EnemySide, ShotsCollideInTurnAndBelowTheTable) {
  ASSERT_EQ(SpawnProjectile(0, 500, 500, 500, 1950, 0, 0), 1);
  ASSERT_EQ(SpawnProjectile(0, 510, 510, 500, 1950, 0, 0), 1);
  ASSERT_EQ(SpawnProjectile(0, 490, 520, 500, 1950, 0, 0), 1);
  ASSERT_EQ(SpawnProjectile(0, 300, 2101, 500, 1950, 0, 0), 1);
  ASSERT_EQ(SpawnProjectile(0, 300, 2100, 500, 1950, 0, 0), 1);
  Tape().clear();
  CollideProjectiles();
  // Shot 0 takes shot 1 with it; shot 2 then meets nothing; the lowest shot is gone.
  EXPECT_FALSE(Projectiles[0].active);
  EXPECT_FALSE(Projectiles[1].active);
  EXPECT_TRUE(Projectiles[2].active);
  EXPECT_FALSE(Projectiles[3].active);
  EXPECT_TRUE(Projectiles[4].active);
  EXPECT_EQ(CountEvents(EnemyEffectEvent, 3), 1);
}

TEST_F(EnemySide, ABallBouncesOffTheShotsItMeets) {
  Balls[0].active = 1;
  Balls[0].x = 500;
  Balls[0].y = 500;
  Balls[0].vx = 3;
  Balls[0].vy = 4;
  ASSERT_EQ(SpawnProjectile(0, 500, 520, 500, 1950, 0, 0), 1);
  EXPECT_EQ(CollideBallWithProjectiles(0), 1);
  EXPECT_FLOAT_EQ(Balls[0].vx, 0.0f);
  EXPECT_FLOAT_EQ(Balls[0].vy, -3.0f);
  EXPECT_EQ(CollideBallWithProjectiles(0), 0);
  EXPECT_EQ(CollideBallWithProjectiles(3), 0);
  ASSERT_EQ(SpawnProjectile(0, 500, 500, 500, 1950, 0, 0), 1);  // on the ball: reversed
  EXPECT_EQ(CollideBallWithProjectiles(0), 1);
  EXPECT_FLOAT_EQ(Balls[0].vy, 1.8f);
  ASSERT_EQ(SpawnProjectile(0, 100, 100, 500, 1950, 0, 0), 1);
  EXPECT_EQ(DestroyProjectilesNear(129, 71), 1);
  EXPECT_EQ(DestroyProjectilesNear(129, 71), 0);
}

TEST_F(EnemySide, ABattedShotDamagesTheFirstUnitItsSweepMeets) {
  ResetEnemies({0}, 0);
  ReadyEnemySide(kSlots);
  CurrentLevel.run.loopMode = 1;
  PlaceUnit(3, 0, 500, 800);
  PlaceUnit(7, 0, 500, 760);
  Units[3].hp = Units[7].hp = 100;
  ASSERT_EQ(SpawnProjectile(0, 500, 700, 500, 1950, 0, 0), 1);
  Projectiles[0].bodyMs = 1000;
  Projectiles[0].prevY = 900;  // swept from 900 up to 700: both units lie on the way
  EXPECT_EQ(CollideReturnedProjectiles(), 0);
  EXPECT_FLOAT_EQ(Units[3].hp, 90.0f);
  EXPECT_FLOAT_EQ(Units[7].hp, 100.0f);
  EXPECT_FALSE(Projectiles[0].active);
  // Into a wall: destroyed, and the table was struck.
  for (i32 y = 0; y < 40; ++y) std::memset(&SurfaceMap.pixels[(600 + y) * SurfaceMap.width + 480], 40, 40);
  ASSERT_EQ(SpawnProjectile(0, 500, 610, 500, 1950, 0, 0), 1);
  Projectiles[0].bodyMs = 1000;
  EXPECT_EQ(CollideReturnedProjectiles(), 1);
  EXPECT_FALSE(Projectiles[0].active);
}

// ---- Effects ----------------------------------------------------------------------------

TEST_F(EnemySide, AOneRowEffectPlaysEveryFrameUntilItWraps) {
  ReadyEnemySide(kSlots, 7);
  ASSERT_EQ(SpawnEffect(11, 500, 500, 0, 0, 0, -1, 0), 1);
  int frames = 0;
  while (EffectInstances[0].active && frames < 100) {
    Frames(1, 60);
    ++frames;
  }
  EXPECT_EQ(frames, 7);  // frames 1..6, then back to 0
  EXPECT_LE(SpriteInstances[EffectInstanceFirst].depth, 0);
}

TEST_F(EnemySide, SixRowEffectsPickTheirRowByDistance) {
  struct Case {
    f32 y;
    i32 rowOffset;
    u32 row;
  };
  const Case cases[] = {{100, 0, 0}, {100, 2, 2}, {1800, 0, 5}, {1800, 2, 5}, {1000, -9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y + c.rowOffset);
    ClearEffects();
    ASSERT_EQ(SpawnEffect(3, 500, c.y, 0, 0, 0, -1, c.rowOffset), 1);
    EXPECT_EQ(EffectInstances[0].row, c.row);
    EXPECT_EQ(EffectInstances[0].firstFrame, c.row * 15);
    EXPECT_EQ(SpriteInstances[EffectInstanceFirst].frame, static_cast<i32>(c.row * 15));
  }
  // The row's 15 frames, ending at the first frame of the next row.
  ClearEffects();
  ASSERT_EQ(SpawnEffect(3, 500, 100, 0, 0, 0, -1, 2), 1);
  int frames = 0;
  while (EffectInstances[0].active && frames < 100) {
    Frames(1, 30);
    ++frames;
  }
  EXPECT_EQ(frames, 15);
}

TEST_F(EnemySide, TheExplosionFamilyDrawsAtRandom) {
  int seen[5] = {};
  for (int i = 0; i < 60; ++i) {
    ClearEffects();
    ASSERT_EQ(SpawnEffect(1, 500, 500, 0, 0, 0, -1, 0), 1);
    const u32 t = EffectInstances[0].type;
    ASSERT_TRUE(t == 0 || t == 1 || t == 4) << t;
    seen[t] += 1;
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[4], 0);
  // Other types draw nothing.
  const u32 before = RandomState;
  ASSERT_EQ(SpawnEffect(3, 500, 500, 0, 0, 0, -1, 0), 1);
  EXPECT_EQ(RandomState, before);
}

TEST_F(EnemySide, TrailsShowRandomFramesThenEnd) {
  ReadyEnemySide(kSlots, 200);
  for (i32 type : {18, 19}) {
    SCOPED_TRACE(type);
    ClearEffects();
    ASSERT_EQ(SpawnEffect(type, 500, 1000, 0, 0, 0, -1, 0), 1);
    const u32 row = EffectInstances[0].row;
    const i32 block = type == 18 ? 5 : 8;
    const i32 rowFrames = type == 18 ? 25 : 64;
    int shown = 0;
    for (int f = 0; f < 40 && EffectInstances[0].active; ++f) {
      Frames(1, 20);
      if (!EffectInstances[0].active) break;
      ++shown;
      const i32 frame = SpriteInstances[EffectInstanceFirst].frame;
      EXPECT_GE(frame, static_cast<i32>(row) * rowFrames + shown * block);
      EXPECT_LT(frame, static_cast<i32>(row) * rowFrames + (shown + 1) * block);
    }
    EXPECT_EQ(shown, type == 18 ? 4 : 7);
  }
}

TEST_F(EnemySide, EffectsAreRefusedWhenAllAreBusyOrTheTypeIsUnknown) {
  for (int i = 0; i < EffectInstanceCount; ++i) ASSERT_EQ(SpawnEffect(11, 500, 500, 0, 0, 0, -1, 0), 1);
  EXPECT_EQ(SpawnEffect(11, 500, 500, 0, 1, 0, 3, 0), 0);
  ClearEffects();
  EXPECT_EQ(LiveEffects(), 0);
  for (i32 type : {-1, -1000, 5, 20, 50, 1 << 30}) EXPECT_EQ(SpawnEffect(type, 500, 500, 0, 0, 1, -1, 0), 0) << type;
  // A soundless row with its sound asked for plays nothing.
  Tape().clear();
  ASSERT_EQ(SpawnEffect(15, 500, 500, 0, 0, 1, -1, 0), 1);
  ASSERT_EQ(SpawnEffect(10, 500, 500, 0, 0, 1, -1, 0), 1);
  int sounds = 0;
  for (const TapeEvent& e : Tape()) sounds += e.kind == EnemySoundEvent ? 1 : 0;
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(CountEvents(EnemySoundEvent, 32), 1);
}

TEST_F(EnemySide, ClearingEffectsDropsNoCapsule) {
  ReadyEnemySide(kSlots, 7);
  PlaceUnit(0, 0, 500, 600);
  ASSERT_EQ(SpawnEffect(11, 500, 500, 0, 1, 0, BonusShields, 0), 1);
  ClearEffects();
  Frames(50);
  EXPECT_EQ(CountBonusDrops(-1), 0);
  ASSERT_EQ(SpawnEffect(11, 500, 500, 0, 1, 0, BonusShields, 0), 1);
  Frames(50);
  EXPECT_EQ(CountBonusDrops(BonusShields), 1);
}

// ---- Capsules ---------------------------------------------------------------------------

TEST_F(EnemySide, RecentDropsAndSkillLimitRandomCapsules) {
  PlaceUnit(0, 0, 500, 600);  // an enemy left
  BonusProbability = 1.0f;
  struct Case {
    i32 skill;
    i32 recent;
    bool drops;
  };
  const Case cases[] = {{0, 15, true}, {0, 16, false}, {1, 9, true}, {1, 10, false}, {2, 8, true}, {2, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill * 100 + c.recent);
    GameSettings[SettingSkill] = c.skill;
    int made = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
      ClearBonusDrops();
      for (i32 k = 0; k < c.recent; ++k) DropHistory.ages[k] = 100;
      made += TryDropBonus(500, 500, -1);
    }
    EXPECT_EQ(made > 0, c.drops);
  }
  // A level without capsules drops only the fixed kinds.
  GameSettings[SettingSkill] = 0;
  BonusProbability = 0.0f;
  ClearBonusDrops();
  for (int attempt = 0; attempt < 20; ++attempt) EXPECT_EQ(TryDropBonus(500, 500, -1), 0);
  EXPECT_EQ(TryDropBonus(500, 500, BonusTime), 1);
  EXPECT_EQ(CountRecentDrops(), 0);  // fixed kinds are not counted
}

TEST_F(EnemySide, TheKindFactorsFollowSpareBallsAndShields) {
  // Only kinds 0 and 4 loaded: their weights 1 x B and 2 x S decide the draw.
  for (i32 k = 0; k < BonusKindCount; ++k) BonusKinds[k].loaded = k == 0 || k == 4;
  Level = 1;
  MissionLoop.loopStartLevel = 100;
  struct Case {
    i32 balls;
    f32 shields;
    f32 shareOfKind0;
  };
  const Case cases[] = {{0, 400, 5.0f / 6.0f}, {8, 400, 0.25f / 1.25f}, {3, 50, 1.0f / 9.0f}, {3, 150, 1.0f / 5.0f},
                        {3, 320, 1.0f / 3.0f}, {5, 320, 0.5f / 2.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balls * 1000 + c.shields);
    BallsLeft = c.balls;
    for (f32& s : ShieldEnergy) s = c.shields / 4;
    int kind0 = 0;
    constexpr int Draws = 4000;
    for (int i = 0; i < Draws; ++i) {
      i32 kind = -1;
      ASSERT_EQ(ChooseBonusKind(&kind), 1);
      kind0 += kind == 0 ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<f64>(kind0) / Draws, c.shareOfKind0, 0.03);
  }
  // Extra balls end at the mission loop, in a resumed game and with ten spares.
  for (i32 k = 0; k < BonusKindCount; ++k) BonusKinds[k].loaded = k == 0;
  BallsLeft = 1;
  i32 kind = -1;
  EXPECT_EQ(ChooseBonusKind(&kind), 1);
  Level = 100;
  EXPECT_EQ(ChooseBonusKind(&kind), 0);
  EXPECT_EQ(kind, BonusRepair);
  Level = 1;
  ResumedGame = 1;
  EXPECT_EQ(ChooseBonusKind(&kind), 0);
  ResumedGame = 0;
  BallsLeft = 10;
  EXPECT_EQ(ChooseBonusKind(&kind), 0);
}

TEST_F(EnemySide, AFifthFixedCapsuleReplacesTheOneWithLeastTime) {
  for (i32 k = 0; k < 4; ++k) {
    ASSERT_EQ(SpawnBonusDrop(k, 500, 500, 0, 1), 1);
    Frames(3);
  }
  ASSERT_EQ(SpawnBonusDrop(BonusTime, 500, 500, 0, 0), 0);  // random drops never replace
  ASSERT_EQ(SpawnBonusDrop(BonusTime, 500, 500, 0, 1), 1);
  EXPECT_EQ(BonusDrops[0].kind, static_cast<u32>(BonusTime));
  EXPECT_EQ(CountBonusDrops(-1), 4);
  for (i32 bad : {-1, 8, 100}) EXPECT_EQ(SpawnBonusDrop(bad, 500, 500, 0, 1), 0);
}

TEST_F(EnemySide, ACapsuleDriftsSlowsStopsAndExpires) {
  ASSERT_EQ(SpawnBonusDrop(BonusShields, 500, 800, 0, 1), 1);
  BonusDrop& drop = BonusDrops[0];
  drop.targetX = 500;
  drop.targetY = 0;
  drop.vx = 0;
  drop.vy = -100;
  Frames(1, 20);
  EXPECT_NEAR(drop.y, 798.0f, 1e-3);
  drop.msLeft = 7520;  // half speed once 7500 are left
  Frames(1, 20);
  EXPECT_NEAR(drop.y, 797.0f, 1e-3);
  drop.msLeft = 5010;
  const f32 y = drop.y;
  Frames(1, 20);  // below 5000: still, not thrown backward
  EXPECT_FLOAT_EQ(drop.y, y);
  Frames(250, 20);
  EXPECT_FALSE(drop.active);
  EXPECT_LE(SpriteInstances[CapsuleInstanceFirst].depth, 0);
}

TEST_F(EnemySide, ACapsuleBlockedByAWallStaysForGood) {
  ASSERT_EQ(SpawnBonusDrop(BonusShields, 500, 800, 0, 1), 1);
  BonusDrop& drop = BonusDrops[0];
  drop.vx = 0;
  drop.vy = -500;
  for (i32 x = 480; x < 520; ++x) SurfaceMap.pixels[790 * SurfaceMap.width + x] = 40;
  Frames(5, 20);
  EXPECT_GT(drop.y, 790.0f);
  EXPECT_EQ(drop.vy, 0.0f);
  for (i32 x = 480; x < 520; ++x) SurfaceMap.pixels[790 * SurfaceMap.width + x] = 0;
  const f32 y = drop.y;
  Frames(5, 20);
  EXPECT_EQ(drop.y, y);
}

TEST_F(EnemySide, DriftTargetsStopShortOfWallsAndFailOnCapsuleStops) {
  for (i32 y = 0; y < 2048; ++y) {
    std::memset(&SurfaceMap.pixels[y * SurfaceMap.width + 700], 40, 20);  // a wall right
    std::memset(&SurfaceMap.pixels[y * SurfaceMap.width + 280], 16, 20);  // a stop left
  }
  int toWall = 0, refused = 0, other = 0;
  for (int i = 0; i < 200; ++i) {
    f32 tx = -1, ty = -1;
    if (!PickDropTarget(500, 800, &tx, &ty)) {
      ++refused;
    } else if (tx < 700.0f && tx > 680.0f) {
      ++toWall;
    } else {
      EXPECT_EQ(ty, 0.0f);  // only the top edge is reachable
      ++other;
    }
  }
  EXPECT_GT(toWall, 0);
  EXPECT_GT(refused, 0);
  EXPECT_GT(other, 0);
}

TEST_F(EnemySide, CollectingACapsule) {
  ASSERT_EQ(SpawnBonusDrop(BonusFireball, 500, 800, 0, 1), 1);
  ASSERT_EQ(SpawnBonusDrop(BonusFreeze, 600, 800, 0, 1), 1);
  i32 kind = -1, sx = 0, sy = 0;
  f32 value = 0;
  EXPECT_EQ(CollectBonusDropAt(545, 756, &kind, &value, &sx, &sy), 0);  // 45 away: out of reach
  EXPECT_EQ(CollectBonusDropAt(544, 756, &kind, &value, &sx, &sy), 1);
  EXPECT_EQ(kind, BonusFireball);
  EXPECT_EQ(value, 20.0f);
  EXPECT_EQ(CountEvents(EnemySoundEvent, 51), 1);
  EXPECT_EQ(CollectBonusDropAt(544, 756, &kind, &value, &sx, &sy), 0);
  // A freeze after the script's end is used up without effect.
  CurrentLevel.run.loopMode = 1;
  CurrentLevel.run.scriptEnded = 1;
  EXPECT_EQ(CollectBonusDropAt(600, 800, &kind, &value, &sx, &sy), 0);
  EXPECT_EQ(kind, BonusFreeze);
  EXPECT_EQ(CountBonusDrops(-1), 0);
  EXPECT_EQ(CountEvents(EnemySoundEvent, 59), 0);
}

TEST_F(EnemySide, FreezeCapsulesAreClearedAlone) {
  ASSERT_EQ(SpawnBonusDrop(BonusFreeze, 500, 800, 0, 1), 1);
  ASSERT_EQ(SpawnBonusDrop(BonusTime, 500, 800, 0, 1), 1);
  ClearFreezeDrops();
  EXPECT_EQ(CountBonusDrops(BonusFreeze), 0);
  EXPECT_EQ(CountBonusDrops(BonusTime), 1);
}

}  // namespace
