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

// Save-data file: each high-score row stores its score XORed with these two words as its
// guard words, and its two check values fold a text of the row with one key byte each.
// A row edited outside the game (or written by another build) fails the load test.
inline constexpr u32 HighScoreGuardWords[2] = {0x3E91C5A7u, 0xB46D2F08u};
inline constexpr u8 HighScoreCheckKeys[2] = {0x5D, 0xA3};

// Score submission: the seed is the millisecond clock XORed with SubmissionSeedConstant;
// byte i of the record is mixed with ((i XOR (i << left) XOR (i >> right)) AND 255) and a
// byte of the seed; each byte is then written as two letters, its low four bits through
// SubmissionLowLetters and its high four bits through SubmissionHighLetters. The site that
// receives the scores uses the same values. Both tables are 16 distinct [A-Za-z0-9] letters.
inline constexpr u32 SubmissionSeedConstant = 0x71C3A95Eu;
inline constexpr u32 SubmissionMixShiftLeft = 3;
inline constexpr u32 SubmissionMixShiftRight = 2;
inline constexpr char SubmissionLowLetters[17] = "Qm7tKa2ZpW9cHx4R";
inline constexpr char SubmissionHighLetters[17] = "e8NbV3rJu5GyLd0S";
