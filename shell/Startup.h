// The program's entry and exit: start-up in one fixed order behind the start-up picture,
// the single running copy, the game window, the full-screen pictures of the shell, and
// shutdown with the restart after a display-mode change.
#pragma once

#include "core/Types.h"
#include "graphics/JpegPicture.h"
#include "platform/Window.h"

inline constexpr const char* GameWindowClassName = "Ostrevan2PBallWndClass";
inline constexpr const char* SingleInstanceLockName = "Ostrevan2PBallGameMtx";
inline constexpr const char* DataArchiveName = "OSTREVA2.DAT";
inline constexpr u32 WindowTitleCapacity = 120;
inline constexpr u32 StartupGreetingSound = 69;

inline constexpr const char* StartupPictureName = "RES\\TGA\\FS_0000.JPG";
inline constexpr const char* TitlePictureName = "RES\\TGA\\F_0000.JPG";
inline constexpr const char* PlayfieldPictureName = "RES\\TGA\\PF_0000.JPG";
inline constexpr const char* MissionCompletePictureName = "RES\\TGA\\MISSIONC.JPG";
inline constexpr const char* GameOverPictureName = "RES\\TGA\\GAMEOVER.JPG";
inline constexpr const char* YouWonPictureName = "RES\\TGA\\YOUWON.JPG";
inline constexpr const char* GamePaletteName = "RES\\TABLES\\P_FIELD.PAL";
inline constexpr const char* BallMapName = "RES\\TGA\\BALLMAP.LSC";
inline constexpr const char* BallMapReflectionName = "RES\\TGA\\BALLMAPR.LSC";

// The pictures of the shell, converted to the screen format. TitlePicture first holds the
// start-up picture; the game flow shows the last three; the level loader reloads the table.
extern ImageRecord TitlePicture;
extern ImageRecord PlayfieldPicture;
extern ImageRecord MissionCompletePicture;
extern ImageRecord GameOverPicture;
extern ImageRecord YouWonPicture;

// The whole run: start-up, the message loop, shutdown; the exit code. The platform's back
// end is chosen by the caller. A start-up failure writes one line naming it to stderr and
// returns 1 with the display and input released; a second running copy returns 0.
i32 WinMain(const char* commandLine);

// The steps of the run, for tests that drive the loop themselves. RunStartup returns -1
// when the loop is to run, else the exit code.
i32 RunStartup(const char* commandLine);
i32 RunShutdown(i32 quitCode);
// Everything the shell keeps back to its values at program start, the pictures freed
// (for tests that run several starts in one process).
void ResetShellState();

// 1 when another copy's window took the request to come forward.
i32 ActivatePreviousInstance();
i32 RegisterGameWindowClass();
i32 CreateGameWindow(const char* title);
// Empties out, then 1 with the install folder (at most 259 bytes) or 0 without one.
i32 ReadInstallPath(char* out);
void DisableImeForWindow(platform::WindowHandle window);
void RestoreImeForWindow(platform::WindowHandle window);
i32 SaveStickyKeys();
void DisableStickyKeys();
void RestoreStickyKeys();

// Copies a picture of the screen's size into the background buffer and the composition
// layer and redraws the whole screen for three frames; 0 (nothing done) for an image
// without pixels or of another size, or before the background buffer exists. Runs on the
// main thread and on the level loader's.
i32 ShowFullScreenPicture(const ImageRecord* image);
i32 LoadPlayfieldPicture();
i32 ShowTitlePicture();
// Twice, 10 ms apart: touches every sprite frame, every ".J24" frame and the playfield
// lookups, so that image memory is paged in before play.
void WarmUpMemory();
