/*
 * Decodes and encodes JPEG pictures through libjpeg and turns decoded pictures into pixels of the
 * screen's format. DecodeJpegImage runs a JpegJob twice, first for the header and then for the
 * rows, and packs the R, G, B bytes into 32-bit pixels; ConvertImageToScreenFormat then replaces
 * those with screen pixels written one at a time by WriteScreenPixel. Saving goes the other way,
 * from a 32-bit record through SaveJpeg to a disk file. Libjpeg errors jump back into RunDecode or
 * RunEncode, which report them as 0. The 8-bit mode reads the shared InverseColourTable, which
 * must exist before a picture is converted.
 */
#include "graphics/JpegPicture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "core/Memory.h"
#include "graphics/AssetFile.h"
#include "graphics/Palette.h"

// libjpeg reports errors through the error manager's error exit, which here jumps back to
// the one routine that called into libjpeg. The frames it jumps across are libjpeg's own
// and the plain routines below, none of which holds an object with a destructor; the state
// the routines share with the jump lives in the caller's frame, not in theirs.
namespace {
// The manager must stay the first member: libjpeg only knows a pointer to it, and JpegErrorExit
// casts that pointer back to the whole structure to reach the jump buffer.
struct JpegErrorState {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrorState*>(cinfo->err)->jump, 1);
}

// Warnings are counted silently, except that a stream ending early is an error: a
// truncated picture must not load as a partly grey one.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(cinfo);
  cinfo->err->num_warnings++;
}

void JpegOutputMessage(j_common_ptr) {}

void InstallJpegErrors(JpegErrorState* error) {
  // jpeg_std_error fills in the default handlers, so the three replacements must come after it or
  // they would be overwritten.
  jpeg_std_error(&error->manager);
  error->manager.error_exit = JpegErrorExit;
  error->manager.emit_message = JpegEmitMessage;
  error->manager.output_message = JpegOutputMessage;
}

// This lives on the heap, reached through a pointer that RunDecode does not change, so its
// contents are still defined after a longjmp; locals changed since setjmp would not be.
struct DecodeState {
  jpeg_decompress_struct cinfo;
  JpegErrorState error;
};

// Opens the job's bytes, reads the header and asks for R, G, B output; 1 when the stream
// is three-component colour. Called inside RunDecode's protected region only.
int OpenJpegStream(JpegJob* job, DecodeState* s) {
  jpeg_mem_src(&s->cinfo, job->source, job->sourceSize);
  jpeg_read_header(&s->cinfo, TRUE);
  job->components = s->cinfo.num_components;
  if (s->cinfo.num_components != 3) return 0;
  s->cinfo.out_color_space = JCS_RGB;
  // Computes the output size without starting decompression, which lets a header-only read report
  // it.
  jpeg_calc_output_dimensions(&s->cinfo);
  return s->cinfo.output_components == 3 && s->cinfo.out_color_components == 3 ? 1 : 0;
}

