// The 8-bit canvas: pixel access with its bounds, clearing, and the drawing helpers.
#include "graphics/Canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The canvas as rows of '.' (0) and '#' (anything else).
std::vector<std::string> Rows(const Canvas& c) {
  std::vector<std::string> rows;
  for (u32 y = 0; y < c.height; ++y) {
    std::string row;
    for (u32 x = 0; x < c.width; ++x) row += GetCanvasPixel(&c, x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(CanvasTest, PixelsAreReadAndWrittenOnlyInsideTheCanvas) {
  u8 memory[2 + 12 + 2] = {};
  Canvas c{4, 3, 1, 6, 9, 12, memory + 2};
  PutCanvasPixel(&c, 3, 2, 77);
  EXPECT_EQ(memory[2 + 11], 77);
  EXPECT_EQ(GetCanvasPixel(&c, 3, 2), 77u);
  for (auto [x, y] : {std::pair<u32, u32>{4, 0}, {0, 3}, {0xFFFFFFFFu, 0}, {0, 0xFFFFFFFFu}}) {
    PutCanvasPixel(&c, x, y, 55);
    EXPECT_EQ(GetCanvasPixel(&c, x, y), 0u);
  }
  EXPECT_EQ(memory[0] + memory[1] + memory[14] + memory[15], 0);
  ClearCanvas(&c);
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(memory[2 + i], 9);
  EXPECT_EQ(memory[1], 0);
  EXPECT_EQ(memory[14], 0);
  Canvas none{4, 3, 1, 6, 9, 12, nullptr};
  PutCanvasPixel(&none, 0, 0, 1);
  ClearCanvas(&none);
  EXPECT_EQ(GetCanvasPixel(&none, 0, 0), 0u);
}

TEST(CanvasTest, LinesAndRectanglesAreClippedToTheCanvas) {
  Canvas c{};
  ASSERT_EQ(MakeCanvas(&c, 6, 4), 1);
  EXPECT_EQ(c.glyphScale, 1u);
  EXPECT_EQ(c.glyphAdvance, 6u);
  EXPECT_EQ(c.size, 24u);
  c.colour = 3;
  DrawCanvasRect(&c, 1, 1, 9, 2);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"......", ".#####", ".#####", "......"}));
  c.colour = 0;
  ClearCanvas(&c);
  c.colour = 5;
  DrawCanvasLine(&c, -2, -2, 5, 5);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"#.....", ".#....", "..#...", "...#.."}));
  c.colour = 0;
  ClearCanvas(&c);
  c.colour = 1;
  DrawCanvasLine(&c, 0, 3, 5, 1);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"......", "....##", "..##..", "##...."}));
  c.colour = 0;
  ClearCanvas(&c);
  c.colour = 1;
  FillCanvasRect(&c, 4, 3, -10, 2);
  DrawCanvasVerticalLine(&c, 0, -5, 0);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"#.....", "......", "#####.", "#####."}));
  FreeCanvas(&c);
  EXPECT_EQ(c.pixels, nullptr);
  EXPECT_EQ(MakeCanvas(&c, 0, 5), 0);
}

TEST(CanvasTest, TextDrawsTheBuiltInFaceAtItsScale) {
  Canvas c{};
  ASSERT_EQ(MakeCanvas(&c, 14, 8), 1);
  c.colour = 1;
  DrawCanvasText(&c, 0, 0, "1l");
  EXPECT_EQ(Rows(c), (std::vector<std::string>{
                         "..#...#.......",
                         ".##...#.......",
                         "..#...#.......",
                         "..#...#.......",
                         "..#...#.......",
                         "..#...#.......",
                         ".###..#####...",
                         "..............",
                     }));
  Canvas big{};
  ASSERT_EQ(MakeCanvas(&big, 12, 4), 1);
  big.colour = 2;
  big.glyphScale = 2;
  DrawCanvasText(&big, -2, -10, "-");  // the bar lands on rows -4 and -3: nothing
  DrawCanvasText(&big, 0, -6, "-");    // the bar of '-' (row 3) lands on rows 0 and 1
  EXPECT_EQ(Rows(big), (std::vector<std::string>{"##########..", "##########..", "............",
                                                 "............"}));
  EXPECT_EQ(CanvasGlyphRow('A', 0), 0x70);
  EXPECT_EQ(CanvasGlyphRow('a', 3), CanvasGlyphRow('A', 3));
  EXPECT_EQ(CanvasGlyphRow('A', 7), 0);
  EXPECT_EQ(CanvasGlyphRow(200, 2), 0);
  FreeCanvas(&c);
  FreeCanvas(&big);
}

}  // namespace
