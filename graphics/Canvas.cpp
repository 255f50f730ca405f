#include "graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/Memory.h"

namespace {

// The 6x8 face as pictures of 5 x 7 dots ('#' set), the sixth column and the eighth row
// left blank as the gap to the next glyph and line. Small letters use the capitals.
struct GlyphArt {
  char character;
  const char* dots;  // 35 characters, rows top-down
};

constexpr GlyphArt kFace[] = {
    {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
    {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "####.....#....#.###.....#....#####."},
    {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
    {'6', ".###.#....#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
    {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#....#.###."},
    {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
    {'C', ".###.#...##....#....#....#...#.###."}, {'D', "####.#...##...##...##...##...#####."},
    {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
    {'G', ".###.#...##....#.####...##...#.####"}, {'H', "#...##...##...#######...##...##...#"},
    {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....#.#..#..##.."},
    {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
    {'M', "#...###.###.#.##.#.##...##...##...#"}, {'N', "#...##...###..##.#.##..###...##...#"},
    {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
    {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
    {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
    {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
    {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
    {'.', ".........................##...##..."}, {',', "....................##....#...#...."},
    {':', ".....##...##..........##...##......"}, {'-', "...............#####..............."},
    {'!', "..#....#....#....#....#.........#.."}, {'?', ".###.#...#....#...#...#.........#.."},
    {'/', "....#....#...#...#...#...#....#...."}, {'+', ".......#....#..#####..#....#......."},
    {'=', "..........#####.....#####.........."}, {'(', "...#...#...#....#....#.....#.....#."},
    {')', ".#.....#.....#....#....#...#...#..."}, {'%', "##..###..#...#...#...#...#..###..##"},
    {'\'', "..#....#..........................."},
};

constexpr bool FaceIsWellFormed() {
  for (const GlyphArt& glyph : kFace) {
    u32 n = 0;
    while (glyph.dots[n] == '.' || glyph.dots[n] == '#') ++n;
    if (n != 35 || glyph.dots[n] != 0) return false;
  }
  return true;
}
static_assert(FaceIsWellFormed(), "every glyph of the 6x8 face is 5 x 7 dots");

}  // namespace

u8 CanvasGlyphRow(u8 character, u32 row) {
  if (row >= 7) return 0;
  if (character >= 'a' && character <= 'z') character = static_cast<u8>(character - 'a' + 'A');
  for (const GlyphArt& glyph : kFace) {
    if (static_cast<u8>(glyph.character) != character) continue;
    u8 bits = 0;
    for (u32 column = 0; column < 5; ++column) {
      if (glyph.dots[row * 5 + column] == '#') bits = static_cast<u8>(bits | (0x80u >> column));
    }
    return bits;
  }
  return 0;
}

void ClearCanvas(Canvas* canvas) {
  if (canvas == nullptr || canvas->pixels == nullptr) return;
  std::memset(canvas->pixels, static_cast<u8>(canvas->colour), canvas->size);
}

void PutCanvasPixel(Canvas* canvas, u32 x, u32 y, u32 colour) {
  if (canvas == nullptr || canvas->pixels == nullptr || x >= canvas->width || y >= canvas->height) return;
  canvas->pixels[static_cast<u64>(y) * canvas->width + x] = static_cast<u8>(colour);
}

u32 GetCanvasPixel(const Canvas* canvas, u32 x, u32 y) {
  if (canvas == nullptr || canvas->pixels == nullptr || x >= canvas->width || y >= canvas->height) return 0;
  return canvas->pixels[static_cast<u64>(y) * canvas->width + x];
}

i32 MakeCanvas(Canvas* canvas, u32 width, u32 height) {
  std::memset(canvas, 0, sizeof(*canvas));
  const u64 size = static_cast<u64>(width) * height;
  if (size == 0 || size > 0xFFFFFFFFu) return 0;
  u8* pixels = static_cast<u8*>(MemAlloc(size));
  if (pixels == nullptr) return 0;
  std::memset(pixels, 0, size);
  canvas->width = width;
  canvas->height = height;
  canvas->glyphScale = 1;
  canvas->glyphAdvance = 6;
  canvas->size = static_cast<u32>(size);
  canvas->pixels = pixels;
  return 1;
}

void FreeCanvas(Canvas* canvas) {
  MemFree(canvas->pixels);
  std::memset(canvas, 0, sizeof(*canvas));
}

namespace {

void PutClipped(Canvas* canvas, i64 x, i64 y) {
  if (x < 0 || y < 0 || x > 0xFFFFFFFF || y > 0xFFFFFFFF) return;
  PutCanvasPixel(canvas, static_cast<u32>(x), static_cast<u32>(y), canvas->colour);
}

void FillClipped(Canvas* canvas, i64 left, i64 top, i64 right, i64 bottom) {
  if (canvas == nullptr || canvas->pixels == nullptr) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > static_cast<i64>(canvas->width) - 1) right = static_cast<i64>(canvas->width) - 1;
  if (bottom > static_cast<i64>(canvas->height) - 1) bottom = static_cast<i64>(canvas->height) - 1;
  for (i64 y = top; y <= bottom; ++y) {
    if (right >= left) {
      std::memset(canvas->pixels + y * canvas->width + left, static_cast<u8>(canvas->colour),
                  static_cast<std::size_t>(right - left + 1));
    }
  }
}

}  // namespace

void DrawCanvasHorizontalLine(Canvas* canvas, i32 x0, i32 x1, i32 y) { FillClipped(canvas, x0, y, x1, y); }

void DrawCanvasVerticalLine(Canvas* canvas, i32 x, i32 y0, i32 y1) { FillClipped(canvas, x, y0, x, y1); }

void DrawCanvasLine(Canvas* canvas, i32 x0, i32 y0, i32 x1, i32 y1) {
  if (canvas == nullptr || canvas->pixels == nullptr) return;
  const i64 dx = static_cast<i64>(x1) - x0;
  const i64 dy = static_cast<i64>(y1) - y0;
  const i64 steps = std::max(std::llabs(dx), std::llabs(dy));
  if (steps == 0) {
    PutClipped(canvas, x0, y0);
    return;
  }
  // One pixel per step along the longer axis, the other coordinate rounded.
  const f64 stepX = static_cast<f64>(dx) / static_cast<f64>(steps);
  const f64 stepY = static_cast<f64>(dy) / static_cast<f64>(steps);
  f64 x = x0 + 0.5;
  f64 y = y0 + 0.5;
  for (i64 i = 0; i <= steps; ++i) {
    PutClipped(canvas, static_cast<i64>(std::floor(x)), static_cast<i64>(std::floor(y)));
    x += stepX;
    y += stepY;
  }
}

void FillCanvasRect(Canvas* canvas, i32 left, i32 top, i32 right, i32 bottom) {
  FillClipped(canvas, left, top, right, bottom);
}

void DrawCanvasRect(Canvas* canvas, i32 left, i32 top, i32 right, i32 bottom) {
  DrawCanvasHorizontalLine(canvas, left, right, top);
  DrawCanvasHorizontalLine(canvas, left, right, bottom);
  DrawCanvasVerticalLine(canvas, left, top, bottom);
  DrawCanvasVerticalLine(canvas, right, top, bottom);
}

void DrawCanvasText(Canvas* canvas, i32 x, i32 y, const char* text) {
  if (canvas == nullptr || canvas->pixels == nullptr || text == nullptr) return;
  const i64 scale = canvas->glyphScale;
  i64 left = x;
  for (const char* p = text; *p != 0; ++p) {
    const u8 character = static_cast<u8>(*p);
    for (u32 row = 0; row < 8; ++row) {
      const u8 bits = CanvasGlyphRow(character, row);
      for (u32 column = 0; column < 6; ++column) {
        if ((bits & (0x80u >> column)) == 0) continue;
        const i64 px = left + static_cast<i64>(column) * scale;
        const i64 py = static_cast<i64>(y) + static_cast<i64>(row) * scale;
        if (scale > 0) FillClipped(canvas, px, py, px + scale - 1, py + scale - 1);
      }
    }
    left += static_cast<i64>(canvas->glyphAdvance) * scale;
  }
}
