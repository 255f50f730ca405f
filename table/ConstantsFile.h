// The constants file: keyword and number lines that override the built-in physics
// constants, the balls' friction, gravity and speed cap, and the per-surface tables. Each
// read changes only what the file names. A keyword starting with "/" or "#" is a comment;
// COMMENTBEGIN and COMMENTEND open and close (nested) comment blocks.
#pragma once

#include "core/Types.h"

inline constexpr const char* ConstantsOverrideFileName = "OSTREVA2.CDC";
inline constexpr const char* ConstantsFileName = "RES\\OSTREVA2.CDA";
inline constexpr u32 ConstantsLineLimit = 250;  // a longer line ends the read with 0

// Reads "OSTREVA2.CDC", else "RES\OSTREVA2.CDA" (CDATA containers). 1 when a file was read
// to its end; 0 without a file or at a line longer than 250 bytes (the lines before it have
// taken effect). Every call leaves the sound scales in SoundPosition.
i32 LoadPhysicsConstants();
// The same over a text held in memory (no terminating NUL needed).
i32 ReadPhysicsConstants(const u8* text, u32 size);

// Puts the constants, the surface tables and the balls' three file values back where they
// stand before any file is read.
void ResetPhysicsConstants();

// Writes the constants as text: one "KEYWORD VALUE" line per plain keyword in the order
// they are matched (the ball keywords from ball 0, angles in degrees), then one
// "FAMILYkk VALUE" line per surface-table entry that differs from the start state. As a
// File the text reads back into the same values (an entry is compared with what the lines
// before it leave); as a Listing it shows exactly the entries that differ from the start
// state. Returns the length the text needs; the text is written up to capacity and
// NUL-terminated when capacity is not 0.
enum class ConstantsListing : u8 { File, Listing };
u32 WritePhysicsConstants(char* text, u32 capacity, ConstantsListing listing);
