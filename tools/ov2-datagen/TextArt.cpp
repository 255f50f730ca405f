#include "TextArt.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#ifndef OV2_DEJAVU_DIR
#define OV2_DEJAVU_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace datagen {
namespace {

constexpr const char* FaceFiles[static_cast<u32>(Face::Count)] = {
    "DejaVuSans.ttf",     "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
    "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf",     "DejaVuSerif-Bold.ttf"};

FT_Library Library = nullptr;
FT_Face Faces[static_cast<u32>(Face::Count)] = {};

FT_Face Select(Face face, f32 size, f32 xScale) {
  FT_Face f = Faces[static_cast<u32>(face)];
  FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72);
  FT_Matrix m;
  m.xx = static_cast<FT_Fixed>(std::lround(xScale * 65536.0f));
  m.xy = 0;
  m.yx = 0;
  m.yy = 0x10000;
  FT_Set_Transform(f, &m, nullptr);
  return f;
}

// Unhinted outlines keep large lettering true; light hinting sharpens small smooth text;
// full hinting for one-bit rendering gives the crisp pixels of the smallest fonts.
FT_Int32 LoadFlags(GlyphRender mode) {
  switch (mode) {
    case GlyphRender::Hinted:
      return FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
    case GlyphRender::Mono:
      return FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP;
    default:
      return FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
  }
}
FT_Int32 LoadFlags(bool hinted) { return LoadFlags(hinted ? GlyphRender::Hinted : GlyphRender::Smooth); }

struct GlyphBox {
  f32 advance;
  f32 left, right, top, bottom;  // relative to the pen, y down
  bool ink;
};

GlyphBox LoadGlyphBox(FT_Face f, char c, FT_Int32 flags) {
  GlyphBox g{0, 0, 0, 0, 0, false};
  if (FT_Load_Char(f, static_cast<unsigned char>(c), flags) != 0) return g;
  FT_GlyphSlot slot = f->glyph;
  g.advance = static_cast<f32>(slot->advance.x) / 64.0f;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
    FT_BBox box;
    FT_Outline_Get_BBox(&slot->outline, &box);
    g.left = static_cast<f32>(box.xMin) / 64.0f;
    g.right = static_cast<f32>(box.xMax) / 64.0f;
    g.top = -static_cast<f32>(box.yMax) / 64.0f;
    g.bottom = -static_cast<f32>(box.yMin) / 64.0f;
    g.ink = true;
  }
  return g;
}

// Renders the glyph now in the slot with its pen at (x, baseline) into the mask (max).
void RenderSlot(FT_Face f, f32 x, f32 baseline, Mask* m, bool mono = false) {
  FT_GlyphSlot slot = f->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return;
  f32 fx = std::floor(x);
  f32 fy = std::floor(baseline);
  FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((x - fx) * 64.0f)),
                       -static_cast<FT_Pos>(std::lround((baseline - fy) * 64.0f)));
  if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& bm = slot->bitmap;
  i32 ox = static_cast<i32>(fx) + slot->bitmap_left;
  i32 oy = static_cast<i32>(fy) - slot->bitmap_top;
  for (u32 row = 0; row < bm.rows; ++row) {
    for (u32 col = 0; col < bm.width; ++col) {
      const u8* line = bm.buffer + static_cast<i64>(row) * bm.pitch;
      u8 v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (((line[col >> 3] >> (7 - (col & 7))) & 1) != 0 ? 255 : 0) : line[col];
      if (v == 0) continue;
      i32 px = ox + static_cast<i32>(col);
      i32 py = oy + static_cast<i32>(row);
      if (px < m->x || py < m->y || px >= m->x + m->width || py >= m->y + m->height) continue;
      f32& a = m->Ref(px, py);
      a = std::max(a, static_cast<f32>(v) / 255.0f);
    }
  }
}

}  // namespace

i32 OpenTextFaces(const char* dir) {
  if (Library != nullptr) return 1;
  std::string folder = (dir != nullptr && dir[0] != 0) ? dir : OV2_DEJAVU_DIR;
  if (FT_Init_FreeType(&Library) != 0) {
    std::fprintf(stderr, "ov2-datagen: FreeType did not start\n");
    return 0;
  }
  for (u32 i = 0; i < static_cast<u32>(Face::Count); ++i) {
    std::string path = folder + "/" + FaceFiles[i];
    if (FT_New_Face(Library, path.c_str(), 0, &Faces[i]) != 0) {
      std::fprintf(stderr, "ov2-datagen: cannot open the font %s (package fonts-dejavu-core)\n", path.c_str());
      CloseTextFaces();
      return 0;
    }
  }
  return 1;
}

void CloseTextFaces() {
  for (FT_Face& f : Faces) {
    if (f != nullptr) FT_Done_Face(f);
    f = nullptr;
  }
  if (Library != nullptr) FT_Done_FreeType(Library);
  Library = nullptr;
}

