// The dialog layer's records, shared by its logic (DialogLayer.cpp) and its drawing
// (DialogDraw.cpp); not for game code.
#pragma once

#include "core/Types.h"
#include "platform/Dialog.h"
#include "platform/DialogFont.h"

namespace platform::dialog {

inline constexpr u32 MaxDialogs = 8;
inline constexpr u32 MaxControls = 64;
inline constexpr u32 ControlTextCapacity = 256;
inline constexpr i32 FrameWidth = 2;
inline constexpr i32 TitleBarHeight = 20;

struct ControlState {
  const DialogControlResource* resource;
  char text[ControlTextCapacity];
  u32 enabled;
  u32 visible;
  u32 checked;
  i32 position;  // trackbar
  i32 rangeMin;
  i32 rangeMax;
  u32 limit;     // edit: the most characters
  u32 caret;     // edit: caret index into text
  i32 scroll;    // edit: pixels of text scrolled out on the left
};

struct DialogState {
  u32 inUse;
  WindowHandle window;
  WindowHandle parent;
  const DialogResource* resource;
  DialogProc procedure;
  i32 x;  // frame rectangle in the mode's pixels
  i32 y;
  i32 width;
  i32 height;
  u32 visible;
  u32 enabled;
  ControlState controls[MaxControls];
  u32 controlCount;
  i32 focus;    // control index, -1 none
  i32 pressed;  // control held down by the mouse or Space, -1 none
  u32 pressedByKey;
  u32 pressedInside;  // the mouse is over the held control
  u32 dragging;       // the held trackbar's thumb follows the mouse
  u32 ended;
  i32 result;
  u32 paintPending;
  u32 modal;
};

// The control's rectangle in the mode's pixels.
WindowRect ControlRect(const DialogState& d, const ControlState& c);
// The client area's origin (below the title bar, inside the frame).
void ClientOrigin(const DialogState& d, i32* x, i32* y);

// Text measuring over a face; '&' marks are not drawn (the mnemonic is underlined).
i32 TextWidth(const DialogFontFace& face, const char* text, u32 mnemonics);
// The trackbar's thumb rectangle, and the position a y coordinate stands for.
WindowRect TrackbarThumb(const DialogState& d, const ControlState& c);
i32 TrackbarPositionAt(const DialogState& d, const ControlState& c, i32 y);
// The edit's text box (inside its border) and the caret index nearest an x coordinate.
WindowRect EditTextBox(const DialogState& d, const ControlState& c);
u32 EditCaretAt(const DialogState& d, const ControlState& c, i32 x);
// Keeps the caret inside the edit's visible part.
void ScrollEditToCaret(const DialogState& d, ControlState* c);

void DrawDialogState(const DialogState& d, u32 focused, u32* pixels, u32 width, u32 height, u32 pitch);

}  // namespace platform::dialog
