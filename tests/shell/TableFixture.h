// A minimal table made with the game's own writers: the playfield's depth map and surface
// map, the flippers' masks, pictures and depth frames, the flipper lights, the kickers,
// displays and gauges, the ball sprite, the menu pictures and one stage background. Small
// frames in plain colours, so that a test can find each on the screen.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "GameTestKit.h"

struct NamedFile {
  std::string name;  // the game's name, "RES\..."
  std::vector<u8> bytes;
};

// The design-space band at the left of the screen where the table has no surface, so that
// the stage background shows there once composed.
inline constexpr i32 NoSurfaceBandWidth = 64;
inline constexpr PictureColour BackgroundColour = {0, 90, 0};
// The displays' pictures: frame k of a display is k x 30 in red; the open frame 7 is 210.
inline constexpr i32 DisplayRed(i32 frame) { return frame * 30; }
// Where the left display's picture lies (design pixels), and its size.
inline constexpr i32 DisplayX = 40;
inline constexpr i32 DisplayY = 620;
inline constexpr i32 DisplaySize = 16;

// Every file of the minimal table, built once.
const std::vector<NamedFile>& MinimalTableFiles();
