#include "table/TableElement.h"

#include <cstring>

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
