#include "table/TableElement.h"

#include <cstring>

#include "graphics/J24Sprite.h"
#include "shell/LevelLoadThread.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "table/GameState.h"
#include "table/Score.h"

namespace {

struct ElementRow {
  i32 type;
  i32 x;
  i32 y;
  i32 trigger;
  const char* animation;
  u32 slot;
  u32 stepMs;
};

constexpr ElementRow BuiltInRows[] = {
    {ElementKicker, 408, 1800, 22, "RES\\ANIM\\REBOUNDL.J24", 30, 30},
    {ElementKicker, 610, 1800, 22, "RES\\ANIM\\REBOUNDR.J24", 31, 30},
    {ElementSling, 319, 1718, 18, "", 32, 30},
    {ElementSling, 705, 1718, 18, "", 33, 30},
    {ElementDisplay, -1, -1, -1, "RES\\ANIM\\DISPL.J24", 34, 50},
    {ElementDisplay, -1, -1, -1, "RES\\ANIM\\DISPR.J24", 35, 50},
    {ElementCompanion, -1, -1, -1, "", 38, 30},
    {ElementCompanion, -1, -1, -1, "", 39, 30},
    {ElementGauge, -1, -1, -1, "RES\\ANIM\\INDIL.J24", 36, 50},
    {ElementGauge, -1, -1, -1, "RES\\ANIM\\INDIR.J24", 37, 50},
    {ElementGauge, -1, -1, -1, "RES\\ANIM\\INDILL.J24", 38, 50},
    {ElementGauge, -1, -1, -1, "RES\\ANIM\\INDIRR.J24", 39, 50},
};
constexpr i32 BuiltInRowCount = static_cast<i32>(sizeof BuiltInRows / sizeof BuiltInRows[0]);

struct TemplateMaker {
  TemplateMaker() {
    for (i32 e = 0; e < ElementCount; ++e) {
      TableElement& t = ElementTemplate[e];
      t = TableElement{};
      t.Partner = -1;  // no record mirrors another
      t.DrawnFrame = -1;
      if (e >= BuiltInRowCount) {
        t.X = t.Y = t.TriggerKind = -1;
        continue;
      }
      const ElementRow& row = BuiltInRows[e];
      t.Type = row.type;
      t.X = row.x;
      t.Y = row.y;
      t.TriggerKind = row.trigger;
      std::strncpy(t.AnimationFile, row.animation, sizeof t.AnimationFile - 1);
      t.AnimationSlot = row.slot;
      t.StepMs = row.stepMs;
    }
    CopyElementsFromTemplate();
  }
};

}  // namespace

TableElement ElementTemplate[ElementCount];
TableElement Elements[ElementCount];

namespace {
const TemplateMaker MakeTemplate;
}

void CopyElementsFromTemplate() {
  for (i32 e = 0; e < ElementCount; ++e) {
    Elements[e] = ElementTemplate[e];
    Elements[e].Animating = 0;
    Elements[e].HitAnimating = 0;
    Elements[e].Frame = 0;
    Elements[e].DrawnFrame = -1;
  }
}

void NearestKicker(f32* x, f32* y) {
  i32 best = 0;
  f32 bestDistance = -1.0f;
  for (i32 e = 0; e < 4; ++e) {
    const TableElement& el = Elements[e];
    if (el.Type != ElementKicker && el.Type != ElementSling) continue;
    const f32 dx = static_cast<f32>(el.X) - *x;
    const f32 dy = static_cast<f32>(el.Y) - *y;
    const f32 d = dx * dx + dy * dy;
    if (bestDistance < 0.0f || d < bestDistance) {
      bestDistance = d;
      best = e;
    }
  }
  *x = static_cast<f32>(Elements[best].X);
  *y = static_cast<f32>(Elements[best].Y);
}

namespace {

bool IsElement(i32 e) { return e >= 0 && e < ElementCount; }

bool IsGaugeElement(i32 e) { return e >= FirstGaugeElement && e < FirstGaugeElement + ShieldCount; }

bool AnyDisplayMoving() { return Elements[LeftDisplayElement].Animating || Elements[RightDisplayElement].Animating; }

void RestartAnimation(i32 e) {
  TableElement& el = Elements[e];
  el.HitAnimating = 0;
  el.Frame = 0;
  el.DrawnFrame = -1;
  el.Animating = 1;
}

void StepDisplay(TableElement* el) {
  if (MainMenuShown) {
    if (el->Frame > 0) el->Frame -= 1;
    if (el->Frame <= 0) el->Animating = 0;
  } else {
    if (el->Frame < DisplayOpenFrame) el->Frame += 1;
    if (el->Frame >= DisplayOpenFrame) el->Animating = 0;
  }
}

}  // namespace

i32 GaugeFrameForEnergy(f32 energy) {
  const f32 v = energy * 0.2f + 0.5f;
  if (!(v > 0.0f)) return 0;  // also not a number
  if (v >= static_cast<f32>(GaugeLastFrame)) return GaugeLastFrame;
  return static_cast<i32>(v);
}

