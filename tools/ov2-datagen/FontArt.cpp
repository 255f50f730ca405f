#include "FontArt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TextArt.h"

namespace datagen {
namespace {

constexpr i32 TextFontCharacterCount = 91;
constexpr i32 DigitFontCharacterCount = 15;

// The characters of the fonts in strip order with their widths: the capitals, the small
// letters, the digits and the signs of the big and message fonts; the digits and . , : ; /
// of the digit fonts.
constexpr GlyphEntry BigTable[91] = {
    {'A', 9}, {'B', 7}, {'C', 8}, {'D', 7}, {'E', 7}, {'F', 7}, {'G', 8}, {'H', 7}, {'I', 5}, {'J', 7}, {'K', 7},
    {'L', 7}, {'M', 8}, {'N', 8}, {'O', 8}, {'P', 7}, {'Q', 8}, {'R', 7}, {'S', 7}, {'T', 7}, {'U', 7}, {'V', 9},
    {'W', 8}, {'X', 9}, {'Y', 9}, {'Z', 7}, {'a', 8}, {'b', 7}, {'c', 7}, {'d', 7}, {'e', 7}, {'f', 7}, {'g', 8},
    {'h', 7}, {'i', 3}, {'j', 7}, {'k', 7}, {'l', 3}, {'m', 8}, {'n', 7}, {'o', 7}, {'p', 7}, {'q', 7}, {'r', 7},
    {'s', 7}, {'t', 7}, {'u', 7}, {'v', 7}, {'w', 8}, {'x', 8}, {'y', 7}, {'z', 7}, {'0', 7}, {'1', 5}, {'2', 7},
    {'3', 7}, {'4', 7}, {'5', 7}, {'6', 7}, {'7', 7}, {'8', 7}, {'9', 7}, {'~', 8}, {'!', 3}, {'@', 8}, {'#', 8},
    {'$', 7}, {'%', 8}, {'^', 8}, {'&', 8}, {'*', 9}, {'(', 5}, {')', 5}, {'_', 8}, {'+', 7}, {'-', 7}, {'=', 7},
    {'?', 7}, {'/', 9}, {'{', 7}, {'}', 7}, {'[', 5}, {']', 5}, {'|', 3}, {'\\', 9}, {'.', 3}, {',', 4}, {';', 4},
    {':', 3}, {'\'', 4}, {'"', 6}};
constexpr GlyphEntry MessageTable[91] = {
    {'A', 19}, {'B', 17}, {'C', 18}, {'D', 18}, {'E', 15}, {'F', 16}, {'G', 17}, {'H', 18}, {'I', 8},  {'J', 15}, {'K', 18},
    {'L', 16}, {'M', 26}, {'N', 18}, {'O', 18}, {'P', 15}, {'Q', 18}, {'R', 17}, {'S', 17}, {'T', 17}, {'U', 18}, {'V', 18},
    {'W', 26}, {'X', 18}, {'Y', 17}, {'Z', 17}, {'a', 14}, {'b', 15}, {'c', 14}, {'d', 14}, {'e', 14}, {'f', 12}, {'g', 15},
    {'h', 14}, {'i', 7},  {'j', 8},  {'k', 15}, {'l', 8},  {'m', 20}, {'n', 14}, {'o', 15}, {'p', 14}, {'q', 14}, {'r', 11},
    {'s', 14}, {'t', 11}, {'u', 14}, {'v', 15}, {'w', 20}, {'x', 14}, {'y', 15}, {'z', 15}, {'0', 18}, {'1', 8},  {'2', 19},
    {'3', 18}, {'4', 19}, {'5', 18}, {'6', 18}, {'7', 17}, {'8', 18}, {'9', 17}, {'~', 16}, {'!', 8},  {'@', 20}, {'#', 19},
    {'$', 17}, {'%', 20}, {'^', 15}, {'&', 20}, {'*', 13}, {'(', 9},  {')', 8},  {'_', 16}, {'+', 16}, {'-', 15}, {'=', 16},
    {'?', 14}, {'/', 16}, {'{', 9},  {'}', 11}, {'[', 9},  {']', 9},  {'|', 6},  {'\\', 16}, {'.', 8}, {',', 7},  {';', 8},
    {':', 7},  {'\'', 5}, {'"', 8}};
constexpr GlyphEntry Digit1024Table[15] = {{'0', 13}, {'1', 6}, {'2', 12}, {'3', 12}, {'4', 15}, {'5', 13}, {'6', 13}, {'7', 10},
                                           {'8', 13}, {'9', 14}, {'.', 4}, {',', 4},  {':', 4},  {';', 4},  {'/', 12}};
constexpr GlyphEntry Digit800Table[15] = {{'0', 10}, {'1', 6}, {'2', 10}, {'3', 10}, {'4', 12}, {'5', 10}, {'6', 10}, {'7', 9},
                                          {'8', 11}, {'9', 10}, {'.', 4}, {',', 4},  {':', 4},  {';', 4},  {'/', 10}};
constexpr GlyphEntry Digit640Table[15] = {{'0', 8}, {'1', 4}, {'2', 7}, {'3', 7}, {'4', 8}, {'5', 8}, {'6', 8}, {'7', 6},
                                          {'8', 8}, {'9', 8}, {'.', 2}, {',', 2}, {':', 2}, {';', 2}, {'/', 6}};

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
  static const std::vector<FontDesign> fonts = {
      {"RES\\FONT\\FONT_BIG.IMG", 8, BigTable, TextFontCharacterCount},
      {"RES\\FONT\\MSG_FONT.IMG", 22, MessageTable, TextFontCharacterCount},
      {"RES\\FONT\\DIG_1024.IMG", 14, Digit1024Table, DigitFontCharacterCount},
      {"RES\\FONT\\DIG_800.IMG", 10, Digit800Table, DigitFontCharacterCount},
      {"RES\\FONT\\DIG_640.IMG", 8, Digit640Table, DigitFontCharacterCount},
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
