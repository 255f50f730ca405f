// Fixtures of the rolling-ball, font and text-sprite tests: a screen of any mode, asset
// files by their game names in the scratch folder, ball maps and font strips made by our
// own writers, and a reset of the state those tests touch.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "graphics/Font.h"
#include "graphics/ScreenImage.h"

namespace balltest {

using Bytes = std::vector<u8>;

// Writes an asset below the working directory (a ScratchFolder) by its game name: '\'
// separators are taken as folders.
void WriteAsset(const std::string& name, const Bytes& bytes);
void WriteAsset(const std::string& name, const u8* bytes, u32 size);

// Screen = a width x height screen of the pixel mode (scale and scaled flag set).
void SetScreen(u32 width, u32 height, u32 pixelMode);

// Frees the ball maps, sprite objects, fonts and text sprites, resets the instances, the
// loader switches and GamePalette (a grey ramp: entry i = (i, i, i)).
void ResetBallFontState();

// A SCREEN picture (a ball map) of width x height whose pixel (x, y) is value(x, y).
template <typename F>
ScreenPicture MakeMapPicture(u32 width, u32 height, F value) {
  ScreenPicture picture{};
  AllocScreenPicture(&picture, width, height);
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) picture.pixels[y * width + x] = static_cast<u8>(value(x, y));
  }
  return picture;
}
Bytes EncodeScreen(const ScreenPicture& picture);

// A font strip for a table: glyph i (in table order) is filled with colour 20 + i, except its
// top-left pixel, which is transparent (0). `height` rows.
Bytes MakeStripPixels(const FontCharacter* table, u32 height);
Bytes EncodeStrip(const FontCharacter* table, u32 height, u32 packMode);
// The colour of glyph `character` in a strip made by MakeStripPixels; 0 when not in the table.
u8 StripColour(const FontCharacter* table, u8 character);

}  // namespace balltest
