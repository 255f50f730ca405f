#include "TableModel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace datagen {
namespace {

constexpr f32 Pi = 3.14159265f;

// Distance from (x, y) to the segment a-b.
f32 SegmentDistance(f32 x, f32 y, Point a, Point b) {
  f32 ex = b.x - a.x;
  f32 ey = b.y - a.y;
  f32 l2 = ex * ex + ey * ey;
  f32 t = l2 > 0.0f ? Clamp01(((x - a.x) * ex + (y - a.y) * ey) / l2) : 0.0f;
  return Length(x - a.x - ex * t, y - a.y - ey * t);
}

Box PointsBounds(const std::vector<Point>& pts, f32 grow) {
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (const Point& p : pts) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return Inset(b, -grow);
}

bool ParseKind(const std::string& token, i32* kind, i32* mirrorKind) {
  char* end = nullptr;
  long k = std::strtol(token.c_str(), &end, 10);
  long m = k;
  if (*end == ':') m = std::strtol(end + 1, &end, 10);
  if (*end != '\0' || k < 0 || k > 254 || m < 0 || m > 254) return false;
  *kind = static_cast<i32>(k);
  *mirrorKind = static_cast<i32>(m);
  return true;
}

// A point list: pairs of numbers, or "arc cx cy r a0 a1 steps".
bool ParsePoints(std::istringstream& in, std::vector<Point>* pts) {
  std::string tok;
  while (in >> tok) {
    if (tok == "arc") {
      f32 cx, cy, r, a0, a1;
      i32 steps;
      if (!(in >> cx >> cy >> r >> a0 >> a1 >> steps) || steps < 1) return false;
      for (i32 i = 0; i <= steps; ++i) {
        f32 a = (a0 + (a1 - a0) * static_cast<f32>(i) / static_cast<f32>(steps)) * Pi / 180.0f;
        pts->push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
      }
      continue;
    }
    char* end = nullptr;
    f32 x = std::strtof(tok.c_str(), &end);
    if (*end != '\0') return false;
    f32 y;
    if (!(in >> y)) return false;
    pts->push_back({x, y});
  }
  return true;
}

// The copy mirrored about the axis x = a.
TableShape Mirrored(const TableShape& s, i32 kind, f32 a) {
  TableShape m = s;
  m.kind = kind;
  for (Point& p : m.points) p.x = 2.0f * a - p.x;
  std::reverse(m.points.begin(), m.points.end());
  m.cx = 2.0f * a - s.cx;
  m.bounds = {2.0f * a - s.bounds.x1, s.bounds.y0, 2.0f * a - s.bounds.x0, s.bounds.y1};
  return m;
}

}  // namespace

i32 ParseTableLayout(const std::string& text, TableLayout* layout, std::string* error) {
  *layout = TableLayout{};
  std::istringstream lines(text);
  std::string line;
  i32 number = 0;
  f32 axis = 0.0f;
  auto fail = [&](const char* what) {
    *error = "line " + std::to_string(number) + ": " + what;
    return 0;
  };
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    bool mirror = word == "mirror";
    if (mirror && !(in >> word)) return fail("mirror of nothing");
    if (word == "size") {
      if (!(in >> layout->width >> layout->height) || layout->width < 64 || layout->height < 64) return fail("bad size");
      axis = static_cast<f32>(layout->width) * 0.5f;
      continue;
    }
    if (word == "axis") {
      if (!(in >> axis) || axis <= 0.0f || axis >= static_cast<f32>(layout->width)) return fail("bad axis");
      continue;
    }
    if (layout->width == 0) return fail("size must come first");
    std::string kindText;
    if (!(in >> kindText)) return fail("no kind");
    i32 kind = 0;
    i32 mirrorKind = 0;
    if (!ParseKind(kindText, &kind, &mirrorKind)) return fail("bad kind");
    const f32 w = 2.0f * axis;
    if (word == "floor") {
      Box b{};
      if (!(in >> b.x0 >> b.y0 >> b.x1 >> b.y1)) return fail("bad floor");
      layout->floors.push_back({kind, b});
      if (mirror) layout->floors.push_back({mirrorKind, {w - b.x1, b.y0, w - b.x0, b.y1}});
      continue;
    }
    TableShape s{};
    s.kind = kind;
    if (!(in >> s.material >> s.height >> s.bevel) || s.height <= 0.0f || s.bevel < 0.0f) return fail("bad solid");
    if (word == "circle") {
      s.type = ShapeType::Circle;
      if (!(in >> s.cx >> s.cy >> s.r) || s.r <= 0.0f) return fail("bad circle");
      s.bounds = {s.cx - s.r, s.cy - s.r, s.cx + s.r, s.cy + s.r};
    } else {
      if (word == "outline") {
        s.type = ShapeType::Outline;
      } else if (word == "poly") {
        s.type = ShapeType::Poly;
      } else if (word == "rail") {
        s.type = ShapeType::Rail;
      } else {
        return fail("unknown word");
      }
      if (!ParsePoints(in, &s.points)) return fail("bad points");
      size_t need = s.type == ShapeType::Rail ? 2 : 3;
      if (s.points.size() < need) return fail("too few points");
      s.bounds = s.type == ShapeType::Outline ? Box{-1e6f, -1e6f, 1e6f, 1e6f}
                                              : PointsBounds(s.points, s.type == ShapeType::Rail ? s.bevel : 0.0f);
    }
    layout->shapes.push_back(s);
    if (mirror) layout->shapes.push_back(Mirrored(s, mirrorKind, axis));
  }
  if (layout->width == 0) return fail("no size");
  return 1;
}

