// The data set seen through the game's own loaders: the screen format and the loader
// switches set as the game's start-up sets them for one display mode, and the colours of
// loaded pixels read back as 0xRRGGBB, for the review sheets and the tests.
#pragma once

#include "core/Types.h"

struct J24Sprite;
struct SpriteObject;

namespace datagen {

// The fifteen display modes.
struct DisplayMode {
  u32 width;
  u32 height;
  u32 pixelMode;  // PixelMode
};
inline constexpr DisplayMode DisplayModes[15] = {
    {640, 480, 0},  {640, 480, 1},  {640, 480, 2},  {640, 480, 3},  {640, 480, 4},
    {800, 600, 0},  {800, 600, 1},  {800, 600, 2},  {800, 600, 3},  {800, 600, 4},
    {1024, 768, 0}, {1024, 768, 1}, {1024, 768, 2}, {1024, 768, 3}, {1024, 768, 4}};

// Sets Screen for the mode, loads the game palette "RES\TABLES\P_FIELD.PAL" through the
// file layer (the data set must be mounted), builds the inverse colour tables and sets the
// sprite loader's switches as start-up does. 1, or 0 when the palette does not load.
i32 PrepareGameLoaders(const DisplayMode& mode);

// Loads a ".J24" file of the mounted data set with the game's loader, at its own position.
i32 LoadJ24Asset(J24Sprite* sprite, const char* name);

// The colour of pixel i of a buffer in the screen's format (the converted pictures).
u32 ScreenPixelRgb(const void* pixels, u64 i);
// The colour of pixel i of a loaded ".J24" frame (4-byte pixels in the 24-bit mode), and
// whether it is the sprite's transparent value.
u32 J24PixelRgb(const J24Sprite& sprite, const void* frame, u64 i);
bool IsJ24Key(const J24Sprite& sprite, const void* frame, u64 i);
// The colour of a palette index of a loaded SPRITE object as the screen shows it.
u32 SpriteIndexRgb(const SpriteObject& object, u8 index);

}  // namespace datagen
