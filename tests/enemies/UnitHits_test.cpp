// Hits on enemy units: the ball cooldown, the per-type reactions, the damage factors and
// stages, destruction with its capsule hand-off and blasts, queued damage and the pushers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EnemyTestKit.h"
#include "core/Random.h"
#include "enemies/BonusDrops.h"
#include "enemies/Effects.h"
#include "enemies/LevelScript.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitHits.h"
#include "enemies/UnitTypes.h"
#include "enemies/UnitUpdate.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "table/Ball.h"
#include "table/ConstantsFile.h"
#include "table/PhysicsConstants.h"
#include "ui/SaveData.h"

using namespace enemy_test;

namespace {

class UnitHits : public ::testing::Test {
 protected:
  void SetUp() override { Ready(2); }
  void TearDown() override {
    FreeEnemySide();
    EnemyEventHook = nullptr;
  }
  void Ready(i32 skill) {
    ResetEnemies({0, 4, 20, 25, 30, 31, 32, 33, 34, 37, 38, 78, 79, 80, 81}, skill);
    ResetPhysicsConstants();
    PhysicsConstants.STARTLEVELENERGYFACTOR = 1.0f;
    StartLevel("ACTIONS\nWAIT 10000\nENDLEVEL\n");
    CurrentLevel.run.loopMode = 1;
    ReadyEnemySide({100, 101, 103, 104, 110, 111, 232, 233, 234, 350, 351, 352, 353, 354, 355, 356, 357});
  }
  i32 Hit(i32 unit, i32 ball, f32 damage, u32* points = nullptr) {
    f32 rebound = 0.0f;
    u32 p = 0;
    const i32 r = HitUnit(unit, ball, Units[unit].x, Units[unit].y, damage, &rebound, &p);
    if (points) *points = p;
    return r;
  }
};

TEST_F(UnitHits, ABallCannotHitTheSameUnitTwiceWithin100Ms) {
  PlaceUnit(0, 0, 500, 600);
  Units[0].hp = 100.0f;
  GameClock.GameTimeMs = 5000;
  Hit(0, 0, 10);
  GameClock.GameTimeMs += 99;
  Hit(0, 0, 10);  // ignored
  EXPECT_FLOAT_EQ(Units[0].hp, 90.0f);
  Hit(0, 1, 10);  // another ball counts
  EXPECT_FLOAT_EQ(Units[0].hp, 80.0f);
  GameClock.GameTimeMs += 1;
  Hit(0, 0, 10);
  EXPECT_FLOAT_EQ(Units[0].hp, 70.0f);
  // Not a ball: no cooldown, whatever the number.
  for (i32 ball : {-1, 3, -7}) Hit(0, ball, 10);
  EXPECT_FLOAT_EQ(Units[0].hp, 40.0f);
}

TEST_F(UnitHits, APusherTogglesAndTakesNoDamage) {
  PlaceUnit(0, 25, 500, 600);
  GameClock.GameTimeMs = 5000;
  Hit(0, 0, 50);
  EXPECT_EQ(Units[0].engaged, 1u);
  GameClock.GameTimeMs += 200;
  Hit(0, 0, 50);
  EXPECT_EQ(Units[0].engaged, 0u);
  EXPECT_FLOAT_EQ(Units[0].hp, 200.0f);
}

TEST_F(UnitHits, BeforeTheLoopTheStartFactorHoldsUnlessTheUnitAttacks) {
  PhysicsConstants.STARTLEVELENERGYFACTOR = 0.5f;
  CurrentLevel.run.loopMode = 0;
  PlaceUnit(0, 0, 500, 600);
  GameClock.GameTimeMs = 5000;
  EXPECT_EQ(Hit(0, 0, 10), 0);
  EXPECT_FLOAT_EQ(Units[0].hp, 5.0f);
  GameClock.GameTimeMs += 200;
  u32 points = 0;
  EXPECT_EQ(Hit(0, 0, 10, &points), 1);
  EXPECT_EQ(points, 100u);
  PlaceUnit(1, 0, 300, 600);
  Units[1].attacking = 1;
  EXPECT_EQ(Hit(1, 0, 10), 1);
}

TEST_F(UnitHits, StagedUnitsStepDownKeepingTheirFrame) {
  PlaceUnit(0, 34, 500, 600);
  Units[0].hp = 50.0f;
  SpriteInstance* instance = &SpriteInstances[Units[0].instance];
  ReadyEnemySide({280, 281, 282, 283, 284, 103});
  SetInstanceSprite(&SpriteObjects[UnitTypeTemplates[34].spriteSlot], instance);
  SetInstanceFrame(instance, 7);
  Hit(0, -1, 15);
  EXPECT_EQ(Units[0].type, 33);
  EXPECT_FLOAT_EQ(Units[0].hp, 35.0f);
  EXPECT_EQ(Units[0].templ.spriteSlot, UnitTypeTemplates[33].spriteSlot);
  EXPECT_EQ(instance->sprite, &SpriteObjects[UnitTypeTemplates[33].spriteSlot]);
  EXPECT_EQ(instance->frame, 7);
  Hit(0, -1, 25);  // 10 left
  EXPECT_EQ(Units[0].type, 30);
  EXPECT_EQ(instance->frame, 7);
}

TEST_F(UnitHits, OneSidedShipsAndThePassiveSkillRules) {
  struct Case {
    i32 type;
    f32 vx, vy;
    bool armoured;
  };
  const Case cases[] = {{21, 1, 0, true},  {21, -1, 0, false}, {23, -1, 0, true}, {23, 1, 0, false},
                        {22, 0, -1, true}, {22, 0, 1, false},  {24, 0, 1, true},  {24, 0, -1, false}};
  PhysicsConstants.ONESIDEENERGYFACTOR = 0.25f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    PlaceUnit(0, c.type, 500, 600);
    Units[0].hp = 100.0f;
    Balls[0].vx = c.vx;
    Balls[0].vy = c.vy;
    GameClock.GameTimeMs += 1000;
    Hit(0, 0, 8);
    EXPECT_FLOAT_EQ(Units[0].hp, c.armoured ? 98.0f : 92.0f);
    Hit(0, -1, 8);  // not a ball: never armoured
    EXPECT_FLOAT_EQ(Units[0].hp, c.armoured ? 90.0f : 84.0f);
  }

