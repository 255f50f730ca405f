// The flippers in play: the per-sub-step phase machine, the speed counter of a stroke, the
// up and down sounds, the refresh of each flipper's picture and depth frame, the ball
// saver's lights, and the queries the body physics, the computer player and the shots ask.
#include <limits>

#include "graphics/DepthMap.h"
#include "graphics/J24Sprite.h"
#include "shell/LevelLoadThread.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/PhysicsConstants.h"
#include "ui/SaveData.h"

u32 LastButtonState[2];
i32 FlipperLightsFrame = -1;
u32 FlipperLightsCountdown;

// Row a, column b: 12a + b + 2 for b 0..6 and 12a + 11 for b 7.
constexpr i32 LightsRow(i32 a, i32 b) { return b < 7 ? 12 * a + b + 2 : 12 * a + 11; }
const i32 FlipperLightsTable[8][8] = {
#define OV2_LIGHTS_ROW(a) \
  {LightsRow(a, 0), LightsRow(a, 1), LightsRow(a, 2), LightsRow(a, 3), LightsRow(a, 4), LightsRow(a, 5), LightsRow(a, 6), LightsRow(a, 7)}
    OV2_LIGHTS_ROW(0), OV2_LIGHTS_ROW(1), OV2_LIGHTS_ROW(2), OV2_LIGHTS_ROW(3),
    OV2_LIGHTS_ROW(4), OV2_LIGHTS_ROW(5), OV2_LIGHTS_ROW(6), OV2_LIGHTS_ROW(7),
#undef OV2_LIGHTS_ROW
};

namespace {

constexpr i32 ReleaseHoldMs = 10;
constexpr i32 StepLengthFactor = 1;
constexpr i32 FastFallBelowPhase = 14;
constexpr i32 SpeedCounterCeiling = 30;
constexpr i32 UpperFlipperPlayPhase = 22;
constexpr f32 LaunchLaneSplitX = 512.0f;

// Set when a frame on the main thread skipped the lights while the loader owned the
// background: the next lights update is forced.
u32 LightsForcePending;

// The loader thread draws its own refresh while the busy flag is still set; the main thread
// leaves the background alone until the loader is done.
bool MainThreadMustWait() { return IsLevelLoadBusy() && !IsLevelLoaderThread(); }

Flipper* FlipperOrNull(i32 index) {
  const u32 mapped = static_cast<u32>(MapFlipperIndex(index));
  return mapped < static_cast<u32>(FlipperCount) ? &Flippers[mapped] : nullptr;
}

void AddSaturated(u32* value, i32 step) {
  if (step <= 0) return;
  const u32 room = std::numeric_limits<u32>::max() - *value;
  *value = static_cast<u32>(step) > room ? std::numeric_limits<u32>::max() : *value + static_cast<u32>(step);
}

void MarkRedraw(Flipper* f) { f->RedrawPending = 1; }

void MarkIfKeyPhase(Flipper* f) {
  if (IsInByteSet(&f->KeyPhaseSet, f->Phase)) MarkRedraw(f);
}

// A ball in a launch lane on the flipper's side holds it fully up.
bool LaunchLaneBallForces(i32 index) {
  for (i32 b = 0; b < BallCount; ++b) {
    const BodyState& ball = Balls[b];
    if (!ball.active || !ball.launchLane) continue;
    if (index == 2 && ball.x < LaunchLaneSplitX) return true;
    if (index == 3 && ball.x > LaunchLaneSplitX) return true;
  }
  return false;
}

void StepPressed(i32 index, Flipper* f, u32 button, i32 target, bool forced, i32 step) {
  if (f->HoldTimer > 0) {
    f->HoldTimer -= step;
  } else {
    for (i32 twice = 0; twice < 2; ++twice) {
      if (f->Phase < target) {
        UpdateFlipperSpeedCounter(button, 1);
        f->Phase += 1;
        MarkIfKeyPhase(f);
      }
    }
    // An upper flipper drops at once from 28 to 22 when the launch-lane ball has gone.
    if ((index == 2 || index == 3) && !forced && f->Phase > target) {
      f->Phase = target;
      MarkRedraw(f);
    }
    if (f->Phase == 29) {
      f->Phase = FlipperMaxPhase;
      MarkRedraw(f);
    }
    if (f->Phase == FlipperMaxPhase && f->PreviousPhase < FlipperMaxPhase) {
      // The top was reached in this sub-step: the overshoot and its hold.
      f->Phase = 29;
      f->HoldTimer = f->HoldMultiplier > 0 ? f->HoldMultiplier * 5 : 25;
      MarkRedraw(f);
    }
  }
  AddSaturated(&f->PressTimer, step);
}

void StepReleased(Flipper* f, u32 button, i32 step) {
  if (f->PreviousPressed) {
    f->HoldTimer += ReleaseHoldMs;
    f->PressTimer = 0;
  } else if (f->Phase == 0) {
    AddSaturated(&f->PressTimer, step);
  }
  if (f->HoldTimer > 0) {
    f->HoldTimer -= step;
    return;
  }
  if (f->Phase > 0) {
    UpdateFlipperSpeedCounter(button, 0);
    f->Phase -= 1;
    MarkIfKeyPhase(f);
    if (f->Phase >= 1 && f->Phase < FastFallBelowPhase) {
      UpdateFlipperSpeedCounter(button, 0);
      f->Phase -= 1;
      MarkIfKeyPhase(f);
    }
  }
}

i32 LowerFlipperLightsFrame() {
  const i32 a = FlipperFrameStep(&Flippers[0]);
  const i32 b = FlipperFrameStep(&Flippers[1]);
  const i32 current = FlipperLightsFrame;
  if (a == 0 && b == 0) return (current == 0 || current == 1) ? current + 1 : 0;
  if (a == 0 && b == 6) return (current == 8 || current == 9) ? current + 1 : 8;
  if (a == 6 && b == 6) return (current == 80 || current == 81) ? current + 1 : 80;
  if (a == 6 && b == 0) return (current == 72 || current == 73) ? current + 1 : 72;
  const i32 row = a < 0 ? 0 : (a > 7 ? 7 : a);
  const i32 column = b < 0 ? 0 : (b > 7 ? 7 : b);
  return FlipperLightsTable[row][column];
}

void ShowLightsFrame(i32 frame) {
  FlipperLightsFrame = frame;
  J24Sprite* lights = &J24Sprites[FlipperLightsSlot];
  SetJ24Frame(lights, frame);
  DrawJ24IntoBackground(lights);
}

}  // namespace

