// The table scene of the generated data set against its model: points of the layout's
// solids and floor checked in the surface map, the depth map and the picture, the flipper
// masks on their tip paths, the flipper and light animations against the picture, and the
// ball sprite sized and placed so the floor never cuts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "DataSetTestKit.h"
#include "TableArt.h"
#include "TableModel.h"
#include "TableRender.h"
#include "graphics/DepthMap.h"
#include "graphics/J24Sprite.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/ScreenImage.h"
#include "graphics/SpriteFile.h"

using namespace datagen;

namespace {

// The model, its geometry prepared once for all tests (no painting).
struct Model {
  TableLayout layout;
  TableScene scene;
  bool ok = false;
};
Model& TheModel() {
  static Model* m = [] {
    auto* model = new Model;
    std::string error;
    model->ok = LoadTableLayout(TableLayoutPath(), &model->layout, &error) != 0;
    if (model->ok) PrepareTableScene(model->layout, &model->scene, false);
    return model;
  }();
  return *m;
}

// Distance from a point to the nearest solid, and that solid.
f32 NearestSolid(const TableLayout& layout, f32 x, f32 y, const TableShape** nearest, f32* second) {
  f32 best = 1e9f;
  *second = 1e9f;
  *nearest = nullptr;
  for (const TableShape& s : layout.shapes) {
    f32 d = ShapeDistance(s, x, y);
    if (d < best) {
      *second = best;
      best = d;
      *nearest = &s;
    } else if (d < *second) {
      *second = d;
    }
  }
  return best;
}

bool Passable(u8 kind) { return kind == 0 || kind == 17 || kind == 32 || kind == 23 || kind == 18; }

u32 Lcg(u32* s) {
  *s = *s * 1664525u + 1013904223u;
  return *s >> 8;
}

class TableScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.ok());
    ASSERT_TRUE(TheModel().ok);
    ASSERT_EQ(PrepareGameLoaders({1024, 768, 4}), 1);
  }
  MountedDataSet data_;
};

TEST_F(TableScene, SurfaceMapIsTheBallCentresFreeSpace) {
  const TableLayout& layout = TheModel().layout;
  ScreenPicture map{};
  ASSERT_EQ(LoadScreenFile("RES\\MASK\\P_MASK2.LSC", nullptr, &map), 1);
  ASSERT_EQ(map.width, static_cast<u32>(layout.width));
  ASSERT_EQ(map.height, static_cast<u32>(layout.height));
  auto at = [&](i32 x, i32 y) { return map.pixels[static_cast<size_t>(y) * map.width + x]; };
  // Cells within a ball radius of a solid carry its kind; cells farther away are free.
  u32 seed = 19;
  i32 walls = 0;
  i32 free = 0;
  for (i32 i = 0; i < 20000; ++i) {
    i32 x = static_cast<i32>(Lcg(&seed) % map.width);
    i32 y = static_cast<i32>(Lcg(&seed) % map.height);
    const TableShape* s = nullptr;
    f32 second = 0;
    f32 d = NearestSolid(layout, x + 0.5f, y + 0.5f, &s, &second);
    if (d < BallRadius - 0.5f && second - d > 0.5f) {
      EXPECT_EQ(at(x, y), MapKindOf(*s, y)) << x << "," << y;
      ++walls;
    } else if (d > BallRadius + 0.5f) {
      EXPECT_TRUE(Passable(at(x, y))) << x << "," << y << " holds " << static_cast<i32>(at(x, y));
      ++free;
    }
  }
  EXPECT_GT(walls, 2000);
  EXPECT_GT(free, 2000);
  // Codes the map must never hold; inside the flipper boxes only the low kinds.
  for (u32 y = 0; y < map.height; ++y) {
    for (u32 x = 0; x < map.width; ++x) {
      u8 v = at(static_cast<i32>(x), static_cast<i32>(y));
      ASSERT_TRUE(v != 11 && v != 28 && v != 255) << x << "," << y;
      if (v == 15) ASSERT_TRUE(y >= 1660 && y < 1680) << x << "," << y;
    }
  }
  for (const FlipperPlace& f : TableFlippers) {
    for (i32 y = f.box.y; y < f.box.y + f.box.h; ++y) {
      for (i32 x = f.box.x; x < f.box.x + f.box.w; ++x) {
        ASSERT_LT(at(x, y), 64) << x << "," << y;
      }
    }
  }
  // Under every flipper's sweep the ball may go (the flipper's own mask stands there): the
  // lower flippers' whole sweep, the upper ones' in play (beyond phase 22 they rise only to
  // open a launch lane).
  for (i32 f = 0; f < FlipperCount; ++f) {
    for (i32 p = 0; p < (f < 2 ? 29 : 23); ++p) {
      FlipperPose pose = FlipperAt(f, p);
      const FlipperBox& b = TableFlippers[f].box;
      for (i32 y = b.y; y < b.y + b.h; ++y) {
        for (i32 x = b.x; x < b.x + b.w; ++x) {
          // Round the pivot the mask holds the body at every phase and the guides end there;
          // everything else the bat passes over must be open.
          bool pivot = std::hypot(x + 0.5f - pose.pivot.x, y + 0.5f - pose.pivot.y) < pose.pivotRadius + BallRadius + 8.0f;
          if (!pivot && FlipperDistance(pose, x + 0.5f, y + 0.5f) < 0.0f) {
            ASSERT_TRUE(Passable(at(x, y))) << f << " " << p << " at " << x << "," << y;
          }
        }
      }
    }
  }
  // The ball saver's box is open, and so is the drain gap between the lower flippers.
  for (i32 y = 1870; y <= 2033; ++y) {
    for (i32 x = 407; x <= 619; ++x) ASSERT_EQ(at(x, y), 0) << x << "," << y;
  }
  // Both launchers start on the launch kind, the lanes lead up through the sling gates.
  EXPECT_EQ(at(748, 2030), 23);
  EXPECT_EQ(at(277, 2030), 23);
  i32 leftGate = 0;
  i32 rightGate = 0;
  for (i32 y = 1690; y < 1740; ++y) {
    leftGate += at(319, y) == 18 ? 1 : 0;
    rightGate += at(705, y) == 18 ? 1 : 0;
  }
  EXPECT_GT(leftGate, 0);
  EXPECT_GT(rightGate, 0);
  // The top rows are solid: a ball never enters the mirrored zone.
  for (u32 x = 0; x < map.width; ++x) EXPECT_NE(at(static_cast<i32>(x), 0), 0);
  FreeScreenPicture(&map);
}

