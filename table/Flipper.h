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