i32 LoadTableLayout(const std::string& path, TableLayout* layout, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *error = "cannot read " + path;
    return 0;
  }
  std::stringstream text;
  text << f.rdbuf();
  return ParseTableLayout(text.str(), layout, error);
}

std::string TableLayoutPath() { return std::string(OV2_DATA_DIR) + "/table/layout.txt"; }

f32 ShapeDistance(const TableShape& s, f32 x, f32 y) {
  switch (s.type) {
    case ShapeType::Outline:
      return -SdPolygon(x, y, s.points);
    case ShapeType::Poly:
      return SdPolygon(x, y, s.points);
    case ShapeType::Circle:
      return Length(x - s.cx, y - s.cy) - s.r;
    case ShapeType::Rail: {
      f32 d = 1e9f;
      for (size_t i = 1; i < s.points.size(); ++i) d = std::min(d, SegmentDistance(x, y, s.points[i - 1], s.points[i]));
      return d - s.bevel;
    }
  }
  return 1e9f;
}

const FlipperPlace TableFlippers[FlipperCount] = {
    {{428, 1931}, {404, 1884, 106, 100}, true},
    {{596, 1931}, {518, 1884, 102, 100}, false},
    {{282, 1682}, {250, 1612, 119, 157}, true},
    {{742, 1682}, {652, 1612, 125, 157}, false},
};

const i32 LowerTipPath[2][FlipperPhaseCount][2] = {
    {{497, 1968}, {499, 1965}, {500, 1963}, {501, 1961}, {502, 1959}, {502, 1959}, {503, 1957}, {504, 1954},
     {505, 1951}, {505, 1950}, {506, 1947}, {506, 1946}, {506, 1944}, {507, 1940}, {507, 1939}, {507, 1937},
     {507, 1935}, {507, 1932}, {507, 1930}, {506, 1929}, {506, 1927}, {506, 1924}, {505, 1923}, {505, 1919},
     {504, 1918}, {503, 1917}, {503, 1913}, {502, 1911}, {501, 1910}, {500, 1908}},
    {{527, 1968}, {526, 1966}, {525, 1964}, {524, 1962}, {523, 1960}, {522, 1958}, {522, 1957}, {521, 1955},
     {520, 1952}, {520, 1951}, {519, 1948}, {519, 1946}, {518, 1942}, {518, 1941}, {518, 1939}, {518, 1937},
     {518, 1935}, {518, 1933}, {518, 1930}, {518, 1928}, {519, 1927}, {519, 1924}, {519, 1920}, {520, 1920},
     {521, 1919}, {521, 1915}, {522, 1914}, {523, 1912}, {524, 1910}, {525, 1908}},
};

