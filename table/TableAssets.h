// Everything the table needs, loaded in one fixed order behind the loading picture at
// start-up: the surfaces and balls, the ball's blend table, the playfield's depth map and
// surface map, the flippers' masks, pictures and depth frames, the flipper lights, the
// table elements, the enemy side, the fonts, the ball sprite and the menu pictures. The
// level loader reloads the stage background and the animations it bakes it into.
#pragma once

#include "core/Types.h"
#include "graphics/JpegPicture.h"

struct LevelBackgroundParts;

inline constexpr const char* PlayfieldDepthFileName = "RES\\Z\\P_FIELD.Z16";
// The title picture's blinking prompt, sprite slot and instance 360.
inline constexpr const char* TitlePromptSpriteName = "RES\\ANIM\\FM_02.IMG";

// The stage backgrounds by index; 6 and 7 are empty.
inline constexpr i32 BackgroundFileCount = 8;
inline constexpr u32 BackgroundFileNameSize = 64;
extern const char BackgroundFiles[BackgroundFileCount][BackgroundFileNameSize];
// The current stage's background in the screen format.
extern ImageRecord LevelBackgroundPicture;

// A background index that names a picture: 0..7 with a name.
i32 IsUsableBackground(i32 n);

// The whole start-up load; 1 when the playfield and flippers, the ball sprite and the menu
// pictures loaded (the game cannot run without them). Every step runs even after a
// failure.
i32 LoadTableAssets();
// Depth map, surface map and ramp mask, the flippers' masks at table size, their pictures
// and depth frames, and the flipper lights; 1 when every load succeeded.
i32 LoadPlayfieldAndFlippers();
// The element animations and depth frames, the title prompt, the live elements, the level
// script and the enemy side, the fonts, and level 1; 1 when all of it succeeded.
i32 LoadGameAssets();
// Background n into LevelBackgroundPicture; 0 (the picture left as it was) for an index
// that is not usable, 0 with the picture empty when it does not load.
i32 LoadLevelBackground(i32 n);
// The element and flipper pictures (and the lights) freed and loaded afresh, so that a new
// stage background can be baked into clean frames; 1 when every load succeeded.
i32 ReloadElementAnimations();
i32 ReloadFlipperAnimations();
// Pages the table lookups in: 40000 random surface lookups, then every playfield depth code
// and every loaded flipper depth frame. Nothing while the level loader runs.
void WarmUpPlayfield();

// The animations that a stage background is baked into: the four flippers with their depth
// frames, the elements with an animation in table order, and the flipper lights.
void GatherLevelBackgroundParts(LevelBackgroundParts* parts);
// Bakes LevelBackgroundPicture into those animations and into PlayfieldPicture.
void ComposeTableBackground();

// Releases everything LoadTableAssets and LoadLevelBackground loaded (a new start in the
// same process begins from nothing).
void FreeTableAssets();