TextInk MeasureText(Face face, f32 size, const std::string& text, f32 tracking) {
  FT_Face f = Select(face, size, 1.0f);
  TextInk ink{0, 1e9f, -1e9f, 1e9f, -1e9f};
  f32 pen = 0.0f;
  bool any = false;
  for (char c : text) {
    GlyphBox g = LoadGlyphBox(f, c, LoadFlags(false));
    if (g.ink) {
      ink.left = std::min(ink.left, pen + g.left);
      ink.right = std::max(ink.right, pen + g.right);
      ink.top = std::min(ink.top, g.top);
      ink.bottom = std::max(ink.bottom, g.bottom);
      any = true;
    }
    pen += g.advance + tracking;
  }
  ink.advance = pen - (text.empty() ? 0.0f : tracking);
  if (!any) ink.left = ink.right = ink.top = ink.bottom = 0.0f;
  return ink;
}

Mask TextMask(Face face, f32 size, const std::string& text, f32 x, f32 baseline, f32 tracking, bool hinted) {
  TextInk ink = MeasureText(face, size, text, tracking);
  i32 x0 = static_cast<i32>(std::floor(x + ink.left)) - 2;
  i32 x1 = static_cast<i32>(std::ceil(x + ink.right)) + 3;
  i32 y0 = static_cast<i32>(std::floor(baseline + ink.top)) - 2;
  i32 y1 = static_cast<i32>(std::ceil(baseline + ink.bottom)) + 3;
  Mask m(x0, y0, x1 - x0, y1 - y0);
  FT_Face f = Select(face, size, 1.0f);
  f32 pen = x;
  for (char c : text) {
    if (FT_Load_Char(f, static_cast<unsigned char>(c), LoadFlags(hinted)) != 0) continue;
    f32 advance = static_cast<f32>(f->glyph->advance.x) / 64.0f;
    RenderSlot(f, pen, baseline, &m);
    pen += advance + tracking;
  }
  return m;
}

Mask TextCentred(Face face, f32 size, const std::string& text, f32 cx, f32 cy, f32 tracking, bool hinted) {
  TextInk ink = MeasureText(face, size, text, tracking);
  f32 x = cx - (ink.left + ink.right) * 0.5f;
  f32 baseline = cy - (ink.top + ink.bottom) * 0.5f;
  return TextMask(face, size, text, x, baseline, tracking, hinted);
}

f32 FitTextSize(Face face, f32 maxSize, const std::string& text, f32 maxWidth, f32 tracking) {
  f32 size = maxSize;
  while (size > 4.0f) {
    TextInk ink = MeasureText(face, size, text, tracking);
    if (ink.right - ink.left <= maxWidth) break;
    size -= 0.5f;
  }
  return size;
}

i32 GlyphRows(Face face, f32 size, char c, GlyphRender mode, i32* top, i32* bottom) {
  FT_Face f = Select(face, size, 1.0f);
  if (FT_Load_Char(f, static_cast<unsigned char>(c), LoadFlags(mode)) != 0) return 0;
  if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE || f->glyph->outline.n_points == 0) return 0;
  if (FT_Render_Glyph(f->glyph, mode == GlyphRender::Mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return 0;
  *top = -f->glyph->bitmap_top;
  *bottom = *top + static_cast<i32>(f->glyph->bitmap.rows);
  return f->glyph->bitmap.rows > 0 ? 1 : 0;
}

Mask GlyphCell(Face face, f32 size, char c, i32 w, i32 h, f32 baseline, GlyphRender mode) {
  Mask m(0, 0, w, h);
  FT_Face f = Select(face, size, 1.0f);
  FT_Int32 flags = LoadFlags(mode);
  GlyphBox g = LoadGlyphBox(f, c, flags);
  if (!g.ink) return m;
  f32 inkWidth = g.right - g.left;
  f32 room = static_cast<f32>(w) - 1.0f;  // one column of air between neighbours
  f32 xScale = 1.0f;
  // Smooth glyphs are squeezed into a narrow cell; one-bit glyphs keep their hinted shape
  // and lose a column at the edges instead.
  if (inkWidth > room && inkWidth > 0.0f && mode != GlyphRender::Mono) xScale = std::max(room, 1.0f) / inkWidth;
  f = Select(face, size, xScale);
  g = LoadGlyphBox(f, c, flags);
  f32 pen = (room - (g.right - g.left)) * 0.5f - g.left;
  // One-bit glyphs stay on whole pixels, or their hinted stems would smear.
  if (mode == GlyphRender::Mono) pen = std::round(pen);
  if (FT_Load_Char(f, static_cast<unsigned char>(c), flags) == 0) RenderSlot(f, pen, baseline, &m, mode == GlyphRender::Mono);
  Select(face, size, 1.0f);
  return m;
}

}  // namespace datagen
