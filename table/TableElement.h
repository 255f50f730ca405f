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

// The element numbers the game logic names.
inline constexpr i32 LeftDisplayElement = 4;
inline constexpr i32 RightDisplayElement = 5;
inline constexpr i32 FirstGaugeElement = 8;  // 8..11, one per shield
inline constexpr i32 DisplayOpenFrame = 7;
inline constexpr i32 KickerLastFrame = 3;
inline constexpr i32 GaugeLastFrame = 19;
inline constexpr u32 KickerHitSound = 0;
inline constexpr u32 DisplayResetSound = 1;

// The gauge frame of a shield's energy: trunc(energy x 0.2 + 0.5) in 0..19 (not a number: 0).
i32 GaugeFrameForEnergy(f32 energy);

// Draws the element's current frame into the background (depthOnly: only its depth frame
// into the playfield depth map). Unless forced, a frame already drawn is not drawn again.
// Gauges stay undrawn in the main menu and while a display moves; nothing is drawn while
// the level loader owns the screen.
void RedrawElement(i32 e, u32 force, u32 depthOnly);
// Starts a kicker's flash: frames 0..3, then back to 0; the kicker sound at its place.
void HitElement(i32 e);
// One animation step by the element's type, then a redraw.
void StepElementAnimation(i32 e);
// The per-frame pass: each animating element counts its step timer down by frameMs (not
// below 0) and steps once the time left fits in the coming frame.
void StepElementTimers(u32 frameMs);
// A new game's displays open and the gauges count up from 0 to their shields.
void ResetDisplaysAndGauges();
void ResetDisplayAnimState(i32 e);
void ResetGaugeAnimState(i32 e);

// Operations kept for the table's elements that the game does not use.
void SetSlingLit(i32 e, u32 on);
void StopElementAnimation(i32 e);
void StopElementAnimationKeepRunning(i32 e);
void ClearElementTimers(i32 e);
u32 GetElementState(i32 e);
u32 IsElementBlinkOn(i32 e);
// Moves an element in the live table and the template; elements of its type that mirror
// it take the same x, or the negated y.
void SetElementX(i32 e, i32 x);
void SetElementY(i32 e, i32 y);

// Replaces (x, y) by the position of the nearest of elements 0..3 that is a kicker or a
// sling (the first of equals; element 0 when none qualifies).
void NearestKicker(f32* x, f32* y);
