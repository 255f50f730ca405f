/*
 * Checks JPEG encoding and decoding and the conversion of decoded pictures to the screen's pixel
 * formats, with libjpeg's own output as the reference. A computed picture is compressed, decoded
 * into a 32-bit record and converted in place. ReadPixel then fetches a raw screen pixel, and
 * PixelFits judges it against the bounds that SampleRange takes from the reference. The 8-bit mode
 * also depends on global inverse colour tables, so InstallCubePalette has to run before such a
 * conversion, and the fixture frees the tables after each test.
 */
#include "graphics/JpegPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "GraphicsFixtures.h"
#include "core/Memory.h"
#include "graphics/DisplayDevice.h"
#include "graphics/Palette.h"

namespace {
// A smooth picture with some structure, as R, G, B samples.
std::vector<u8> TestPictureRgb(i32 width, i32 height) {
  std::vector<u8> rgb(static_cast<u64>(width) * height * 3);
  for (i32 y = 0; y < height; ++y) {
    for (i32 x = 0; x < width; ++x) {
      u8* p = &rgb[(static_cast<u64>(y) * width + x) * 3];
      // The divisors keep a 1024x768 picture within a byte without wrapping: 1023 / 4 and 767 / 3
      // are both 255, and (1023 + 767) / 7 is 255 too. Neighbouring samples thus differ by at most
      // one step, which keeps the ranges of SampleRange narrow.
      p[0] = static_cast<u8>(x / 4);
      p[1] = static_cast<u8>(y / 3);
      p[2] = static_cast<u8>(((x + y) / 7) & 0xFF);
    }
  }
  return rgb;
}

// A palette of a 6x6x6 colour cube in entries 10..225 and greys above, and its tables.
void InstallCubePalette() {
  u8 palette[PaletteBytes] = {};
  for (u32 i = 0; i < 216; ++i) {
    // The entry number is 10 + 36r + 6g + b with each digit 0 to 5, and 51 stretches a digit to
    // 0..255. For i = 215 all three digits are 5, so entry 225 is white.
    palette[(10 + i) * 3 + 0] = static_cast<u8>((i / 36) * 51);
    palette[(10 + i) * 3 + 1] = static_cast<u8>(((i / 6) % 6) * 51);
    palette[(10 + i) * 3 + 2] = static_cast<u8>((i % 6) * 51);
  }
  for (u32 i = 226; i <= 245; ++i) {
    // Twenty greys in steps of 13, from 0 at entry 226 to 247 at entry 245.
    const u8 v = static_cast<u8>((i - 226) * 13);
    palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = v;
  }
  std::memcpy(GamePalette, palette, PaletteBytes);
  // A failed ASSERT here leaves this helper but not the calling test, which carries on with its
  // next statement.
  ASSERT_EQ(AllocInverseColourTables(), 1);
  BuildInverseColourTable(GamePalette, SavedInverseColourTable);
  // The table is built into the saved copy, while PixelFits looks colours up in
  // InverseColourTable, so the restore has to follow the build.
  ASSERT_EQ(RestoreInverseColourTable(), 1);
}

// Inclusive bounds for each channel, in the order R, G, B.
struct Range {
  u32 lo[3], hi[3];
};

// The channel range of the up to four source pixels that screen pixel (x, y) blends.
Range SampleRange(const u8* rgb, i32 srcW, i32 srcH, const ScreenFormat& s, i32 x, i32 y) {
  // Starts inverted, lowest at 255 and highest at 0, so the first sample sets both bounds.
  Range r = {{255, 255, 255}, {0, 0, 0}};
  // One factor serves both axes, which relies on the screen having the 4:3 shape of 1024x768: for
  // 640x480 both 1024 / 640 and 768 / 480 are 1.6.
  const f64 t = 1024.0 / s.width;
  const i32 x0 = s.scaled ? static_cast<i32>(x * t) : x;
  const i32 y0 = s.scaled ? static_cast<i32>(y * t) : y;
  // The second sample is the right-hand neighbour, clamped to the last column so the read stays
  // inside the picture. Screen column 639 at 640 wide maps to 1022.4, giving columns 1022 and
  // 1023. Unscaled, both samples coincide and the range shrinks to one pixel.
  const i32 x1 = s.scaled ? std::min(x0 + 1, srcW - 1) : x0;
  const i32 y1 = s.scaled ? std::min(y0 + 1, srcH - 1) : y0;
  for (i32 sy : {y0, y1}) {
    for (i32 sx : {x0, x1}) {
      const u8* p = rgb + (static_cast<u64>(sy) * srcW + sx) * 3;
      for (int c = 0; c < 3; ++c) {
        r.lo[c] = std::min<u32>(r.lo[c], p[c]);
        r.hi[c] = std::max<u32>(r.hi[c], p[c]);
      }
    }
  }
  return r;
}

// Assembles the pixel byte by byte, lowest byte first, so the result lines up with the masks of
// the screen format and the pointer needs no alignment, as with 3-byte pixels.
u32 ReadPixel(const ScreenFormat& s, const u8* p) {
  switch (s.bytesPerPixel) {
    case 1: return p[0];
    case 2: return static_cast<u32>(p[0] | (p[1] << 8));
    case 3: return static_cast<u32>(p[0] | (p[1] << 8) | (p[2] << 16));
    default: return static_cast<u32>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24));
  }
}

