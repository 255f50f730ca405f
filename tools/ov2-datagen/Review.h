// Review sheets: every picture, menu picture, sprite, font and ball map of a data-set
// archive loaded through the game's own loaders in one display mode and written as PNG
// files, together with the screens they make up (title, menus, select-game, help, loading),
// for judging the art by eye in that mode.
#pragma once

#include <string>

#include "GameView.h"
#include "core/Types.h"

namespace datagen {

// Mounts the archive and writes the sheets into outDir; 1, or 0 with a message on stderr
// when the archive or an asset does not load.
i32 WriteReviewSheets(const std::string& archive, const DisplayMode& mode, const std::string& outDir);

}  // namespace datagen
