// ".J24" sprites: true-colour animations laid over the pre-rendered table (flippers,
// kickers, slings, displays, gauges) and the pictures of the menus. Frames are 24-bit RGB,
// stored raw or as one JPEG strip, with an optional mask for the sprite or per frame; at
// load each frame is resampled to the screen scale and converted once to the screen's pixel
// format, so that drawing is a keyed copy.
//
// File layout, little-endian: a 312-byte header, then the masks, then the frames.
//   "SPR24" and a NUL at 0; u32 version 1 at 8; i32 bits per pixel 24 at 12; i32 values A
//   and B (at least 1) at 16 and 20; i32 frame width and height (at least 1, design pixels)
//   at 24 and 28; i32 design x and y at 32 and 36 (within +-J24MaxPosition); i32 frame count 1..256 at 40; i32
//   storage at 44 (0 raw, 1 one JPEG strip); u32 key colour 0x00RRGGBB at 48; i32 border
//   0..16 at 52; i32 mask mode at 56 (1 one mask, 2 one per frame, else none).
//   Masks: frame width x frame height bytes each, 0 transparent.
//   Raw frames: frame width x frame height x 3 bytes R, G, B each, rows top-down.
//   JPEG strip: frame k's pixel (x, y) at strip (k x CW + border + x, border + y), with
//   cells of CW = (frame width + 2 border + 7) & ~7 by CH = (frame height + 2 border + 7)
//   & ~7 and the strip CW x frame count wide and CH high.
#pragma once

#include "core/Types.h"
#include "graphics/Rect.h"

struct Image8;

inline constexpr u32 J24HeaderSize = 312;
inline constexpr i32 J24SpriteCount = 256;
inline constexpr i32 J24MaxFrames = 256;
inline constexpr i32 J24MaxBorder = 16;
inline constexpr i32 J24StorageRaw = 0;
inline constexpr i32 J24StorageJpeg = 1;
inline constexpr i32 J24MaskShared = 1;
inline constexpr i32 J24MaskPerFrame = 2;
// The largest frame a file may declare: what the 1024x768 design screen can show.
inline constexpr i32 J24MaxFrameWidth = 1024;
inline constexpr i32 J24MaxFrameHeight = 768;
// The most design-size RGB bytes of all frames together (and of a JPEG strip) a file may
// describe; larger claims are refused before anything is allocated or decoded.
inline constexpr u64 J24MaxImageBytes = u64{1} << 28;
// The largest design-space x and y a file may place its frames at, either side of 0.
inline constexpr i32 J24MaxPosition = 1 << 20;

struct J24Sprite {
  i32 valueA;
  i32 valueB;
  i32 width;   // on the screen, after scaling
  i32 height;
  i32 x;       // screen position of the top-left corner
  i32 y;
  i32 frameCount;
  i32 storage;
  u32 key;     // the transparent value of this sprite (see ConvertRgbToScreenFormat)
  i32 currentFrame;
  // width x height pixels each: 1 byte in the 8-bit mode, 2 in 15/16 bits, 4 in 24/32 bits.
  void* frames[J24MaxFrames];
};

extern J24Sprite J24Sprites[J24SpriteCount];
// Per slot: how many more composed frames copy the sprite's rectangle from the background.
extern i32 J24RestoreCounters[J24SpriteCount];
// While set the resampler fills borders and masked pixels with black instead of the key.
extern u32 ResampleFillBlack;

// A ".J24" file held in memory, with an optional mask (from a mask file) for all frames.
// Frames are placed at the header's position plus the offsets. 0 with the sprite zeroed
// for a bad header, masks or frames beyond the file, sizes beyond J24MaxImageBytes, a JPEG
// strip of the wrong size or that fails to decode, the 8-bit mode without an inverse
// colour table, or an allocation failure.
i32 ParseJ24Sprite(J24Sprite* sprite, const u8* bytes, u64 size, const Image8* mask, i32 xOffset, i32 yOffset);
// Loads the mask file (when named) and the ".J24" file through the game file layer.
i32 LoadJ24Sprite(J24Sprite* sprite, const char* name, const char* maskName, i32 xOffset, i32 yOffset);
void FreeJ24Sprite(J24Sprite* sprite);

// What the writer stores: design-size R, G, B frames one after the other, and no masks,
// one mask or one per frame (maskMode 0, 1, 2).
struct J24FileSource {
  i32 valueA;
  i32 valueB;
  i32 frameWidth;
  i32 frameHeight;
  i32 x;
  i32 y;
  i32 frameCount;
  i32 storage;
  u32 keyColour;
  i32 border;
  i32 maskMode;
  const u8* rgb;    // frameCount x frameWidth x frameHeight x 3
  const u8* masks;  // 1 or frameCount masks of frameWidth x frameHeight, or null
  i32 quality;      // JPEG storage: 1..100
};
// One MemAlloc buffer holding the file; 1 or 0 for a source the reader would refuse.
i32 EncodeJ24File(const J24FileSource* source, u8** bytes, u32* size);
i32 SaveJ24File(const char* path, const J24FileSource* source);

// Converts R, G, B pixels to the screen's format. 8-bit: the inverse table's index, key 0;
// 15/16-bit: dithered with ScreenDitherNoise at screen position (x + column, y + row),
// the mode's key 0x7C1E or 0xF81E, a pixel that comes out as the key stored as key + 1;
// 24/32-bit: u32 words, the key pixel 0x00FF00FE (a pixel that comes out as that stored
// as 0x00FF00FF), *keyOut the key colour itself. 0 for a missing buffer or a size below 1.
i32 ConvertRgbToScreenFormat(const u8* rgb, void* destination, u32 keyColour, u32* keyOut, i32 x, i32 y, i32 width,
                             i32 height);

void SetJ24Frame(J24Sprite* sprite, i32 frame);
// {x, y, x + width, y + height}.
void GetJ24Rect(const J24Sprite* sprite, Rect* rect);
// Draws the current frame into the background buffer and the layer, and arms the slot's
// restore counter so that every flip-chain buffer gets the new picture.
void DrawJ24IntoBackground(J24Sprite* sprite);
// Draws the current frame into the frame being composed (Screen.framePixels) and records
// its rectangle for repair.
void DrawJ24IntoFrame(J24Sprite* sprite);
// Copies the rectangles of the slots drawn into the background lately into the render
// target; run by the composition before the instances are drawn.
void RestoreChangedJ24Areas();
// Reads one byte every 10 pixels of every frame of every slot; returns their sum.
u32 TouchJ24Frames();
