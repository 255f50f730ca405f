// Sprite instances: every moving thing on the table except the ".J24" animations is one
// placement of a frame of a loaded SpriteObject, held in the global SpriteInstances table
// by a fixed index range per subsystem. Game logic places, animates and hides instances
// through these operations; the frame composition draws every visible one each frame.
// Also here: the renderer set-up of start-up and the dirty-rectangle marking.
#pragma once

#include "core/Types.h"
#include "graphics/BallPose.h"
#include "graphics/Rect.h"

struct SpriteObject;

inline constexpr i32 SpriteInstanceCount = 1024;
// The fixed index ranges.
inline constexpr i32 BallInstanceFirst = 0;            // 0-2, the three balls
inline constexpr i32 EffectInstanceFirst = 100;        // 100-199, instance 100 + effect
inline constexpr i32 ShotInstanceFirst = 200;          // 200-249, instance 200 + shot
inline constexpr i32 UnitInstanceFirst = 250;          // 250-349, instance 250 + unit
inline constexpr i32 CapsuleInstanceFirst = 350;       // 350-353, bonus capsules
inline constexpr i32 TitlePromptInstance = 360;        // the title picture's prompt
inline constexpr i32 FloatingTextInstanceFirst = 400;  // 400-419, floating score texts
inline constexpr i32 TextPanelInstanceFirst = 450;     // the text panels

inline constexpr i32 DirtyRectCount = 4096;

struct SpriteInstance {
  i32 x;         // screen position of the frame's hotspot (already scaled)
  i32 y;
  i32 depth;     // draw order (greater on top) and depth-test value; drawn only above 0
  i32 frame;
  u16* depthMap;  // screen-sized depth codes hiding the instance, or null
  u32 loop;       // 1: frames wrap; 0: they run back and forth
  u32 forward;    // direction of back-and-forth stepping
  u32 depthTest;  // 1 while depthMap is set
  u32 ball;       // drawn with the ball texture of ballPose
  i32 clipLeft;   // inclusive clip rectangle of every draw
  i32 clipTop;
  i32 clipRight;
  i32 clipBottom;
  BallPose ballPose;
  SpriteObject* sprite;  // null: shows nothing
  // 256 screen colours used instead of the sprite's own in the high-colour modes; enemy
  // units point it at tinted tables of their own.
  const void* colourTable;
};

extern SpriteInstance SpriteInstances[SpriteInstanceCount];

struct DirtyRect {
  i32 left;
  i32 top;
  i32 right;
  i32 bottom;
  u32 inUse;
};
// The rectangles the instance operations mark for a windowed display.
extern DirtyRect DirtyRectList[DirtyRectCount];

// Shows another object from frame 0 (the same object again changes nothing).
void SetInstanceSprite(SpriteObject* object, SpriteInstance* instance);
// Shows frame 0 .. frame count - 1; anything else is ignored.
void SetInstanceFrame(SpriteInstance* instance, i32 frame);
// The next frame: wraps while loop is set, else runs back and forth.
void AdvanceInstanceFrame(SpriteInstance* instance);
// Moves the hotspot to design-space (x, y), scaled to the screen, and sets the depth.
void SetInstancePosition(SpriteInstance* instance, i32 x, i32 y, i32 depth);
void SetInstanceDepth(SpriteInstance* instance, i32 depth);
// Depth -1; nothing for an instance already hidden (depth below 0).
void HideInstance(SpriteInstance* instance);
void SetInstanceZBuffer(SpriteInstance* instance, u16* depthMap);
void SetInstanceBallFlags(SpriteInstance* instance, u32 flag);
void SetInstanceBallTexture(SpriteInstance* instance, const BallPose* pose);
// Marks the current frame rectangle, for callers that changed colourTable.
void MarkInstanceDirty(SpriteInstance* instance);
// {x - hotspot x, y - hotspot y, left + width, top + height}; 0 with a zeroed rectangle
// without a sprite or frame table.
i32 GetInstanceFrameRect(const SpriteInstance* instance, Rect* rect);

// Adds a rectangle to DirtyRectList, cut to the screen (the caller's rectangle becomes the
// cut one): nothing while the whole picture is redrawn or the rectangle is off screen; the
// first entry meeting it (both grown by a pixel) absorbs it, else it takes the first free
// entry, and with all entries in use it is dropped.
void MarkRectDirty(Rect* rect);

// Start-up set-up of the renderer: clip rectangles, the shade and ball-blend tables, the
// background buffer and the composition layer (both cleared), empty sprite tables. 1, or 0
// when an allocation fails.
i32 InitRenderer();
// Releases what InitRenderer allocated.
void ShutdownRenderer();
// ScreenRect = the whole screen; the shake offset back to (0, 0).
void ResetClipRect();
// MemAlloc of width x height pixels of the screen's format; null on failure.
u8* AllocScreenBuffer(i32 width, i32 height);
// Every instance back to its defaults: hidden, no sprite, clipped to the whole screen.
void ResetSpriteInstances();
// Reads every byte of every loaded frame and its layers so that the memory is paged in
// before play; returns a sum of the bytes read.
u32 TouchSpriteFrames();