void StepFlippers(u32 button, u32 pressed, i32 stepMs) {
  if (button >= 2) return;
  const i32 step = stepMs * StepLengthFactor;
  for (i32 i = 0; i < FlipperCount; ++i) {
    Flipper* f = &Flippers[i];
    if (f->Button != button) continue;
    i32 target = FlipperMaxPhase;
    u32 p = pressed ? 1 : 0;
    bool forced = false;
    if (!MainMenuShown && (i == 2 || i == 3)) {
      target = UpperFlipperPlayPhase;
      if (LaunchLaneBallForces(i)) {
        target = FlipperMaxPhase;
        p = 1;
        forced = true;
      }
    }
    f->MaxPhase = target;
    if (p) {
      StepPressed(i, f, button, target, forced, step);
    } else {
      StepReleased(f, button, step);
    }
    if (f->PreviousPressed != p) MarkRedraw(f);
    f->Pressed = p;
  }
}

void UpdateFlipperSpeedCounter(u32 button, u32 pressed) {
  if (button >= 2) return;
  const i32 minimum = PhysicsConstants.MINFLIPPERSPEEDCOUNTER;
  for (Flipper& f : Flippers) {
    if (f.Button != button) continue;
    if (pressed != LastButtonState[button]) {
      f.SpeedCounter = minimum;
    } else if (f.SpeedCounter < SpeedCounterCeiling) {
      f.SpeedCounter += 1;
    }
    const i32 room = FlipperMaxPhase - f.Phase;
    if (f.SpeedCounter > room) f.SpeedCounter = room < minimum ? minimum : room;
  }
  LastButtonState[button] = pressed;
}

void PlayFlipperSounds() {
  struct LowerSounds {
    u32 up;
    u32 down;
    f32 x;
  };
  static constexpr LowerSounds Sounds[2] = {{21, 22, SoundCentreX - 100.0f}, {24, 25, SoundCentreX + 100.0f}};
  for (i32 i = 0; i < 2; ++i) {
    const Flipper& f = Flippers[i];
    if (f.Pressed && !f.PreviousPressed) {
      StopSound(Sounds[i].down);
      PlaySoundAt(Sounds[i].up, Sounds[i].x, SoundBaseY, 0, 1, 0);
    } else if (!f.Pressed && f.PreviousPressed) {
      StopSound(Sounds[i].up);
      PlaySoundAt(Sounds[i].down, Sounds[i].x, SoundBaseY, 0, 1, 0);
    }
  }
  for (Flipper& f : Flippers) {
    f.PreviousPressed = f.Pressed;
    f.PreviousPhase = f.Phase;
  }
}