// Whether a converted pixel shows a colour of the sampled range, allowing for the one step
// of dithering of the reduced modes and for the table lookup of the 8-bit mode.
bool PixelFits(const ScreenFormat& s, u32 v, const Range& r) {
  if (s.pixelMode == PixelMode8) {
    // The table is indexed by 5 bits per channel, so the bounds drop their low 3 bits and each
    // cell in the resulting box is tried. A channel range of 100 to 103 covers just cell 12, while
    // 100 to 104 covers 12 and 13.
    for (u32 rr = r.lo[0] >> 3; rr <= r.hi[0] >> 3; ++rr)
      for (u32 gg = r.lo[1] >> 3; gg <= r.hi[1] >> 3; ++gg)
        for (u32 bb = r.lo[2] >> 3; bb <= r.hi[2] >> 3; ++bb)
          if (InverseColourTable[(rr << 10) | (gg << 5) | bb] == v) return true;
    return false;
  }
  const u32 masks[3] = {s.redMask, s.greenMask, s.blueMask};
  const u32 shifts[3] = {s.redShift, s.greenShift, s.blueShift};
  const u32 losses[3] = {s.redLoss, s.greenLoss, s.blueLoss};
  const u32 bits[3] = {s.redBits, s.greenBits, s.blueBits};
  for (int c = 0; c < 3; ++c) {
    const u32 channel = (v & masks[c]) >> shifts[c];
    const u32 top = (1u << bits[c]) - 1;
    const u32 lo = r.lo[c] >> losses[c];
    // Dithering may lift a reduced channel by one level, but not above its maximum. With 3 bits
    // lost, a range of 16 to 23 allows levels 2 and 3, and 250 allows 31 but not 32. A channel
    // that loses no bits gets no such allowance.
    const u32 hi = std::min(top, (r.hi[c] >> losses[c]) + (losses[c] ? 1u : 0u));
    if (channel < lo || channel > hi) return false;
  }
  return true;
}

class JpegPictures : public ::testing::Test {
 protected:
  // Also runs after tests that allocated no tables and after a failed ASSERT. Freeing here keeps
  // the tables of one test from reaching the next, which the missing-table case of the refusal
  // test depends on.
  void TearDown() override { FreeInverseColourTables(); }
};
}  // namespace