FlipperPose FlipperAt(i32 flipper, i32 phase) {
  phase = std::clamp(phase, 0, FlipperPhaseCount - 1);
  const FlipperPlace& place = TableFlippers[flipper];
  FlipperPose pose{};
  pose.pivot = place.pivot;
  pose.pivotRadius = 11.0f;
  pose.tipRadius = 6.0f;
  if (flipper < 2) {
    pose.tip = {static_cast<f32>(LowerTipPath[flipper][phase][0]), static_cast<f32>(LowerTipPath[flipper][phase][1])};
  } else {
    // The upper flippers rise from 45 degrees below the horizontal to 10.5 above at phase 22,
    // the highest they reach in play, and on to 68 degrees at 28, which opens the
    // launch lane's exit beside the pivot.
    f32 deg = phase <= 22 ? -45.0f + 55.5f * static_cast<f32>(phase) / 22.0f
                          : 10.5f + 57.5f * static_cast<f32>(std::min(phase, 28) - 22) / 6.0f;
    f32 a = deg * Pi / 180.0f;
    f32 dx = std::cos(a) * (place.left ? 1.0f : -1.0f);
    f32 dy = -std::sin(a);
    pose.tip = {place.pivot.x + dx * 56.0f, place.pivot.y + dy * 56.0f};
  }
  f32 dx = pose.tip.x - pose.pivot.x;
  f32 dy = pose.tip.y - pose.pivot.y;
  f32 l = Length(dx, dy);
  pose.tipCentre = {pose.tip.x - dx / l * pose.tipRadius, pose.tip.y - dy / l * pose.tipRadius};
  return pose;
}

f32 FlipperDistance(const FlipperPose& p, f32 x, f32 y) {
  f32 ex = p.tipCentre.x - p.pivot.x;
  f32 ey = p.tipCentre.y - p.pivot.y;
  f32 l2 = ex * ex + ey * ey;
  f32 t = Clamp01(((x - p.pivot.x) * ex + (y - p.pivot.y) * ey) / l2);
  f32 r = p.pivotRadius + (p.tipRadius - p.pivotRadius) * t;
  return Length(x - p.pivot.x - ex * t, y - p.pivot.y - ey * t) - r;
}

std::vector<u8> FlipperMaskFrame(i32 flipper, i32 phase) {
  const FlipperBox& b = TableFlippers[flipper].box;
  FlipperPose pose = FlipperAt(flipper, phase);
  std::vector<u8> px(static_cast<size_t>(b.w) * b.h, 0);
  for (i32 y = 0; y < b.h; ++y) {
    for (i32 x = 0; x < b.w; ++x) {
      f32 cx = static_cast<f32>(b.x + x) + 0.5f;
      f32 cy = static_cast<f32>(b.y + y) + 0.5f;
      f32 d = FlipperDistance(pose, cx, cy);
      // The shield's halo wraps the bat, not the pivot's cap, so the guides that end in the
      // pivot lead a ball onto the bat without a bump. It grows in gently from the pivot's
      // side: a sudden step in the bat's edge would be a notch a rolling ball rests in.
      f32 ex = pose.tipCentre.x - pose.pivot.x;
      f32 ey = pose.tipCentre.y - pose.pivot.y;
      f32 along = ((cx - pose.pivot.x) * ex + (cy - pose.pivot.y) * ey) / (ex * ex + ey * ey);
      f32 halo = ShieldReach * std::clamp((along - 0.3f) / 0.4f, 0.0f, 1.0f);
      if (d < BallRadius) {
        px[static_cast<size_t>(y) * b.w + x] = FlipperBodyKind;
      } else if (d < BallRadius + halo) {
        px[static_cast<size_t>(y) * b.w + x] = FlipperShieldKind;
      }
    }
  }
  return px;
}

i32 MapKindOf(const TableShape& shape, i32 y) {
  if (shape.kind == 15 && (y < ImpactRowFirst || y >= ImpactRowEnd)) return ImpactFallbackKind;
  return shape.kind;
}

