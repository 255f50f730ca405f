// All the art of the data set, painted once in memory: the pictures, the menu pictures,
// the font and prompt artwork, the ball maps, and the palette chosen for all of them.
#pragma once

#include <vector>

#include "BallArt.h"
#include "FoeArt.h"
#include "FontArt.h"
#include "PaletteArt.h"
#include "Pictures.h"
#include "Raster.h"
#include "TableArt.h"
#include "UiArt.h"

namespace datagen {

struct NamedPicture {
  const char* name;  // "RES\TGA\..."
  Image image;
};

struct ArtSet {
  std::vector<NamedPicture> pictures;  // the full-screen JPEG pictures
  std::vector<J24Art> ui;              // the ".J24" menu pictures
  std::vector<GlyphStripArt> fonts;    // in the order of FontDesigns()
  std::vector<GlyphStripArt> prompt;   // the title prompt's frames
  Image ballMap;
  Image fireballMap;
  TableArt table;                      // the table scene (empty when its layout does not read)
  std::vector<FoeSprite> foes;        // the enemy sprites, each with its own palette
  PaletteBytes768 palette;
};

// The names of the full-screen pictures, in the order ArtSet::pictures holds them.
const std::vector<const char*>& PictureNames();

// Paints everything and builds the palette from it.
void PaintArtSet(ArtSet* art);

}  // namespace datagen
