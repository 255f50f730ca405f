// Full-screen pictures: JPEG files decoded once into a 32-bit ImageRecord and converted once
// to the screen's size and pixel format, so that showing one is a plain copy. The small JPEG
// layer here (ReadJpegInfo, DecodeJpeg, SaveJpeg) also serves the ".J24" strips.
#pragma once

#include "core/Types.h"
#include "graphics/ScreenFormat.h"

// A caller-owned picture; a zeroed record holds none. Rows top-down without gaps, width x
// height pixels of the mode's bytes per pixel; mode 4 pixels are u32 0x00RRGGBB.
struct ImageRecord {
  i32 width;
  i32 height;
  u32 pixelMode;
  void* pixels;  // MemAlloc
};

// A caller-owned JPEG job, zeroed before use. Reading takes the JPEG bytes at `source`
// (bounded by `sourceSize`, so a picture inside the archive is read from its entry's own
// bytes) and fills width, height and components; decoding writes width x height x 3 bytes
// of R, G, B rows into `pixels`. Writing takes `pixels` as R, G, B rows of width x height
// and leaves the JPEG in `destination` (MemAlloc, `destinationSize` bytes).
struct JpegJob {
  u8* pixels;
  i32 width;
  i32 height;
  const u8* source;
  u32 sourceSize;
  u8* destination;
  u32 destinationSize;
  i32 smoothing;  // writing: 0..100
  i32 quality;    // writing: 1..100
  i32 failed;     // 1 after any libjpeg error, 0 after success
  i32 components;
};

// Reads the header: output width, height and the stream's component count into the job.
// Only three-component colour streams decoded to R, G, B are accepted. 1 or 0 (failed set).
i32 ReadJpegInfo(JpegJob* job);
// Decodes the whole picture into `pixels`, which must hold the job's width x height x 3
// bytes as ReadJpegInfo reported them; a stream of any other size, a stream that ends early
// and any libjpeg error fail with 0 (failed set).
i32 DecodeJpeg(JpegJob* job);
// Compresses the job's R, G, B rows; 1 with `destination` set, or 0 (failed set).
i32 SaveJpeg(JpegJob* job);

// Decodes a 1024x768 JPEG picture from memory into a mode-4 record; 0 with the record
// zeroed for any other size, a stream that is not three-component colour, a damaged or
// truncated stream, or an allocation failure.
i32 DecodeJpegImage(ImageRecord* image, const u8* bytes, u32 size);
// The same for an asset read whole through the game file layer.
i32 LoadJpegImage(ImageRecord* image, const char* name);

// Encodes a mode-4 record as a JPEG of the given quality (MemAlloc buffer); 1 or 0.
i32 EncodeJpegImage(const ImageRecord* image, i32 quality, u8** bytes, u32* size);
i32 SaveJpegImage(const char* path, const ImageRecord* image, i32 quality);

// Converts a mode-4 record in place to the screen's size and pixel mode: bilinear
// resampling of the design-size picture on scaled screens, 15/16-bit dithering with
// ScreenDitherNoise, the inverse colour table in the 8-bit mode, B, G, R bytes at 24 bits.
// Unscaled 32-bit leaves the record as it is. 0 with the record unchanged when the record
// is not a mode-4 picture large enough for the screen, when the 8-bit mode has no inverse
// table, or when the new buffer cannot be allocated.
i32 ConvertImageToScreenFormat(ImageRecord* image, const ScreenFormat* screen);

// Writes one pixel of colour (r, g, b) in the screen's format at `pixel`; (x, y) is the
// pixel's screen position, which chooses the dither of the 15- and 16-bit modes.
void WriteScreenPixel(const ScreenFormat* screen, u8* pixel, i32 x, i32 y, u32 r, u32 g, u32 b);

// Releases the pixels and zeroes the record.
void FreeImageRecord(ImageRecord* image);