std::vector<u8> BuildSurfaceMap(const TableLayout& layout) {
  const i32 w = layout.width;
  const i32 h = layout.height;
  std::vector<u8> map(static_cast<size_t>(w) * h, 0);
  ParallelRows(h, [&](i32 y) {
    f32 py = static_cast<f32>(y) + 0.5f;
    for (i32 x = 0; x < w; ++x) {
      f32 px = static_cast<f32>(x) + 0.5f;
      f32 best = BallRadius;
      const TableShape* nearest = nullptr;
      for (const TableShape& s : layout.shapes) {
        const Box& b = s.bounds;
        if (px < b.x0 - BallRadius || px > b.x1 + BallRadius || py < b.y0 - BallRadius || py > b.y1 + BallRadius) continue;
        f32 d = ShapeDistance(s, px, py);
        if (d < best) {
          best = d;
          nearest = &s;
        }
      }
      u8 v = 0;
      if (nearest != nullptr) {
        v = static_cast<u8>(MapKindOf(*nearest, y));
      } else {
        for (const FloorMark& f : layout.floors) {
          if (px >= f.box.x0 && px < f.box.x1 && py >= f.box.y0 && py < f.box.y1) v = static_cast<u8>(f.kind);
        }
      }
      map[static_cast<size_t>(y) * w + x] = v;
    }
  });
  return map;
}

void TableToView(f32 x, f32 y, f32 z, f32 out[3]) {
  out[0] = (x - 24.0f) * (788.68f - (-906.215f)) / (933.0f - 24.0f) + (-906.215f);
  out[1] = (y - 31.0f) * (-566.636f - 3034.822f) / (1961.0f - 31.0f) + 3034.822f;
  out[2] = z + 20.0f;
}

void ViewToTable(const f32 v[3], f32* x, f32* y, f32* z) {
  *x = (v[0] + 906.215f) * (933.0f - 24.0f) / (788.68f + 906.215f) + 24.0f;
  *y = (v[1] - 3034.822f) * (1961.0f - 31.0f) / (-566.636f - 3034.822f) + 31.0f;
  *z = v[2] - 20.0f;
}

SceneCamera MakeSceneCamera() {
  SceneCamera c{};
  f32 centre[3];
  TableToView(512.0f, 0.0f, 0.0f, centre);
  const f32 pitch = 0.9053f;  // the view axis dips 51.9 degrees below the horizontal
  c.eye[0] = centre[0];
  c.eye[1] = -1840.0f;
  c.eye[2] = 3235.0f;
  c.right[0] = 1.0f;
  c.up[1] = std::sin(pitch);
  c.up[2] = std::cos(pitch);
  c.back[1] = -std::cos(pitch);
  c.back[2] = std::sin(pitch);
  c.focal = 1084.0f;
  c.cx = 512.0f;
  c.cy = 384.0f;
  // Codes cover everything a ball, unit or shot can reach, the mirrored upper zone too.
  c.nearDepth = -1500.0f;
  c.farDepth = -12000.0f;
  return c;
}

TableCamera ToTableCamera(const SceneCamera& c) {
  TableCamera t{};
  t.fx = -c.focal;
  t.fy = c.focal;
  t.cx = c.cx;
  t.cy = c.cy;
  for (i32 i = 0; i < 3; ++i) {
    t.m[i * 3 + 0] = c.right[i];
    t.m[i * 3 + 1] = c.up[i];
    t.m[i * 3 + 2] = c.back[i];
  }
  f32 e[3] = {c.eye[0], c.eye[1], c.eye[2]};
  t.m[9] = -(c.right[0] * e[0] + c.right[1] * e[1] + c.right[2] * e[2]);
  t.m[10] = -(c.up[0] * e[0] + c.up[1] * e[1] + c.up[2] * e[2]);
  t.m[11] = -(c.back[0] * e[0] + c.back[1] * e[1] + c.back[2] * e[2]);
  t.depth16384 = c.nearDepth;
  t.depth0 = c.farDepth;
  return t;
}

u16 DepthCodeOf(const SceneCamera& c, f32 camZ) {
  f32 v = std::trunc((camZ - c.farDepth) * 16384.0f / (c.nearDepth - c.farDepth));
  return static_cast<u16>(std::clamp(v, 0.0f, 16384.0f));
}

void ParallelRows(i32 count, const std::function<void(i32)>& fn) {
  u32 n = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  std::atomic<i32> next{0};
  std::vector<std::thread> pool;
  for (u32 t = 0; t < n; ++t) {
    pool.emplace_back([&]() {
      for (i32 r = next.fetch_add(1); r < count; r = next.fetch_add(1)) fn(r);
    });
  }
  for (std::thread& t : pool) t.join();
}

}  // namespace datagen
