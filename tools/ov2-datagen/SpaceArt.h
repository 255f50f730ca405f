// The motifs of the data set's pictures: a pinball table under attack from space. Star
// fields, nebulae, planets, enemy ships, laser shots, explosions, and the table itself seen
// in perspective; every picture is composed from these, so the set keeps one style.
#pragma once

#include <vector>

#include "Raster.h"
#include "core/Types.h"

namespace datagen {

// Stars over a region: faint single pixels, soft mid-sized stars and a few bright ones with
// four-pointed flares. density is stars per 10000 pixels.
void PaintStarfield(Image* img, u32 seed, Box region, f32 density, f32 brightness);

struct NebulaStyle {
  Colour inner;  // colour of the dense parts
  Colour outer;  // colour of the thin wisps
  f32 scale;     // feature size in pixels
  f32 strength;  // brightness added
  f32 cover;     // 0..1, how much of the sky the clouds fill
};
// Adds glowing cloud over the whole picture, computed at half resolution and smoothed.
void PaintNebula(Image* img, u32 seed, const NebulaStyle& style);

struct PlanetStyle {
  Colour dark;
  Colour light;
  Colour atmosphere;
  f32 bands;     // > 0: a gas giant with this many bands
  f32 craters;   // 0..1, how cratered a rocky surface looks
  f32 ringTilt;  // 0: no ring; else the ring's height / width
  Colour ring;
  Point sun;     // direction of the light, screen space (x right, y down)
};
void PaintPlanet(Image* img, u32 seed, f32 cx, f32 cy, f32 r, const PlanetStyle& style);

enum class ShipKind : u32 { Crab, Dart, Saucer, Mothership };
struct ShipStyle {
  Colour hull;
  Colour trim;
  Colour engine;
};
// A ship centred at (cx, cy), `size` pixels across, pointing down the screen rotated by
// angle (radians).
void PaintShip(Image* img, ShipKind kind, f32 cx, f32 cy, f32 size, f32 angle, const ShipStyle& style);

void PaintLaser(Image* img, Point from, Point to, Colour colour, f32 width);
void PaintExplosion(Image* img, u32 seed, f32 cx, f32 cy, f32 r, Colour hot, Colour cool);
// A soft round light (lamps, engine glow, a sun).
void PaintLight(Image* img, f32 cx, f32 cy, f32 r, Colour c, f32 strength);

// The table as seen from its player's end: table space u 0..1 across, v 0..1 from the far
// end to the flippers, mapped to a quad on the screen by a homography.
struct TableView {
  Point farLeft, farRight, nearRight, nearLeft;
  f64 h[9];
};
TableView MakeTableView(Point farLeft, Point farRight, Point nearRight, Point nearLeft);
Point ProjectTable(const TableView& view, f32 u, f32 v);
// A polygon given in table space, projected.
std::vector<Point> ProjectPolygon(const TableView& view, const std::vector<Point>& uv);

struct TableStyle {
  Colour field;   // playfield base colour
  Colour field2;  // far-end tint of the playfield
  Colour rail;    // metal rails and wire guides
  Colour accent;  // inlays and lamps
  Colour accent2;
  f32 lampLevel;  // 0..1, how brightly the lamps shine
  u32 seed;
};
void PaintPinballTable(Image* img, const TableView& view, const TableStyle& style);

}  // namespace datagen
