// The enemy art of the data set: the 57 sprite files the enemies load (ships at forty
// distances, bosses, shots at a hundred distances, explosions, flashes, trails, orbs and the
// bonus capsules), each with a palette of its own.
#pragma once

#include <string>
#include <vector>

#include "FontArt.h"
#include "PaletteArt.h"
#include "Raster.h"
#include "core/Types.h"

namespace datagen {

struct FoeSprite {
  std::string name;  // "RES\ANIM\..."
  std::vector<IndexedFrame> frames;
  PaletteBytes768 palette;  // entries 10..245 used, 10 the darkest (the edge colour)
  Image sample;             // some of its colours, for the game palette
};

// The files in the order of the game's enemy sprite table, with the frames of one row of
// their layout (a distance row, or a review sheet's row for the one-row animations).
struct FoeSpriteLayout {
  const char* name;
  i32 columns;
};
const std::vector<FoeSpriteLayout>& FoeSpriteLayouts();
// Paints every file (in parallel; the result does not depend on the threads).
std::vector<FoeSprite> PaintFoeSprites();

// The layout of the files, as the game reads them.
inline constexpr i32 UnitDistanceRows = 40;
inline constexpr i32 ShotDistanceFrames = 100;

}  // namespace datagen