// All libjpeg work of a read; decodeRows 0 reads only the header.
int RunDecode(JpegJob* job, DecodeState* s, int decodeRows) {
  // setjmp returns 0 on the first pass and 1 when JpegErrorExit jumps here, so the libjpeg calls
  // below must follow it. The state was zeroed, so destroying it is valid even if creation failed
  // early.
  if (setjmp(s->error.jump) != 0) {
    jpeg_destroy_decompress(&s->cinfo);
    return 0;
  }
  jpeg_create_decompress(&s->cinfo);
  if (!OpenJpegStream(job, s)) {
    jpeg_destroy_decompress(&s->cinfo);
    return 0;
  }
  if (!decodeRows) {
    job->width = static_cast<i32>(s->cinfo.output_width);
    job->height = static_cast<i32>(s->cinfo.output_height);
    jpeg_destroy_decompress(&s->cinfo);
    return 1;
  }
  // The caller sized the pixel buffer from an earlier header read, so a stream of different size
  // is refused before a row is written. Comparing as i64 keeps a negative job width from matching
  // a large unsigned one.
  if (job->pixels == nullptr || static_cast<i64>(s->cinfo.output_width) != job->width ||
      static_cast<i64>(s->cinfo.output_height) != job->height) {
    jpeg_destroy_decompress(&s->cinfo);
    return 0;
  }
  jpeg_start_decompress(&s->cinfo);
  if (s->cinfo.output_components != 3 || s->cinfo.output_width != static_cast<JDIMENSION>(job->width) ||
      s->cinfo.output_height != static_cast<JDIMENSION>(job->height)) {
    jpeg_destroy_decompress(&s->cinfo);
    return 0;
  }
  const u64 rowBytes = static_cast<u64>(job->width) * 3;
  while (s->cinfo.output_scanline < s->cinfo.output_height) {
    JSAMPROW row = job->pixels + static_cast<u64>(s->cinfo.output_scanline) * rowBytes;
    jpeg_read_scanlines(&s->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&s->cinfo);
  jpeg_destroy_decompress(&s->cinfo);
  return 1;
}

i32 DecodeJob(JpegJob* job, int decodeRows) {
  DecodeState* state = static_cast<DecodeState*>(MemAlloc(sizeof(DecodeState)));
  if (state == nullptr) {
    job->failed = 1;
    return 0;
  }
  std::memset(state, 0, sizeof(DecodeState));
  // jpeg_create_decompress keeps the err pointer it finds and may report through it, so the error
  // manager is attached beforehand.
  state->cinfo.err = &state->error.manager;
  InstallJpegErrors(&state->error);
  const int ok = RunDecode(job, state, decodeRows);
  MemFree(state);
  job->failed = ok ? 0 : 1;
  return ok ? 1 : 0;
}

struct EncodeState {
  jpeg_compress_struct cinfo;
  JpegErrorState error;
  unsigned char* buffer;  // libjpeg's memory destination (malloc)
  unsigned long size;
};

int RunEncode(JpegJob* job, EncodeState* s) {
  if (setjmp(s->error.jump) != 0) {
    jpeg_destroy_compress(&s->cinfo);
    return 0;
  }
  jpeg_create_compress(&s->cinfo);
  jpeg_mem_dest(&s->cinfo, &s->buffer, &s->size);
  s->cinfo.image_width = static_cast<JDIMENSION>(job->width);
  s->cinfo.image_height = static_cast<JDIMENSION>(job->height);
  s->cinfo.input_components = 3;
  s->cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it is set first; they also reset quality and
  // smoothing, so those follow.
  jpeg_set_defaults(&s->cinfo);
  const int quality = job->quality < 1 ? 1 : (job->quality > 100 ? 100 : job->quality);
  jpeg_set_quality(&s->cinfo, quality, TRUE);
  s->cinfo.smoothing_factor = job->smoothing < 0 ? 0 : (job->smoothing > 100 ? 100 : job->smoothing);
  jpeg_start_compress(&s->cinfo, TRUE);
  const u64 rowBytes = static_cast<u64>(job->width) * 3;
  while (s->cinfo.next_scanline < s->cinfo.image_height) {
    JSAMPROW row = job->pixels + static_cast<u64>(s->cinfo.next_scanline) * rowBytes;
    jpeg_write_scanlines(&s->cinfo, &row, 1);
  }
  jpeg_finish_compress(&s->cinfo);
  jpeg_destroy_compress(&s->cinfo);
  return 1;
}

// The cast drops the fraction, so 199.9 gives 199 and -0.5 gives 0.
u32 ClampByte(f64 v) {
  const i32 t = static_cast<i32>(v);
  return t < 0 ? 0u : (t > 255 ? 255u : static_cast<u32>(t));
}

// Reduces an 8-bit channel to its top bits and rounds up when the dropped part exceeds the noise.
// With bits 5 and loss 3, c = 100 gives v = 12 and a remainder of 4, so low noise bits of 0 to 3
// give 13 and 4 to 7 give 12: half of the eight values each, matching 12.5. c = 255 could reach 32
// and is held at 31.
u32 DitherChannel(u32 c, u32 bits, u32 loss, u32 noise) {
  const u32 lostMask = (1u << loss) - 1u;
  u32 v = c >> loss;
  if ((noise & lostMask) < (c & lostMask)) ++v;
  const u32 top = (1u << bits) - 1u;
  return v > top ? top : v;
}
}  // namespace

