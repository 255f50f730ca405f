// Inclusive screen rectangles of the renderer: the whole screen, the clip rectangle every
// blitter obeys, and the two small operations on rectangles that the dirty marking and the
// flip-ring repair use.
#pragma once

#include "core/Types.h"

struct Rect {
  i32 left;
  i32 top;
  i32 right;
  i32 bottom;
};

// {0, 0, width - 1, height - 1}, set by ResetClipRect.
extern Rect ScreenRect;
// The clip rectangle of the blitters: an instance's clip fields while it is drawn, the
// whole screen for the ".J24" draws.
extern Rect DrawClipRect;

// The intersection of two inclusive rectangles into *out; 0 with *out zeroed when they do
// not meet. With grow set, each rectangle first reaches one pixel further on every side
// that is not on the screen's edge, so that touching rectangles count as meeting.
i32 OverlapRects(Rect* out, const Rect* a, const Rect* b, u32 grow);
// The smallest rectangle holding both.
void MergeRects(Rect* out, const Rect* a, const Rect* b);
