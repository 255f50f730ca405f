// The four flippers of the table: 0 lower left, 1 lower right, 2 upper left, 3 upper
// right. A flipper's position is a whole phase from 0 (at rest) to 28 (fully up), 29 a
// one-step overshoot; its surface mask holds one frame of kind codes per phase. The
// records are built-in data, completed when the table's assets load.
#pragma once

#include "core/ByteSet.h"
#include "core/Types.h"
#include "graphics/DepthMap.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"

inline constexpr i32 FlipperCount = 4;
inline constexpr i32 FlipperPhaseCount = 30;     // phases 0..29
inline constexpr i32 FlipperMaxPhase = 28;       // fully up
inline constexpr i32 FlipperKeyPhaseMax = 32;
inline constexpr i32 FlipperExtraAnimationCount = 4;
inline constexpr u32 FlipperFileNameSize = 64;

struct FlipperPoint {
  i32 x;
  i32 y;
};

struct FlipperBox {
  i32 x;
  i32 y;
  i32 w;
  i32 h;
};

struct FlipperCradle {
  i32 x0;
  i32 y0;
  i32 x1;
  i32 y1;
};

struct FlipperExtraAnimation {
  char file[FlipperFileNameSize];
  u32 slot;
  char maskFile[FlipperFileNameSize];
};

struct Flipper {
  FlipperPoint Pivot;                          // in table pixels
  FlipperPoint TipPath[FlipperPhaseCount];     // tip per phase; first x -1 for none
  FlipperBox Box;                              // the area the surface mask covers
  FlipperCradle CradleBox;                     // near the pivot: extra rolling friction
  char MaskFile[FlipperFileNameSize];          // surface mask, one frame per phase
  i32 GeometrySource;                          // flipper to copy geometry from, -1 none
  char DepthFile[FlipperFileNameSize];
  char AnimationFile[FlipperFileNameSize];
  u32 AnimationSlot;                           // J24 sprite slot of the animation
  FlipperExtraAnimation ExtraAnimations[FlipperExtraAnimationCount];
  char AnimationMaskFile[FlipperFileNameSize];
  i32 KeyFrameCount;                           // frames per shield state
  i32 KeyPhases[FlipperKeyPhaseMax];           // phases where the picture changes, -1 ends
  u32 IsLeft;
  u32 Reversed;
  u32 Button;                                  // flipper button 0 (left) or 1 (right)
  i32 HoldMultiplier;                          // below 1 stands for 5
  i32 Phase;
  i32 PreviousPhase;
  i32 MaxPhase;
  u32 ShieldState;                             // 0 intact, 1 damaged, 2 destroyed
  i32 HoldTimer;                               // ms the phase stays
  i32 SpeedCounter;
  u32 Pressed;
  u32 PreviousPressed;
  u32 PressTimer;
  SpriteObject MaskObject;
  SpriteInstance MaskInstance;                 // never drawn; its frame is read by the surface lookup
  ::DepthFrames DepthFrames;
  ByteSet KeyPhaseSet;
  u32 RedrawPending;
  u32 ComWaitMs;                               // wait of the computer player
};

extern Flipper Flippers[FlipperCount];

// Flipper i (0..3) as built in, before anything is loaded.
Flipper BuiltInFlipper(i32 index);

// ---- The flippers in play ------------------------------------------------------------

// Picture frames per flipper animation and depth file: 8 per intact and damaged shield, one
// destroyed picture.
inline constexpr i32 FlipperFrameCount = 17;
// The lights animation "RES\ANIM\FLIT.J24" (the ball saver's indicator) and its slot.
inline constexpr const char* FlipperLightsFile = "RES\\ANIM\\FLIT.J24";
inline constexpr u32 FlipperLightsSlot = 4;
inline constexpr i32 FlipperLightsOffFrame = 96;
inline constexpr u32 FlipperLightsPeriodMs = 30;

// The pressed value last passed to the speed-counter update, per flipper button.
extern u32 LastButtonState[2];
extern i32 FlipperLightsFrame;       // the lights frame last set, -1 none
extern u32 FlipperLightsCountdown;   // ms to the next lights update
// Lights frame by the frame steps of the two lower flippers.
extern const i32 FlipperLightsTable[8][8];

// Advances every flipper driven by button (0 left, 1 right) by one sub-step of stepMs.
void StepFlippers(u32 button, u32 pressed, i32 stepMs);
void UpdateFlipperSpeedCounter(u32 button, u32 pressed);
// The up and down sounds of the lower flippers; remembers the pressed state and phase.
void PlayFlipperSounds();
// Refreshes the picture and depth frame of every flipper marked for it (all: every one);
// 1 when any was refreshed.
u32 UpdateFlipperFrames(i32 all);
void UpdateFlipperFrame(i32 index);
// The ball saver's lights, every 30 ms or at once when forced.
void UpdateFlipperLights(u32 elapsedMs, u32 force);
// Every flipper at rest with an intact shield, redrawn, and the lights set again.
void ResetFlippers();
// Each flipper's KeyPhaseSet from its KeyPhases (at most 32, up to the first negative).
void BuildFlipperKeyPhaseSets();

// The frame step of a flipper's picture (0..7) and its whole frame with the shield offset.
i32 FlipperFrameStep(const Flipper* flipper);
i32 FlipperFrame(const Flipper* flipper);

// Queries of the body physics, the computer player and the shots. The index passes through
// MapFlipperIndex; anything but 0..3 after it is no flipper.
i32 MapFlipperIndex(i32 index);
void GetFlipperPivot(i32 index, i32* x, i32* y);
u32 IsFlipperMoving(i32 index);
u32 IsFlipperRising(i32 index);
u32 CanFlipperHit(i32 index);
u32 IsFlipperPressed(i32 index);
i32 GetFlipperPhase(i32 index);
u32 GetFlipperSideFlag(i32 index);
void SetFlipperHoldTime(i32 index, i32 n);
void SetFlipperPhase(i32 index, i32 phase);
i32 GetFlipperDirection(i32 index);
u32 IsPointOnRestingFlipper(f32 x, f32 y);
void SlowFlipper(i32 index);
f32 GetFlipperSpeed(i32 index);
f32 GetFlipperHardness(i32 index, i32 counter);
i32 GetFlipperPrevPhase(i32 index);
u32 AreAllFlippersDown();
