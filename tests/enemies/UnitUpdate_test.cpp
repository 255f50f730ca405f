// The per-tick unit update: animation steps, the freeze, the level-time alarm, the fire
// cooldown and the depth test by table y.
#include <gtest/gtest.h>

#include "EnemyTestKit.h"
#include "enemies/HueWobble.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitTypes.h"
#include "enemies/UnitUpdate.h"
#include "table/GameState.h"
#include "graphics/DepthMap.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"

using namespace enemy_test;

namespace {

TEST(StepAnimation, PlaysARangeOneStepPerFrameTime) {
  struct Case {
    const char* name;
    AnimationRange range;
    i32 frame;
    u32 backward, repeat, timer;
    i32 result;
    i32 frameAfter;
    u32 backwardAfter, repeatAfter, ended;
  };
  const Case cases[] = {
      {"waits for the frame time", {2, 5, 100, 0, 0}, 3, 0, 0, 50, 1, 3, 0, 0, 0},
      {"steps forward", {2, 5, 100, 0, 0}, 3, 0, 0, 90, 1, 4, 0, 0, 0},
      {"ends after the last frame", {2, 5, 100, 0, 0}, 5, 0, 0, 90, 0, 5, 0, 0, 1},
      {"repeats from the first", {2, 5, 100, 0, 2}, 5, 0, 1, 90, 1, 2, 0, 2, 0},
      {"ping-pong turns back", {2, 5, 100, 1, 0}, 5, 0, 0, 90, 1, 5, 1, 0, 0},
      {"runs back down", {2, 5, 100, 1, 0}, 4, 1, 0, 90, 1, 3, 1, 0, 0},
      {"below the first ends", {2, 5, 100, 1, 0}, 2, 1, 0, 90, 0, 1, 0, 0, 1},
      {"a one-frame range ends every time", {0, 0, 100, 0, 0}, 0, 0, 0, 90, 0, 0, 0, 0, 1},
      {"no frame time means 50 ms", {2, 5, 0, 0, 0}, 3, 0, 0, 40, 1, 4, 0, 0, 0},
      {"a negative range ends", {-1, 5, 100, 0, 0}, 3, 0, 0, 90, 0, 3, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameClock.FrameMs = 17;
    u32 timer = c.timer, repeat = c.repeat, backward = c.backward, ended = 9;
    i32 frame = c.frame;
    EXPECT_EQ(StepAnimation(&timer, &repeat, &frame, &backward, &c.range, &ended), c.result);
    EXPECT_EQ(frame, c.frameAfter);
    EXPECT_EQ(backward, c.backwardAfter);
    EXPECT_EQ(repeat, c.repeatAfter);
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(timer, c.timer + 17 < (c.range.msPerFrame ? c.range.msPerFrame : 50) ? c.timer + 17 : 0u);
  }
}

TEST(UpdateUnits, AFreezeHoldsUnitsScriptAndTimeButNotTheColours) {
  ResetEnemies();
  StartLevel("ACTIONS\nPATHTIME 1\nADDUNIT 0 0 500 600\nWAIT 0.1\nADDUNIT 0 0 300 600\nENDLEVEL\n");
  Tick();
  const f32 y = Units[0].y;
  FreezeTime = 500;
  LevelTimeLeft = 60000;
  Units[0].damageDelayMs = 300;
  for (int i = 0; i < 20; ++i) Tick(17);
  EXPECT_EQ(Units[0].y, y);
  EXPECT_EQ(LevelTimeLeft, 60000u);
  EXPECT_EQ(Units[0].damageDelayMs, 0u);  // the queued damage still landed
  EXPECT_EQ(LiveUnits(), 1);
  EXPECT_EQ(FreezeTime, 160u);
  TickUntil([] { return FreezeTime == 0; }, 500);
  Tick();
  EXPECT_GT(Units[0].y, y);
  EXPECT_LT(LevelTimeLeft, 60000u);
}

TEST(UpdateUnits, TheLevelTimeAlarmSoundsOnceAndLongTimesDoNotCount) {
  ResetEnemies();
  StartLevel("ACTIONS\nWAIT 60\nENDLEVEL\n");
  LevelTimeLeft = 10010;
  Tick(17);
  Tick(17);
  EXPECT_EQ(LevelTimeLeft, 10010u - 34u);
  EXPECT_EQ(CountEvents(EnemySoundEvent, 30), 1);
  LevelTimeLeft = 10000000;
  Tick(17);
  EXPECT_EQ(LevelTimeLeft, 10000000u);
  LevelTimeLeft = 10;
  Tick(17);
  EXPECT_EQ(LevelTimeLeft, 0u);
}

// Puts the unit on the last step of its attack animation.
void EndAttackNextTick(UnitRecord* unit) {
  unit->attacking = 1;
  unit->windingUp = 0;
  unit->animFrame = unit->templ.ranges[RangeAttack].last;
  unit->animRepeat = unit->templ.ranges[RangeAttack].repeats;
  unit->animTimerMs = 49;
}

TEST(UpdateUnits, AnAttackFiresAtItsEndOnlyOutsideTheCooldown) {
  ResetEnemies();
  StartLevel("ACTIONS\nPATHTIME 0\nADDUNIT 0 0 500 600\nWAIT 0.1\nFIRE 0\nWAIT 60\nENDLEVEL\n");
  // Wind-up 2-3, then the attack 4-5 eleven times at 50 ms a frame: the shot follows.
  const u32 ms = TickUntil([] { return CountEvents(EnemyShotEvent, 0) == 1; }, 3000, 10);
  EXPECT_GT(ms, 1100u);
  EXPECT_LT(ms, 1500u);
  EXPECT_EQ(Units[0].attacking, 0u);
  EXPECT_EQ(Units[0].animFrame, 1);  // back to the rest frame of range 2
  EXPECT_EQ(Units[0].fireCooldownMs, 250u);
  // An attack that ends 100 ms later plays without firing; one 300 ms later fires.
  for (int i = 0; i < 10; ++i) Tick(10);
  EndAttackNextTick(&Units[0]);
  Tick(10);
  EXPECT_EQ(Units[0].attacking, 0u);
  EXPECT_EQ(CountEvents(EnemyShotEvent, 0), 1);
  for (int i = 0; i < 20; ++i) Tick(10);
  EndAttackNextTick(&Units[0]);
  Tick(10);
  EXPECT_EQ(CountEvents(EnemyShotEvent, 0), 2);
}

TEST(UpdateUnits, UnitsBelowY1600AreDepthTested) {
  struct Case {
    f32 y;
    bool tested;
  };
  u16 depth[4] = {};
  for (const Case c : {Case{1600.0f, false}, Case{1600.5f, true}}) {
    SCOPED_TRACE(c.y);
    ResetEnemies();
    StartLevel("ACTIONS\nWAIT 60\nENDLEVEL\n");
    PlayfieldDepth.data = depth;
    Units[0].inUse = 1;
    Units[0].templ = UnitTypeTemplates[0];
    Units[0].y = c.y;
    Units[0].x = 500.0f;
    Tick();
    EXPECT_EQ(SpriteInstances[UnitInstanceFirst].depthMap == depth, c.tested);
    PlayfieldDepth.data = nullptr;
  }
}

TEST(HueWobble, SwingsBetweenZeroAndTheRestingAmplitudeAndTakesAKick) {
  HueWobble w;
  ResetHueWobble(&w);
  f32 top = 0.0f;
  for (int i = 0; i < 400; ++i) {
    UpdateHueWobble(&w, 10, 0.01f);
    top = w.hue > top ? w.hue : top;
    EXPECT_GE(w.hue, 0.0f);
    EXPECT_LE(w.hue, 20.0f);
  }
  EXPECT_EQ(top, 20.0f);
  // A kick waits for its wave, then swings wider and settles back.
  w.slots[0] = HueWobbleSlot{180.0f, 400.0f, 1000.0f, 1, 50};
  UpdateHueWobble(&w, 10, 0.01f);
  EXPECT_EQ(w.amplitude, 20.0f);
  for (int i = 0; i < 5; ++i) UpdateHueWobble(&w, 10, 0.01f);
  EXPECT_GT(w.amplitude, 150.0f);
  EXPECT_EQ(w.slots[0].active, 0u);
  for (int i = 0; i < 1000; ++i) UpdateHueWobble(&w, 10, 0.01f);
  EXPECT_EQ(w.amplitude, 20.0f);
  EXPECT_EQ(w.speed > 0.0f ? w.speed : -w.speed, 10.0f);
}

}  // namespace
