// The ball rules on a small open table: drains, the level's end and its time bonus, bonus
// capsules and multi-ball, the ball saver and the kickers' triggers. Sounds are heard
// through the null audio device.
#include "table/BallRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TableTestKit.h"
#include "enemies/BonusDrops.h"
#include "enemies/LevelScript.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitTypes.h"
#include "platform/Backend.h"
#include "platform/null/NullBackend.h"
#include "shell/FrameClock.h"
#include "shell/LevelLoadThread.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/Flipper.h"
#include "table/GameFlow.h"
#include "table/GameState.h"
#include "table/Nudge.h"
#include "table/PhysicsConstants.h"
#include "table/TableElement.h"
#include "ui/SaveData.h"

namespace {

constexpr u32 HeardSounds[] = {SpeechGreat, SpeechExcellent, SpeechLevelComplete, SaverSound};
constexpr u32 MapHeight = 2100;

class BallRules : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::null::Install();
    ASSERT_TRUE(platform::StartPlatform());
    ASSERT_EQ(InitSound(), 1);
    for (u32 id : HeardSounds) ASSERT_EQ(CreateEmptySlot(id, 44100, 0, 0), 1);
    platform::null::SetTimeMs(100000.0);  // clear of the speech gap after start
    InitSaveDefaults();
    ResetTableState();
    MakeSurfaceMap(1024, MapHeight, 0);
    CopyElementsFromTemplate();
    for (LevelRecord& level : Levels) InitLevelRecord(&level);
    for (i32 i = 1; i <= 8; ++i) {
      Levels[i].run.valid = 1;
      Levels[i].background = 0;
    }
    InitLevelRecord(&CurrentLevel);
    CurrentLevel.run.valid = 1;
    ResetLevelScript(1);
    MissionLoop = MissionLoopRecord{6, 108, 5};
    AttractMode = 0;
    MainMenuShown = 0;
    GameEnded = 0;
    GameOverPending = 0;
    Level = 1;
    Stage = 1;
    SubLevel = 1;
    Background = 0;
    Score = PendingBonus = 0;
    BallsLeft = 2;
    LevelTimeLimit = 120000;
    LevelTimeLeft = 120000;
    GameClock.FrameMs = 33;
    GameClock.GameTimeMs = 5000;
    for (BonusDrop& drop : BonusDrops) drop.active = 0;
    for (BonusKind& kind : BonusKinds) kind.loaded = 1;
    ResetUnits(1);
    for (f32& e : ShieldEnergy) e = FullShieldEnergy;
    std::memset(BallSplitFlags, 0, sizeof BallSplitFlags);
    std::memset(BallsOwed, 0, sizeof BallsOwed);
    TableNudgeState = TableNudgeStateRecord{};
    Balls[0].x = 500.0f;
    Balls[0].y = 1000.0f;
    Balls[0].prevX = 500.0f;
    Balls[0].prevY = 1000.0f;
  }
  void TearDown() override {
    JoinLevelLoadThread();
    ShutdownSound();
    platform::StopPlatform();
    FreeTestMaps();
    MainMenuShown = 1;
  }
  static bool Heard(u32 id) {
    const bool playing = IsSoundPlaying(id) == 1;
    StopSound(id);
    return playing;
  }
  static u32 ActiveBalls() {
    u32 n = 0;
    for (const BodyState& b : Balls) n += b.active ? 1u : 0u;
    return n;
  }
  // A capsule of the kind waiting under ball 0.
  static void Drop(i32 kind) {
    for (BonusDrop& drop : BonusDrops) {
      if (drop.active) continue;
      drop = BonusDrop{};
      drop.active = 1;
      drop.kind = static_cast<u32>(kind);
      drop.x = Balls[0].x;
      drop.y = Balls[0].y;
      return;
    }
  }
  // The script has ended and its end delay is over: the next check reports the level's end.
  static void EndTheScript() {
    CurrentLevel.run.scriptEnded = 1;
    CurrentLevel.endTimeMs = 0;
  }
};