i32 FlipperFrameStep(const Flipper* flipper) {
  i32 step = 0;
  for (i32 k = 0; k < FlipperKeyPhaseMax && flipper->KeyPhases[k] >= 0; ++k) {
    if (flipper->KeyPhases[k] < flipper->Phase) ++step;
  }
  return step;
}

i32 FlipperFrame(const Flipper* flipper) {
  if (flipper->ShieldState == 2) return 2 * flipper->KeyFrameCount;
  const i32 step = FlipperFrameStep(flipper);
  return flipper->ShieldState == 1 ? step + flipper->KeyFrameCount : step;
}

void UpdateFlipperFrame(i32 index) {
  if (static_cast<u32>(index) >= static_cast<u32>(FlipperCount)) return;
  Flipper* f = &Flippers[index];
  const i32 frame = FlipperFrame(f);
  if (f->AnimationSlot < static_cast<u32>(J24SpriteCount) && f->AnimationFile[0] != '\0') {
    J24Sprite* picture = &J24Sprites[f->AnimationSlot];
    SetJ24Frame(picture, frame);
    DrawJ24IntoBackground(picture);
  }
  if (f->DepthFile[0] != '\0') PasteDepthFrame(&PlayfieldDepth, &f->DepthFrames, frame);
}

u32 UpdateFlipperFrames(i32 all) {
  if (MainThreadMustWait()) {
    // The marks stay for the first frame after the loader; the lights follow then.
    if (all) {
      for (Flipper& f : Flippers) f.RedrawPending = 1;
    }
    LightsForcePending = 1;
    return 0;
  }
  u32 refreshed = 0;
  for (i32 i = 0; i < FlipperCount; ++i) {
    if (all || Flippers[i].RedrawPending) {
      UpdateFlipperFrame(i);
      refreshed = 1;
    }
    Flippers[i].RedrawPending = 0;
  }
  return refreshed;
}

void UpdateFlipperLights(u32 elapsedMs, u32 force) {
  if (MainThreadMustWait()) {
    LightsForcePending = 1;
    return;
  }
  if (LightsForcePending && !IsLevelLoadBusy()) {
    force = 1;
    LightsForcePending = 0;
  }
  if (!force) {
    if (FlipperLightsCountdown > elapsedMs) {
      FlipperLightsCountdown -= elapsedMs;
      return;
    }
    FlipperLightsCountdown = FlipperLightsPeriodMs;
  } else {
    FlipperLightsFrame = -1;
  }
  if (BonusTimers[BallSaverTimer] > 0 && Flippers[0].ShieldState == 0 && Flippers[1].ShieldState == 0) {
    const i32 frame = LowerFlipperLightsFrame();
    if (frame != FlipperLightsFrame) ShowLightsFrame(frame);
    return;
  }
  if (FlipperLightsFrame != FlipperLightsOffFrame) {
    ShowLightsFrame(FlipperLightsOffFrame);
    UpdateFlipperFrames(1);
  }
}

void ResetFlippers() {
  for (Flipper& f : Flippers) {
    f.ShieldState = 0;
    f.Phase = 0;
    f.RedrawPending = 1;
  }
  UpdateFlipperFrames(1);
  UpdateFlipperLights(0, 1);
}

void BuildFlipperKeyPhaseSets() {
  for (Flipper& f : Flippers) {
    ClearByteSet(&f.KeyPhaseSet);
    for (i32 k = 0; k < FlipperKeyPhaseMax && f.KeyPhases[k] >= 0; ++k) AddToByteSet(&f.KeyPhaseSet, f.KeyPhases[k]);
  }
}

// ---- Queries ---------------------------------------------------------------------------

i32 MapFlipperIndex(i32 index) {
  if (MirroredZone && static_cast<u32>(index) < static_cast<u32>(FlipperCount)) return index + 6;
  return index;
}