i32 ReadJpegInfo(JpegJob* job) { return DecodeJob(job, 0); }

i32 DecodeJpeg(JpegJob* job) { return DecodeJob(job, 1); }

i32 SaveJpeg(JpegJob* job) {
  // Failure is recorded first, so the early returns need not set it.
  job->failed = 1;
  if (job->pixels == nullptr || job->width < 1 || job->height < 1 || job->width > JPEG_MAX_DIMENSION ||
      job->height > JPEG_MAX_DIMENSION) {
    return 0;
  }
  EncodeState* state = static_cast<EncodeState*>(MemAlloc(sizeof(EncodeState)));
  if (state == nullptr) return 0;
  std::memset(state, 0, sizeof(EncodeState));
  state->cinfo.err = &state->error.manager;
  InstallJpegErrors(&state->error);
  int ok = RunEncode(job, state);
  if (ok && (state->size == 0 || state->size > 0xFFFFFFFFu)) ok = 0;
  if (ok) {
    // The result is copied out of libjpeg's malloc buffer so that callers can release it with
    // MemFree.
    job->destination = static_cast<u8*>(MemAlloc(state->size));
    if (job->destination == nullptr) {
      ok = 0;
    } else {
      std::memcpy(job->destination, state->buffer, state->size);
      job->destinationSize = static_cast<u32>(state->size);
    }
  }
  std::free(state->buffer);
  MemFree(state);
  job->failed = ok ? 0 : 1;
  return ok ? 1 : 0;
}

i32 DecodeJpegImage(ImageRecord* image, const u8* bytes, u32 size) {
  *image = {};
  JpegJob job = {};
  job.source = bytes;
  job.sourceSize = size;
  if (bytes == nullptr || size == 0 || !ReadJpegInfo(&job)) return 0;
  // Pictures are sampled at design-space positions; any other size would be read out of
  // bounds by the conversion.
  if (job.width != static_cast<i32>(DesignWidth) || job.height != static_cast<i32>(DesignHeight)) return 0;
  const u64 pixelCount = static_cast<u64>(job.width) * static_cast<u64>(job.height);
  job.pixels = static_cast<u8*>(MemAlloc(pixelCount * 3));
  if (job.pixels == nullptr) return 0;
  if (!DecodeJpeg(&job)) {
    MemFree(job.pixels);
    return 0;
  }
  u32* out = static_cast<u32*>(MemAlloc(pixelCount * 4));
  if (out == nullptr) {
    MemFree(job.pixels);
    return 0;
  }
  for (u64 i = 0; i < pixelCount; ++i) {
    const u8* p = job.pixels + i * 3;
    // Bytes 0x12, 0x34, 0x56 become 0x00123456; the top byte stays zero.
    out[i] = (static_cast<u32>(p[0]) << 16) + (static_cast<u32>(p[1]) << 8) + p[2];
  }
  MemFree(job.pixels);
  image->width = job.width;
  image->height = job.height;
  image->pixelMode = PixelMode32;
  image->pixels = out;
  return 1;
}

