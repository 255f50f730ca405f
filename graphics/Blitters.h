// Drawing one sprite instance, and the blitters that every sprite and ".J24" draw goes
// through. SPRITE frames hold 8-bit pixels: palette indices in the 8-bit mode, indices into
// a 256-entry screen colour table in the others. ".J24" frames hold screen-format pixels.
// Every blitter clips to DrawClipRect and to the screen, writes target rows Screen.pitch
// bytes apart, reads source rows of their own width, and skips the transparent value:
//   8-bit indexed: the frame's key index; indexed in the high-colour modes: index 0;
//   ".J24" pixels: 0x7C1E (555), 0xF81E (565), 0x00FF00FE (24- and 32-bit).
// The depth test draws a pixel only where the instance depth is at least the map's code,
// both taken as signed 16-bit numbers, so the no-surface code 32768 is below every depth.
#pragma once

#include "core/Types.h"
#include "graphics/BallPose.h"

struct SpriteInstance;

// The screen colours of the indexed draws in the high-colour modes (u16 entries in 15/16
// bits, u32 0x00RRGGBB entries in 24/32 bits); an indexed draw in those modes draws nothing
// while it is null.
extern const void* CurrentColourTable;

// The ball shadow's shade tables, by pixel mode (filled by BuildShadeTables), and the ball
// blend table filled from the ball maps. Allocated by InitRenderer.
struct ShadeTableSet {
  u8* indexed;    // 65536 bytes, 8-bit mode
  u8* trueColour; // 256 x 256 bytes: [channel x 256 + shade], 24/32-bit modes
  u16* rgb565;    // 65536 entries
  u16* rgb555;    // 32768 entries
};
extern ShadeTableSet ShadeTables;
extern u8* BallBlendTable;  // 65536 bytes

// Allocates (zeroed) the tables of the screen's pixel mode; 1 or 0.
i32 AllocShadeTables();
void FreeShadeTables();
// Fills the shade tables of the mode from a palette (the ball sprite's); with clear set
// every entry becomes 0 instead.
void BuildShadeTables(const u8* palette, u32 clear);

// Copies the frame into the scratch buffer and textures it there with the rolling ball's
// texture (RenderBallIntoCanvas, the frame as the shape mask) while the pose's radius is
// above 0.
void ApplyBallTexture(i32 width, i32 height, const u8* framePixels, u8 key, u8* scratch, const BallPose* pose);

// Draws the instance's current frame into Screen.renderTarget: pass 0 draws the sprites
// (recording the frame rectangle for the flip ring); pass 1, the ball shadows, draws
// nothing since no instance casts a shadow.
void DrawSpriteInstance(SpriteInstance* instance, u32 pass);

// Releases the sprite frames held in the screen's pixel format (made again when drawn).
void FreeScreenFrames();

// Top-left (x, y) on the screen, a frame of width x height.
void BlitIndexed(i32 x, i32 y, u32 width, u32 height, const u8* pixels, u8* target, u8 key);
// The same with the depth test against a screen-sized depth map; nothing without a map.
void BlitIndexedZBuffered(i32 x, i32 y, u32 width, u32 height, const u8* pixels, u8* target, const u16* depthMap,
                          u8 key, i32 depth);
// Keyed screen-format pixels: 15/16-bit, 24-bit (the low three bytes of each u32) and
// 32-bit modes; each draws nothing in any other mode.
void BlitKeyed16(i32 x, i32 y, u32 width, u32 height, const u16* pixels, u8* target);
void BlitKeyed24(i32 x, i32 y, u32 width, u32 height, const u32* pixels, u8* target);
void BlitKeyed32(i32 x, i32 y, u32 width, u32 height, const u32* pixels, u8* target);
