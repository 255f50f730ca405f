// Review sheets of the table scene: the table as the game composes it (stage background
// baked in, flipper, light and element animations drawn into the background, balls drawn
// through the game's ball-sprite path with the depth test) at rest and in play, every
// flipper pose and light frame, and the surface map coloured by kind over the picture.
#pragma once

#include <string>

#include "core/Types.h"

namespace datagen {

// With the data set mounted and the loaders prepared for a display mode: writes the
// sheets into outDir; 1, or 0 with a message on stderr.
i32 WriteTableReviewSheets(const std::string& outDir);

}  // namespace datagen