TEST_F(BallRules, ABallDrainsAfterMoreThanASecondOffTheTableWithOneShakeAsItLeaves) {
  struct Case {
    const char* name;
    f32 y;
    bool drains;
  };
  const Case cases[] = {
      {"below the table", static_cast<f32>(MapHeight) + 30.0f, true},
      {"above the mirrored upper half", -static_cast<f32>(MapHeight) - 30.0f, true},
      {"on the table", static_cast<f32>(MapHeight) - 5.0f, false},
      {"in the upper half", -1000.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Balls[0].y = c.y;
    Balls[0].drainMs = 0;
    u32 shakes = 0;
    u32 drainedAfterMs = 0;
    for (u32 frame = 0; frame < 60 && drainedAfterMs == 0; ++frame) {
      TableNudgeState.speedY = 0.0f;
      if (UpdateDrainTimer(0)) drainedAfterMs = frame * GameClock.FrameMs;
      if (TableNudgeState.speedY != 0.0f) ++shakes;
    }
    if (c.drains) {
      EXPECT_GT(drainedAfterMs, DrainAfterMs);
      EXPECT_LE(drainedAfterMs, DrainAfterMs + 2 * GameClock.FrameMs);
      EXPECT_EQ(shakes, 1u);
    } else {
      EXPECT_EQ(drainedAfterMs, 0u);
      EXPECT_EQ(shakes, 0u);
      EXPECT_EQ(Balls[0].drainMs, 0u);
    }
  }
}

TEST_F(BallRules, NoBallDrainsOutsideTheThreeOrWhileTheLevelIsWon) {
  Balls[0].y = MapHeight + 100.0f;
  Balls[0].drainMs = 5000;
  EXPECT_EQ(UpdateDrainTimer(3), 0u);
  EXPECT_EQ(UpdateDrainTimer(0xFFFFFFFFu), 0u) << "an index is never taken as negative";
  Balls[1] = Balls[0];
  Balls[1].active = 0;
  EXPECT_EQ(UpdateDrainTimer(1), 0u) << "inactive";
  EndTheScript();
  EXPECT_EQ(UpdateDrainTimer(0), 0u) << "the won level relaunches the balls itself";
  EXPECT_EQ(Balls[0].drainMs, 5000u);
}

TEST_F(BallRules, TheLevelsEndPaysThePendingBonusAndTheTimeLeft) {
  struct Case {
    const char* name;
    u32 limitMs;
    u32 leftMs;
    u32 pending;
    u32 paid;  // what the score gains
    i32 speech;
  };
  const Case cases[] = {
      {"no time left: the pending bonus is lost", 120000, 0, 700, 0, -1},
      {"61.9 s of 120 s: whole seconds, excellent", 120000, 61900, 700, 700 + 61 * 100, SpeechExcellent},
      {"exactly half: great", 120000, 60000, 0, 6000, SpeechGreat},
      {"an unlimited level: the pending bonus only", 2000000, 1500000, 700, 700, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Level = 2;  // not the first: level 3 follows
    EndTheScript();
    LevelTimeLimit = c.limitMs;
    LevelTimeLeft = c.leftMs;
    PendingBonus = c.pending;
    Score = 1000;
    BallRulesTick(Balls);
    EXPECT_EQ(Score, 1000 + c.paid);
    EXPECT_EQ(Level, 3u) << "the next level";
    EXPECT_EQ(Heard(SpeechExcellent), c.speech == static_cast<i32>(SpeechExcellent));
    EXPECT_EQ(Heard(SpeechGreat), c.speech == static_cast<i32>(SpeechGreat));
    TearDown();
  }
}

TEST_F(BallRules, TheDemonstrationStopsAtItsFourthLevelWhileTheLevelStillAdvances) {
  AttractMode = 1;
  Level = 4;
  EndTheScript();
  BallRulesTick(Balls);
  EXPECT_EQ(MainMenuShown, 1u) << "the demonstration has stopped";
  EXPECT_EQ(Level, 5u) << "and its level moved on all the same";
}

TEST_F(BallRules, CapsulesTakeEffectAsTheyAreCollected) {
  // Two multi-ball capsules in one sub-step add two balls; a third finds no free slot.
  Drop(CapsuleMultiBall);
  Drop(CapsuleMultiBall);
  BallRulesTick(Balls);
  EXPECT_EQ(ActiveBalls(), 3u);
  EXPECT_EQ(Score, 2u * CapsulePoints);
  Drop(CapsuleMultiBall);
  BallRulesTick(Balls);
  EXPECT_EQ(ActiveBalls(), 3u);
  EXPECT_EQ(BallsOwed[0], 0u) << "a ball with no slot is dropped, not kept owed";

  Balls[1].active = Balls[2].active = 0;
  ShieldEnergy[2] = 90.0f;
  Units[5].inUse = 1;
  Units[5].type = 1;
  Units[5].hp = 10.0f;
  const i32 kinds[] = {CapsuleExtraBall,   CapsuleFireball, CapsuleShieldRepair,
                       CapsuleTimeExtend,  CapsuleFreeze,   CapsuleAllUnits};
  for (i32 kind : kinds) {
    Drop(kind);
    BallRulesTick(Balls);
  }
  EXPECT_EQ(BallsLeft, 3);
  EXPECT_EQ(Balls[0].fireballMs, 20000u);
  EXPECT_EQ(ShieldEnergy[2], FullShieldEnergy) << "repairs stop at full";
  EXPECT_EQ(LevelTimeLeft, 150000u);
  EXPECT_EQ(FreezeTime, 0u) << "no freeze outside the script's loop";
  EXPECT_EQ(Units[5].pendingDamage, 25.0f);
  EXPECT_LT(Units[5].damageDelayMs, static_cast<u32>(AllUnitsDamageDelayMs));
  // Time is not extended beyond its limit; a freeze in the loop with an enemy left counts.
  LevelTimeLeft = TimeExtendLimitMs;
  CurrentLevel.run.loopMode = 1;
  Drop(CapsuleTimeExtend);
  Drop(CapsuleFreeze);
  BallRulesTick(Balls);
  EXPECT_EQ(LevelTimeLeft, TimeExtendLimitMs);
  EXPECT_EQ(FreezeTime, 15000u);
  ResetUnits(1);
}

TEST_F(BallRules, ASplitBallGoesTheOtherWayBesideTheFirst) {
  PhysicsConstants.SPLITBALLONFIELD = 1;
  Balls[0].vx = 3.0f;
  Balls[0].vy = 2.5f;
  Drop(CapsuleMultiBall);
  BallRulesTick(Balls);
  ASSERT_EQ(Balls[1].active, 1);
  EXPECT_EQ(Balls[1].vx, -1.0f);
  EXPECT_EQ(Balls[1].vy, -1.0f);
  EXPECT_EQ(Balls[1].fireballMs, 0u);
  EXPECT_LE(Balls[1].x, Balls[0].x - SplitSpacing * Balls[0].radius) << "moved to the left of a ball going right";
  EXPECT_EQ(IsBallSpotFree(0, Balls[1].x, Balls[1].y), 0) << "the first ball's spot is taken";
}

TEST_F(BallRules, TheBallSaverKicksBallsBackUpBetweenTheLowerFlippers) {
  for (Flipper& f : Flippers) f.Phase = 0;
  Flippers[0].TipPath[0] = {470, 1960};
  Flippers[1].TipPath[0] = {560, 1962};  // the tips nearly level: |k| below 0.1
  BonusTimers[BallSaverTimer] = 10000;
  struct Case {
    const char* name;
    f32 x, y;
    u32 leftShield, rightShield;
    u32 saverMs;
    bool kicked;
    f32 vx;      // after the kick
    f32 putAtX;  // where the ball is put (its own x when not moved)
  };
  const Case cases[] = {
      {"between the tips: only upward", 515.0f, 2000.0f, 0, 0, 10000, true, 0.7f, 515.0f},
      {"left of the left tip: onto the raised tip", 430.0f, 2000.0f, 0, 0, 10000, true, SaverKickVx, 470.0f},
      {"right of the right tip", 600.0f, 2000.0f, 0, 0, 10000, true, -SaverKickVx, 560.0f},
      {"above the guard line", 515.0f, 1900.0f, 0, 0, 10000, false, 0.7f, 515.0f},
      {"outside the box", 300.0f, 2000.0f, 0, 0, 10000, false, 0.7f, 300.0f},
      {"a lower shield damaged", 515.0f, 2000.0f, 1, 0, 10000, false, 0.7f, 515.0f},
      {"the other lower shield destroyed", 515.0f, 2000.0f, 0, 2, 10000, false, 0.7f, 515.0f},
      {"the saver's time is up", 515.0f, 2000.0f, 0, 0, 0, false, 0.7f, 515.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BodyState ball = Balls[0];
    ball.x = ball.prevX = c.x;
    ball.y = ball.prevY = c.y;
    ball.vx = 0.7f;
    ball.vy = 3.0f;
    Flippers[0].ShieldState = c.leftShield;
    Flippers[1].ShieldState = c.rightShield;
    BonusTimers[BallSaverTimer] = c.saverMs;
    const u32 kicks = BallSaverKicks;
    BallSaverBarrier(&ball);
    EXPECT_EQ(BallSaverKicks - kicks, c.kicked ? 1u : 0u);
    EXPECT_EQ(Heard(SaverSound), c.kicked);
    EXPECT_EQ(ball.vy, c.kicked ? SaverKickVy : 3.0f);
    EXPECT_EQ(ball.vx, c.vx);
    EXPECT_EQ(ball.x, c.putAtX);
  }
  // A steep line between the tips sends the ball sideways, 1..3 to the right.
  Flippers[0].ShieldState = Flippers[1].ShieldState = 0;
  BonusTimers[BallSaverTimer] = 10000;
  Flippers[1].TipPath[0] = {560, 1990};
  BodyState ball = Balls[0];
  ball.x = ball.prevX = 515.0f;
  ball.y = ball.prevY = 2030.0f;
  BallSaverBarrier(&ball);
  EXPECT_EQ(ball.vy, SaverKickVy);
  EXPECT_GE(ball.vx, 1.0f);
  EXPECT_LE(ball.vx, 3.0f);
}

TEST_F(BallRules, AKickerTriggersOncePer30MsAndFlashesOnlyForABallThatIsNotRolling) {
  TableElement kicker = Elements[0];
  kicker.Type = ElementKicker;
  kicker.X = 500;
  kicker.Y = 1000;
  kicker.TriggerKind = 22;
  kicker.LastHitMs = 0;
  kicker.HitAnimating = 0;
  Elements[0] = kicker;
  Elements[1].Type = ElementEnd;
  Balls[0].kind = 22;
  Balls[0].rolling = 0;
  struct Step {
    u32 atMs;
    u32 rolling;
    u32 lastHitMs;  // after the step
    u32 flashes;
  };
  const Step steps[] = {{5000, 0, 5000, 1}, {5020, 0, 5000, 0}, {5030, 0, 5000, 0}, {5031, 1, 5031, 0}, {5100, 0, 5100, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.atMs);
    GameClock.GameTimeMs = s.atMs;
    Balls[0].rolling = static_cast<i32>(s.rolling);
    Elements[0].HitAnimating = 0;
    BallRulesTick(Balls);
    EXPECT_EQ(Elements[0].LastHitMs, s.lastHitMs);
    EXPECT_EQ(Elements[0].HitAnimating, s.flashes);
  }
}

}  // namespace
