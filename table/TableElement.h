// The table's animated elements: the two kickers that flash when struck, the slings, the
// two displays that open while a game runs, and the four shield gauges. Each draws its
// frame into the background as a J24 sprite. ElementTemplate is the built-in table;
// Elements the live copy, renewed from the template at every game start and end.
#pragma once

#include "core/Types.h"
#include "graphics/DepthMap.h"

inline constexpr i32 ElementCount = 256;
inline constexpr u32 ElementFileNameSize = 64;

// What an element is.
inline constexpr i32 ElementEnd = 0;        // ends the table
inline constexpr i32 ElementKicker = 2;
inline constexpr i32 ElementCompanion = 3;  // a gauge's companion, never drawn
inline constexpr i32 ElementSling = 18;
inline constexpr i32 ElementDisplay = 22;
inline constexpr i32 ElementGauge = 23;

struct TableElement {
  i32 Type;
  i32 X;  // table position, -1 for none
  i32 Y;
  i32 TriggerKind;  // surface kind whose contact triggers it, -1 none
  i32 Partner;      // element that mirrors this one, -1 none
  char AnimationFile[ElementFileNameSize];
  u32 AnimationSlot;
  char AnimationMaskFile[ElementFileNameSize];
  char DepthFile[ElementFileNameSize];
  u32 StepMs;
  u32 Animating;
  u32 HitAnimating;
  i32 Frame;
  i32 DrawnFrame;  // -1 none
  DepthFrames ElementDepthFrames;
  u32 LastHitMs;
  u32 StepTimer;
};

extern TableElement ElementTemplate[ElementCount];
extern TableElement Elements[ElementCount];

// Copies the template over the live table with the live fields reset. The depth frames
// stay owned by the template (the live copy shares its frame pointers).
void CopyElementsFromTemplate();

// Replaces (x, y) by the position of the nearest of elements 0..3 that is a kicker or a
// sling (the first of equals; element 0 when none qualifies).
void NearestKicker(f32* x, f32* y);
