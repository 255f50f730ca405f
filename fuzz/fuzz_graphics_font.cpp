// Font strips: any byte string loaded as the strip of the big or the 640 digit font, then
// every character drawn into a small text sprite at positions around and across its edges.
// Drawing stays inside the picture and the strip whatever the strip's size.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/Font.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteInstance.h"
#include "graphics/TextSprite.h"

namespace {
void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  Screen = {};
  Screen.width = 1024;
  Screen.height = 768;
  Screen.pixelMode = PixelMode8;
  InitScreenFormat(&Screen);
  ResetClipRect();
  ResetSpriteInstances();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Prepare();
  Font* font = (size & 1) ? &BigFont : &DigitFont640;
  if (!LoadFontFromMemory(font, data, size)) {
    Require(font->stripPixels == nullptr);
    return 0;
  }
  Require(font->stripPixels != nullptr && font->stripWidth > 0 && font->stripHeight > 0);
  TextSprite ts{470, 470, 0, 0, 1, 37, 11, font, 0, nullptr, 0};
  Require(CreateTextSprite(&ts) == 1);
  char text[257];
  for (int i = 0; i < 255; ++i) text[i] = static_cast<char>(i + 1);
  text[255] = ' ';
  text[256] = 0;
  const i32 spots[][2] = {{0, 0}, {-5, -3}, {30, 8}, {-400, 2}, {18, -20}};
  for (const auto& spot : spots) {
    for (i32 align = 0; align < 3; ++align) {
      DrawTextIntoSprite(&ts, spot[0], spot[1], text, align, static_cast<u32>(align & 1));
    }
  }
  Require(MeasureText(font, text, 1) >= 0);
  FreeSprite(&SpriteObjects[470]);
  FreeFont(font);
  return 0;
}