TEST_F(TableScene, DepthMapAndPictureShowTheModelThroughTheGamesCamera) {
  const Model& m = TheModel();
  DepthMap depth{};
  ASSERT_EQ(LoadDepthMap("RES\\Z\\P_FIELD.Z16", &depth), 1);
  ImageRecord picture{};
  ASSERT_EQ(LoadJpegImage(&picture, "RES\\TGA\\PF_0000.JPG"), 1);
  SceneState rest;
  u32 seed = 7;
  i32 checked = 0;
  for (i32 i = 0; i < 4000; ++i) {
    f32 x = 24.0f + static_cast<f32>(Lcg(&seed) % 976);
    f32 y = 120.0f + static_cast<f32>(Lcg(&seed) % 1900);
    f32 z = SurfaceHeight(m.scene, rest, x, y);
    f32 view[3];
    TableToView(x, y, z, view);
    i32 sx = 0;
    i32 sy = 0;
    i32 code = 0;
    ProjectToScreen(view, &depth, &sx, &sy, &code);
    ASSERT_TRUE(sx >= 0 && sx < 1024 && sy >= 0 && sy < 768) << x << "," << y;
    // Only points the camera sees: the ray through the pixel lands next to the point.
    f32 hx, hy, hz;
    if (!TraceScreenPoint(m.scene, rest, sx + 0.5f, sy + 0.5f, &hx, &hy, &hz)) continue;
    if (std::fabs(hx - x) > 1.5f || std::fabs(hy - y) > 1.5f || std::fabs(hz - z) > 2.0f) continue;
    i32 stored = depth.data[sy * depth.width + sx];
    EXPECT_NEAR(stored, code, 24) << x << "," << y << "," << z;
    ++checked;
  }
  EXPECT_GT(checked, 2000);
  // The picture shows each solid where the camera puts it: bumper caps red, the floor
  // beside them blue, nothing (black) beside the table.
  for (const TableShape& s : m.layout.shapes) {
    if (s.kind != 12) continue;
    auto pixel = [&](f32 x, f32 y, f32 z) {
      f32 v[3];
      TableToView(x, y, z, v);
      i32 px, py, c;
      ProjectToScreen(v, &depth, &px, &py, &c);
      return static_cast<const u32*>(picture.pixels)[py * picture.width + px];
    };
    u32 cap = pixel(s.cx + s.r * 0.45f, s.cy, SurfaceHeight(m.scene, rest, s.cx + s.r * 0.45f, s.cy));
    u32 floor = pixel(s.cx - s.r - 30.0f, s.cy, FloorZ);
    EXPECT_GT(static_cast<i32>((cap >> 16) & 255), static_cast<i32>(cap & 255) + 40) << s.cx << "," << s.cy;
    EXPECT_GT(static_cast<i32>(floor & 255), static_cast<i32>((floor >> 16) & 255)) << s.cx << "," << s.cy;
  }
  EXPECT_LT(static_cast<const u32*>(picture.pixels)[10 * 1024 + 10] & 0x7F7F7F, 0x080808u);
  EXPECT_EQ(depth.data[10 * 1024 + 10], DepthNoSurface);
  // Every point a ball, unit or shot can reach gets a depth code, the upper zone too.
  for (f32 y = -2048.0f; y <= 2048.0f; y += 64.0f) {
    for (f32 x = 0.0f; x <= 1024.0f; x += 128.0f) {
      for (f32 z : {0.0f, 150.0f, 400.0f}) {
        f32 v[3];
        TableToView(x, y, z, v);
        i32 px, py, c;
        ProjectToScreen(v, &depth, &px, &py, &c);
        EXPECT_GE(c, 1) << x << "," << y << "," << z;
        EXPECT_LE(c, 16384) << x << "," << y << "," << z;
      }
    }
  }
  FreeImageRecord(&picture);
  FreeDepthMap(&depth);
}

