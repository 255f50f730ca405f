// SPRITE files: 8-bit palette animations (enemy ships, explosions, shots, capsules, fonts,
// flipper masks, the ball). Each frame has its own size, hotspot and key index; the pixels
// are stored raw, as packed blocks, or as packed differences from the previous frame.
// Loaded sprites keep their storage: packed ones are unpacked one frame at a time, into
// one buffer per object, when an instance is drawn or sampled.
//
// File layout, little-endian, back to back:
//   header, 104 bytes: "SPRITE" and a NUL at 0; u32 version 1 at 8; i32 frame count at 12;
//     u16 bits per pixel 8 at 16; u16 palette depth at 18 (0: six-bit palette bytes);
//     i32 palette count at 20; u32 pack mode at 24 (0 raw, 1 packed, 2 delta); i32
//     inverse-table size at 48 (> 0: a packed block of that many bytes giving the 32768
//     bytes of the 5-5-5 table; < 0: a packed block of minus that many bytes giving a
//     65536-byte 5-6-5 table; 0: none); ten reserved words at 64.
//   frame records, 68 bytes each: i32 width, height, hotspot x, hotspot y, pixel count,
//     stored size at 0..20; u8 key index at 48, delta key at 49, stored raw at 50; 17
//     reserved bytes at 51.
//   palette count palettes of 768 bytes (red, green, blue), the inverse-table block, then
//     the frame data, stored size bytes per frame.
#pragma once

#include "core/Types.h"

struct SpriteInstance;

inline constexpr u32 SpriteHeaderSize = 104;
inline constexpr u32 SpriteFrameRecordSize = 68;
inline constexpr u32 SpritePaletteSize = 768;
inline constexpr i32 SpriteObjectCount = 512;
inline constexpr i32 SpriteLayerCount = 4;
inline constexpr i32 SpriteReservedWords = 10;
inline constexpr i32 SpriteFrameReservedBytes = 17;
inline constexpr i32 SpriteUnpackSlack = 1024;  // extra bytes of the unpack buffer
inline constexpr u8 SpriteDeltaKey = 254;        // "unchanged" in the delta frames we write
// The largest frame a file may hold (16 times the design screen's pixels); larger claims
// are refused before anything is allocated or unpacked.
inline constexpr i64 SpriteMaxFramePixels = i64{1} << 24;
// The most pixels all frames of one file may hold together.
inline constexpr i64 SpriteMaxTotalPixels = i64{1} << 26;
// The largest hotspot a file may give, either side of 0.
inline constexpr i32 SpriteMaxHotspot = 1 << 20;

enum SpritePackMode : u32 {
  SpritePackRaw = 0,
  SpritePackBlocks = 1,
  SpritePackDelta = 2,
};

struct SpriteFrame {
  i32 width;
  i32 height;
  i32 hotspotX;
  i32 hotspotY;
  i32 pixelCount;  // width x height
  i32 storedSize;  // bytes held in pixels
  u8* pixels;      // raw rows, or the stored packed block while the object is packed
  u32 reserved;
  // Extra per-frame layers: the first is the shadow layer, the last the ball's opacity mask.
  u8* layers[SpriteLayerCount];
  u8 keyIndex;
  u8 deltaKey;
  u8 storedRaw;  // 1: pixels are raw although the object is packed
  u8 reservedBytes[SpriteFrameReservedBytes];
};

struct SpriteObject {
  char magic[8];
  u32 version;
  i32 frameCount;
  u16 bitsPerPixel;
  u16 paletteDepth;
  i32 paletteCount;
  u32 packMode;        // SpritePackMode of the frames as held now
  i32 cachedFrame;     // the frame whose pixels unpackBuffer holds, -1 for none
  u8* unpackBuffer;    // largest pixel count + SpriteUnpackSlack
  u8* deltaBuffer;     // the same size, delta objects only
  SpriteFrame* frames;
  u8* refractionMap;
  i32 inverseTableSize;
  // 256 colours in the screen's pixel format: u16 with 2 bytes per pixel, u32 with 3 or 4,
  // null in the 8-bit mode.
  void* screenColours;
  u8* ballScratch;
  u8* palette;  // 768 bytes: the colours the pixels refer to
  u32 reserved[SpriteReservedWords];
};

extern SpriteObject SpriteObjects[SpriteObjectCount];

// Loader switches, set at start-up and changed by loaders around single loads.
extern u8 CurrentSpritePalette[SpritePaletteSize];  // the last palette read from a file
extern u8* PaletteCapture;              // when set, every palette read is copied here too
extern u32 RemapToOverridePalette;      // 1: remap pixels to OverridePalette (8-bit mode)
extern const u8* OverridePalette;       // the game palette, set at start-up
extern i32 ResampleKeyThreshold;        // key sources among four that make a scaled pixel key
extern u32 MeasureRadiiOnLoad;          // the ball loader's switch around its base file
// Measures the ball radii of a freshly unpacked sprite while MeasureRadiiOnLoad is set;
// installed by the rolling-ball code (null: nothing is measured).
extern void (*MeasureSpriteRadii)(SpriteObject* object);

