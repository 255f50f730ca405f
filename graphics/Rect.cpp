/*
 * Intersects and merges rectangles whose right and bottom edges are part of them, with optional
 * growth limited by the shared ScreenRect, which must be set before growing.
 */
#include "graphics/Rect.h"

#include <algorithm>

Rect ScreenRect = {};
Rect DrawClipRect = {};

namespace {

Rect Grown(const Rect& r) {
  Rect g = r;
  if (g.left > ScreenRect.left) --g.left;
  if (g.top > ScreenRect.top) --g.top;
  if (g.right < ScreenRect.right) ++g.right;
  if (g.bottom < ScreenRect.bottom) ++g.bottom;
  return g;
}

}  // namespace

i32 OverlapRects(Rect* out, const Rect* a, const Rect* b, u32 grow) {
  const Rect ra = grow ? Grown(*a) : *a;
  const Rect rb = grow ? Grown(*b) : *b;
  // With grow, columns 0..9 and 10..19 become 0..10 and 9..20 on a wider screen, so they meet in
  // 9..10.
  if (ra.left <= rb.right && rb.left <= ra.right && ra.top <= rb.bottom && rb.top <= ra.bottom) {
    *out = {std::max(ra.left, rb.left), std::max(ra.top, rb.top), std::min(ra.right, rb.right),
            std::min(ra.bottom, rb.bottom)};
    return 1;
  }
  *out = {};
  return 0;
}

void MergeRects(Rect* out, const Rect* a, const Rect* b) {
  *out = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom)};
}