TEST_F(TableScene, RestingBallsAreNeverCutByTheFloor) {
  const Model& m = TheModel();
  DepthMap depth{};
  ASSERT_EQ(LoadDepthMap("RES\\Z\\P_FIELD.Z16", &depth), 1);
  SpriteObject ball{};
  ASSERT_EQ(LoadSpriteFile(&ball, "RES\\ANIM\\BALL.IMG"), 1);
  ASSERT_EQ(ball.frameCount, BallFrameCount);
  i32 previous = 0;
  for (i32 k = 0; k < ball.frameCount; ++k) {
    const SpriteFrame& f = ball.frames[k];
    ASSERT_GE(f.width, 126);
    ASSERT_GE(f.height, 126);
    EXPECT_EQ(f.hotspotX, 0);
    EXPECT_EQ(f.hotspotY, 0);
    ASSERT_EQ(PrepareSpriteFrame(&ball, k), 1);
    const u8* px = ReadableFramePixels(&ball, k);
    EXPECT_EQ(px[33 * f.width + 26], f.keyIndex) << k;
    // Round about (62..63, 62..63), at most 46 pixels, growing toward the player.
    i32 right = 63;
    while (right < f.width && px[63 * f.width + right] != f.keyIndex) ++right;
    i32 left = 62;
    while (left >= 0 && px[63 * f.width + left] != f.keyIndex) --left;
    i32 radius = right - 63;
    EXPECT_LE(radius, 46);
    EXPECT_GE(radius, 2);
    EXPECT_LE(std::abs((right - 63) - (62 - left)), 1) << k;
    if (k < 49) {
      EXPECT_GE(radius, previous) << k;
    }
    previous = radius;
  }
  // Balls resting on open floor: no floor pixel under the sprite is nearer than the ball.
  const TableLayout& layout = m.layout;
  u32 seed = 3;
  i32 placed = 0;
  for (i32 i = 0; i < 3000 && placed < 300; ++i) {
    f32 x = 40.0f + static_cast<f32>(Lcg(&seed) % 944);
    f32 y = 130.0f + static_cast<f32>(Lcg(&seed) % 1900);
    const TableShape* s = nullptr;
    f32 second = 0;
    if (NearestSolid(layout, x, y, &s, &second) < 45.0f) continue;
    bool nearFlipper = false;
    for (const FlipperPlace& fp : TableFlippers) {
      nearFlipper = nearFlipper || (x > fp.box.x - 30 && x < fp.box.x + fp.box.w + 30 && y > fp.box.y - 30 && y < fp.box.y + fp.box.h + 30);
    }
    if (nearFlipper) continue;
    f32 v[3];
    TableToView(x, y, 0.0f, v);
    i32 sx, sy, code;
    ProjectToScreen(v, &depth, &sx, &sy, &code);
    i32 f = std::clamp(49 - static_cast<i32>((-573.885f - v[1]) * 49.0f / (-573.885f - 2947.448f)) - 1, 0, 49);
    const SpriteFrame& fr = ball.frames[f];
    ASSERT_EQ(PrepareSpriteFrame(&ball, f), 1);
    const u8* px = ReadableFramePixels(&ball, f);
    for (i32 py = 0; py < fr.height; ++py) {
      for (i32 qx = 0; qx < fr.width; ++qx) {
        if (px[py * fr.width + qx] == fr.keyIndex) continue;
        i32 tx = sx - 63 + qx;
        i32 ty = sy - 63 + py;
        ASSERT_LE(static_cast<i16>(depth.data[ty * depth.width + tx]), static_cast<i16>(code)) << x << "," << y;
      }
    }
    ++placed;
  }
  EXPECT_GT(placed, 100);
  FreeSprite(&ball);
  FreeDepthMap(&depth);
}

