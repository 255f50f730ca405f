// Globals that belong to parts of the game not built yet, defined here with their own
// names so the input code can use them; each moves to its owner when that part exists.
#pragma once

#include "core/Types.h"

// 1 while the computer plays its demonstration game (a member of the game state).
extern u32 AttractMode;
