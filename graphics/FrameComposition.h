// Frame composition and present. The table picture lives in the background buffer and
// never changes during play; each frame repairs only the rectangles drawn into the same
// flip-chain buffer before (or copies the whole background after a wholesale change),
// draws the visible sprite instances over it in depth order, lets the menus draw their
// screen on top, and flips. A table shake composes the frame in the composition layer and
// copies it shifted into the back buffer.
#pragma once

#include "core/Types.h"
#include "graphics/DisplayDevice.h"  // FlipRingSize and FullRedrawCountdown
#include "graphics/Rect.h"

struct SpriteInstance;

inline constexpr i32 FlipRingCapacity = 4;      // lists, one per flip-chain buffer
inline constexpr i32 FlipRectListSize = 4096;   // rectangles per list
inline constexpr i32 ShakeLimit = 32;           // the largest shake offset in pixels
inline constexpr i32 WholesaleRedrawFrames = 3;  // FullRedrawCountdown after a wholesale change

struct ShakeOffset {
  i32 dx;
  i32 dy;
};
// The table shake of this frame in screen pixels, written by the nudge; clamped to
// +-ShakeLimit by the composition.
extern ShakeOffset ScreenShakeOffset;

// The list of the flip-chain buffer being drawn, 0 .. FlipRingSize - 1.
extern i32 FlipRingIndex;

// The rectangles drawn into one buffer since it was last repaired; right and bottom lie
// one past the drawn area.
struct FlipRectList {
  i32 count;
  Rect rects[FlipRectListSize];
};
extern FlipRectList FlipRectRing[FlipRingCapacity];

struct DrawOrderEntry {
  i32 index;
  i32 depth;
};
// The visible instances of this frame in drawing order, and how many there are.
extern DrawOrderEntry DrawOrder[1024];
extern i32 DrawOrderCount;

// Hooks of the shell and the menus. DrawUiScreenHook draws the active menu screen into
// Screen.framePixels over every frame (it skips itself while the start-up picture is up);
// HelpScreenShownHook answers 1 while the help picture is up, when no instance is drawn.
// Null: no menu screen; help not up.
extern void (*DrawUiScreenHook)();
extern u32 (*HelpScreenShownHook)();

// Composes and presents one frame: 1 when drawn and flipped, 0 when the back buffer could
// not be locked (nothing drawn, the ring index unchanged).
i32 RenderFrame();
// Restores a lost display (then the whole picture is redrawn) and locks the back buffer:
// pitch (at least width x bytes per pixel), frame size, render target and frame pixels.
i32 LockFrame();
// Unlocks the back buffer and flips the chain; the results are ignored.
void UnlockAndFlip();

// Steps 2 and 3 of a frame on the locked back buffer (Screen.framePixels at Screen.pitch):
// repair, draw in depth order, the menu screen. RenderFrame runs it between lock and flip.
void ComposeLockedFrame();
// The next buffer's list after a flip.
void AdvanceFlipRing();

// Records a drawn rectangle in the current list, while FullRedrawCountdown is at most
// FlipRingSize. A full list empties every list and turns into whole copies instead.
void AddFlipRect(const Rect* rect);
// Repairs the render target from the background where the current buffer's list says it
// was drawn into since its last repair (overlapping rectangles copied once), then empties
// that list. The other buffers' rectangles are clean in this one already.
void RestoreBackgrounds();
// Notes a rectangle drawn into the composition layer (a shaken frame's sprites), and puts
// the background back into the layer wherever such rectangles lie, at the start of each
// frame, so that the layer is the clean background copy again.
void MarkLayerDrawn(const Rect* rect);
void RepairLayer();
// Copies a rectangle (right and bottom included, columns widened to whole groups of four)
// from the background buffer to a target with Screen.pitch rows, or between two buffers
// with rows of width x bytes per pixel.
void RestoreBackgroundRect(const u8* background, u8* target, i32 left, i32 top, i32 right, i32 bottom);
void CopyRectBetweenBuffers(const u8* source, u8* destination, i32 left, i32 top, i32 right, i32 bottom);
// Copies the whole background into a target of the given pitch.
void CopyBackgroundToTarget(u8* target, const u8* background, u32 width, u32 height, u32 pitch);
// Copies the background into the layer under the instance's frame rectangle.
void RestoreLayerUnderInstance(const SpriteInstance* instance);
// Copies the layer to the target (Screen.pitch rows) shifted by the clamped shake offset,
// black where the shifted picture leaves the layer: target (x, y) shows layer (x + dx, y + dy).
void CopyLayerWithShake(u8* target, const u8* layer);
// Sort order of the draw: smaller depth first, and of equal depths the higher index first,
// so that the lower index ends on top. True when a is drawn before b.
bool CompareDrawOrder(const DrawOrderEntry& a, const DrawOrderEntry& b);
// Fills and sorts DrawOrder with the instances whose depth is above 0.
void BuildDrawOrder();
