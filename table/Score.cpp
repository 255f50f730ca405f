#include "table/Score.h"

#include <limits>

#include "enemies/BonusDrops.h"
#include "enemies/Effects.h"
#include "enemies/LevelScript.h"
#include "enemies/Projectiles.h"
#include "enemies/UnitUpdate.h"
#include "shell/FrameClock.h"
#include "shell/LevelLoadThread.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/InfoPanels.h"
#include "table/Nudge.h"
#include "table/TableElement.h"
#include "ui/SaveData.h"

u32 PanelRefreshCounter;
u32 DisplaySoundPending;

namespace {

u32 SaturatingAdd(u32 value, u64 add) {
  const u64 sum = static_cast<u64>(value) + add;
  return sum > ScoreLimit ? ScoreLimit : static_cast<u32>(sum);
}

u32 ActiveBallCount() {
  u32 n = 0;
  for (const BodyState& ball : Balls) n += ball.active ? 1u : 0u;
  return n;
}

void PlayAtCentre(u32 sound) { PlaySoundAt(sound, SoundCentreX, SoundBaseY, 0, 1, 0); }

}  // namespace

i32 CurrentSkill() {
  const i32 skill = GameSettings[SettingSkill];
  return skill < 0 ? 0 : (skill > 2 ? 2 : skill);
}

void AddScore(u32 points) {
  if (GameEnded) points = 0;
  u64 award = points;
  if (ActiveBallCount() >= 2) award *= 2;
  const i32 skill = CurrentSkill();
  if (skill == 1) award *= 2;
  if (skill == 2) award *= 4;
  award *= Stage;
  if (LevelTimeLeft != 0) {
    PendingBonus = SaturatingAdd(PendingBonus, award);
  } else {
    PendingBonus = 0;
  }
  Score = SaturatingAdd(Score, award);
}

void CollectBonus() {
  Score = SaturatingAdd(Score, PendingBonus);
  PendingBonus = 0;
}

void UpdateShieldGauges() {
  u32 changed = 0;
  for (i32 i = 0; i < ShieldCount; ++i) {
    const f32 e = ShieldEnergy[i];
    u32& state = Flippers[i].ShieldState;
    if (e > ShieldWarningEnergy) {
      if (state != 0) changed = 1;
      state = 0;
    } else if (e > 0.0f) {
      if (state != 1) {
        if (state == 0) PlayAtCentre(ShieldAlarmSound);
        state = 1;
        changed = 1;
      }
    } else if (state != 2) {
      state = 2;
      PlayAtCentre(ShieldAlarmSound);
      changed = 1;
    }
  }
  if (changed) {
    UpdateFlipperFrames(1);
    UpdateFlipperLights(GameClock.FrameMs, 1);
  }
}

void DrainShield(f32 damage, u32 shield) {
  if (shield >= static_cast<u32>(ShieldCount)) return;
  const f32 e = ShieldEnergy[shield] - damage * ShieldDamageFactors[CurrentSkill()];
  ShieldEnergy[shield] = e > 0.0f ? e : 0.0f;  // not a number counts as empty
  NudgeUpAll();
  UpdateShieldGauges();
}

void ResetBonusTimers() {
  for (i32 i = 0; i < BonusTimerCount; ++i) BonusTimers[i] = BonusTimerStartMs[i];
}

void ExtendBonusTimers() {
  for (i32 i = 0; i < BonusTimerCount; ++i) {
    const u64 sum = static_cast<u64>(BonusTimers[i]) + BonusTimerExtensionMs[i];
    BonusTimers[i] = sum > std::numeric_limits<u32>::max() ? std::numeric_limits<u32>::max() : static_cast<u32>(sum);
  }
}

void TickBonusTimers(u32 ms) {
  for (i32 i : {LeftSlingTimer, RightSlingTimer, BallSaverTimer}) {
    u32& timer = BonusTimers[i];
    if (timer == 0) continue;
    timer = timer <= ms ? 0 : timer - ms;
  }
}

void FrameTimersTick() {
  const u32 frameMs = GameClock.FrameMs;
  PanelRefreshCounter += 1;
  if (PanelRefreshCounter >= PanelRefreshEvery) {
    PanelRefreshCounter = 0;
    RefreshInfoPanels();
  }
  if (DisplaySoundPending && !IsLevelLoadBusy()) {
    DisplaySoundPending = 0;
    PlayAtCentre(DisplaySound);
  }
  for (BodyState& ball : Balls) {
    if (!ball.active) continue;
    const i32 left = static_cast<i32>(ball.fireballMs);
    if (left > 0) ball.fireballMs = left > static_cast<i32>(frameMs) ? static_cast<u32>(left) - frameMs : 0;
  }
  if (!MainMenuShown) {
    CurrentLevel.playMs += frameMs;
    TickBonusTimers(frameMs);
    UpdateEffects();
    UpdateProjectiles();
    UpdateUnits();
    UpdateBonusDrops();
  }
  PlayDelayMs = PlayDelayMs > frameMs ? PlayDelayMs - frameMs : 0;
  StepElementTimers(frameMs);
}
