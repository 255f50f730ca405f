/*
 * Renders the pinball table's screen picture with its depth codes, then the animations laid over
 * it, and packs the depth and surface data into named assets. PaintTableArt must run first: it
 * loads the layout, prepares one scene and fills a TableArt by rendering that scene again and
 * again with a changed SceneState. Each animation covers a fixed screen rectangle, cut half open
 * from the projected scene or a panel's place. QuantizeBallFrames and EncodeTableData then only
 * read that TableArt, turning ball sprites into palette indices and depth and surface maps into
 * file bytes.
 */
#include "TableArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "DataSet.h"
#include "TableRender.h"
#include "TextArt.h"
#include "core/Memory.h"
#include "graphics/ScreenImage.h"

namespace datagen {

// The three name tables share one flipper index with TableFlippers and the flipper loops below,
// where 0 and 1 are the lower left and right flippers, so their entries must keep the same order.
const char* const FlipperMaskNames[FlipperCount] = {"RES\\MASK\\F_L.IMG", "RES\\MASK\\F_R.IMG", "RES\\MASK\\F_LL.IMG",
                                                    "RES\\MASK\\F_RR.IMG"};
const char* const FlipperAnimNames[FlipperCount] = {"RES\\ANIM\\FL.J24", "RES\\ANIM\\FR.J24", "RES\\ANIM\\FLL.J24",
                                                    "RES\\ANIM\\FRR.J24"};
const char* const FlipperDepthNames[FlipperCount] = {"RES\\Z\\FL.ZS2", "RES\\Z\\FR.ZS2", "RES\\Z\\FLL.ZS2", "RES\\Z\\FRR.ZS2"};

namespace {

constexpr i32 ScreenW = 1024;
constexpr i32 ScreenH = 768;
// The lights' right-flipper step for each frame of a row of twelve.
constexpr i32 LightsRightStep[12] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 6, 7};
// The depth the displays stand at: in front of the table's near edge.
constexpr f32 DisplayCamZ = -2900.0f;

// Boxes are half open: x1 and y1 lie one past the last pixel, so the screen's own size is a valid
// upper limit.
ScreenBox Clamp(ScreenBox b) {
  return {std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, ScreenW), std::min(b.y1, ScreenH)};
}