TEST_F(JpegPictures, DecodesAs32BitAndConvertsToEveryMode) {
  const std::vector<u8> source = TestPictureRgb(1024, 768);
  ImageRecord original = AllocPicture(1024, 768);
  for (u64 i = 0; i < 1024 * 768; ++i) {
    static_cast<u32*>(original.pixels)[i] =
        (static_cast<u32>(source[i * 3]) << 16) | (source[i * 3 + 1] << 8) | source[i * 3 + 2];
  }
  u8* jpeg = nullptr;
  u32 jpegSize = 0;
  ASSERT_EQ(EncodeJpegImage(&original, 90, &jpeg, &jpegSize), 1);
  FreeImageRecord(&original);
  // The encoder hands over a buffer that the caller must release with MemFree. Copying it first
  // lets the bytes serve all the decodes below.
  const std::vector<u8> bytes(jpeg, jpeg + jpegSize);
  MemFree(jpeg);

  i32 refW = 0, refH = 0;
  // Later comparisons use this decompressed picture and not the source, so the loss from
  // compression does not count as an error.
  const std::vector<u8> reference = DecompressWithLibjpeg(bytes, &refW, &refH);
  ASSERT_EQ(refW, 1024);
  ASSERT_EQ(refH, 768);

  InstallCubePalette();
  for (u32 res = 0; res < ResolutionCount; ++res) {
    for (u32 mode = 0; mode < PixelModeCount; ++mode) {
      SCOPED_TRACE(testing::Message() << ResolutionWidths[res] << " x " << mode);
      const ScreenFormat screen = MakeScreen(ResolutionWidths[res], ResolutionHeights[res], mode);
      ImageRecord image = {};
      // Decoded afresh for each combination because the conversion changes the record in place.
      ASSERT_EQ(DecodeJpegImage(&image, bytes.data(), static_cast<u32>(bytes.size())), 1);
      ASSERT_EQ(image.pixelMode, static_cast<u32>(PixelMode32));
      const void* decoded = image.pixels;
      ASSERT_EQ(ConvertImageToScreenFormat(&image, &screen), 1);
      ASSERT_EQ(image.width, static_cast<i32>(screen.width));
      ASSERT_EQ(image.height, static_cast<i32>(screen.height));
      ASSERT_EQ(image.pixelMode, mode);
      const u8* out = static_cast<const u8*>(image.pixels);
      if (!screen.scaled && mode == PixelMode32) {
        // Used as decoded, and exactly what libjpeg's own decompressor gives.
        EXPECT_EQ(image.pixels, decoded);
        const u32* p = static_cast<const u32*>(image.pixels);
        // Differences are counted and checked once, so a broken picture gives one failure and not
        // hundreds of thousands.
        u64 differing = 0;
        for (u64 i = 0; i < 1024 * 768; ++i) {
          const u32 want = (static_cast<u32>(reference[i * 3]) << 16) | (reference[i * 3 + 1] << 8) | reference[i * 3 + 2];
          differing += p[i] != want;
        }
        EXPECT_EQ(differing, 0u);
      }
      u64 misfits = 0;
      for (i32 y = 0; y < image.height; ++y) {
        for (i32 x = 0; x < image.width; ++x) {
          // Rows follow each other without padding, so the offset comes from the picture width
          // alone.
          const u32 v = ReadPixel(screen, out + (static_cast<u64>(y) * image.width + x) * screen.bytesPerPixel);
          if (!PixelFits(screen, v, SampleRange(reference.data(), 1024, 768, screen, x, y))) ++misfits;
        }
      }
      EXPECT_EQ(misfits, 0u);
      FreeImageRecord(&image);
    }
  }
}

