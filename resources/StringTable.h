// The game's string table: the window title, the version line, the default player names,
// the key-capture prompts, the texts of a binding, the key names and the joypad input names.
#pragma once

#include "core/Types.h"
#include "platform/System.h"

inline constexpr u32 WindowTitleString = 100;
inline constexpr u32 DefaultPlayerName1String = 300;
inline constexpr u32 DefaultPlayerName2String = 301;

extern const platform::StringTableEntry* GameStrings;
extern const u32 GameStringCount;

// Makes this table the one platform::LoadString reads.
void InstallGameStrings();
