// The game window's commands: the one bus through which the picture menus, the select-game
// screen, the UI timer, the dialogs, activation and the F1 accelerator ask for a change of
// screen or game. The id is the low word of wParam; only the new game at a mission reads
// lParam (the mission 0..5).
#pragma once

#include "core/Types.h"
#include "platform/Window.h"

enum GameCommand : u32 {
  CommandSelectGame = 102,       // the main menu's new-game item: the select-game screen
  CommandOptions = 103,          // the main menu's options
  CommandHighScores = 104,       // the high-score table only
  CommandHelp = 106,             // the help screen (also F1)
  CommandQuit = 107,             // save and leave the program
  CommandHighScoreEntry = 108,   // after a game ended: the name entry for a new high score
  CommandAbout = 109,
  CommandResume = 110,           // the pause menu's return item, or Esc in the pause menu
  CommandPauseOptions = 111,     // the options from the pause menu (no display-mode change)
  CommandQuitToMainMenu = 112,
  CommandQuitToDesktop = 113,
  CommandAttractMode = 116,      // the computer's demonstration game
  CommandRealizePalette = 120,
  CommandContinueGame = 125,     // the saved game
  CommandMoreGames = 127,        // the site's more-games page
  CommandNewGameAtMission = 150, // lParam: the mission 0..5
};

inline constexpr i32 CommandMissionCount = 6;
inline constexpr u32 AboutSound = 69;

// Called with every command that reaches the game window, before anything else (also one
// dropped while the level loader runs); null by default. Tools and tests watch through it.
using GameCommandWatchFn = void (*)(platform::WParam wParam, platform::LParam lParam);
extern GameCommandWatchFn GameCommandWatch;

// Carries out one WM_COMMAND; ids outside the table are ignored.
void HandleGameCommand(platform::WindowHandle window, u32 message, platform::WParam wParam, platform::LParam lParam);