TEST_F(JpegPictures, RefusesPicturesItCannotShow) {
  const std::vector<u8> rgb = TestPictureRgb(1024, 768);
  const std::vector<u8> good = CompressWithLibjpeg(rgb, 1024, 768, 3, 75);
  std::vector<u8> grey(1024 * 768), cmyk(1024 * 768 * 4, 100);
  // The grey picture is the red channel of the colour one, one byte per pixel.
  for (u64 i = 0; i < grey.size(); ++i) grey[i] = rgb[i * 3];
  const std::vector<u8> narrow = CompressWithLibjpeg(TestPictureRgb(1023, 768), 1023, 768, 3, 75);
  const std::vector<u8> short_ = CompressWithLibjpeg(TestPictureRgb(1024, 767), 1024, 767, 3, 75);
  const std::vector<u8> small = CompressWithLibjpeg(TestPictureRgb(640, 480), 640, 480, 3, 75);

  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  // The damaged files are cut from a good one; dropping the last 2 bytes removes just the
  // end-of-image marker. The sizes 1023 and 767 miss the required 1024x768 by a single column or
  // row.
  const Case cases[] = {
      {"cut in the middle", std::vector<u8>(good.begin(), good.begin() + good.size() / 2)},
      {"end marker missing", std::vector<u8>(good.begin(), good.end() - 2)},
      {"header only", std::vector<u8>(good.begin(), good.begin() + 600)},
      {"four components", CompressWithLibjpeg(cmyk, 1024, 768, 4, 75)},
      {"one component", CompressWithLibjpeg(grey, 1024, 768, 1, 75)},
      {"1023 wide", narrow},
      {"767 high", short_},
      {"640 x 480", small},
      {"not a JPEG", std::vector<u8>(5000, 0x42)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    // Nonzero values go in so that the zeros expected below prove that a refusal clears the
    // record.
    ImageRecord image = {7, 7, 7, nullptr};
    EXPECT_EQ(DecodeJpegImage(&image, c.bytes.data(), static_cast<u32>(c.bytes.size())), 0) << c.name;
    EXPECT_EQ(image.pixels, nullptr) << c.name;
    EXPECT_EQ(image.width, 0) << c.name;
    EXPECT_EQ(image.pixelMode, 0u) << c.name;
  }
  ImageRecord image = {};
  // The uncut file must decode, which shows that the cut versions were refused for what they lack.
  EXPECT_EQ(DecodeJpegImage(&image, good.data(), static_cast<u32>(good.size())), 1);
  FreeImageRecord(&image);
}

TEST_F(JpegPictures, JobReadsInfoAndDecodesOnlyTheSizeItReported) {
  const std::vector<u8> rgb = TestPictureRgb(40, 24);
  const std::vector<u8> jpeg = CompressWithLibjpeg(rgb, 40, 24, 3, 90);
  JpegJob job = {};
  job.source = jpeg.data();
  job.sourceSize = static_cast<u32>(jpeg.size());
  // Fills in the size and component count, which must be known before the caller can allocate the
  // pixel buffer.
  ASSERT_EQ(ReadJpegInfo(&job), 1);
  EXPECT_EQ(job.width, 40);
  EXPECT_EQ(job.height, 24);
  EXPECT_EQ(job.components, 3);
  EXPECT_EQ(job.failed, 0);

  // The picture takes 40 * 24 * 3 = 2880 bytes. The 16 extra bytes and the 0xEE fill reveal writes
  // past the end, or writes made by a refused decode.
  std::vector<u8> pixels(40 * 24 * 3 + 16, 0xEE);
  job.pixels = pixels.data();
  job.width = 39;  // a buffer sized for another picture is never written
  EXPECT_EQ(DecodeJpeg(&job), 0);
  EXPECT_EQ(job.failed, 1);
  EXPECT_EQ(pixels[0], 0xEE);
  // The same job can be used again once its size is right, and success must reset the failed flag.
  job.width = 40;
  ASSERT_EQ(DecodeJpeg(&job), 1);
  EXPECT_EQ(job.failed, 0);
  i32 w = 0, h = 0;
  const std::vector<u8> reference = DecompressWithLibjpeg(jpeg, &w, &h);
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), pixels.begin()));
  EXPECT_EQ(pixels[40 * 24 * 3], 0xEE);  // nothing past the picture
}

TEST_F(JpegPictures, WriterRoundTripsThroughTheDecoder) {
  ImageRecord original = MakePicture(1024, 768, [](i32 x, i32 y) {
    return (static_cast<u32>(x / 4) << 16) | (static_cast<u32>(y / 3) << 8) | static_cast<u32>((x + y) / 8);
  });
  u8* jpeg = nullptr;
  u32 size = 0;
  ASSERT_EQ(EncodeJpegImage(&original, 100, &jpeg, &size), 1);
  ImageRecord decoded = {};
  ASSERT_EQ(DecodeJpegImage(&decoded, jpeg, size), 1);
  // Released before the comparison, so the decoded record has to own its pixels and not point into
  // the JPEG data.
  MemFree(jpeg);
  u64 totalError = 0;
  u32 worst = 0;
  const u32* a = static_cast<const u32*>(original.pixels);
  const u32* b = static_cast<const u32*>(decoded.pixels);
  for (u64 i = 0; i < 1024 * 768; ++i) {
    // Compares the three colour bytes and leaves out the top byte, which carries no colour.
    for (u32 shift : {16u, 8u, 0u}) {
      const i32 d = static_cast<i32>((a[i] >> shift) & 0xFF) - static_cast<i32>((b[i] >> shift) & 0xFF);
      const u32 e = static_cast<u32>(d < 0 ? -d : d);
      totalError += e;
      worst = std::max(worst, e);
    }
  }
  // Quality 100 still rounds, so the limits are an average error below one level per sample and no
  // single error above 8.
  EXPECT_LT(static_cast<f64>(totalError) / (1024.0 * 768 * 3), 1.0);
  EXPECT_LE(worst, 8u);
  FreeImageRecord(&original);
  FreeImageRecord(&decoded);

  ImageRecord notMode4 = {4, 4, PixelMode565, nullptr};
  EXPECT_EQ(EncodeJpegImage(&notMode4, 90, &jpeg, &size), 0);
}

