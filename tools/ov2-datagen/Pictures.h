// The full-screen pictures of the data set, painted at the design size 1024 x 768: the
// start-up and title pictures, the placeholder table, the six stage backgrounds, the end
// pictures, and the backdrops of the menus and the help screen.
#pragma once

#include <string>

#include "Raster.h"
#include "core/Types.h"

namespace datagen {

inline constexpr i32 PictureWidth = 1024;
inline constexpr i32 PictureHeight = 768;
inline constexpr i32 StageCount = 6;

// The title prompt is centred on this design point over the title picture.
inline constexpr i32 TitlePromptX = 654;
inline constexpr i32 TitlePromptY = 265;

// Names of the six stages, as the select-game screen shows them.
const char* StageName(i32 stage);  // stage 1..6

Image PaintStartupPicture();
Image PaintTitlePicture();
Image PaintPlaceholderTable();
Image PaintStageBackground(i32 stage);  // 1..6
Image PaintMissionCompletePicture();
Image PaintGameOverPicture();
Image PaintYouWonPicture();
Image PaintMenuBackdrop();
// The sky behind the help screen's panels.
Image PaintHelpBackdrop();

// The game's logo centred on (cx, cy); size is the height of its capitals.
void PaintLogo(Image* img, f32 cx, f32 cy, f32 size);
// Chrome lettering: a light-to-dark metal fill with a dark rim and a coloured halo.
void PaintChromeText(Image* img, const Mask& text, Colour halo, f32 haloStrength, i32 haloRadius = 9);
// Large lettering with a warm or cold metal fill, dark rim and halo; centred on (cx, cy).
void PaintHeadline(Image* img, const std::string& text, f32 cx, f32 cy, f32 size, Colour fillTop, Colour fillBottom,
                   Colour halo);

}  // namespace datagen
