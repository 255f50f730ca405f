#include "UiArt.h"

#include <algorithm>
#include <cmath>

#include "Pictures.h"
#include "SeededRandom.h"
#include "SpaceArt.h"
#include "TextArt.h"

namespace datagen {
namespace {

constexpr f32 Pi = 3.14159265f;

// Main menu: eight plates in a column; the loader moves them up by 18.
constexpr i32 MainX = 362;
constexpr i32 MainY = 222;
constexpr i32 MainW = 300;
constexpr i32 MainH = 48;
constexpr i32 MainPitch = 56;
constexpr i32 MainOffset = -18;
// Pause menu: a title plate and four items; the loader moves them up by 33.
constexpr i32 PauseX = 342;
constexpr i32 PauseW = 340;
constexpr i32 PauseTitleY = 232;
constexpr i32 PauseTitleH = 60;
constexpr i32 PauseY = 302;
constexpr i32 PauseH = 50;
constexpr i32 PausePitch = 58;
constexpr i32 PauseOffset = -33;
// Select-game screen.
constexpr i32 MissionX[3] = {88, 376, 664};
constexpr i32 MissionY[2] = {246, 376};
constexpr i32 MissionW = 272;
constexpr i32 MissionH = 118;
constexpr i32 SkillX[3] = {284, 504, 724};
constexpr i32 SkillY = 516;
constexpr i32 SkillW = 208;
constexpr i32 SkillH = 52;
// The picture shown while a game is prepared; the loader moves it down by 300.
constexpr i32 LoadGameY = 324;
constexpr i32 LoadGameOffset = 300;

const char* const MainLabels[8] = {"CONTINUE", "NEW GAME", "OPTIONS", "HIGH SCORES", "HELP", "ABOUT", "MORE GAMES", "QUIT"};
const char* const MainFiles[8] = {"RES\\UI\\MMCONT.J24", "RES\\UI\\MMNEW.J24", "RES\\UI\\MMOPT.J24", "RES\\UI\\MMHSC.J24",
                                  "RES\\UI\\MMHE.J24",   "RES\\UI\\MMAB.J24",  "RES\\UI\\MMMORE.J24", "RES\\UI\\MMQU.J24"};
const char* const PauseLabels[4] = {"RETURN TO GAME", "OPTIONS", "QUIT TO MAIN MENU", "QUIT TO DESKTOP"};
const char* const PauseFiles[4] = {"RES\\UI\\PMRET.J24", "RES\\UI\\PMOPT.J24", "RES\\UI\\PMQM.J24", "RES\\UI\\PMQW.J24"};
const char* const SkillLabels[3] = {"EASY", "NORMAL", "HARD"};
const char* const SkillNotes[3] = {"POINTS x1", "POINTS x2", "POINTS x4"};
const char* const HelpHints[4] = {"Choose a mission and a skill, then press PLAY.", "New missions open as you reach them in play.",
                                  "Higher skills score more, but enemy shots hit harder.",
                                  "That mission is still locked: reach it in play first."};

enum class Look : u32 { Normal, Hover, Pressed, Current };

const Colour Cyan = Hex(0x4AE4FF);
const Colour Amber = Hex(0xFFAE3A);
const Colour TextLight = Hex(0xCBD7EE);

Box BoxOf(i32 x, i32 y, i32 w, i32 h) { return {static_cast<f32>(x), static_cast<f32>(y), static_cast<f32>(x + w), static_cast<f32>(y + h)}; }

Mask RoundBoxMask(Box b, f32 r) { return ShapeMask(b, [&](f32 x, f32 y) { return SdRoundBox(x, y, b, r); }); }

// A glass plate with a metal rim; the look sets rim colour, glow and depth.
void PaintPlate(Image* img, Box plate, Look look, f32 radius, Colour body = Hex(0x1A2842)) {
  Mask outer = RoundBoxMask(plate, radius);
  Box innerBox = Inset(plate, 2.0f);
  Mask inner = RoundBoxMask(innerBox, radius - 2.0f);
  Colour rimLight = Hex(0xC4D2E8);
  Colour rimDark = Hex(0x34425C);
  if (look == Look::Hover || look == Look::Pressed) {
    rimLight = Mix(Cyan, Hex(0xFFFFFF), 0.3f);
    rimDark = Cyan * 0.5f;
  } else if (look == Look::Current) {
    rimLight = Mix(Amber, Hex(0xFFFFFF), 0.35f);
    rimDark = Amber * 0.45f;
  }
  if (look != Look::Normal) Glow(img, outer, look == Look::Current ? Amber : Cyan, 2, look == Look::Pressed ? 0.7f : 0.45f);
  Paint(img, Dilate(outer, 1.0f), Hex(0x020308), 0.85f);
  f32 h = plate.y1 - plate.y0;
  PaintShaded(img, outer, [&](i32, i32 y) { return Mix(rimLight, rimDark, Clamp01((static_cast<f32>(y) - plate.y0) / h)); });
  Colour top = look == Look::Pressed ? body * 0.55f : (look == Look::Hover ? Mix(body, Cyan, 0.12f) : body);
  Colour bottom = top * (look == Look::Pressed ? 0.8f : 0.45f);
  PaintShaded(img, inner, [&](i32, i32 y) {
    f32 t = Clamp01((static_cast<f32>(y) - innerBox.y0) / (innerBox.y1 - innerBox.y0));
    Colour c = Mix(top, bottom, t);
    if (look != Look::Pressed && t < 0.45f) c = c + Hex(0xFFFFFF) * (0.07f * (1.0f - t / 0.45f));
    return c;
  });
  if (look == Look::Current) {
    // Amber light along the inner edge.
    Mask ring = Subtract(inner, RoundBoxMask(Inset(innerBox, 3.0f), std::max(radius - 5.0f, 1.0f)));
    BlurMask(&ring, 1);
    AddLight(img, ring, Amber, 0.55f);
  }
}

void PaintLabel(Image* img, const std::string& text, Face face, f32 size, f32 cx, f32 cy, Colour c, f32 tracking = 1.5f,
                f32 glow = 0.0f, Colour glowColour = Cyan) {
  Mask m = TextCentred(face, size, text, cx, cy, tracking);
  Mask shadow = m;
  shadow.x += 1;
  shadow.y += 2;
  Paint(img, shadow, Hex(0x000000), 0.75f);
  if (glow > 0.0f) Glow(img, m, glowColour, 3, glow);
  Paint(img, m, c);
}

// The marker triangles at the sides of the current item.
void PaintMarkers(Image* img, Box plate, Colour c) {
  f32 cy = (plate.y0 + plate.y1) * 0.5f;
  f32 s = (plate.y1 - plate.y0) * 0.16f;
  for (i32 side = 0; side < 2; ++side) {
    f32 x = side == 0 ? plate.x0 + 14.0f : plate.x1 - 14.0f;
    f32 d = side == 0 ? 1.0f : -1.0f;
    std::vector<Point> tri = {{x - d * s * 0.6f, cy - s}, {x + d * s * 0.9f, cy}, {x - d * s * 0.6f, cy + s}};
    Mask m = ShapeMask({x - s * 2, cy - s * 2, x + s * 2, cy + s * 2}, [&](f32 px, f32 py) { return SdPolygon(px, py, tri); });
    Glow(img, m, c, 2, 0.6f);
    Paint(img, m, Mix(c, Hex(0xFFFFFF), 0.4f));
  }
}

// A picture over a known picture: the part of the picture around the place is copied, the
// painter draws into it at the place's own box, and the frame's rectangle is cut out.
constexpr i32 SceneMargin = 16;
Image PaintOver(const Image& under, const UiPlace& p, const std::function<void(Image*, Box)>& painter) {
  Image scene = Crop(under, p.x - SceneMargin, p.y - SceneMargin, p.width + 2 * SceneMargin, p.height + 2 * SceneMargin);
  painter(&scene, BoxOf(SceneMargin, SceneMargin, p.width, p.height));
  return Crop(scene, SceneMargin, SceneMargin, p.width, p.height);
}

// Painted parts stay this far inside a picture's rectangle, so that its outer pixels are the
// picture under it even after resampling at the smaller widths.
constexpr f32 EdgeRoom = 5.0f;

void PaintMenuButton(Image* img, Box rect, const std::string& label, Look look, f32 textSize) {
  Box plate = Inset(rect, EdgeRoom);
  plate.x0 += 2.0f;
  plate.x1 -= 2.0f;
  PaintPlate(img, plate, look, 10.0f);
  f32 cx = (plate.x0 + plate.x1) * 0.5f;
  f32 cy = (plate.y0 + plate.y1) * 0.5f;
  f32 size = FitTextSize(Face::SansBold, textSize, label, plate.x1 - plate.x0 - 64.0f, 1.5f);
  if (look == Look::Pressed) {
    cx += 1.0f;
    cy += 1.0f;
  }
  Colour c = look == Look::Normal ? TextLight : (look == Look::Current ? Hex(0xFFF0D2) : Hex(0xFFFFFF));
  f32 glow = look == Look::Normal ? 0.0f : 0.5f;
  PaintLabel(img, label, Face::SansBold, size, cx, cy, c, 1.5f, glow, look == Look::Current ? Amber : Cyan);
  if (look == Look::Current) PaintMarkers(img, plate, Amber);
}

Image Desaturated(const Image& src, f32 amount, f32 dim) {
  Image out = src;
  for (Colour& c : out.pixels) {
    f32 l = Luma(c);
    c = Mix(c, Colour{l, l, l}, amount) * dim;
  }
  return out;
}

void PaintPadlock(Image* img, f32 cx, f32 cy, f32 s) {
  Box body{cx - s * 0.5f, cy - s * 0.1f, cx + s * 0.5f, cy + s * 0.6f};
  Mask shackle = ShapeMask({cx - s, cy - s, cx + s, cy + s}, [&](f32 x, f32 y) {
    f32 d = std::fabs(SdCircle(x, y, cx, cy - s * 0.12f, s * 0.32f)) - s * 0.08f;
    return y > cy - s * 0.12f ? std::max(d, std::fabs(x - cx) - s * 0.4f + 0.0f) + (y > cy ? 100.0f : 0.0f) : d;
  });
  Mask bodyMask = RoundBoxMask(body, s * 0.1f);
  Paint(img, Dilate(Union(shackle, bodyMask), 1.5f), Hex(0x000000), 0.7f);
  Paint(img, shackle, Hex(0xB0B8C8));
  PaintShaded(img, bodyMask, [&](i32, i32 y) { return Mix(Hex(0xE8C060), Hex(0x8A6420), (static_cast<f32>(y) - body.y0) / (body.y1 - body.y0)); });
  Mask hole = ShapeMask(body, [&](f32 x, f32 y) { return SdCircle(x, y, cx, cy + s * 0.22f, s * 0.09f); });
  Paint(img, hole, Hex(0x302008));
}

void PaintMissionButton(Image* img, Box rect, i32 mission, i32 frame, const Image& stage) {
  Box plate = Inset(rect, EdgeRoom);
  Look look = frame == 3 ? Look::Current : (frame == 2 ? Look::Hover : Look::Normal);
  PaintPlate(img, plate, look, 10.0f);
  // Thumbnail of the stage background, 4:3.
  Box thumb{plate.x0 + 9.0f, plate.y0 + 9.0f, plate.x0 + 9.0f + 128.0f, plate.y0 + 9.0f + 96.0f};
  Image small = Resize(stage, 128, 96);
  if (frame == 0) small = Desaturated(small, 0.85f, 0.45f);
  Paint(img, RoundBoxMask(Inset(thumb, -2.0f), 4.0f), frame == 3 ? Amber : Hex(0x8A9AB4));
  Mask thumbMask = RoundBoxMask(thumb, 3.0f);
  PaintShaded(img, thumbMask, [&](i32 x, i32 y) { return small.At(std::clamp(x - static_cast<i32>(thumb.x0), 0, 127), std::clamp(y - static_cast<i32>(thumb.y0), 0, 95)); });
  if (frame == 0) PaintPadlock(img, (thumb.x0 + thumb.x1) * 0.5f, (thumb.y0 + thumb.y1) * 0.5f - 4.0f, 34.0f);
  f32 tx = (thumb.x1 + plate.x1) * 0.5f;
  f32 cy = (plate.y0 + plate.y1) * 0.5f;
  Colour title = frame == 0 ? Hex(0x7A8498) : (frame == 3 ? Hex(0xFFF0D2) : Hex(0xFFFFFF));
  std::string name = "MISSION " + std::to_string(mission + 1);
  f32 titleSize = FitTextSize(Face::SansBold, 19.0f, name, plate.x1 - thumb.x1 - 16.0f, 1.0f);
  PaintLabel(img, name, Face::SansBold, titleSize, tx, cy - 14.0f, title, 1.0f,
             frame == 3 ? 0.5f : 0.0f, Amber);
  std::string sub = frame == 0 ? "LOCKED" : StageName(mission + 1);
  f32 size = FitTextSize(Face::SansBold, 13.0f, sub, plate.x1 - thumb.x1 - 14.0f, 1.0f);
  Colour subColour = frame == 0 ? Hex(0xB07A50) : (frame == 3 ? Amber : Cyan);
  PaintLabel(img, sub, Face::SansBold, size, tx, cy + 14.0f, subColour, 1.0f);
}

void PaintSkillButton(Image* img, Box rect, i32 skill, i32 frame) {
  Box plate = Inset(rect, EdgeRoom);
  Look look = frame == 3 ? Look::Current : (frame == 2 ? Look::Pressed : (frame == 1 ? Look::Hover : Look::Normal));
  PaintPlate(img, plate, look, 9.0f);
  f32 cx = (plate.x0 + plate.x1) * 0.5f + (look == Look::Pressed ? 1.0f : 0.0f);
  f32 cy = (plate.y0 + plate.y1) * 0.5f + (look == Look::Pressed ? 1.0f : 0.0f);
  Colour c = look == Look::Current ? Hex(0xFFF0D2) : (look == Look::Normal ? TextLight : Hex(0xFFFFFF));
  PaintLabel(img, SkillLabels[skill], Face::SansBold, 17.0f, cx, cy - 7.0f, c, 1.5f, look == Look::Normal ? 0.0f : 0.45f,
             look == Look::Current ? Amber : Cyan);
  PaintLabel(img, SkillNotes[skill], Face::SansBold, 11.0f, cx, cy + 11.0f, look == Look::Current ? Amber : Hex(0x7FA6C8), 1.0f);
  if (look == Look::Current) PaintMarkers(img, plate, Amber);
}

void PaintPlayButton(Image* img, Box rect, i32 frame) {
  Box plate = Inset(rect, 10.0f);
  Look look = frame == 2 ? Look::Pressed : (frame == 0 ? Look::Normal : Look::Hover);
  Colour body = frame == 2 ? Hex(0x7A3A08) : (frame == 0 ? Hex(0xB85A10) : Hex(0xD87018));
  Glow(img, RoundBoxMask(plate, 14), Amber, 1, frame == 0 ? 0.3f : 0.55f);
  PaintPlate(img, plate, look == Look::Normal ? Look::Current : look, 14.0f, body);
  f32 cx = (plate.x0 + plate.x1) * 0.5f + (frame == 2 ? 1.0f : 0.0f);
  f32 cy = (plate.y0 + plate.y1) * 0.5f + (frame == 2 ? 1.0f : 0.0f);
  PaintLabel(img, "PLAY", Face::SansBold, 34.0f, cx, cy, Hex(0xFFF6E4), 4.0f, 0.6f, Hex(0xFFD080));
}

void PaintCaption(Image* img, const std::string& text, f32 cx, f32 cy, f32 size, i32 haloRadius = 9) {
  Mask m = TextCentred(Face::SansBold, size, text, cx, cy, size * 0.12f);
  PaintChromeText(img, m, Hex(0x3C8CFF), 0.6f, haloRadius);
}

void PaintHintBar(Image* img, Box rect, i32 frame) {
  Box plate = Inset(rect, EdgeRoom);
  Mask m = RoundBoxMask(plate, 8);
  Paint(img, Dilate(m, 1.0f), Hex(0x000000), 0.5f);
  Paint(img, m, frame == 3 ? Hex(0x2A0E10) : Hex(0x0A1628), 0.85f);
  Mask rim = Subtract(m, RoundBoxMask(Inset(plate, 1.5f), 6.5f));
  Paint(img, rim, frame == 3 ? Hex(0xFF6A4A) : Hex(0x3A6A9A));
  f32 cy = (plate.y0 + plate.y1) * 0.5f;
  f32 ix = plate.x0 + 24.0f;
  Mask dot = ShapeMask({ix - 14, cy - 14, ix + 14, cy + 14}, [&](f32 x, f32 y) { return SdCircle(x, y, ix, cy, 11.0f); });
  Colour iconColour = frame == 3 ? Hex(0xFF6A4A) : Cyan;
  Glow(img, dot, iconColour, 2, 0.5f);
  Paint(img, dot, iconColour);
  PaintLabel(img, frame == 3 ? "!" : "i", Face::SerifBold, 17.0f, ix, cy, Hex(0x061018), 0.0f);
  Mask text = TextMask(Face::Sans, 16.0f, HelpHints[frame], plate.x0 + 46.0f, cy + 6.0f, 0.3f);
  Paint(img, text, frame == 3 ? Hex(0xFFD8D0) : Hex(0xDDE8F8));
}

void PaintLoadGame(Image* img, Box rect) {
  Box plate = Inset(rect, 10.0f);
  PaintPlate(img, plate, Look::Current, 16.0f, Hex(0x142038));
  f32 cy = (plate.y0 + plate.y1) * 0.5f;
  f32 tx = (plate.x0 + 84.0f + plate.x1 - 12.0f) * 0.5f;
  Mask m = TextCentred(Face::SansBold, 28.0f, "PREPARING THE TABLE", tx, cy - 12.0f, 2.0f);
  PaintChromeText(img, m, Amber, 0.5f);
  PaintLabel(img, "the enemy fleet is on its way", Face::Sans, 16.0f, tx, cy + 24.0f, Hex(0xFFD8A0), 0.5f);
  // A ring of lamps, as on the table.
  f32 rx = plate.x0 + 46.0f;
  for (i32 i = 0; i < 10; ++i) {
    f32 a = static_cast<f32>(i) / 10.0f * 2.0f * Pi;
    f32 px = rx + std::cos(a) * 20.0f;
    f32 py = cy + std::sin(a) * 20.0f;
    f32 k = 0.25f + 0.75f * static_cast<f32>(i) / 9.0f;
    Mask lamp = ShapeMask({px - 6, py - 6, px + 6, py + 6}, [&](f32 x, f32 y) { return SdCircle(x, y, px, py, 3.5f); });
    Glow(img, lamp, Amber, 2, 0.5f * k);
    Paint(img, lamp, Mix(Amber * 0.3f, Hex(0xFFF0C0), k));
  }
}

void PaintLoadingBar(Image* img, Box rect, i32 frame) {
  Box plate = Inset(rect, 6.0f);
  Mask m = RoundBoxMask(plate, 10);
  Paint(img, Dilate(m, 1.5f), Hex(0x000000), 0.6f);
  Paint(img, m, Hex(0x081020), 0.8f);
  Paint(img, Subtract(m, RoundBoxMask(Inset(plate, 1.5f), 8.5f)), Hex(0x5A7AA8));
  f32 cy = (plate.y0 + plate.y1) * 0.5f;
  Mask label = TextMask(Face::SansBold, 18.0f, frame == 0 ? "READY" : "LOADING", plate.x0 + 18.0f, cy + 7.0f, 3.0f);
  Glow(img, label, frame == 0 ? Amber : Cyan, 3, 0.6f);
  Paint(img, label, Hex(0xEEF6FF));
  for (i32 i = 0; i < 10; ++i) {
    Box seg{plate.x0 + 150.0f + 21.0f * static_cast<f32>(i), cy - 7.0f, plate.x0 + 166.0f + 21.0f * static_cast<f32>(i), cy + 7.0f};
    bool lit = frame == 0 || (i % 2) == (frame - 1);
    Colour c = frame == 0 ? Amber : Cyan;
    Mask sm = RoundBoxMask(seg, 3);
    if (lit) Glow(img, sm, c, 2, 0.6f);
    Paint(img, sm, lit ? Mix(c, Hex(0xFFFFFF), 0.3f) : c * 0.18f);
  }
}

// Word-wrapped text, left-aligned from (x, baseline); returns the baseline after the last line.
f32 PaintParagraph(Image* img, const std::string& text, Face face, f32 size, f32 x, f32 baseline, f32 width, f32 leading,
                   Colour c) {
  std::string line;
  std::string word;
  auto flush = [&]() {
    if (!line.empty()) Paint(img, TextMask(face, size, line, x, baseline, 0.2f), c);
    line.clear();
    baseline += leading;
  };
  for (size_t i = 0; i <= text.size(); ++i) {
    char ch = i < text.size() ? text[i] : ' ';
    if (ch != ' ') {
      word += ch;
      continue;
    }
    if (word.empty()) continue;
    std::string trial = line.empty() ? word : line + " " + word;
    TextInk ink = MeasureText(face, size, trial, 0.2f);
    if (ink.advance > width && !line.empty()) {
      flush();
      line = word;
    } else {
      line = trial;
    }
    word.clear();
  }
  if (!line.empty()) flush();
  return baseline;
}

void PaintKeyCap(Image* img, Box key, const std::string& label) {
  Mask m = RoundBoxMask(key, 6);
  Paint(img, Dilate(m, 1.0f), Hex(0x000000), 0.7f);
  PaintShaded(img, m, [&](i32, i32 y) { return Mix(Hex(0xE4E8F0), Hex(0x8890A0), (static_cast<f32>(y) - key.y0) / (key.y1 - key.y0)); });
  Box top{key.x0 + 3, key.y0 + 2, key.x1 - 3, key.y1 - 6};
  PaintShaded(img, RoundBoxMask(top, 4), [&](i32, i32 y) { return Mix(Hex(0xFAFCFF), Hex(0xC8CED8), (static_cast<f32>(y) - top.y0) / (top.y1 - top.y0)); });
  Mask t = TextCentred(Face::SansBold, 13.0f, label, (top.x0 + top.x1) * 0.5f, (top.y0 + top.y1) * 0.5f, 0.5f);
  Paint(img, t, Hex(0x1A2030));
}

void PaintCapsule(Image* img, f32 cx, f32 cy, Colour c, const std::string& letter) {
  Mask m = ShapeMask({cx - 16, cy - 16, cx + 16, cy + 16}, [&](f32 x, f32 y) { return SdCircle(x, y, cx, cy, 12.0f); });
  Glow(img, m, c, 3, 0.6f);
  PaintShaded(img, m, [&](i32 x, i32 y) {
    f32 dx = (static_cast<f32>(x) - cx) / 12.0f;
    f32 dy = (static_cast<f32>(y) - cy) / 12.0f;
    f32 shine = std::exp(-((dx + 0.35f) * (dx + 0.35f) + (dy + 0.4f) * (dy + 0.4f)) * 6.0f);
    return Mix(c * 0.45f, c, Clamp01(0.9f - dy * 0.6f)) + Hex(0xFFFFFF) * (shine * 0.8f);
  });
  Mask t = TextCentred(Face::SansBold, 13.0f, letter, cx, cy + 0.5f, 0.0f);
  Paint(img, t, Hex(0x081018), 0.85f);
}

Image PaintHelpScreen() {
  Image img = PaintHelpBackdrop();
  PaintCaption(&img, "HOW TO PLAY", 512, 46, 40);
  const Box panels[2] = {{36, 86, 500, 600}, {524, 86, 988, 600}};
  for (Box p : panels) {
    Mask m = RoundBoxMask(p, 14);
    Paint(&img, Dilate(m, 2.0f), Hex(0x000000), 0.5f);
    Paint(&img, m, Hex(0x0A1426), 0.88f);
    Paint(&img, Subtract(m, RoundBoxMask(Inset(p, 2.0f), 12)), Hex(0x4A6A98));
  }
  // Controls.
  PaintLabel(&img, "CONTROLS", Face::SansBold, 22, 268, 118, Cyan, 3.0f, 0.4f);
  struct Row {
    const char* key;
    f32 keyWidth;
    const char* what;
  };
  const Row rows[] = {{"LEFT SHIFT", 110, "Left flippers"},        {"RIGHT SHIFT", 110, "Right flippers"},
                      {"Z", 40, "Nudge the table from the left"}, {"SPACE", 110, "Nudge the table up"},
                      {"/", 40, "Nudge the table from the right"}, {"ESC", 56, "Pause menu"},
                      {"F1", 56, "This help screen"}};
  f32 y = 150;
  for (const Row& r : rows) {
    Box key{60, y, 60 + r.keyWidth, y + 34};
    PaintKeyCap(&img, key, r.key);
    Paint(&img, TextMask(Face::Sans, 17, r.what, 186, y + 23, 0.2f), Hex(0xDDE6F6));
    y += 48;
  }
  PaintParagraph(&img, "Keys and joypad buttons can be changed under Options, Controls. The flipper keys work both flippers of their side.",
                 Face::Sans, 15, 60, y + 14, 420, 21, Hex(0x9FB4D4));
  // The attack and the capsules.
  PaintLabel(&img, "THE TABLE IS UNDER ATTACK", Face::SansBold, 20, 756, 118, Amber, 2.0f, 0.4f, Amber);
  f32 base = PaintParagraph(&img,
                            "Enemy ships fly in over the table and fire at your flippers. Every hit drains that flipper's "
                            "shield. Knock the ships out with the ball, or raise a flipper to bat their shots back at them. "
                            "Clear each wave before the time runs out to earn the time bonus.",
                            Face::Sans, 16, 548, 156, 420, 23, Hex(0xDDE6F6));
  PaintLabel(&img, "BONUS CAPSULES", Face::SansBold, 18, 756, base + 12, Cyan, 2.0f, 0.4f);
  struct Capsule {
    u32 colour;
    const char* letter;
    const char* what;
  };
  const Capsule capsules[8] = {{0x40FF70, "E", "Extra ball"},  {0x40C0FF, "M", "Multi-ball"}, {0xFF6A20, "F", "Fireball"},
                               {0x70A0FF, "S", "Shields"},     {0xA0FF50, "R", "Repair"},     {0x90F0FF, "Z", "Freeze"},
                               {0xFF3A50, "B", "Fatal blast"}, {0xFFD040, "T", "Time extend"}};
  for (i32 i = 0; i < 8; ++i) {
    f32 cx = 566.0f + static_cast<f32>(i % 2) * 212.0f;
    f32 cy = base + 52.0f + static_cast<f32>(i / 2) * 40.0f;
    PaintCapsule(&img, cx, cy, Hex(capsules[i].colour), capsules[i].letter);
    Paint(&img, TextMask(Face::Sans, 16, capsules[i].what, cx + 22, cy + 6, 0.2f), Hex(0xDDE6F6));
  }
  // The link to the manual and the close button, each inside its hit area.
  Box link = Inset(HelpManualArea, 3.0f);
  PaintPlate(&img, link, Look::Hover, 10.0f, Hex(0x102440));
  f32 lcx = (link.x0 + link.x1) * 0.5f;
  f32 lcy = (link.y0 + link.y1) * 0.5f;
  Mask lt = TextCentred(Face::SansBold, 17, "ONLINE MANUAL", lcx, lcy - 1.0f, 1.5f);
  Paint(&img, lt, Hex(0xBFF4FF));
  TextInk ink = MeasureText(Face::SansBold, 17, "ONLINE MANUAL", 1.5f);
  f32 half = (ink.right - ink.left) * 0.5f;
  Paint(&img, ShapeMask({lcx - half, lcy + 9, lcx + half, lcy + 12}, [&](f32 x, f32 yy) { return SdSegment(x, yy, {lcx - half, lcy + 10.5f}, {lcx + half, lcy + 10.5f}, 0.8f); }),
        Hex(0x7FE8FF));
  Box close = Inset(HelpCloseArea, 3.0f);
  PaintPlate(&img, close, Look::Current, 12.0f, Hex(0x3A2008));
  PaintLabel(&img, "CLOSE", Face::SansBold, 24, (close.x0 + close.x1) * 0.5f, (close.y0 + close.y1) * 0.5f, Hex(0xFFF0D2), 4.0f,
             0.5f, Amber);
  Paint(&img, TextMask(Face::Sans, 15, "Press any key to return.", 44, 724, 0.3f), Hex(0x8FA4C4));
  return img;
}

std::vector<UiPlace> MakePlaces() {
  std::vector<UiPlace> places;
  for (i32 i = 0; i < 8; ++i) {
    places.push_back({MainFiles[i], MainX, MainY + MainPitch * i, MainW, MainH, MainOffset, 4});
  }
  places.push_back({"RES\\UI\\PMTIT.J24", PauseX, PauseTitleY, PauseW, PauseTitleH, PauseOffset, 1});
  for (i32 i = 0; i < 4; ++i) places.push_back({PauseFiles[i], PauseX, PauseY + PausePitch * i, PauseW, PauseH, PauseOffset, 4});
  places.push_back({"RES\\UI\\SELGAME.J24", 0, 0, PictureWidth, PictureHeight, 0, 1});
  static const char* const missions[6] = {"RES\\UI\\MISSION1.J24", "RES\\UI\\MISSION2.J24", "RES\\UI\\MISSION3.J24",
                                          "RES\\UI\\MISSION4.J24", "RES\\UI\\MISSION5.J24", "RES\\UI\\MISSION6.J24"};
  for (i32 i = 0; i < 6; ++i) places.push_back({missions[i], MissionX[i % 3], MissionY[i / 3], MissionW, MissionH, 0, 4});
  places.push_back({"RES\\UI\\SELHELP.J24", 88, 594, 600, 52, 0, 4});
  places.push_back({"RES\\UI\\SKILL.J24", 88, 516, 180, 52, 0, 1});
  static const char* const skills[3] = {"RES\\UI\\SKILL0.J24", "RES\\UI\\SKILL1.J24", "RES\\UI\\SKILL2.J24"};
  for (i32 i = 0; i < 3; ++i) places.push_back({skills[i], SkillX[i], SkillY, SkillW, SkillH, 0, 4});
  places.push_back({"RES\\UI\\SELECTM.J24", 292, 188, 440, 50, 0, 1});
  places.push_back({"RES\\UI\\PLAYBUT.J24", 712, 584, 224, 76, 0, 4});
  places.push_back({"RES\\UI\\HELP.J24", 0, 0, PictureWidth, PictureHeight, 0, 1});
  places.push_back({"RES\\UI\\LOADING.J24", 312, 652, 400, 52, 0, 3});
  places.push_back({"RES\\UI\\LOADGAME.J24", 252, LoadGameY, 520, 120, LoadGameOffset, 1});
  return places;
}

const UiPlace* FindPlace(const std::vector<UiPlace>& places, const char* name) {
  for (const UiPlace& p : places) {
    if (std::string(p.name) == name) return &p;
  }
  return nullptr;
}

// The art of one picture: frames cut from scenes at the picture's place, header y moved back
// by the loader's offset.
J24Art ArtAt(const UiPlace& p) {
  J24Art art;
  art.name = p.name;
  art.x = p.x;
  art.y = p.y - p.yOffset;
  art.width = p.width;
  art.height = p.height;
  art.jpeg = true;
  return art;
}

// A pause-menu plate over the live table: opaque inside its rounded shape, keyed outside.
J24Art PausePlateArt(const UiPlace& p, const std::string& label, bool title) {
  J24Art art = ArtAt(p);
  Box local{0, 0, static_cast<f32>(p.width), static_cast<f32>(p.height)};
  Box plate = Inset(local, 1.0f);
  Mask shape = RoundBoxMask(plate, 12.0f);
  art.mask.assign(static_cast<size_t>(p.width) * p.height, 0);
  for (i32 y = 0; y < p.height; ++y) {
    for (i32 x = 0; x < p.width; ++x) art.mask[static_cast<size_t>(y) * p.width + x] = shape.At(x, y) >= 0.5f ? 255 : 0;
  }
  for (i32 f = 0; f < p.frames; ++f) {
    Look look = static_cast<Look>(f);
    Image img(p.width, p.height, Hex(0x04060C));
    if (title) {
      PaintPlate(&img, plate, Look::Normal, 12.0f, Hex(0x10203A));
      Mask m = TextCentred(Face::SansBold, 26, label, local.x1 * 0.5f, local.y1 * 0.5f, 4.0f);
      PaintChromeText(&img, m, Cyan, 0.45f);
    } else {
      PaintPlate(&img, plate, look, 12.0f);
      f32 cx = local.x1 * 0.5f + (look == Look::Pressed ? 1.0f : 0.0f);
      f32 cy = local.y1 * 0.5f + (look == Look::Pressed ? 1.0f : 0.0f);
      Colour c = look == Look::Normal ? TextLight : (look == Look::Current ? Hex(0xFFF0D2) : Hex(0xFFFFFF));
      PaintLabel(&img, label, Face::SansBold, 19.0f, cx, cy, c, 1.5f, look == Look::Normal ? 0.0f : 0.5f,
                 look == Look::Current ? Amber : Cyan);
      if (look == Look::Current) PaintMarkers(&img, plate, Amber);
    }
    // Keyed pixels take the rim's dark colour, so the resampled edge blends into the rim.
    for (size_t i = 0; i < art.mask.size(); ++i) {
      if (art.mask[i] == 0) img.pixels[i] = Hex(0x04060C);
    }
    art.frames.push_back(std::move(img));
  }
  return art;
}

}  // namespace

const std::vector<UiPlace>& UiPlaces() {
  static const std::vector<UiPlace> places = MakePlaces();
  return places;
}

std::vector<J24Art> PaintUiPictures(const UiInputs& in) {
  const std::vector<UiPlace>& places = UiPlaces();
  const Image& backdrop = *in.backdrop;
  std::vector<J24Art> out;
  // One picture whose frames are painted over `under` at its place.
  auto over = [&](const char* name, const Image& under, const std::function<void(Image*, Box, i32)>& painter) {
    const UiPlace& p = *FindPlace(places, name);
    J24Art art = ArtAt(p);
    for (i32 f = 0; f < p.frames; ++f) {
      art.frames.push_back(PaintOver(under, p, [&](Image* img, Box b) { painter(img, b, f); }));
    }
    out.push_back(std::move(art));
  };
  for (i32 i = 0; i < 8; ++i) {
    over(MainFiles[i], backdrop, [&](Image* img, Box b, i32 f) { PaintMenuButton(img, b, MainLabels[i], static_cast<Look>(f), 21.0f); });
  }
  out.push_back(PausePlateArt(*FindPlace(places, "RES\\UI\\PMTIT.J24"), "GAME PAUSED", true));
  for (i32 i = 0; i < 4; ++i) out.push_back(PausePlateArt(*FindPlace(places, PauseFiles[i]), PauseLabels[i], false));
  {
    J24Art art = ArtAt(*FindPlace(places, "RES\\UI\\SELGAME.J24"));
    art.frames.push_back(backdrop);
    out.push_back(std::move(art));
  }
  static const char* const missions[6] = {"RES\\UI\\MISSION1.J24", "RES\\UI\\MISSION2.J24", "RES\\UI\\MISSION3.J24",
                                          "RES\\UI\\MISSION4.J24", "RES\\UI\\MISSION5.J24", "RES\\UI\\MISSION6.J24"};
  for (i32 m = 0; m < 6; ++m) {
    over(missions[m], backdrop, [&](Image* img, Box b, i32 f) { PaintMissionButton(img, b, m, f, *in.stages[m]); });
  }
  over("RES\\UI\\SELHELP.J24", backdrop, [&](Image* img, Box b, i32 f) { PaintHintBar(img, b, f); });
  over("RES\\UI\\SKILL.J24", backdrop, [&](Image* img, Box b, i32) { PaintCaption(img, "SKILL", b.x1 - 62.0f, (b.y0 + b.y1) * 0.5f, 26.0f, 3); });
  static const char* const skills[3] = {"RES\\UI\\SKILL0.J24", "RES\\UI\\SKILL1.J24", "RES\\UI\\SKILL2.J24"};
  for (i32 s = 0; s < 3; ++s) {
    over(skills[s], backdrop, [&](Image* img, Box b, i32 f) { PaintSkillButton(img, b, s, f); });
  }
  over("RES\\UI\\SELECTM.J24", backdrop, [&](Image* img, Box b, i32) {
    PaintCaption(img, "SELECT A MISSION", (b.x0 + b.x1) * 0.5f, (b.y0 + b.y1) * 0.5f, 26.0f, 3);
  });
  over("RES\\UI\\PLAYBUT.J24", backdrop, [&](Image* img, Box b, i32 f) { PaintPlayButton(img, b, f); });
  {
    J24Art art = ArtAt(*FindPlace(places, "RES\\UI\\HELP.J24"));
    art.frames.push_back(PaintHelpScreen());
    out.push_back(std::move(art));
  }
  over("RES\\UI\\LOADING.J24", *in.startup, [&](Image* img, Box b, i32 f) { PaintLoadingBar(img, b, f); });
  over("RES\\UI\\LOADGAME.J24", backdrop, [&](Image* img, Box b, i32) { PaintLoadGame(img, b); });
  return out;
}

}  // namespace datagen