void RedrawElement(i32 e, u32 force, u32 depthOnly) {
  if (!IsElement(e) || IsLevelLoadBusy()) return;
  if (IsGaugeElement(e) && (MainMenuShown || AnyDisplayMoving())) return;
  TableElement& el = Elements[e];
  if (!force && el.Frame == el.DrawnFrame) return;
  if (!depthOnly) {
    if (el.AnimationFile[0] != '\0' && el.AnimationSlot < static_cast<u32>(J24SpriteCount)) {
      J24Sprite* sprite = &J24Sprites[el.AnimationSlot];
      SetJ24Frame(sprite, el.Frame);
      DrawJ24IntoBackground(sprite);
    }
  }
  if (el.DepthFile[0] != '\0') PasteDepthFrame(&PlayfieldDepth, &el.ElementDepthFrames, el.Frame);
  if (!depthOnly) el.DrawnFrame = el.Frame;
}

void HitElement(i32 e) {
  if (!IsElement(e)) return;
  TableElement& el = Elements[e];
  el.Animating = 1;
  el.HitAnimating = 1;
  el.Frame = 0;
  el.StepTimer = el.StepMs;
  PlaySoundAt(KickerHitSound, static_cast<f32>(el.X), static_cast<f32>(el.Y), 0, 1, 0);
}

void StepElementAnimation(i32 e) {
  if (!IsElement(e)) return;
  TableElement& el = Elements[e];
  el.StepTimer = el.StepMs;
  switch (el.Type) {
    case ElementKicker:
      if (el.HitAnimating) {
        if (el.Frame < KickerLastFrame) {
          el.Frame += 1;
        } else {
          el.HitAnimating = 0;
          el.Frame = 0;
          el.Animating = 0;
        }
      }
      break;
    case ElementDisplay:
      StepDisplay(&el);
      break;
    case ElementGauge: {
      if (AnyDisplayMoving() || !IsGaugeElement(e)) return;
      const i32 target = GaugeFrameForEnergy(ShieldEnergy[e - FirstGaugeElement]);
      if (el.Frame == target) return;
      el.Frame += el.Frame < target ? 1 : -1;
      break;
    }
    case ElementSling:
      el.Frame = el.Frame < 3 ? el.Frame + 1 : 1;
      break;
    default:
      break;
  }
  RedrawElement(e, 0, 0);
}

void StepElementTimers(u32 frameMs) {
  for (i32 e = 0; e < ElementCount; ++e) {
    TableElement& el = Elements[e];
    if (el.Type == ElementEnd) break;
    if (!el.Animating) continue;
    // Floored at 0: a timer shorter than the frame would otherwise wrap and never step.
    el.StepTimer = el.StepTimer > frameMs ? el.StepTimer - frameMs : 0;
    if (el.StepTimer <= frameMs) StepElementAnimation(e);
  }
}

void ResetDisplayAnimState(i32 e) {
  if (IsElement(e)) RestartAnimation(e);
}

void ResetGaugeAnimState(i32 e) {
  if (IsElement(e)) RestartAnimation(e);
}

void ResetDisplaysAndGauges() {
  ResetDisplayAnimState(LeftDisplayElement);
  ResetDisplayAnimState(RightDisplayElement);
  DisplaySoundPending = 1;
  for (i32 i = 0; i < ShieldCount; ++i) ResetGaugeAnimState(FirstGaugeElement + i);
  PlaySoundAt(DisplayResetSound, SoundCentreX, SoundBaseY, 0, 1, 0);
}

void SetSlingLit(i32 e, u32 on) {
  if (!IsElement(e)) return;
  TableElement& el = Elements[e];
  el.Animating = on ? 1 : 0;
  el.Frame = on ? 1 : 0;
  el.StepTimer = el.StepMs;
  RedrawElement(e, 0, 0);
}

void StopElementAnimation(i32 e) {
  if (!IsElement(e)) return;
  Elements[e].Animating = 0;
  StopElementAnimationKeepRunning(e);
}

void StopElementAnimationKeepRunning(i32 e) {
  if (!IsElement(e)) return;
  TableElement& el = Elements[e];
  el.HitAnimating = 0;
  el.Frame = 0;
  RedrawElement(e, 1, 0);
}

void ClearElementTimers(i32 e) {
  if (!IsElement(e)) return;
  Elements[e].Animating = 0;
  Elements[e].StepTimer = 0;
  RedrawElement(e, 0, 0);
}

u32 GetElementState(i32 e) { return IsElement(e) ? Elements[e].Animating : 0; }

u32 IsElementBlinkOn(i32 e) { return IsElement(e) ? Elements[e].HitAnimating : 0; }

void SetElementX(i32 e, i32 x) {
  if (!IsElement(e)) return;
  Elements[e].X = ElementTemplate[e].X = x;
  for (i32 p = 0; p < ElementCount; ++p) {
    if (p == e || Elements[p].Partner != e || Elements[p].Type != Elements[e].Type) continue;
    Elements[p].X = ElementTemplate[p].X = x;
  }
}

void SetElementY(i32 e, i32 y) {
  if (!IsElement(e)) return;
  Elements[e].Y = ElementTemplate[e].Y = y;
  for (i32 p = 0; p < ElementCount; ++p) {
    if (p == e || Elements[p].Partner != e || Elements[p].Type != Elements[e].Type) continue;
    Elements[p].Y = ElementTemplate[p].Y = -y;
  }
}
