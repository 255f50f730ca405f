#include "SpaceArt.h"

#include <algorithm>
#include <cmath>

#include "Noise.h"
#include "SeededRandom.h"

namespace datagen {
namespace {

constexpr f32 Pi = 3.14159265f;

void AddPixel(Image* img, i32 x, i32 y, Colour c) {
  if (x < 0 || y < 0 || x >= img->width || y >= img->height) return;
  img->At(x, y) = img->At(x, y) + c;
}

// Adds a Gaussian blob of light.
void AddBlob(Image* img, f32 cx, f32 cy, f32 sigma, Colour c) {
  i32 r = static_cast<i32>(std::ceil(sigma * 3.0f));
  i32 x0 = static_cast<i32>(std::floor(cx)) - r;
  i32 y0 = static_cast<i32>(std::floor(cy)) - r;
  f32 k = 1.0f / (2.0f * sigma * sigma);
  for (i32 y = y0; y <= y0 + 2 * r + 1; ++y) {
    for (i32 x = x0; x <= x0 + 2 * r + 1; ++x) {
      f32 dx = static_cast<f32>(x) + 0.5f - cx;
      f32 dy = static_cast<f32>(y) + 0.5f - cy;
      f32 w = std::exp(-(dx * dx + dy * dy) * k);
      if (w > 0.003f) AddPixel(img, x, y, c * w);
    }
  }
}

Colour StarColour(SeededRandom* rng) {
  f32 t = rng->Unit();
  if (t < 0.3f) return Mix(Hex(0xA8C4FF), Hex(0xFFFFFF), rng->Unit());
  if (t < 0.8f) return Hex(0xF4F6FF);
  return Mix(Hex(0xFFE2B0), Hex(0xFFC890), rng->Unit());
}

Point Rotate(Point p, f32 angle) {
  f32 c = std::cos(angle);
  f32 s = std::sin(angle);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

}  // namespace

void PaintStarfield(Image* img, u32 seed, Box region, f32 density, f32 brightness) {
  SeededRandom rng(0x5354415200000000ull ^ seed);
  f32 area = (region.x1 - region.x0) * (region.y1 - region.y0);
  i32 count = static_cast<i32>(area * density / 10000.0f);
  for (i32 i = 0; i < count; ++i) {
    f32 x = rng.Range(region.x0, region.x1);
    f32 y = rng.Range(region.y0, region.y1);
    f32 m = rng.Unit();
    m = m * m * m;
    Colour c = StarColour(&rng) * brightness;
    if (m < 0.55f) {
      // Faint: spread over the four pixels around its position.
      f32 fx = x - 0.5f - std::floor(x - 0.5f);
      f32 fy = y - 0.5f - std::floor(y - 0.5f);
      i32 ix = static_cast<i32>(std::floor(x - 0.5f));
      i32 iy = static_cast<i32>(std::floor(y - 0.5f));
      f32 b = 0.25f + 1.2f * m;
      AddPixel(img, ix, iy, c * (b * (1 - fx) * (1 - fy)));
      AddPixel(img, ix + 1, iy, c * (b * fx * (1 - fy)));
      AddPixel(img, ix, iy + 1, c * (b * (1 - fx) * fy));
      AddPixel(img, ix + 1, iy + 1, c * (b * fx * fy));
    } else if (m < 0.93f) {
      AddBlob(img, x, y, 0.6f + 0.5f * m, c * (0.8f + m));
    } else {
      AddBlob(img, x, y, 0.9f, c * 1.6f);
      AddBlob(img, x, y, 3.5f, c * 0.12f);
      f32 len = 5.0f + 10.0f * m;
      for (i32 k = 1; k < static_cast<i32>(len); ++k) {
        f32 w = 0.5f * (1.0f - static_cast<f32>(k) / len);
        w *= w;
        Colour f = c * w;
        i32 ix = static_cast<i32>(x);
        i32 iy = static_cast<i32>(y);
        AddPixel(img, ix + k, iy, f);
        AddPixel(img, ix - k, iy, f);
        AddPixel(img, ix, iy + k, f);
        AddPixel(img, ix, iy - k, f);
      }
    }
  }
}

void PaintNebula(Image* img, u32 seed, const NebulaStyle& style) {
  i32 w2 = (img->width + 1) / 2;
  i32 h2 = (img->height + 1) / 2;
  Image cloud(w2, h2);
  f32 inv = 2.0f / style.scale;
  f32 threshold = 1.0f - style.cover;
  for (i32 y = 0; y < h2; ++y) {
    for (i32 x = 0; x < w2; ++x) {
      f32 fx = static_cast<f32>(x) * inv;
      f32 fy = static_cast<f32>(y) * inv;
      f32 n = WarpedNoise(fx, fy, seed, 5, 2.2f);
      f32 d = SmoothStep(threshold * 0.55f, 0.55f + 0.45f * threshold, n);
      f32 detail = FractalNoise(fx * 3.0f, fy * 3.0f, seed + 77u, 3);
      d *= 0.65f + 0.7f * detail;
      f32 core = d * d;
      cloud.At(x, y) = Mix(style.outer, style.inner, Clamp01(core * 1.4f)) * (d * style.strength);
    }
  }
  for (i32 y = 0; y < img->height; ++y) {
    for (i32 x = 0; x < img->width; ++x) {
      Colour c = cloud.Sample((static_cast<f32>(x) + 0.5f) * 0.5f, (static_cast<f32>(y) + 0.5f) * 0.5f);
      img->At(x, y) = img->At(x, y) + c;
    }
  }
}

void PaintPlanet(Image* img, u32 seed, f32 cx, f32 cy, f32 r, const PlanetStyle& style) {
  f32 lx = style.sun.x;
  f32 ly = style.sun.y;
  f32 lz = 0.55f;
  f32 ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  lx /= ll;
  ly /= ll;
  lz /= ll;
  f32 ringOuter = 2.15f;
  f32 reach = style.ringTilt > 0.0f ? r * ringOuter + 4.0f : r * 1.35f + 4.0f;
  i32 x0 = std::max(0, static_cast<i32>(cx - reach));
  i32 x1 = std::min(img->width, static_cast<i32>(cx + reach) + 1);
  i32 y0 = std::max(0, static_cast<i32>(cy - reach));
  i32 y1 = std::min(img->height, static_cast<i32>(cy + reach) + 1);
  auto ringAt = [&](f32 px, f32 py, bool* front) -> f32 {
    if (style.ringTilt <= 0.0f) return 0.0f;
    f32 dx = (px - cx) / r;
    f32 dy = (py - cy) / (r * style.ringTilt);
    f32 rr = std::sqrt(dx * dx + dy * dy);
    *front = dy > 0.0f;
    if (rr < 1.35f || rr > ringOuter) return 0.0f;
    f32 t = (rr - 1.35f) / (ringOuter - 1.35f);
    f32 bands = 0.55f + 0.45f * std::sin(t * 38.0f + 3.0f * ValueNoise(t * 20.0f, 0.5f, seed + 9u));
    f32 edge = SmoothStep(0.0f, 0.06f, t) * SmoothStep(1.0f, 0.9f, t);
    f32 gap = (t > 0.58f && t < 0.64f) ? 0.15f : 1.0f;
    return bands * edge * gap * 0.85f;
  };
  for (i32 y = y0; y < y1; ++y) {
    for (i32 x = x0; x < x1; ++x) {
      f32 px = static_cast<f32>(x) + 0.5f;
      f32 py = static_cast<f32>(y) + 0.5f;
      f32 nx = (px - cx) / r;
      f32 ny = (py - cy) / r;
      f32 d2 = nx * nx + ny * ny;
      f32 dist = std::sqrt(d2);
      Colour& out = img->At(x, y);
      bool front = false;
      f32 ring = ringAt(px, py, &front);
      if (ring > 0.0f && !front) out = Mix(out, style.ring * (0.35f + 0.65f * Clamp01(lx * 0.5f + 0.6f)), ring);
      f32 cover = Clamp01((1.0f - dist) * r + 0.5f);
      if (cover > 0.0f) {
        f32 nz = std::sqrt(std::max(0.0f, 1.0f - std::min(d2, 1.0f)));
        f32 lat = std::asin(std::clamp(ny, -1.0f, 1.0f));
        f32 lon = std::atan2(nx, nz);
        f32 t;
        if (style.bands > 0.0f) {
          f32 turb = FractalNoise(lon * 2.0f, lat * 8.0f, seed, 4);
          t = 0.5f + 0.5f * std::sin(lat * style.bands + turb * 3.0f);
          t = t * 0.75f + 0.25f * FractalNoise(lon * 6.0f, lat * 20.0f, seed + 3u, 3);
        } else {
          t = FractalNoise(lon * 2.2f + 5.0f, lat * 2.2f, seed, 6);
          if (style.craters > 0.0f) {
            f32 c = ValueNoise(lon * 9.0f, lat * 9.0f, seed + 11u);
            t = Mix(Colour{t, 0, 0}, Colour{t * (0.7f + 0.6f * c), 0, 0}, style.craters).r;
          }
        }
        Colour surface = Mix(style.dark, style.light, Clamp01(t));
        f32 diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
        f32 shade = 0.03f + 0.97f * std::pow(diffuse, 0.85f);
        Colour lit = surface * shade;
        f32 rim = std::pow(1.0f - nz, 2.5f) * Clamp01(diffuse * 1.8f + 0.15f);
        lit = lit + style.atmosphere * (rim * 0.9f);
        out = Mix(out, lit, cover);
      }
      if (dist > 0.98f) {
        // Atmosphere halo on the lit side.
        f32 side = Clamp01((nx * lx + ny * ly) / std::max(dist, 1e-3f) * 0.8f + 0.35f);
        f32 halo = std::exp(-(dist - 1.0f) * 22.0f) * side * 0.55f;
        out = out + style.atmosphere * halo;
      }
      if (ring > 0.0f && front) out = Mix(out, style.ring * (0.35f + 0.65f * Clamp01(lx * 0.5f + 0.6f)), ring);
    }
  }
}

void PaintLight(Image* img, f32 cx, f32 cy, f32 r, Colour c, f32 strength) {
  AddBlob(img, cx, cy, r * 0.35f, c * strength);
  AddBlob(img, cx, cy, r, c * (strength * 0.25f));
}

void PaintLaser(Image* img, Point from, Point to, Colour colour, f32 width) {
  Box b{std::min(from.x, to.x) - width, std::min(from.y, to.y) - width, std::max(from.x, to.x) + width,
        std::max(from.y, to.y) + width};
  Mask core = ShapeMask(b, [&](f32 x, f32 y) { return SdSegment(x, y, from, to, width * 0.3f); });
  Glow(img, core, colour, static_cast<i32>(std::max(2.0f, width)), 1.3f);
  Paint(img, core, Mix(colour, Hex(0xFFFFFF), 0.75f));
}

void PaintExplosion(Image* img, u32 seed, f32 cx, f32 cy, f32 r, Colour hot, Colour cool) {
  SeededRandom rng(0x45585000ull + seed);
  i32 x0 = std::max(0, static_cast<i32>(cx - r * 1.6f));
  i32 x1 = std::min(img->width, static_cast<i32>(cx + r * 1.6f) + 1);
  i32 y0 = std::max(0, static_cast<i32>(cy - r * 1.6f));
  i32 y1 = std::min(img->height, static_cast<i32>(cy + r * 1.6f) + 1);
  for (i32 y = y0; y < y1; ++y) {
    for (i32 x = x0; x < x1; ++x) {
      f32 dx = (static_cast<f32>(x) + 0.5f - cx) / r;
      f32 dy = (static_cast<f32>(y) + 0.5f - cy) / r;
      f32 d = std::sqrt(dx * dx + dy * dy);
      f32 a = std::atan2(dy, dx);
      f32 n = FractalNoise(std::cos(a) * 2.0f + 4.0f + d * 3.0f, std::sin(a) * 2.0f + d * 3.0f, seed, 4);
      f32 edge = 0.75f + 0.5f * n;
      f32 t = d / edge;
      if (t > 1.5f) continue;
      f32 heat = Clamp01(1.0f - t);
      Colour c = Mix(cool, hot, SmoothStep(0.1f, 0.8f, heat));
      c = Mix(c, Hex(0xFFFFF0), SmoothStep(0.65f, 1.0f, heat));
      f32 glow = std::exp(-t * t * 2.2f);
      img->At(x, y) = img->At(x, y) + c * (glow * 1.3f);
    }
  }
  for (i32 i = 0; i < 18; ++i) {
    f32 a = rng.Range(0.0f, 2.0f * Pi);
    f32 len = r * rng.Range(0.9f, 1.8f);
    Point p0{cx + std::cos(a) * r * 0.3f, cy + std::sin(a) * r * 0.3f};
    Point p1{cx + std::cos(a) * len, cy + std::sin(a) * len};
    Box b{std::min(p0.x, p1.x) - 2, std::min(p0.y, p1.y) - 2, std::max(p0.x, p1.x) + 2, std::max(p0.y, p1.y) + 2};
    Mask m = ShapeMask(b, [&](f32 x, f32 y) { return SdSegment(x, y, p0, p1, 0.6f); });
    AddLight(img, m, hot, 0.6f);
  }
}

void PaintShip(Image* img, ShipKind kind, f32 cx, f32 cy, f32 size, f32 angle, const ShipStyle& style) {
  // Shapes in local units (the ship spans about -0.5..0.5), nose towards +y.
  std::vector<std::vector<Point>> hull;
  std::vector<std::vector<Point>> trim;
  std::vector<Point> engines;
  std::vector<Point> lamps;
  switch (kind) {
    case ShipKind::Crab:
      hull.push_back({{-0.18f, -0.3f}, {0.18f, -0.3f}, {0.3f, -0.05f}, {0.22f, 0.22f}, {0.0f, 0.32f}, {-0.22f, 0.22f}, {-0.3f, -0.05f}});
      hull.push_back({{-0.28f, -0.02f}, {-0.5f, 0.12f}, {-0.44f, 0.46f}, {-0.34f, 0.2f}, {-0.24f, 0.14f}});
      hull.push_back({{0.28f, -0.02f}, {0.5f, 0.12f}, {0.44f, 0.46f}, {0.34f, 0.2f}, {0.24f, 0.14f}});
      trim.push_back({{-0.08f, 0.02f}, {0.08f, 0.02f}, {0.1f, 0.16f}, {0.0f, 0.22f}, {-0.1f, 0.16f}});
      engines = {{-0.1f, -0.32f}, {0.1f, -0.32f}};
      lamps = {{-0.44f, 0.44f}, {0.44f, 0.44f}};
      break;
    case ShipKind::Dart:
      hull.push_back({{0.0f, 0.5f}, {0.1f, 0.12f}, {0.46f, -0.3f}, {0.12f, -0.22f}, {0.08f, -0.4f}, {-0.08f, -0.4f}, {-0.12f, -0.22f}, {-0.46f, -0.3f}, {-0.1f, 0.12f}});
      trim.push_back({{0.0f, 0.34f}, {0.05f, 0.1f}, {0.0f, -0.05f}, {-0.05f, 0.1f}});
      engines = {{0.0f, -0.42f}};
      lamps = {{0.44f, -0.29f}, {-0.44f, -0.29f}};
      break;
    case ShipKind::Saucer: {
      std::vector<Point> disc;
      std::vector<Point> dome;
      for (i32 i = 0; i < 40; ++i) {
        f32 a = static_cast<f32>(i) / 40.0f * 2.0f * Pi;
        disc.push_back({std::cos(a) * 0.5f, std::sin(a) * 0.2f});
        dome.push_back({std::cos(a) * 0.2f, std::sin(a) * 0.14f - 0.1f});
      }
      hull.push_back(disc);
      trim.push_back(dome);
      for (i32 i = 0; i < 6; ++i) lamps.push_back({-0.375f + 0.15f * static_cast<f32>(i), 0.08f});
      engines = {{0.0f, 0.16f}};
      break;
    }
    case ShipKind::Mothership:
      hull.push_back({{-0.5f, -0.1f}, {-0.36f, -0.2f}, {0.36f, -0.2f}, {0.5f, -0.1f}, {0.42f, 0.08f}, {0.18f, 0.16f}, {-0.18f, 0.16f}, {-0.42f, 0.08f}});
      hull.push_back({{-0.12f, -0.2f}, {-0.06f, -0.3f}, {0.06f, -0.3f}, {0.12f, -0.2f}});
      trim.push_back({{-0.44f, -0.06f}, {0.44f, -0.06f}, {0.4f, -0.02f}, {-0.4f, -0.02f}});
      for (i32 i = 0; i < 9; ++i) lamps.push_back({-0.32f + 0.08f * static_cast<f32>(i), 0.1f});
      engines = {{-0.3f, 0.16f}, {0.0f, 0.2f}, {0.3f, 0.16f}};
      break;
  }
  auto toScreen = [&](Point p) {
    Point q = Rotate({p.x * size, p.y * size}, angle);
    return Point{cx + q.x, cy + q.y};
  };
  f32 ca = std::cos(-angle);
  f32 sa = std::sin(-angle);
  auto localY = [&](i32 x, i32 y) {
    f32 dx = static_cast<f32>(x) + 0.5f - cx;
    f32 dy = static_cast<f32>(y) + 0.5f - cy;
    return (dx * sa + dy * ca) / size;
  };
  auto localX = [&](i32 x, i32 y) {
    f32 dx = static_cast<f32>(x) + 0.5f - cx;
    f32 dy = static_cast<f32>(y) + 0.5f - cy;
    return (dx * ca - dy * sa) / size;
  };
  Box bounds{cx - size * 0.75f, cy - size * 0.75f, cx + size * 0.75f, cy + size * 0.75f};
  for (Point e : engines) {
    Point s = toScreen(e);
    PaintLight(img, s.x, s.y, size * 0.16f, style.engine, 1.1f);
  }
  for (const auto& poly : hull) {
    std::vector<Point> pts;
    for (Point p : poly) pts.push_back(toScreen(p));
    Mask m = ShapeMask(bounds, [&](f32 x, f32 y) { return SdPolygon(x, y, pts); });
    Mask edge = Subtract(m, ShapeMask(bounds, [&](f32 x, f32 y) { return SdPolygon(x, y, pts) + std::max(1.2f, size * 0.025f); }));
    PaintShaded(img, m, [&](i32 x, i32 y) {
      f32 ly = localY(x, y);
      f32 lx = localX(x, y);
      f32 light = Clamp01(0.55f + ly * 0.9f - std::fabs(lx) * 0.4f);
      return Mix(style.hull * 0.35f, style.hull, light);
    });
    Paint(img, edge, Mix(style.hull, Hex(0xFFFFFF), 0.35f), 0.8f);
  }
  for (const auto& poly : trim) {
    std::vector<Point> pts;
    for (Point p : poly) pts.push_back(toScreen(p));
    Mask m = ShapeMask(bounds, [&](f32 x, f32 y) { return SdPolygon(x, y, pts); });
    PaintShaded(img, m, [&](i32 x, i32 y) { return Mix(style.trim * 0.6f, style.trim, Clamp01(0.5f + localY(x, y) * 2.0f)); });
    Glow(img, m, style.trim, std::max(1, static_cast<i32>(size * 0.04f)), 0.5f);
  }
  for (Point l : lamps) {
    Point s = toScreen(l);
    PaintLight(img, s.x, s.y, std::max(1.5f, size * 0.05f), style.engine, 1.4f);
  }
}

TableView MakeTableView(Point farLeft, Point farRight, Point nearRight, Point nearLeft) {
  TableView v{farLeft, farRight, nearRight, nearLeft, {}};
  // Homography from the unit square (0,0) (1,0) (1,1) (0,1) to the four corners.
  f64 x0 = farLeft.x, y0 = farLeft.y, x1 = farRight.x, y1 = farRight.y;
  f64 x2 = nearRight.x, y2 = nearRight.y, x3 = nearLeft.x, y3 = nearLeft.y;
  f64 dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  f64 sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  f64 det = dx1 * dy2 - dx2 * dy1;
  f64 g = (sx * dy2 - dx2 * sy) / det;
  f64 h = (dx1 * sy - sx * dy1) / det;
  v.h[0] = x1 - x0 + g * x1;
  v.h[1] = x3 - x0 + h * x3;
  v.h[2] = x0;
  v.h[3] = y1 - y0 + g * y1;
  v.h[4] = y3 - y0 + h * y3;
  v.h[5] = y0;
  v.h[6] = g;
  v.h[7] = h;
  v.h[8] = 1.0;
  return v;
}

Point ProjectTable(const TableView& view, f32 u, f32 v) {
  const f64* h = view.h;
  f64 w = h[6] * u + h[7] * v + h[8];
  return {static_cast<f32>((h[0] * u + h[1] * v + h[2]) / w), static_cast<f32>((h[3] * u + h[4] * v + h[5]) / w)};
}

std::vector<Point> ProjectPolygon(const TableView& view, const std::vector<Point>& uv) {
  std::vector<Point> out;
  out.reserve(uv.size());
  for (Point p : uv) out.push_back(ProjectTable(view, p.x, p.y));
  return out;
}

namespace {

// Table space -> (u, v) of a screen point: the inverse homography.
Point UnprojectTable(const TableView& view, f32 x, f32 y) {
  const f64* m = view.h;
  f64 a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  f64 A = e * i - f * h, B = c * h - b * i, C = b * f - c * e;
  f64 D = f * g - d * i, E = a * i - c * g, F = c * d - a * f;
  f64 G = d * h - e * g, H = b * g - a * h, I = a * e - b * d;
  f64 w = G * x + H * y + I;
  return {static_cast<f32>((A * x + B * y + C) / w), static_cast<f32>((D * x + E * y + F) / w)};
}

std::vector<Point> Ellipse(f32 cu, f32 cv, f32 ru, f32 rv, i32 steps = 36) {
  std::vector<Point> pts;
  for (i32 i = 0; i < steps; ++i) {
    f32 a = static_cast<f32>(i) / static_cast<f32>(steps) * 2.0f * Pi;
    pts.push_back({cu + std::cos(a) * ru, cv + std::sin(a) * rv});
  }
  return pts;
}

Box BoundsOf(const std::vector<Point>& pts, f32 pad) {
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (Point p : pts) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad};
}

Mask PolyMask(const std::vector<Point>& pts) {
  return ShapeMask(BoundsOf(pts, 1.0f), [&](f32 x, f32 y) { return SdPolygon(x, y, pts); });
}

// A band along a polyline given in table space, of half-width hw (table u units).
std::vector<Point> Band(const std::vector<Point>& line, f32 hw) {
  std::vector<Point> left;
  std::vector<Point> right;
  for (size_t i = 0; i < line.size(); ++i) {
    Point a = line[i == 0 ? 0 : i - 1];
    Point b = line[i + 1 < line.size() ? i + 1 : i];
    f32 dx = b.x - a.x;
    f32 dy = b.y - a.y;
    f32 l = std::max(Length(dx, dy), 1e-6f);
    left.push_back({line[i].x - dy / l * hw, line[i].y + dx / l * hw});
    right.push_back({line[i].x + dy / l * hw, line[i].y - dx / l * hw});
  }
  std::vector<Point> out = left;
  for (size_t i = right.size(); i-- > 0;) out.push_back(right[i]);
  return out;
}

}  // namespace

void PaintPinballTable(Image* img, const TableView& view, const TableStyle& style) {
  SeededRandom rng(0x5441424Cull + style.seed);
  // The playfield outline: straight sides, a round far end.
  std::vector<Point> outline;
  outline.push_back({0.0f, 1.0f});
  for (i32 i = 0; i <= 24; ++i) {
    f32 a = Pi + static_cast<f32>(i) / 24.0f * Pi;
    outline.push_back({0.5f + 0.5f * std::cos(a), 0.2f + 0.2f * std::sin(a)});
  }
  outline.push_back({1.0f, 1.0f});
  std::vector<Point> rim;
  rim.push_back({-0.045f, 1.03f});
  for (i32 i = 0; i <= 24; ++i) {
    f32 a = Pi + static_cast<f32>(i) / 24.0f * Pi;
    rim.push_back({0.5f + 0.545f * std::cos(a), 0.2f + 0.225f * std::sin(a)});
  }
  rim.push_back({1.045f, 1.03f});
  std::vector<Point> rimScreen = ProjectPolygon(view, rim);
  Mask rimMask = PolyMask(rimScreen);
  Glow(img, rimMask, style.accent * 0.5f, 14, 0.35f * style.lampLevel + 0.1f);
  PaintShaded(img, rimMask, [&](i32 x, i32 y) {
    Point uv = UnprojectTable(view, static_cast<f32>(x) + 0.5f, static_cast<f32>(y) + 0.5f);
    f32 sheen = 0.55f + 0.45f * std::sin(uv.y * 9.0f + uv.x * 2.0f);
    return style.rail * (0.35f + 0.5f * sheen);
  });
  std::vector<Point> fieldScreen = ProjectPolygon(view, outline);
  Mask field = PolyMask(fieldScreen);
  PaintShaded(img, field, [&](i32 x, i32 y) {
    Point uv = UnprojectTable(view, static_cast<f32>(x) + 0.5f, static_cast<f32>(y) + 0.5f);
    f32 grain = FractalNoise(uv.x * 40.0f, uv.y * 6.0f, style.seed + 5u, 3);
    Colour c = Mix(style.field2, style.field, Clamp01(uv.y));
    f32 vignette = 1.0f - 0.35f * std::pow(std::fabs(uv.x - 0.5f) * 2.0f, 3.0f);
    return c * ((0.82f + 0.3f * grain) * vignette);
  });
  auto paintPoly = [&](const std::vector<Point>& uv, Colour c, f32 opacity) {
    Paint(img, PolyMask(ProjectPolygon(view, uv)), c, opacity);
  };
  auto lamp = [&](f32 u, f32 v, f32 r, Colour c, bool lit) {
    std::vector<Point> e = ProjectPolygon(view, Ellipse(u, v, r, r * 0.5f, 24));
    Mask m = PolyMask(e);
    Paint(img, m, lit ? Mix(c, Hex(0xFFFFFF), 0.35f) : c * 0.35f);
    if (lit && style.lampLevel > 0.0f) Glow(img, m, c, 4, 0.9f * style.lampLevel);
  };
  // Inlays: a chevron row up the middle, rings round the bumpers, lane arrows.
  for (i32 i = 0; i < 5; ++i) {
    f32 v = 0.78f - 0.075f * static_cast<f32>(i);
    paintPoly({{0.45f, v - 0.04f}, {0.53f, v + 0.01f}, {0.53f, v + 0.035f}, {0.45f, v - 0.015f}, {0.37f, v + 0.035f}, {0.37f, v + 0.01f}},
              i % 2 == 0 ? style.accent : style.accent2, 0.75f);
  }
  for (i32 i = 0; i < 7; ++i) {
    f32 a = static_cast<f32>(i) / 6.0f;
    lamp(0.17f + 0.56f * a, 0.47f + 0.03f * std::sin(a * Pi), 0.022f, i % 2 ? style.accent : style.accent2,
         rng.Unit() < 0.7f);
  }
  // Pop bumpers.
  const Point bumpers[3] = {{0.31f, 0.25f}, {0.57f, 0.23f}, {0.45f, 0.35f}};
  for (Point b : bumpers) {
    paintPoly(Ellipse(b.x, b.y + 0.012f, 0.075f, 0.038f), Hex(0x000000), 0.5f);
    paintPoly(Ellipse(b.x, b.y, 0.07f, 0.035f), style.rail * 0.8f, 1.0f);
    paintPoly(Ellipse(b.x, b.y - 0.012f, 0.058f, 0.029f), style.accent, 1.0f);
    std::vector<Point> cap = ProjectPolygon(view, Ellipse(b.x, b.y - 0.02f, 0.04f, 0.02f));
    Mask capMask = PolyMask(cap);
    Paint(img, capMask, Mix(style.accent2, Hex(0xFFFFFF), 0.5f));
    if (style.lampLevel > 0.0f) Glow(img, capMask, style.accent2, 6, 0.8f * style.lampLevel);
  }
  // Ramp: a translucent band sweeping from the left inlane to the top.
  std::vector<Point> rampLine;
  for (i32 i = 0; i <= 16; ++i) {
    f32 t = static_cast<f32>(i) / 16.0f;
    rampLine.push_back({0.1f + 0.06f * t + 0.1f * std::sin(t * Pi), 0.64f - 0.5f * t});
  }
  paintPoly(Band(rampLine, 0.035f), Mix(style.accent2, Hex(0xFFFFFF), 0.3f), 0.35f);
  std::vector<Point> railL;
  std::vector<Point> railR;
  for (Point p : rampLine) {
    railL.push_back({p.x - 0.035f, p.y});
    railR.push_back({p.x + 0.035f, p.y});
  }
  paintPoly(Band(railL, 0.006f), style.rail, 1.0f);
  paintPoly(Band(railR, 0.006f), style.rail, 1.0f);
  // Plunger lane wall and lane guides.
  paintPoly({{0.9f, 0.32f}, {0.915f, 0.32f}, {0.915f, 1.0f}, {0.9f, 1.0f}}, style.rail, 1.0f);
  paintPoly(Band({{0.08f, 0.62f}, {0.08f, 0.84f}, {0.3f, 0.93f}}, 0.006f), style.rail, 1.0f);
  paintPoly(Band({{0.82f, 0.62f}, {0.82f, 0.84f}, {0.6f, 0.93f}}, 0.006f), style.rail, 1.0f);
  // Slingshots.
  for (i32 side = 0; side < 2; ++side) {
    auto m = [side](f32 u) { return side == 0 ? u : 0.9f - u; };
    paintPoly({{m(0.14f), 0.7f}, {m(0.14f), 0.82f}, {m(0.26f), 0.87f}}, style.rail, 1.0f);
    paintPoly({{m(0.155f), 0.725f}, {m(0.155f), 0.81f}, {m(0.235f), 0.845f}}, style.accent, 1.0f);
  }
  // Drop targets at the top.
  for (i32 i = 0; i < 4; ++i) {
    f32 u = 0.31f + 0.07f * static_cast<f32>(i);
    paintPoly({{u, 0.1f}, {u + 0.05f, 0.1f}, {u + 0.05f, 0.12f}, {u, 0.12f}}, i % 2 ? style.accent2 : style.accent, 1.0f);
  }
  // Flippers.
  for (i32 side = 0; side < 2; ++side) {
    f32 s = side == 0 ? 1.0f : -1.0f;
    f32 pu = 0.45f - s * 0.19f;
    f32 tu = 0.45f - s * 0.06f;
    std::vector<Point> fl = {{pu, 0.895f}, {pu + s * 0.01f, 0.885f}, {tu, 0.935f}, {tu, 0.945f}, {pu, 0.915f}, {pu - s * 0.012f, 0.905f}};
    std::vector<Point> flScreen = ProjectPolygon(view, fl);
    Mask fm = PolyMask(flScreen);
    Paint(img, fm, Hex(0xF2F2F0));
    Mask rubber = Subtract(fm, ShapeMask(BoundsOf(flScreen, 1), [&](f32 x, f32 y) { return SdPolygon(x, y, flScreen) + 1.5f; }));
    Paint(img, rubber, style.accent2 * 0.9f);
  }
  // The far end's lamp arc and the top lane lamps.
  for (i32 i = 0; i < 9; ++i) {
    f32 a = Pi + (static_cast<f32>(i) + 1.0f) / 10.0f * Pi;
    lamp(0.5f + 0.4f * std::cos(a), 0.2f + 0.16f * std::sin(a), 0.016f, i % 3 == 0 ? style.accent2 : style.accent,
         rng.Unit() < 0.75f);
  }
  // Gloss over the playfield glass.
  PaintShaded(img, field, [&](i32 x, i32 y) {
    Point uv = UnprojectTable(view, static_cast<f32>(x) + 0.5f, static_cast<f32>(y) + 0.5f);
    f32 streak = SmoothStep(0.12f, 0.0f, std::fabs(uv.x - 0.25f - uv.y * 0.4f));
    return img->At(x, y) + Hex(0xFFFFFF) * (streak * 0.06f);
  });
}

}  // namespace datagen