i32 EncodeJpegImage(const ImageRecord* image, i32 quality, u8** bytes, u32* size) {
  *bytes = nullptr;
  *size = 0;
  if (image->pixelMode != PixelMode32 || image->pixels == nullptr || image->width < 1 || image->height < 1) return 0;
  const u64 pixelCount = static_cast<u64>(image->width) * static_cast<u64>(image->height);
  JpegJob job = {};
  job.width = image->width;
  job.height = image->height;
  job.quality = quality;
  job.pixels = static_cast<u8*>(MemAlloc(pixelCount * 3));
  if (job.pixels == nullptr) return 0;
  const u32* in = static_cast<const u32*>(image->pixels);
  for (u64 i = 0; i < pixelCount; ++i) {
    job.pixels[i * 3 + 0] = static_cast<u8>(in[i] >> 16);
    job.pixels[i * 3 + 1] = static_cast<u8>(in[i] >> 8);
    job.pixels[i * 3 + 2] = static_cast<u8>(in[i]);
  }
  const i32 ok = SaveJpeg(&job);
  MemFree(job.pixels);
  // On success the caller owns the destination buffer; on failure the outputs stay null and zero.
  if (!ok) return 0;
  *bytes = job.destination;
  *size = job.destinationSize;
  return 1;
}

i32 SaveJpegImage(const char* path, const ImageRecord* image, i32 quality) {
  u8* bytes = nullptr;
  u32 size = 0;
  if (!EncodeJpegImage(image, quality, &bytes, &size)) return 0;
  const i32 ok = WriteDiskFile(path, bytes, size);
  MemFree(bytes);
  return ok;
}

void WriteScreenPixel(const ScreenFormat* screen, u8* pixel, i32 x, i32 y, u32 r, u32 g, u32 b) {
  r = r > 255 ? 255 : r;
  g = g > 255 ? 255 : g;
  b = b > 255 ? 255 : b;
  switch (screen->pixelMode) {
    case PixelMode32: {
      const u32 v = (r << 16) | (g << 8) | b;
      std::memcpy(pixel, &v, 4);
      break;
    }
    case PixelMode24:
      pixel[0] = static_cast<u8>(b);
      pixel[1] = static_cast<u8>(g);
      pixel[2] = static_cast<u8>(r);
      break;
    case PixelMode555:
    case PixelMode565: {
      const u32 noise = static_cast<u32>(ScreenDitherNoise(x, y));
      const u32 vr = DitherChannel(r, screen->redBits, screen->redLoss, noise);
      const u32 vg = DitherChannel(g, screen->greenBits, screen->greenLoss, noise);
      const u32 vb = DitherChannel(b, screen->blueBits, screen->blueLoss, noise);
      const u16 v = static_cast<u16>(((vr << screen->redShift) & screen->redMask) +
                                     ((vg << screen->greenShift) & screen->greenMask) +
                                     ((vb << screen->blueShift) & screen->blueMask));
      std::memcpy(pixel, &v, 2);
      break;
    }
    default:
      // Five bits per channel form the index: (255, 128, 8) gives (31 << 10) | (16 << 5) | 1 =
      // 32257. Without a table the pixel becomes 0.
      pixel[0] = InverseColourTable != nullptr ? InverseColourTable[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)] : 0;
      break;
  }
}

