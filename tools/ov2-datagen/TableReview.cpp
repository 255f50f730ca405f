#include "TableReview.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "GameView.h"
#include "PngFile.h"
#include "TableArt.h"
#include "TableModel.h"
#include "graphics/BackgroundComposition.h"
#include "graphics/BallSprite.h"
#include "graphics/Blitters.h"
#include "graphics/DepthMap.h"
#include "graphics/J24Sprite.h"
#include "graphics/JpegPicture.h"
#include "graphics/MapsFile.h"
#include "graphics/Palette.h"
#include "graphics/RollingBall.h"
#include "graphics/ScreenFormat.h"
#include "graphics/ScreenImage.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"

namespace datagen {
namespace {

// The animation slots the table code loads into: flippers 0..3, the lights 4, the
// kickers 30 and 31, the displays 34 and 35, the gauges 36..39.
constexpr i32 LightsSlot = 4;
const struct {
  const char* name;
  i32 slot;
} ElementFiles[] = {{"RES\\ANIM\\REBOUNDL.J24", 30}, {"RES\\ANIM\\REBOUNDR.J24", 31}, {"RES\\ANIM\\DISPL.J24", 34},
                    {"RES\\ANIM\\DISPR.J24", 35},    {"RES\\ANIM\\INDIL.J24", 36},    {"RES\\ANIM\\INDIR.J24", 37},
                    {"RES\\ANIM\\INDILL.J24", 38},   {"RES\\ANIM\\INDIRR.J24", 39}};
constexpr i32 ElementCount = sizeof ElementFiles / sizeof ElementFiles[0];

// A picture in 0xRRGGBB for one PNG file.
struct Canvas32 {
  i32 w, h;
  std::vector<u32> px;
};

bool Save(const std::string& path, const Canvas32& c) {
  std::vector<u8> rgb(c.px.size() * 3);
  for (size_t i = 0; i < c.px.size(); ++i) {
    rgb[i * 3] = static_cast<u8>(c.px[i] >> 16);
    rgb[i * 3 + 1] = static_cast<u8>(c.px[i] >> 8);
    rgb[i * 3 + 2] = static_cast<u8>(c.px[i]);
  }
  if (WritePngRgb(path, c.w, c.h, rgb) != 0) return true;
  std::fprintf(stderr, "ov2-datagen: cannot write %s\n", path.c_str());
  return false;
}

Canvas32 ReadScreen(const u8* pixels) {
  Canvas32 c{static_cast<i32>(Screen.width), static_cast<i32>(Screen.height), {}};
  c.px.resize(static_cast<size_t>(c.w) * c.h);
  for (size_t i = 0; i < c.px.size(); ++i) c.px[i] = ScreenPixelRgb(pixels, i);
  return c;
}

// Colours of the surface kinds on the sheets.
u32 KindColour(u8 k) {
  switch (k) {
    case 12: return 0xFF2020;
    case 15: return 0xFFFF00;
    case 16: case 19: case 24: return 0xFF40FF;
    case 17: return 0x00C0FF;
    case 18: return 0xFF8000;
    case 22: return 0x60FF20;
    case 23: return 0xFFFFFF;
    case 32: return 0x0080A0;
    default: return 0x586878 + static_cast<u32>(k % 8) * 0x080808;
  }
}

u32 Blend(u32 a, u32 b, u32 num, u32 den) {
  u32 out = 0;
  for (u32 s = 0; s < 24; s += 8) {
    u32 x = (a >> s) & 255;
    u32 y = (b >> s) & 255;
    out |= ((x * (den - num) + y * num) / den) << s;
  }
  return out;
}

struct Loaded {
  ImageRecord playfield{};
  ImageRecord background{};
  DepthFrames flipperDepths[FlipperCount]{};
  SpriteObject* ball = nullptr;
  ScreenPicture map{};
};

bool LoadAll(Loaded* l) {
  bool ok = LoadJpegImage(&l->playfield, "RES\\TGA\\PF_0000.JPG") != 0 && ConvertImageToScreenFormat(&l->playfield, &Screen) != 0;
  ok = LoadJpegImage(&l->background, "RES\\TGA\\BG_0001.JPG") != 0 && ConvertImageToScreenFormat(&l->background, &Screen) != 0 && ok;
  ok = LoadDepthMap("RES\\Z\\P_FIELD.Z16", &PlayfieldDepth) != 0 && ok;
  for (i32 f = 0; f < FlipperCount; ++f) {
    ok = LoadJ24Sprite(&J24Sprites[f], FlipperAnimNames[f], nullptr, 0, 0) != 0 && ok;
    ok = LoadDepthFrames(FlipperDepthNames[f], &l->flipperDepths[f]) != 0 && ok;
  }
  ok = LoadJ24Sprite(&J24Sprites[LightsSlot], "RES\\ANIM\\FLIT.J24", nullptr, 0, 0) != 0 && ok;
  for (const auto& e : ElementFiles) ok = LoadJ24Sprite(&J24Sprites[e.slot], e.name, nullptr, 0, 0) != 0 && ok;
  ok = ReadMapsFile("RES\\TABLES\\P_FIELD.MAM", BallBlendTable) != 0 && ok;
  ok = LoadBallMap(0, "RES\\TGA\\BALLMAP.LSC") != 0 && ok;
  // The ball as the table loader loads it: keyed resampling, the game palette, the
  // shading palette captured.
  static u8 shading[768];
  ResampleKeyThreshold = 3;
  PaletteCapture = shading;
  u32 remap = RemapToOverridePalette;
  RemapToOverridePalette = 1;
  l->ball = &SpriteObjects[0];
  ok = LoadBallSprite(l->ball, "RES\\ANIM\\BALL.IMG") != 0 && ok;
  RemapToOverridePalette = remap;
  PaletteCapture = nullptr;
  BuildShadeTables(shading, 0);
  i32 c = static_cast<i32>(std::trunc(63.0f * Screen.scale)) - 1;
  MeasureFrameRowExtents(l->ball, c, c);
  ok = LoadScreenFile("RES\\MASK\\P_MASK2.LSC", nullptr, &l->map) != 0 && ok;
  return ok;
}

// The background as the level loader composes it, with the animations at the given
// frames drawn into it.
void ComposeTable(Loaded* l, const i32 flipperFrames[FlipperCount], i32 lightsFrame, const i32 elementFrames[ElementCount]) {
  ImageRecord pf = l->playfield;
  std::vector<u8> copy(static_cast<const u8*>(pf.pixels),
                       static_cast<const u8*>(pf.pixels) + static_cast<size_t>(pf.width) * pf.height * Screen.bytesPerPixel);
  pf.pixels = copy.data();
  LevelBackgroundParts parts{};
  for (i32 f = 0; f < FlipperCount; ++f) {
    parts.flipperAnims[f] = &J24Sprites[f];
    parts.flipperDepths[f] = &l->flipperDepths[f];
  }
  for (i32 e = 0; e < ElementCount; ++e) parts.elementAnims[e] = &J24Sprites[ElementFiles[e].slot];
  parts.elementCount = ElementCount;
  parts.flipperLights = &J24Sprites[LightsSlot];
  static bool composed = false;
  if (!composed) {
    // The sprites' frames take the stage background once, as the loader bakes them.
    ComposeLevelBackground(&parts, &l->background, &pf);
    std::memcpy(l->playfield.pixels, pf.pixels, copy.size());
    composed = true;
  }
  std::memcpy(Screen.background, l->playfield.pixels, copy.size());
  for (i32 e = 0; e < ElementCount; ++e) {
    SetJ24Frame(&J24Sprites[ElementFiles[e].slot], elementFrames[e]);
    DrawJ24IntoBackground(&J24Sprites[ElementFiles[e].slot]);
  }
  for (i32 f = 0; f < FlipperCount; ++f) {
    SetJ24Frame(&J24Sprites[f], flipperFrames[f]);
    DrawJ24IntoBackground(&J24Sprites[f]);
    PasteDepthFrame(&PlayfieldDepth, &l->flipperDepths[f], flipperFrames[f]);
  }
  SetJ24Frame(&J24Sprites[LightsSlot], lightsFrame);
  DrawJ24IntoBackground(&J24Sprites[LightsSlot]);
  if (lightsFrame == FlipperLightsOff) {
    for (i32 f = 0; f < FlipperCount; ++f) DrawJ24IntoBackground(&J24Sprites[f]);
  }
}

// Balls at table points drawn through the game's ball-sprite path into the frame.
void DrawBalls(Loaded* l, const std::vector<Point>& at, u8* frame) {
  Screen.renderTarget = frame;
  for (size_t i = 0; i < at.size(); ++i) {
    f32 v[3];
    TableToView(at[i].x, at[i].y, 0.0f, v);
    i32 sx, sy, depth;
    ProjectToScreen(v, &PlayfieldDepth, &sx, &sy, &depth);
    SpriteInstance inst{};
    SetInstanceSprite(l->ball, &inst);
    SetInstanceBallFlags(&inst, 1);
    SetInstanceZBuffer(&inst, PlayfieldDepth.data);
    inst.clipLeft = 0;
    inst.clipTop = 0;
    inst.clipRight = static_cast<i32>(Screen.width) - 1;
    inst.clipBottom = static_cast<i32>(Screen.height) - 1;
    SetInstancePosition(&inst, sx - 63, sy - 63, depth);
    i32 f = static_cast<i32>(std::trunc((-573.885f - v[1]) * 49.0f / (-573.885f - 2947.448f)));
    SetInstanceFrame(&inst, std::clamp(49 - f - 1, 0, 49));
    i32 c = static_cast<i32>(std::trunc(63.0f * Screen.scale)) - 1;
    BallPose pose{0, BallRowExtents[inst.frame] + 8, c, c, static_cast<f32>(i) * 17.0f, static_cast<f32>(i) * 9.0f, 0.4f * static_cast<f32>(i)};
    SetInstanceBallTexture(&inst, &pose);
    DrawSpriteInstance(&inst, 0);
  }
}

std::vector<u8> FrameCopy() {
  size_t n = static_cast<size_t>(Screen.width) * Screen.height * Screen.bytesPerPixel;
  return std::vector<u8>(Screen.background, Screen.background + n);
}

// A sheet of an animation's frames in a grid.
Canvas32 FrameSheet(const J24Sprite& sp, i32 columns) {
  i32 rows = (sp.frameCount + columns - 1) / columns;
  Canvas32 c{4 + columns * (sp.width + 4), 4 + rows * (sp.height + 4), {}};
  c.px.assign(static_cast<size_t>(c.w) * c.h, 0x20242C);
  for (i32 k = 0; k < sp.frameCount; ++k) {
    i32 x0 = 4 + (k % columns) * (sp.width + 4);
    i32 y0 = 4 + (k / columns) * (sp.height + 4);
    for (i32 y = 0; y < sp.height; ++y) {
      for (i32 x = 0; x < sp.width; ++x) {
        u64 i = static_cast<u64>(y) * sp.width + x;
        c.px[static_cast<size_t>(y0 + y) * c.w + x0 + x] = IsJ24Key(sp, sp.frames[k], i) ? 0x505058 : J24PixelRgb(sp, sp.frames[k], i);
      }
    }
  }
  return c;
}

}  // namespace

i32 WriteTableReviewSheets(const std::string& outDir) {
  if (InitRenderer() == 0) return 0;
  Loaded l;
  if (!LoadAll(&l)) {
    std::fprintf(stderr, "ov2-datagen: the table's files do not load\n");
    return 0;
  }
  bool ok = true;
  const i32 rest[FlipperCount] = {0, 0, 0, 0};
  const i32 up[FlipperCount] = {6, 6, 6, 6};
  const i32 damaged[FlipperCount] = {8 + 3, 8 + 6, 8, 16};
  const i32 elementsRest[ElementCount] = {0, 0, 0, 0, 0, 0, 0, 0};
  const i32 elementsPlay[ElementCount] = {2, 0, 7, 7, 19, 14, 9, 4};
  // The ball at rest in the launch lanes, in the cradles, on open floor, by the bumpers,
  // at the far end, on the upper flipper, between the flippers and on both guides.
  const std::vector<Point> balls = {{277, 2030}, {748, 2030}, {440, 1915}, {512, 1200}, {300, 690}, {512, 160},
                                    {312, 1655}, {513, 2000}, {860, 900}, {194, 1450}, {830, 1450}};
  {
    ComposeTable(&l, rest, FlipperLightsOff, elementsRest);
    std::vector<u8> frame = FrameCopy();
    DrawBalls(&l, balls, frame.data());
    ok = Save(outDir + "/table_rest.png", ReadScreen(frame.data())) && ok;
  }
  {
    ComposeTable(&l, up, 12 * 6 + 8, elementsPlay);
    std::vector<u8> frame = FrameCopy();
    DrawBalls(&l, {{430, 1880}, {600, 1880}, {330, 1600}, {700, 1600}, {512, 600}, {640, 420}}, frame.data());
    ok = Save(outDir + "/table_play.png", ReadScreen(frame.data())) && ok;
  }
  {
    ComposeTable(&l, damaged, FlipperLightsOff, elementsPlay);
    std::vector<u8> frame = FrameCopy();
    ok = Save(outDir + "/table_shields.png", ReadScreen(frame.data())) && ok;
  }
  for (i32 f = 0; f < FlipperCount; ++f) ok = Save(outDir + "/table_flipper" + std::to_string(f) + ".png", FrameSheet(J24Sprites[f], 8)) && ok;
  ok = Save(outDir + "/table_lights.png", FrameSheet(J24Sprites[LightsSlot], 12)) && ok;
  for (const auto& e : ElementFiles) {
    std::string stem = e.name + 9;
    stem = stem.substr(0, stem.find('.'));
    ok = Save(outDir + "/table_" + stem + ".png", FrameSheet(J24Sprites[e.slot], 10)) && ok;
  }
  // The surface map over the picture: every map cell at the ball's centre height tinted
  // by its kind; and the map itself, half size.
  {
    ComposeTable(&l, rest, FlipperLightsOff, elementsRest);
    Canvas32 c = ReadScreen(Screen.background);
    for (u32 y = 0; y < l.map.height; y += 1) {
      for (u32 x = 0; x < l.map.width; x += 1) {
        u8 k = l.map.pixels[y * l.map.width + x];
        if (k == 0) continue;
        f32 v[3];
        TableToView(static_cast<f32>(x) + 0.5f, static_cast<f32>(y) + 0.5f, 0.0f, v);
        i32 sx, sy, d;
        ProjectToScreen(v, &PlayfieldDepth, &sx, &sy, &d);
        sx = static_cast<i32>(sx * Screen.scale);
        sy = static_cast<i32>(sy * Screen.scale);
        if (sx < 0 || sy < 0 || sx >= c.w || sy >= c.h) continue;
        u32& p = c.px[static_cast<size_t>(sy) * c.w + sx];
        p = Blend(p, KindColour(k), 1, 2);
      }
    }
    ok = Save(outDir + "/table_surface_over_picture.png", c) && ok;
    Canvas32 m{static_cast<i32>(l.map.width / 2), static_cast<i32>(l.map.height / 2), {}};
    m.px.resize(static_cast<size_t>(m.w) * m.h);
    for (i32 y = 0; y < m.h; ++y) {
      for (i32 x = 0; x < m.w; ++x) {
        u8 k = l.map.pixels[static_cast<size_t>(y * 2) * l.map.width + x * 2];
        m.px[static_cast<size_t>(y) * m.w + x] = k == 0 ? 0x101418 : KindColour(k);
      }
    }
    ok = Save(outDir + "/table_surface_map.png", m) && ok;
  }
  FreeImageRecord(&l.playfield);
  FreeImageRecord(&l.background);
  for (DepthFrames& d : l.flipperDepths) FreeDepthFrames(&d);
  for (i32 f = 0; f <= LightsSlot; ++f) FreeJ24Sprite(&J24Sprites[f]);
  for (const auto& e : ElementFiles) FreeJ24Sprite(&J24Sprites[e.slot]);
  FreeSprite(l.ball);
  FreeScreenPicture(&l.map);
  FreeDepthMap(&PlayfieldDepth);
  FreeBallMaps();
  ShutdownRenderer();
  return ok ? 1 : 0;
}

}  // namespace datagen
