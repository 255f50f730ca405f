// Helpers for the tests of the generated data set: the build's archive mounted for a test,
// the assets the game asks for by name, and the menu pictures as the menu code places them.
#pragma once

#include <string>
#include <vector>

#include "GameView.h"
#include "core/Types.h"
#include "graphics/J24Sprite.h"

// The build's generated archive (build/game/OSTREVA2.DAT).
std::string GameArchivePath();

// Mounts the build's archive for the life of the object.
class MountedDataSet {
 public:
  MountedDataSet();
  ~MountedDataSet();
  MountedDataSet(const MountedDataSet&) = delete;
  MountedDataSet& operator=(const MountedDataSet&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// One menu picture as the game's menu table names it: file, the y offset its loader adds
// (scaled), the frames the drawing rules select, and whether it is loaded with the black
// resampling fill.
struct MenuPicture {
  const char* file;
  i32 yOffset;
  i32 framesUsed;  // the highest frame the menu code selects, plus one
  bool blackFill;
};
const std::vector<MenuPicture>& MenuPictures();
const MenuPicture* FindMenuPicture(const std::string& file);

// Every name the game loads from this part of the data set.
const std::vector<std::string>& ExpectedAssetNames();

// A menu picture loaded in the current display mode (PrepareGameLoaders), placed where the
// menu code draws it: its rectangle {x, y, x + width, y + height}, edges included.
struct PlacedPicture {
  J24Sprite sprite;
  i32 left;
  i32 top;
  i32 right;
  i32 bottom;
};
bool LoadPlacedPicture(const MenuPicture& picture, PlacedPicture* out);
void FreePlacedPicture(PlacedPicture* p);
