#include "TableRender.h"

#include <algorithm>
#include <cmath>

#include "Noise.h"
#include "SeededRandom.h"
#include "SpaceArt.h"
#include "TextArt.h"

namespace datagen {

const Point SaverLamps[SaverLampCount] = {{452, 2016}, {482, 2022}, {512, 2025}, {542, 2022}, {572, 2016}};
const GaugePlace Gauges[FlipperCount] = {
    {{345, 2034}, {345, 1954}},
    {{679, 2034}, {679, 1954}},
    {{150, 1806}, {150, 1716}},
    {{874, 1806}, {874, 1716}},
};

namespace {

constexpr f32 Pi = 3.14159265f;
constexpr f32 ViewPerPixel = 1.864571f;
constexpr f32 SlabDepth = 40.0f;   // the cabinet's front under the floor
constexpr f32 TopLimit = 110.0f;   // above every solid

enum Material : u8 { MatFloor, MatWood, MatDeck, MatRubber, MatBumper, MatPlastic, MatChrome, MatKicker, MatFlipper };

u8 MaterialByName(const std::string& n) {
  if (n == "wood") return MatWood;
  if (n == "deck") return MatDeck;
  if (n == "rubber") return MatRubber;
  if (n == "bumper") return MatBumper;
  if (n == "plastic") return MatPlastic;
  if (n == "chrome") return MatChrome;
  if (n == "kicker") return MatKicker;
  return MatPlastic;
}

// The light: from above, a little from the player's left.
struct Vec {
  f32 x, y, z;
};
Vec Normalize(Vec v) {
  f32 l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}
f32 Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
const Vec KeyLight = Normalize({-0.38f, -0.22f, 0.9f});

// Height of a solid's profile at inside depth e (table pixels).
f32 Profile(const TableShape& s, f32 e) {
  if (s.type == ShapeType::Rail) {
    f32 k = Clamp01(e / std::max(s.bevel, 0.5f));
    return s.height * (0.82f + 0.18f * std::sqrt(std::max(0.0f, 1.0f - (1.0f - k) * (1.0f - k))));
  }
  if (s.bevel <= 0.0f || e >= s.bevel) return s.height;
  f32 k = e / s.bevel;
  return s.height * (0.72f + 0.28f * std::sqrt(std::max(0.0f, 1.0f - (1.0f - k) * (1.0f - k))));
}

f32 FlipperProfile(f32 e) {
  if (e <= 0.0f) return 0.0f;
  f32 k = Clamp01(e / 3.5f);
  return FlipperHeight * (0.55f + 0.45f * std::sqrt(1.0f - (1.0f - k) * (1.0f - k)));
}

struct PoseSet {
  FlipperPose pose[FlipperCount];
  Box reach[FlipperCount];
};

PoseSet PosesOf(const SceneState& st) {
  PoseSet p{};
  for (i32 f = 0; f < FlipperCount; ++f) {
    p.pose[f] = FlipperAt(f, st.phase[f]);
    const FlipperPose& q = p.pose[f];
    p.reach[f] = {std::min(q.pivot.x, q.tip.x) - 14, std::min(q.pivot.y, q.tip.y) - 14, std::max(q.pivot.x, q.tip.x) + 14,
                  std::max(q.pivot.y, q.tip.y) + 14};
  }
  return p;
}

f32 StaticHeight(const TableScene& s, f32 x, f32 y) {
  f32 fx = x - 0.5f;
  f32 fy = y - 0.5f;
  i32 x0 = static_cast<i32>(std::floor(fx));
  i32 y0 = static_cast<i32>(std::floor(fy));
  f32 tx = fx - static_cast<f32>(x0);
  f32 ty = fy - static_cast<f32>(y0);
  auto at = [&](i32 xx, i32 yy) {
    xx = std::clamp(xx, 0, s.width - 1);
    yy = std::clamp(yy, 0, s.height - 1);
    return s.top[static_cast<size_t>(yy) * s.width + xx];
  };
  f32 a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
  f32 b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
  return a + (b - a) * ty;
}

// Which flipper (or -1) stands at a point, and its height there.
f32 FlipperHeightAt(const SceneState& st, const PoseSet& poses, f32 x, f32 y, i32* which) {
  f32 best = -1e9f;
  *which = -1;
  for (i32 f = 0; f < FlipperCount; ++f) {
    const Box& r = poses.reach[f];
    if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1) continue;
    const FlipperPose& q = poses.pose[f];
    f32 d = FlipperDistance(q, x, y);
    if (st.shield[f] == 2) {
      // A destroyed flipper leaves a low stump round its pivot.
      d = Length(x - q.pivot.x, y - q.pivot.y) - 9.0f;
      if (d < 0.0f) {
        f32 h = FloorZ + 9.0f * Clamp01(-d / 3.0f);
        if (h > best) {
          best = h;
          *which = f;
        }
      }
      continue;
    }
    if (d < 0.0f) {
      f32 h = FloorZ + FlipperProfile(-d);
      if (h > best) {
        best = h;
        *which = f;
      }
    }
  }
  return best;
}

f32 HeightAt(const TableScene& s, const SceneState& st, const PoseSet& poses, f32 x, f32 y) {
  if (x < 0.0f || y < 0.0f || x >= static_cast<f32>(s.width) || y >= static_cast<f32>(s.height)) return -1e9f;
  i32 w = -1;
  return std::max(StaticHeight(s, x, y), FlipperHeightAt(st, poses, x, y, &w));
}

struct Ray {
  f32 ox, oy, oz;  // table space
  f32 dx, dy, dz;
};

Ray ScreenRay(const SceneCamera& c, f32 sx, f32 sy) {
  f32 ux = (sx - c.cx) / c.focal;
  f32 uy = (c.cy - sy) / c.focal;
  f32 v[3];
  for (i32 i = 0; i < 3; ++i) v[i] = c.right[i] * ux + c.up[i] * uy - c.back[i];
  Ray r{};
  ViewToTable(c.eye, &r.ox, &r.oy, &r.oz);
  r.dx = v[0] * (933.0f - 24.0f) / (788.68f + 906.215f);
  r.dy = v[1] * (1961.0f - 31.0f) / (-566.636f - 3034.822f);
  r.dz = v[2];
  return r;
}

bool March(const TableScene& s, const SceneState& st, const PoseSet& poses, const Ray& r, f32* hx, f32* hy, f32* hz) {
  if (r.dz >= 0.0f) return false;
  f32 zTop = FloorZ + TopLimit;
  f32 zBottom = FloorZ - SlabDepth;
  f32 t0 = (zTop - r.oz) / r.dz;
  f32 t1 = (zBottom - r.oz) / r.dz;
  // Clip to the table's extent.
  auto clip = [&](f32 o, f32 d, f32 lo, f32 hi) {
    if (std::fabs(d) < 1e-9f) return o >= lo && o <= hi;
    f32 a = (lo - o) / d;
    f32 b = (hi - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  if (!clip(r.ox, r.dx, -1.0f, static_cast<f32>(s.width) + 1.0f)) return false;
  if (!clip(r.oy, r.dy, -1.0f, static_cast<f32>(s.height) + 1.0f)) return false;
  f32 horiz = Length(r.dx, r.dy);
  f32 dt = 0.45f / std::max(horiz, 1e-6f);
  f32 prev = t0;
  const f32 nudge = 0.02f / std::max(horiz, 1e-6f);
  for (f32 t = t0;; t += dt) {
    f32 tt = std::min(t, t1);
    // Skip blocks the ray passes above: it only descends, so its lowest point over a
    // block is where it leaves it.
    {
      f32 x = r.ox + r.dx * tt;
      f32 y = r.oy + r.dy * tt;
      i32 bx = static_cast<i32>(std::floor(x)) >> BlockShift;
      i32 by = static_cast<i32>(std::floor(y)) >> BlockShift;
      if (x >= 0.0f && y >= 0.0f && bx < s.blocksX && by < s.blocksY) {
        f32 top = s.blockTop[static_cast<size_t>(by) * s.blocksX + bx];
        f32 bx0 = static_cast<f32>(bx << BlockShift);
        f32 by0 = static_cast<f32>(by << BlockShift);
        f32 size = static_cast<f32>(1 << BlockShift);
        f32 tx = r.dx > 0.0f ? (bx0 + size - r.ox) / r.dx : (r.dx < 0.0f ? (bx0 - r.ox) / r.dx : 1e30f);
        f32 ty = r.dy > 0.0f ? (by0 + size - r.oy) / r.dy : (r.dy < 0.0f ? (by0 - r.oy) / r.dy : 1e30f);
        f32 te = std::min(std::min(tx, ty), t1);
        if (r.oz + r.dz * te > top + 0.01f && te > tt) {
          if (te >= t1) break;
          prev = te;
          t = te + nudge - dt;
          continue;
        }
      }
    }
    f32 x = r.ox + r.dx * tt;
    f32 y = r.oy + r.dy * tt;
    f32 z = r.oz + r.dz * tt;
    f32 h = HeightAt(s, st, poses, x, y);
    if (h > -1e8f && z <= h) {
      f32 a = prev;
      f32 b = tt;
      for (i32 i = 0; i < 8; ++i) {
        f32 m = 0.5f * (a + b);
        f32 mx = r.ox + r.dx * m;
        f32 my = r.oy + r.dy * m;
        f32 mz = r.oz + r.dz * m;
        if (mz <= HeightAt(s, st, poses, mx, my)) {
          b = m;
        } else {
          a = m;
        }
      }
      *hx = r.ox + r.dx * b;
      *hy = r.oy + r.dy * b;
      *hz = r.oz + r.dz * b;
      return true;
    }
    prev = tt;
    if (tt >= t1) break;
  }
  return false;
}

// A reflection of the room: a dark ceiling with bright lamp strips, a lit horizon.
Colour Environment(Vec d) {
  f32 up = Clamp01(d.z * 0.5f + 0.5f);
  Colour c = Mix(Hex(0x1A2234), Hex(0x8A9AB8), SmoothStep(0.3f, 0.75f, up));
  f32 strip = std::pow(Clamp01(std::cos(d.x * 9.0f) * 0.5f + 0.5f), 18.0f) * SmoothStep(0.55f, 0.8f, up);
  c = c + Hex(0xFFFFFF) * (strip * 0.8f);
  c = c + Hex(0xFF8A40) * (0.25f * std::pow(Clamp01(1.0f - std::fabs(d.z)), 6.0f));
  return c;
}

struct Surface {
  Colour albedo;
  Colour glow;
  f32 specular;   // specular strength
  f32 shine;  // exponent
  f32 mirror; // environment reflection share
};

Surface MaterialSurface(u8 mat, const TableShape* shape, f32 x, f32 y, f32 z, Vec n) {
  Surface o{Hex(0x808080), {0, 0, 0}, 0.2f, 20.0f, 0.0f};
  f32 rel = z - FloorZ;
  switch (mat) {
    case MatWood: {
      f32 grain = FractalNoise(x * 0.02f, y * 0.35f, 611u, 3);
      o.albedo = Mix(Hex(0x2A0E08), Hex(0x5A2414), grain);
      o.specular = 0.5f;
      o.shine = 40.0f;
      // A chrome strip along the top.
      if (n.z > 0.9f && rel > shape->height - 0.5f) {
        o.albedo = Hex(0x9098A8);
        o.mirror = 0.6f;
      }
      break;
    }
    case MatDeck: {
      f32 panel = (std::fmod(x, 64.0f) < 1.5f || std::fmod(y + 8.0f, 40.0f) < 1.5f) ? 0.55f : 1.0f;
      f32 n2 = FractalNoise(x * 0.05f, y * 0.05f, 612u, 3);
      o.albedo = Mix(Hex(0x2C3240), Hex(0x485064), n2) * panel;
      o.specular = 0.6f;
      o.shine = 30.0f;
      o.mirror = 0.12f;
      // Windows along the deck's front and hangar lights.
      if (n.z < 0.5f && rel > 20.0f && rel < 70.0f) {
        f32 w = std::fmod(x, 32.0f);
        if (w > 8.0f && w < 22.0f && rel > 34.0f && rel < 52.0f) o.glow = Mix(Hex(0x40D8FF), Hex(0xFFE090), LatticeValue(static_cast<i32>(x / 32.0f), 3, 77u)) * 0.9f;
      }
      if (n.z > 0.9f && std::fabs(x - 512.0f) < 150.0f && y > 30.0f && y < 80.0f) {
        f32 slot = std::fabs(y - 55.0f) < 4.0f ? 1.0f : 0.0f;
        o.glow = o.glow + Hex(0xFF6A20) * slot;
      }
      break;
    }
    case MatRubber:
      o.albedo = Hex(0x121214);
      o.specular = 0.35f;
      o.shine = 12.0f;
      if (shape != nullptr && shape->type == ShapeType::Circle) o.albedo = rel > shape->height - 4.0f ? Hex(0xE04818) : Hex(0x101012);
      break;
    case MatBumper: {
      f32 d = Length(x - shape->cx, y - shape->cy) / shape->r;
      if (d < 0.62f) {
        // The cap: a red dome with a white star.
        f32 a = std::atan2(y - shape->cy, x - shape->cx);
        f32 star = 0.35f + 0.2f * std::cos(5.0f * a);
        o.albedo = d < star ? Hex(0xF4F0E8) : Hex(0xC01A14);
        o.glow = Hex(0xFF3A20) * 0.35f + (d < star ? Hex(0xFFE0A0) * 0.25f : Colour{0, 0, 0});
        o.specular = 0.9f;
        o.shine = 60.0f;
      } else {
        o.albedo = Hex(0xA8B0C0);
        o.mirror = 0.75f;
        o.specular = 1.0f;
        o.shine = 80.0f;
        o.glow = Hex(0x40C8FF) * (0.5f * SmoothStep(0.9f, 1.0f, d));
      }
      break;
    }
    case MatPlastic: {
      // Armour plating: dark gunmetal panels with rivet lines, a warm lit rim along the
      // edges and a faint hexagonal grid, scorched here and there.
      f32 hx = x / 18.0f;
      f32 hy = y / 15.6f;
      f32 cell = std::fabs(std::fmod(hx + (static_cast<i32>(std::floor(hy)) % 2 == 0 ? 0.0f : 0.5f) + 100.0f, 1.0f) - 0.5f);
      f32 row = std::fabs(std::fmod(hy + 100.0f, 1.0f) - 0.5f);
      f32 grid = std::max(SmoothStep(0.44f, 0.5f, cell), SmoothStep(0.44f, 0.5f, row));
      f32 n2 = FractalNoise(x * 0.03f, y * 0.03f, 613u, 3);
      f32 burn = SmoothStep(0.62f, 0.8f, FractalNoise(x * 0.012f, y * 0.012f, 614u, 3));
      o.albedo = Mix(Hex(0x30343E), Hex(0x4A505E), n2) * (1.0f - 0.35f * grid) * (1.0f - 0.6f * burn);
      o.specular = 0.8f;
      o.shine = 40.0f;
      o.mirror = 0.18f;
      f32 edge = shape != nullptr ? SmoothStep(5.0f, 0.0f, -ShapeDistance(*shape, x, y)) : 0.0f;
      o.glow = Hex(0xFF8A20) * (0.7f * edge) + Hex(0x38C8FF) * (0.05f * grid) + Hex(0xFF5010) * (0.15f * burn * n2);
      break;
    }
    case MatChrome:
      o.albedo = Hex(0xC0C8D4);
      o.mirror = 0.85f;
      o.specular = 1.2f;
      o.shine = 90.0f;
      break;
    case MatKicker:
      o.albedo = Hex(0xE8E4DA);
      o.specular = 0.4f;
      o.shine = 16.0f;
      o.glow = Hex(0xFF4010) * 0.15f;
      break;
    default:
      break;
  }
  return o;
}

Colour Shade(const TableScene& s, const SceneState& st, const PoseSet& poses, f32 x, f32 y, f32 z) {
  // Normal from the height field; view axes: x right, y up the table, z up.
  const f32 e = 0.6f;
  f32 hl = HeightAt(s, st, poses, x - e, y);
  f32 hr = HeightAt(s, st, poses, x + e, y);
  f32 hu = HeightAt(s, st, poses, x, y - e);
  f32 hd = HeightAt(s, st, poses, x, y + e);
  auto fix = [&](f32 h) { return h < -1e8f ? FloorZ - SlabDepth : h; };
  hl = fix(hl);
  hr = fix(hr);
  hu = fix(hu);
  hd = fix(hd);
  f32 gx = (hr - hl) / (2.0f * e * ViewPerPixel);
  f32 gy = (hu - hd) / (2.0f * e * ViewPerPixel);  // toward the far end
  Vec n = Normalize({-gx, -gy, 1.0f});
  i32 ix = std::clamp(static_cast<i32>(x), 0, s.width - 1);
  i32 iy = std::clamp(static_cast<i32>(y), 0, s.height - 1);
  size_t cell = static_cast<size_t>(iy) * s.width + ix;
  f32 shade = s.shade[cell];

  i32 flip = -1;
  f32 fh = FlipperHeightAt(st, poses, x, y, &flip);
  bool onFlipper = flip >= 0 && fh >= StaticHeight(s, x, y) - 0.01f && z > FloorZ + 0.3f;
  Surface m{};
  f32 below = z - FloorZ;
  if (z < FloorZ - 0.5f) {
    // The cabinet's front under the floor edge.
    m = {Hex(0x1A0A06), {0, 0, 0}, 0.2f, 10.0f, 0.0f};
  } else if (onFlipper) {
    const FlipperPose& q = poses.pose[flip];
    f32 d = st.shield[flip] == 2 ? -1.0f : FlipperDistance(q, x, y);
    if (st.shield[flip] == 2) {
      m = {Hex(0x201812), Hex(0xFF5010) * 0.4f, 0.2f, 10.0f, 0.0f};
    } else if (Length(x - q.pivot.x, y - q.pivot.y) < 5.0f && n.z > 0.8f) {
      m = {Hex(0xB8C0CC), {0, 0, 0}, 1.2f, 90.0f, 0.8f};  // the pivot's chrome cap
    } else if (d > -2.2f) {
      m = {Hex(0xD01C18), {0, 0, 0}, 0.5f, 20.0f, 0.0f};  // the rubber ring
    } else {
      m = {Hex(0xF2F0EA), {0, 0, 0}, 0.8f, 50.0f, 0.05f};  // the white plastic bat
    }
    shade = std::max(shade, 0.85f);
  } else if (s.shapeAt[cell] != 0 && below > 0.8f) {
    const TableShape& sh = s.layout.shapes[s.shapeAt[cell] - 1];
    m = MaterialSurface(s.materialOf[s.shapeAt[cell] - 1], &sh, x, y, z, n);
  } else {
    m.albedo = s.floorColour.Sample(x, y);
    m.glow = s.floorGlow.Sample(x, y);
    m.specular = 0.35f;
    m.shine = 24.0f;
    m.mirror = 0.05f;
  }

  // Dynamic lights: the ball saver's lamps, the kickers' flash, the shield gauges.
  if (!onFlipper && below < 1.5f) {
    for (i32 i = 0; i < SaverLampCount; ++i) {
      f32 d = Length(x - SaverLamps[i].x, y - SaverLamps[i].y);
      if (d > SaverLampRadius + 10.0f) continue;
      bool lit = st.lights == 3 || (st.lights >= 0 && st.lights < 3 && (i % 3) == st.lights);
      bool dim = st.lights >= 0 && !lit;
      f32 core = SmoothStep(SaverLampRadius, SaverLampRadius - 1.5f, d);
      Colour lamp = Hex(0x30FF90);
      m.albedo = Mix(m.albedo, Hex(0x0A2A18), core);
      if (lit) m.glow = m.glow + lamp * (1.6f * core) + lamp * (0.5f * SmoothStep(SaverLampRadius + 10.0f, SaverLampRadius, d));
      if (dim) m.glow = m.glow + lamp * (0.35f * core);
    }
  }
  for (i32 g = 0; g < FlipperCount; ++g) {
    const GaugePlace& gp = Gauges[g];
    Box b{std::min(gp.from.x, gp.to.x) - 10, std::min(gp.from.y, gp.to.y) - 10, std::max(gp.from.x, gp.to.x) + 10,
          std::max(gp.from.y, gp.to.y) + 10};
    if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1 || n.z < 0.9f) continue;
    i32 lit = (st.gauge[g] + 1) / 2;
    for (i32 k = 0; k < GaugeSegments; ++k) {
      f32 t = static_cast<f32>(k) / static_cast<f32>(GaugeSegments - 1);
      f32 cx = gp.from.x + (gp.to.x - gp.from.x) * t;
      f32 cy = gp.from.y + (gp.to.y - gp.from.y) * t;
      f32 sd = SdRoundBox(x, y, {cx - 6.0f, cy - 3.2f, cx + 6.0f, cy + 3.2f}, 1.5f);
      if (sd > 1.0f) continue;
      f32 in = SmoothStep(1.0f, -0.5f, sd);
      Colour c = Mix(Hex(0xFF3018), Hex(0x30FF60), t);
      m.albedo = Mix(m.albedo, Hex(0x101010), in);
      m.glow = m.glow + (k < lit ? c * (1.5f * in) : c * (0.08f * in));
      m.mirror *= 1.0f - in;
    }
  }
  if (s.shapeAt[cell] != 0 && !onFlipper) {
    const TableShape& sh = s.layout.shapes[s.shapeAt[cell] - 1];
    if (sh.kind == 22) {
      f32 k = sh.points[0].x < 512.0f ? st.kickerFlash[0] : st.kickerFlash[1];
      m.glow = m.glow + Hex(0xFF6A20) * (1.4f * k) + Hex(0xFFFFC0) * (0.6f * k * k);
    }
  }
  // The flippers' shields: a halo of light on the floor round each bat.
  if (!onFlipper) {
    for (i32 f = 0; f < FlipperCount; ++f) {
      const Box& r = poses.reach[f];
      if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1 || st.shield[f] == 2) continue;
      f32 d = FlipperDistance(poses.pose[f], x, y);
      if (d < 0.0f || d > ShieldReach + 6.0f) continue;
      f32 band = SmoothStep(ShieldReach + 6.0f, ShieldReach, d) * (0.5f + 0.5f * SmoothStep(0.0f, ShieldReach, d));
      Colour c = st.shield[f] == 0 ? Hex(0x38C8FF) : Hex(0xFF5A20);
      f32 k = st.shield[f] == 0 ? 0.9f : 0.45f * (0.6f + 0.4f * std::sin(x * 0.9f + y * 0.7f));
      m.glow = m.glow + c * (k * band);
      shade *= 1.0f - 0.45f * SmoothStep(6.0f, 0.0f, d);
    }
  }

  f32 diff = std::max(0.0f, Dot(n, KeyLight));
  f32 ev[3];
  TableToView(x, y, z, ev);
  Vec v = Normalize({s.camera.eye[0] - ev[0], s.camera.eye[1] - ev[1], s.camera.eye[2] - ev[2]});
  Vec hv = Normalize({KeyLight.x + v.x, KeyLight.y + v.y, KeyLight.z + v.z});
  f32 specular = m.specular * std::pow(std::max(0.0f, Dot(n, hv)), m.shine);
  f32 nv = Dot(n, v);
  Vec refl{2.0f * nv * n.x - v.x, 2.0f * nv * n.y - v.y, 2.0f * nv * n.z - v.z};
  Colour lit = m.albedo * (0.28f + 0.95f * diff * shade) * (0.55f + 0.45f * shade);
  lit = Mix(lit, Environment(refl) * (0.4f + 0.6f * shade), m.mirror);
  lit = lit + Colour{1.0f, 0.97f, 0.9f} * (specular * shade);
  // Table lighting falls off a little toward the far end and the sides.
  f32 fall = 0.78f + 0.22f * SmoothStep(0.0f, 1200.0f, y) - 0.12f * SmoothStep(300.0f, 520.0f, std::fabs(x - 512.0f));
  return lit * fall + m.glow;
}

// Tone curve from linear light into the picture.
Colour Tone(Colour c) {
  auto t = [](f32 v) { return 1.0f - std::exp(-std::max(0.0f, v) * 1.25f); };
  return {t(c.r) * 1.06f, t(c.g) * 1.06f, t(c.b) * 1.06f};
}

void PaintFloor(TableScene* s) {
  const i32 w = s->width;
  const i32 h = s->height;
  Image& img = s->floorColour;
  Image& glow = s->floorGlow;
  img = Image(w, h);
  glow = Image(w, h);
  // Deep-space print: a navy field with nebula clouds, darker toward the sides.
  ParallelRows(h, [&](i32 y) {
    for (i32 x = 0; x < w; ++x) {
      f32 fx = static_cast<f32>(x);
      f32 fy = static_cast<f32>(y);
      f32 neb = WarpedNoise(fx * 0.004f, fy * 0.004f, 4401u, 4, 1.2f);
      f32 neb2 = WarpedNoise(fx * 0.009f + 3.0f, fy * 0.009f, 4402u, 3, 0.8f);
      Colour c = Mix(Hex(0x071028), Hex(0x0E1A48), static_cast<f32>(y) / static_cast<f32>(h));
      c = c + Hex(0x5A2A9A) * (0.35f * SmoothStep(0.45f, 0.85f, neb)) + Hex(0x1A7A9A) * (0.28f * SmoothStep(0.5f, 0.9f, neb2));
      img.At(x, y) = c;
    }
  });
  PaintStarfield(&img, 4403u, {0, 0, static_cast<f32>(w), static_cast<f32>(h)}, 14.0f, 0.8f);

  // A planet rising over the lower middle of the field.
  PaintPlanet(&img, 4404u, 512, 1480, 150, {Hex(0x0A1A30), Hex(0x3A7AB0), Hex(0x60D0FF), 0, 0.25f, 0, {}, {-0.6f, -1.0f}});

  // The pop bumpers (the layout's large kind-12 discs; the small ones are kicking posts):
  // the defence grid centres on them, each ringed with inserts.
  std::vector<Point> bumpers;
  Point grid{0.0f, 0.0f};
  for (const TableShape& sh : s->layout.shapes) {
    if (sh.type != ShapeType::Circle || sh.kind != 12 || sh.r < 20.0f) continue;
    bumpers.push_back({sh.cx, sh.cy});
    grid = {grid.x + sh.cx, grid.y + sh.cy};
  }
  if (!bumpers.empty()) grid = {grid.x / static_cast<f32>(bumpers.size()), grid.y / static_cast<f32>(bumpers.size())};
  // The defence grid round the bumpers: glowing rings and a cross hair.
  auto ring = [&](f32 cx, f32 cy, f32 r, f32 width, Colour c, f32 k) {
    Box b{cx - r - 8, cy - r - 8, cx + r + 8, cy + r + 8};
    Mask m = ShapeMask(b, [&](f32 px, f32 py) { return std::fabs(Length(px - cx, py - cy) - r) - width; });
    Paint(&img, m, c * 0.5f, 0.8f);
    AddLight(&glow, m, c, k);
  };
  if (!bumpers.empty()) {
    ring(grid.x, grid.y, 250, 1.6f, Hex(0x38E0FF), 0.35f);
    ring(grid.x, grid.y, 175, 1.2f, Hex(0x38E0FF), 0.25f);
  }
  for (i32 i = 0; i < 4 && !bumpers.empty(); ++i) {
    f32 a = static_cast<f32>(i) * Pi * 0.5f + Pi * 0.25f;
    Point p0{grid.x + std::cos(a) * 180.0f, grid.y + std::sin(a) * 180.0f};
    Point p1{grid.x + std::cos(a) * 320.0f, grid.y + std::sin(a) * 320.0f};
    Mask m = ShapeMask({std::min(p0.x, p1.x) - 4, std::min(p0.y, p1.y) - 4, std::max(p0.x, p1.x) + 4, std::max(p0.y, p1.y) + 4},
                       [&](f32 px, f32 py) { return SdSegment(px, py, p0, p1, 1.2f); });
    AddLight(&glow, m, Hex(0x38E0FF), 0.3f);
  }
  // Round inserts round each bumper.
  for (const Point& b : bumpers) {
    for (i32 k = 0; k < 8; ++k) {
      f32 a = static_cast<f32>(k) * Pi / 4.0f;
      f32 cx = b.x + std::cos(a) * 50.0f;
      f32 cy = b.y + std::sin(a) * 50.0f;
      Mask m = ShapeMask({cx - 8, cy - 8, cx + 8, cy + 8}, [&](f32 px, f32 py) { return SdCircle(px, py, cx, cy, 5.5f); });
      Paint(&img, m, Hex(0x602010));
      AddLight(&glow, m, Hex(0xFFA030), 0.55f);
    }
  }
  // Arrow inserts: up the middle and at the top of each launch lane.
  auto arrow = [&](f32 cx, f32 cy, f32 size, Colour c, f32 k) {
    std::vector<Point> pts = {{cx, cy - size}, {cx + size * 0.8f, cy + size * 0.4f}, {cx + size * 0.3f, cy + size * 0.4f},
                              {cx + size * 0.3f, cy + size}, {cx - size * 0.3f, cy + size}, {cx - size * 0.3f, cy + size * 0.4f},
                              {cx - size * 0.8f, cy + size * 0.4f}};
    Mask m = ShapeMask({cx - size - 2, cy - size - 2, cx + size + 2, cy + size + 2}, [&](f32 px, f32 py) { return SdPolygon(px, py, pts); });
    Paint(&img, m, c * 0.35f);
    AddLight(&glow, m, c, k);
  };
  for (i32 i = 0; i < 4; ++i) arrow(512, 1130.0f + 70.0f * static_cast<f32>(i), 20, Hex(0xFFD040), 0.45f - 0.07f * static_cast<f32>(i));
  arrow(318, 1560, 14, Hex(0x40FF90), 0.5f);
  arrow(706, 1560, 14, Hex(0x40FF90), 0.5f);
  for (f32 x : {360.0f, 512.0f, 664.0f}) arrow(x, 300, 16, Hex(0xFF50A0), 0.5f);
  // Hazard stripes on the apron between the lower flippers, round the saver lamps.
  {
    Box b{404, 1985, 620, 2048};
    Mask m = ShapeMask(b, [&](f32 px, f32 py) { return SdRoundBox(px, py, b, 6); });
    PaintShaded(&img, m, [&](i32 px, i32 py) {
      bool stripe = std::fmod(static_cast<f32>(px + py) + 1000.0f, 24.0f) < 12.0f;
      return stripe ? Hex(0x8A6A10) : Hex(0x101010);
    }, 0.85f);
  }
  for (const Point& p : SaverLamps) {
    Mask m = ShapeMask({p.x - 13, p.y - 13, p.x + 13, p.y + 13}, [&](f32 px, f32 py) { return SdCircle(px, py, p.x, p.y, SaverLampRadius + 2.5f); });
    Paint(&img, m, Hex(0x0A0C10));
  }
  // Scorched craters of the attack, with embers still glowing.
  SeededRandom rng(4405u);
  for (i32 i = 0; i < 9; ++i) {
    f32 cx = rng.Range(120, 900);
    f32 cy = rng.Range(300, 1500);
    f32 r = rng.Range(14, 34);
    Mask m = ShapeMask({cx - r * 2, cy - r * 2, cx + r * 2, cy + r * 2}, [&](f32 px, f32 py) {
      f32 n = FractalNoise(px * 0.08f, py * 0.08f, 4406u + static_cast<u32>(i), 3);
      return Length(px - cx, py - cy) - r * (0.7f + 0.6f * n);
    }, 6.0f);
    Paint(&img, m, Hex(0x050302), 0.85f);
    Mask core = ShapeMask({cx - r, cy - r, cx + r, cy + r}, [&](f32 px, f32 py) {
      f32 n = FractalNoise(px * 0.2f, py * 0.2f, 4407u + static_cast<u32>(i), 2);
      return Length(px - cx, py - cy) - r * 0.35f * (0.5f + n);
    }, 2.0f);
    AddLight(&glow, core, Hex(0xFF6A18), 0.55f);
  }
  // Laser burns across the field.
  for (i32 i = 0; i < 5; ++i) {
    Point a{rng.Range(80, 940), rng.Range(250, 1400)};
    f32 ang = rng.Range(0.0f, Pi);
    f32 len = rng.Range(60, 160);
    Point b{a.x + std::cos(ang) * len, a.y + std::sin(ang) * len};
    Mask m = ShapeMask({std::min(a.x, b.x) - 6, std::min(a.y, b.y) - 6, std::max(a.x, b.x) + 6, std::max(a.y, b.y) + 6},
                       [&](f32 px, f32 py) { return SdSegment(px, py, a, b, 2.2f); }, 2.0f);
    Paint(&img, m, Hex(0x080402), 0.8f);
    AddLight(&glow, m, Hex(0xFF3A10), 0.12f);
  }
  // The lettering on the apron.
  Mask text = TextCentred(Face::SansBold, 30, "EARTH DEFENCE GRID", 512, 1500, 3.0f);
  Paint(&img, text, Hex(0x9AE8FF), 0.8f);
  AddLight(&glow, text, Hex(0x38C8FF), 0.25f);
}

// The highest surface of each block, flippers' reach included, for skipping.
void BuildBlockTops(TableScene* s) {
  const i32 w = s->width;
  const i32 h = s->height;
  s->blocksX = (w + (1 << BlockShift) - 1) >> BlockShift;
  s->blocksY = (h + (1 << BlockShift) - 1) >> BlockShift;
  s->blockTop.assign(static_cast<size_t>(s->blocksX) * s->blocksY, FloorZ);
  for (i32 y = 0; y < h; ++y) {
    for (i32 x = 0; x < w; ++x) {
      f32& b = s->blockTop[static_cast<size_t>(y >> BlockShift) * s->blocksX + (x >> BlockShift)];
      b = std::max(b, s->top[static_cast<size_t>(y) * w + x]);
    }
  }
  for (i32 f = 0; f < FlipperCount; ++f) {
    const FlipperBox& fb = TableFlippers[f].box;
    for (i32 y = fb.y - 16; y < fb.y + fb.h + 16; ++y) {
      for (i32 x = fb.x - 16; x < fb.x + fb.w + 16; ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        f32& b = s->blockTop[static_cast<size_t>(y >> BlockShift) * s->blocksX + (x >> BlockShift)];
        b = std::max(b, FloorZ + FlipperHeight + 1.0f);
      }
    }
  }
}

}  // namespace