ScreenBox Union(ScreenBox a, ScreenBox b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Whole pairs of columns, so depth frames paste two codes at a time.
ScreenBox EvenColumns(ScreenBox b) {
  // Clearing the low bit moves an odd left edge one column left, also widening the box: 101..203
  // becomes 100..203, then 100..204. Run it after Clamp: the screen's limits are even, so the
  // rounding can't step outside them.
  b.x0 &= ~1;
  if (((b.x1 - b.x0) & 1) != 0) ++b.x1;
  return b;
}

// The screen rectangle every pose of a flipper (with its shield's halo) falls in; the
// lower flippers' rectangles meet at the drain's middle and never overlap.
ScreenBox FlipperRect(const SceneCamera& c, i32 f) {
  // An inside-out box is the neutral start for Union: the first real rectangle replaces all four
  // edges.
  ScreenBox all{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (i32 p = 0; p < FlipperPhaseCount; ++p) {
    FlipperPose q = FlipperAt(f, p);
    // The margin covers the round pivot end, the shield's halo beyond it and 8 units to spare.
    f32 m = q.pivotRadius + ShieldReach + 8.0f;
    Box r{std::min(q.pivot.x, q.tip.x) - m, std::min(q.pivot.y, q.tip.y) - m, std::max(q.pivot.x, q.tip.x) + m,
          std::max(q.pivot.y, q.tip.y) + m};
    all = Union(all, ProjectRegion(c, r, FloorZ + FlipperHeight + 2.0f));
  }
  // The split at 512 is even, so EvenColumns leaves it alone: one rectangle ends with column 511
  // and the other starts at 512. The light frames paste both into one image and rely on neither
  // covering the other.
  if (f == 0) all.x1 = std::min(all.x1, 512);
  if (f == 1) all.x0 = std::max(all.x0, 512);
  return EvenColumns(Clamp(all));
}

void Render(const TableScene& scene, const SceneState& st, ScreenBox r, Image* img, std::vector<u16>* depth) {
  RenderTableRect(scene, st, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, img, depth);
}

J24Art MakeAnim(const std::string& name, ScreenBox r) {
  J24Art a;
  a.name = name;
  a.x = r.x0;
  a.y = r.y0;
  a.width = r.x1 - r.x0;
  a.height = r.y1 - r.y0;
  a.jpeg = false;
  return a;
}

// Call this once all frames are in, since the choice depends on their number. The limit is 3 MiB
// of raw RGB, and exactly 3 MiB still stays raw: at 200 x 100 a frame takes 60000 bytes, so 52
// frames stay raw and 53 become JPEG. Widening the first factor to u64 keeps the whole product
// from overflowing.
void Finish(J24Art* a) {
  // Large animations go as one JPEG strip, small ones raw (no seams against the picture).
  u64 bytes = static_cast<u64>(a->width) * a->height * 3 * a->frames.size();
  a->jpeg = bytes > (u64{3} << 20);
}

// A display in the cabinet beside the table: a steel bezel round a dark glass panel,
// behind blast shutters that slide apart over the frames.
Image PaintDisplay(const PanelRect& p, ScreenBox r, i32 frame) {
  // The image covers only r, so screen positions are shifted by r's corner; taking the offset from
  // r keeps the glass in place even where Clamp has cut the rectangle.
  Image img(r.x1 - r.x0, r.y1 - r.y0, Hex(0x050608));
  f32 ox = static_cast<f32>(r.x0);
  f32 oy = static_cast<f32>(r.y0);
  Box outer{0, 0, static_cast<f32>(img.width), static_cast<f32>(img.height)};
  Mask bezel = ShapeMask(outer, [&](f32 x, f32 y) { return SdRoundBox(x, y, outer, 1); });
  PaintShaded(&img, bezel, [&](i32, i32 y) {
    f32 t = static_cast<f32>(y) / static_cast<f32>(img.height);
    return Mix(Hex(0xD0D8E4), Hex(0x3A4456), t) * (0.9f + 0.1f * std::sin(static_cast<f32>(y) * 0.7f));
  });
  Box glass{static_cast<f32>(p.x) - ox, static_cast<f32>(p.y) - oy, static_cast<f32>(p.x + p.w) - ox, static_cast<f32>(p.y + p.h) - oy};
  // The rim reaches 4 pixels past the glass, and its mask box one pixel further. The pane is
  // painted over it afterwards, which leaves only the ring and its glow showing.
  Mask rim = ShapeMask(Inset(glass, -5), [&](f32 x, f32 y) { return SdRoundBox(x, y, Inset(glass, -4), 6); });
  Paint(&img, rim, Hex(0x10141C));
  Glow(&img, rim, Hex(0x38C8FF), 3, 0.35f);
  Mask pane = ShapeMask(glass, [&](f32 x, f32 y) { return SdRoundBox(x, y, glass, 4); });
  Paint(&img, pane, Hex(0x06080C));
  // Runs from 0 at the first frame to 1 at the last, so DisplayFrames must be at least 2 or this
  // divides by zero.
  f32 open = static_cast<f32>(frame) / static_cast<f32>(DisplayFrames - 1);
  // The two shutter halves, hatched in warning colours, slide up and down.
  f32 mid = (glass.y0 + glass.y1) * 0.5f;
  // Each half's height shrinks from the outer edge's side: with glass 100 pixels high and open at
  // 0.25, both are 37.5 high and leave a gap of 25. Below half a pixel they are skipped, so the
  // last frame shows bare glass.
  f32 half = (glass.y1 - glass.y0) * 0.5f * (1.0f - open);
  if (half > 0.5f) {
    Box top{glass.x0, glass.y0, glass.x1, glass.y0 + half};
    Box bottom{glass.x0, glass.y1 - half, glass.x1, glass.y1};
    for (Box b : {top, bottom}) {
      Mask m = ShapeMask(b, [&](f32 x, f32 y) { return SdRoundBox(x, y, b, 1); });
      PaintShaded(&img, m, [&](i32 x, i32 y) {
        // Diagonal stripes of 11 pixels, repeating every 22 along x. At x + y = 0 the remainder of
        // 400 is 4, giving yellow; at 7 it is 11, giving dark. fmod keeps the sign of its first
        // argument, and the offset keeps that positive.
        bool stripe = std::fmod(static_cast<f32>(x + y) + 400.0f, 22.0f) < 11.0f;
        Colour c = stripe ? Hex(0xC89A20) : Hex(0x1A1A1E);
        return c * (0.7f + 0.3f * SmoothStep(b.y0, b.y1, static_cast<f32>(y)));
      });
    }
    (void)mid;
  }
  return img;
}

// A grey steel sphere: the ball texture is blended over it, so it carries only the light.
void PaintBallFrame(f32 radius, Image* img, std::vector<u8>* disc) {
  *img = Image(BallFrameSize, BallFrameSize, Hex(0x000000));
  // The disc marks which pixels belong to the ball; black in the image can't tell, as it is also
  // the background.
  disc->assign(static_cast<size_t>(BallFrameSize) * BallFrameSize, 0);
  for (i32 y = 0; y < BallFrameSize; ++y) {
    for (i32 x = 0; x < BallFrameSize; ++x) {
      // Taken at the pixel's centre and divided by the radius, so the ball is the unit circle
      // whatever its size.
      f32 dx = (static_cast<f32>(x) + 0.5f - BallSpriteCentre) / radius;
      f32 dy = (static_cast<f32>(y) + 0.5f - BallSpriteCentre) / radius;
      f32 d2 = dx * dx + dy * dy;
      if (d2 > 1.0f) continue;
      // The height of a unit sphere above this pixel, which makes (dx, dy, nz) the surface normal.
      // Skipping d2 > 1 first keeps the root real.
      f32 nz = std::sqrt(1.0f - d2);
      // The light comes from the upper left and towards the viewer; y grows downwards, hence the
      // negative weights. At the ball's centre diff is 0.77 and the highlight about 0.015, so v
      // comes to about 0.76.
      f32 diff = std::max(0.0f, -0.4f * dx - 0.5f * dy + 0.77f * nz);
      f32 specular = std::pow(std::max(0.0f, -0.3f * dx - 0.45f * dy + 0.84f * nz), 24.0f);
      f32 v = 0.2f + 0.72f * diff + 0.5f * specular;
      // Darkens towards the outline: full level at the centre, 0.78 of it at the edge.
      v *= 0.78f + 0.22f * nz;
      img->At(x, y) = Colour{v, v, v};
      (*disc)[static_cast<size_t>(y) * BallFrameSize + x] = 1;
    }
  }
}

}  // namespace

f32 BallFrameRadius(i32 frame) {
  // The sprite frame of a ball follows its view y in 49 bands from the table's top to its
  // bottom; each frame draws the ball as large as it looks at its band's far edge, a
  // little smaller, so the disc never reaches past the ball's own outline.
  const f32 top = 2947.448f;
  const f32 bottom = -573.885f;
  f32 band = (top - bottom) / 49.0f;
  // Frame 0 gives the top itself and frame 49 the bottom, with about 71.9 units a band: frame 10
  // lands near 2228.8. Frames outside 0..49 use the nearest end.
  f32 vy = bottom + static_cast<f32>(49 - std::clamp(frame, 0, 49)) * band;
  SceneCamera c = MakeSceneCamera();
  f32 d[3] = {0.0f, vy - c.eye[1], 20.0f - c.eye[2]};
  // The point has no sideways offset from the eye, so the x term drops out. The back axis points
  // away from the view, so camZ is negative in front of the camera and -camZ is the distance that
  // scales the radius below.
  f32 camZ = c.back[1] * d[1] + c.back[2] * d[2];
  return BallViewRadius * c.focal / -camZ * 0.97f - 0.3f;
}

// Returns 0 with a message if the layout can't be loaded, before anything in art is changed, and 1
// otherwise. The order of the steps matters: the flipper animations come first because the lights
// reuse their frames, and the displays are pasted only after the picture has been rendered.
i32 PaintTableArt(TableArt* art) {
  TableLayout layout;
  std::string error;
  if (LoadTableLayout(TableLayoutPath(), &layout, &error) == 0) {
    std::fprintf(stderr, "ov2-datagen: table layout: %s\n", error.c_str());
    return 0;
  }
  // Being static, the scene is shared by all calls and prepared anew in each, so two calls must
  // not run at the same time.
  static TableScene scene;
  PrepareTableScene(layout, &scene);
  const SceneCamera& cam = scene.camera;
  art->camera = ToTableCamera(cam);
  art->mapWidth = layout.width;
  art->mapHeight = layout.height;
  art->surfaceMap = BuildSurfaceMap(layout);
  for (i32 f = 0; f < FlipperCount; ++f) {
    art->flipperMasks[f].clear();
    const FlipperBox& b = TableFlippers[f].box;
    for (i32 p = 0; p < FlipperPhaseCount; ++p) {
      IndexedFrame fr;
      fr.width = b.w;
      fr.height = b.h;
      fr.pixels = FlipperMaskFrame(f, p);
      art->flipperMasks[f].push_back(std::move(fr));
    }
  }

  // The untouched default state; it gives the still picture and, further down, the surface height
  // under the gauges.
  SceneState rest;
  ScreenBox screen{0, 0, ScreenW, ScreenH};
  Render(scene, rest, screen, &art->picture, &art->depth);

  art->anims.clear();
  art->depthAnims.clear();
  ScreenBox flipRect[FlipperCount];
  for (i32 f = 0; f < FlipperCount; ++f) {
    ScreenBox r = FlipperRect(cam, f);
    flipRect[f] = r;
    J24Art a = MakeAnim(FlipperAnimNames[f], r);
    DepthAnim d{FlipperDepthNames[f], r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, {}};
    for (i32 k = 0; k < FlipperAnimFrames; ++k) {
      SceneState st;
      // Frames come in groups of FlipperKeyFrames. The first two groups run through the key phases
      // with shield 0 and 1; later groups hold phase 0 and only raise the shield. With 8 key
      // frames, k = 11 is key phase 3 with shield 1, and k = 16 is phase 0 with shield 2.
      st.phase[f] = k < 2 * FlipperKeyFrames ? FlipperKeyPhases[k % FlipperKeyFrames] : 0;
      st.shield[f] = k / FlipperKeyFrames;
      Image img;
      std::vector<u16> z;
      // Colour and depth come from the same render and rectangle, so frame k of one animation
      // matches frame k of the other.
      Render(scene, st, r, &img, &z);
      a.frames.push_back(std::move(img));
      d.frames.push_back(std::move(z));
    }
    Finish(&a);
    art->anims.push_back(std::move(a));
    art->depthAnims.push_back(std::move(d));
  }

  // The flipper lights: both lower flippers and the ball saver's lamps.
  {
    ScreenBox lamps{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (const Point& p : SaverLamps) {
      f32 m = SaverLampRadius + 12.0f;
      lamps = Union(lamps, ProjectRegion(cam, {p.x - m, p.y - m, p.x + m, p.y + m}, FloorZ + 2.0f));
    }
    // Holds both flipper rectangles whole, so the paste offsets below are never negative.
    ScreenBox r = EvenColumns(Clamp(Union(Union(flipRect[0], flipRect[1]), lamps)));
    J24Art a = MakeAnim("RES\\ANIM\\FLIT.J24", r);
    // The lamps' light never reaches the flippers' rectangles, and the flippers' own
    // pixels are their animations' frames: each frame is put together from those and one
    // render of the lamps per lamp state (off, the three chase steps, all lit).
    Image lampRender[5];
    for (i32 l = 0; l < 5; ++l) {
      SceneState st;
      // The state runs from -1 (off) to 3 (all lit), one below its slot in lampRender; the lookup
      // below adds the 1 back.
      st.lights = l - 1;
      std::vector<u16> z;
      Render(scene, st, r, &lampRender[l], &z);
    }
    for (i32 i = 0; i < FlipperLightsFrames; ++i) {
      i32 step[2] = {0, 0};
      i32 lights = -1;
      // The left step is the row and the right step comes from the column. Columns 0 to 2 and 8 to
      // 10 run the chase, the others light all lamps. Frame 29 is row 2, column 5: left step 2,
      // right step 3, all lit; frame 21 is row 1, column 9: left 1, right 6, chase step 1. From
      // FlipperLightsOff on, both flippers rest with the lamps off.
      if (i < FlipperLightsOff) {
        i32 j = i % 12;
        step[0] = i / 12;
        step[1] = LightsRightStep[j];
        lights = j < 3 ? j : (j >= 8 && j <= 10 ? j - 8 : 3);
      }
      Image img = lampRender[lights + 1];
      for (i32 f = 0; f < 2; ++f) {
        // Relies on anims[0] and anims[1] being the lower flippers, so nothing may be pushed
        // before them. The step is used directly as a frame number, which means no shield as long
        // as it stays below FlipperKeyFrames.
        const Image& src = art->anims[static_cast<size_t>(f)].frames[static_cast<size_t>(step[f])];
        Blit(&img, src, flipRect[f].x0 - r.x0, flipRect[f].y0 - r.y0);
      }
      a.frames.push_back(std::move(img));
    }
    Finish(&a);
    art->anims.push_back(std::move(a));
  }

  // The kickers: at rest, then a three-frame flash.
  const char* kickerNames[2] = {"RES\\ANIM\\REBOUNDL.J24", "RES\\ANIM\\REBOUNDR.J24"};
  i32 kicker = 0;
  for (const TableShape& s : layout.shapes) {
    // Only the first two shapes of this kind are drawn. The side comes from the first point's x,
    // not from the order in the layout, and picks both the name and the flash slot.
    if (s.kind != 22 || kicker >= 2) continue;
    Box b = s.bounds;
    // A negative inset grows the box, leaving 10 units round the kicker.
    ScreenBox r = EvenColumns(Clamp(ProjectRegion(cam, Inset(b, -10), FloorZ + s.height + 4.0f)));
    J24Art a = MakeAnim(kickerNames[s.points[0].x < 512.0f ? 0 : 1], r);
    const f32 flash[4] = {0.0f, 1.0f, 0.6f, 0.3f};
    for (f32 k : flash) {
      SceneState st;
      st.kickerFlash[s.points[0].x < 512.0f ? 0 : 1] = k;
      Image img;
      std::vector<u16> z;
      Render(scene, st, r, &img, &z);
      a.frames.push_back(std::move(img));
    }
    Finish(&a);
    art->anims.push_back(std::move(a));
    ++kicker;
  }

  // The displays beside the table, closed to open; they stand in front of everything.
  const char* displayNames[2] = {"RES\\ANIM\\DISPL.J24", "RES\\ANIM\\DISPR.J24"};
  u16 displayCode = DepthCodeOf(cam, DisplayCamZ);
  for (i32 d = 0; d < 2; ++d) {
    const PanelRect& p = InfoPanels[d];
    ScreenBox r = Clamp({p.x - 12, p.y - 12, p.x + p.w + 12, p.y + p.h + 12});
    J24Art a = MakeAnim(displayNames[d], r);
    for (i32 k = 0; k < DisplayFrames; ++k) a.frames.push_back(PaintDisplay(p, r, k));
    // The closed frame also goes into the still picture, and the whole rectangle gets one depth
    // code, so picture and depth agree with the animation's first frame. This has to follow the
    // full-screen render, which would overwrite it.
    Blit(&art->picture, a.frames[0], r.x0, r.y0);
    for (i32 y = r.y0; y < r.y1; ++y) {
      for (i32 x = r.x0; x < r.x1; ++x) art->depth[static_cast<size_t>(y) * ScreenW + x] = displayCode;
    }
    Finish(&a);
    art->anims.push_back(std::move(a));
  }

  // The shield gauges.
  const char* gaugeNames[FlipperCount] = {"RES\\ANIM\\INDIL.J24", "RES\\ANIM\\INDIR.J24", "RES\\ANIM\\INDILL.J24",
                                          "RES\\ANIM\\INDIRR.J24"};
  for (i32 g = 0; g < FlipperCount; ++g) {
    const GaugePlace& gp = Gauges[g];
    // The ends of a gauge may be given in either order, so the corners are sorted before the
    // margin is added.
    Box b{std::min(gp.from.x, gp.to.x) - 12, std::min(gp.from.y, gp.to.y) - 10, std::max(gp.from.x, gp.to.x) + 12,
          std::max(gp.from.y, gp.to.y) + 10};
    // The height is read once, at the from end, and used for the whole gauge.
    f32 top = SurfaceHeight(scene, rest, gp.from.x, gp.from.y) + 2.0f;
    ScreenBox r = EvenColumns(Clamp(ProjectRegion(cam, b, top)));
    J24Art a = MakeAnim(gaugeNames[g], r);
    for (i32 k = 0; k < GaugeFrames; ++k) {
      SceneState st;
      st.gauge[g] = k;
      Image img;
      std::vector<u16> z;
      Render(scene, st, r, &img, &z);
      a.frames.push_back(std::move(img));
    }
    Finish(&a);
    art->anims.push_back(std::move(a));
  }

  // Frames and discs are sized together and share one index; QuantizeBallFrames reads them as
  // pairs.
  art->ballFrames.assign(BallFrameCount, Image());
  art->ballDisc.assign(BallFrameCount, {});
  for (i32 k = 0; k < BallFrameCount; ++k) PaintBallFrame(BallFrameRadius(k), &art->ballFrames[k], &art->ballDisc[k]);
  return 1;
}

std::vector<IndexedFrame> QuantizeBallFrames(const TableArt& art, const PaletteBytes768& palette) {
  std::vector<IndexedFrame> out;
  for (size_t k = 0; k < art.ballFrames.size(); ++k) {
    IndexedFrame f;
    f.width = BallFrameSize;
    f.height = BallFrameSize;
    f.pixels.assign(static_cast<size_t>(BallFrameSize) * BallFrameSize, 0);
    for (size_t i = 0; i < f.pixels.size(); ++i) {
      // Pixels outside the disc keep index 0; only the ball's own pixels are matched to the
      // palette.
      if (art.ballDisc[k][i] != 0) f.pixels[i] = NearestGameColour(palette, art.ballFrames[k].pixels[i]);
    }
    out.push_back(std::move(f));
  }
  return out;
}

namespace {

// Takes over an encoder's buffer: the bytes are copied into the asset, then released with MemFree,
// so the caller must not use them again. Null means encoding failed; it is reported by name and
// nothing is added.
bool TakeAsset(const std::string& name, u8* bytes, u32 size, std::vector<Asset>* assets) {
  if (bytes == nullptr) {
    std::fprintf(stderr, "ov2-datagen: cannot encode %s\n", name.c_str());
    return false;
  }
  assets->push_back({name, std::vector<u8>(bytes, bytes + size)});
  MemFree(bytes);
  return true;
}

}  // namespace

// Stops and returns 0 at the first encoding that fails; assets added before it stay in the list.
i32 EncodeTableData(const TableArt& art, const PaletteBytes768& palette, std::vector<Asset>* assets) {
  {
    DepthMap map{};
    // A copy the encoder can be given a writable pointer to, as art is const. It must live until
    // EncodeDepthMap returns.
    std::vector<u16> codes(art.depth);
    map.data = codes.data();
    map.width = ScreenW;
    map.height = ScreenH;
    // Counted in bytes, two per code: 1024 x 768 codes make 1572864.
    map.size = static_cast<u32>(codes.size() * 2);
    map.camera = art.camera;
    u8* bytes = nullptr;
    u32 size = 0;
    // A failure result is turned into null, so TakeAsset handles both kinds of failure in one
    // place.
    if (EncodeDepthMap(&map, &bytes, &size) == 0) bytes = nullptr;
    if (!TakeAsset("RES\\Z\\P_FIELD.Z16", bytes, size, assets)) return 0;
  }
  for (const DepthAnim& d : art.depthAnims) {
    DepthFrames frames{};
    frames.width = d.w;
    frames.height = d.h;
    frames.frameSize = d.w * d.h * 2;
    frames.frameCount = static_cast<i32>(d.frames.size());
    frames.camera = art.camera;
    frames.xOrigin = d.x;
    frames.yOrigin = d.y;
    // The frame table below holds bare pointers into these copies, so they must outlive the
    // encoding and not be resized after it is filled.
    std::vector<std::vector<u16>> copies(d.frames);
    for (size_t i = 0; i < copies.size(); ++i) frames.frames[i] = copies[i].data();
    u8* bytes = nullptr;
    u32 size = 0;
    if (EncodeDepthFrames(&frames, &bytes, &size) == 0) bytes = nullptr;
    if (!TakeAsset(d.name, bytes, size, assets)) return 0;
  }
  {
    // The surface map has the layout's size, not the screen's, and is stored as palette indices
    // together with the palette passed in.
    std::vector<u8> pixels(art.surfaceMap);
    ScreenPicture pic{static_cast<u32>(art.mapWidth), static_cast<u32>(art.mapHeight), static_cast<u32>(pixels.size()), pixels.data()};
    u8* bytes = nullptr;
    u32 size = 0;
    if (EncodeScreenFile(&pic, palette.data(), &bytes, &size) == 0) bytes = nullptr;
    if (!TakeAsset("RES\\MASK\\P_MASK2.LSC", bytes, size, assets)) return 0;
  }
  return 1;
}

}  // namespace datagen
