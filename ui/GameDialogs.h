// The game's modal dialogs: options, controls with the key capture and its restore-defaults
// question, the new-video-mode question, the high-score table with the name entry and its
// reset question, About, the send-score question, and the invisible DUMMY dialog that lets
// one dialog activation realize the palette. Each opener shows the snapshot of the screen
// behind its dialog; every dialog keeps the 8-bit palette realized while it is up.
#pragma once

#include "core/Types.h"
#include "platform/Dialog.h"
#include "shell/PlayerControls.h"

// ---- Options state -------------------------------------------------------------------------

extern u32 DialogResolution;        // 0..2
extern u32 DialogDepthMode;         // a pixel mode 0..4
extern u32 DialogColourClass;       // 0 256 colours, 1 high colour, 2 true colour
extern u32 OptionsAllowModeChange;  // 0 from the pause menu: the display mode stays
// The bindings as they were when the controls dialog was opened.
extern ControlBinding SavedControlBindings[ControlSetCount][ControlActionCount];

// ---- High-score dialog state -----------------------------------------------------------------

extern i32 HighScoreEntryRow;    // -1: the table only; 0..9: a new score is entered there
extern i32 HighScoreEntryScore;

// Control ids named by the game.
inline constexpr u32 IdOptionsEffectsVolume = 1000;
inline constexpr u32 IdOptionsGameVolume = 1001;
inline constexpr u32 IdOptionsEffectsSound = 50;
inline constexpr u32 IdOptionsGameSound = 51;
inline constexpr u32 IdOptionsDisplayNudge = 60;
inline constexpr u32 IdOptionsResolutionFirst = 500;  // 500..502
inline constexpr u32 IdOptionsDepthFirst = 600;       // 600..602
inline constexpr u32 IdOptionsChangeControls = 4;
inline constexpr u32 IdKeyboardRestoreDefaults = 4;
inline constexpr u32 IdKeysTitle = 101;
inline constexpr u32 IdKeysPrompt = 100;
inline constexpr u32 IdTopResetScores = 10;
inline constexpr u32 IdTopNameFirst = 30;   // 30 + row: the name static
inline constexpr u32 IdTopEditFirst = 40;   // 40 + row: the name edit
inline constexpr u32 IdTopScoreFirst = 50;  // 50 + row: the score static
inline constexpr u32 IdAboutVersion = 202;
inline constexpr u32 IdAboutSite = 210;

inline constexpr u32 OptionsVolumeLevels = 9;  // the trackbars run 0..9
inline constexpr u32 EffectsPreviewSound = 69;
inline constexpr u32 GamePreviewSound = 20;

// String ids of the dialogs' texts.
inline constexpr u32 StringVersion = 110;
inline constexpr u32 StringCapturePromptFirst = 400;  // 400 + action
inline constexpr u32 StringKeyboardBinding = 900;     // "Keyboard '%s'"
inline constexpr u32 StringJoypad1Binding = 901;
inline constexpr u32 StringJoypad2Binding = 902;
inline constexpr u32 StringKeyNameFirst = 1000;       // 1000 + scan code
inline constexpr u32 StringKeyUnknown = 1255;
inline constexpr u32 StringJoypadInputFirst = 2000;   // 2000 + input index
inline constexpr u32 StringJoypadUnknown = 2064;

// ---- Openers ---------------------------------------------------------------------------------

void ShowOptionsDialog(u32 allowModeChange);
i32 ShowControlsDialog(platform::WindowHandle parent);                     // 1 OK, 0 Cancel
i32 ShowKeyCaptureDialog(platform::WindowHandle parent, u32 set, u32 action);  // 1 stored, 0 cancelled
i32 ShowRestoreKeysDialog(platform::WindowHandle parent);                  // 1 OK, 2 Cancel
i32 ShowNewVideoModeDialog(platform::WindowHandle parent);                 // 1 OK, 2 Cancel
void ShowHighScoresDialog(i32 row, i32 score);
i32 ShowResetScoresDialog(platform::WindowHandle parent);                  // 1 OK, 2 Cancel
i32 ShowAboutDialog(platform::WindowHandle parent);                        // 1 OK, 2 Cancel
i32 ShowSendScoreDialog(platform::WindowHandle parent);                    // 1 Yes, 2 No
i32 ShowDummyDialog();                                                     // 2

// ---- Shared operations -----------------------------------------------------------------------

// Centres the dialog on its parent (the screen without one), only when it then lies wholly
// on the screen.
void CenterWindowOnParent(platform::WindowHandle dialog);
// In the 8-bit mode realizes the game's palette for the window: 1; otherwise 0.
u32 RealizeDialogPalette(platform::WindowHandle window);
// The name of a key by scan code into buffer (at most size - 1 characters): 1, or the
// "Unknown" text and 0 when there is none.
u32 GetKeyDisplayName(u32 scanCode, char* buffer, u32 size);
inline constexpr u32 BindingTextCapacity = 128;
// The text of a binding on its button: empty for no device.
void FormatBindingText(u32 device, u32 code, char* out);
void UpdateVideoModeRadios(platform::WindowHandle dialog, u32 resolution, u32 colourClass);

// ---- The procedures --------------------------------------------------------------------------

i32 OptionsDialogProc(platform::WindowHandle dialog, u32 message, platform::WParam wParam, platform::LParam lParam);
i32 KeyboardDialogProc(platform::WindowHandle dialog, u32 message, platform::WParam wParam, platform::LParam lParam);
i32 KeysDialogProc(platform::WindowHandle dialog, u32 message, platform::WParam wParam, platform::LParam lParam);
i32 RestoreKeysDialogProc(platform::WindowHandle dialog, u32 message, platform::WParam wParam, platform::LParam lParam);
i32 NewVideoModeDialogProc(platform::WindowHandle dialog, u32 message, platform::WParam wParam, platform::LParam lParam);
i32 TopDialogProc(platform::WindowHandle dialog, u32 message, platform::WParam wParam, platform::LParam lParam);
i32 ResetScoreDialogProc(platform::WindowHandle dialog, u32 message, platform::WParam wParam, platform::LParam lParam);
i32 AboutDialogProc(platform::WindowHandle dialog, u32 message, platform::WParam wParam, platform::LParam lParam);
i32 SendScoreDialogProc(platform::WindowHandle dialog, u32 message, platform::WParam wParam, platform::LParam lParam);
i32 DummyDialogProc(platform::WindowHandle dialog, u32 message, platform::WParam wParam, platform::LParam lParam);

// Each template with its procedure (the tool draws them all).
struct GameDialogEntry {
  const platform::DialogResource* resource;
  platform::DialogProc procedure;
};
inline constexpr u32 GameDialogCount = 10;
extern const GameDialogEntry GameDialogs[GameDialogCount];

// Back to the state at program start (tests).
void ResetGameDialogState();
