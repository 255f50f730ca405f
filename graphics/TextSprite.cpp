#include "graphics/TextSprite.h"

#include <cstring>

#include "core/Memory.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteInstance.h"

namespace {
constexpr TextSprite MakeTextSprite(u32 slot, i32 x, i32 y, i32 z, u32 width, u32 height, Font* font) {
  return TextSprite{slot, slot, x, y, z, width, height, font, 0, nullptr, 0};
}
}  // namespace

TextSpriteSet TextSprites = {
    MakeTextSprite(452, 35, 616, 32767, 150, 120, &DigitFont1024),
    MakeTextSprite(451, 850, 636, 32767, 150, 120, &DigitFont1024),
    MakeTextSprite(450, 200, 200, -1, 300, 300, &MessageFont),
    {MakeTextSprite(400, 200, 200, -1, 100, 30, &BigFont)},
};

namespace {

bool IsUsable(const TextSprite* ts) {
  return ts != nullptr && ts->spriteSlot < static_cast<u32>(SpriteObjectCount) &&
         ts->instanceIndex < static_cast<u32>(SpriteInstanceCount) && ts->pixels != nullptr;
}

SpriteInstance* InstanceOf(const TextSprite* ts) { return &SpriteInstances[ts->instanceIndex]; }

// Hides the instance and, while the text sprite is visible, shows it again, so that the
// frame composition draws the changed picture.
void Redraw(TextSprite* ts) {
  SpriteInstance* instance = InstanceOf(ts);
  HideInstance(instance);
  if (ts->visible) SetInstanceDepth(instance, ts->z);
}

}  // namespace

i32 CreateTextSprite(TextSprite* ts) {
  if (ts == nullptr || ts->spriteSlot >= static_cast<u32>(SpriteObjectCount) ||
      ts->instanceIndex >= static_cast<u32>(SpriteInstanceCount) || ts->font == nullptr) {
    return 0;
  }
  SpriteObject* object = &SpriteObjects[ts->spriteSlot];
  FreeSprite(object);
  ts->pixels = nullptr;
  ts->visible = 0;
  const u64 size = static_cast<u64>(ts->width) * ts->height;
  if (size == 0 || ts->width > 0x7FFFFFFF || ts->height > 0x7FFFFFFF || size > 0x7FFFFFFF) return 0;

  std::memcpy(object->magic, "SPRITE", 7);
  object->version = 1;
  object->bitsPerPixel = 8;
  object->packMode = SpritePackRaw;
  object->cachedFrame = -1;
  u8* pixels = static_cast<u8*>(MemAlloc(size));
  u8* palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  if (pixels == nullptr || palette == nullptr || !AllocFrameTable(object, 1)) {
    MemFree(pixels);
    MemFree(palette);
    FreeSprite(object);
    return 0;
  }
  std::memset(pixels, 0, size);
  std::memcpy(palette, ts->font->palette, SpritePaletteSize);
  object->frameCount = 1;
  object->palette = palette;
  SpriteFrame& frame = object->frames[0];
  frame.width = static_cast<i32>(ts->width);
  frame.height = static_cast<i32>(ts->height);
  frame.pixelCount = static_cast<i32>(size);
  frame.storedSize = static_cast<i32>(size);
  frame.pixels = pixels;
  frame.keyIndex = 0;
  if (!BuildHiColourPalette(&object->screenColours, ts->font->palette)) {
    FreeSprite(object);
    return 0;
  }
  ts->pixels = pixels;
  SpriteInstance* instance = InstanceOf(ts);
  SetInstanceSprite(object, instance);
  SetInstancePosition(instance, ts->x, ts->y, ts->z);
  ts->msLeft = 0;
  ts->visible = 1;
  return 1;
}

void ClearTextSprite(TextSprite* ts) {
  if (!IsUsable(ts)) return;
  std::memset(ts->pixels, 0, static_cast<u64>(ts->width) * ts->height);
  ts->msLeft = 0;
  Redraw(ts);
}

void HideTextSprite(TextSprite* ts) {
  if (!IsUsable(ts)) return;
  ts->visible = 0;
  HideInstance(InstanceOf(ts));
}

void ShowTextSprite(TextSprite* ts) {
  if (!IsUsable(ts)) return;
  ts->visible = 1;
  SetInstanceDepth(InstanceOf(ts), ts->z);
}

void MoveTextSprite(TextSprite* ts, i32 x, i32 y, i32 z) {
  if (!IsUsable(ts)) return;
  ts->x = x;
  ts->y = y;
  ts->z = z;
  SetInstancePosition(InstanceOf(ts), x, y, z);
}

void DrawTextIntoSprite(TextSprite* ts, i32 x, i32 y, const char* text, i32 align, u32 withSpacing) {
  if (!IsUsable(ts) || text == nullptr) return;
  const Font* font = ts->font;
  if (font == nullptr || font->stripPixels == nullptr) return;
  Redraw(ts);
  i64 left = x;
  if (align == TextAlignCentre) {
    left -= MeasureText(font, text, withSpacing) / 2;
  } else if (align == TextAlignRight) {
    left -= MeasureText(font, text, withSpacing);
  }
  // A strip drawn with fewer rows than the font's glyph height gives only the rows it has.
  const i64 rows = font->glyphHeight < static_cast<i64>(font->stripHeight) ? font->glyphHeight
                                                                           : static_cast<i64>(font->stripHeight);
  const i64 width = ts->width;
  const i64 height = ts->height;
  for (const char* p = text; *p != 0; ++p) {
    const u8 character = static_cast<u8>(*p);
    if (character == ' ') {
      left += font->spaceWidth;
      continue;
    }
    const FontGlyph& glyph = font->glyphs[character];
    if (glyph.width == FontGlyphAbsent) continue;
    const i64 w = glyph.width;
    if (static_cast<i64>(glyph.offset) + w > static_cast<i64>(font->stripWidth)) break;
    for (i64 r = 0; r < rows; ++r) {
      const i64 py = static_cast<i64>(y) + r;
      if (py < 0 || py >= height) continue;
      const u8* source = font->stripPixels + r * font->stripWidth + glyph.offset;
      u8* target = ts->pixels + py * width;
      for (i64 k = 0; k < w; ++k) {
        const i64 px = left + k;
        if (px < 0 || px >= width) continue;
        if (source[k] != 0) target[px] = source[k];
      }
    }
    left += w;
    if (withSpacing) left += font->letterSpacing;
  }
}

i32 LoadAllFonts() {
  i32 ok = 1;
  Font* digits = DigitFontForWidth(Screen.width);
  if (!LoadFont(&MessageFont)) ok = 0;
  if (!LoadFont(digits)) ok = 0;
  if (!LoadFont(&BigFont)) ok = 0;
  TextSprites.infoPanel2.font = digits;
  TextSprites.infoPanel3.font = digits;
  for (i32 k = 0; k < FloatingTextCount; ++k) {
    TextSprite* ts = &TextSprites.floatingTexts[k];
    if (k > 0) {
      *ts = TextSprites.floatingTexts[0];
      ts->pixels = nullptr;
    }
    ts->spriteSlot = static_cast<u32>(FloatingTextInstanceFirst + k);
    ts->instanceIndex = ts->spriteSlot;
    if (!CreateTextSprite(ts)) ok = 0;
  }
  if (!CreateTextSprite(&TextSprites.messagePanel)) ok = 0;
  if (!CreateTextSprite(&TextSprites.infoPanel3)) ok = 0;
  if (!CreateTextSprite(&TextSprites.infoPanel2)) ok = 0;
  return ok;
}
