/*
 * Paints full-screen pictures by stacking layers from back to front on a floating-point image:
 * first a sky, then planets, a table in perspective, ships and light effects, and lettering near
 * the end. Each picture function makes its own image, passes its address down through the painters
 * and returns it, so no mutable state is shared between pictures. The order of the calls is the
 * depth order, because a later layer covers or brightens what is already there. Seeds are
 * constants or follow from the stage number. Lettering is first turned into coverage masks, whose
 * solid rows are measured so that metal gradients fit the glyphs.
 */
#include "Pictures.h"

#include <algorithm>
#include <cmath>

#include "Noise.h"
#include "SeededRandom.h"
#include "SpaceArt.h"
#include "TextArt.h"

namespace datagen {
namespace {

constexpr f32 Pi = 3.14159265f;
const Box Screen{0, 0, PictureWidth, PictureHeight};

// Has to be the first painter on an image, since Fill overwrites every pixel. The gradient runs by
// row: row 0 is exactly the top colour and row 384 is the even mix. The stars get a seed derived
// from the nebula's, for example 11 * 7 + 1 = 78, so the two layers don't share one.
void PaintSky(Image* img, u32 seed, Colour top, Colour bottom, const NebulaStyle& nebula, f32 stars) {
  Fill(img, [&](i32, i32 y) { return Mix(top, bottom, static_cast<f32>(y) / static_cast<f32>(PictureHeight)); });
  PaintNebula(img, seed, nebula);
  PaintStarfield(img, seed * 7u + 1u, Screen, stars, 1.0f);
}

// Darkens towards the edges or, with a negative strength, towards a centre point.
void Vignette(Image* img, f32 cx, f32 cy, f32 radius, f32 strength) {
  for (i32 y = 0; y < img->height; ++y) {
    for (i32 x = 0; x < img->width; ++x) {
      f32 d = Length(static_cast<f32>(x) - cx, static_cast<f32>(y) - cy) / radius;
      // The negative case passes SmoothStep its edges in reverse, which yields 1 at the centre and
      // 0 from one radius outwards. A strength of -0.55 therefore multiplies by 0.45 at the centre
      // and by 1 beyond the radius. The positive case leaves everything within 0.6 of the radius
      // alone and reaches full strength at 1.4.
      f32 k = strength >= 0.0f ? 1.0f - strength * SmoothStep(0.6f, 1.4f, d) : 1.0f + strength * SmoothStep(1.0f, 0.0f, d);
      img->At(x, y) = img->At(x, y) * k;
    }
  }
}

// Builds a lumpy polygon of 14 corners around the centre, each at its own random distance, and
// squashes it to 85% in height. The sun vector is a direction in picture space, where y grows
// downwards, so a negative y lights the rock from above. It must not be zero, as its length is a
// divisor.
void PaintAsteroid(Image* img, u32 seed, f32 cx, f32 cy, f32 r, Colour base, Point sun) {
  SeededRandom rng(0x415354ull + seed);
  std::vector<Point> pts;
  i32 n = 14;
  for (i32 i = 0; i < n; ++i) {
    f32 a = static_cast<f32>(i) / static_cast<f32>(n) * 2.0f * Pi;
    f32 rr = r * rng.Range(0.72f, 1.08f);
    pts.push_back({cx + std::cos(a) * rr, cy + std::sin(a) * rr * 0.85f});
  }
  // Corners reach at most 1.08 r from the centre, so a box of 1.2 r holds the whole outline.
  // Raising the upper end of the random range above 1.2 would cut corners off.
  Mask m = ShapeMask({cx - r * 1.2f, cy - r * 1.2f, cx + r * 1.2f, cy + r * 1.2f}, [&](f32 x, f32 y) { return SdPolygon(x, y, pts); });
  f32 sl = Length(sun.x, sun.y);
  PaintShaded(img, m, [&](i32 x, i32 y) {
    f32 dx = (static_cast<f32>(x) - cx) / r;
    f32 dy = (static_cast<f32>(y) - cy) / r;
    // Projects the pixel's offset from the centre onto the sun's direction. The centre gets 0.45,
    // the rim facing the sun 1.05, clamped to 1, and the opposite rim -0.15, clamped to 0. Even
    // there the shader keeps 0.12 of the base colour, so the dark side doesn't turn black.
    f32 lit = Clamp01(0.45f + (dx * sun.x + dy * sun.y) / sl * 0.6f);
    f32 n2 = FractalNoise(static_cast<f32>(x) * 0.15f, static_cast<f32>(y) * 0.15f, seed, 3);
    return base * (0.12f + lit * (0.6f + 0.6f * n2));
  });
}

// Lays 60 overlapping lights along the tail, each wider and weaker than the one before, then a
// bright white head on top. The direction is normalised here, so only its angle counts, but it
// must not be zero. With a length of 420 the spread grows from 2 to about 35 while the strength
// falls from 0.12 to 0.002.
void PaintComet(Image* img, Point head, Point tailDir, f32 length, Colour c) {
  f32 l = Length(tailDir.x, tailDir.y);
  Point d{tailDir.x / l, tailDir.y / l};
  for (i32 i = 0; i < 60; ++i) {
    f32 t = static_cast<f32>(i) / 60.0f;
    f32 spread = 2.0f + t * length * 0.08f;
    PaintLight(img, head.x + d.x * t * length, head.y + d.y * t * length, spread, c, 0.12f * (1.0f - t));
  }
  PaintLight(img, head.x, head.y, 10.0f, Hex(0xFFFFFF), 1.2f);
}

// Finds the vertical extent of the lettering in picture coordinates: top is the first inked row
// and bottom is one past the last. A mask without ink leaves top at 1e9 and bottom at -1e9, which
// is why callers raise the height to at least 1 before dividing by it.
Mask InkRows(const Mask& m, f32* top, f32* bottom) {
  *top = 1e9f;
  *bottom = -1e9f;
  for (i32 y = 0; y < m.height; ++y) {
    for (i32 x = 0; x < m.width; ++x) {
      // Only pixels covered by more than half count, so faint antialiased rows don't stretch the
      // range the gradients are fitted to.
      if (m.alpha[static_cast<size_t>(y) * m.width + x] > 0.5f) {
        *top = std::min(*top, static_cast<f32>(m.y + y));
        *bottom = std::max(*bottom, static_cast<f32>(m.y + y + 1));
      }
    }
  }
  return m;
}

// Interpolates between neighbouring stops. For t = 0.45 the segment from 0.4 to 0.5 applies with k
// = 0.5, giving 0x7487AA. The steep fall in that segment makes the dark horizon line typical of
// chrome. Values below 0 are clamped to the first stop, and values above 1 fall through the loop
// to the last.
Colour ChromeRamp(f32 t) {
  struct Stop {
    f32 t;
    u32 c;
  };
  // Positions must rise strictly, because the loop takes the first stop not below t and divides by
  // the distance to its predecessor. The fallback after the loop names the last stop by its index,
  // so a change in the number of stops has to be made there too.
  static const Stop stops[] = {{0.0f, 0xFFFFFF}, {0.4f, 0xB4C8E6}, {0.5f, 0x34466E}, {0.58f, 0x7890BC}, {0.82f, 0xE6EEFF}, {1.0f, 0x8CA2CA}};
  for (size_t i = 1; i < sizeof stops / sizeof stops[0]; ++i) {
    if (t <= stops[i].t) {
      f32 k = (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t);
      return Mix(Hex(stops[i - 1].c), Hex(stops[i].c), Clamp01(k));
    }
  }
  return Hex(stops[5].c);
}

// A table scene: the table in perspective with its lamps lit.
void PaintTableScene(Image* img, const TableView& view, u32 seed, f32 lamps) {
  PaintPinballTable(img, view, {Hex(0x1B3A78), Hex(0x0C1736), Hex(0xB8C2D0), Hex(0xFF9A2A), Hex(0x38E0FF), lamps, seed});
}

const ShipStyle CrabStyle{Hex(0x8A98A8), Hex(0x58FF9A), Hex(0xFF5A30)};
const ShipStyle DartStyle{Hex(0xA88A78), Hex(0xFFD040), Hex(0x40C8FF)};
const ShipStyle SaucerStyle{Hex(0x98A4B8), Hex(0x80E4FF), Hex(0xFF60A8)};
const ShipStyle MotherStyle{Hex(0x6E7688), Hex(0xFF6A3A), Hex(0xFFB040)};

}  // namespace

const char* StageName(i32 stage) {
  static const char* const names[StageCount] = {"SKY HARBOUR", "RED FRONTIER", "GAS GIANT", "VIOLET RINGS", "ICE NEBULA", "THE MOTHERSHIP"};
  // The range test runs before the subscript, so any number outside 1 to 6 gives an empty string
  // instead of reading past the table.
  return stage >= 1 && stage <= StageCount ? names[stage - 1] : "";
}

// Works outwards in: the halo first, then a nearly opaque dark rim 2.5 pixels wider than the
// glyphs, then the metal fill. The rim hides most of the halo beneath it, so the glow shows around
// the letters and not through them. A halo strength of zero or less skips the blur altogether.
void PaintChromeText(Image* img, const Mask& text, Colour halo, f32 haloStrength, i32 haloRadius) {
  f32 top = 0;
  f32 bottom = 0;
  InkRows(text, &top, &bottom);
  Mask rim = Dilate(text, 2.5f);
  if (haloStrength > 0.0f) Glow(img, rim, halo, haloRadius, haloStrength);
  Paint(img, rim, Hex(0x04060C), 0.92f);
  f32 h = std::max(bottom - top, 1.0f);
  // Adding 0.5 takes the middle of each row, which keeps the ramp symmetrical over the ink. With
  // ink from 100 to 140, row 100 gets 0.0125 and row 139 gets 0.9875.
  PaintShaded(img, text, [&](i32, i32 y) { return ChromeRamp((static_cast<f32>(y) + 0.5f - top) / h); });
}

void PaintHeadline(Image* img, const std::string& text, f32 cx, f32 cy, f32 size, Colour fillTop, Colour fillBottom,
                   Colour halo) {
  // Wide headlines shrink until they keep a margin to the screen's sides.
  while (size > 20.0f) {
    // The letter spacing is 6% of the size, so it has to be measured again with every smaller
    // size. The loop also ends once the size is down to 20, whether or not the text then fits in
    // 900 pixels.
    TextInk ink = MeasureText(Face::SansBold, size, text, size * 0.06f);
    if (ink.right - ink.left <= 900.0f) break;
    size -= 2.0f;
  }
  Mask m = TextCentred(Face::SansBold, size, text, cx, cy, size * 0.06f);
  f32 top = 0;
  f32 bottom = 0;
  InkRows(m, &top, &bottom);
  // Rim and halo follow the size left after shrinking. At 84 the rim is 3.78 pixels and the halo
  // radius 11; below a size of about 44 the rim stays at 2.
  Mask rim = Dilate(m, std::max(2.0f, size * 0.045f));
  Glow(img, rim, halo, static_cast<i32>(size * 0.14f), 0.9f);
  Paint(img, rim, Hex(0x05060A), 0.9f);
  f32 h = std::max(bottom - top, 1.0f);
  PaintShaded(img, m, [&](i32, i32 y) {
    f32 t = (static_cast<f32>(y) + 0.5f - top) / h;
    Colour c = Mix(fillTop, fillBottom, t);
    // The product of a rising and a falling step forms a dark stripe across the letters: nothing
    // up to 0.44 of the height, full from 0.5 to 0.52, and gone again at 0.62. At its darkest the
    // fill keeps 45% of its colour.
    f32 band = SmoothStep(0.44f, 0.5f, t) * SmoothStep(0.62f, 0.52f, t);
    // White is added on the upper 30% of the letters, strongest at the top edge. The sum can
    // exceed 1, which the float image holds until ToRgb8 clamps it.
    return Mix(c, c * 0.45f, band) + Hex(0xFFFFFF) * (0.35f * SmoothStep(0.3f, 0.0f, t));
  });
}

void PaintLogo(Image* img, f32 cx, f32 cy, f32 size) {
  // A light streak behind the name.
  Mask streak = ShapeMask({cx - size * 5.0f, cy - size * 0.2f, cx + size * 5.0f, cy + size * 0.2f},
                          [&](f32 x, f32 y) { return SdEllipse(x, y, cx, cy + size * 0.05f, size * 4.6f, size * 0.05f); });
  // The streak is added as light before any lettering, so the rims painted later cover it and it
  // seems to pass behind the name.
  Glow(img, streak, Hex(0x50A8FF), static_cast<i32>(size * 0.12f), 0.8f);
  AddLight(img, streak, Hex(0xC8E8FF), 0.8f);
  f32 tracking = size * 0.05f;
  // Name and digit are measured apart because they are painted with different fills, yet they have
  // to be centred as one line.
  TextInk name = MeasureText(Face::SansBold, size * 1.36f, "OSTREVAN", tracking);
  TextInk two = MeasureText(Face::SansBold, size * 1.36f, "2", 0);
  f32 gap = size * 0.35f;
  f32 total = (name.right - name.left) + gap + (two.right - two.left);
  f32 x0 = cx - total * 0.5f;
  f32 baseline = cy + size * 0.5f;
  // Subtracting the left ink edge places the visible ink, not the pen position, at x0. With ink
  // widths of 400 and 50 and a size of 70, the total is 474.5. Centred on 512, the name then
  // starts at 274.75 and the digit runs from 699.25 to 749.25, equally far from the centre on both
  // sides.
  Mask nameMask = TextMask(Face::SansBold, size * 1.36f, "OSTREVAN", x0 - name.left, baseline, tracking);
  Mask twoMask = TextMask(Face::SansBold, size * 1.36f, "2", x0 + (name.right - name.left) + gap - two.left, baseline, 0);
  PaintChromeText(img, nameMask, Hex(0x3C8CFF), 0.75f);
  f32 top = 0;
  f32 bottom = 0;
  InkRows(twoMask, &top, &bottom);
  Mask rim = Dilate(twoMask, 2.5f);
  Glow(img, rim, Hex(0xFF7A20), 10, 1.1f);
  Paint(img, rim, Hex(0x0A0502), 0.92f);
  PaintShaded(img, twoMask, [&](i32, i32 y) {
    f32 t = (static_cast<f32>(y) + 0.5f - top) / std::max(bottom - top, 1.0f);
    // The first blend is complete at 0.6, exactly where the second one starts, so the two ramps
    // join without a visible step.
    Colour c = Mix(Hex(0xFFF2B0), Hex(0xFF8A1C), SmoothStep(0.1f, 0.6f, t));
    return Mix(c, Hex(0xB03A08), SmoothStep(0.6f, 1.0f, t));
  });
  Mask tag = TextCentred(Face::SansBold, size * 0.3f, "QUILLMORN  PINBALL", cx, cy - size * 0.78f, size * 0.16f);
  Glow(img, tag, Hex(0x38E0FF), 4, 0.7f);
  Paint(img, tag, Hex(0xDFF8FF));
}

Image PaintStartupPicture() {
  Image img(PictureWidth, PictureHeight);
  PaintSky(&img, 11, Hex(0x010208), Hex(0x060A1C), {Hex(0x3A5CFF), Hex(0x14205A), 300.0f, 0.35f, 0.45f}, 8.0f);
  // A planet's horizon with the sun rising behind it.
  PaintLight(&img, 512, 560, 260, Hex(0xFFB060), 0.5f);
  // The centre lies far below the picture: 1660 - 1120 puts the top of the disc at row 540, so
  // only a shallow arc shows as the horizon. The broad light before it is covered by the planet,
  // while the sun and its flare at row 541 come after it and spill over the edge. Moving the
  // planet means moving both of them.
  PaintPlanet(&img, 12, 512, 1660, 1120, {Hex(0x0A1020), Hex(0x3A6A9A), Hex(0x6AC8FF), 0, 0.2f, 0, {}, {0.0f, -1.0f}});
  PaintLight(&img, 512, 541, 40, Hex(0xFFF4E0), 1.5f);
  Mask flare = ShapeMask({0, 530, 1024, 552}, [](f32 x, f32 y) { return SdEllipse(x, y, 512, 541, 420, 1.6f); });
  Glow(&img, flare, Hex(0xFFD8A0), 3, 1.2f);
  PaintShip(&img, ShipKind::Dart, 180, 170, 34, 0.9f, DartStyle);
  PaintShip(&img, ShipKind::Dart, 230, 205, 26, 0.9f, DartStyle);
  PaintShip(&img, ShipKind::Saucer, 850, 140, 60, -0.1f, SaucerStyle);
  PaintLogo(&img, 512, 300, 70);
  return img;
}

Image PaintTitlePicture() {
  Image img(PictureWidth, PictureHeight);
  PaintSky(&img, 21, Hex(0x02030C), Hex(0x0A0820), {Hex(0x7A50FF), Hex(0x1E2C8A), 280.0f, 0.5f, 0.55f}, 9.0f);
  PaintPlanet(&img, 22, 930, 700, 230, {Hex(0x2A1436), Hex(0xC87A52), Hex(0xFFA070), 0, 0.5f, 0, {}, {-1.0f, -0.5f}});
  // The corners go clockwise from the far left one. The near edge, at row 790 and starting at x =
  // -30, lies outside the picture, so the table runs off the bottom.
  TableView view = MakeTableView({150, 330}, {400, 330}, {560, 790}, {-30, 790});
  PaintTableScene(&img, view, 23, 1.0f);
  PaintShip(&img, ShipKind::Crab, 130, 120, 70, 0.35f, CrabStyle);
  PaintShip(&img, ShipKind::Crab, 250, 70, 52, 0.2f, CrabStyle);
  PaintShip(&img, ShipKind::Dart, 470, 300, 50, 0.6f, DartStyle);
  PaintShip(&img, ShipKind::Saucer, 330, 250, 80, 0.05f, SaucerStyle);
  // Each beam starts at a ship, and the red one ends next to the first explosion's centre at (236,
  // 522). These coordinates are set by hand, so ships, beams and explosions have to be moved
  // together.
  PaintLaser(&img, {140, 150}, {232, 520}, Hex(0xFF3A20), 4);
  PaintLaser(&img, {330, 275}, {300, 610}, Hex(0x40FF90), 4);
  PaintExplosion(&img, 24, 236, 522, 34, Hex(0xFFC24A), Hex(0xC02A10));
  PaintExplosion(&img, 25, 470, 300, 22, Hex(0xFFE070), Hex(0xE04A10));
  // Keep the prompt's line dark enough to read.
  Mask band = ShapeMask({380, 225, 930, 305}, [](f32 x, f32 y) { return SdEllipse(x, y, TitlePromptX, TitlePromptY, 260, 30); }, 30.0f);
  // At full coverage this keeps 55% of what lies below. The feather of 30 pixels fades the ellipse
  // out softly, and the logo is painted afterwards so that it isn't dimmed.
  Paint(&img, band, Hex(0x000000), 0.45f);
  PaintLogo(&img, TitlePromptX, 150, 64);
  return img;
}

Image PaintPlaceholderTable() {
  Image img(PictureWidth, PictureHeight, Hex(0x000000));
  TableView view = MakeTableView({322, 24}, {702, 24}, {830, 760}, {194, 760});
  PaintTableScene(&img, view, 31, 0.6f);
  // The bezels of the two text panels in the table's displays.
  const Box panels[2] = {{35, 616, 185, 736}, {850, 636, 1000, 756}};
  for (Box p : panels) {
    // A negative inset enlarges the box by 8 pixels on each side. The glass is then painted at the
    // panel's own size, leaving the bezel visible as a frame around it.
    Box outer = Inset(p, -8);
    Mask bezel = ShapeMask(outer, [&](f32 x, f32 y) { return SdRoundBox(x, y, outer, 10); });
    PaintShaded(&img, bezel, [&](i32, i32 y) { return Mix(Hex(0xC8D0DC), Hex(0x4A5466), (static_cast<f32>(y) - outer.y0) / (outer.y1 - outer.y0)); });
    Mask glass = ShapeMask(p, [&](f32 x, f32 y) { return SdRoundBox(x, y, p, 6); });
    Paint(&img, glass, Hex(0x06080C));
  }
  return img;
}

// Large shapes are centred at x = 270 or less, or at 860 or more, which leaves the middle mostly
// to the sky.
Image PaintStageBackground(i32 stage) {
  Image img(PictureWidth, PictureHeight);
  // Stages are ten seeds apart: stage 3 uses 130 for its sky and 131 to 133 for its planets.
  u32 seed = 100u + static_cast<u32>(stage) * 10u;
  switch (stage) {
    case 1:
      PaintSky(&img, seed, Hex(0x010414), Hex(0x041026), {Hex(0x3C7CFF), Hex(0x102C6A), 240.0f, 0.55f, 0.55f}, 10.0f);
      PaintPlanet(&img, seed + 1, 120, 620, 260, {Hex(0x0A2A40), Hex(0x5AA0A0), Hex(0x78D0FF), 0, 0.15f, 0, {}, {1.0f, -0.6f}});
      PaintPlanet(&img, seed + 2, 900, 160, 54, {Hex(0x30343C), Hex(0xB8BCC4), Hex(0x90A0B0), 0, 0.9f, 0, {}, {-1.0f, 0.2f}});
      break;
    case 2:
      PaintSky(&img, seed, Hex(0x0C0204), Hex(0x1A0806), {Hex(0xFF6A30), Hex(0x7A1A20), 260.0f, 0.42f, 0.5f}, 7.0f);
      PaintPlanet(&img, seed + 1, 930, 600, 210, {Hex(0x3A1206), Hex(0xD8783A), Hex(0xFF9A5A), 0, 0.7f, 0, {}, {-1.0f, -0.7f}});
      for (i32 i = 0; i < 12; ++i) {
        // A fresh generator for each rock makes its place and size independent of the others, so
        // changing the number of rocks leaves the remaining ones where they were.
        SeededRandom rng(seed + static_cast<u32>(i));
        PaintAsteroid(&img, seed + static_cast<u32>(i), rng.Range(20, 220), rng.Range(60, 720), rng.Range(6, 26), Hex(0xB08060), {1.0f, -0.4f});
      }
      break;
    case 3:
      PaintSky(&img, seed, Hex(0x010806), Hex(0x04140E), {Hex(0x3AE0A0), Hex(0x0A4A3A), 300.0f, 0.45f, 0.5f}, 9.0f);
      PaintPlanet(&img, seed + 1, 80, 330, 330, {Hex(0x0E3A2A), Hex(0xB8E07A), Hex(0x9AFFC0), 14.0f, 0, 0, {}, {1.0f, -0.2f}});
      PaintPlanet(&img, seed + 2, 930, 120, 36, {Hex(0x202A30), Hex(0x9AB0B8), Hex(0x80C0D0), 0, 0.8f, 0, {}, {-1.0f, 0.3f}});
      PaintPlanet(&img, seed + 3, 880, 620, 22, {Hex(0x302A20), Hex(0xC0B090), Hex(0xC0C0A0), 0, 0.8f, 0, {}, {-1.0f, 0.0f}});
      break;
    case 4:
      PaintSky(&img, seed, Hex(0x07020E), Hex(0x100620), {Hex(0xC060FF), Hex(0x401A7A), 270.0f, 0.6f, 0.6f}, 10.0f);
      PaintPlanet(&img, seed + 1, 900, 300, 120, {Hex(0x2A1040), Hex(0xD0A0E0), Hex(0xE0A0FF), 9.0f, 0, 0.32f, Hex(0xE8D0B0), {-1.0f, -0.3f}});
      PaintPlanet(&img, seed + 2, 130, 150, 40, {Hex(0x282030), Hex(0xB0A0C0), Hex(0xC0A0E0), 0, 0.9f, 0, {}, {1.0f, 0.2f}});
      PaintPlanet(&img, seed + 3, 110, 640, 70, {Hex(0x301828), Hex(0xE0A0A0), Hex(0xFFB0C0), 0, 0.4f, 0, {}, {1.0f, -0.5f}});
      break;
    case 5:
      PaintSky(&img, seed, Hex(0x020810), Hex(0x08182A), {Hex(0xA0F0FF), Hex(0x2A6A9A), 250.0f, 0.4f, 0.5f}, 11.0f);
      PaintPlanet(&img, seed + 1, 100, 700, 190, {Hex(0x2A4A6A), Hex(0xEAF6FF), Hex(0xC0F0FF), 0, 0.4f, 0, {}, {1.0f, -1.0f}});
      PaintComet(&img, {860, 170}, {1.0f, -0.55f}, 420, Hex(0xA0E8FF));
      break;
    // Covers stage 6 and also any number outside 1 to 5, so a picture is returned for every input.
    default:
      PaintSky(&img, seed, Hex(0x0A0402), Hex(0x140A04), {Hex(0xFFB040), Hex(0x6A2A0A), 320.0f, 0.5f, 0.5f}, 8.0f);
      PaintLight(&img, 980, 90, 200, Hex(0xFFC070), 1.2f);
      PaintLight(&img, 980, 90, 34, Hex(0xFFFFF0), 2.0f);
      PaintShip(&img, ShipKind::Mothership, 150, 300, 260, 0.08f, MotherStyle);
      PaintShip(&img, ShipKind::Mothership, 880, 560, 180, -0.12f, MotherStyle);
      for (i32 i = 0; i < 6; ++i) {
        // The six ships stand 40 pixels apart from x = 70 to 270, alternating between rows 520 and
        // 538.
        PaintShip(&img, ShipKind::Dart, 70.0f + 40.0f * static_cast<f32>(i), 520.0f + 18.0f * static_cast<f32>(i % 2), 20, 0.2f, DartStyle);
      }
      break;
  }
  return img;
}

Image PaintMissionCompletePicture() {
  Image img(PictureWidth, PictureHeight);
  PaintSky(&img, 41, Hex(0x01060C), Hex(0x04121C), {Hex(0x40F0C0), Hex(0x0A4A6A), 260.0f, 0.55f, 0.55f}, 9.0f);
  // The corners mirror each other about x = 512, as 362 + 662 and 164 + 860 both give 1024. The
  // near edge at row 800 is below the picture.
  TableView view = MakeTableView({362, 380}, {662, 380}, {860, 800}, {164, 800});
  PaintTableScene(&img, view, 42, 1.0f);
  PaintExplosion(&img, 43, 250, 330, 60, Hex(0xFFD060), Hex(0xD03A10));
  PaintExplosion(&img, 44, 780, 300, 48, Hex(0xFFF0A0), Hex(0xE06010));
  PaintExplosion(&img, 45, 560, 360, 30, Hex(0xA0FFE0), Hex(0x1A8AA0));
  PaintShip(&img, ShipKind::Dart, 880, 420, 40, 2.6f, DartStyle);
  PaintHeadline(&img, "MISSION COMPLETE", 512, 150, 84, Hex(0xFFFFFF), Hex(0x60E8FF), Hex(0x20A0FF));
  Mask sub = TextCentred(Face::SansBold, 26, "PREPARE FOR THE NEXT WAVE", 512, 236, 4);
  Glow(&img, sub, Hex(0x40E0FF), 4, 0.6f);
  Paint(&img, sub, Hex(0xE8FCFF));
  return img;
}

Image PaintGameOverPicture() {
  Image img(PictureWidth, PictureHeight);
  PaintSky(&img, 51, Hex(0x0A0104), Hex(0x180406), {Hex(0xFF3A2A), Hex(0x5A0A14), 250.0f, 0.5f, 0.5f}, 6.0f);
  TableView view = MakeTableView({362, 400}, {662, 400}, {860, 800}, {164, 800});
  // Calls the table painter directly instead of PaintTableScene, because this table needs duller
  // colours of its own and its lamps at 0.
  PaintPinballTable(&img, view, {Hex(0x281A2A), Hex(0x100A14), Hex(0x6A6A72), Hex(0x8A3A1A), Hex(0x4A2A3A), 0.0f, 52});
  PaintExplosion(&img, 53, 420, 560, 46, Hex(0xFF8A30), Hex(0x801A08));
  PaintExplosion(&img, 54, 640, 660, 36, Hex(0xFF7020), Hex(0x701008));
  PaintShip(&img, ShipKind::Mothership, 512, 400, 380, 0.0f, MotherStyle);
  PaintShip(&img, ShipKind::Crab, 200, 300, 90, 0.3f, CrabStyle);
  PaintShip(&img, ShipKind::Crab, 830, 290, 90, -0.3f, CrabStyle);
  PaintHeadline(&img, "GAME OVER", 512, 140, 110, Hex(0xFFE0D0), Hex(0xFF3A20), Hex(0xFF2010));
  Mask sub = TextCentred(Face::SansBold, 26, "THE TABLE HAS FALLEN", 512, 232, 4);
  Glow(&img, sub, Hex(0xFF4030), 4, 0.6f);
  Paint(&img, sub, Hex(0xFFE8E0));
  return img;
}

Image PaintYouWonPicture() {
  Image img(PictureWidth, PictureHeight);
  PaintSky(&img, 61, Hex(0x080402), Hex(0x1C0C04), {Hex(0xFFD070), Hex(0x8A3A10), 300.0f, 0.6f, 0.55f}, 7.0f);
  PaintLight(&img, 512, 420, 380, Hex(0xFFC060), 0.7f);
  PaintExplosion(&img, 62, 512, 330, 150, Hex(0xFFF0A0), Hex(0xE05010));
  PaintShip(&img, ShipKind::Dart, 200, 500, 40, -2.4f, DartStyle);
  PaintShip(&img, ShipKind::Dart, 820, 520, 40, 2.4f, DartStyle);
  TableView view = MakeTableView({382, 470}, {642, 470}, {830, 810}, {194, 810});
  // Painted after the light, the explosion and the ships, so here the table stands in front of
  // them; the mission-complete picture has its explosions over the table.
  PaintTableScene(&img, view, 63, 1.0f);
  PaintHeadline(&img, "YOU WON!", 512, 140, 116, Hex(0xFFFFF0), Hex(0xFFB020), Hex(0xFF9010));
  Mask sub = TextCentred(Face::SansBold, 26, "ALL SIX MISSIONS COMPLETE", 512, 236, 4);
  Glow(&img, sub, Hex(0xFFB040), 4, 0.6f);
  Paint(&img, sub, Hex(0xFFF6E0));
  return img;
}

// Uses the menu backdrop's sky and planet colours with other seeds, and adds no ships, logo or
// darkening.
Image PaintHelpBackdrop() {
  Image img(PictureWidth, PictureHeight);
  PaintSky(&img, 81, Hex(0x01030C), Hex(0x050A1E), {Hex(0x4A6AFF), Hex(0x14206A), 290.0f, 0.4f, 0.5f}, 8.0f);
  PaintPlanet(&img, 82, 70, 800, 260, {Hex(0x0A2034), Hex(0x4A8AB0), Hex(0x70D0FF), 0, 0.2f, 0, {}, {1.0f, -0.8f}});
  return img;
}

Image PaintMenuBackdrop() {
  Image img(PictureWidth, PictureHeight);
  PaintSky(&img, 71, Hex(0x01030C), Hex(0x050A1E), {Hex(0x4A6AFF), Hex(0x14206A), 290.0f, 0.45f, 0.55f}, 9.0f);
  PaintPlanet(&img, 72, 40, 760, 250, {Hex(0x0A2034), Hex(0x4A8AB0), Hex(0x70D0FF), 0, 0.2f, 0, {}, {1.0f, -0.8f}});
  PaintPlanet(&img, 73, 990, 250, 60, {Hex(0x2A1A14), Hex(0xC09070), Hex(0xFFB080), 0, 0.7f, 0, {}, {-1.0f, 0.1f}});
  PaintShip(&img, ShipKind::Crab, 975, 420, 48, -0.4f, CrabStyle);
  PaintShip(&img, ShipKind::Dart, 980, 600, 36, -0.6f, DartStyle);
  PaintShip(&img, ShipKind::Saucer, 70, 300, 70, 0.1f, SaucerStyle);
  // The middle stays dark behind the menus.
  Vignette(&img, 512, 470, 380, -0.55f);
  // Comes after the darkening, whose circle reaches up to row 90 and would otherwise dim the logo.
  PaintLogo(&img, 512, 112, 52);
  return img;
}

}  // namespace datagen