TEST_F(TableScene, FlipperMasksPicturesAndDepthFramesFollowTheFlippers) {
  RemapToOverridePalette = 0;
  FileColourTables = 0;
  ImageRecord picture{};
  ASSERT_EQ(LoadJpegImage(&picture, "RES\\TGA\\PF_0000.JPG"), 1);
  // The share of a frame's pixels that differ from the table picture under it by more
  // than the pictures' compression ever does.
  auto differs = [&](const J24Sprite& sp, i32 frame) {
    i32 count = 0;
    for (i32 y = 0; y < sp.height; ++y) {
      for (i32 x = 0; x < sp.width; ++x) {
        u32 a = J24PixelRgb(sp, sp.frames[frame], static_cast<u64>(y) * sp.width + x);
        u32 b = static_cast<const u32*>(picture.pixels)[(sp.y + y) * 1024 + sp.x + x];
        i32 d = 0;
        for (i32 c = 0; c < 24; c += 8) d += std::abs(static_cast<i32>((a >> c) & 255) - static_cast<i32>((b >> c) & 255));
        count += d > 90 ? 1 : 0;
      }
    }
    return static_cast<f64>(count) / (sp.width * sp.height);
  };
  for (i32 f = 0; f < FlipperCount; ++f) {
    SpriteObject mask{};
    ASSERT_EQ(LoadSpriteFile(&mask, FlipperMaskNames[f]), 1) << f;
    ASSERT_EQ(mask.frameCount, FlipperPhaseCount);
    const FlipperBox& b = TableFlippers[f].box;
    for (i32 p = 0; p < FlipperPhaseCount; ++p) {
      const SpriteFrame& fr = mask.frames[p];
      ASSERT_EQ(fr.width, b.w);
      ASSERT_EQ(fr.height, b.h);
      EXPECT_EQ(fr.hotspotX, 0);
      EXPECT_EQ(fr.keyIndex, 0);
      ASSERT_EQ(PrepareSpriteFrame(&mask, p), 1);
      const u8* px = ReadableFramePixels(&mask, p);
      auto cell = [&](f32 x, f32 y) {
        i32 cx = static_cast<i32>(x) - b.x;
        i32 cy = static_cast<i32>(y) - b.y;
        return cx >= 0 && cy >= 0 && cx < b.w && cy < b.h ? px[cy * b.w + cx] : -1;
      };
      for (i32 i = 0; i < b.w * b.h; ++i) ASSERT_TRUE(px[i] == 0 || px[i] == 11 || px[i] == 28);
      FlipperPose pose = FlipperAt(f, p);
      EXPECT_EQ(cell(pose.pivot.x, pose.pivot.y), 11);
      if (f < 2) {
        // The tip lies on the fixed path: the body reaches it, grown by the ball's radius.
        f32 tx = static_cast<f32>(LowerTipPath[f][p][0]);
        f32 ty = static_cast<f32>(LowerTipPath[f][p][1]);
        f32 dx = tx - pose.pivot.x;
        f32 dy = ty - pose.pivot.y;
        f32 l = std::sqrt(dx * dx + dy * dy);
        EXPECT_EQ(cell(tx - dx / l * 2.0f, ty - dy / l * 2.0f), 11) << f << " " << p;
        i32 near = cell(tx + dx / l * 11.5f, ty + dy / l * 11.5f);
        i32 beyond = cell(tx + dx / l * 14.5f, ty + dy / l * 14.5f);
        EXPECT_TRUE(near == 11 || near == -1) << f << " " << p;
        EXPECT_NE(beyond, 11) << f << " " << p;
      }
    }
    FreeSprite(&mask);

    J24Sprite anim{};
    ASSERT_EQ(LoadJ24Asset(&anim, FlipperAnimNames[f]), 1);
    ASSERT_EQ(anim.frameCount, FlipperAnimFrames);
    DepthFrames depth{};
    ASSERT_EQ(LoadDepthFrames(FlipperDepthNames[f], &depth), 1);
    ASSERT_EQ(depth.frameCount, FlipperAnimFrames);
    EXPECT_EQ(depth.width, anim.width);
    EXPECT_EQ(depth.height, anim.height);
    EXPECT_EQ(depth.xOrigin, anim.x);
    EXPECT_EQ(depth.yOrigin, anim.y);
    // At rest the flipper's picture is the table picture's; raised, it is not.
    EXPECT_LT(differs(anim, 0), 0.01) << f;
    EXPECT_GT(differs(anim, 6), 0.05) << f;
    FreeJ24Sprite(&anim);
    FreeDepthFrames(&depth);
  }
  // The lower flippers' rectangles meet at the drain's middle without overlapping.
  J24Sprite l{};
  J24Sprite r{};
  ASSERT_EQ(LoadJ24Asset(&l, FlipperAnimNames[0]), 1);
  ASSERT_EQ(LoadJ24Asset(&r, FlipperAnimNames[1]), 1);
  EXPECT_LE(l.x + l.width, r.x);
  FreeJ24Sprite(&l);
  FreeJ24Sprite(&r);
  // The lights: 97 frames over both lower flippers; with the lights off, the picture.
  J24Sprite lights{};
  ASSERT_EQ(LoadJ24Asset(&lights, "RES\\ANIM\\FLIT.J24"), 1);
  EXPECT_EQ(lights.frameCount, FlipperLightsFrames);
  EXPECT_LT(differs(lights, FlipperLightsOff), 0.01);
  EXPECT_GT(differs(lights, 0), 0.01);
  FreeJ24Sprite(&lights);
  const struct {
    const char* name;
    i32 frames;
  } elements[] = {{"RES\\ANIM\\REBOUNDL.J24", 4}, {"RES\\ANIM\\REBOUNDR.J24", 4}, {"RES\\ANIM\\DISPL.J24", 8},
                  {"RES\\ANIM\\DISPR.J24", 8},    {"RES\\ANIM\\INDIL.J24", 20},   {"RES\\ANIM\\INDIR.J24", 20},
                  {"RES\\ANIM\\INDILL.J24", 20},  {"RES\\ANIM\\INDIRR.J24", 20}};
  for (const auto& e : elements) {
    J24Sprite sp{};
    ASSERT_EQ(LoadJ24Asset(&sp, e.name), 1) << e.name;
    EXPECT_EQ(sp.frameCount, e.frames) << e.name;
    // Frame 0 is what the table picture shows.
    EXPECT_LT(differs(sp, 0), 0.01) << e.name;
    FreeJ24Sprite(&sp);
  }
  // The displays' open frame lies under the text panels.
  for (i32 d = 0; d < 2; ++d) {
    J24Sprite sp{};
    ASSERT_EQ(LoadJ24Asset(&sp, d == 0 ? "RES\\ANIM\\DISPL.J24" : "RES\\ANIM\\DISPR.J24"), 1);
    const PanelRect& p = InfoPanels[d];
    EXPECT_LE(sp.x, p.x);
    EXPECT_LE(sp.y, p.y);
    EXPECT_GE(sp.x + sp.width, p.x + p.w);
    EXPECT_GE(sp.y + sp.height, p.y + p.h);
    FreeJ24Sprite(&sp);
  }
  FreeImageRecord(&picture);
}

}  // namespace