  struct Skill {
    i32 skill;
    f32 m;
    f32 factor;
  };
  const Skill skills[] = {{0, 0.1f, 0.5f}, {0, 0.3f, 1.0f}, {1, 0.3f, 0.6f}, {1, 0.6f, 1.0f},
                          {2, 0.6f, 0.6f}, {2, 3.0f, 3.0f}, {2, 0.005f, 1.0f}};
  for (const Skill& s : skills) {
    SCOPED_TRACE(s.skill * 100 + s.m);
    GameSettings[SettingSkill] = s.skill;
    PhysicsConstants.MOVEDPASSIVEENERGYFACTOR = s.m;
    for (i32 type : {0, 30}) {
      PlaceUnit(0, type, 500, 600);
      Units[0].hp = 100.0f;
      Units[0].passive = 1;
      Hit(0, -1, 10);
      // Types 4 to 49 are not passive-scaled.
      EXPECT_NEAR(Units[0].hp, 100.0f - 10.0f * (type <= 3 ? s.factor : 1.0f), 1e-4);
    }
  }
}

TEST_F(UnitHits, ABombBlastGrowsWithDistanceAndStopsAtItsRadius) {
  PhysicsConstants.BOMBHITENERGY = 50.0f;
  PhysicsConstants.BOMBHITRADIUS = 100.0f;
  PhysicsConstants.BOMBHITDELAYK = 2.0f;
  PlaceUnit(0, 4, 500, 600);
  PlaceUnit(1, 0, 590, 600);
  PlaceUnit(2, 0, 500, 700);
  PlaceUnit(3, 0, 500, 600 - 60);
  Units[3].displayY = -30.0f;  // flying in: measured at its displayed centre, 90 away
  PlaceUnit(4, 20, 550, 600);  // background: never blasted
  ASSERT_EQ(Hit(0, -1, 100), 1);
  EXPECT_NEAR(Units[1].pendingDamage, 45.0f, 1e-4);
  EXPECT_EQ(Units[1].damageDelayMs, 180u);
  EXPECT_EQ(Units[2].pendingDamage, 0.0f);
  EXPECT_EQ(Units[2].damageDelayMs, 0u);
  EXPECT_NEAR(Units[3].pendingDamage, 45.0f, 1e-4);
  EXPECT_EQ(Units[4].pendingDamage, 0.0f);
  EXPECT_EQ(Units[0].pendingDamage, 0.0f);  // the bomb itself is cleared
  // The queued damage lands after its delay and destroys the 10-hit-point ship.
  Tick(170);
  EXPECT_TRUE(IsLiveUnit(&Units[1]));
  Tick(17);
  EXPECT_FALSE(IsLiveUnit(&Units[1]));
}

