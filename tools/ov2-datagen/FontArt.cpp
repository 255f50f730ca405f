#include "FontArt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TextArt.h"

namespace datagen {
namespace {

struct FontLook {
  Face face;
  Colour top;
  Colour bottom;
  GlyphRender render;
};

FontLook LookOf(const FontDesign& font) {
  if (font.glyphHeight == 22) return {Face::SansBold, Hex(0xFFFFFF), Hex(0x52D8FF), GlyphRender::Hinted};
  if (font.count == TextFontCharacterCount) return {Face::SansBold, Hex(0xFFF6C0), Hex(0xFF9A2A), GlyphRender::Mono};
  return {Face::SansBold, Hex(0xFFE7A0), Hex(0xFF8418), font.glyphHeight <= 10 ? GlyphRender::Mono : GlyphRender::Hinted};
}

// The baseline row and the largest pixel size at which the capitals and digits stand on
// the baseline without leaving the strip and the descenders stay inside it.
void FitGlyphRows(const FontDesign& font, const FontLook& look, f32* size, f32* baseline) {
  bool digitsOnly = font.count == DigitFontCharacterCount;
  i32 h = font.glyphHeight;
  // Small strips give the capitals all rows but one; their few descenders are lifted.
  i32 base = digitsOnly || h < 12 ? h - 1 : (h * 78 + 50) / 100;
  const char* tall = digitsOnly || h < 12 ? "0123456789ABHMX" : "ABHMXdfhkl0123456789";
  const char* deep = digitsOnly ? "0123456789" : "gjpqy";
  f32 s = static_cast<f32>(h) * 1.5f;
  for (; s > 4.0f; s -= 0.25f) {
    bool fits = true;
    for (const char* c = tall; *c != 0 && fits; ++c) {
      i32 top = 0;
      i32 bottom = 0;
      if (GlyphRows(look.face, s, *c, look.render, &top, &bottom) != 0 && (base + top < 0 || base + bottom > h)) fits = false;
    }
    for (const char* c = deep; *c != 0 && fits && h >= 12; ++c) {
      i32 top = 0;
      i32 bottom = 0;
      if (GlyphRows(look.face, s, *c, look.render, &top, &bottom) != 0 && base + bottom > h) fits = false;
    }
    if (fits) break;
  }
  *size = s;
  *baseline = static_cast<f32>(base);
}

}  // namespace

const std::vector<FontDesign>& FontDesigns() {
  // The fonts' names and glyph heights come from the game's own font records.
  static const std::vector<FontDesign> fonts = {
      {BigFont.path, BigFont.glyphHeight, BigFontCharacters.data(), TextFontCharacterCount},
      {MessageFont.path, MessageFont.glyphHeight, MessageFontCharacters.data(), TextFontCharacterCount},
      {DigitFont1024.path, DigitFont1024.glyphHeight, Digit1024FontCharacters.data(), DigitFontCharacterCount},
      {DigitFont800.path, DigitFont800.glyphHeight, Digit800FontCharacters.data(), DigitFontCharacterCount},
      {DigitFont640.path, DigitFont640.glyphHeight, Digit640FontCharacters.data(), DigitFontCharacterCount},
  };
  return fonts;
}

GlyphStripArt PaintFontStrip(const FontDesign& font) {
  FontLook look = LookOf(font);
  i32 width = 0;
  for (i32 i = 0; i < font.count; ++i) width += font.table[i].width;
  GlyphStripArt art;
  art.colour = Image(width, font.glyphHeight);
  art.alpha.assign(static_cast<size_t>(width) * font.glyphHeight, 0.0f);
  f32 size = 0;
  f32 baseline = 0;
  FitGlyphRows(font, look, &size, &baseline);
  i32 x0 = 0;
  for (i32 i = 0; i < font.count; ++i) {
    i32 w = font.table[i].width;
    char ch = static_cast<char>(font.table[i].character);
    // A glyph that would reach below the strip is lifted; one still taller than the strip
    // is drawn a little smaller.
    f32 glyphBase = baseline;
    f32 glyphSize = size;
    for (; glyphSize > 4.0f; glyphSize -= 0.25f) {
      i32 top = 0;
      i32 bottom = 0;
      glyphBase = baseline;
      if (GlyphRows(look.face, glyphSize, ch, look.render, &top, &bottom) == 0) break;
      i32 over = static_cast<i32>(baseline) + bottom - font.glyphHeight;
      if (over > 0) glyphBase -= static_cast<f32>(over);
      if (static_cast<i32>(glyphBase) + top >= 0) break;
    }
    Mask cell = GlyphCell(look.face, glyphSize, ch, w, font.glyphHeight, glyphBase, look.render);
    for (i32 y = 0; y < font.glyphHeight; ++y) {
      f32 t = static_cast<f32>(y) / static_cast<f32>(std::max(font.glyphHeight - 1, 1));
      Colour c = Mix(look.top, look.bottom, t);
      for (i32 x = 0; x < w; ++x) {
        f32 a = cell.At(x, y);
        size_t at = static_cast<size_t>(y) * width + x0 + x;
        art.alpha[at] = a;
        art.colour.pixels[at] = c * (0.5f + 0.5f * SmoothStep(0.35f, 0.95f, a));
      }
    }
    x0 += w;
  }
  return art;
}

IndexedFrame QuantizeStrip(const GlyphStripArt& art, const PaletteBytes768& palette) {
  IndexedFrame f;
  f.width = art.colour.width;
  f.height = art.colour.height;
  f.pixels.assign(static_cast<size_t>(f.width) * f.height, 0);
  for (size_t i = 0; i < f.pixels.size(); ++i) {
    if (art.alpha[i] >= 0.4f) f.pixels[i] = NearestGameColour(palette, art.colour.pixels[i]);
  }
  return f;
}

std::vector<GlyphStripArt> PaintTitlePrompt() {
  const std::string text = "PRESS ANY KEY";
  const f32 size = 30.0f;
  TextInk ink = MeasureText(Face::SansBold, size, text, 3.0f);
  i32 w = static_cast<i32>(std::ceil(ink.right - ink.left)) + 16;
  i32 h = static_cast<i32>(std::ceil(ink.bottom - ink.top)) + 16;
  w += w & 1;
  h += h & 1;
  Mask letters = TextMask(Face::SansBold, size, text, 8.0f - ink.left, 8.0f - ink.top, 3.0f);
  Mask rim = Dilate(letters, 2.0f);
  // One blink: bright, fading to dim and back.
  const f32 levels[8] = {1.0f, 1.0f, 0.9f, 0.7f, 0.45f, 0.3f, 0.5f, 0.8f};
  std::vector<GlyphStripArt> frames;
  for (f32 level : levels) {
    GlyphStripArt art;
    art.colour = Image(w, h);
    art.alpha.assign(static_cast<size_t>(w) * h, 0.0f);
    for (i32 y = 0; y < h; ++y) {
      f32 t = Clamp01((static_cast<f32>(y) - 8.0f) / (ink.bottom - ink.top));
      Colour fill = Mix(Hex(0xFFF4C0), Hex(0xFF8C1A), SmoothStep(0.2f, 0.9f, t));
      for (i32 x = 0; x < w; ++x) {
        f32 a = letters.At(x, y);
        f32 r = rim.At(x, y);
        size_t at = static_cast<size_t>(y) * w + x;
        art.alpha[at] = std::max(a, r);
        Colour dark = Hex(0x140A02);
        art.colour.pixels[at] = Mix(dark, fill * level, SmoothStep(0.3f, 0.8f, a));
      }
    }
    frames.push_back(std::move(art));
  }
  return frames;
}

std::vector<IndexedFrame> QuantizeTitlePrompt(const std::vector<GlyphStripArt>& art, const PaletteBytes768& palette) {
  std::vector<IndexedFrame> frames;
  for (const GlyphStripArt& a : art) {
    IndexedFrame f = QuantizeStrip(a, palette);
    f.hotspotX = f.width / 2;
    f.hotspotY = f.height / 2;
    frames.push_back(std::move(f));
  }
  return frames;
}

}  // namespace datagen
