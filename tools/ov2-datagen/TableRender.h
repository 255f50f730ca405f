// The table scene rendered through its camera: rays cast from the camera through each
// screen pixel onto the table's height field (the solids of the layout, the flippers in
// their poses), shaded with materials, soft shadows, ambient occlusion and glowing inserts,
// and the depth code of each pixel's nearest surface. The picture, the flipper, light and
// element animations and every depth file come from this one renderer.
#pragma once

#include <vector>

#include "Raster.h"
#include "TableModel.h"
#include "core/Types.h"

namespace datagen {

// The state of everything that moves or lights up.
struct SceneState {
  i32 phase[FlipperCount] = {0, 0, 0, 0};
  i32 shield[FlipperCount] = {0, 0, 0, 0};  // 0 intact, 1 damaged, 2 destroyed
  i32 lights = -1;                          // -1 off, 0..2 the chase step, 3 all lit
  f32 kickerFlash[2] = {0, 0};              // 0..1, left and right kicker
  i32 gauge[FlipperCount] = {0, 0, 0, 0};   // gauge frame 0..19 of each shield
};

// The ball-saver lamps on the floor between the lower flippers, table pixels.
inline constexpr i32 SaverLampCount = 5;
extern const Point SaverLamps[SaverLampCount];
inline constexpr f32 SaverLampRadius = 9.0f;
// The shield gauges: a bar of segments on the block tops, one per flipper.
inline constexpr i32 GaugeSegments = 10;
struct GaugePlace {
  Point from, to;  // first and last segment centres
};
extern const GaugePlace Gauges[FlipperCount];

// The static part of the scene, prepared once.
struct TableScene {
  TableLayout layout;
  SceneCamera camera;
  i32 width = 0;
  i32 height = 0;
  std::vector<f32> top;       // surface height per table pixel (z, floor included)
  std::vector<u8> shapeAt;    // 0 floor, else 1 + the index of the solid on top
  std::vector<u8> materialOf; // per solid
  std::vector<f32> shade;     // soft shadow x ambient occlusion per table pixel
  Image floorColour;          // the playfield print
  Image floorGlow;            // light of its inserts
  i32 blocksX = 0;            // blocks of 8 x 8 table pixels
  i32 blocksY = 0;
  std::vector<f32> blockTop;  // the highest surface over each block
};
inline constexpr i32 BlockShift = 3;

// Builds the height field of a layout and, when painting, its shading and floor print.
void PrepareTableScene(const TableLayout& layout, TableScene* scene, bool paint = true);

// A screen rectangle of the picture (1024x768 design pixels) rendered in a state: colours
// and, per pixel, the depth code of the surface under the pixel's centre (32768 where the
// ray finds no table).
void RenderTableRect(const TableScene& scene, const SceneState& state, i32 x, i32 y, i32 w, i32 h, Image* colour,
                     std::vector<u16>* depth);

// The surface point seen through a screen point, table coordinates; false where the ray
// finds no table.
bool TraceScreenPoint(const TableScene& scene, const SceneState& state, f32 sx, f32 sy, f32* x, f32* y, f32* z);
// The surface height at a table point in a state (flippers included).
f32 SurfaceHeight(const TableScene& scene, const SceneState& state, f32 x, f32 y);

// The screen rectangle {x0, y0, x1, y1} (x1, y1 exclusive) that a table region covers from
// its floor up to the given height.
struct ScreenBox {
  i32 x0, y0, x1, y1;
};
ScreenBox ProjectRegion(const SceneCamera& camera, Box region, f32 zTop);
// The screen point of a table point, continuous design pixels, and its camera z.
void ProjectScenePoint(const SceneCamera& camera, f32 x, f32 y, f32 z, f32* sx, f32* sy, f32* camZ);

}  // namespace datagen
