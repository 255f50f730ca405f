// The flipper phase machine as a player's button presses drive it, sub-step by sub-step,
// and the frames, lights and queries derived from it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "shell/LevelLoadThread.h"
#include "shell/UiScreenFlags.h"
#include "table/Ball.h"
#include "table/BodyState.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/PhysicsConstants.h"
#include "ui/SaveData.h"

namespace {

class FlipperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (i32 i = 0; i < FlipperCount; ++i) Flippers[i] = BuiltInFlipper(i);
    BuildFlipperKeyPhaseSets();
    PhysicsConstants = BuiltInPhysicsConstants;
    LastButtonState[0] = LastButtonState[1] = 0;
    for (BodyState& b : Balls) b = UncarriedBody();
    MainMenuShown = 0;
    MirroredZone = 0;
    BonusTimers[BallSaverTimer] = 0;
    FlipperLightsFrame = -1;
    FlipperLightsCountdown = 0;
  }

  // One physics sub-step as the frame step runs it: both buttons, then the sound pass.
  void SubStep(u32 left, u32 right = 0) {
    StepFlippers(0, left, 7);
    StepFlippers(1, right, 7);
    PlayFlipperSounds();
  }
};

struct TapeRow {
  i32 phase;
  i32 hold;
};

std::vector<TapeRow> Record(FlipperTest* t, const Flipper& f, u32 pressed, i32 steps, void (FlipperTest::*step)(u32, u32)) {
  std::vector<TapeRow> tape;
  for (i32 s = 0; s < steps; ++s) {
    (t->*step)(pressed, 0);
    tape.push_back({f.Phase, f.HoldTimer});
  }
  return tape;
}

}  // namespace

TEST_F(FlipperTest, PressFromRestRisesTwoPhasesPerSubStepThenOvershootsAndHolds) {
  const Flipper& f = Flippers[0];
  std::vector<i32> phases;
  std::vector<i32> holds;
  for (i32 s = 0; s < 20; ++s) {
    SubStep(1);
    phases.push_back(f.Phase);
    holds.push_back(f.HoldTimer);
  }
  const std::vector<i32> expectedPhases = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 29, 29, 29, 29, 28, 28, 28};
  EXPECT_EQ(phases, expectedPhases);
  // The top hold of 3 x 5 ms runs down while the overshoot shows.
  EXPECT_EQ(holds[13], 15);
  EXPECT_EQ(holds[14], 8);
  EXPECT_EQ(holds[15], 1);
  EXPECT_EQ(holds[16], -6);
  EXPECT_EQ(holds[19], -6);
  EXPECT_EQ(Flippers[1].Phase, 0) << "the right button did nothing";
}