i32 ConvertImageToScreenFormat(ImageRecord* image, const ScreenFormat* screen) {
  if (image->pixelMode != PixelMode32 || image->pixels == nullptr || image->width < 1 || image->height < 1) return 0;
  if (screen->width < 1 || screen->height < 1) return 0;
  const u32 bytesPerPixel = BytesPerPixelOfMode(screen->pixelMode);
  if (bytesPerPixel == 0) return 0;
  if (screen->pixelMode == PixelMode8 && InverseColourTable == nullptr) return 0;
  const i64 srcW = image->width;
  const i64 srcH = image->height;
  const i64 dstW = screen->width;
  const i64 dstH = screen->height;
  // Source pixels per screen pixel, taken from the width and used on both axes. At 800x600 it is
  // 1.28, so the last column 799 samples 1022.72 and the last row 599 samples 766.72, both inside
  // 1024x768.
  const f64 t = 1024.0 / static_cast<f64>(screen->width);
  // The source must hold every pixel the conversion samples.
  if (screen->scaled) {
    // Tests the last column and row with the same arithmetic as the loop. A scaled 1280x1024
    // screen has t = 0.8 and its last row falls at 818, beyond 768 rows, so the picture is
    // refused.
    if (static_cast<i64>(static_cast<f64>(dstW - 1) * t) >= srcW ||
        static_cast<i64>(static_cast<f64>(dstH - 1) * t) >= srcH) {
      return 0;
    }
  } else {
    if (srcW < dstW || srcH < dstH) return 0;
    if (screen->pixelMode == PixelMode32) return 1;
  }
  u8* out = static_cast<u8*>(MemAlloc(static_cast<u64>(dstW) * static_cast<u64>(dstH) * bytesPerPixel));
  if (out == nullptr) return 0;
  const u32* src = static_cast<const u32*>(image->pixels);
  u8* dst = out;
  for (i64 y = 0; y < dstH; ++y) {
    if (!screen->scaled) {
      const u32* row = src + y * srcW;
      for (i64 x = 0; x < dstW; ++x, dst += bytesPerPixel) {
        const u32 p = row[x];
        WriteScreenPixel(screen, dst, static_cast<i32>(x), static_cast<i32>(y), (p >> 16) & 0xFF, (p >> 8) & 0xFF,
                         p & 0xFF);
      }
      continue;
    }
    const f64 sy = static_cast<f64>(y) * t;
    const i64 y0 = static_cast<i64>(sy);
    const f64 fy = sy - static_cast<f64>(y0);
    // The last row has no neighbour below and blends with itself; the last column does likewise.
    const i64 y1 = y0 + 1 < srcH ? y0 + 1 : y0;
    const u32* row0 = src + y0 * srcW;
    const u32* row1 = src + y1 * srcW;
    for (i64 x = 0; x < dstW; ++x, dst += bytesPerPixel) {
      const f64 sx = static_cast<f64>(x) * t;
      const i64 x0 = static_cast<i64>(sx);
      const f64 fx = sx - static_cast<f64>(x0);
      const i64 x1 = x0 + 1 < srcW ? x0 + 1 : x0;
      const u32 a = row0[x0], b = row0[x1], c = row1[x0], d = row1[x1];
      // The four weights add up to 1. At t = 1.28, x = 1 and y = 0 give x0 = 1 and fx = 0.28, so
      // the left pixel counts 0.72 and the right one 0.28.
      const f64 wa = (1.0 - fx) * (1.0 - fy);
      const f64 wb = fx * (1.0 - fy);
      const f64 wc = (1.0 - fx) * fy;
      const f64 wd = fx * fy;
      u32 channel[3];
      for (int k = 0; k < 3; ++k) {
        const u32 shift = 16 - 8 * k;
        // The small addend keeps a sum that rounding left just under a whole number from losing a
        // full step when ClampByte truncates.
        channel[k] = ClampByte(wa * ((a >> shift) & 0xFF) + wb * ((b >> shift) & 0xFF) + wc * ((c >> shift) & 0xFF) +
                               wd * ((d >> shift) & 0xFF) + 0.000001);
      }
      WriteScreenPixel(screen, dst, static_cast<i32>(x), static_cast<i32>(y), channel[0], channel[1], channel[2]);
    }
  }
  // The loops read from the old pixels until here, so they are released only once the new picture
  // is complete.
  MemFree(image->pixels);
  image->pixels = out;
  image->width = static_cast<i32>(screen->width);
  image->height = static_cast<i32>(screen->height);
  image->pixelMode = screen->pixelMode;
  return 1;
}

void FreeImageRecord(ImageRecord* image) {
  MemFree(image->pixels);
  *image = {};
}
