// The table's elements, score, shields, bonus timers and info-panel texts, driven frame by
// frame with the game clock's FrameMs; sounds are heard through the null audio device.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "enemies/LevelScript.h"
#include "platform/Backend.h"
#include "platform/null/NullBackend.h"
#include "shell/FrameClock.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/InfoPanels.h"
#include "table/Score.h"
#include "table/TableElement.h"
#include "ui/SaveData.h"

namespace {

constexpr u32 HeardSounds[] = {KickerHitSound, DisplayResetSound, ShieldAlarmSound, DisplaySound};

class TableRules : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::null::Install();
    ASSERT_TRUE(platform::StartPlatform());
    ASSERT_EQ(InitSound(), 1);
    for (u32 id : HeardSounds) ASSERT_EQ(CreateEmptySlot(id, 44100, 0, 0), 1);
    InitSaveDefaults();  // sounds on
    CopyElementsFromTemplate();
    MainMenuShown = 0;
    GameEnded = 0;
    Stage = 1;
    Score = PendingBonus = 0;
    LevelTimeLeft = 60000;
    GameSettings[SettingSkill] = 0;
    ResetBalls();
    for (i32 i = 0; i < ShieldCount; ++i) {
      ShieldEnergy[i] = FullShieldEnergy;
      Flippers[i].ShieldState = 0;
    }
    PanelRefreshCounter = 0;
    DisplaySoundPending = 0;
    PlayDelayMs = 0;
    GameClock.FrameMs = 10;
  }
  void TearDown() override {
    ShutdownSound();
    platform::StopPlatform();
    MainMenuShown = 1;
  }
  // Whether the sound was started since the last look (it is stopped again).
  static bool Heard(u32 id) {
    const bool playing = IsSoundPlaying(id) == 1;
    StopSound(id);
    return playing;
  }
  // The frames element e shows over n passes of frameMs.
  static std::vector<i32> Frames(i32 e, u32 frameMs, int n) {
    std::vector<i32> shown;
    for (int i = 0; i < n; ++i) {
      StepElementTimers(frameMs);
      shown.push_back(Elements[e].Frame);
    }
    return shown;
  }
};

TEST_F(TableRules, AKickerFlashesThroughItsFourFramesAndGoesBackToRest) {
  HitElement(0);
  EXPECT_TRUE(Heard(KickerHitSound));
  EXPECT_EQ(IsElementBlinkOn(0), 1u);
  // 30 ms per step at 30 ms frames.
  EXPECT_EQ(Frames(0, 30, 5), (std::vector<i32>{1, 2, 3, 0, 0}));
  EXPECT_EQ(GetElementState(0), 0u) << "the flash is over";
  EXPECT_EQ(IsElementBlinkOn(0), 0u);
}