TEST_F(JpegPictures, ScaledConversionSamplesTheDesignSpace) {
  // Columns 1022 and 1023 are black and red; every column before them blue. Rows likewise:
  // rows 766 and 767 black and green.
  ImageRecord image = MakePicture(1024, 768, [](i32 x, i32 y) -> u32 {
    u32 c = x < 1022 ? 0x0000FFu : (x == 1022 ? 0x000000u : 0xFA0000u);
    // Green is ORed over the column colour, so row 766 keeps that colour unchanged and row 767 at
    // column 0 is 0x00FAFF. The value 0xFA is 250, and 0.4 of it is 100, the 0x64 expected below.
    if (y >= 766) c |= y == 766 ? 0u : 0x00FA00u;
    return c;
  });
  const ScreenFormat screen = MakeScreen(640, 480, PixelMode32);
  ASSERT_EQ(ConvertImageToScreenFormat(&image, &screen), 1);
  const u32* p = static_cast<const u32*>(image.pixels);
  // Column 639 samples 1022.4: 0.6 of column 1022 and 0.4 of column 1023.
  EXPECT_EQ(p[639], 0x640000u);
  // Column 638 samples 1020.8, all blue.
  EXPECT_EQ(p[638], 0x0000FFu);
  // Row 479 samples 766.4: at column 0, 0.4 of row 767's green, over blue in both rows.
  EXPECT_EQ(p[479 * 640], 0x0064FFu);
  EXPECT_EQ(p[478 * 640], 0x0000FFu);  // row 764.8
  FreeImageRecord(&image);
}

TEST_F(JpegPictures, DitherAndByteOrderOfTheReducedModes) {
  struct Case {
    const char* name;
    u32 mode;
    u32 colour;  // at screen (0, 0), where the noise is 1030
    u32 want;
  };
  // Colour 0x0F is one 5-bit level plus 7, and 7 against noise 6 lifts it to level 2. For white,
  // the same rounding would turn 31 into 32 and spill into the neighbouring channel, hence the
  // capped cases.
  const Case cases[] = {
      // 555: noise low bits 6; red 15 (low 7) rounds up, green 13 (low 5) does not.
      {"555 dither", PixelMode555, 0x0F0D0F, (2u << 10) | (1u << 5) | 2u},
      // 565: green keeps 6 bits, noise low bits 2 against 13's low bits 1: no rounding.
      {"565 dither", PixelMode565, 0x0F0D0F, (2u << 11) | (3u << 5) | 2u},
      {"555 rounding caps at 31", PixelMode555, 0xFFFFFF, 0x7FFFu},
      {"565 rounding caps at 63", PixelMode565, 0xFFFFFF, 0xFFFFu},
      {"24-bit is B, G, R in memory", PixelMode24, 0x123456, 0x123456u},
  };
  for (const Case& c : cases) {
    const u32 colour = c.colour;
    ImageRecord image = MakePicture(1024, 768, [colour](i32, i32) { return colour; });
    const ScreenFormat screen = MakeScreen(1024, 768, c.mode);
    ASSERT_EQ(ConvertImageToScreenFormat(&image, &screen), 1) << c.name;
    const u8* p = static_cast<const u8*>(image.pixels);
    EXPECT_EQ(ReadPixel(screen, p), c.want) << c.name;
    if (c.mode == PixelMode24) {
      // Checks the bytes directly, so the memory order is pinned without relying on how ReadPixel
      // joins them.
      EXPECT_EQ(p[0], 0x56);
      EXPECT_EQ(p[2], 0x12);
    }
    FreeImageRecord(&image);
  }
}

