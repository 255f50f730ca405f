// The game palette: entries 0-9 and 246-255 are the display's fixed colours, entries
// 10..245 are chosen for the pictures of the data set by a variance-splitting median cut of
// their colours, refined by a few rounds of k-means, so that the 8-bit mode shows them well.
#pragma once

#include <array>
#include <vector>

#include "Raster.h"
#include "core/Types.h"

namespace datagen {

using PaletteBytes768 = std::array<u8, 768>;

struct PaletteSample {
  const Image* image;
  i32 step;  // every step-th pixel in both directions
};

// Builds the palette from the pictures; the same pictures give the same palette.
PaletteBytes768 BuildGamePalette(const std::vector<PaletteSample>& samples);

// The entry of 10..245 nearest to a colour by the sum of absolute channel differences, the
// lowest index among equals (the game's own rule for matching a colour to its palette).
u8 NearestGameColour(const PaletteBytes768& palette, u32 r, u32 g, u32 b);
u8 NearestGameColour(const PaletteBytes768& palette, Colour c);

}  // namespace datagen
