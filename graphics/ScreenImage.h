// SCREEN (".LSC") and IMMASK (".IMS") files: two small 8-bit image formats read as data
// rather than shown directly (ball maps, the playfield's surface map, masks of the ".J24"
// sprites), with their records, allocation, rescaling and release.
//
// SCREEN, 68-byte header: byte 1 the magic "SCREEN" and a NUL; u16 width at 16, u16 height
// at 18; u32 offset of a 768-byte RGB palette at 20; u32 pixel offset at 28; u32 pixel size
// at 32, equal to width x height. The pixels are rows top-down.
//
// IMMASK, 44-byte header: the magic "IMMASK" and a NUL at 0; u32 version 1 at 8; i32 width
// at 12 and height at 16, each at least 1; i32 data size at 20 (bytes after the header); u32
// packed at 24: 0 raw width x height pixels, 1 one packed block of exactly that many bytes.
#pragma once

#include "core/GameFile.h"
#include "core/Types.h"
#include "graphics/ScreenFormat.h"

inline constexpr u32 ScreenFileHeaderSize = 68;
inline constexpr u32 ImmaskFileHeaderSize = 44;

struct ScreenPicture {
  u32 width;
  u32 height;
  u32 size;    // width x height
  u8* pixels;  // MemAlloc, rows top-down
};

struct Image8 {
  u32 width;
  u32 height;
  u8* pixels;  // MemAlloc, width x height, rows top-down
};

// A SCREEN file held in memory; with a palette buffer its 768 palette bytes are copied
// there (a file loaded without one never has its palette offset looked at). 0 with the
// record zeroed for a bad header, an empty picture, or a palette or pixels beyond the file.
i32 ParseScreenFile(const u8* bytes, u64 size, u8* palette, ScreenPicture* picture);
i32 LoadScreenFile(const char* name, u8* palette, ScreenPicture* picture);
// Writes header, palette (zeros when null) and pixels into one MemAlloc buffer; 1 or 0.
i32 EncodeScreenFile(const ScreenPicture* picture, const u8* palette, u8** bytes, u32* size);
i32 SaveScreenFile(const char* path, const ScreenPicture* picture, const u8* palette);

// Allocates width x height bytes (not cleared); on failure the record is zeroed.
i32 AllocScreenPicture(ScreenPicture* picture, u32 width, u32 height);
void FreeScreenPicture(ScreenPicture* picture);

// An IMMASK file held in memory. 0 with the record zeroed for a bad header, data beyond the
// file, a raw mask shorter than width x height, or a packed block that does not unpack to
// exactly width x height bytes.
i32 ParseImmaskFile(Image8* image, const u8* bytes, u64 size);
i32 LoadImmaskFile(Image8* image, const char* name);
// Writes the mask, packed when asked and when packing pays (else raw with packed 0).
i32 EncodeImmaskFile(const Image8* image, u32 packed, u8** bytes, u32* size);
i32 SaveImmaskFile(const Image8* image, const char* path, u32 packed);

// Allocates width x height bytes and reads them from the file's current position (the
// masks inside ".J24" files); 0 with the record zeroed when they are not all there.
i32 ReadRawImage8(u32 width, u32 height, Image8* image, GameFile* file);
void FreeImage8(Image8* image);

// Nearest-neighbour resampling of a design-size mask to the screen scale: width and height
// become trunc(size x scale + 0.5). Nothing changes on an unscaled screen.
i32 RescaleImage8(Image8* image, const ScreenFormat* screen);
