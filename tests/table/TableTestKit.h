// Helpers of the table tests: a scratch working folder, the table's state put back to its
// start, and small surface maps built in memory.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"

struct BodyState;

// A new, empty folder made the working directory; on destruction the previous one comes
// back and the folder is removed.
class TableScratchFolder {
 public:
  TableScratchFolder();
  ~TableScratchFolder();
  TableScratchFolder(const TableScratchFolder&) = delete;
  TableScratchFolder& operator=(const TableScratchFolder&) = delete;

 private:
  std::string path_;
  std::string previous_;
};

// Writes bytes to a disk file of the working folder ('/' separators), making its folders.
bool WriteScratchFile(const std::string& path, const std::vector<u8>& bytes);
// The payload wrapped as a CDATA container image.
std::vector<u8> CdataImageOf(const std::string& payload);

// The constants, surface tables, balls, flippers, maps and body globals as at start, with
// balls made fresh (ResetBalls) and no flipper boxes in the way unless a test places them.
void ResetTableState();
// Moves every flipper box far off the table so that only the map answers.
void ClearFlipperBoxes();
// Ball i made active at (x, y) moving (vx, vy), its previous position one move behind it.
BodyState& SetMovingBall(i32 i, f32 x, f32 y, f32 vx = 0.0f, f32 vy = 0.0f);

// A surface map of width x height filled with fill; then the test paints it.
void MakeSurfaceMap(u32 width, u32 height, u8 fill);
void PaintRect(i32 x0, i32 y0, i32 x1, i32 y1, u8 kind);  // inclusive, clipped to the map
void SetCell(i32 x, i32 y, u8 kind);
void FreeTestMaps();

// Gives flipper i a surface mask of one frame per phase, each the size of its box with
// every pixel maskValue(phase, dx, dy), and puts it in the flipper's mask instance.
using MaskValueFn = u8 (*)(i32 phase, i32 dx, i32 dy);
void MakeFlipperMask(i32 flipper, MaskValueFn maskValue);
void FreeFlipperMasks();
// The ball sprite (sprite object 0): 50 frames of 16 x 16, shown by instances 0..2.
void MakeBallSprite();
void FreeBallSprite();