TEST_F(UnitHits, BlastDelaysStayInRange) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 inf = std::numeric_limits<f32>::infinity();
  struct Case {
    f32 d, k;
    i32 delay;
  };
  const Case cases[] = {{90, 2, 180}, {10, -5, 0}, {1e30f, 1e10f, 2147483647}, {50, nan, 0}, {50, inf, 2147483647}, {0.2f, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(BlastDelayMs(c.d, c.k), c.delay) << c.d << " " << c.k;
  // A negative factor queues at once: the damage lands on the next update instead of never.
  PhysicsConstants.BOMBHITENERGY = 50.0f;
  PhysicsConstants.BOMBHITRADIUS = 100.0f;
  PhysicsConstants.BOMBHITDELAYK = -3.0f;
  PlaceUnit(0, 4, 500, 600);
  PlaceUnit(1, 0, 580, 600);
  ASSERT_EQ(Hit(0, -1, 100), 1);
  EXPECT_NEAR(Units[1].pendingDamage, 40.0f, 1e-4);
  Tick();
  EXPECT_FALSE(IsLiveUnit(&Units[1]));
}

TEST_F(UnitHits, QueuedDamageIsRefusedForUnitsThatCannotTakeIt) {
  PlaceUnit(0, 0, 500, 600);
  PlaceUnit(1, 20, 500, 600);
  PlaceUnit(2, 0, 500, 600);
  Units[2].state = UnitDestroyed;
  EXPECT_EQ(QueueUnitDamage(0, 5, 100), 1);
  EXPECT_EQ(QueueUnitDamage(0, 5, 300), 1);  // the last delay wins for the sum
  EXPECT_FLOAT_EQ(Units[0].pendingDamage, 10.0f);
  EXPECT_EQ(Units[0].damageDelayMs, 300u);
  for (i32 u : {1, 2, 3, 100, -1}) EXPECT_EQ(QueueUnitDamage(u, 5, 100), 0) << u;
}

TEST_F(UnitHits, TheNestOpensItsHatchesOnlyFromTheFlipperSide) {
  struct Case {
    i32 skill;
    f32 hy;
    i32 frame;
    f32 hpAfter;
    i32 hatch;  // opened, -1 none
  };
  const Case cases[] = {
      {0, 700, 15, 500, 1}, {0, 700, 40, 500, 2}, {0, 700, 65, 500, 0}, {0, 500, 15, 490, -1},
      {1, 500, 15, 495, -1}, {2, 500, 15, 500, -1}, {2, 700, 30, 500, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill * 1000 + c.frame);
    GameSettings[SettingSkill] = c.skill;
    ResetSpriteInstances();
    PlaceUnit(0, 81, 500, 600);
    Units[0].animFrame = c.frame;
    f32 rebound = 0;
    u32 points = 0;
    EXPECT_EQ(HitUnit(0, -1, 500, c.hy, 10, &rebound, &points), 0);
    EXPECT_FLOAT_EQ(Units[0].hp, c.hpAfter);
    for (i32 k = 0; k < 3; ++k) {
      EXPECT_EQ(Units[0].nestHatch[k], k == c.hatch ? 1u : 0u);
      const SpriteInstance& overlay = SpriteInstances[UnitInstanceFirst + 1 + k];
      EXPECT_EQ(overlay.sprite, k == c.hatch ? &SpriteObjects[232 + k] : nullptr);
    }
  }
  // With all three open the next hit from below destroys it.
  PlaceUnit(0, 81, 500, 600);
  Units[0].nestHatch[0] = Units[0].nestHatch[2] = 1;
  Units[0].animFrame = 16;
  f32 rebound = 0;
  u32 points = 0;
  EXPECT_EQ(HitUnit(0, -1, 500, 700, 10, &rebound, &points), 1);
  EXPECT_EQ(points, 10000u);
}

TEST_F(UnitHits, ANestInAnotherRecordLeavesTheOtherUnitsSpritesAlone) {
  GameSettings[SettingSkill] = 0;
  PlaceUnit(0, 0, 100, 100);
  PlaceUnit(1, 0, 200, 100);
  PlaceUnit(2, 81, 500, 600);
  PlaceUnit(3, 0, 300, 100);
  SpriteInstance ownBefore[3];
  for (i32 k = 0; k < 3; ++k) ownBefore[k] = SpriteInstances[UnitInstanceFirst + 1 + k];
  f32 rebound = 0;
  u32 points = 0;
  for (i32 frame : {15, 40}) {
    Units[2].animFrame = frame;
    EXPECT_EQ(HitUnit(2, -1, 500, 700, 10, &rebound, &points), 0);
  }
  EXPECT_EQ(Units[2].nestHatch[1] + Units[2].nestHatch[2], 2u);
  for (i32 k = 0; k < 3; ++k) {
    if (k == 1) continue;  // the nest's own instance
    EXPECT_EQ(SpriteInstances[UnitInstanceFirst + 1 + k].sprite, ownBefore[k].sprite);
    EXPECT_EQ(SpriteInstances[UnitInstanceFirst + 1 + k].depth, ownBefore[k].depth);
  }
  // The damage rules stay: opening the third hatch destroys it.
  Units[2].animFrame = 65;
  EXPECT_EQ(HitUnit(2, -1, 500, 700, 10, &rebound, &points), 1);
  EXPECT_EQ(SpriteInstances[UnitInstanceFirst + 3].depth, ownBefore[2].depth);
  EXPECT_TRUE(IsLiveUnit(&Units[0]) && IsLiveUnit(&Units[1]) && IsLiveUnit(&Units[3]));
}

TEST_F(UnitHits, TheFarBallClearsEveryUnitButTheBackground) {
  PlaceUnit(0, 0, 100, 100);
  PlaceUnit(1, 20, 200, 100);
  PlaceUnit(2, 0, 300, 100);
  Units[2].state = UnitDestroyed;  // mid-explosion
  PlaceUnit(3, 78, 500, 600);
  Units[3].hp = 1.0f;
  EXPECT_EQ(Hit(3, -1, 10), 1);
  EXPECT_EQ(Units[0].inUse, 0u);
  EXPECT_EQ(Units[2].inUse, 0u);
  EXPECT_EQ(Units[3].inUse, 0u);
  EXPECT_EQ(Units[1].inUse, 1u);
}

// Runs the effects until none plays.
void PlayEffectsOut() {
  for (int i = 0; i < 400; ++i) {
    GameClock.FrameMs = 17;
    UpdateEffects();
  }
}

TEST_F(UnitHits, APowerUpLeavesItsOwnCapsuleEvenOnAFullTable) {
  for (i32 k = 0; k < 4; ++k) {
    ASSERT_EQ(SpawnBonusDrop(BonusTime, 500, 500, 0, 0), 1);
    BonusDrops[k].msLeft = 20000 - 1000 * k;
  }
  PlaceUnit(5, 37, 500, 600);
  Units[5].bonusOnDeath = BonusShields;
  EXPECT_EQ(Hit(5, -1, 100), 1);
  const EffectInstance* death = nullptr;
  for (const EffectInstance& e : EffectInstances) {
    if (e.active && e.notify) death = &e;
  }
  ASSERT_NE(death, nullptr);
  EXPECT_EQ(death->notifyParam, BonusShields);
  PlayEffectsOut();
  EXPECT_EQ(CountBonusDrops(-1), 4);
  EXPECT_EQ(BonusDrops[3].kind, static_cast<u32>(BonusShields));
  EXPECT_EQ(CountBonusDrops(BonusTime), 3);
}

TEST_F(UnitHits, ARandomCapsuleIsOfferedOnlyBelowFourLiveOnes) {
  for (i32 live : {3, 4}) {
    SCOPED_TRACE(live);
    ClearBonusDrops();
    ClearEffects();
    for (i32 k = 0; k < live; ++k) ASSERT_EQ(SpawnBonusDrop(BonusTime, 500, 500, 0, 0), 1);
    PlaceUnit(0, 0, 500, 600);
    EXPECT_EQ(Hit(0, -1, 100), 1);
    i32 notifying = 0;
    for (const EffectInstance& e : EffectInstances) notifying += e.active && e.notify ? 1 : 0;
    EXPECT_EQ(notifying, live < 4 ? 1 : 0);
  }
}

TEST_F(UnitHits, ASurvivingHitFlashesHalfwayToTheHit) {
  PlaceUnit(0, 0, 500, 600);
  Units[0].hp = 100.0f;
  f32 rebound = 0;
  u32 points = 0;
  Tape().clear();
  EXPECT_EQ(HitUnit(0, -1, 520, 620, 10, &rebound, &points), 0);
  EXPECT_EQ(rebound, 4.0f);
  ASSERT_EQ(CountEvents(EnemyEffectEvent, 3), 1);
  for (const TapeEvent& e : Tape()) {
    if (e.kind != EnemyEffectEvent) continue;
    EXPECT_FLOAT_EQ(e.x, 510.0f);
    EXPECT_FLOAT_EQ(e.y, 615.0f);
  }
  EXPECT_EQ(CountEvents(EnemySoundEvent, 70), 1);  // the flash's own sound
  // Out of range or not live: nothing, and the ignored rebound.
  Units[1] = UnitRecord{};
  rebound = 0;
  for (i32 u : {1, 100, -3}) {
    EXPECT_EQ(HitUnit(u, -1, 0, 0, 10, &rebound, &points), 0);
    EXPECT_EQ(rebound, 4.0f);
  }
}

TEST_F(UnitHits, PushersDestroyTheDefendersTheyTouchForNothing) {
  ResetEnemies({18, 19, 20, 25}, 2);
  ReadyEnemySide({115, 110, 111});
  PlaceUnit(0, 25, 500, 600);
  PlaceUnit(1, 19, 520, 625);
  PlaceUnit(2, 19, 531, 600);
  PlaceUnit(3, 0, 500, 600);  // not a defender
  PlaceUnit(4, 18, 500, 600);
  Units[4].displayX = 40.0f;  // flying in: out of reach at its displayed centre
  UpdateUnitContacts();
  EXPECT_EQ(Units[1].state, static_cast<u32>(UnitDestroyed));
  EXPECT_TRUE(IsLiveUnit(&Units[2]));
  EXPECT_TRUE(IsLiveUnit(&Units[3]));
  EXPECT_TRUE(IsLiveUnit(&Units[4]));
  EXPECT_EQ(CountEvents(EnemySoundEvent, 89), 1);
  EXPECT_EQ(CountEvents(EnemyEffectEvent, 11), 1);
  EXPECT_EQ(CountBonusDrops(-1), 0);
}

TEST_F(UnitHits, HitTestIsASquareAroundTheDisplayedCentre) {
  PlaceUnit(0, 0, 500, 600);
  Units[0].displayX = 10.0f;
  f32 cx = 0, cy = 0;
  EXPECT_EQ(HitTestUnit(549, 639, &cx, &cy, 0), 1);
  EXPECT_FLOAT_EQ(cx, 510.0f);
  EXPECT_FLOAT_EQ(cy, 600.0f);
  EXPECT_EQ(HitTestUnit(550, 600, &cx, &cy, 0), 0);
  EXPECT_EQ(HitTestUnit(510, 640, &cx, &cy, 0), 0);
  EXPECT_EQ(HitTestUnit(510, 600, &cx, &cy, 100), 0);
  // A ramp defender waits with radius 40 before the loop.
  ResetEnemies({18}, 2);
  PlaceUnit(1, 18, 500, 600);
  CurrentLevel.run.loopMode = 0;
  EXPECT_EQ(HitTestUnit(535, 600, &cx, &cy, 1), 1);
  CurrentLevel.run.loopMode = 1;
  EXPECT_EQ(HitTestUnit(535, 600, &cx, &cy, 1), 0);
}

TEST_F(UnitHits, HueWaveKicksReachUnitsByDistance) {
  PlaceUnit(0, 0, 500, 600);
  PlaceUnit(1, 0, 1000, 600);
  SendHueWave(500, 100);
  EXPECT_EQ(Units[0].hue.slots[0].active, 1u);
  EXPECT_EQ(Units[0].hue.slots[0].delayMs, 500u);
  EXPECT_EQ(Units[1].hue.slots[0].delayMs, 707u);
  EXPECT_FLOAT_EQ(Units[0].hue.slots[0].amplitude, 180.0f);
  for (int i = 0; i < 3; ++i) SendHueWave(500, 100);
  EXPECT_EQ(QueueHueWobble(&Units[0].hue, UnitTuning::HueKick, 10), 0);  // all four busy
}

TEST(AngleDifference, IsTheSmallerTurn) {
  constexpr f32 Pi = 3.14159265f;
  EXPECT_NEAR(AngleDifference(0.1f, 2 * Pi - 0.1f), 0.2f, 1e-5);
  EXPECT_NEAR(AngleDifference(-Pi / 2, Pi / 2), Pi, 1e-5);
  EXPECT_NEAR(AngleDifference(1.0f, 2.5f), 1.5f, 1e-5);
}

}  // namespace
