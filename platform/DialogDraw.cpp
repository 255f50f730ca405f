// The look of the dialogs: a dark glass panel with a light rim, the title in
// a darker band, controls in the game's steel blue with cyan for the focus and amber for
// the default button and checked marks, and anti-aliased DejaVu lettering.
#include <cstring>

#include "platform/DialogInternal.h"

namespace platform::dialog {
namespace {

constexpr u32 PanelColour = 0x0E1626;
constexpr u32 PanelAlpha = 255;  // opaque: the menu pictures behind a dialog must not read through it
constexpr u32 TitleColour = 0x1A2842;
constexpr u32 RimLight = 0xC4D2E8;
constexpr u32 RimDark = 0x34425C;
constexpr u32 TextLight = 0xCBD7EE;
constexpr u32 TextBright = 0xFFFFFF;
constexpr u32 TextDisabled = 0x5C6880;
constexpr u32 Cyan = 0x4AE4FF;
constexpr u32 Amber = 0xFFAE3A;
constexpr u32 ButtonTop = 0x2A3C5E;
constexpr u32 ButtonBottom = 0x16223A;
constexpr u32 FieldColour = 0x060A14;
constexpr u32 LineColour = 0x46587A;
constexpr u32 LinkColour = 0x7FD8FF;

struct Canvas {
  u32* pixels;
  i32 width;
  i32 height;
  i32 pitch;
  WindowRect clip;  // inside the picture
};

u32 Blend(u32 under, u32 over, u32 alpha) {
  const u32 inv = 255 - alpha;
  const u32 r = (((under >> 16) & 0xFF) * inv + ((over >> 16) & 0xFF) * alpha + 127) / 255;
  const u32 g = (((under >> 8) & 0xFF) * inv + ((over >> 8) & 0xFF) * alpha + 127) / 255;
  const u32 b = ((under & 0xFF) * inv + (over & 0xFF) * alpha + 127) / 255;
  return (r << 16) | (g << 8) | b;
}

u32 Mix(u32 a, u32 b, i32 num, i32 den) {
  if (den <= 0) return a;
  if (num < 0) num = 0;
  if (num > den) num = den;
  return Blend(a, b, static_cast<u32>(num * 255 / den));
}

void Plot(Canvas& c, i32 x, i32 y, u32 colour, u32 alpha) {
  if (x < c.clip.left || x >= c.clip.right || y < c.clip.top || y >= c.clip.bottom || alpha == 0) return;
  u32& p = c.pixels[static_cast<i64>(y) * c.pitch + x];
  p = alpha >= 255 ? colour : Blend(p, colour, alpha);
}

void FillRect(Canvas& c, WindowRect r, u32 colour, u32 alpha = 255) {
  const i32 left = r.left > c.clip.left ? r.left : c.clip.left;
  const i32 right = r.right < c.clip.right ? r.right : c.clip.right;
  const i32 top = r.top > c.clip.top ? r.top : c.clip.top;
  const i32 bottom = r.bottom < c.clip.bottom ? r.bottom : c.clip.bottom;
  for (i32 y = top; y < bottom; ++y) {
    for (i32 x = left; x < right; ++x) Plot(c, x, y, colour, alpha);
  }
}

// A top-to-bottom gradient.
void FillShaded(Canvas& c, WindowRect r, u32 top, u32 bottom) {
  const i32 h = r.bottom - r.top;
  for (i32 y = r.top; y < r.bottom; ++y) FillRect(c, WindowRect{r.left, y, r.right, y + 1}, Mix(top, bottom, y - r.top, h > 1 ? h - 1 : 1));
}

void HLine(Canvas& c, i32 x0, i32 x1, i32 y, u32 colour, u32 alpha = 255) { FillRect(c, WindowRect{x0, y, x1, y + 1}, colour, alpha); }
void VLine(Canvas& c, i32 x, i32 y0, i32 y1, u32 colour, u32 alpha = 255) { FillRect(c, WindowRect{x, y0, x + 1, y1}, colour, alpha); }

void Frame(Canvas& c, WindowRect r, u32 light, u32 dark) {
  HLine(c, r.left, r.right, r.top, light);
  VLine(c, r.left, r.top, r.bottom, light);
  HLine(c, r.left, r.right, r.bottom - 1, dark);
  VLine(c, r.right - 1, r.top, r.bottom, dark);
}

void Outline(Canvas& c, WindowRect r, u32 colour, u32 alpha = 255) { Frame(c, r, colour, colour), (void)alpha; }

// A dotted focus rectangle.
void FocusMark(Canvas& c, WindowRect r) {
  for (i32 x = r.left; x < r.right; x += 2) {
    Plot(c, x, r.top, Cyan, 200);
    Plot(c, x, r.bottom - 1, Cyan, 200);
  }
  for (i32 y = r.top; y < r.bottom; y += 2) {
    Plot(c, r.left, y, Cyan, 200);
    Plot(c, r.right - 1, y, Cyan, 200);
  }
}

const DialogGlyph* GlyphOf(const DialogFontFace& face, char ch) {
  u32 code = static_cast<u8>(ch);
  if (code < DialogFontFirstChar || code >= DialogFontFirstChar + DialogFontCharCount) code = '?';
  return &face.glyphs[code - DialogFontFirstChar];
}

// Draws text with its baseline at y; returns the pen's end. With mnemonics the '&' marks
// are left out and the marked letter is underlined.
i32 DrawText(Canvas& c, const DialogFontFace& face, const char* text, i32 x, i32 y, u32 colour, u32 mnemonics) {
  i32 pen = x;
  for (const char* p = text; *p; ++p) {
    u32 underline = 0;
    if (mnemonics && *p == '&') {
      if (p[1] == '\0') break;
      ++p;
      underline = *p != '&';
    }
    const DialogGlyph* g = GlyphOf(face, *p);
    const u8* alpha = face.alpha + g->offset;
    for (i32 row = 0; row < g->rows; ++row) {
      for (i32 col = 0; col < g->width; ++col) {
        Plot(c, pen + g->left + col, y - g->top + row, colour, alpha[row * g->width + col]);
      }
    }
    if (underline) HLine(c, pen, pen + g->advance, y + 2, colour);
    pen += g->advance;
  }
  return pen;
}

// Text centred vertically in a rectangle, aligned by align (0 left, 1 centre, 2 right).
void DrawTextIn(Canvas& c, const DialogFontFace& face, const char* text, WindowRect r, u32 colour, u32 align, u32 mnemonics) {
  const i32 w = TextWidth(face, text, mnemonics);
  i32 x = r.left;
  if (align == 1) x = r.left + (r.right - r.left - w) / 2;
  if (align == 2) x = r.right - w;
  const i32 glyphHeight = face.ascent + face.descent;
  const i32 y = r.top + (r.bottom - r.top - glyphHeight) / 2 + face.ascent;
  Canvas clipped = c;
  clipped.clip.left = r.left > c.clip.left ? r.left : c.clip.left;
  clipped.clip.right = r.right < c.clip.right ? r.right : c.clip.right;
  DrawText(clipped, face, text, x, y, colour, mnemonics);
}

void DrawDisc(Canvas& c, f32 cx, f32 cy, f32 radius, u32 colour) {
  const i32 x0 = static_cast<i32>(cx - radius - 1);
  const i32 x1 = static_cast<i32>(cx + radius + 2);
  const i32 y0 = static_cast<i32>(cy - radius - 1);
  const i32 y1 = static_cast<i32>(cy + radius + 2);
  for (i32 y = y0; y < y1; ++y) {
    for (i32 x = x0; x < x1; ++x) {
      const f32 dx = static_cast<f32>(x) + 0.5f - cx;
      const f32 dy = static_cast<f32>(y) + 0.5f - cy;
      // Coverage from the distance to the edge, over about one pixel.
      f32 d2 = dx * dx + dy * dy;
      f32 edge = radius + 0.5f;
      f32 inner = radius - 0.5f;
      if (d2 >= edge * edge) continue;
      u32 alpha = 255;
      if (d2 > inner * inner) {
        f32 d = 0.0f;
        // Newton's square root, twice, is plenty for a pixel's coverage.
        d = d2 > 0.0f ? d2 : 0.0f;
        f32 s = radius;
        s = 0.5f * (s + d / s);
        s = 0.5f * (s + d / s);
        f32 coverage = edge - s;
        if (coverage < 0.0f) coverage = 0.0f;
        if (coverage > 1.0f) coverage = 1.0f;
        alpha = static_cast<u32>(coverage * 255.0f);
      }
      Plot(c, x, y, colour, alpha);
    }
  }
}

u32 TextColour(const ControlState& control) { return control.enabled ? TextLight : TextDisabled; }

void DrawPushButton(Canvas& c, const DialogState& d, u32 index, WindowRect r, u32 focused) {
  const ControlState& control = d.controls[index];
  const u32 down = d.pressed == static_cast<i32>(index) && d.pressedInside;
  const u32 isDefault = (control.resource->style & StyleDefault) != 0;
  if (down) {
    FillShaded(c, r, ButtonBottom, ButtonTop);
  } else {
    FillShaded(c, r, ButtonTop, ButtonBottom);
  }
  u32 rim = focused ? Cyan : (isDefault ? Amber : RimLight);
  if (!control.enabled) rim = RimDark;
  Frame(c, r, rim, focused || isDefault ? rim : RimDark);
  if (isDefault && control.enabled) Frame(c, WindowRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, Mix(rim, PanelColour, 1, 2), RimDark);
  WindowRect text = r;
  if (down) {
    text.left += 1;
    text.top += 1;
  }
  DrawTextIn(c, DialogFontRegular, control.text, text, control.enabled ? (focused ? TextBright : TextLight) : TextDisabled, 1, 1);
  if (focused) FocusMark(c, WindowRect{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
}

void DrawCheck(Canvas& c, const DialogState& d, u32 index, WindowRect r, u32 focused) {
  const ControlState& control = d.controls[index];
  const i32 box = 13;
  const i32 bx = r.left;
  const i32 by = r.top + (r.bottom - r.top - box) / 2;
  const u32 down = d.pressed == static_cast<i32>(index) && d.pressedInside;
  const u32 mark = control.enabled ? Amber : TextDisabled;
  if (control.resource->kind == ControlRadio) {
    const f32 cx = static_cast<f32>(bx) + box / 2.0f;
    const f32 cy = static_cast<f32>(by) + box / 2.0f;
    DrawDisc(c, cx, cy, box / 2.0f, focused ? Cyan : (control.enabled ? RimLight : RimDark));
    DrawDisc(c, cx, cy, box / 2.0f - 1.5f, down ? ButtonTop : FieldColour);
    if (control.checked) DrawDisc(c, cx, cy, 3.0f, mark);
  } else {
    const WindowRect b{bx, by, bx + box, by + box};
    FillRect(c, b, down ? ButtonTop : FieldColour);
    Outline(c, b, focused ? Cyan : (control.enabled ? RimLight : RimDark));
    if (control.checked) {
      // A tick drawn as two thick strokes.
      for (i32 t = 0; t < 4; ++t) {
        for (i32 w = 0; w < 2; ++w) {
          Plot(c, bx + 3 + t, by + 6 + t + w, mark, 255);
        }
      }
      for (i32 t = 0; t < 6; ++t) {
        for (i32 w = 0; w < 2; ++w) {
          Plot(c, bx + 6 + t, by + 9 - t + w - 1, mark, 255);
        }
      }
    }
  }
  const WindowRect text{bx + box + 5, r.top, r.right, r.bottom};
  DrawTextIn(c, DialogFontRegular, control.text, text, TextColour(control), 0, 1);
  if (focused) {
    const i32 w = TextWidth(DialogFontRegular, control.text, 1);
    FocusMark(c, WindowRect{text.left - 2, r.top, text.left + w + 2, r.bottom});
  }
}

void DrawGroupBox(Canvas& c, const ControlState& control, WindowRect r) {
  const i32 half = DialogFontRegular.lineHeight / 2;
  const i32 y = r.top + half;
  const WindowRect box{r.left, y, r.right, r.bottom};
  Frame(c, box, LineColour, LineColour);
  Frame(c, WindowRect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, 0x000000, 0x000000);
  if (control.text[0] != '\0') {
    const i32 w = TextWidth(DialogFontBold, control.text, 1);
    FillRect(c, WindowRect{r.left + 6, y - 1, r.left + 12 + w, y + 2}, PanelColour);
    DrawTextIn(c, DialogFontBold, control.text, WindowRect{r.left + 9, r.top, r.left + 9 + w + 1, r.top + 2 * half},
               control.enabled ? Amber : TextDisabled, 0, 1);
  }
}

void DrawStatic(Canvas& c, const ControlState& control, WindowRect r) {
  const u32 style = control.resource->style;
  const u32 align = (style & StyleRight) ? 2u : ((style & StyleCenter) ? 1u : 0u);
  if (style & StyleNotify) {
    DrawTextIn(c, DialogFontRegular, control.text, r, control.enabled ? LinkColour : TextDisabled, align, 1);
    const i32 w = TextWidth(DialogFontRegular, control.text, 1);
    i32 x = r.left;
    if (align == 1) x = r.left + (r.right - r.left - w) / 2;
    if (align == 2) x = r.right - w;
    const i32 glyphHeight = DialogFontRegular.ascent + DialogFontRegular.descent;
    const i32 base = r.top + (r.bottom - r.top - glyphHeight) / 2 + DialogFontRegular.ascent;
    HLine(c, x, x + w, base + 2, LinkColour, 160);
    return;
  }
  // Long texts wrap at spaces into as many lines as the rectangle holds.
  const char* text = control.text;
  const i32 lineHeight = DialogFontRegular.lineHeight;
  const i32 width = r.right - r.left;
  const i32 lines = (r.bottom - r.top) / lineHeight > 0 ? (r.bottom - r.top) / lineHeight : 1;
  if (TextWidth(DialogFontRegular, text, 1) <= width || lines == 1) {
    DrawTextIn(c, DialogFontRegular, text, r, TextColour(control), align, 1);
    return;
  }
  char line[ControlTextCapacity];
  i32 y = r.top;
  const char* p = text;
  while (*p && y + lineHeight <= r.bottom) {
    u32 take = 0;
    u32 lastSpace = 0;
    const u32 length = static_cast<u32>(std::strlen(p));
    for (u32 n = 1; n <= length && n < sizeof line; ++n) {
      std::memcpy(line, p, n);
      line[n] = '\0';
      if (TextWidth(DialogFontRegular, line, 1) > width) break;
      take = n;
      if (p[n] == ' ' || p[n] == '\0') lastSpace = n;
    }
    if (take < length && lastSpace > 0) take = lastSpace;
    if (take == 0) take = 1;
    std::memcpy(line, p, take);
    line[take] = '\0';
    DrawTextIn(c, DialogFontRegular, line, WindowRect{r.left, y, r.right, y + lineHeight}, TextColour(control), align, 1);
    p += take;
    while (*p == ' ') ++p;
    y += lineHeight;
  }
}

void DrawEdit(Canvas& c, const DialogState& d, const ControlState& control, WindowRect r, u32 focused) {
  FillRect(c, r, FieldColour);
  Frame(c, r, focused ? Cyan : RimDark, focused ? Cyan : RimLight);
  const WindowRect box = EditTextBox(d, control);
  Canvas inner = c;
  inner.clip.left = box.left > c.clip.left ? box.left : c.clip.left;
  inner.clip.right = box.right < c.clip.right ? box.right : c.clip.right;
  inner.clip.top = r.top + 1 > c.clip.top ? r.top + 1 : c.clip.top;
  inner.clip.bottom = r.bottom - 1 < c.clip.bottom ? r.bottom - 1 : c.clip.bottom;
  const i32 glyphHeight = DialogFontRegular.ascent + DialogFontRegular.descent;
  const i32 base = box.top + (box.bottom - box.top - glyphHeight) / 2 + DialogFontRegular.ascent;
  DrawText(inner, DialogFontRegular, control.text, box.left - control.scroll, base, control.enabled ? TextBright : TextDisabled, 0);
  if (focused) {
    char head[ControlTextCapacity];
    std::memcpy(head, control.text, control.caret);
    head[control.caret] = '\0';
    const i32 x = box.left - control.scroll + TextWidth(DialogFontRegular, head, 0);
    VLine(inner, x, base - DialogFontRegular.ascent, base + DialogFontRegular.descent, Amber);
  }
}

void DrawTrackbar(Canvas& c, const DialogState& d, const ControlState& control, WindowRect r, u32 focused) {
  const i32 cx = (r.left + r.right) / 2;
  const WindowRect thumb = TrackbarThumb(d, control);
  const i32 half = (thumb.bottom - thumb.top) / 2;
  // The channel, with a tick for every position.
  FillRect(c, WindowRect{cx - 2, r.top + half, cx + 2, r.bottom - half}, FieldColour);
  Frame(c, WindowRect{cx - 2, r.top + half, cx + 2, r.bottom - half}, RimDark, RimLight);
  const i32 span = control.rangeMax - control.rangeMin;
  for (i32 p = 0; p <= span && span > 0 && span <= 100; ++p) {
    const i32 y = r.top + half + (r.bottom - r.top - 2 * half - 1) * p / span;
    HLine(c, r.right - 6, r.right - 2, y, LineColour);
  }
  FillShaded(c, thumb, focused ? Mix(ButtonTop, Cyan, 1, 3) : ButtonTop, ButtonBottom);
  Frame(c, thumb, focused ? Cyan : (control.enabled ? RimLight : RimDark), RimDark);
  HLine(c, thumb.left + 3, thumb.right - 3, (thumb.top + thumb.bottom) / 2, control.enabled ? Amber : TextDisabled);
}

}  // namespace

WindowRect ControlRect(const DialogState& d, const ControlState& c) {
  i32 x = 0;
  i32 y = 0;
  ClientOrigin(d, &x, &y);
  const i32 left = x + DialogUnitsToPixelsX(c.resource->x);
  const i32 top = y + DialogUnitsToPixelsY(c.resource->y);
  return WindowRect{left, top, left + DialogUnitsToPixelsX(c.resource->width), top + DialogUnitsToPixelsY(c.resource->height)};
}

void ClientOrigin(const DialogState& d, i32* x, i32* y) {
  *x = d.x + FrameWidth;
  *y = d.y + FrameWidth + DialogTitleHeight(d.resource);
}

i32 TextWidth(const DialogFontFace& face, const char* text, u32 mnemonics) {
  i32 w = 0;
  for (const char* p = text; *p; ++p) {
    if (mnemonics && *p == '&') {
      if (p[1] == '\0') break;
      ++p;
    }
    w += GlyphOf(face, *p)->advance;
  }
  return w;
}

WindowRect TrackbarThumb(const DialogState& d, const ControlState& c) {
  const WindowRect r = ControlRect(d, c);
  const i32 thumbHeight = 10;
  const i32 travel = (r.bottom - r.top) - thumbHeight;
  const i32 span = c.rangeMax - c.rangeMin;
  const i32 top = r.top + (span > 0 ? travel * (c.position - c.rangeMin) / span : 0);
  return WindowRect{r.left + 2, top, r.right - 8, top + thumbHeight};
}

i32 TrackbarPositionAt(const DialogState& d, const ControlState& c, i32 y) {
  const WindowRect r = ControlRect(d, c);
  const i32 thumbHeight = 10;
  const i32 travel = (r.bottom - r.top) - thumbHeight;
  const i32 span = c.rangeMax - c.rangeMin;
  if (travel <= 0 || span <= 0) return c.rangeMin;
  const i32 offset = y - r.top - thumbHeight / 2;
  i32 position = c.rangeMin + (offset * span + travel / 2) / travel;
  if (offset < 0) position = c.rangeMin;
  if (position < c.rangeMin) position = c.rangeMin;
  if (position > c.rangeMax) position = c.rangeMax;
  return position;
}

WindowRect EditTextBox(const DialogState& d, const ControlState& c) {
  const WindowRect r = ControlRect(d, c);
  return WindowRect{r.left + 4, r.top + 1, r.right - 4, r.bottom - 1};
}

u32 EditCaretAt(const DialogState& d, const ControlState& c, i32 x) {
  const WindowRect box = EditTextBox(d, c);
  i32 pen = box.left - c.scroll;
  const u32 length = static_cast<u32>(std::strlen(c.text));
  for (u32 i = 0; i < length; ++i) {
    const i32 advance = GlyphOf(DialogFontRegular, c.text[i])->advance;
    if (x < pen + advance / 2) return i;
    pen += advance;
  }
  return length;
}

void ScrollEditToCaret(const DialogState& d, ControlState* c) {
  const WindowRect box = EditTextBox(d, *c);
  const i32 width = box.right - box.left;
  char head[ControlTextCapacity];
  const u32 caret = c->caret < ControlTextCapacity ? c->caret : ControlTextCapacity - 1;
  std::memcpy(head, c->text, caret);
  head[caret] = '\0';
  const i32 x = TextWidth(DialogFontRegular, head, 0);
  if (x - c->scroll > width - 1) c->scroll = x - width + 1;
  if (x - c->scroll < 0) c->scroll = x;
  if (c->scroll < 0) c->scroll = 0;
}

void DrawDialogState(const DialogState& d, u32 focused, u32* pixels, u32 width, u32 height, u32 pitch) {
  Canvas c{pixels, static_cast<i32>(width), static_cast<i32>(height), static_cast<i32>(pitch),
           WindowRect{0, 0, static_cast<i32>(width), static_cast<i32>(height)}};
  const WindowRect outer{d.x, d.y, d.x + d.width, d.y + d.height};
  // A soft shadow, the glass panel and its rim.
  FillRect(c, WindowRect{outer.left + 4, outer.bottom, outer.right + 4, outer.bottom + 4}, 0x000000, 90);
  FillRect(c, WindowRect{outer.right, outer.top + 4, outer.right + 4, outer.bottom}, 0x000000, 90);
  FillRect(c, outer, PanelColour, PanelAlpha);
  Frame(c, outer, RimLight, RimDark);
  Frame(c, WindowRect{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1}, RimDark, 0x000000);
  const i32 title = DialogTitleHeight(d.resource);
  if (title > 0) {
    const WindowRect band{outer.left + FrameWidth, outer.top + FrameWidth, outer.right - FrameWidth, outer.top + FrameWidth + title};
    FillShaded(c, band, focused ? Mix(TitleColour, Cyan, 1, 6) : TitleColour, PanelColour);
    HLine(c, band.left, band.right, band.bottom - 1, focused ? Amber : RimDark);
    DrawTextIn(c, DialogFontBold, d.resource->title, WindowRect{band.left + 8, band.top, band.right - 8, band.bottom - 1},
               focused ? TextBright : TextLight, 0, 0);
  }
  Canvas inside = c;
  inside.clip.left = outer.left + FrameWidth > 0 ? outer.left + FrameWidth : 0;
  inside.clip.top = outer.top + FrameWidth > 0 ? outer.top + FrameWidth : 0;
  inside.clip.right = outer.right - FrameWidth < c.width ? outer.right - FrameWidth : c.width;
  inside.clip.bottom = outer.bottom - FrameWidth < c.height ? outer.bottom - FrameWidth : c.height;
  if (inside.clip.left >= inside.clip.right || inside.clip.top >= inside.clip.bottom) return;
  for (u32 i = 0; i < d.controlCount; ++i) {
    const ControlState& control = d.controls[i];
    if (!control.visible) continue;
    const WindowRect r = ControlRect(d, control);
    const u32 hasFocus = focused && d.focus == static_cast<i32>(i);
    switch (control.resource->kind) {
      case ControlPushButton: DrawPushButton(inside, d, i, r, hasFocus); break;
      case ControlCheckBox:
      case ControlRadio: DrawCheck(inside, d, i, r, hasFocus); break;
      case ControlGroupBox: DrawGroupBox(inside, control, r); break;
      case ControlStatic: DrawStatic(inside, control, r); break;
      case ControlEdit: DrawEdit(inside, d, control, r, hasFocus); break;
      case ControlTrackbar: DrawTrackbar(inside, d, control, r, hasFocus); break;
      default: break;
    }
  }
}

}  // namespace platform::dialog