// Zeroes all 512 SpriteObjects records.
void ClearSpriteObjects();

// Allocates count zeroed frames; 0 when count is below 1 or the allocation fails.
i32 AllocFrameTable(SpriteObject* object, i32 count);
// Releases everything the object owns, zeroes it and detaches it from every instance.
void FreeSprite(SpriteObject* object);

// The parser alone: frees the object, then reads the file held in memory. The screen
// colour table is built from the working palette (the override palette while remapping),
// and while FileColourTables is set the file's inverse-table block (or, without one, a
// table built from the palette) becomes InverseColourTable. 0 with the object zeroed for a
// bad header, a frame of no pixels, a pixel count other than width x height, a frame
// larger than SpriteMaxFramePixels, a hotspot beyond SpriteMaxHotspot, a palette, inverse block or frame beyond the file, raw
// data shorter than the frame, a packed frame that does not unpack to exactly its pixel
// count, a delta sprite with frames of different sizes, or an allocation failure.
i32 ParseSpriteFile(SpriteObject* object, const u8* bytes, u64 size);

// Steps 2 to 10 of LoadSpriteFile on a file held in memory: parse, unpack, key index 0,
// radii, system colours, remap, scale, repack, and the restore of InverseColourTable.
i32 LoadSpriteFromMemory(SpriteObject* object, const u8* bytes, u64 size);
// Reads the file through the game file layer and loads it as above.
i32 LoadSpriteFile(SpriteObject* object, const char* name);

// The writer: the object's raw frames (pack mode 0) in the given pack mode, its palette
// (when it has one) as the file's one palette in six-bit form when paletteDepth is 0, and
// an inverse table of 32768 or 65536 bytes as a packed block (null: none). Frames that do
// not pack smaller are stored raw; a delta frame whose changed pixels include the delta key
// is stored whole. One MemAlloc buffer; 0 for a packed object, a delta sprite with frames
// of different sizes, or a bad argument.
i32 EncodeSpriteFile(const SpriteObject* object, u32 packMode, u32 paletteDepth, const u8* inverseTable,
                     u32 inverseTableBytes, u8** bytes, u32* size);
i32 SaveSpriteFile(const char* path, const SpriteObject* object, u32 packMode, u32 paletteDepth,
                   const u8* inverseTable, u32 inverseTableBytes);

// Whole-object conversion between raw and packed storage. RepackFrames to mode 2 needs two
// or more frames of one size and leaves the object unpacked otherwise. An allocation
// failure, or packed data that does not unpack, frees the object.
i32 UnpackAllFrames(SpriteObject* object);
i32 RepackFrames(SpriteObject* object, u32 packMode);

// Makes one frame readable: nothing for raw objects and frames stored raw; else the frame
// is unpacked into the object's unpack buffer, delta frames replayed forward from the
// cached frame (from frame 0 when the frame lies before it). 1, or 0 for a frame outside
// the table or data that does not unpack.
i32 PrepareSpriteFrame(SpriteObject* object, i32 frame);
// The same for an instance's current frame.
i32 PrepareInstanceFrame(SpriteInstance* instance);
// The pixels of a frame made readable by PrepareSpriteFrame.
const u8* ReadableFramePixels(const SpriteObject* object, i32 frame);
// The palette index of the instance's frame at (dx, dy) from its hotspot; -1 outside the
// frame or when the frame cannot be made readable.
i32 GetInstancePixel(SpriteInstance* instance, i32 dx, i32 dy);

// Copies every byte of the delta picture that is not the delta key over the picture.
void ApplyFrameDelta(const u8* delta, u8* picture, i32 n, u8 deltaKey);

// Post-processing of a loaded, unpacked object.
// Makes index k the key of every frame: pixels of index k take the inverse-table colour of
// palette entry k, old key pixels become k. 0 for a frame without pixels.
i32 SetFrameKeyColour(SpriteObject* object, u32 k);
// Moves every non-key pixel off the system entries 0..9 and 246..255.
i32 AvoidSystemColours(SpriteObject* object);
// Replaces every non-key pixel by the OverridePalette entry of 10..245 nearest to its colour
// and refills the screen colour table from OverridePalette; nothing unless remapping.
i32 RemapSpriteToPalette(SpriteObject* object);
// Resamples every frame from the 1024-wide design space to the screen scale about
// ScalingOrigin, blending through the palette; nothing on an unscaled screen. 0 without
// frames, pixels or InverseColourTable.
i32 ScaleSpriteFrames(SpriteObject* object);

// 256 screen-format colours of a palette (MemAlloc; u16 entries with 2 bytes per pixel,
// rounded to the channel widths; u32 with 3 or 4). Nothing in the 8-bit mode (success).
i32 BuildHiColourPalette(void** table, const u8* palette);
// Refills an existing table by the same rule.
void FillHiColourPalette(void* table, const u8* palette);
