// The table scene's model: the layout source read into solid shapes (walls, lanes, posts,
// kickers, bumpers, the deck) with their surface kinds and materials, the four flippers at
// every phase, the camera of the pre-rendered picture, and the surface map the ball's
// physics reads, made from the same shapes as the picture.
//
// Units: x and y are table pixels (y grows toward the player); heights are in the units of
// the game's view mapping (its z argument), with the floor at FloorZ so that a resting
// ball's centre lies at height 0.
#pragma once

#include <string>
#include <vector>

#include "Raster.h"
#include "core/Types.h"
#include "graphics/DepthMap.h"

namespace datagen {

inline constexpr f32 BallRadius = 13.0f;
// The ball's radius in view units: one table pixel is about 1.8646 view units.
inline constexpr f32 BallViewRadius = BallRadius * 1.864571f;
// The floor lies a little more than a ball radius below the ball's centre height, so no
// floor pixel under a resting ball's sprite is nearer than the ball.
inline constexpr f32 FloorZ = -25.5f;
// Kind 15 walls outside the impact rows read as this plain wall kind.
inline constexpr i32 ImpactFallbackKind = 45;
inline constexpr i32 ImpactRowFirst = 1660;
inline constexpr i32 ImpactRowEnd = 1680;

enum class ShapeType : u32 { Outline, Poly, Circle, Rail };

struct TableShape {
  ShapeType type;
  i32 kind;
  std::string material;
  f32 height;  // top above the floor
  f32 bevel;   // rounded edge width (rails: the half width)
  std::vector<Point> points;
  f32 cx, cy, r;  // circles
  Box bounds;     // the solid's extent (the outline: the whole table)
};

struct FloorMark {
  i32 kind;
  Box box;
};

struct TableLayout {
  i32 width = 0;
  i32 height = 0;
  std::vector<TableShape> shapes;
  std::vector<FloorMark> floors;
};

// Reads the layout text; 1, or 0 with a message naming the line.
i32 ParseTableLayout(const std::string& text, TableLayout* layout, std::string* error);
i32 LoadTableLayout(const std::string& path, TableLayout* layout, std::string* error);
// The layout source of the data set, data/table/layout.txt of the source tree.
std::string TableLayoutPath();

// Signed distance from a point to the solid (negative inside).
f32 ShapeDistance(const TableShape& shape, f32 x, f32 y);

// The four flippers: 0 lower left, 1 lower right, 2 upper left, 3 upper right.
inline constexpr i32 FlipperCount = 4;
inline constexpr i32 FlipperPhaseCount = 30;
inline constexpr i32 FlipperKeyFrames = 8;
inline constexpr i32 FlipperKeyPhases[FlipperKeyFrames] = {0, 5, 11, 17, 22, 26, 28, 29};
inline constexpr f32 FlipperHeight = 30.0f;
inline constexpr f32 ShieldReach = 5.0f;  // the shield's halo beyond the body, table pixels
inline constexpr u8 FlipperBodyKind = 11;
inline constexpr u8 FlipperShieldKind = 28;

struct FlipperBox {
  i32 x, y, w, h;
};
struct FlipperPlace {
  Point pivot;
  FlipperBox box;
  bool left;
};
extern const FlipperPlace TableFlippers[FlipperCount];
// The fixed tip paths of the lower flippers, phases 0..29.
extern const i32 LowerTipPath[2][FlipperPhaseCount][2];

// One flipper at one phase: a tapered bar from the pivot's round end to the tip's.
struct FlipperPose {
  Point pivot;
  Point tipCentre;
  Point tip;  // the far end of the bar
  f32 pivotRadius;
  f32 tipRadius;
};
FlipperPose FlipperAt(i32 flipper, i32 phase);
f32 FlipperDistance(const FlipperPose& pose, f32 x, f32 y);
// The surface mask frame of a flipper at a phase: box-sized, 11 on the body grown by the
// ball radius, 28 on the shield's halo round it, 0 elsewhere.
std::vector<u8> FlipperMaskFrame(i32 flipper, i32 phase);

// The ball centre's configuration space: every solid grown by the ball radius, with the
// kind of the nearest solid, and the floor marks over the free cells.
std::vector<u8> BuildSurfaceMap(const TableLayout& layout);
// The kind a solid writes into the map at row y.
i32 MapKindOf(const TableShape& shape, i32 y);

// The game's view mapping of a table point.
void TableToView(f32 x, f32 y, f32 z, f32 out[3]);
// Its inverse for a point of view space.
void ViewToTable(const f32 view[3], f32* x, f32* y, f32* z);

// The camera of the picture: on the table's centre line behind its player end, looking
// down the table; +x right and +y up on the screen.
struct SceneCamera {
  f32 eye[3];      // view space
  f32 right[3];    // camera axes in view space
  f32 up[3];
  f32 back[3];     // the camera looks along -back
  f32 focal;       // pixels
  f32 cx, cy;
  f32 nearDepth;   // camera z of depth code 16384
  f32 farDepth;    // camera z of depth code 0
};
SceneCamera MakeSceneCamera();
TableCamera ToTableCamera(const SceneCamera& camera);
// The depth code of a camera z (clamped to 0..16384).
u16 DepthCodeOf(const SceneCamera& camera, f32 camZ);

// Runs fn(row) for rows 0..count-1 on a few threads.
void ParallelRows(i32 count, const std::function<void(i32)>& fn);

}  // namespace datagen