void PrepareTableScene(const TableLayout& layout, TableScene* s, bool paint) {
  s->layout = layout;
  s->camera = MakeSceneCamera();
  s->width = layout.width;
  s->height = layout.height;
  const i32 w = s->width;
  const i32 h = s->height;
  s->materialOf.clear();
  for (const TableShape& sh : layout.shapes) s->materialOf.push_back(MaterialByName(sh.material));
  s->top.assign(static_cast<size_t>(w) * h, FloorZ);
  s->shapeAt.assign(static_cast<size_t>(w) * h, 0);
  ParallelRows(h, [&](i32 y) {
    f32 py = static_cast<f32>(y) + 0.5f;
    for (i32 x = 0; x < w; ++x) {
      f32 px = static_cast<f32>(x) + 0.5f;
      f32 best = FloorZ;
      u8 id = 0;
      for (size_t i = 0; i < layout.shapes.size(); ++i) {
        const TableShape& sh = layout.shapes[i];
        const Box& b = sh.bounds;
        if (px < b.x0 - 1 || px > b.x1 + 1 || py < b.y0 - 1 || py > b.y1 + 1) continue;
        f32 d = ShapeDistance(sh, px, py);
        if (d >= 0.0f) continue;
        f32 z = FloorZ + Profile(sh, -d);
        if (z > best) {
          best = z;
          id = static_cast<u8>(i + 1);
        }
      }
      s->top[static_cast<size_t>(y) * w + x] = best;
      s->shapeAt[static_cast<size_t>(y) * w + x] = id;
    }
  });
  BuildBlockTops(s);
  if (!paint) return;
  // Ambient occlusion from the heights round each pixel, soft shadows toward the light.
  std::vector<f32> blur(s->top);
  std::vector<f32> tmp(blur.size());
  const i32 r = 9;
  for (i32 pass = 0; pass < 2; ++pass) {
    ParallelRows(h, [&](i32 y) {
      f32 sum = 0;
      for (i32 x = -r; x <= r; ++x) sum += blur[static_cast<size_t>(y) * w + std::clamp(x, 0, w - 1)];
      for (i32 x = 0; x < w; ++x) {
        tmp[static_cast<size_t>(y) * w + x] = sum / (2 * r + 1);
        sum += blur[static_cast<size_t>(y) * w + std::min(x + r + 1, w - 1)] - blur[static_cast<size_t>(y) * w + std::max(x - r, 0)];
      }
    });
    ParallelRows(w, [&](i32 x) {
      f32 sum = 0;
      for (i32 y = -r; y <= r; ++y) sum += tmp[static_cast<size_t>(std::clamp(y, 0, h - 1)) * w + x];
      for (i32 y = 0; y < h; ++y) {
        blur[static_cast<size_t>(y) * w + x] = sum / (2 * r + 1);
        sum += tmp[static_cast<size_t>(std::min(y + r + 1, h - 1)) * w + x] - tmp[static_cast<size_t>(std::max(y - r, 0)) * w + x];
      }
    });
  }
  s->shade.assign(static_cast<size_t>(w) * h, 1.0f);
  // The light's direction over the table, per table pixel, and its rise per pixel.
  f32 lx = KeyLight.x / ViewPerPixel;
  f32 ly = -KeyLight.y / ViewPerPixel;
  f32 ll = Length(lx, ly);
  f32 stepX = lx / ll;
  f32 stepY = ly / ll;
  f32 rise = KeyLight.z / Length(KeyLight.x, KeyLight.y) * ViewPerPixel;
  ParallelRows(h, [&](i32 y) {
    for (i32 x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      f32 h0 = s->top[i];
      f32 occ = Clamp01((blur[i] - h0) / 22.0f);
      f32 sh = 1.0f;
      for (i32 k = 1; k < 48; ++k) {
        i32 sx = static_cast<i32>(static_cast<f32>(x) + 0.5f + stepX * static_cast<f32>(k));
        i32 sy = static_cast<i32>(static_cast<f32>(y) + 0.5f + stepY * static_cast<f32>(k));
        if (sx < 0 || sy < 0 || sx >= w || sy >= h) break;
        f32 above = h0 + rise * static_cast<f32>(k) - s->top[static_cast<size_t>(sy) * w + sx];
        sh = std::min(sh, Clamp01(0.5f + above / (1.2f * static_cast<f32>(k))));
      }
      s->shade[i] = sh * (1.0f - 0.6f * occ);
    }
  });
  PaintFloor(s);
}

