// The game palette and colour matching: the 768-byte palette shown in the 8-bit mode, and
// the 32x32x32 inverse colour table that turns any colour computed at run time back into a
// palette index in one lookup. Entries 0-9 and 246-255 belong to the system; the game's
// colours are entries 10..245, and every colour match lands there.
#pragma once

#include "core/Types.h"

inline constexpr u32 PaletteBytes = 768;
inline constexpr u32 InverseColourTableSize = 32768;
inline constexpr u32 FirstGameColour = 10;
inline constexpr u32 LastGameColour = 245;

extern u8 GamePalette[PaletteBytes];  // {red, green, blue} x 256, 8 bits per channel

// The table in use, and the copy built from GamePalette that restores it after a sprite
// file with its own palette has borrowed it. Entry ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3).
extern u8* InverseColourTable;
extern u8* SavedInverseColourTable;

// Set to 1 in the direct-colour modes: sprite loads then take the inverse table from the
// sprite file's own block for the duration of the load.
extern u32 FileColourTables;

struct ScalingOriginPoint {
  i32 x;
  i32 y;
};
extern ScalingOriginPoint ScalingOrigin;  // design-space point the sprite loader scales about
extern u32 BackgroundColourIndex;
extern u32 LayerBackgroundColourIndex;

// Reads 768 bytes through the game file layer into `palette`; 1 only when all 768 were read
// (a short file fills the bytes it holds, a missing one leaves `palette` alone).
i32 LoadPaletteFile(const char* name, u8* palette);
// Writes the 768 bytes to a disk file; 1 or 0.
i32 SavePaletteFile(const char* path, const u8* palette);

// The entry of 10..245 nearest to (r, g, b) by the sum of absolute channel differences,
// the lowest index among equals; an exact match is taken at once.
u32 NearestPaletteIndex(u32 r, u32 g, u32 b, const u8* palette);

// Fills the 32768 entries: for every 5-bit colour the entry of 10..245 nearest in 6-bit
// space (palette components >> 2 against 2 x level), the lowest index among equals.
void BuildInverseColourTable(const u8* palette, u8* table);

// The current table's entry for a colour, each channel clamped to 0..255; 0 without a table.
u32 LookupInverseColour(i32 r, i32 g, i32 b);

// Allocates the current table and then the saved copy where missing; 1 when both exist.
i32 AllocInverseColourTables();
// Copies the saved table over the current one; 1, or 0 when either is missing.
i32 RestoreInverseColourTable();
// Releases both tables.
void FreeInverseColourTables();

// One entry of a display or logical palette.
struct DisplayPaletteEntry {
  u8 red;
  u8 green;
  u8 blue;
  u8 flags;
};
inline constexpr u8 PaletteNoCollapse = 0x04;

// The logical palette of the window in the 8-bit mode: the display's own entries 0-9 and
// 246-255 and GamePalette's 10..245 marked no-collapse.
struct GdiPaletteRecord {
  u32 version;  // 0x300
  u32 entryCount;
  DisplayPaletteEntry entries[256];
  u32 created;
};
extern GdiPaletteRecord GdiPalette;

// By the screen's bytes per pixel: 1 builds GdiPalette; 2, 3 and 4 set FileColourTables.
// 1, or 0 for a screen format without pixels.
i32 CreateGdiDisplayObjects();
void DeleteGdiDisplayObjects();

void SetScalingOrigin(i32 x, i32 y);
void SetBackgroundColourIndex(u32 index, u32 layerIndex);
