// Dialogs: their records, the modal loop, keyboard and mouse handling of the controls, and
// the composition of the open dialogs over the snapshot of the last frame.
#include <cstdio>
#include <cstring>

#include "core/Memory.h"
#include "platform/Backend.h"
#include "platform/Dialog.h"
#include "platform/DialogInternal.h"
#include "platform/Display.h"
#include "platform/LayerInternal.h"
#include "platform/Window.h"

namespace platform {

using dialog::ControlState;
using dialog::DialogState;
using dialog::MaxControls;
using dialog::MaxDialogs;

namespace {

constexpr WindowHandle ControlHandleBase = 0x10000;

DialogState Dialogs[MaxDialogs];
// Open dialogs in the order they were made; the last is the innermost.
u32 StackSlots[MaxDialogs];
u32 StackCount;
u32 ModalDepth;
u32 QuitUnwinding;
i32 QuitCode;
u32 Stalled;
u32 OverlayDirty;
u32* Backdrop;
u32* Composed;
u32 BackdropWidth;
u32 BackdropHeight;

DialogState* FindDialog(WindowHandle window) {
  if (window == 0) return nullptr;
  for (DialogState& d : Dialogs) {
    if (d.inUse && d.window == window) return &d;
  }
  return nullptr;
}

u32 SlotOf(const DialogState* d) { return static_cast<u32>(d - Dialogs); }

WindowHandle ControlHandle(const DialogState* d, u32 index) { return ControlHandleBase | (SlotOf(d) << 8) | index; }

ControlState* FindControl(WindowHandle handle, DialogState** owner) {
  if (handle < ControlHandleBase) return nullptr;
  const u32 slot = (handle >> 8) & 0xFF;
  const u32 index = handle & 0xFF;
  if ((handle & ~0xFFFFu) != ControlHandleBase || slot >= MaxDialogs || !Dialogs[slot].inUse ||
      index >= Dialogs[slot].controlCount) {
    return nullptr;
  }
  if (owner) *owner = &Dialogs[slot];
  return &Dialogs[slot].controls[index];
}

i32 ControlIndex(const DialogState* d, u32 id) {
  for (u32 i = 0; i < d->controlCount; ++i) {
    if (d->controls[i].resource->id == id) return static_cast<i32>(i);
  }
  return -1;
}

ControlState* ControlById(WindowHandle dialog, u32 id) {
  DialogState* d = FindDialog(dialog);
  if (d == nullptr) return nullptr;
  const i32 i = ControlIndex(d, id);
  return i < 0 ? nullptr : &d->controls[i];
}

DialogState* Innermost() { return StackCount ? &Dialogs[StackSlots[StackCount - 1]] : nullptr; }

void MarkDirty() { OverlayDirty = 1; }

void CopyText(char* out, u32 capacity, const char* text) {
  std::strncpy(out, text ? text : "", capacity - 1);
  out[capacity - 1] = '\0';
}

u32 Kind(const ControlState& c) { return c.resource->kind; }

u32 CanTakeFocus(const ControlState& c) {
  return c.enabled && c.visible && Kind(c) != ControlGroupBox && Kind(c) != ControlStatic;
}

void Notify(DialogState* d, u32 index, u32 notification) {
  const WindowHandle window = d->window;
  SendMessage(window, WM_COMMAND, MakeCommandWParam(d->controls[index].resource->id, notification),
              static_cast<LParam>(ControlHandle(d, index)));
}

void FocusControl(DialogState* d, i32 index) {
  if (index == d->focus) return;
  const i32 old = d->focus;
  d->focus = index;
  MarkDirty();
  if (old >= 0 && Kind(d->controls[old]) == ControlEdit) Notify(d, static_cast<u32>(old), EN_KILLFOCUS);
  if (index >= 0 && Kind(d->controls[index]) == ControlEdit) {
    ControlState& c = d->controls[index];
    c.caret = static_cast<u32>(std::strlen(c.text));
    dialog::ScrollEditToCaret(*d, &c);
    Notify(d, static_cast<u32>(index), EN_SETFOCUS);
  }
}

// The group of a control: from the control with StyleGroup at or before it up to the next.
void GroupBounds(const DialogState* d, u32 index, u32* first, u32* last) {
  u32 f = index;
  while (f > 0 && !(d->controls[f].resource->style & StyleGroup)) --f;
  u32 l = index;
  while (l + 1 < d->controlCount && !(d->controls[l + 1].resource->style & StyleGroup)) ++l;
  *first = f;
  *last = l;
}

// The control Tab stops at in a group: the checked radio button, else the first tab stop.
i32 TabTarget(const DialogState* d, u32 index) {
  const ControlState& c = d->controls[index];
  if (!CanTakeFocus(c)) return -1;
  if (Kind(c) == ControlRadio) {
    u32 first = 0;
    u32 last = 0;
    GroupBounds(d, index, &first, &last);
    for (u32 i = first; i <= last; ++i) {
      if (Kind(d->controls[i]) == ControlRadio && d->controls[i].checked && CanTakeFocus(d->controls[i])) {
        return i == index ? static_cast<i32>(i) : -1;
      }
    }
    // No checked radio: the group's first focusable one stands in.
    for (u32 i = first; i <= last; ++i) {
      if (CanTakeFocus(d->controls[i])) return i == index ? static_cast<i32>(i) : -1;
    }
    return -1;
  }
  return (c.resource->style & StyleTabStop) ? static_cast<i32>(index) : -1;
}

i32 NextTabStop(const DialogState* d, i32 from, i32 step) {
  const i32 n = static_cast<i32>(d->controlCount);
  if (n == 0) return -1;
  i32 i = from;
  for (i32 k = 0; k < n; ++k) {
    i = ((i + step) % n + n) % n;
    if (TabTarget(d, static_cast<u32>(i)) >= 0) return i;
  }
  return from >= 0 && CanTakeFocus(d->controls[from]) ? from : -1;
}

i32 FirstTabStop(const DialogState* d) { return NextTabStop(d, -1, 1); }

// The next focusable control inside the focused control's group, wrapping.
i32 NextInGroup(const DialogState* d, i32 from, i32 step) {
  u32 first = 0;
  u32 last = 0;
  GroupBounds(d, static_cast<u32>(from), &first, &last);
  const i32 span = static_cast<i32>(last - first + 1);
  i32 i = from;
  for (i32 k = 0; k < span; ++k) {
    i = static_cast<i32>(first) + (((i - static_cast<i32>(first)) + step) % span + span) % span;
    if (CanTakeFocus(d->controls[i])) return i;
  }
  return from;
}

void CheckRadioInGroup(DialogState* d, u32 index) {
  u32 first = 0;
  u32 last = 0;
  GroupBounds(d, index, &first, &last);
  for (u32 i = first; i <= last; ++i) {
    if (Kind(d->controls[i]) == ControlRadio) d->controls[i].checked = i == index ? 1u : 0u;
  }
  MarkDirty();
}

// A click on a button, check box or radio button, as the mouse or a key makes it.
void ClickControl(DialogState* d, u32 index) {
  ControlState& c = d->controls[index];
  if (!c.enabled || !c.visible) return;
  if (Kind(c) == ControlCheckBox) c.checked = c.checked ? 0u : 1u;
  if (Kind(c) == ControlRadio) CheckRadioInGroup(d, index);
  MarkDirty();
  Notify(d, index, BN_CLICKED);
}

void SetTrackbarPosition(ControlState* c, i32 position) {
  if (position < c->rangeMin) position = c->rangeMin;
  if (position > c->rangeMax) position = c->rangeMax;
  c->position = position;
}

void ScrollTrackbar(DialogState* d, u32 index, u32 code, i32 position) {
  ControlState& c = d->controls[index];
  SetTrackbarPosition(&c, position);
  MarkDirty();
  const WindowHandle window = d->window;
  const LParam handle = static_cast<LParam>(ControlHandle(d, index));
  SendMessage(window, WM_VSCROLL, static_cast<WParam>(code | (static_cast<u32>(c.position & 0xFFFF) << 16)), handle);
}

// The control whose text marks this letter with '&'.
i32 FindMnemonic(const DialogState* d, u32 letter) {
  for (u32 i = 0; i < d->controlCount; ++i) {
    const ControlState& c = d->controls[i];
    if (!c.visible || Kind(c) == ControlEdit || Kind(c) == ControlTrackbar) continue;
    for (const char* p = c.text; *p; ++p) {
      if (p[0] != '&') continue;
      if (p[1] == '&') {
        ++p;
        continue;
      }
      u32 m = static_cast<u8>(p[1]);
      if (m >= 'a' && m <= 'z') m -= 32;
      if (m == letter) return static_cast<i32>(i);
      break;
    }
  }
  return -1;
}

void UseMnemonic(DialogState* d, i32 index) {
  ControlState& c = d->controls[index];
  if (Kind(c) == ControlStatic || Kind(c) == ControlGroupBox) {
    // A label hands the focus to the next control that takes it.
    for (u32 i = static_cast<u32>(index) + 1; i < d->controlCount; ++i) {
      if (CanTakeFocus(d->controls[i])) {
        FocusControl(d, static_cast<i32>(i));
        return;
      }
    }
    return;
  }
  if (!c.enabled) return;
  FocusControl(d, index);
  ClickControl(d, static_cast<u32>(index));
}

// Enter: the focused push button, else the default push button, else IDOK.
void PressEnter(DialogState* d) {
  u32 id = static_cast<u32>(IDOK);
  i32 source = -1;
  if (d->focus >= 0 && Kind(d->controls[d->focus]) == ControlPushButton) {
    source = d->focus;
  } else {
    for (u32 i = 0; i < d->controlCount; ++i) {
      if (Kind(d->controls[i]) == ControlPushButton && (d->controls[i].resource->style & StyleDefault)) {
        source = static_cast<i32>(i);
        break;
      }
    }
  }
  if (source >= 0) {
    if (!d->controls[source].enabled || !d->controls[source].visible) return;
    id = d->controls[source].resource->id;
  }
  SendMessage(d->window, WM_COMMAND, MakeCommandWParam(id, BN_CLICKED),
              source >= 0 ? static_cast<LParam>(ControlHandle(d, static_cast<u32>(source))) : 0);
}

void EditKey(DialogState* d, ControlState* c, u32 key) {
  const u32 length = static_cast<u32>(std::strlen(c->text));
  switch (key) {
    case VK_LEFT: if (c->caret > 0) --c->caret; break;
    case VK_RIGHT: if (c->caret < length) ++c->caret; break;
    case VK_HOME: c->caret = 0; break;
    case VK_END: c->caret = length; break;
    case VK_BACK:
      if (c->caret > 0) {
        std::memmove(c->text + c->caret - 1, c->text + c->caret, length - c->caret + 1);
        --c->caret;
      }
      break;
    case VK_DELETE:
      if (c->caret < length) std::memmove(c->text + c->caret, c->text + c->caret + 1, length - c->caret);
      break;
    default: return;
  }
  dialog::ScrollEditToCaret(*d, c);
  MarkDirty();
}

void EditCharacter(DialogState* d, ControlState* c, u32 character) {
  if (character < 0x20 || character > 0x7E) return;
  const u32 length = static_cast<u32>(std::strlen(c->text));
  if (length >= c->limit || length + 1 >= dialog::ControlTextCapacity) return;
  if (!(c->resource->style & StyleAutoScroll)) {
    // Without sideways scrolling the text must fit the box.
    char grown[dialog::ControlTextCapacity];
    std::memcpy(grown, c->text, length + 1);
    grown[length] = static_cast<char>(character);
    grown[length + 1] = '\0';
    const WindowRect box = dialog::EditTextBox(*d, *c);
    if (dialog::TextWidth(DialogFontRegular, grown, 0) > box.right - box.left) return;
  }
  std::memmove(c->text + c->caret + 1, c->text + c->caret, length - c->caret + 1);
  c->text[c->caret++] = static_cast<char>(character);
  dialog::ScrollEditToCaret(*d, c);
  MarkDirty();
}

void TrackbarKey(DialogState* d, u32 index, u32 key) {
  ControlState& c = d->controls[index];
  const i32 page = (c.rangeMax - c.rangeMin) / 5 > 0 ? (c.rangeMax - c.rangeMin) / 5 : 1;
  switch (key) {
    case VK_UP:
    case VK_LEFT: ScrollTrackbar(d, index, TB_LINEUP, c.position - 1); break;
    case VK_DOWN:
    case VK_RIGHT: ScrollTrackbar(d, index, TB_LINEDOWN, c.position + 1); break;
    case VK_PRIOR: ScrollTrackbar(d, index, TB_PAGEUP, c.position - page); break;
    case VK_NEXT: ScrollTrackbar(d, index, TB_PAGEDOWN, c.position + page); break;
    case VK_HOME: ScrollTrackbar(d, index, TB_TOP, c.rangeMin); break;
    case VK_END: ScrollTrackbar(d, index, TB_BOTTOM, c.rangeMax); break;
    default: break;
  }
}

u32 IsArrowKey(u32 key) { return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT; }

void DialogKeyDown(DialogState* d, u32 key, u32 alt) {
  if (d->resource->flags & DialogNoKeyboard) return;
  const i32 f = d->focus;
  ControlState* focused = f >= 0 ? &d->controls[f] : nullptr;
  if (key == VK_TAB && !alt) {
    const i32 next = NextTabStop(d, f, IsVirtualKeyDown(VK_SHIFT) ? -1 : 1);
    if (next >= 0) FocusControl(d, next);
    return;
  }
  if (key == VK_ESCAPE) {
    SendMessage(d->window, WM_COMMAND, MakeCommandWParam(static_cast<u32>(IDCANCEL), BN_CLICKED), 0);
    return;
  }
  if (key == VK_RETURN) {
    PressEnter(d);
    return;
  }
  if (focused != nullptr && !alt) {
    if (Kind(*focused) == ControlEdit) {
      EditKey(d, focused, key);
      if (key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END || key == VK_BACK || key == VK_DELETE) {
        return;
      }
    } else if (Kind(*focused) == ControlTrackbar) {
      if (IsArrowKey(key) || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END) {
        TrackbarKey(d, static_cast<u32>(f), key);
        return;
      }
    } else if (IsArrowKey(key)) {
      const i32 next = NextInGroup(d, f, key == VK_UP || key == VK_LEFT ? -1 : 1);
      if (next != f) {
        FocusControl(d, next);
        if (Kind(d->controls[next]) == ControlRadio) ClickControl(d, static_cast<u32>(next));
      }
      return;
    } else if (key == VK_SPACE) {
      // Space presses the button; its release clicks it.
      d->pressed = f;
      d->pressedByKey = 1;
      d->pressedInside = 1;
      MarkDirty();
      return;
    }
  }
  const u32 letter = key;
  if ((letter >= 'A' && letter <= 'Z') || (letter >= '0' && letter <= '9')) {
    if (!alt && focused != nullptr && Kind(*focused) == ControlEdit) return;  // typed text
    const i32 m = FindMnemonic(d, letter);
    if (m >= 0) UseMnemonic(d, m);
  }
}

void DialogKeyUp(DialogState* d, u32 key) {
  if (d->resource->flags & DialogNoKeyboard) return;
  if (key == VK_SPACE && d->pressedByKey && d->pressed >= 0) {
    const u32 index = static_cast<u32>(d->pressed);
    d->pressed = -1;
    d->pressedByKey = 0;
    MarkDirty();
    if (static_cast<i32>(index) == d->focus) ClickControl(d, index);
  }
}

i32 HitControl(const DialogState* d, i32 x, i32 y) {
  // Later controls lie over earlier ones (the group boxes come first).
  for (i32 i = static_cast<i32>(d->controlCount) - 1; i >= 0; --i) {
    const ControlState& c = d->controls[i];
    if (!c.visible || Kind(c) == ControlGroupBox) continue;
    if (Kind(c) == ControlStatic && !(c.resource->style & StyleNotify)) continue;
    const WindowRect r = dialog::ControlRect(*d, c);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

void MouseDown(DialogState* d, i32 x, i32 y) {
  const i32 hit = HitControl(d, x, y);
  if (hit < 0 || !d->controls[hit].enabled) return;
  ControlState& c = d->controls[hit];
  if (Kind(c) != ControlStatic) FocusControl(d, hit);
  d->pressed = hit;
  d->pressedByKey = 0;
  d->pressedInside = 1;
  MarkDirty();
  if (Kind(c) == ControlEdit) {
    c.caret = dialog::EditCaretAt(*d, c, x);
    d->pressed = -1;
  } else if (Kind(c) == ControlTrackbar) {
    const WindowRect thumb = dialog::TrackbarThumb(*d, c);
    d->dragging = 1;
    if (y < thumb.top || y >= thumb.bottom) {
      ScrollTrackbar(d, static_cast<u32>(hit), TB_THUMBPOSITION, dialog::TrackbarPositionAt(*d, c, y));
    }
  }
}

void MouseMoved(DialogState* d, i32 x, i32 y) {
  if (d->pressed < 0 || d->pressedByKey) return;
  ControlState& c = d->controls[d->pressed];
  if (d->dragging) {
    const i32 position = dialog::TrackbarPositionAt(*d, c, y);
    if (position != c.position) ScrollTrackbar(d, static_cast<u32>(d->pressed), TB_THUMBTRACK, position);
    return;
  }
  const WindowRect r = dialog::ControlRect(*d, c);
  const u32 inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom ? 1u : 0u;
  if (inside != d->pressedInside) {
    d->pressedInside = inside;
    MarkDirty();
  }
}

void MouseUp(DialogState* d, i32 x, i32 y) {
  if (d->pressed < 0 || d->pressedByKey) return;
  const u32 index = static_cast<u32>(d->pressed);
  const u32 dragging = d->dragging;
  d->pressed = -1;
  d->dragging = 0;
  MarkDirty();
  if (dragging) {
    ScrollTrackbar(d, index, TB_ENDTRACK, d->controls[index].position);
    return;
  }
  const WindowRect r = dialog::ControlRect(*d, d->controls[index]);
  if (!(x >= r.left && x < r.right && y >= r.top && y < r.bottom)) return;
  if (Kind(d->controls[index]) == ControlStatic) {
    Notify(d, index, STN_CLICKED);
  } else {
    ClickControl(d, index);
  }
}

void DialogInput(DialogState* d, const Message& m) {
  if (!d->enabled) return;
  switch (m.message) {
    case WM_KEYDOWN: DialogKeyDown(d, static_cast<u32>(m.wParam), 0); break;
    case WM_SYSKEYDOWN: DialogKeyDown(d, static_cast<u32>(m.wParam), 1); break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      DialogKeyUp(d, static_cast<u32>(m.wParam));
      // A trackbar tells the end of a key move on the key's release.
      if (!(d->resource->flags & DialogNoKeyboard) && d->focus >= 0 &&
          Kind(d->controls[d->focus]) == ControlTrackbar && IsArrowKey(static_cast<u32>(m.wParam))) {
        ScrollTrackbar(d, static_cast<u32>(d->focus), TB_ENDTRACK, d->controls[d->focus].position);
      }
      break;
    case WM_CHAR:
      if (!(d->resource->flags & DialogNoKeyboard) && d->focus >= 0 && Kind(d->controls[d->focus]) == ControlEdit) {
        EditCharacter(d, &d->controls[d->focus], static_cast<u32>(m.wParam));
      }
      break;
    case WM_LBUTTONDOWN: MouseDown(d, LParamX(m.lParam), LParamY(m.lParam)); break;
    case WM_MOUSEMOVE: MouseMoved(d, LParamX(m.lParam), LParamY(m.lParam)); break;
    case WM_LBUTTONUP: MouseUp(d, LParamX(m.lParam), LParamY(m.lParam)); break;
    default: break;
  }
}

u32 IsInputMessage(u32 message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return 1;
    default: return 0;
  }
}

LResult DialogWindowProc(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  DialogState* d = FindDialog(window);
  if (d == nullptr) return 0;
  const i32 handled = d->procedure ? d->procedure(window, message, wParam, lParam) : 0;
  if (!handled && message == WM_NEXTDLGCTL) {
    d = FindDialog(window);
    if (d == nullptr) return 0;
    if (lParam) {
      DialogState* owner = nullptr;
      ControlState* c = FindControl(static_cast<WindowHandle>(wParam), &owner);
      if (c != nullptr && owner == d && CanTakeFocus(*c)) FocusControl(d, static_cast<i32>(c - d->controls));
    } else {
      const i32 next = NextTabStop(d, d->focus, wParam ? -1 : 1);
      if (next >= 0) FocusControl(d, next);
    }
  }
  return handled;
}

void TakeBackdrop() {
  u32 width = 0;
  u32 height = 0;
  internal::DisplayModeSize(&width, &height);
  if (width == 0 || height == 0) return;
  Backdrop = static_cast<u32*>(MemAlloc(static_cast<u64>(width) * height * 4));
  Composed = static_cast<u32*>(MemAlloc(static_cast<u64>(width) * height * 4));
  if (Backdrop == nullptr || Composed == nullptr) {
    MemFree(Backdrop);
    MemFree(Composed);
    Backdrop = Composed = nullptr;
    return;
  }
  BackdropWidth = width;
  BackdropHeight = height;
  if (!CopyPresentedFrame(Backdrop, width)) std::memset(Backdrop, 0, static_cast<u64>(width) * height * 4);
}

void ReleaseBackdrop() {
  MemFree(Backdrop);
  MemFree(Composed);
  Backdrop = Composed = nullptr;
  BackdropWidth = BackdropHeight = 0;
}

DialogState* MakeDialog(const DialogResource* resource, WindowHandle parent, DialogProc procedure) {
  if (resource == nullptr || resource->controlCount > MaxControls || StackCount == MaxDialogs) return nullptr;
  DialogState* d = nullptr;
  for (DialogState& slot : Dialogs) {
    if (!slot.inUse) {
      d = &slot;
      break;
    }
  }
  if (d == nullptr) return nullptr;
  const WindowHandle window = CreateWindow(IsWindow(parent) ? parent : 0, DialogWindowProc);
  if (window == 0) return nullptr;
  std::memset(d, 0, sizeof *d);
  d->inUse = 1;
  d->window = window;
  d->parent = IsWindow(parent) ? parent : 0;
  d->resource = resource;
  d->procedure = procedure;
  DialogPixelSize(resource, &d->width, &d->height);
  i32 screenWidth = 0;
  i32 screenHeight = 0;
  GetScreenSize(&screenWidth, &screenHeight);
  // Until the procedure places it, a dialog sits at the top left of the screen.
  d->x = 0;
  d->y = 0;
  d->visible = 1;
  d->enabled = 1;
  d->focus = -1;
  d->pressed = -1;
  d->controlCount = resource->controlCount;
  for (u32 i = 0; i < resource->controlCount; ++i) {
    ControlState& c = d->controls[i];
    c.resource = &resource->controls[i];
    CopyText(c.text, sizeof c.text, c.resource->text);
    c.enabled = (c.resource->style & StyleDisabled) ? 0u : 1u;
    c.visible = (c.resource->style & StyleHidden) ? 0u : 1u;
    c.rangeMin = 0;
    c.rangeMax = 100;
    c.limit = dialog::ControlTextCapacity - 1;
  }
  if (StackCount == 0) TakeBackdrop();
  StackSlots[StackCount++] = SlotOf(d);
  MarkDirty();
  return d;
}

void FreeDialog(DialogState* d) {
  const WindowHandle window = d->window;
  const WindowHandle parent = d->parent;
  u32 kept = 0;
  for (u32 i = 0; i < StackCount; ++i) {
    if (StackSlots[i] != SlotOf(d)) StackSlots[kept++] = StackSlots[i];
  }
  StackCount = kept;
  // The dialog below (or the parent) becomes active before this one goes away.
  if (DialogState* top = Innermost()) {
    ActivateWindow(top->window);
  } else if (IsWindow(parent) && GetActiveWindow() == window) {
    ActivateWindow(parent);
  }
  d = FindDialog(window);
  if (d != nullptr) d->inUse = 0;
  DestroyWindow(window);
  MarkDirty();
  if (StackCount == 0) {
    ReleaseBackdrop();
    // The game's own picture comes back.
    internal::RepresentLastFrame();
    OverlayDirty = 0;
  }
}

// WM_INITDIALOG, the first focus, activation and the first paint.
i32 StartDialog(DialogState* d, LParam param) {
  const WindowHandle window = d->window;
  const i32 focusFirst = d->procedure ? d->procedure(window, WM_INITDIALOG, 0, param) : 1;
  d = FindDialog(window);
  if (d == nullptr) return 0;
  if (focusFirst && d->focus < 0) FocusControl(d, FirstTabStop(d));
  d = FindDialog(window);
  if (d == nullptr) return 0;
  d->paintPending = 1;
  ActivateWindow(window);
  return FindDialog(window) != nullptr;
}

void DeliverDialogPaints() {
  for (u32 i = 0; i < StackCount; ++i) {
    DialogState& d = Dialogs[StackSlots[i]];
    if (!d.paintPending || d.ended) continue;
    d.paintPending = 0;
    SendMessage(d.window, WM_PAINT, 0, 0);
  }
}

void RouteMessage(const Message& m) {
  if (!IsDialogMessage(&m)) DispatchMessage(&m);
}

}  // namespace

namespace internal {

void ResetDialogState() {
  std::memset(Dialogs, 0, sizeof Dialogs);
  StackCount = 0;
  ModalDepth = 0;
  QuitUnwinding = 0;
  QuitCode = 0;
  Stalled = 0;
  OverlayDirty = 0;
  ReleaseBackdrop();
}

u32 DialogOverlayActive() { return StackCount && Composed != nullptr ? 1u : 0u; }

void RepresentDialogs() {
  OverlayDirty = 1;
  RedrawDialogs();
}

void DialogsExposed() {
  for (u32 i = 0; i < StackCount; ++i) Dialogs[StackSlots[i]].paintPending = 1;
  MarkDirty();
}

u32 IsControlHandle(WindowHandle window) { return window >= ControlHandleBase ? 1u : 0u; }

LResult SendControlMessage(WindowHandle control, u32 message, WParam wParam, LParam lParam) {
  DialogState* d = nullptr;
  ControlState* c = FindControl(control, &d);
  if (c == nullptr) return 0;
  switch (message) {
    case TBM_GETPOS: return c->position;
    case TBM_SETPOS:
      SetTrackbarPosition(c, static_cast<i32>(lParam));
      MarkDirty();
      return 0;
    case TBM_SETRANGE:
      c->rangeMin = static_cast<i16>(lParam & 0xFFFF);
      c->rangeMax = static_cast<i16>((lParam >> 16) & 0xFFFF);
      if (c->rangeMax < c->rangeMin) c->rangeMax = c->rangeMin;
      SetTrackbarPosition(c, c->position);
      MarkDirty();
      return 0;
    case EM_LIMITTEXT: {
      const u32 most = dialog::ControlTextCapacity - 1;
      c->limit = wParam == 0 || wParam > most ? most : static_cast<u32>(wParam);
      return 0;
    }
    default: return 0;
  }
}

}  // namespace internal

i32 IsDialogMessage(const Message* m) {
  DialogState* top = Innermost();
  if (top == nullptr || m == nullptr) return 0;
  const WindowHandle main = GetMainWindow();
  if (IsInputMessage(m->message) && (m->window == main || IsDialog(m->window))) {
    DialogInput(top, *m);
    return 1;
  }
  if (m->message == WM_CLOSE && m->window == main) {
    SendMessage(top->window, WM_COMMAND, MakeCommandWParam(static_cast<u32>(IDCANCEL), BN_CLICKED), 0);
    return 1;
  }
  return 0;
}

i32 DialogTitleHeight(const DialogResource* resource) {
  return resource != nullptr && resource->title != nullptr ? dialog::TitleBarHeight : 0;
}

void DialogPixelSize(const DialogResource* resource, i32* width, i32* height) {
  *width = resource ? DialogUnitsToPixelsX(resource->width) + 2 * dialog::FrameWidth : 0;
  *height = resource ? DialogUnitsToPixelsY(resource->height) + 2 * dialog::FrameWidth + DialogTitleHeight(resource) : 0;
}

i32 DialogBoxParam(const DialogResource* resource, WindowHandle parent, DialogProc procedure, LParam param) {
  if (QuitUnwinding) return 0;
  DialogState* d = MakeDialog(resource, parent, procedure);
  if (d == nullptr) return -1;
  d->modal = 1;
  const WindowHandle window = d->window;
  const WindowHandle owner = d->parent;
  const u32 ownerWasEnabled = owner ? IsWindowEnabled(owner) : 0;
  if (owner) EnableWindow(owner, 0);
  ++ModalDepth;
  StartDialog(d, param);
  while ((d = FindDialog(window)) != nullptr && !d->ended) {
    if (QuitUnwinding || Stalled) break;
    Message m;
    if (PeekMessage(&m)) {
      if (m.window == 0 && m.message == WM_QUIT) {
        QuitUnwinding = 1;
        QuitCode = static_cast<i32>(m.wParam);
        break;
      }
      RouteMessage(m);
      continue;
    }
    DeliverDialogPaints();
    d = FindDialog(window);
    if (d == nullptr || d->ended) break;
    RedrawDialogs();
    if (!WaitMessage()) Stalled = 1;  // nothing can ever arrive: give up the dialogs
  }
  d = FindDialog(window);
  const i32 result = d != nullptr && d->ended && !QuitUnwinding && !Stalled ? d->result : 0;
  if (owner && ownerWasEnabled) EnableWindow(owner, 1);
  if (d != nullptr) FreeDialog(d);
  --ModalDepth;
  if (ModalDepth == 0) {
    if (QuitUnwinding) PostQuitMessage(QuitCode);
    QuitUnwinding = 0;
    Stalled = 0;
  }
  return result;
}

WindowHandle CreateDialogParam(const DialogResource* resource, WindowHandle parent, DialogProc procedure, LParam param) {
  DialogState* d = MakeDialog(resource, parent, procedure);
  if (d == nullptr) return 0;
  const WindowHandle window = d->window;
  if (!StartDialog(d, param)) return 0;
  return FindDialog(window) ? window : 0;
}

void CloseModelessDialog(WindowHandle dialog) {
  if (DialogState* d = FindDialog(dialog)) {
    if (!d->modal) FreeDialog(d);
  }
}

i32 EndDialog(WindowHandle dialog, i32 result) {
  DialogState* d = FindDialog(dialog);
  if (d == nullptr) return 0;
  d->ended = 1;
  d->result = result;
  return 1;
}

u32 IsDialog(WindowHandle window) { return FindDialog(window) ? 1u : 0u; }
u32 OpenDialogCount() { return StackCount; }

const DialogResource* GetDialogResource(WindowHandle dialog) {
  const DialogState* d = FindDialog(dialog);
  return d ? d->resource : nullptr;
}

WindowHandle GetDlgItem(WindowHandle dialog, u32 id) {
  DialogState* d = FindDialog(dialog);
  if (d == nullptr) return 0;
  const i32 i = ControlIndex(d, id);
  return i < 0 ? 0 : ControlHandle(d, static_cast<u32>(i));
}

u32 GetDlgCtrlID(WindowHandle control) {
  const ControlState* c = FindControl(control, nullptr);
  return c ? c->resource->id : 0;
}

i32 SetDlgItemText(WindowHandle dialog, u32 id, const char* text) {
  DialogState* d = FindDialog(dialog);
  ControlState* c = ControlById(dialog, id);
  if (c == nullptr) return 0;
  CopyText(c->text, sizeof c->text, text);
  const u32 length = static_cast<u32>(std::strlen(c->text));
  if (c->caret > length) c->caret = length;
  if (Kind(*c) == ControlEdit) {
    c->caret = length;
    dialog::ScrollEditToCaret(*d, c);
  }
  MarkDirty();
  return 1;
}

u32 GetDlgItemText(WindowHandle dialog, u32 id, char* out, u32 capacity) {
  if (out == nullptr || capacity == 0) return 0;
  out[0] = '\0';
  const ControlState* c = ControlById(dialog, id);
  if (c == nullptr) return 0;
  CopyText(out, capacity, c->text);
  return static_cast<u32>(std::strlen(out));
}

i32 CheckDlgButton(WindowHandle dialog, u32 id, u32 checked) {
  ControlState* c = ControlById(dialog, id);
  if (c == nullptr) return 0;
  c->checked = checked ? 1u : 0u;
  MarkDirty();
  return 1;
}

u32 IsDlgButtonChecked(WindowHandle dialog, u32 id) {
  const ControlState* c = ControlById(dialog, id);
  return c ? c->checked : 0u;
}

i32 CheckRadioButton(WindowHandle dialog, u32 first, u32 last, u32 id) {
  DialogState* d = FindDialog(dialog);
  if (d == nullptr) return 0;
  for (u32 i = 0; i < d->controlCount; ++i) {
    const u32 cid = d->controls[i].resource->id;
    if (cid >= first && cid <= last) d->controls[i].checked = cid == id ? 1u : 0u;
  }
  MarkDirty();
  return 1;
}

i32 EnableWindow(WindowHandle window, u32 enable) {
  DialogState* owner = nullptr;
  if (ControlState* c = FindControl(window, &owner)) {
    const i32 wasDisabled = c->enabled ? 0 : 1;
    c->enabled = enable ? 1u : 0u;
    // A control that loses its use loses the focus too.
    if (!c->enabled && owner->focus == static_cast<i32>(c - owner->controls)) owner->focus = -1;
    MarkDirty();
    return wasDisabled;
  }
  if (DialogState* d = FindDialog(window)) d->enabled = enable ? 1u : 0u;
  return internal::SetWindowEnabled(window, enable);
}

u32 IsWindowEnabled(WindowHandle window) {
  if (const ControlState* c = FindControl(window, nullptr)) return c->enabled;
  return internal::WindowEnabled(window);
}

i32 ShowWindow(WindowHandle window, u32 show) {
  DialogState* owner = nullptr;
  if (ControlState* c = FindControl(window, &owner)) {
    const i32 was = static_cast<i32>(c->visible);
    c->visible = show ? 1u : 0u;
    if (!c->visible && owner->focus == static_cast<i32>(c - owner->controls)) owner->focus = -1;
    MarkDirty();
    return was;
  }
  if (DialogState* d = FindDialog(window)) {
    const i32 was = static_cast<i32>(d->visible);
    d->visible = show ? 1u : 0u;
    MarkDirty();
    return was;
  }
  if (window != 0 && window == GetMainWindow()) {
    if (!show) MinimizeMainWindow();
    return 1;
  }
  return 0;
}

u32 IsWindowVisible(WindowHandle window) {
  if (const ControlState* c = FindControl(window, nullptr)) return c->visible;
  if (const DialogState* d = FindDialog(window)) return d->visible;
  return window != 0 && window == GetMainWindow() && !IsMainWindowMinimized() ? 1u : 0u;
}

WindowHandle SetFocus(WindowHandle control) {
  const WindowHandle before = GetFocus();
  DialogState* owner = nullptr;
  ControlState* c = FindControl(control, &owner);
  if (c != nullptr && CanTakeFocus(*c)) FocusControl(owner, static_cast<i32>(c - owner->controls));
  return before;
}

WindowHandle GetFocus() {
  DialogState* d = Innermost();
  if (d == nullptr || d->focus < 0) return 0;
  return ControlHandle(d, static_cast<u32>(d->focus));
}

i32 GetWindowRect(WindowHandle window, WindowRect* out) {
  if (out == nullptr) return 0;
  DialogState* owner = nullptr;
  if (const ControlState* c = FindControl(window, &owner)) {
    *out = dialog::ControlRect(*owner, *c);
    return 1;
  }
  if (const DialogState* d = FindDialog(window)) {
    *out = WindowRect{d->x, d->y, d->x + d->width, d->y + d->height};
    return 1;
  }
  if (window != 0 && window == GetMainWindow()) {
    i32 w = 0;
    i32 h = 0;
    GetScreenSize(&w, &h);
    *out = WindowRect{0, 0, w, h};
    return 1;
  }
  return 0;
}

i32 SetWindowPos(WindowHandle window, i32 x, i32 y) {
  DialogState* d = FindDialog(window);
  if (d == nullptr) return 0;
  d->x = x;
  d->y = y;
  MarkDirty();
  return 1;
}

i32 InvalidateRect(WindowHandle window, u32) {
  if (window != 0 && window == GetMainWindow()) {
    internal::RequestMainWindowPaint();
    return 1;
  }
  if (FindDialog(window) != nullptr || FindControl(window, nullptr) != nullptr) {
    MarkDirty();
    return 1;
  }
  return 0;
}

i32 GetScreenSize(i32* width, i32* height) {
  u32 w = 0;
  u32 h = 0;
  internal::DisplayModeSize(&w, &h);
  if (width) *width = static_cast<i32>(w);
  if (height) *height = static_cast<i32>(h);
  return w != 0 && h != 0;
}

void DrawDialog(WindowHandle dialog, u32* pixels, u32 width, u32 height, u32 pitch) {
  const DialogState* d = FindDialog(dialog);
  if (d == nullptr || pixels == nullptr || !d->visible) return;
  dialog::DrawDialogState(*d, d == Innermost() ? 1u : 0u, pixels, width, height, pitch);
}

void RedrawDialogs() {
  if (!OverlayDirty || Composed == nullptr) return;
  OverlayDirty = 0;
  std::memcpy(Composed, Backdrop, static_cast<u64>(BackdropWidth) * BackdropHeight * 4);
  for (u32 i = 0; i < StackCount; ++i) DrawDialog(Dialogs[StackSlots[i]].window, Composed, BackdropWidth, BackdropHeight, BackdropWidth);
  internal::PresentOverlayFrame(Composed, BackdropWidth, BackdropHeight);
}

namespace {

const char* KindName(u32 kind) {
  switch (kind) {
    case ControlPushButton: return "button";
    case ControlCheckBox: return "checkbox";
    case ControlRadio: return "radio";
    case ControlGroupBox: return "groupbox";
    case ControlStatic: return "static";
    case ControlEdit: return "edit";
    case ControlTrackbar: return "trackbar";
    default: return "unknown";
  }
}

}  // namespace

void DescribeDialog(WindowHandle dialog, DialogLineFn out, void* context) {
  const DialogState* d = FindDialog(dialog);
  if (d == nullptr || out == nullptr) return;
  char line[512];
  std::snprintf(line, sizeof line, "dialog %s title=\"%s\" rect=%d,%d,%d,%d", d->resource->name,
                d->resource->title ? d->resource->title : "", d->x, d->y, d->x + d->width, d->y + d->height);
  out(line, context);
  for (u32 i = 0; i < d->controlCount; ++i) {
    const ControlState& c = d->controls[i];
    const WindowRect r = dialog::ControlRect(*d, c);
    i32 n = std::snprintf(line, sizeof line, "control %u %s text=\"%s\" enabled=%u visible=%u checked=%u rect=%d,%d,%d,%d",
                          c.resource->id, KindName(Kind(c)), c.text, c.enabled, c.visible, c.checked, r.left, r.top,
                          r.right, r.bottom);
    if (Kind(c) == ControlTrackbar && n > 0 && n < static_cast<i32>(sizeof line)) {
      std::snprintf(line + n, sizeof line - static_cast<u32>(n), " pos=%d range=%d..%d", c.position, c.rangeMin, c.rangeMax);
    }
    if (Kind(c) == ControlEdit && n > 0 && n < static_cast<i32>(sizeof line)) {
      std::snprintf(line + n, sizeof line - static_cast<u32>(n), " limit=%u", c.limit);
    }
    if (static_cast<i32>(i) == d->focus) {
      const u32 used = static_cast<u32>(std::strlen(line));
      std::snprintf(line + used, sizeof line - used, " focus=1");
    }
    out(line, context);
  }
}

}  // namespace platform
