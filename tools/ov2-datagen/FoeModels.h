// The drawing kit of the enemy art: small 3-D models made of lit ellipsoids, ray-cast
// through an orthographic camera that looks down the table from the player's end, and soft
// particles for explosions, flashes and trails. Everything is painted as a cel (colour over
// black with coverage), then sized for its distance and matched to a palette.
#pragma once

#include <vector>

#include "Raster.h"
#include "core/Types.h"

namespace datagen {

struct Vec3 {
  f32 x, y, z;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }
inline f32 Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalised(Vec3 v);

// One ellipsoid of a model: centre and three orthogonal half axes, in table pixels
// (x right, y up the table, z up from the table).
struct Part {
  Vec3 centre;
  Vec3 axis[3];
  Colour albedo;
  f32 shine;   // 0 matt .. 1 polished
  Colour glow;  // light of its own, added unlit and spread as a halo
};
// An ellipsoid of radii (rx, ry, rz) turned by yaw (about z, counter-clockwise seen from
// above), then pitch (about x) and roll (about y), applied in the order roll, pitch, yaw.
Part Blob(Vec3 centre, Vec3 radii, Colour albedo, f32 shine = 0.5f, f32 yaw = 0, f32 pitch = 0, f32 roll = 0,
          Colour glow = {0, 0, 0});
// The same part mirrored left to right.
Part MirrorX(const Part& p);
// A part moved, or turned about a point by yaw (about z).
Part Moved(const Part& p, Vec3 d);
Part Turned(const Part& p, Vec3 pivot, f32 yaw);

struct Model {
  std::vector<Part> parts;
  void Add(const Part& p) { parts.push_back(p); }
  // The part and its mirror image.
  void AddPair(const Part& p) {
    parts.push_back(p);
    parts.push_back(MirrorX(p));
  }
};

// A whole model turned about its origin (roll, then pitch, then yaw, as Blob).
Model Rotated(const Model& m, f32 yaw, f32 pitch, f32 roll);

// A picture with coverage: colour already composited over black, alpha 0..1.
struct Cel {
  Image colour;
  std::vector<f32> alpha;
  Cel() = default;
  Cel(i32 w, i32 h);
  i32 width() const { return colour.width; }
  i32 height() const { return colour.height; }
  f32& A(i32 x, i32 y) { return alpha[static_cast<size_t>(y) * colour.width + x]; }
};

// The camera of a render: the model point `look` lands on the cel's centre, `scale` cel
// pixels per table pixel.
struct ModelView {
  i32 width;
  i32 height;
  f32 scale;
  Vec3 look;
};
Cel RenderModel(const Model& model, const ModelView& view);
// Where a model point lands on the cel.
Point ProjectModelPoint(const ModelView& view, Vec3 p);

// Soft particles painted onto a cel: light adds, smoke covers.
void AddSpark(Cel* cel, f32 x, f32 y, f32 sigma, Colour c);
void AddStreak(Cel* cel, Point a, Point b, f32 width, Colour c);
void AddSmoke(Cel* cel, f32 x, f32 y, f32 sigma, Colour c, f32 opacity);
// Light of a mask added onto a cel, with coverage where it is bright.
void AddMaskLight(Cel* cel, const Mask& m, Colour c, f32 strength);
void PaintMaskOver(Cel* cel, const Mask& m, Colour c, f32 opacity = 1.0f);

// Resampled to w x h (area-averaged), colour and coverage alike.
Cel ResizeCel(const Cel& cel, i32 w, i32 h);

// The perspective of the table camera: screen pixels of the 1024-wide design screen per
// table pixel for a thing standing at table y. Every size of the enemy art comes from here.
f32 TableDepthScale(f32 tableY);
// The table y whose view-space depth the game maps to row `row` of `rows` distance rows
// (the rule units and effects pick their row by), at the row's middle.
f32 DistanceRowTableY(i32 row, i32 rows);
// The table y of frame k of a shot's 100-step distance scale.
f32 ShotFrameTableY(i32 frame);

}  // namespace datagen
