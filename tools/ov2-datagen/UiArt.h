// The ".J24" pictures of the menus, the select-game and help screens and the loading
// pictures, painted as design-size RGB frames with their header positions. Pictures that
// are always drawn over the menu backdrop or the start-up picture carry that picture's
// pixels around their plates, so their glows and soft edges need no transparency; the pause
// menu lies over the live table and keys its rounded corners with a mask.
#pragma once

#include <string>
#include <vector>

#include "Raster.h"
#include "core/Types.h"

namespace datagen {

struct J24Art {
  std::string name;  // the asset name, "RES\UI\..."
  i32 x;             // header position of the frames' top-left corner (design pixels)
  i32 y;
  i32 width;
  i32 height;
  std::vector<Image> frames;
  std::vector<u8> mask;  // one mask for every frame (width x height, 0 transparent), or empty
  bool jpeg;             // stored as one JPEG strip (else raw)
};

// Design-space rectangle where a picture appears once its loader offset is applied.
struct UiPlace {
  const char* name;
  i32 x;
  i32 y;
  i32 width;
  i32 height;
  i32 yOffset;  // added by the menu-picture loader
  i32 frames;
};

// Every menu picture, with where it appears on the 1024 x 768 screen.
const std::vector<UiPlace>& UiPlaces();

struct UiInputs {
  const Image* backdrop;     // the menu backdrop (also a picture of the set)
  const Image* startup;      // the start-up picture, under the loading animation
  const Image* stages[6];    // the stage backgrounds, for the mission buttons
};

// Paints every picture of UiPlaces (the backdrop itself and the help screen included).
std::vector<J24Art> PaintUiPictures(const UiInputs& inputs);

// The help screen's two hit areas in design coordinates (left, top inclusive; right,
// bottom exclusive): the link to the manual and the close button.
inline constexpr Box HelpManualArea{692, 632, 962, 688};
inline constexpr Box HelpCloseArea{644, 692, 1008, 748};

}  // namespace datagen
