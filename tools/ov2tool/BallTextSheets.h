// The rolling ball and font texts for `ov2tool asset png`: drawn through the game's own
// loaders and the sprite-instance path into a sheet in the screen's format.
#pragma once

#include "SpriteSheets.h"
#include "core/Types.h"

// The ball sprite (RES\ANIM\BALL.IMG) textured with a ball map through the blend table
// (RES\TABLES\P_FIELD.MAM) in the game palette (RES\TABLES\P_FIELD.PAL): one row per
// texture radius (none, half, three quarters, the whole ball), one column per pose. 0, or
// the tool's failure status (a message written).
int LoadBallSheet(const char* mapName, SheetPixels* out);
// A text drawn with letter spacing into a text sprite of one of the five fonts (its strip
// named by `fontName`, which must end in that font's file name), as the info panels and
// floating texts show it. 0, or the tool's failure status.
int LoadTextSheet(const char* fontName, const char* text, SheetPixels* out);
