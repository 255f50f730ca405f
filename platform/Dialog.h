// Modal dialogs made from templates and drawn by the layer itself inside the game window,
// over a still picture of the last frame: push buttons, check boxes, radio groups, group
// boxes, static texts, a single-line edit and a vertical trackbar, worked by keyboard and
// mouse, with the dialog-procedure messages of a Windows dialog. A dialog is a window of
// its own (it has a queue entry, PostMessage reaches it); its controls have handles that
// the Dlg and control calls below take.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"

namespace platform {

// ---- Templates --------------------------------------------------------------------------

enum DialogControlKind : u32 {
  ControlPushButton,
  ControlCheckBox,   // auto check box: a click toggles it
  ControlRadio,      // auto radio button: a click checks it and clears its group
  ControlGroupBox,
  ControlStatic,
  ControlEdit,       // single line
  ControlTrackbar,   // vertical
};

// Control styles.
inline constexpr u32 StyleTabStop = 0x0001;
inline constexpr u32 StyleGroup = 0x0002;      // starts a group (radio group, arrow-key group)
inline constexpr u32 StyleDisabled = 0x0004;
inline constexpr u32 StyleHidden = 0x0008;
inline constexpr u32 StyleDefault = 0x0010;    // the default push button (Enter)
inline constexpr u32 StyleRight = 0x0020;      // static text aligned right
inline constexpr u32 StyleCenter = 0x0040;     // static text centred
inline constexpr u32 StyleNotify = 0x0080;     // a static that reports clicks (STN_CLICKED)
inline constexpr u32 StyleAutoScroll = 0x0100; // an edit that scrolls its text sideways

// Dialog flags.
inline constexpr u32 DialogNoKeyboard = 0x0001;  // keys do nothing in this dialog

// Text may mark its mnemonic with '&' ("&Game": Alt+G or G); "&&" is a plain '&'.
// Rectangles are dialog units: 1 horizontal unit is 1.5 pixels, 1 vertical unit 1.75.
struct DialogControlResource {
  u32 kind;  // DialogControlKind
  u32 id;
  const char* text;
  i16 x;
  i16 y;
  i16 width;
  i16 height;
  u32 style;
};

struct DialogResource {
  const char* name;   // "OPTIONS", "KEYSDIALOG", ...
  const char* title;  // null: no title bar
  u32 flags;
  i16 width;
  i16 height;
  const DialogControlResource* controls;
  u32 controlCount;
};

// Pixels of dialog units.
constexpr i32 DialogUnitsToPixelsX(i32 units) { return units * 3 / 2; }
constexpr i32 DialogUnitsToPixelsY(i32 units) { return units * 7 / 4; }
// The height of a dialog's title bar in pixels (0 without a title).
i32 DialogTitleHeight(const DialogResource* resource);
// The outer size of a dialog in pixels: the template's size plus the title bar and frame.
void DialogPixelSize(const DialogResource* resource, i32* width, i32* height);

// ---- Messages ----------------------------------------------------------------------------

// WM_ACTIVATE, WM_CHAR, WM_NEXTDLGCTL and WM_VSCROLL are in Window.h. WM_VSCROLL's wParam is
// TB_* | position << 16 and its lParam the trackbar; WM_NEXTDLGCTL with lParam 0 moves the
// focus to the next tab stop (wParam 1: the previous).

// Notifications in the high word of WM_COMMAND's wParam (lParam: the control).
inline constexpr u32 BN_CLICKED = 0;
inline constexpr u32 STN_CLICKED = 0;
inline constexpr u32 EN_SETFOCUS = 0x0100;
inline constexpr u32 EN_KILLFOCUS = 0x0200;
constexpr WParam MakeCommandWParam(u32 id, u32 notification) {
  return static_cast<WParam>((id & 0xFFFF) | ((notification & 0xFFFF) << 16));
}

// Trackbar codes of WM_VSCROLL.
inline constexpr u32 TB_LINEUP = 0;
inline constexpr u32 TB_LINEDOWN = 1;
inline constexpr u32 TB_PAGEUP = 2;
inline constexpr u32 TB_PAGEDOWN = 3;
inline constexpr u32 TB_THUMBPOSITION = 4;
inline constexpr u32 TB_THUMBTRACK = 5;
inline constexpr u32 TB_TOP = 6;
inline constexpr u32 TB_BOTTOM = 7;
inline constexpr u32 TB_ENDTRACK = 8;

// Control messages (SendMessage to a control handle).
inline constexpr u32 TBM_GETPOS = 0x0400;
inline constexpr u32 TBM_SETPOS = 0x0405;      // lParam: the position
inline constexpr u32 TBM_SETRANGE = 0x0406;    // lParam: min | max << 16
inline constexpr u32 EM_LIMITTEXT = 0x00C5;    // wParam: the most characters (0: the most the edit holds)

// ---- Calls -------------------------------------------------------------------------------

// The dialog procedure: 1 when it handled the message. WM_INITDIALOG's lParam is the
// opener's parameter; returning 1 there gives the focus to the first tab stop.
using DialogProc = i32 (*)(WindowHandle dialog, u32 message, WParam wParam, LParam lParam);

// Makes the dialog, disables its parent while it is open, and runs its modal loop until
// EndDialog; returns EndDialog's result, -1 when the dialog cannot be made, 0 when the
// program is quitting (WM_QUIT unwinds every open dialog and is posted again) or when the
// machine can send nothing more.
//
// The loop keeps delivering the main window's timers, paint, activation and commands, sends
// keys, characters and mouse input to the innermost dialog (no accelerators), turns a close
// of the game window into IDCANCEL of the innermost dialog, and waits when idle.
i32 DialogBoxParam(const DialogResource* resource, WindowHandle parent, DialogProc procedure, LParam param);
i32 EndDialog(WindowHandle dialog, i32 result);
// Input for the game window (keys, characters, mouse) goes to the innermost dialog, and a
// close of the game window becomes its IDCANCEL: 1 when the message was taken that way.
i32 IsDialogMessage(const Message* message);
u32 IsDialog(WindowHandle window);
u32 OpenDialogCount();
const DialogResource* GetDialogResource(WindowHandle dialog);

WindowHandle GetDlgItem(WindowHandle dialog, u32 id);
u32 GetDlgCtrlID(WindowHandle control);
i32 SetDlgItemText(WindowHandle dialog, u32 id, const char* text);
// Copies the text (cut to capacity - 1 bytes, terminated); its length.
u32 GetDlgItemText(WindowHandle dialog, u32 id, char* out, u32 capacity);
i32 CheckDlgButton(WindowHandle dialog, u32 id, u32 checked);
u32 IsDlgButtonChecked(WindowHandle dialog, u32 id);
// Checks `id` and clears the other buttons from first to last.
i32 CheckRadioButton(WindowHandle dialog, u32 first, u32 last, u32 id);

// A control, a dialog or the main window. A disabled control takes no input and no focus; a
// disabled window gets no keys, characters or mouse input.
i32 EnableWindow(WindowHandle window, u32 enable);
u32 IsWindowEnabled(WindowHandle window);
i32 ShowWindow(WindowHandle window, u32 show);
u32 IsWindowVisible(WindowHandle window);
// The focus is a control of the innermost dialog (or 0). Returns the control that had it.
WindowHandle SetFocus(WindowHandle control);
WindowHandle GetFocus();

struct WindowRect {
  i32 left;
  i32 top;
  i32 right;  // exclusive
  i32 bottom;
};
// Screen rectangles in the mode's pixels: the main window covers the mode, a dialog its
// frame, a control its place in the dialog.
i32 GetWindowRect(WindowHandle window, WindowRect* out);
// Moves a dialog (its size stays).
i32 SetWindowPos(WindowHandle window, i32 x, i32 y);
// The main window: a WM_PAINT is generated; a dialog or control is drawn again.
i32 InvalidateRect(WindowHandle window, u32 erase);
// The size of the screen (the display mode).
i32 GetScreenSize(i32* width, i32* height);

// ---- Drawing -----------------------------------------------------------------------------

// Draws the dialog (and its controls) into a picture of 0x00RRGGBB pixels. The tool and the
// layer use it; the dialogs open on the screen are composed over the snapshot this way.
void DrawDialog(WindowHandle dialog, u32* pixels, u32 width, u32 height, u32 pitch);
// Composes the snapshot and the open dialogs (innermost on top) and presents them, when
// anything changed since the last time; the modal loop calls it before it waits.
void RedrawDialogs();

// Describes the dialog and each control, one line each, through the callback:
// "dialog NAME title="..." rect=L,T,R,B" and "control ID KIND text="..." enabled=E
// visible=V checked=C rect=L,T,R,B" (a trackbar adds pos=, an edit its text).
using DialogLineFn = void (*)(const char* line, void* context);
void DescribeDialog(WindowHandle dialog, DialogLineFn out, void* context);

// Opens the dialog without a modal loop (for a tool that draws it): sends WM_INITDIALOG and
// returns the dialog, or 0. CloseModelessDialog destroys it.
WindowHandle CreateDialogParam(const DialogResource* resource, WindowHandle parent, DialogProc procedure, LParam param);
void CloseModelessDialog(WindowHandle dialog);

}  // namespace platform
