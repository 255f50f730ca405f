#include "FoeArt.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

#include "FoeModels.h"
#include "SeededRandom.h"

namespace datagen {
namespace {

constexpr f32 Pi = 3.14159265f;
constexpr f32 Tau = 6.28318531f;

struct Frame {
  Cel cel;
  i32 hotX;
  i32 hotY;
};
using ModelFn = std::function<Model(i32)>;
using CelFn = std::function<void(i32 frame, Cel* cel, f32 scale)>;

Colour Glow(u32 hex, f32 k) { return Hex(hex) * k; }

// ---------------------------------------------------------------------------------------
// Sizing: every frame takes its size from the table camera's perspective.

// A model drawn at the forty distances: column c of row r is frame r x columns + c. Each
// column is rendered once, large, and shrunk to every row's size.
std::vector<Frame> UnitRows(i32 columns, f32 span, const ModelFn& model) {
  const f32 nearScale = TableDepthScale(DistanceRowTableY(UnitDistanceRows - 1, UnitDistanceRows));
  const i32 base = static_cast<i32>(std::ceil(span * nearScale * 1.75f));
  std::vector<Cel> cels;
  for (i32 c = 0; c < columns; ++c) cels.push_back(RenderModel(model(c), {base, base, static_cast<f32>(base) / span, {0, 0, 0}}));
  std::vector<Frame> frames;
  for (i32 r = 0; r < UnitDistanceRows; ++r) {
    const i32 size = std::max(8, static_cast<i32>(std::lround(span * TableDepthScale(DistanceRowTableY(r, UnitDistanceRows)))));
    for (i32 c = 0; c < columns; ++c) frames.push_back({ResizeCel(cels[static_cast<size_t>(c)], size, size), size / 2, size / 2});
  }
  return frames;
}

// A large unit of one row: every frame the same size, drawn as it looks at table y atY.
std::vector<Frame> BossFrames(i32 count, f32 spanX, f32 spanY, f32 atY, Vec3 look, const ModelFn& model,
                              const CelFn& post = nullptr) {
  const f32 s = TableDepthScale(atY);
  const i32 w = static_cast<i32>(std::lround(spanX * s));
  const i32 h = static_cast<i32>(std::lround(spanY * s));
  std::vector<Frame> frames;
  for (i32 f = 0; f < count; ++f) {
    // Rendered half as large again and shrunk: smooth edges at a modest cost.
    const i32 bw = w * 3 / 2;
    const i32 bh = h * 3 / 2;
    const f32 bs = s * static_cast<f32>(bw) / static_cast<f32>(w);
    Cel big = RenderModel(model(f), {bw, bh, bs, look});
    if (post) post(f, &big, bs);
    frames.push_back({ResizeCel(big, w, h), w / 2, h / 2});
  }
  return frames;
}

// A painted animation at `rows` distances: each frame is painted once at the nearest size
// and shrunk for the farther rows. Frame order: row x count + frame.
std::vector<Frame> DistanceAnimation(i32 rows, i32 count, f32 span, const CelFn& paint) {
  const f32 nearScale = TableDepthScale(DistanceRowTableY(rows - 1, rows));
  const i32 base = static_cast<i32>(std::ceil(span * nearScale * 1.5f));
  std::vector<Cel> cels;
  for (i32 f = 0; f < count; ++f) {
    Cel c(base, base);
    paint(f, &c, static_cast<f32>(base) / span);
    cels.push_back(std::move(c));
  }
  std::vector<Frame> frames;
  for (i32 r = 0; r < rows; ++r) {
    const i32 size = std::max(4, static_cast<i32>(std::lround(span * TableDepthScale(DistanceRowTableY(r, rows)))));
    for (const Cel& c : cels) frames.push_back({ResizeCel(c, size, size), size / 2, size / 2});
  }
  return frames;
}

// A painted animation of one size, for the middle of the table.
std::vector<Frame> FlatAnimation(i32 count, f32 span, const CelFn& paint) {
  const f32 s = TableDepthScale(900.0f);
  const i32 size = static_cast<i32>(std::lround(span * s));
  std::vector<Frame> frames;
  for (i32 f = 0; f < count; ++f) {
    Cel c(size * 2, size * 2);
    paint(f, &c, s * 2.0f);
    frames.push_back({ResizeCel(c, size, size), size / 2, size / 2});
  }
  return frames;
}

// ---------------------------------------------------------------------------------------
// Palette and pixels.

FoeSprite FinishSprite(const std::string& name, const std::vector<Frame>& frames) {
  FoeSprite out;
  out.name = name;
  std::vector<Colour> opaque;
  std::vector<std::vector<Colour>> shown(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const Cel& c = frames[i].cel;
    shown[i].resize(c.alpha.size());
    for (size_t p = 0; p < c.alpha.size(); ++p) {
      f32 a = c.alpha[p];
      if (a < 0.4f) continue;
      Colour v = c.colour.pixels[p] * (1.0f / std::sqrt(a));
      shown[i][p] = v;
      opaque.push_back(v);
    }
  }
  Image all(std::max<i32>(1, static_cast<i32>(opaque.size())), 1);
  for (size_t p = 0; p < opaque.size(); ++p) all.pixels[p] = opaque[p];
  out.palette = BuildGamePalette({{&all, 1}});
  // Nearest entries by 6-bit colour, found once each.
  std::vector<u8> cache(1u << 18, 0);
  auto index = [&](Colour c) {
    u32 hex = ToHex(c);
    u32 key = ((hex >> 18) << 12) | (((hex >> 10) & 63) << 6) | ((hex >> 2) & 63);
    if (cache[key] == 0) cache[key] = NearestGameColour(out.palette, hex >> 16, (hex >> 8) & 255, hex & 255);
    return cache[key];
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    const Cel& c = frames[i].cel;
    IndexedFrame f;
    f.width = c.width();
    f.height = c.height();
    f.hotspotX = frames[i].hotX;
    f.hotspotY = frames[i].hotY;
    f.pixels.assign(c.alpha.size(), 0);
    for (size_t p = 0; p < c.alpha.size(); ++p) {
      if (c.alpha[p] >= 0.4f) f.pixels[p] = index(shown[i][p]);
    }
    out.frames.push_back(std::move(f));
  }
  const size_t step = std::max<size_t>(1, opaque.size() / 6000);
  out.sample = Image(std::max<i32>(1, static_cast<i32>((opaque.size() + step - 1) / step)), 1);
  for (size_t p = 0, k = 0; p < opaque.size(); p += step, ++k) out.sample.pixels[k] = opaque[p];
  return out;
}

// ---------------------------------------------------------------------------------------
// The ships. Models in table pixels: x right, y up the table (the nose points down it, to
// the flippers, at -y), z up.

constexpr f32 ShipSpan = 120.0f;

Model Crab(i32 col) {
  Model m;
  const f32 open[6] = {0.15f, 0.22f, 0.45f, 0.62f, 0.85f, 0.7f};
  const f32 charge[6] = {0.0f, 0.0f, 0.45f, 0.9f, 2.2f, 1.1f};
  m.Add(Blob({0, 2, 12}, {30, 26, 12}, Hex(0xC8281A), 0.55f));
  m.Add(Blob({0, 6, 19}, {22, 18, 8}, Hex(0xFF6A18), 0.85f));
  m.AddPair(Blob({10, -18, 20}, {5, 5, 5}, Hex(0xFFE040), 0.9f, 0, 0, 0, Glow(0xFFD020, 0.7f)));
  m.Add(Blob({0, -24, 12}, {7, 5, 5}, Hex(0x401008), 0.4f, 0, 0, 0, Glow(0xFFB030, charge[col])));
  const f32 lift = col >= 2 ? 6.0f : 0.0f;
  m.AddPair(Blob({30, -10, 12 + lift * 0.5f}, {17, 6, 6}, Hex(0xD03A20), 0.5f, -0.6f));
  m.AddPair(Blob({42, -30, 13 + lift}, {5, 13, 4}, Hex(0xFF8030), 0.6f, -open[col]));
  m.AddPair(Blob({40, -31, 11 + lift}, {4, 12, 3}, Hex(0xA02010), 0.5f, open[col] * 0.8f));
  for (i32 k = 0; k < 3; ++k) {
    f32 step = (col == 1 ? ((k % 2) ? 0.25f : -0.25f) : 0.0f);
    m.AddPair(Blob({28, 6.0f + 9.0f * k, 5}, {13, 2.5f, 2.5f}, Hex(0x701810), 0.3f, 0.35f - 0.35f * k + step));
  }
  return col == 1 ? Rotated(m, 0, 0, 0.25f) : m;
}

Model Ant(i32 col) {
  Model m;
  const Colour green = Hex(0x28C040);
  m.Add(Blob({0, 22, 12}, {13, 20, 11}, Hex(0x1A9030), 0.6f, 0, 0, 0, col == 2 ? Glow(0x80FF60, 0.8f) : Colour{0, 0, 0}));
  m.Add(Blob({0, 0, 13}, {9, 10, 8}, green, 0.6f));
  m.Add(Blob({0, -17, 14}, {11, 9, 8}, Hex(0x40E060), 0.7f));
  m.AddPair(Blob({6, -24, 18}, {3.5f, 3.5f, 3.5f}, Hex(0xFFFFFF), 0.9f, 0, 0, 0, Glow(0xC0FF40, 0.8f)));
  const f32 jaw = col >= 3 ? 0.7f : 0.2f;
  m.AddPair(Blob({7, -28, 11}, {3, 9, 2.5f}, Hex(0x0A5018), 0.4f, -jaw));
  m.AddPair(Blob({7, -20, 24}, {2, 14, 2}, Hex(0x0A5018), 0.3f, -0.4f, 0.7f));
  if (col >= 3) m.Add(Blob({0, -32, 12}, {5, 4, 4}, Hex(0xFFFFFF), 0.5f, 0, 0, 0, Glow(0x80FF40, col == 4 ? 2.4f : 1.2f)));
  for (i32 k = 0; k < 3; ++k) {
    f32 swing = col == 1 ? ((k % 2) ? 0.35f : -0.35f) : 0.0f;
    m.AddPair(Blob({14, -6.0f + 8.0f * k, 6}, {14, 2, 2}, Hex(0x0C6020), 0.3f, 0.5f - 0.5f * k + swing));
  }
  return m;
}

Model Snake(i32 col) {
  Model m;
  const f32 phase = col == 1 ? 1.2f : 0.0f;
  for (i32 k = 7; k >= 0; --k) {
    f32 t = static_cast<f32>(k) / 7.0f;
    f32 x = 16.0f * std::sin(t * 5.0f + phase);
    f32 y = -20.0f + 52.0f * t;
    f32 r = 11.0f - 6.0f * t;
    Colour c = Mix(Hex(0xD020E0), Hex(0x6010C0), t);
    m.Add(Blob({x, y, 10 + r * 0.3f}, {r, r, r * 0.8f}, c, 0.75f));
  }
  f32 hx = 16.0f * std::sin(phase);
  m.Add(Blob({hx, -30, 13}, {12, 12, 9}, Hex(0xF040F0), 0.8f));
  m.AddPair(Moved(Blob({6, -38, 18}, {3, 3, 3}, Hex(0xFFFFFF), 0.9f, 0, 0, 0, Glow(0xFF60FF, 0.9f)), {hx, 0, 0}));
  if (col >= 2) {
    m.Add(Blob({hx, -41, 10}, {7, 5, 3}, Hex(0x300030), 0.2f, 0, 0, 0, Glow(0xFF80FF, col == 3 ? 2.2f : 0.8f)));
  }
  return m;
}

Model Claw(i32 col) {
  Model m;
  m.Add(Blob({0, 0, 12}, {22, 22, 10}, Hex(0x1A50D0), 0.7f));
  m.Add(Blob({0, 0, 20}, {12, 12, 6}, Hex(0x40C8FF), 0.9f, 0, 0, 0, Glow(0x40B0FF, col >= 3 ? 1.6f : 0.5f)));
  const f32 spin = col == 1 ? 0.35f : (col == 2 ? 0.7f : 0.0f);
  const f32 open = col >= 3 ? 0.55f : 0.1f;
  for (i32 k = 0; k < 3; ++k) {
    f32 a = spin + static_cast<f32>(k) * Tau / 3.0f - Pi / 2.0f;
    Part claw = Blob({30, 0, 12}, {16, 5, 5}, Hex(0x2C80F0), 0.6f, open);
    Part tip = Blob({44, open * 12.0f, 12}, {7, 3, 3}, Hex(0xA0E8FF), 0.8f, open + 0.9f);
    m.Add(Turned(claw, {0, 0, 0}, a));
    m.Add(Turned(tip, {0, 0, 0}, a));
  }
  if (col == 4) m.Add(Blob({0, -20, 12}, {6, 6, 6}, Hex(0xFFFFFF), 0.4f, 0, 0, 0, Glow(0x60D0FF, 2.4f)));
  return m;
}

Model Bomb(i32 col) {
  Model m;
  m.Add(Blob({0, 0, 14}, {22, 22, 20}, Hex(0x505864), 0.8f));
  const f32 spin = static_cast<f32>(col) * 0.4f;
  for (i32 k = 0; k < 8; ++k) {
    f32 a = spin + static_cast<f32>(k) * Tau / 8.0f;
    m.Add(Blob({std::cos(a) * 24, std::sin(a) * 24, 14}, {8, 2.5f, 2.5f}, Hex(0xC0C8D0), 0.9f, a));
  }
  m.Add(Blob({0, 0, 34}, {3, 3, 8}, Hex(0x8A9098), 0.6f));
  const f32 blink[4] = {0.0f, 2.4f, 0.9f, 0.3f};
  m.Add(Blob({0, 0, 43}, {5, 5, 5}, Hex(0xFF3020), 0.9f, 0, 0, 0, Glow(0xFF2010, blink[col])));
  m.Add(Blob({0, -15, 26}, {9, 4, 4}, Hex(0xFFD020), 0.5f, 0, 0.5f, 0, Glow(0xFFA000, 0.3f)));
  return m;
}

Model Defender(i32 col) {
  Model m;
  m.Add(Blob({0, 0, 8}, {30, 30, 7}, Hex(0xC89A20), 0.8f));
  m.Add(Blob({0, 0, 14}, {14, 14, 8}, Hex(0xFFD860), 0.9f, 0, 0, 0, Glow(0xFFC040, 0.5f)));
  for (i32 k = 0; k < 6; ++k) {
    f32 a = static_cast<f32>(col) * Tau / 18.0f + static_cast<f32>(k) * Tau / 6.0f;
    bool lit = (k + col) % 3 == 0;
    m.Add(Blob({std::cos(a) * 24, std::sin(a) * 24, 13}, {4, 4, 3}, Hex(0xFFF0C0), 0.8f, 0, 0, 0,
               lit ? Glow(0xFFE080, 1.5f) : Glow(0xFF9020, 0.2f)));
  }
  return m;
}

// A one-sided ship: its heavy plate faces `side` (0 left, 1 bottom, 2 right, 3 top).
Model OneSided(i32 side, i32 col) {
  Model m;
  m.Add(Blob({0, 0, 12}, {24, 24, 12}, Hex(0x10A0A0), 0.6f));
  m.Add(Blob({0, -4, 20}, {12, 12, 7}, Hex(0x60FFF0), 0.9f, 0, 0, 0, Glow(0x40FFE0, col == 1 ? 0.9f : 0.3f)));
  // The plate: a thick shield curved round one side, on the model's left (-x), then turned.
  Model plate;
  plate.Add(Blob({-28, 0, 13}, {8, 30, 15}, Hex(0xB8C0C8), 0.95f));
  plate.Add(Blob({-33, 0, 13}, {4, 22, 10}, Hex(0xE0E8F0), 0.95f));
  for (i32 k = -1; k <= 1; ++k) plate.Add(Blob({-35, 12.0f * k, 13}, {2, 3, 3}, Hex(0xFF4020), 0.4f, 0, 0, 0, Glow(0xFF3010, 0.6f)));
  const f32 turn[4] = {0.0f, Pi / 2.0f, Pi, -Pi / 2.0f};  // left, toward the player (-y), right, away
  for (const Part& p : Rotated(plate, turn[side], 0, 0).parts) m.Add(p);
  return m;
}

// A pusher: a ram ship whose prow glows when it is engaged.
Model Pusher(i32 variant, i32 col) {
  Model m;
  const Colour body = Mix(Hex(0xF0C010), Hex(0xF07010), static_cast<f32>(variant) / 3.0f);
  m.Add(Blob({0, 6, 12}, {26, 20, 11}, body, 0.6f));
  m.Add(Blob({0, 12, 20}, {14, 10, 6}, Hex(0x202020), 0.9f));
  m.AddPair(Blob({24, 16, 10}, {8, 14, 8}, Hex(0x303030), 0.5f));
  const f32 pulse = col == 0 ? 0.0f : (col == 1 ? 1.2f : 2.2f);
  m.Add(Blob({0, -18, 11}, {22, 8, 9}, Hex(0x909090), 0.9f, 0, 0, 0, Glow(0xFF6010, pulse * 0.6f)));
  for (i32 k = -2; k <= 2; ++k) {
    m.Add(Blob({8.0f * k, -25, 11}, {3, 4, 6}, Hex(0xE0E0E0), 0.9f, 0, 0, 0, Glow(0xFFA030, pulse)));
  }
  m.AddPair(Blob({16, 28, 11}, {5, 4, 4}, Hex(0x401000), 0.3f, 0, 0, 0, Glow(0xFF8020, col == 0 ? 0.2f : 1.2f)));
  return Rotated(m, static_cast<f32>(variant) * 0.2f - 0.3f, 0, 0);
}

// The five damage stages of one armoured pod: damage 0 intact .. 4 nearly wrecked.
Model Multi(i32 damage) {
  Model m;
  SeededRandom rng(77);
  m.Add(Blob({0, 0, 13}, {26, 26, 13}, Mix(Hex(0x8030E0), Hex(0x401870), damage * 0.18f), 0.7f));
  m.Add(Blob({0, 0, 22}, {10, 10, 6}, Hex(0xFF60A0), 0.8f, 0, 0, 0, Glow(0xFF3080, 0.5f + 0.3f * damage)));
  for (i32 k = 0; k < 8; ++k) {
    bool lost = k < damage * 2 && (k % 2 == 0 || damage >= 3);
    f32 a = static_cast<f32>(k) * Tau / 8.0f + 0.2f;
    if (!lost) m.Add(Blob({std::cos(a) * 24, std::sin(a) * 24, 15}, {10, 7, 7}, Hex(0xC0A8F0), 0.9f, a));
  }
  for (i32 k = 0; k < damage * 2; ++k) {
    f32 a = rng.Range(0, Tau);
    f32 r = rng.Range(8, 22);
    m.Add(Blob({std::cos(a) * r, std::sin(a) * r, 22}, {3, 3, 3}, Hex(0xFFB040), 0.2f, 0, 0, 0, Glow(0xFF7010, 1.2f)));
  }
  return m;
}

Model PowerUp(i32 col) {
  Model m;
  const f32 a = static_cast<f32>(col) * Tau / 8.0f;
  m.Add(Blob({0, 0, 10}, {30, 30, 5}, Hex(0x20A060), 0.7f));
  m.Add(Blob({0, 0, 20}, {10, 20, 10}, Hex(0xF0F8FF), 0.95f, a, 0, 0, Glow(0x60FF90, 0.35f)));
  m.Add(Blob({0, 0, 20}, {11, 6, 11}, Hex(0x20FF80), 0.7f, a, 0, 0, Glow(0x20FF80, 0.9f)));
  for (i32 k = 0; k < 4; ++k) {
    f32 b = a + static_cast<f32>(k) * Tau / 4.0f;
    m.Add(Blob({std::cos(b) * 28, std::sin(b) * 28, 10}, {5, 5, 4}, Hex(0xFFFFFF), 0.8f, 0, 0, 0, Glow(0x80FFB0, 1.0f)));
  }
  return m;
}

Model Ring(i32 col) {
  Model m;
  const f32 a0 = static_cast<f32>(col) * Tau / 8.0f / 14.0f * 2.0f;
  for (i32 k = 0; k < 14; ++k) {
    f32 a = a0 + static_cast<f32>(k) * Tau / 14.0f;
    bool lit = (k + col) % 7 == 0;
    m.Add(Blob({std::cos(a) * 30, std::sin(a) * 30, 12}, {8, 5, 6}, Hex(0xFFC830), 0.9f, a + Pi / 2.0f, 0, 0,
               lit ? Glow(0xFFF0A0, 1.6f) : Glow(0xFF9000, 0.35f)));
  }
  return m;
}

// ---------------------------------------------------------------------------------------
// The bosses.

// The eye: an armoured socket whose lids open on a glowing eye. Frames 0..10 open the lids,
// 11..30 the eye looks round, 31..39 it charges and fires (36), 40..56 it is locked open.
Model Eye(i32 f, bool nearOne) {
  Model m;
  const Colour shell = nearOne ? Hex(0x20A070) : Hex(0x8A2CC0);
  const Colour iris = nearOne ? Hex(0x60FF40) : Hex(0xFF4060);
  f32 open = f <= 10 ? static_cast<f32>(f) / 10.0f : 1.0f;
  f32 look = f >= 11 && f <= 30 ? std::sin(static_cast<f32>(f - 11) / 20.0f * Tau) : 0.0f;
  f32 charge = f >= 31 && f <= 39 ? (f <= 36 ? static_cast<f32>(f - 30) / 6.0f : static_cast<f32>(40 - f) / 4.0f) : 0.0f;
  if (f == 36) charge = 3.0f;
  bool locked = f >= 40;
  f32 pulse = locked ? 0.6f + 0.4f * std::sin(static_cast<f32>(f - 40) / 17.0f * Tau * 2.0f) : 0.0f;
  // Facing the player: discs turned toward the camera (40 degrees about x), the lids
  // sliding apart along the screen's vertical.
  constexpr f32 Face = 0.698f;
  const Vec3 centre{0, 0, 30};
  const Vec3 toward{0, -0.643f, 0.766f};
  const Vec3 up{0, 0.766f, 0.643f};
  m.Add(Blob({0, 14, 24}, {60, 40, 26}, shell * 0.6f, 0.5f));
  m.Add(Blob(centre, {36, 36, 36}, Hex(0xF4F0E8), 0.9f));
  m.Add(Blob(centre + toward * 34.0f + Vec3{look * 10.0f, 0, 0}, {17, 17, 5}, iris, 0.9f, 0, Face, 0, iris * (0.5f + charge + pulse)));
  m.Add(Blob(centre + toward * 38.0f + Vec3{look * 11.0f, 0, 0}, {7, 7, 2}, Hex(0x080008), 0.9f, 0, Face, 0,
             charge > 0 ? Glow(0xFFFFFF, charge * 0.6f) : Colour{0, 0, 0}));
  const f32 slide = 12.0f + open * 30.0f;
  m.Add(Blob(centre + toward * 36.0f + up * slide, {46, 24, 8}, shell, 0.8f, 0, Face));
  m.Add(Blob(centre + toward * 35.0f - up * slide, {46, 24, 8}, shell * 0.8f, 0.8f, 0, Face));
  for (i32 k = 0; k < 6; ++k) {
    f32 a = static_cast<f32>(k) * Tau / 6.0f;
    m.Add(Blob({std::cos(a) * 56, 14, 30 + std::sin(a) * 30}, {7, 7, 7}, Hex(0xD0D0D8), 0.9f, 0, 0, 0, shell * 0.3f));
  }
  if (locked) {
    m.AddPair(Blob({36, -24, 30}, {6, 8, 26}, Hex(0x40E0FF), 0.9f, 0, 0, 0, Glow(0x30C0FF, 0.6f + pulse)));
  }
  return m;
}

Model BallN(i32 f) {
  Model m;
  const f32 roll = static_cast<f32>(f) / 48.0f * Tau;
  m.Add(Blob({0, 0, 30}, {32, 32, 32}, Hex(0x2050C0), 0.85f));
  for (i32 k = 0; k < 4; ++k) {
    f32 a = roll + static_cast<f32>(k) * Tau / 4.0f;
    m.Add(Blob({0, std::sin(a) * 31, 30 + std::cos(a) * 31}, {30, 3, 3}, Hex(0xA0F0FF), 0.9f, 0, a, 0,
               std::cos(a) > -0.2f ? Glow(0x40D0FF, 0.7f) : Colour{0, 0, 0}));
  }
  m.AddPair(Blob({33, 0, 30}, {5, 12, 12}, Hex(0xC0C8D0), 0.9f));
  return m;
}

Model BallP(i32 f) {
  Model m;
  const f32 t = static_cast<f32>(f) / 33.0f * Tau;
  const f32 charge = 0.5f + 0.5f * std::sin(t * 2.0f);
  m.Add(Blob({0, 10, 30}, {80, 42, 30}, Hex(0xB02040), 0.7f));
  m.Add(Blob({0, 10, 48}, {40, 24, 16}, Hex(0xFF7090), 0.9f));
  m.AddPair(Blob({70, 10, 30}, {16, 30, 22}, Hex(0x601020), 0.6f, 0, 0, t * 0.0f));
  m.Add(Blob({0, -40, 26}, {18, 30, 14}, Hex(0x505860), 0.9f));
  m.Add(Blob({0, -70, 24}, {8, 6, 8}, Hex(0xFFFFFF), 0.6f, 0, 0, 0, Glow(0xFF4060, 0.4f + 1.6f * charge)));
  for (i32 k = 0; k < 6; ++k) {
    f32 a = t + static_cast<f32>(k) * Tau / 6.0f;
    m.Add(Blob({std::cos(a) * 60, 10 + std::sin(a) * 28, 50}, {5, 5, 4}, Hex(0xFFE0E8), 0.8f, 0, 0, 0, Glow(0xFF8080, 0.9f)));
  }
  return m;
}

// The walker: four legs stepping (frames 0..24), then it crouches and shows its glowing
// belly (25..36, its weak frames) and rises again (37..39).
Model Legs(i32 f) {
  Model m;
  f32 crouch = 0.0f;
  if (f >= 25 && f <= 36) crouch = std::min(1.0f, static_cast<f32>(f - 24) / 3.0f) * std::min(1.0f, static_cast<f32>(37 - f) / 2.0f);
  if (f >= 37) crouch = static_cast<f32>(40 - f) / 4.0f;
  const f32 walk = f < 25 ? static_cast<f32>(f) / 25.0f * Tau : 0.0f;
  const f32 h = 52.0f - crouch * 26.0f;
  m.Add(Blob({0, 10, h}, {62, 50, 22}, Hex(0x607080), 0.8f));
  m.Add(Blob({0, -30, h + 4}, {28, 20, 16}, Hex(0xFF9020), 0.8f));
  m.AddPair(Blob({12, -48, h + 8}, {5, 5, 5}, Hex(0xFFFFFF), 0.9f, 0, 0, 0, Glow(0xFFC040, 0.9f)));
  m.Add(Blob({0, 0, h - 18}, {30, 30, 10}, Hex(0xFF3010), 0.6f, 0, 0, 0, Glow(0xFF5020, 0.3f + crouch * 2.4f)));
  for (i32 k = 0; k < 4; ++k) {
    f32 sx = (k % 2 == 0) ? -1.0f : 1.0f;
    f32 sy = (k < 2) ? -1.0f : 1.0f;
    f32 step = std::sin(walk + static_cast<f32>(k) * Pi / 2.0f);
    f32 fx = sx * (96.0f - crouch * 10.0f);
    f32 fy = sy * 44.0f + step * 16.0f;
    f32 lift = std::max(0.0f, step) * 10.0f;
    Vec3 hip{sx * 48.0f, sy * 30.0f, h};
    Vec3 knee{sx * 78.0f, sy * 40.0f + step * 8.0f, h + 22.0f + lift};
    Vec3 foot{fx, fy, 4.0f + lift};
    auto bone = [&](Vec3 a, Vec3 b, f32 r, Colour c) {
      Vec3 mid = (a + b) * 0.5f;
      Vec3 d = b - a;
      f32 len = std::sqrt(Dot(d, d)) * 0.5f;
      f32 yaw = std::atan2(d.y, d.x);
      f32 pitch = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
      m.Add(Blob(mid, {len, r, r}, c, 0.7f, yaw, 0, -pitch));
    };
    bone(hip, knee, 8, Hex(0x8090A0));
    bone(knee, foot, 6, Hex(0xB0C0D0));
    m.Add(Blob(foot, {10, 10, 4}, Hex(0x404850), 0.6f));
  }
  return m;
}

// The scorpion: 0..15 it sways, 16..31 it aims its left gun, 32..47 its right, 48..55 it
// is stunned after a hit on the left, 56..63 after a hit on the right.
Model Scorpion(i32 f) {
  Model m;
  i32 phase = f / 16;
  f32 t = static_cast<f32>(f % 16) / 16.0f;
  f32 stun = f >= 48 ? 1.0f : 0.0f;
  f32 sway = std::sin(t * Tau) * (stun > 0 ? 0.3f : 1.0f);
  m.Add(Blob({0, 20, 24}, {52, 60, 20}, Hex(0x2A2A30), 0.8f));
  m.Add(Blob({0, 20, 36}, {36, 44, 12}, Hex(0xD02020), 0.85f));
  m.Add(Blob({0, -30, 26}, {34, 22, 16}, Hex(0xE04030), 0.8f));
  m.AddPair(Blob({14, -48, 34}, {5, 5, 5}, Hex(0xFFFFFF), 0.9f, 0, 0, 0, Glow(0xFFE040, 0.9f)));
  for (i32 side = -1; side <= 1; side += 2) {
    bool aiming = (phase == 1 && side < 0) || (phase == 2 && side > 0);
    f32 raise = aiming ? 12.0f * std::sin(t * Pi) + 6.0f : 0.0f;
    f32 s = static_cast<f32>(side);
    m.Add(Blob({s * 70, -20, 26 + raise * 0.5f}, {30, 8, 8}, Hex(0xB02020), 0.7f, s * 0.5f));
    m.Add(Blob({s * 110, -40, 28 + raise}, {18, 14, 12}, Hex(0xE05040), 0.85f));
    m.Add(Blob({s * 110, -58, 30 + raise}, {6, 8, 6}, Hex(0x303030), 0.9f, 0, 0, 0,
               aiming ? Glow(0x60FF60, 0.6f + 2.0f * t) : Glow(0x206020, 0.3f)));
  }
  for (i32 k = 0; k < 4; ++k) {
    m.AddPair(Blob({56, 10.0f + 18.0f * k, 10}, {20, 4, 4}, Hex(0x501010), 0.5f, 0.4f - 0.25f * k + sway * 0.1f));
  }
  // The tail arches up over the back, its sting over the head; stunned, it droops.
  for (i32 k = 0; k < 7; ++k) {
    f32 u = static_cast<f32>(k) / 6.0f;
    f32 arch = stun > 0 ? 0.35f : 1.0f;
    f32 y = 80.0f + 20.0f * std::sin(u * Pi * 0.5f) - 70.0f * u * u * arch;
    f32 z = 40.0f + 90.0f * std::sin(u * Pi * 0.9f) * arch;
    f32 x = sway * 14.0f * u;
    f32 r = 14.0f - 6.0f * u;
    m.Add(Blob({x, y, z}, {r, r, r}, Mix(Hex(0xC02020), Hex(0xFF6040), u), 0.8f));
  }
  f32 stingY = 80.0f + 20.0f - 70.0f * (stun > 0 ? 0.35f : 1.0f);
  f32 stingZ = 40.0f + 90.0f * std::sin(Pi * 0.9f) * (stun > 0 ? 0.35f : 1.0f) + 6.0f;
  m.Add(Blob({sway * 14.0f, stingY - 10, stingZ}, {6, 12, 6}, Hex(0xFFF0A0), 0.9f, 0, 0.6f, 0, Glow(0xFFD040, 0.8f)));
  if (stun > 0) {
    f32 side = f < 56 ? -1.0f : 1.0f;
    f32 flicker = 0.6f + 0.4f * std::sin(static_cast<f32>(f) * 2.1f);
    m.Add(Blob({side * 20, 20, 48}, {18, 20, 6}, Hex(0xFFFFFF), 0.3f, 0, 0, 0, Glow(0x40E0FF, 2.0f * flicker)));
  }
  return m;
}

// The nest: a squat hive that turns 5 degrees a frame, with three hatches 120 degrees apart
// that face the player at frames 66 (hatch 0), 18 (hatch 1) and 42 (hatch 2).
constexpr i32 NestFrames = 72;
f32 NestHatchAngle(i32 hatch, i32 f) {
  const i32 facing[3] = {66, 18, 42};
  return -Pi / 2.0f + static_cast<f32>(f - facing[hatch]) * (Tau / NestFrames);
}

Model Nest(i32 f, i32 openHatch) {
  Model m;
  m.Add(Blob({0, 0, 34}, {84, 84, 34}, Hex(0x6A3A18), 0.5f));
  m.Add(Blob({0, 0, 62}, {54, 54, 22}, Hex(0xA06020), 0.6f));
  m.Add(Blob({0, 0, 82}, {20, 20, 10}, Hex(0xFFC060), 0.8f, 0, 0, 0, Glow(0xFF9030, 0.6f)));
  for (i32 k = 0; k < 12; ++k) {
    f32 a = static_cast<f32>(f) * (Tau / NestFrames) + static_cast<f32>(k) * Tau / 12.0f + 0.26f;
    m.Add(Blob({std::cos(a) * 70, std::sin(a) * 70, 50}, {10, 10, 12}, Hex(0x8A5020), 0.6f));
  }
  for (i32 h = 0; h < 3; ++h) {
    f32 a = NestHatchAngle(h, f);
    Vec3 c{std::cos(a) * 80.0f, std::sin(a) * 80.0f, 30};
    if (h == openHatch) {
      m.Add(Blob(c, {18, 18, 18}, Hex(0xFFFFFF), 0.3f, 0, 0, 0, Glow(0xFF3080, 2.2f)));
      m.Add(Blob(c + Vec3{std::cos(a) * 4.0f, std::sin(a) * 4.0f, 22}, {14, 6, 4}, Hex(0x503020), 0.5f, a + Pi / 2.0f, 0.7f));
    } else {
      m.Add(Blob(c, {20, 20, 20}, Hex(0x384048), 0.9f, a));
      m.Add(Blob(c + Vec3{std::cos(a) * 6.0f, std::sin(a) * 6.0f, 0}, {4, 14, 14}, Hex(0x708090), 0.9f, a, 0, 0,
                 Glow(0xFF3080, 0.25f)));
    }
  }
  return m;
}

// The nest with every hatch shut: the nest's own file, and what the hatch overlays are
// told apart from. Painted once, by whichever job needs it first.
const std::vector<Frame>& ShutNestFrames() {
  static std::once_flag once;
  static std::vector<Frame> frames;
  std::call_once(once, [] { frames = BossFrames(NestFrames, 220, 200, 450, {0, 0, 40}, [](i32 f) { return Nest(f, -1); }); });
  return frames;
}

// ---------------------------------------------------------------------------------------
// Shots, explosions, flashes, orbs, trails.

// A bolt of light drawn at a hundred distances, frame 99 nearest.
std::vector<Frame> ShotFrames(Colour core, Colour halo, f32 length, f32 width) {
  std::vector<Frame> frames;
  for (i32 k = 0; k < ShotDistanceFrames; ++k) {
    const f32 s = TableDepthScale(ShotFrameTableY(k));
    const f32 span = length * 1.6f;
    const i32 size = std::max(6, static_cast<i32>(std::lround(span * s)));
    Cel big(size * 3, size * 3);
    const f32 ps = static_cast<f32>(size * 3) / span;
    const f32 c = static_cast<f32>(size * 3) * 0.5f;
    const f32 half = length * 0.5f * ps * 0.55f;
    AddSpark(&big, c, c, width * ps * 1.6f, halo * 0.5f);
    AddStreak(&big, {c, c - half}, {c, c + half}, width * ps * 0.9f, halo);
    AddStreak(&big, {c, c - half * 0.8f}, {c, c + half * 0.9f}, width * ps * 0.35f, core * 0.8f);
    AddSpark(&big, c, c + half * 0.7f, width * ps * 0.8f, Hex(0xFFFFFF) * 0.9f);
    frames.push_back({ResizeCel(big, size, size), size / 2, size / 2});
  }
  return frames;
}

// A fireball and its debris, 16 steps: flash, swelling fire, smoke.
void PaintExplosionStep(Cel* cel, f32 s, i32 f, i32 count, u32 seed, Colour hot, Colour mid, Colour smoke) {
  SeededRandom rng(seed);
  const f32 c = static_cast<f32>(cel->width()) * 0.5f;
  const f32 t = (static_cast<f32>(f) + 0.5f) / static_cast<f32>(count);
  const f32 radius = 42.0f * s * (0.25f + 0.75f * std::sqrt(t));
  const f32 heat = std::pow(1.0f - t, 1.6f);
  for (i32 i = 0; i < 26; ++i) {
    f32 a = rng.Range(0, Tau);
    f32 d = rng.Range(0.0f, 1.0f) * radius * 0.8f;
    f32 sz = rng.Range(0.35f, 0.7f) * radius;
    f32 px = c + std::cos(a) * d;
    f32 py = c + std::sin(a) * d * 0.8f - t * 8.0f * s;
    // Smoke puffs drift outward and thin away over the last frames.
    f32 thin = std::min(1.0f, (t - 0.3f) * 4.0f) * std::pow(1.0f - t, 1.2f);
    if (t > 0.3f && i % 3 == 0) AddSmoke(cel, px + std::cos(a) * radius * 0.3f, py - radius * 0.2f, sz * 0.8f, smoke * (0.6f + 0.4f * rng.Unit()), 0.5f * thin);
    AddSpark(cel, px, py, sz * 0.55f, Mix(mid, hot, heat) * (1.3f * heat));
  }
  if (f == 0) AddSpark(cel, c, c, radius * 0.9f, Hex(0xFFFFF0) * 1.6f);
  for (i32 i = 0; i < 14; ++i) {
    f32 a = rng.Range(0, Tau);
    f32 v = rng.Range(0.7f, 1.4f);
    f32 r0 = radius * (0.4f + v * 0.9f);
    Point p0{c + std::cos(a) * r0 * 0.7f, c + std::sin(a) * r0 * 0.7f};
    Point p1{c + std::cos(a) * r0 * 1.15f, c + std::sin(a) * r0 * 1.15f + t * t * 6.0f * s};
    if (t < 0.8f) AddStreak(cel, p0, p1, 0.9f * s + 0.4f, hot * (1.2f * (1.0f - t)));
  }
}

// A flash of a shot's end: a bright ring and crackling arcs.
void PaintFlashStep(Cel* cel, f32 s, i32 f, i32 count, u32 seed, Colour core, Colour arc) {
  SeededRandom rng(seed + static_cast<u32>(f) * 977u);
  const f32 c = static_cast<f32>(cel->width()) * 0.5f;
  const f32 t = (static_cast<f32>(f) + 0.5f) / static_cast<f32>(count);
  const f32 fade = std::pow(1.0f - t, 1.3f);
  const f32 r = 34.0f * s * (0.2f + 0.8f * t);
  for (i32 i = 0; i < 40; ++i) {
    f32 a = static_cast<f32>(i) / 40.0f * Tau;
    AddSpark(cel, c + std::cos(a) * r, c + std::sin(a) * r * 0.6f, 1.6f * s + 0.5f, arc * (0.25f * fade));
  }
  AddSpark(cel, c, c, r * 0.45f + 1.0f, core * (1.4f * fade));
  for (i32 k = 0; k < 5; ++k) {
    Point p{c, c};
    f32 a = rng.Range(0, Tau);
    for (i32 seg = 0; seg < 4; ++seg) {
      a += rng.Range(-0.7f, 0.7f);
      Point q{p.x + std::cos(a) * r * 0.35f, p.y + std::sin(a) * r * 0.3f};
      AddStreak(cel, p, q, 0.6f * s + 0.3f, arc * (1.1f * fade));
      p = q;
    }
  }
}

void PaintOrbStep(Cel* cel, f32 s, i32 f, Colour colour) {
  const f32 c = static_cast<f32>(cel->width()) * 0.5f;
  const f32 t = (static_cast<f32>(f) + 0.5f) / 7.0f;
  const f32 fade = 1.0f - t * 0.8f;
  const f32 r = 40.0f * s * (0.3f + 0.7f * t);
  for (i32 i = 0; i < 48; ++i) {
    f32 a = static_cast<f32>(i) / 48.0f * Tau;
    AddSpark(cel, c + std::cos(a) * r, c + std::sin(a) * r, 2.2f * s, colour * (0.35f * fade));
  }
  AddSpark(cel, c, c, 16.0f * s * (1.0f - t * 0.5f), colour * (1.3f * fade));
  AddSpark(cel, c, c, 6.0f * s * (1.0f - t * 0.6f), Hex(0xFFFFFF) * (1.2f * fade));
  for (i32 k = 0; k < 8; ++k) {
    f32 a = static_cast<f32>(k) / 8.0f * Tau + t;
    AddSpark(cel, c + std::cos(a) * r * 1.2f, c + std::sin(a) * r * 1.2f, 2.0f * s, Hex(0xFFFFFF) * fade);
  }
}

// The ball's trail: stage 0 bright .. last stage faint, variants scattered differently.
void PaintTrailStep(Cel* cel, f32 s, i32 stage, i32 stages, i32 variant, bool fire) {
  SeededRandom rng(0x7A11u + static_cast<u32>(variant) * 131u + (fire ? 7u : 0u));
  const f32 c = static_cast<f32>(cel->width()) * 0.5f;
  const f32 t = static_cast<f32>(stage) / static_cast<f32>(stages);
  const f32 fade = 1.0f - t * 0.85f;
  for (i32 i = 0; i < (fire ? 6 : 4); ++i) {
    f32 px = c + rng.Range(-5, 5) * s * (0.5f + t);
    f32 py = c + rng.Range(-5, 5) * s * (0.5f + t) - (fire ? t * 8.0f * s : 0.0f);
    f32 sz = (fire ? 5.0f : 3.0f) * s * (1.0f - t * 0.5f) * rng.Range(0.6f, 1.2f);
    Colour col = fire ? Mix(Hex(0xFFE060), Hex(0xD02000), t) : Mix(Hex(0xE0F0FF), Hex(0x4070FF), t);
    AddSpark(cel, px, py, sz, col * (1.3f * fade));
  }
}

// ---------------------------------------------------------------------------------------
// The bonus capsules: a glass pill turning slowly, its symbol on the front.

using SymbolFn = std::function<Mask(f32 cx, f32 cy, f32 r)>;

Mask Circle(f32 cx, f32 cy, f32 r) {
  return ShapeMask({cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2}, [=](f32 x, f32 y) { return SdCircle(x, y, cx, cy, r); });
}
Mask Bar(Point a, Point b, f32 w) {
  Box bx{std::min(a.x, b.x) - w - 2, std::min(a.y, b.y) - w - 2, std::max(a.x, b.x) + w + 2, std::max(a.y, b.y) + w + 2};
  return ShapeMask(bx, [=](f32 x, f32 y) { return SdSegment(x, y, a, b, w); });
}
Mask Poly(std::vector<Point> pts) {
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (Point p : pts) b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
  return ShapeMask(Inset(b, -2), [pts](f32 x, f32 y) { return SdPolygon(x, y, pts); });
}
Mask Ring2(f32 cx, f32 cy, f32 r, f32 w) { return Subtract(Circle(cx, cy, r), Circle(cx, cy, r - w)); }

const SymbolFn Symbols[8] = {
    // Extra ball: a ball with a plus.
    [](f32 cx, f32 cy, f32 r) {
      Mask m = Circle(cx - r * 0.25f, cy + r * 0.1f, r * 0.5f);
      m = Union(m, Bar({cx + r * 0.45f, cy - r * 0.75f}, {cx + r * 0.45f, cy - r * 0.15f}, r * 0.1f));
      return Union(m, Bar({cx + r * 0.15f, cy - r * 0.45f}, {cx + r * 0.75f, cy - r * 0.45f}, r * 0.1f));
    },
    // Multi-ball: three balls.
    [](f32 cx, f32 cy, f32 r) {
      Mask m = Circle(cx - r * 0.42f, cy + r * 0.3f, r * 0.3f);
      m = Union(m, Circle(cx + r * 0.42f, cy + r * 0.3f, r * 0.3f));
      return Union(m, Circle(cx, cy - r * 0.38f, r * 0.3f));
    },
    // Fireball: a flame.
    [](f32 cx, f32 cy, f32 r) {
      Mask m = Circle(cx, cy + r * 0.3f, r * 0.42f);
      return Union(m, Poly({{cx - r * 0.42f, cy + r * 0.25f}, {cx - r * 0.1f, cy - r * 0.5f}, {cx, cy - r * 0.9f}, {cx + r * 0.2f, cy - r * 0.35f},
                            {cx + r * 0.42f, cy + r * 0.25f}}));
    },
    // Shields: a shield.
    [](f32 cx, f32 cy, f32 r) {
      return Subtract(Poly({{cx - r * 0.6f, cy - r * 0.7f}, {cx + r * 0.6f, cy - r * 0.7f}, {cx + r * 0.55f, cy}, {cx, cy + r * 0.8f}, {cx - r * 0.55f, cy}}),
                      Poly({{cx - r * 0.38f, cy - r * 0.5f}, {cx + r * 0.38f, cy - r * 0.5f}, {cx + r * 0.34f, cy - r * 0.05f}, {cx, cy + r * 0.5f},
                            {cx - r * 0.34f, cy - r * 0.05f}}));
    },
    // Repair: a spanner.
    [](f32 cx, f32 cy, f32 r) {
      Mask m = Bar({cx - r * 0.45f, cy + r * 0.45f}, {cx + r * 0.25f, cy - r * 0.25f}, r * 0.14f);
      m = Union(m, Ring2(cx + r * 0.35f, cy - r * 0.35f, r * 0.32f, r * 0.14f));
      return Subtract(m, Bar({cx + r * 0.35f, cy - r * 0.35f}, {cx + r * 0.8f, cy - r * 0.8f}, r * 0.12f));
    },
    // Freeze: a snowflake.
    [](f32 cx, f32 cy, f32 r) {
      Mask m;
      for (i32 k = 0; k < 3; ++k) {
        f32 a = static_cast<f32>(k) * Pi / 3.0f + Pi / 2.0f;
        Mask b = Bar({cx - std::cos(a) * r * 0.8f, cy - std::sin(a) * r * 0.8f}, {cx + std::cos(a) * r * 0.8f, cy + std::sin(a) * r * 0.8f}, r * 0.08f);
        m = k == 0 ? b : Union(m, b);
      }
      return Union(m, Ring2(cx, cy, r * 0.3f, r * 0.1f));
    },
    // Fatal blow: a skull.
    [](f32 cx, f32 cy, f32 r) {
      Mask m = Union(Circle(cx, cy - r * 0.15f, r * 0.55f), Poly({{cx - r * 0.32f, cy + r * 0.2f}, {cx + r * 0.32f, cy + r * 0.2f}, {cx + r * 0.25f, cy + r * 0.7f}, {cx - r * 0.25f, cy + r * 0.7f}}));
      m = Subtract(m, Circle(cx - r * 0.22f, cy - r * 0.15f, r * 0.15f));
      m = Subtract(m, Circle(cx + r * 0.22f, cy - r * 0.15f, r * 0.15f));
      return Subtract(m, Bar({cx, cy + r * 0.1f}, {cx, cy + r * 0.25f}, r * 0.06f));
    },
    // Time: a clock.
    [](f32 cx, f32 cy, f32 r) {
      Mask m = Ring2(cx, cy, r * 0.72f, r * 0.13f);
      m = Union(m, Bar({cx, cy}, {cx, cy - r * 0.45f}, r * 0.08f));
      return Union(m, Bar({cx, cy}, {cx + r * 0.32f, cy + r * 0.1f}, r * 0.08f));
    },
};
const u32 CapsuleColours[8] = {0x30C0FF, 0xFF40C0, 0xFF6010, 0x40FF60, 0xFFD020, 0x80E0FF, 0xFF2020, 0xC080FF};
constexpr i32 CapsuleFrames = 16;

std::vector<Frame> CapsuleFrames16(i32 kind) {
  const Colour tint = Hex(CapsuleColours[kind]);
  const f32 s = TableDepthScale(1000.0f) * 2.0f;
  const f32 span = 104.0f;
  const i32 size = static_cast<i32>(std::lround(span * s));
  std::vector<Frame> frames;
  for (i32 f = 0; f < CapsuleFrames; ++f) {
    const f32 a = static_cast<f32>(f) / CapsuleFrames * Tau;
    Model m;
    m.Add(Blob({0, 0, 26}, {36, 24, 24}, tint * 0.55f, 0.95f, 0, 0, 0, tint * 0.25f));
    m.AddPair(Blob({36, 0, 26}, {10, 19, 19}, Hex(0xD8DCE4), 0.95f));
    for (i32 k = 0; k < 6; ++k) {
      f32 b = a + static_cast<f32>(k) * Tau / 6.0f;
      if (std::sin(b) < -0.2f) continue;
      m.Add(Blob({44, std::cos(b) * 14.0f, 26 + std::sin(b) * 14.0f}, {2, 3, 3}, Hex(0xFFFFFF), 0.6f, 0, 0, 0, tint * 1.2f));
      m.Add(Blob({-44, std::cos(b + 0.5f) * 14.0f, 26 + std::sin(b + 0.5f) * 14.0f}, {2, 3, 3}, Hex(0xFFFFFF), 0.6f, 0, 0, 0, tint * 1.2f));
    }
    ModelView view{size, size, s, {0, 0, 26}};
    Cel big = RenderModel(m, view);
    // The symbol on the front, in the capsule's light, breathing slowly.
    Point centre = ProjectModelPoint(view, {0, -14, 38});
    const f32 r = 21.0f * s;
    Mask sym = Symbols[kind](centre.x, centre.y, r);
    Mask halo = Dilate(sym, 2.5f * s);
    PaintMaskOver(&big, halo, tint * 0.15f, 0.9f);
    f32 beat = 0.85f + 0.15f * std::cos(a);
    PaintMaskOver(&big, sym, Mix(tint, Hex(0xFFFFFF), 0.85f) * beat);
    frames.push_back({ResizeCel(big, size / 2, size / 2), size / 4, size / 4});
  }
  return frames;
}

// ---------------------------------------------------------------------------------------

struct FoeJob {
  const char* name;
  i32 columns;
  std::function<std::vector<Frame>()> paint;
};

std::vector<FoeJob> FoeJobs() {
  std::vector<FoeJob> jobs;
  auto unit = [&](const char* name, i32 cols, ModelFn fn) {
    jobs.push_back({name, cols, [cols, fn] { return UnitRows(cols, ShipSpan, fn); }});
  };
  unit("RES\\ANIM\\SSHIPS\\S_CRABBY.IMG", 6, Crab);
  unit("RES\\ANIM\\SSHIPS\\S_ANT.IMG", 5, Ant);
  unit("RES\\ANIM\\SSHIPS\\S_SNAKE.IMG", 4, Snake);
  unit("RES\\ANIM\\SSHIPS\\S_CLAW.IMG", 5, Claw);
  unit("RES\\ANIM\\SSHIPS\\S_BOMB.IMG", 4, Bomb);
  unit("RES\\ANIM\\SSHIPS\\S_DFNDR.IMG", 3, Defender);
  const char* onesided[4] = {"RES\\ANIM\\SSHIPS\\S_ONESID.I00", "RES\\ANIM\\SSHIPS\\S_ONESID.I01", "RES\\ANIM\\SSHIPS\\S_ONESID.I02",
                             "RES\\ANIM\\SSHIPS\\S_ONESID.I03"};
  for (i32 s = 0; s < 4; ++s) unit(onesided[s], 2, [s](i32 c) { return OneSided(s, c); });
  const char* pushers[4] = {"RES\\ANIM\\SSHIPS\\S_PUSHER.I00", "RES\\ANIM\\SSHIPS\\S_PUSHER.I01", "RES\\ANIM\\SSHIPS\\S_PUSHER.I02",
                            "RES\\ANIM\\SSHIPS\\S_PUSHER.I03"};
  for (i32 v = 0; v < 4; ++v) unit(pushers[v], 3, [v](i32 c) { return Pusher(v, c); });
  const char* multis[5] = {"RES\\ANIM\\SSHIPS\\S_MULTI.I04", "RES\\ANIM\\SSHIPS\\S_MULTI.I03", "RES\\ANIM\\SSHIPS\\S_MULTI.I02",
                           "RES\\ANIM\\SSHIPS\\S_MULTI.I01", "RES\\ANIM\\SSHIPS\\S_MULTI.I00"};
  for (i32 d = 0; d < 5; ++d) unit(multis[d], 1, [d](i32) { return Multi(4 - d); });
  unit("RES\\ANIM\\SSHIPS\\S_PWRUP.IMG", 8, PowerUp);
  unit("RES\\ANIM\\SSHIPS\\S_RING.IMG", 8, Ring);

  jobs.push_back({"RES\\ANIM\\SSHIPS\\M_EYE.IMG", 16, [] { return BossFrames(57, 170, 150, 500, {0, 0, 30}, [](i32 f) { return Eye(f, false); }); }});
  jobs.push_back({"RES\\ANIM\\SSHIPS\\M_EYE1.IMG", 16, [] { return BossFrames(57, 170, 150, 1100, {0, 0, 30}, [](i32 f) { return Eye(f, true); }); }});
  jobs.push_back({"RES\\ANIM\\SSHIPS\\M_BALL_N.IMG", 16, [] { return BossFrames(48, 110, 110, 1450, {0, 0, 30}, BallN); }});
  jobs.push_back({"RES\\ANIM\\SSHIPS\\M_BALL_P.IMG", 11, [] { return BossFrames(33, 230, 190, 500, {0, -10, 30}, BallP); }});
  jobs.push_back({"RES\\ANIM\\SSHIPS\\M_CLEGS.IMG", 10, [] { return BossFrames(40, 260, 220, 600, {0, 0, 40}, Legs); }});
  jobs.push_back({"RES\\ANIM\\SSHIPS\\M_SCORPI.IMG", 16, [] { return BossFrames(64, 300, 260, 500, {0, 10, 50}, Scorpion); }});
  jobs.push_back({"RES\\ANIM\\SSHIPS\\M_NEST.IMG", 12, [] { return ShutNestFrames(); }});
  const char* hatches[3] = {"RES\\ANIM\\SSHIPS\\M_N_H1.IMG", "RES\\ANIM\\SSHIPS\\M_N_H2.IMG", "RES\\ANIM\\SSHIPS\\M_N_H3.IMG"};
  for (i32 h = 0; h < 3; ++h) {
    jobs.push_back({hatches[h], 12, [h] {
                      // Only what the opened hatch changes, drawn over the nest's own frame.
                      const std::vector<Frame>& shut = ShutNestFrames();
                      std::vector<Frame> open = BossFrames(NestFrames, 220, 200, 450, {0, 0, 40}, [h](i32 f) { return Nest(f, h); });
                      for (size_t f = 0; f < open.size(); ++f) {
                        Cel& o = open[f].cel;
                        const Cel& s = shut[f].cel;
                        for (size_t p = 0; p < o.alpha.size(); ++p) {
                          Colour d = o.colour.pixels[p] - s.colour.pixels[p];
                          if (std::fabs(d.r) + std::fabs(d.g) + std::fabs(d.b) < 0.12f) o.alpha[p] = 0.0f;
                        }
                      }
                      return open;
                    }});
  }

  struct Blast {
    const char* name;
    u32 seed;
    u32 hot, mid, smoke;
  };
  const Blast blasts[3] = {{"RES\\ANIM\\EXPLS\\EXPLOS.IMG", 11, 0xFFE080, 0xFF5010, 0x403028},
                           {"RES\\ANIM\\EXPLS\\EXPLOS1.IMG", 12, 0xFFF0C0, 0xFF8020, 0x302830},
                           {"RES\\ANIM\\EXPLS\\EXPLOS2.IMG", 13, 0xE0FFF0, 0x30C0FF, 0x283040}};
  for (const Blast& b : blasts) {
    jobs.push_back({b.name, 16, [b] {
                      return DistanceAnimation(6, 16, 120, [b](i32 f, Cel* c, f32 s) {
                        PaintExplosionStep(c, s, f, 16, b.seed, Hex(b.hot), Hex(b.mid), Hex(b.smoke));
                      });
                    }});
  }
  jobs.push_back({"RES\\ANIM\\EXPLS\\FL_FLIP2.IMG", 15, [] {
                    return DistanceAnimation(6, 15, 100, [](i32 f, Cel* c, f32 s) { PaintFlashStep(c, s, f, 15, 21, Hex(0xE0F4FF), Hex(0x4090FF)); });
                  }});
  jobs.push_back({"RES\\ANIM\\EXPLS\\FL_FLIPP.IMG", 15, [] {
                    return DistanceAnimation(6, 15, 80, [](i32 f, Cel* c, f32 s) { PaintFlashStep(c, s, f, 15, 22, Hex(0xFFF0C0), Hex(0xFF8020)); });
                  }});
  const std::pair<const char*, u32> orbs[5] = {{"RES\\ANIM\\BONUSES\\S_BLUE.IMG", 0x3070FF},
                                               {"RES\\ANIM\\BONUSES\\S_GREEN.IMG", 0x30FF50},
                                               {"RES\\ANIM\\BONUSES\\S_ORANGE.IMG", 0xFF8010},
                                               {"RES\\ANIM\\BONUSES\\S_RED.IMG", 0xFF2020},
                                               {"RES\\ANIM\\BONUSES\\S_YELLOW.IMG", 0xFFE020}};
  for (const auto& o : orbs) {
    u32 col = o.second;
    jobs.push_back({o.first, 7, [col] { return FlatAnimation(7, 110, [col](i32 f, Cel* c, f32 s) { PaintOrbStep(c, s, f, Hex(col)); }); }});
  }
  jobs.push_back({"RES\\ANIM\\EXPLS\\FL_GREEN.IMG", 7, [] {
                    return FlatAnimation(7, 70, [](i32 f, Cel* c, f32 s) { PaintFlashStep(c, s, f, 7, 23, Hex(0xE0FFE0), Hex(0x30FF60)); });
                  }});
  jobs.push_back({"RES\\ANIM\\EXPLS\\B_TRAIL.IMG", 25, [] {
                    return DistanceAnimation(3, 25, 34, [](i32 f, Cel* c, f32 s) { PaintTrailStep(c, s, f / 5, 5, f % 5, false); });
                  }});
  jobs.push_back({"RES\\ANIM\\EXPLS\\FB_TRAIL.IMG", 32, [] {
                    return DistanceAnimation(3, 64, 44, [](i32 f, Cel* c, f32 s) { PaintTrailStep(c, s, f / 8, 8, f % 8, true); });
                  }});
  jobs.push_back({"RES\\ANIM\\SHOTS\\A_MAGENT.IMG", 20, [] { return ShotFrames(Hex(0xFFD0FF), Hex(0xFF30E0), 40, 5); }});
  jobs.push_back({"RES\\ANIM\\SHOTS\\A_GREEN.IMG", 20, [] { return ShotFrames(Hex(0xE0FFD0), Hex(0x40FF30), 40, 5); }});
  jobs.push_back({"RES\\ANIM\\SHOTS\\A_GOLDEN.IMG", 20, [] { return ShotFrames(Hex(0xFFFFD0), Hex(0xFFC020), 44, 5.5f); }});
  jobs.push_back({"RES\\ANIM\\SHOTS\\A_RED.IMG", 20, [] { return ShotFrames(Hex(0xFFE0D0), Hex(0xFF3018), 40, 5); }});
  jobs.push_back({"RES\\ANIM\\SHOTS\\M_RED.IMG", 20, [] { return ShotFrames(Hex(0xFFF0E0), Hex(0xFF1808), 60, 8); }});
  const char* capsules[8] = {"RES\\ANIM\\BONUSES\\BON_EL.IMG",  "RES\\ANIM\\BONUSES\\BON_MB2.IMG", "RES\\ANIM\\BONUSES\\BON_FB.IMG",
                             "RES\\ANIM\\BONUSES\\BON_SH.IMG",  "RES\\ANIM\\BONUSES\\BON_RE.IMG",  "RES\\ANIM\\BONUSES\\BON_ICE.IMG",
                             "RES\\ANIM\\BONUSES\\BON_FAT.IMG", "RES\\ANIM\\BONUSES\\BON_TIME.IMG"};
  for (i32 k = 0; k < 8; ++k) jobs.push_back({capsules[k], 8, [k] { return CapsuleFrames16(k); }});
  return jobs;
}

}  // namespace

const std::vector<FoeSpriteLayout>& FoeSpriteLayouts() {
  static const std::vector<FoeSpriteLayout> layouts = [] {
    std::vector<FoeSpriteLayout> n;
    for (const FoeJob& j : FoeJobs()) n.push_back({j.name, j.columns});
    return n;
  }();
  return layouts;
}

std::vector<FoeSprite> PaintFoeSprites() {
  std::vector<FoeJob> jobs = FoeJobs();
  std::vector<FoeSprite> out(jobs.size());
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) out[i] = FinishSprite(jobs[i].name, jobs[i].paint());
  };
  const u32 threads = std::clamp<u32>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::thread> pool;
  for (u32 t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  return out;
}

}  // namespace datagen
