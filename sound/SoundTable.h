// The built-in sound table and the start-up loader that fills the sound slots from it:
// every row's compressed sound file is decoded completely and uploaded into its own slot.
#pragma once

#include "core/Types.h"

inline constexpr u32 SoundTableRowCount = 256;
inline constexpr u32 SoundTableNameSize = 68;
// The size of an empty slot made by the table loader: 5 seconds of 22050 Hz 16-bit mono.
inline constexpr u32 EmptySlotBytes = 220500;

// One row, 92 bytes as built into the program.
struct SoundTableRow {
  i32 slot;                       // the sound id the row fills
  u32 compressed;                 // 1: a compressed sound file
  char file[SoundTableNameSize];  // relative name; empty: the row is skipped
  u32 use3D;                      // Make3DBuffers while the row loads
  u32 emptyBuffer;                // 1: an empty buffer instead of a file
  u32 memoryOnly;                 // 1: the sample stays in memory, no buffer
  u32 spare;
};
static_assert(sizeof(SoundTableRow) == 92);

extern const SoundTableRow SoundEffectTable[SoundTableRowCount];

// Called before every row, used or not, so that the loading picture keeps moving; the
// start-up points it at the loading picture's tick. Null: nothing is called.
extern void (*SoundTableRowTick)();

// Fills every slot the table names; 1 when every row loaded, 0 when at least one failed
// (its slot stays empty and plays nothing).
i32 LoadSoundEffects();
