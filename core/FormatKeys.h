// Constants that the stored file formats depend on, chosen once for this game and shared by
// the game, its tools and the data-set generator. Never change a value: every existing
// archive, container, sound file and save file would become unreadable. Golden tests pin them.
#pragma once

#include "core/Types.h"

// MFILE archive: byte i of the directory is XORed with the low 8 bits of
// (i XOR ArchiveDirectoryKeys[i mod 4]).
inline constexpr u32 ArchiveDirectoryKeys[4] = {0x5A3C96E1u, 0x1F7B2D48u, 0xC4E9A073u, 0x83D6F15Bu};

// The byte XORed into every byte that ReadGameFileUnscrambled delivers (the ".WAC" sounds).
inline constexpr u8 SoundScrambleByte = 0xA7;

// CDATA position-dependent keystream: mix j (1..3) of the key is
// (key >> CdataShiftPairs[j-1][0]) XOR (key << CdataShiftPairs[j-1][1]).
inline constexpr u32 CdataShiftPairs[3][2] = {{3, 11}, {7, 5}, {13, 2}};

// The key our tools write into the game's own CDATA containers unless told otherwise.
inline constexpr u32 DefaultCdataKey = 0x6B2F91D4u;
