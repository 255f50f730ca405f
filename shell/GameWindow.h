// The game window's procedure and the UI timer: activation and palette handling, the close
// request (the pause menu during a game), the keys and clicks that dismiss the title or end
// the demonstration game, commands, and the 50 ms timer that carries every time-based job
// outside the game frame.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"
#include "shell/GameCommands.h"

// Messages the procedure handles that this platform does not send (the window manager
// has no non-client area, display change, window menu, palette messages or media player
// here); their numbers are those the design gives them.
inline constexpr u32 WM_DISPLAYCHANGE = 0x007E;
inline constexpr u32 WM_NCPAINT = 0x0085;
inline constexpr u32 WM_SYSCOMMAND = 0x0112;
inline constexpr u32 WM_ENTERMENULOOP = 0x0211;
inline constexpr u32 WM_EXITMENULOOP = 0x0212;
inline constexpr u32 WM_QUERYNEWPALETTE = 0x030F;
inline constexpr u32 WM_PALETTECHANGED = 0x0311;
inline constexpr u32 MM_MCINOTIFY = 0x03B9;
inline constexpr platform::WParam SC_MOVE = 0xF010;
inline constexpr platform::WParam SC_KEYMENU = 0xF100;

inline constexpr u32 UiTimerId = 1;
inline constexpr u32 UiTimerMs = 50;
inline constexpr i32 UiCursorNudgeTicks = 500;
inline constexpr i32 MenuIdleTickLimit = 200;
inline constexpr i32 TitlePromptX = 654;
inline constexpr i32 TitlePromptY = 265;

// Sounds the UI timer and the close request start and stop.
inline constexpr u32 SoundWindLoop = 100;
inline constexpr u32 MusicTrackFirst = 200;  // 200, 201, 202 rotate; 203 plays on boss levels
inline constexpr u32 MusicTrackMenu = 202;
inline constexpr u32 MusicTrackBoss = 203;

extern i32 UiTickCount;      // UI-timer ticks since the last cursor nudge
extern u32 MusicState;       // 0, 1, 2: track 200, 201 or 202 expected to play
extern u32 TitleBlinkPhase;  // the prompt's frame advances while it is 1
extern u32 FirstActivation;  // the first activation skips the memory warm-up

platform::LResult GameWindowProc(platform::WindowHandle window, u32 message, platform::WParam wParam,
                                 platform::LParam lParam);
void HandleActivateApp(platform::WindowHandle window, u32 message, u32 active, u32 threadId);
// The redraw, the palette and the re-present that window events asked for while the level
// loader ran; the idle step runs them once it has finished.
void RunDeferredLoaderWork();
platform::LResult HandleCloseRequest(platform::WindowHandle window, u32 message, platform::WParam wParam,
                                     platform::LParam lParam);
// A request to end the program (a termination signal): quits as the pause menu's quit to
// the desktop does, saving first, from any screen.
platform::LResult HandleEndSession(platform::WindowHandle window, u32 message, platform::WParam wParam,
                                   platform::LParam lParam);
void StopAttractMode();
void UpdateMusic();
u32 RealizeGamePalette();
void HandleLeftButtonDown(i32 x, i32 y);
void HandleRightButtonDown(i32 x, i32 y);

// One UI-timer tick, in its fixed order.
void RunUiTimerTick();
// The title goes and the table with the main menu shows.
void DismissTitle();

// The display shows palette indices (the 8-bit mode).
u32 IsIndexedDisplayMode();
// The palette realized in the window: on this display the 8-bit palette is the display's
// own, so realizing changes no entry and nothing needs repainting.
void RealizeGdiPaletteInWindow();