TEST_F(JpegPictures, DitherIsFixedToTheScreenAndUnbiased) {
  for (u32 mode : {PixelMode555, PixelMode565}) {
    SCOPED_TRACE(mode);
    const ScreenFormat screen = MakeScreen(1024, 768, mode);
    // Two different pictures sharing one colour in a band: the band dithers identically.
    ImageRecord a = MakePicture(1024, 768, [](i32 x, i32 y) { return y < 100 ? 0x64C832u : static_cast<u32>(x * y); });
    ImageRecord b = MakePicture(1024, 768, [](i32 x, i32 y) { return y < 100 ? 0x64C832u : static_cast<u32>(x + y); });
    ASSERT_EQ(ConvertImageToScreenFormat(&a, &screen), 1);
    ASSERT_EQ(ConvertImageToScreenFormat(&b, &screen), 1);
    // Covers the 100 shared rows at 2 bytes per pixel. The pictures differ below them and are
    // converted one after the other, so noise that depended on other pixels or on earlier
    // conversions would show up here.
    EXPECT_EQ(std::memcmp(a.pixels, b.pixels, 1024 * 100 * 2), 0);
    // Over the band the dithered channels average to the true colour.
    const u16* p = static_cast<const u16*>(a.pixels);
    f64 sum[3] = {};
    for (u32 i = 0; i < 1024 * 100; ++i) {
      // Shifting back by the lost bits returns a level to the 0..255 scale. Red 100 lies midway
      // between 96 and 104, so about half the pixels must round up; blue 50 lies a quarter of the
      // way from 48 to 56.
      sum[0] += ((p[i] & screen.redMask) >> screen.redShift) << screen.redLoss;
      sum[1] += ((p[i] & screen.greenMask) >> screen.greenShift) << screen.greenLoss;
      sum[2] += ((p[i] & screen.blueMask) >> screen.blueShift) << screen.blueLoss;
    }
    EXPECT_NEAR(sum[0] / (1024 * 100), 0x64, 0.25);
    EXPECT_NEAR(sum[1] / (1024 * 100), 0xC8, 0.25);
    EXPECT_NEAR(sum[2] / (1024 * 100), 0x32, 0.25);
    FreeImageRecord(&a);
    FreeImageRecord(&b);
  }
}

TEST_F(JpegPictures, ConversionRefusesWhatItCannotConvert) {
  const ScreenFormat s640 = MakeScreen(640, 480, PixelMode32);
  const ScreenFormat s1024 = MakeScreen(1024, 768, PixelMode555);
  const ScreenFormat s8 = MakeScreen(800, 600, PixelMode8);
  struct Case {
    const char* name;
    i32 width, height;
    u32 mode;
    const ScreenFormat* screen;
  };
  // At 640x480 the last column starts at source column 1022 and the last row at source row 766,
  // each just past the end of the pictures 1022 wide and 766 high. The 8-bit case works because
  // this test installs no palette.
  const Case cases[] = {
      {"too narrow to sample at 640", 1022, 768, PixelMode32, &s640},
      {"too low to sample at 640", 1024, 766, PixelMode32, &s640},
      {"smaller than the unscaled screen", 1024, 767, PixelMode32, &s1024},
      {"not a 32-bit record", 1024, 768, PixelMode565, &s640},
      {"8-bit without an inverse table", 1024, 768, PixelMode32, &s8},
  };
  for (const Case& c : cases) {
    ImageRecord image = AllocPicture(c.width, c.height);
    image.pixelMode = c.mode;
    const ImageRecord before = image;
    EXPECT_EQ(ConvertImageToScreenFormat(&image, c.screen), 0) << c.name;
    // A refusal must leave the whole record as it was, including the pixel pointer, because the
    // caller still owns the buffer and frees it next.
    EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0) << c.name;
    FreeImageRecord(&image);
  }
  ImageRecord empty = {};
  EXPECT_EQ(ConvertImageToScreenFormat(&empty, &s640), 0);
}