f32 SurfaceHeight(const TableScene& scene, const SceneState& state, f32 x, f32 y) {
  PoseSet poses = PosesOf(state);
  return HeightAt(scene, state, poses, x, y);
}

bool TraceScreenPoint(const TableScene& scene, const SceneState& state, f32 sx, f32 sy, f32* x, f32* y, f32* z) {
  PoseSet poses = PosesOf(state);
  return March(scene, state, poses, ScreenRay(scene.camera, sx, sy), x, y, z);
}

void ProjectScenePoint(const SceneCamera& c, f32 x, f32 y, f32 z, f32* sx, f32* sy, f32* camZ) {
  f32 v[3];
  TableToView(x, y, z, v);
  f32 d[3] = {v[0] - c.eye[0], v[1] - c.eye[1], v[2] - c.eye[2]};
  f32 cxv = c.right[0] * d[0] + c.right[1] * d[1] + c.right[2] * d[2];
  f32 cyv = c.up[0] * d[0] + c.up[1] * d[1] + c.up[2] * d[2];
  f32 czv = c.back[0] * d[0] + c.back[1] * d[1] + c.back[2] * d[2];
  *sx = c.cx + c.focal * cxv / -czv;
  *sy = c.cy - c.focal * cyv / -czv;
  *camZ = czv;
}