TEST_F(FlipperTest, ReleaseKeepsTheFlipperUpForTheReleaseHoldThenFalls) {
  struct Case {
    const char* name;
    i32 pressSteps;  // sub-steps pressed before the release
    std::vector<i32> upHolds;  // the hold at the end of each release sub-step that stays up
  };
  const Case cases[] = {
      {"after the top sequence (hold -6 + 10 - 7)", 20, {-3}},
      {"from a hold of 0", 0, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    Flipper& f = Flippers[0];
    if (c.pressSteps == 0) {
      // A flipper standing fully up with no hold left.
      for (i32 s = 0; s < 20; ++s) SubStep(1);
      f.HoldTimer = 0;
      SubStep(1);
      ASSERT_EQ(f.Phase, 28);
      ASSERT_EQ(f.HoldTimer, 0);
    } else {
      for (i32 s = 0; s < c.pressSteps; ++s) SubStep(1);
    }
    std::vector<i32> phases;
    std::vector<i32> holds;
    for (i32 s = 0; s < 30; ++s) {
      SubStep(0);
      phases.push_back(f.Phase);
      holds.push_back(f.HoldTimer);
    }
    const std::vector<i32> expectedUp = c.pressSteps == 0 ? std::vector<i32>{3, -4} : c.upHolds;
    for (size_t k = 0; k < expectedUp.size(); ++k) {
      EXPECT_EQ(phases[k], 28) << c.name << " sub-step " << k;
      EXPECT_EQ(holds[k], expectedUp[k]) << c.name << " sub-step " << k;
    }
    const std::vector<i32> fall = {27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 12, 10, 8, 6, 4, 2, 0};
    const size_t start = expectedUp.size();
    for (size_t k = 0; k < fall.size(); ++k) EXPECT_EQ(phases[start + k], fall[k]) << c.name << " fall " << k;
    EXPECT_EQ(phases.back(), 0) << c.name;
  }
}

TEST_F(FlipperTest, SpeedCounterRestartsOnEachNewStrokeAndNeverExceedsTheRoomLeft) {
  const i32 minimum = PhysicsConstants.MINFLIPPERSPEEDCOUNTER;
  Flipper& f = Flippers[0];
  for (i32 s = 0; s < 20; ++s) {
    SubStep(1);
    // Restarted, then counted on for each further phase change of either flipper of the
    // button (flipper 2 rises with flipper 0).
    if (s == 0) EXPECT_EQ(f.SpeedCounter, minimum + 3);
    // The room is taken before each phase change, so one phase below the current one.
    const i32 room = 28 - (f.Phase > 28 ? 28 : f.Phase) + 1;
    EXPECT_LE(f.SpeedCounter, room < minimum ? minimum : room) << "phase " << f.Phase;
    EXPECT_GE(f.SpeedCounter, minimum);
  }
  for (i32 s = 0; s < 25; ++s) {
    SubStep(0);
    EXPECT_LE(f.SpeedCounter, 28 - f.Phase + 2 < minimum ? minimum : 28 - f.Phase + 2);
  }
  // The first fall step after the release restarts the stroke.
  for (i32 s = 0; s < 20; ++s) SubStep(1);
  SubStep(0);
  SubStep(0);
  EXPECT_EQ(f.Phase, 27);
  EXPECT_EQ(f.SpeedCounter, 1 < minimum ? minimum : 1) << "28 - 27 = 1, raised to the minimum";
}

TEST_F(FlipperTest, LaunchLaneBallHoldsItsSidesUpperFlipperUp) {
  struct Case {
    const char* name;
    f32 ballX;
    i32 upperLeft;   // flipper 2 after 20 released sub-steps
    i32 upperRight;  // flipper 3
  };
  const Case cases[] = {
      {"left lane", 277.0f, 28, 0},
      {"right lane", 748.0f, 0, 28},
      {"exactly the middle forces neither", 512.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    Balls[1].active = 1;
    Balls[1].launchLane = 1;
    Balls[1].x = c.ballX;
    for (i32 s = 0; s < 20; ++s) SubStep(0, 0);
    EXPECT_EQ(Flippers[2].Phase, c.upperLeft) << c.name;
    EXPECT_EQ(Flippers[3].Phase, c.upperRight) << c.name;
    EXPECT_EQ(Flippers[0].Phase, 0) << c.name << ": the lower flippers are never forced";
  }
  // Once the ball leaves the lane, a held button drops the upper flipper at once to 22.
  SetUp();
  Balls[0].active = 1;
  Balls[0].launchLane = 1;
  Balls[0].x = 277.0f;
  for (i32 s = 0; s < 20; ++s) SubStep(1);
  ASSERT_EQ(Flippers[2].Phase, 28);
  Balls[0].launchLane = 0;
  SubStep(1);
  EXPECT_EQ(Flippers[2].Phase, 22);
  // In the main menu the upper flippers rise to 28 unforced.
  SetUp();
  MainMenuShown = 1;
  for (i32 s = 0; s < 20; ++s) SubStep(1);
  EXPECT_EQ(Flippers[2].Phase, 28);
  MainMenuShown = 0;
}

TEST_F(FlipperTest, FrameFollowsPhaseAndShield) {
  // Phase -> frame step, on the built-in key phases 0, 5, 11, 17, 22, 26, 28, 29.
  const i32 expected[30] = {0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 7};
  Flipper& f = Flippers[1];
  for (i32 phase = 0; phase < 30; ++phase) {
    f.Phase = phase;
    f.ShieldState = 0;
    EXPECT_EQ(FlipperFrame(&f), expected[phase]) << "phase " << phase;
    f.ShieldState = 1;
    EXPECT_EQ(FlipperFrame(&f), expected[phase] + 8) << "damaged, phase " << phase;
    f.ShieldState = 2;
    EXPECT_EQ(FlipperFrame(&f), 16) << "destroyed, phase " << phase;
  }
}

TEST_F(FlipperTest, BallSaverLightsFollowTheLowerFlippers) {
  BonusTimers[BallSaverTimer] = 30000;
  auto lights = [&](i32 leftPhase, i32 rightPhase, i32 updates) {
    Flippers[0].Phase = leftPhase;
    Flippers[1].Phase = rightPhase;
    std::vector<i32> frames;
    for (i32 u = 0; u < updates; ++u) {
      UpdateFlipperLights(30, 0);
      frames.push_back(FlipperLightsFrame);
    }
    return frames;
  };
  EXPECT_EQ(lights(0, 0, 4), (std::vector<i32>{0, 1, 2, 0}));
  EXPECT_EQ(lights(0, 28, 4), (std::vector<i32>{8, 9, 10, 8}));
  EXPECT_EQ(lights(28, 0, 4), (std::vector<i32>{72, 73, 74, 72}));
  EXPECT_EQ(lights(28, 28, 4), (std::vector<i32>{80, 81, 82, 80}));
  EXPECT_EQ(lights(29, 3, 1), (std::vector<i32>{12 * 7 + 1 + 2}));
  EXPECT_EQ(lights(12, 29, 1), (std::vector<i32>{12 * 3 + 11}));
  // The 30 ms period: a shorter frame changes nothing.
  const i32 before = FlipperLightsFrame;
  UpdateFlipperLights(10, 0);
  EXPECT_EQ(FlipperLightsFrame, before);
  // A damaged lower shield or no ball saver turns them off.
  Flippers[1].ShieldState = 1;
  UpdateFlipperLights(30, 0);
  EXPECT_EQ(FlipperLightsFrame, FlipperLightsOffFrame);
  Flippers[1].ShieldState = 0;
  BonusTimers[BallSaverTimer] = 0;
  UpdateFlipperLights(0, 1);
  EXPECT_EQ(FlipperLightsFrame, FlipperLightsOffFrame);
}

TEST_F(FlipperTest, CanFlipperHitBySkillAndReleaseTime) {
  PhysicsConstants.MAXRELEASETIME0 = 200;
  PhysicsConstants.MAXRELEASETIME1 = 100;
  struct Case {
    i32 skill;
    u32 pressTimer;
    u32 expected;
  };
  const Case cases[] = {
      {0, 150, 1}, {0, 200, 0}, {1, 99, 1}, {1, 150, 0}, {2, 0, 0},
  };
  Flipper& f = Flippers[2];
  for (const Case& c : cases) {
    GameSettings[SettingSkill] = c.skill;
    f.Pressed = 1;
    f.Phase = 28;
    f.PressTimer = c.pressTimer;
    EXPECT_EQ(CanFlipperHit(2), c.expected) << "skill " << c.skill << " timer " << c.pressTimer;
  }
  // A falling flipper bats back on every skill.
  for (i32 skill = 0; skill < 3; ++skill) {
    GameSettings[SettingSkill] = skill;
    f.Pressed = 0;
    f.Phase = 12;
    EXPECT_EQ(CanFlipperHit(2), 1u) << "skill " << skill;
  }
  GameSettings[SettingSkill] = 0;
}

TEST_F(FlipperTest, IndicesOutsideTheFourFlippersAreNoFlipper) {
  for (Flipper& f : Flippers) {
    f.Phase = 20;
    f.Pressed = 1;
    f.MaxPhase = 28;
    f.SpeedCounter = 14;
  }
  for (i32 index : {-1, 4, 6, 9, 1000}) {
    i32 x = 0;
    i32 y = 0;
    GetFlipperPivot(index, &x, &y);
    EXPECT_EQ(x, 1000000) << index;
    EXPECT_EQ(IsFlipperMoving(index), 0u) << index;
    EXPECT_EQ(IsFlipperPressed(index), 0u) << index;
    EXPECT_EQ(GetFlipperPhase(index), 0) << index;
    EXPECT_EQ(GetFlipperSpeed(index), 0.0f) << index;
    EXPECT_EQ(GetFlipperHardness(index, 0), 0.0f) << index;
    EXPECT_EQ(GetFlipperDirection(index), 1) << index;
    SetFlipperPhase(index, 3);
    SetFlipperHoldTime(index, 7);
  }
  for (const Flipper& f : Flippers) EXPECT_EQ(f.Phase, 20) << "nothing was written";
  // While a mirrored ball is stepped every flipper is out of reach.
  MirroredZone = 1;
  EXPECT_EQ(IsFlipperPressed(0), 0u);
  EXPECT_EQ(GetFlipperPhase(3), 0);
  Flippers[0].Phase = Flippers[0].MaxPhase;
  EXPECT_EQ(IsPointOnRestingFlipper(431.0f, 1905.0f), 0u);
  MirroredZone = 0;
  EXPECT_EQ(IsPointOnRestingFlipper(431.0f, 1905.0f), 1u) << "inside flipper 0's cradle while held up";
  EXPECT_EQ(IsPointOnRestingFlipper(429.0f, 1905.0f), 0u) << "the cradle's edge is outside";
  // A button other than the two does nothing.
  StepFlippers(2, 1, 7);
  StepFlippers(0xFFFFFFFFu, 1, 7);
  EXPECT_EQ(Flippers[1].Phase, 20);
}

TEST_F(FlipperTest, PressTimerSaturatesInsteadOfWrapping) {
  Flipper& f = Flippers[0];
  f.PressTimer = 0xFFFFFFF0u;
  for (i32 s = 0; s < 10; ++s) SubStep(1);
  EXPECT_EQ(f.PressTimer, 0xFFFFFFFFu);
  SubStep(0);
  EXPECT_EQ(f.PressTimer, 0u) << "a release starts the rest time";
}

TEST_F(FlipperTest, QueriesFollowThePhaseMachine) {
  SubStep(1);
  EXPECT_EQ(IsFlipperRising(0), 1u);
  EXPECT_EQ(IsFlipperMoving(0), 1u);
  EXPECT_FLOAT_EQ(GetFlipperHardness(0, 0), PhysicsConstants.FLIPPERHARD);
  for (i32 s = 0; s < 20; ++s) SubStep(1);
  EXPECT_EQ(IsFlipperRising(0), 0u) << "held at the top";
  EXPECT_EQ(IsFlipperMoving(0), 0u);
  EXPECT_FLOAT_EQ(GetFlipperHardness(0, 0), PhysicsConstants.FLIPPERHARDUPUPPER);
  EXPECT_FLOAT_EQ(GetFlipperHardness(0, PhysicsConstants.MINFLIPPERPHASECOUNTERUPUPPER), PhysicsConstants.FLIPPERHARD);
  SubStep(0);
  SubStep(0);
  SubStep(0);
  EXPECT_EQ(IsFlipperMoving(0), 1u) << "falling";
  EXPECT_FLOAT_EQ(GetFlipperHardness(0, 0), PhysicsConstants.FLIPPERHARDDOWN);
  EXPECT_EQ(AreAllFlippersDown(), 0u);
  EXPECT_EQ(GetFlipperPrevPhase(0), Flippers[0].Phase);
  SetFlipperHoldTime(1, 5);
  EXPECT_EQ(Flippers[1].HoldTimer, 15);
  Flippers[1].HoldMultiplier = 0;
  SetFlipperHoldTime(1, 5);
  EXPECT_EQ(Flippers[1].HoldTimer, 25) << "a multiplier below 1 stands for 5";
  Flippers[0].SpeedCounter = 6;
  SlowFlipper(0);
  EXPECT_EQ(Flippers[0].SpeedCounter, PhysicsConstants.MINFLIPPERSPEEDCOUNTER);
  ResetFlippers();
  EXPECT_EQ(AreAllFlippersDown(), 1u);
}

TEST_F(FlipperTest, MainThreadLeavesTheBackgroundToTheLoader) {
  Flippers[2].RedrawPending = 1;
  BonusTimers[BallSaverTimer] = 30000;
  LevelLoadBusy.store(1);
  EXPECT_EQ(UpdateFlipperFrames(0), 0u);
  UpdateFlipperLights(30, 0);
  EXPECT_EQ(Flippers[2].RedrawPending, 1u) << "kept for the first frame after the loader";
  EXPECT_EQ(FlipperLightsFrame, -1) << "no lights drawn while the loader owns the background";
  // The loader's own refresh draws while the flag is still set.
  std::atomic<u32> loaderRefreshed{0};
  ASSERT_EQ(StartLevelLoadThread([] {}), 0) << "a loader is marked busy";
  LevelLoadBusy.store(0);
  static std::atomic<u32>* seen;
  seen = &loaderRefreshed;
  ASSERT_EQ(StartLevelLoadThread([] { seen->store(UpdateFlipperFrames(1)); }), 1);
  JoinLevelLoadThread();
  EXPECT_EQ(loaderRefreshed.load(), 1u);
  // Back on the main thread, the skipped lights are forced at once.
  Flippers[2].RedrawPending = 1;
  FlipperLightsCountdown = 1000;
  EXPECT_EQ(UpdateFlipperFrames(0), 1u);
  UpdateFlipperLights(1, 0);
  EXPECT_EQ(FlipperLightsFrame, 0) << "forced despite the countdown";
}
