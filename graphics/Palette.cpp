/*
 * Holds the shared palette state and matches colours to the game's palette entries, either by
 * direct search or through a precomputed table. AllocInverseColourTables must succeed before
 * RestoreInverseColourTable can copy anything, and the saved table must have been filled by then,
 * since the allocation here writes no entries. LookupInverseColour reads whatever the current
 * table holds.
 */
#include "graphics/Palette.h"

#include <cstring>

#include "core/Memory.h"

u8 GamePalette[PaletteBytes] = {};
u8* InverseColourTable = nullptr;
u8* SavedInverseColourTable = nullptr;
u32 FileColourTables = 0;
ScalingOriginPoint ScalingOrigin = {0, 0};
u32 BackgroundColourIndex = 0;
u32 LayerBackgroundColourIndex = 0;

namespace {
u32 AbsDiff(u32 a, u32 b) { return a > b ? a - b : b - a; }

i32 ClampChannel(i32 c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }
}  // namespace

u32 NearestPaletteIndex(u32 r, u32 g, u32 b, const u8* palette) {
  u32 best = FirstGameColour;
  u32 bestDistance = ~0u;
  for (u32 i = FirstGameColour; i <= LastGameColour; ++i) {
    const u8* e = palette + i * 3;
    const u32 d = AbsDiff(e[0], r) + AbsDiff(e[1], g) + AbsDiff(e[2], b);
    // No distance beats zero, and the upward scan makes this the lowest exact match.
    if (d == 0) return i;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

void BuildInverseColourTable(const u8* palette, u8* table) {
  // Distance rows: rows[channel][level][entry] = |component6 - 2 x level|.
  u8 rows[3][32][256];
  for (u32 c = 0; c < 3; ++c) {
    for (u32 level = 0; level < 32; ++level) {
      for (u32 i = 0; i < 256; ++i) {
        // Component 200 gives 50, which is level 25 exactly. The largest difference is 63 - 0, so
        // a byte holds it.
        rows[c][level][i] = static_cast<u8>(AbsDiff(palette[i * 3 + c] >> 2, 2 * level));
      }
    }
  }
  for (u32 r = 0; r < 32; ++r) {
    const u8* dr = rows[0][r];
    for (u32 g = 0; g < 32; ++g) {
      const u8* dg = rows[1][g];
      for (u32 b = 0; b < 32; ++b) {
        const u8* db = rows[2][b];
        u32 best = FirstGameColour;
        u32 bestDistance = ~0u;
        for (u32 i = FirstGameColour; i <= LastGameColour; ++i) {
          const u32 d = static_cast<u32>(dr[i]) + dg[i] + db[i];
          // The strict comparison keeps the lower index on a tie; starting from ~0u, entry 10 is
          // always taken first.
          if (d < bestDistance) {
            bestDistance = d;
            best = i;
          }
        }
        table[(r << 10) | (g << 5) | b] = static_cast<u8>(best);
      }
    }
  }
}

u32 LookupInverseColour(i32 r, i32 g, i32 b) {
  if (InverseColourTable == nullptr) return 0;
  // Clamping before the shift keeps the index below 32768: -5 counts as 0 and 300 as 255, which is
  // level 31.
  const u32 index = (static_cast<u32>(ClampChannel(r) >> 3) << 10) | (static_cast<u32>(ClampChannel(g) >> 3) << 5) |
                    static_cast<u32>(ClampChannel(b) >> 3);
  return InverseColourTable[index];
}

i32 AllocInverseColourTables() {
  // Tables already present are kept, so a call after a partial failure allocates only what is
  // missing.
  if (InverseColourTable == nullptr) InverseColourTable = static_cast<u8*>(MemAlloc(InverseColourTableSize));
  if (InverseColourTable != nullptr && SavedInverseColourTable == nullptr) {
    SavedInverseColourTable = static_cast<u8*>(MemAlloc(InverseColourTableSize));
  }
  return InverseColourTable != nullptr && SavedInverseColourTable != nullptr ? 1 : 0;
}

i32 RestoreInverseColourTable() {
  if (InverseColourTable == nullptr || SavedInverseColourTable == nullptr) return 0;
  std::memcpy(InverseColourTable, SavedInverseColourTable, InverseColourTableSize);
  return 1;
}

void FreeInverseColourTables() {
  MemFree(InverseColourTable);
  MemFree(SavedInverseColourTable);
  // Null pointers make later lookups return 0 and let the tables be allocated again.
  InverseColourTable = nullptr;
  SavedInverseColourTable = nullptr;
}

void SetScalingOrigin(i32 x, i32 y) {
  ScalingOrigin.x = x;
  ScalingOrigin.y = y;
}

void SetBackgroundColourIndex(u32 index, u32 layerIndex) {
  BackgroundColourIndex = index;
  LayerBackgroundColourIndex = layerIndex;
}