ScreenBox ProjectRegion(const SceneCamera& c, Box r, f32 zTop) {
  f32 x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (f32 x : {r.x0, r.x1}) {
    for (f32 y : {r.y0, r.y1}) {
      for (f32 z : {FloorZ, zTop}) {
        f32 sx, sy, cz;
        ProjectScenePoint(c, x, y, z, &sx, &sy, &cz);
        x0 = std::min(x0, sx);
        y0 = std::min(y0, sy);
        x1 = std::max(x1, sx);
        y1 = std::max(y1, sy);
      }
    }
  }
  return {static_cast<i32>(std::floor(x0)), static_cast<i32>(std::floor(y0)), static_cast<i32>(std::ceil(x1)) + 1,
          static_cast<i32>(std::ceil(y1)) + 1};
}

void RenderTableRect(const TableScene& s, const SceneState& st, i32 x0, i32 y0, i32 w, i32 h, Image* colour,
                     std::vector<u16>* depth) {
  PoseSet poses = PosesOf(st);
  *colour = Image(w, h);
  depth->assign(static_cast<size_t>(w) * h, DepthNoSurface);
  const f32 offs[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
  ParallelRows(h, [&](i32 row) {
    for (i32 col = 0; col < w; ++col) {
      f32 px = static_cast<f32>(x0 + col);
      f32 py = static_cast<f32>(y0 + row);
      f32 hx, hy, hz;
      if (March(s, st, poses, ScreenRay(s.camera, px + 0.5f, py + 0.5f), &hx, &hy, &hz)) {
        f32 sx, sy, cz;
        ProjectScenePoint(s.camera, hx, hy, hz, &sx, &sy, &cz);
        (*depth)[static_cast<size_t>(row) * w + col] = DepthCodeOf(s.camera, cz);
      }
      Colour sum{0, 0, 0};
      for (const auto& o : offs) {
        if (March(s, st, poses, ScreenRay(s.camera, px + o[0], py + o[1]), &hx, &hy, &hz)) {
          sum = sum + Tone(Shade(s, st, poses, hx, hy, hz));
        }
      }
      colour->At(col, row) = sum * 0.25f;
    }
  });
}

}  // namespace datagen
