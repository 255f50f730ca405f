#include "FoeModels.h"

#include <algorithm>
#include <cmath>

namespace datagen {
namespace {

// The camera looks up the table and down onto it, 50 degrees below the horizon.
constexpr f32 ViewElevation = 0.8727f;
const Vec3 Forward{0.0f, std::cos(ViewElevation), -std::sin(ViewElevation)};
const Vec3 Right{1.0f, 0.0f, 0.0f};
const Vec3 Up{0.0f, std::sin(ViewElevation), std::cos(ViewElevation)};

// The lights of the table scene: a warm key light from the upper left in front, a cool
// fill from the right, and a rim of space light from behind.
const Vec3 KeyLight = Normalised({-0.45f, -0.35f, 0.82f});
const Vec3 FillLight = Normalised({0.75f, 0.15f, 0.3f});
const Vec3 RimLight = Normalised({0.0f, 1.0f, 0.25f});
constexpr Colour KeyColour{1.05f, 1.0f, 0.92f};
constexpr Colour FillColour{0.22f, 0.28f, 0.42f};
constexpr Colour RimColour{0.35f, 0.55f, 0.75f};
constexpr f32 Ambient = 0.16f;

// The view mapping of table points used by the game for every sprite it places.
f32 ViewY(f32 tableY) { return (tableY - 31.0f) * (-566.636f - 3034.822f) / (1961.0f - 31.0f) + 3034.822f; }
f32 TableYOfView(f32 v) { return 31.0f + (v - 3034.822f) * (1961.0f - 31.0f) / (-566.636f - 3034.822f); }

Vec3 RotateZ(Vec3 v, f32 a) {
  f32 c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
Vec3 RotateX(Vec3 v, f32 a) {
  f32 c = std::cos(a), s = std::sin(a);
  return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}
Vec3 RotateY(Vec3 v, f32 a) {
  f32 c = std::cos(a), s = std::sin(a);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

struct PreparedPart {
  const Part* part;
  Vec3 inv[3];  // axis / |axis|^2: local coordinate u_i = (p - centre) . inv[i]
  f32 x0, y0, x1, y1;
};

}  // namespace

Vec3 Normalised(Vec3 v) {
  f32 l = std::sqrt(Dot(v, v));
  return l > 1e-12f ? v * (1.0f / l) : Vec3{0, 0, 1};
}

Part Blob(Vec3 centre, Vec3 radii, Colour albedo, f32 shine, f32 yaw, f32 pitch, f32 roll, Colour glow) {
  Part p{centre, {{radii.x, 0, 0}, {0, radii.y, 0}, {0, 0, radii.z}}, albedo, shine, glow};
  for (Vec3& a : p.axis) a = RotateZ(RotateX(RotateY(a, roll), pitch), yaw);
  return p;
}

Part MirrorX(const Part& p) {
  Part m = p;
  m.centre.x = -m.centre.x;
  for (Vec3& a : m.axis) a.x = -a.x;
  return m;
}

Part Moved(const Part& p, Vec3 d) {
  Part m = p;
  m.centre = m.centre + d;
  return m;
}

Part Turned(const Part& p, Vec3 pivot, f32 yaw) {
  Part m = p;
  m.centre = pivot + RotateZ(p.centre - pivot, yaw);
  for (Vec3& a : m.axis) a = RotateZ(a, yaw);
  return m;
}

Model Rotated(const Model& m, f32 yaw, f32 pitch, f32 roll) {
  Model out = m;
  for (Part& p : out.parts) {
    p.centre = RotateZ(RotateX(RotateY(p.centre, roll), pitch), yaw);
    for (Vec3& a : p.axis) a = RotateZ(RotateX(RotateY(a, roll), pitch), yaw);
  }
  return out;
}

Cel::Cel(i32 w, i32 h) : colour(w, h), alpha(static_cast<size_t>(w) * h, 0.0f) {}

Point ProjectModelPoint(const ModelView& view, Vec3 p) {
  Vec3 d = p - view.look;
  return {static_cast<f32>(view.width) * 0.5f + Dot(d, Right) * view.scale,
          static_cast<f32>(view.height) * 0.5f - Dot(d, Up) * view.scale};
}

Cel RenderModel(const Model& model, const ModelView& view) {
  Cel cel(view.width, view.height);
  std::vector<PreparedPart> parts;
  parts.reserve(model.parts.size());
  for (const Part& p : model.parts) {
    PreparedPart q{&p, {}, 0, 0, 0, 0};
    f32 reach = 0;
    for (i32 i = 0; i < 3; ++i) {
      f32 l2 = std::max(Dot(p.axis[i], p.axis[i]), 1e-8f);
      q.inv[i] = p.axis[i] * (1.0f / l2);
      reach += std::sqrt(l2);
    }
    reach = std::min(reach, std::sqrt(Dot(p.axis[0], p.axis[0]) + Dot(p.axis[1], p.axis[1]) + Dot(p.axis[2], p.axis[2])));
    Point c = ProjectModelPoint(view, p.centre);
    f32 r = reach * view.scale + 1.0f;
    q.x0 = c.x - r;
    q.x1 = c.x + r;
    q.y0 = c.y - r;
    q.y1 = c.y + r;
    parts.push_back(q);
  }
  Image glow(view.width, view.height);
  bool anyGlow = false;
  const Vec3 toViewer = Forward * -1.0f;
  for (i32 py = 0; py < view.height; ++py) {
    for (i32 px = 0; px < view.width; ++px) {
      f32 sx = static_cast<f32>(px) + 0.5f;
      f32 sy = static_cast<f32>(py) + 0.5f;
      Vec3 origin = view.look + Right * ((sx - static_cast<f32>(view.width) * 0.5f) / view.scale) +
                    Up * ((static_cast<f32>(view.height) * 0.5f - sy) / view.scale) - Forward * 10000.0f;
      f32 bestT = 1e30f;
      const PreparedPart* hit = nullptr;
      Vec3 hitLocal{0, 0, 0};
      for (const PreparedPart& q : parts) {
        if (sx < q.x0 || sx > q.x1 || sy < q.y0 || sy > q.y1) continue;
        Vec3 o = origin - q.part->centre;
        Vec3 lo{Dot(o, q.inv[0]), Dot(o, q.inv[1]), Dot(o, q.inv[2])};
        Vec3 ld{Dot(Forward, q.inv[0]), Dot(Forward, q.inv[1]), Dot(Forward, q.inv[2])};
        f32 a = Dot(ld, ld);
        f32 b = Dot(lo, ld);
        f32 c = Dot(lo, lo) - 1.0f;
        f32 disc = b * b - a * c;
        if (disc < 0 || a <= 0) continue;
        f32 t = (-b - std::sqrt(disc)) / a;
        if (t <= 0 || t >= bestT) continue;
        bestT = t;
        hit = &q;
        hitLocal = lo + ld * t;
      }
      if (hit == nullptr) continue;
      const Part& p = *hit->part;
      Vec3 n = Normalised(hit->inv[0] * hitLocal.x + hit->inv[1] * hitLocal.y + hit->inv[2] * hitLocal.z);
      f32 key = std::max(0.0f, Dot(n, KeyLight));
      f32 fill = std::max(0.0f, Dot(n, FillLight));
      f32 facing = std::max(0.0f, Dot(n, toViewer));
      f32 rim = std::pow(1.0f - facing, 2.2f) * std::max(0.0f, Dot(n, RimLight) + 0.35f);
      Vec3 half = Normalised(KeyLight + toViewer);
      f32 specular = p.shine * std::pow(std::max(0.0f, Dot(n, half)), 6.0f + 70.0f * p.shine);
      Colour lit = p.albedo * (Ambient + key) * KeyColour + p.albedo * FillColour * (fill * 1.6f) + RimColour * rim +
                   Colour{1, 1, 1} * (specular * 0.85f);
      lit = lit + p.glow;
      cel.colour.At(px, py) = lit;
      cel.A(px, py) = 1.0f;
      if (p.glow.r + p.glow.g + p.glow.b > 0.0f) {
        glow.At(px, py) = p.glow;
        anyGlow = true;
      }
    }
  }
  if (anyGlow) {
    BlurImage(&glow, std::max(1, view.width / 36));
    for (i32 y = 0; y < view.height; ++y) {
      for (i32 x = 0; x < view.width; ++x) {
        Colour h = glow.At(x, y) * 0.9f;
        cel.colour.At(x, y) = cel.colour.At(x, y) + h;
        cel.A(x, y) = std::max(cel.A(x, y), Clamp01(Luma(h) * 2.0f));
      }
    }
  }
  return cel;
}

namespace {

void Touch(Cel* cel, i32 x0, i32 y0, i32 x1, i32 y1, const auto& fn) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, cel->width() - 1);
  y1 = std::min(y1, cel->height() - 1);
  for (i32 y = y0; y <= y1; ++y) {
    for (i32 x = x0; x <= x1; ++x) fn(x, y);
  }
}

}  // namespace

void AddSpark(Cel* cel, f32 cx, f32 cy, f32 sigma, Colour c) {
  sigma = std::max(sigma, 0.35f);
  i32 r = static_cast<i32>(std::ceil(sigma * 3.0f));
  f32 k = 1.0f / (2.0f * sigma * sigma);
  Touch(cel, static_cast<i32>(cx) - r, static_cast<i32>(cy) - r, static_cast<i32>(cx) + r, static_cast<i32>(cy) + r,
        [&](i32 x, i32 y) {
          f32 dx = static_cast<f32>(x) + 0.5f - cx;
          f32 dy = static_cast<f32>(y) + 0.5f - cy;
          f32 w = std::exp(-(dx * dx + dy * dy) * k);
          Colour add = c * w;
          cel->colour.At(x, y) = cel->colour.At(x, y) + add;
          f32& a = cel->A(x, y);
          a = Clamp01(a + Luma(add) * 1.8f);
        });
}

void AddStreak(Cel* cel, Point a, Point b, f32 width, Colour c) {
  f32 len = Length(b.x - a.x, b.y - a.y);
  i32 steps = std::max(2, static_cast<i32>(len / std::max(0.5f, width * 0.5f)));
  for (i32 i = 0; i <= steps; ++i) {
    f32 t = static_cast<f32>(i) / static_cast<f32>(steps);
    AddSpark(cel, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, width, c * ((0.4f + 0.6f * t) / static_cast<f32>(steps) * 3.0f));
  }
}

void AddSmoke(Cel* cel, f32 cx, f32 cy, f32 sigma, Colour c, f32 opacity) {
  sigma = std::max(sigma, 0.35f);
  i32 r = static_cast<i32>(std::ceil(sigma * 2.5f));
  f32 k = 1.0f / (2.0f * sigma * sigma);
  Touch(cel, static_cast<i32>(cx) - r, static_cast<i32>(cy) - r, static_cast<i32>(cx) + r, static_cast<i32>(cy) + r,
        [&](i32 x, i32 y) {
          f32 dx = static_cast<f32>(x) + 0.5f - cx;
          f32 dy = static_cast<f32>(y) + 0.5f - cy;
          f32 w = opacity * std::exp(-(dx * dx + dy * dy) * k);
          cel->colour.At(x, y) = Mix(cel->colour.At(x, y), c, w);
          f32& a = cel->A(x, y);
          a = a + w * (1.0f - a);
        });
}

void AddMaskLight(Cel* cel, const Mask& m, Colour c, f32 strength) {
  Touch(cel, m.x, m.y, m.x + m.width - 1, m.y + m.height - 1, [&](i32 x, i32 y) {
    Colour add = c * (m.At(x, y) * strength);
    cel->colour.At(x, y) = cel->colour.At(x, y) + add;
    f32& a = cel->A(x, y);
    a = Clamp01(a + Luma(add) * 1.8f);
  });
}

void PaintMaskOver(Cel* cel, const Mask& m, Colour c, f32 opacity) {
  Touch(cel, m.x, m.y, m.x + m.width - 1, m.y + m.height - 1, [&](i32 x, i32 y) {
    f32 w = m.At(x, y) * opacity;
    cel->colour.At(x, y) = Mix(cel->colour.At(x, y), c, w);
    f32& a = cel->A(x, y);
    a = a + w * (1.0f - a);
  });
}

Cel ResizeCel(const Cel& cel, i32 w, i32 h) {
  Cel out;
  out.colour = Resize(cel.colour, w, h);
  Image a(cel.width(), cel.height());
  for (size_t i = 0; i < cel.alpha.size(); ++i) a.pixels[i] = {cel.alpha[i], 0, 0};
  Image b = Resize(a, w, h);
  out.alpha.resize(b.pixels.size());
  for (size_t i = 0; i < b.pixels.size(); ++i) out.alpha[i] = b.pixels[i].r;
  return out;
}

f32 TableDepthScale(f32 tableY) {
  // A pinhole camera above the near end of the table: the size falls with the view-space
  // depth, from about 0.66 at the flippers to 0.38 at the far end.
  constexpr f32 DepthOffset = 5453.0f;
  constexpr f32 Focal = 3225.0f;
  return Focal / (ViewY(tableY) + DepthOffset);
}

f32 DistanceRowTableY(i32 row, i32 rows) {
  if (rows < 2) return TableYOfView(1384.0f);
  f32 q = static_cast<f32>(rows - 1 - row) + 0.5f;
  return TableYOfView(156.172f + q * (2612.782f - 156.172f) / static_cast<f32>(rows - 1));
}

f32 ShotFrameTableY(i32 frame) {
  f32 f = static_cast<f32>(99 - frame) + 0.5f;
  return TableYOfView(-573.885f + f * (2947.448f + 573.885f) / 99.0f);
}

}  // namespace datagen
