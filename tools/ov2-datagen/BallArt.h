// The ball's textures and blend table: two seamless ball maps (the steel ball's reflections
// and the fireball's flames) wrapped round the rolling ball, and the table that shades a
// texel by the sphere pixel under it.
#pragma once

#include <vector>

#include "FontArt.h"
#include "PaletteArt.h"
#include "Raster.h"
#include "core/Types.h"

namespace datagen {

inline constexpr i32 BallMapSize = 128;

// Seamless in both directions, BallMapSize square.
Image PaintBallMap(bool fireball);
// Every pixel matched to the palette (ball maps have no transparent pixels).
IndexedFrame QuantizeBallMap(const Image& map, const PaletteBytes768& palette);
// 65536 entries: [(sphere << 8) | texel] is the palette index shown for that texel over
// that sphere pixel.
std::vector<u8> BuildBallBlendTable(const PaletteBytes768& palette);

}  // namespace datagen