TEST_F(TableRules, ElementTimersStepOnceTheTimeLeftFitsInTheComingFrame) {
  struct Case {
    const char* name;
    u32 frameMs;
    int frames;
    std::vector<i32> shown;
  };
  const Case cases[] = {
      {"10 ms frames: 30 -> 20 -> 10, the step", 10, 6, {0, 1, 1, 2, 2, 3}},
      {"33 ms frames, longer than the step: no wrap", 33, 5, {1, 2, 3, 0, 0}},
      {"1 ms frames", 1, 29, std::vector<i32>(28, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyElementsFromTemplate();
    HitElement(1);
    std::vector<i32> shown = Frames(1, c.frameMs, c.frames);
    if (c.frameMs == 1) {
      EXPECT_EQ(std::vector<i32>(shown.begin(), shown.end() - 1), c.shown);
      EXPECT_EQ(shown.back(), 1) << "the first step comes once 1 ms is left";
    } else {
      EXPECT_EQ(shown, c.shown);
    }
  }
}

TEST_F(TableRules, DisplaysOpenInAGameAndCloseInTheMainMenu) {
  ResetDisplaysAndGauges();
  EXPECT_TRUE(Heard(DisplayResetSound));
  EXPECT_EQ(DisplaySoundPending, 1u);
  EXPECT_EQ(Frames(LeftDisplayElement, 50, 8), (std::vector<i32>{1, 2, 3, 4, 5, 6, 7, 7}));
  EXPECT_EQ(Elements[LeftDisplayElement].Animating, 0u) << "open after 7 steps";
  MainMenuShown = 1;
  Elements[LeftDisplayElement].Animating = 1;
  EXPECT_EQ(Frames(LeftDisplayElement, 50, 8), (std::vector<i32>{6, 5, 4, 3, 2, 1, 0, 0}));
  EXPECT_EQ(Elements[LeftDisplayElement].Animating, 0u);
}

TEST_F(TableRules, GaugesFollowTheirShieldsOneFrameAtATimeOnceTheDisplaysAreOpen) {
  struct Case {
    f32 energy;
    i32 frame;
  };
  for (const Case c : {Case{0.0f, 0}, Case{45.0f, 9}, Case{100.0f, 19}, Case{200.0f, 19}, Case{-5.0f, 0},
                       Case{std::numeric_limits<f32>::quiet_NaN(), 0}}) {
    EXPECT_EQ(GaugeFrameForEnergy(c.energy), c.frame) << c.energy;
  }
  ResetDisplaysAndGauges();
  ShieldEnergy[0] = 45.0f;
  const i32 gauge = FirstGaugeElement;
  EXPECT_EQ(Frames(gauge, 50, 6), std::vector<i32>(6, 0)) << "nothing moves while a display opens";
  // The displays are open at the seventh step; the gauge, later in the pass, moves then.
  EXPECT_EQ(Frames(gauge, 50, 9), (std::vector<i32>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Frames(gauge, 50, 2), (std::vector<i32>{9, 9})) << "it stays at its shield";
  EXPECT_EQ(Elements[gauge].Animating, 1u) << "and keeps following it";
  ShieldEnergy[0] = 35.0f;  // frame 7
  EXPECT_EQ(Frames(gauge, 50, 3), (std::vector<i32>{8, 7, 7}));
  MainMenuShown = 1;
  Elements[LeftDisplayElement].Animating = 1;  // the displays close in the menu
  ShieldEnergy[0] = 100.0f;
  EXPECT_EQ(Frames(gauge, 50, 3), (std::vector<i32>{7, 7, 7})) << "no gauge steps while a display moves";
}

TEST_F(TableRules, SlingsCycleAndMovedElementsCarryTheirMirrors) {
  SetSlingLit(2, 1);
  EXPECT_EQ(Frames(2, 30, 4), (std::vector<i32>{2, 3, 1, 2}));
  SetSlingLit(2, 0);
  EXPECT_EQ(Frames(2, 30, 2), (std::vector<i32>{0, 0}));
  const TableElement saved2 = ElementTemplate[2];
  const TableElement saved3 = ElementTemplate[3];
  ElementTemplate[3].Partner = 2;
  Elements[3].Partner = 2;
  SetElementX(2, 100);
  SetElementY(2, 50);
  EXPECT_EQ(Elements[3].X, 100);
  EXPECT_EQ(ElementTemplate[3].Y, -50);
  EXPECT_EQ(ElementTemplate[2].X, 100);
  ElementTemplate[2] = saved2;
  ElementTemplate[3] = saved3;
  CopyElementsFromTemplate();
}

TEST_F(TableRules, AwardsMultiplyByBallsSkillAndStageAndCountTwiceWhileTheTimeRuns) {
  struct Case {
    const char* name;
    i32 balls;
    i32 skill;
    u32 stage;
    u32 timeLeft;
    u32 ended;
    u32 score;
    u32 bonus;
  };
  const Case cases[] = {
      {"one ball, skill 0, stage 1", 1, 0, 1, 1000, 0, 500, 500},
      {"two balls, skill 2, stage 3", 2, 2, 3, 1000, 0, 12000, 12000},
      {"skill 1 doubles", 1, 1, 2, 1000, 0, 2000, 2000},
      {"a skill beyond 2 counts as 2", 1, 7, 1, 1000, 0, 2000, 2000},
      {"the time is out: no bonus", 1, 0, 1, 0, 0, 500, 0},
      {"the game has ended: nothing", 2, 2, 3, 1000, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetBalls();
    for (i32 b = 1; b < c.balls; ++b) Balls[b].active = 1;
    GameSettings[SettingSkill] = c.skill;
    Stage = c.stage;
    LevelTimeLeft = c.timeLeft;
    GameEnded = c.ended;
    Score = 0;
    PendingBonus = 77;
    AddScore(500);
    EXPECT_EQ(Score, c.score);
    EXPECT_EQ(PendingBonus, c.timeLeft ? 77 + c.bonus : 0u);
  }
  GameEnded = 0;
  CollectBonus();
  EXPECT_EQ(PendingBonus, 0u);
}

TEST_F(TableRules, TheScoreStopsAtTheLargestTheSaveFileCanHold) {
  GameSettings[SettingSkill] = 2;
  Stage = 6;
  Balls[1].active = 1;
  Score = ScoreLimit - 10;
  PendingBonus = ScoreLimit - 10;
  AddScore(0xFFFFFFFFu);
  EXPECT_EQ(Score, ScoreLimit);
  EXPECT_EQ(PendingBonus, ScoreLimit);
  CollectBonus();
  EXPECT_EQ(Score, ScoreLimit);
}

TEST_F(TableRules, ShieldsWarnWhenDamagedAndAgainWhenDestroyed) {
  ShieldEnergy[0] = 50.0f;
  DrainShield(10.0f, 0);
  EXPECT_FLOAT_EQ(ShieldEnergy[0], 47.5f);
  EXPECT_EQ(Flippers[0].ShieldState, 0u);
  EXPECT_FALSE(Heard(ShieldAlarmSound));
  DrainShield(10.0f, 0);
  DrainShield(10.0f, 0);
  EXPECT_FLOAT_EQ(ShieldEnergy[0], 42.5f);
  EXPECT_EQ(Flippers[0].ShieldState, 1u);
  EXPECT_TRUE(Heard(ShieldAlarmSound));
  GameSettings[SettingSkill] = 2;
  ShieldEnergy[1] = 5.0f;
  Flippers[1].ShieldState = 1;
  DrainShield(10.0f, 1);
  EXPECT_EQ(ShieldEnergy[1], 0.0f);
  EXPECT_EQ(Flippers[1].ShieldState, 2u);
  EXPECT_TRUE(Heard(ShieldAlarmSound));
  DrainShield(std::numeric_limits<f32>::quiet_NaN(), 2);
  EXPECT_EQ(ShieldEnergy[2], 0.0f) << "a damage that is not a number empties the shield";
  DrainShield(10.0f, 4);
  DrainShield(10.0f, 0xFFFFFFFFu);  // no such flipper: nothing happens
  EXPECT_EQ(ShieldEnergy[3], FullShieldEnergy);
}

TEST_F(TableRules, BonusTimersRunDownStartAgainAndExtend) {
  ResetBonusTimers();
  EXPECT_EQ(BonusTimers[LeftSlingTimer], 60000u);
  EXPECT_EQ(BonusTimers[BallSaverTimer], 30000u);
  EXPECT_EQ(BonusTimers[RightSlingTimer], 60000u);
  BonusTimers[BallSaverTimer] = 10000;
  ExtendBonusTimers();
  EXPECT_EQ(BonusTimers[BallSaverTimer], 40000u) << "10 s left and a full-shields capsule leave 40 s";
  EXPECT_EQ(BonusTimers[LeftSlingTimer], 120000u);
  BonusTimers[RightSlingTimer] = 0xFFFFFFF0u;
  ExtendBonusTimers();
  EXPECT_EQ(BonusTimers[RightSlingTimer], 0xFFFFFFFFu);
  BonusTimers[LeftSlingTimer] = 5;
  BonusTimers[BallSaverTimer] = 0;
  TickBonusTimers(33);
  EXPECT_EQ(BonusTimers[LeftSlingTimer], 0u);
  EXPECT_EQ(BonusTimers[BallSaverTimer], 0u);
  EXPECT_EQ(BonusTimers[RightSlingTimer], 0xFFFFFFFFu - 33u);
}

TEST_F(TableRules, FrameTimersCountDownAndRefreshThePanelsEverySixthFrame) {
  ResetBonusTimers();
  PlayDelayMs = 25;
  Balls[0].active = 1;
  Balls[0].fireballMs = 15;
  DisplaySoundPending = 1;
  const u32 played = CurrentLevel.playMs;
  // A display fully open makes each refresh show its panel; between refreshes it is hidden.
  Elements[RightDisplayElement].Frame = DisplayOpenFrame;
  std::vector<u32> refreshed;
  for (int i = 0; i < 12; ++i) {
    FrameTimersTick();
    refreshed.push_back(PanelRefreshCounter == 0 ? 1u : 0u);
    if (i == 0) {
      EXPECT_TRUE(Heard(DisplaySound));
      EXPECT_EQ(DisplaySoundPending, 0u);
    }
  }
  EXPECT_EQ(refreshed, (std::vector<u32>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
  EXPECT_FALSE(Heard(DisplaySound)) << "the display sound plays once";
  EXPECT_EQ(PlayDelayMs, 0u);
  EXPECT_EQ(Balls[0].fireballMs, 0u);
  EXPECT_EQ(CurrentLevel.playMs, played + 120);
  EXPECT_EQ(BonusTimers[BallSaverTimer], 30000u - 120u);
  MainMenuShown = 1;
  FrameTimersTick();
  EXPECT_EQ(CurrentLevel.playMs, played + 120) << "no play time passes in the main menu";
  EXPECT_EQ(BonusTimers[BallSaverTimer], 30000u - 120u);
}

TEST_F(TableRules, PanelTextsShowTimeScoreAndBonus) {
  struct TimeCase {
    u32 ms;
    const char* text;
  };
  for (const TimeCase c : {TimeCase{61999, "1:01"}, TimeCase{9000, "0:09"}, TimeCase{1000000, "16:40"},
                           TimeCase{1000001, ". . ."}, TimeCase{0, "0:00"}}) {
    LevelTimeLeft = c.ms;
    char text[32];
    FormatLevelTimeText(text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.ms;
  }
  char text[32];
  Stage = 3;
  SubLevel = 2;
  FormatStageText(text, sizeof text);
  EXPECT_STREQ(text, "3.2");
  struct ScoreCase {
    u32 score;
    const char* text;
  };
  for (const ScoreCase c : {ScoreCase{0, "0"}, ScoreCase{1234567, "1,234,567"}, ScoreCase{999, "999"},
                            ScoreCase{ScoreLimit, "2,147,483,647"}}) {
    Score = c.score;
    FormatScoreText(text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  PendingBonus = 4500;
  LevelTimeLeft = 1;
  FormatBonusText(text, sizeof text);
  EXPECT_STREQ(text, "4,500");
  LevelTimeLeft = 0;
  FormatBonusText(text, sizeof text);
  EXPECT_STREQ(text, "0") << "the bonus shows 0 once the time is out";
}

}  // namespace