void GetFlipperPivot(i32 index, i32* x, i32* y) {
  const Flipper* f = FlipperOrNull(index);
  if (f == nullptr) {
    *x = 1000000;
    *y = 1000000;
    return;
  }
  if (static_cast<u32>(f->GeometrySource) < static_cast<u32>(FlipperCount)) f = &Flippers[f->GeometrySource];
  *x = f->Pivot.x;
  *y = f->Pivot.y;
}

u32 IsFlipperMoving(i32 index) {
  const Flipper* f = FlipperOrNull(index);
  if (f == nullptr) return 0;
  return f->Pressed ? (f->Phase < f->MaxPhase ? 1 : 0) : (f->Phase >= 1 ? 1 : 0);
}

u32 IsFlipperRising(i32 index) {
  const Flipper* f = FlipperOrNull(index);
  return f != nullptr && f->Pressed && f->Phase < f->MaxPhase ? 1 : 0;
}

u32 CanFlipperHit(i32 index) {
  const Flipper* f = FlipperOrNull(index);
  if (f == nullptr) return 0;
  if (!f->Pressed && f->Phase > 0) return 1;  // falling
  switch (GameSettings[SettingSkill]) {
    case 0:
      return f->PressTimer < static_cast<u32>(PhysicsConstants.MAXRELEASETIME0) ? 1 : 0;
    case 1:
      return f->PressTimer < static_cast<u32>(PhysicsConstants.MAXRELEASETIME1) ? 1 : 0;
    default:
      return 0;
  }
}

u32 IsFlipperPressed(i32 index) {
  const Flipper* f = FlipperOrNull(index);
  return f != nullptr ? f->Pressed : 0;
}

i32 GetFlipperPhase(i32 index) {
  const Flipper* f = FlipperOrNull(index);
  return f != nullptr ? f->Phase : 0;
}

u32 GetFlipperSideFlag(i32 index) {
  const Flipper* f = FlipperOrNull(index);
  return f != nullptr ? f->IsLeft : 0;
}

void SetFlipperHoldTime(i32 index, i32 n) {
  Flipper* f = FlipperOrNull(index);
  if (f == nullptr) return;
  f->HoldTimer = n * (f->HoldMultiplier < 1 ? 5 : f->HoldMultiplier);
}

void SetFlipperPhase(i32 index, i32 phase) {
  Flipper* f = FlipperOrNull(index);
  if (f != nullptr) f->Phase = phase;
}

i32 GetFlipperDirection(i32 index) {
  const Flipper* f = FlipperOrNull(index);
  return f != nullptr && f->Reversed ? -1 : 1;
}

u32 IsPointOnRestingFlipper(f32 x, f32 y) {
  for (i32 i = 0; i < FlipperCount; ++i) {
    const Flipper* f = FlipperOrNull(i);
    if (f == nullptr || f->Phase != f->MaxPhase) continue;
    const FlipperCradle& c = f->CradleBox;
    if (x > c.x0 && x < c.x1 && y > c.y0 && y < c.y1) return 1;
  }
  return 0;
}

void SlowFlipper(i32 index) {
  Flipper* f = FlipperOrNull(index);
  if (f == nullptr) return;
  f->SpeedCounter -= PhysicsConstants.RESETFLIPPERSPEEDCOUNTER;
  if (f->SpeedCounter < PhysicsConstants.MINFLIPPERSPEEDCOUNTER) f->SpeedCounter = PhysicsConstants.MINFLIPPERSPEEDCOUNTER;
}

f32 GetFlipperSpeed(i32 index) {
  const Flipper* f = FlipperOrNull(index);
  return f != nullptr ? static_cast<f32>(f->SpeedCounter) / 28.0f : 0.0f;
}

f32 GetFlipperHardness(i32 index, i32 counter) {
  const Flipper* f = FlipperOrNull(index);
  if (f == nullptr) return 0.0f;
  if (f->Pressed && f->Phase >= 27 && counter < PhysicsConstants.MINFLIPPERPHASECOUNTERUPUPPER) {
    return PhysicsConstants.FLIPPERHARDUPUPPER;
  }
  return f->Pressed ? PhysicsConstants.FLIPPERHARD : PhysicsConstants.FLIPPERHARDDOWN;
}

i32 GetFlipperPrevPhase(i32 index) {
  const Flipper* f = FlipperOrNull(index);
  return f != nullptr ? f->PreviousPhase : 0;
}

u32 AreAllFlippersDown() {
  for (const Flipper& f : Flippers) {
    if (f.Phase > 0) return 0;
  }
  return 1;
}
