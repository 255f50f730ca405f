/*
 * Checks the SCREEN picture format, the IMMASK mask format and the rescaling of 8-bit images, all
 * in memory. Round trips encode known pixels and parse them back; refusal tests start from valid
 * bytes, spoil one property and expect 0 with an emptied output. SCREEN cases patch the encoder's
 * own output through PutU32, while IMMASK cases build the header by hand, so it can disagree with
 * the data behind it. Pixels handed out by a successful parse are released by the test that asked
 * for them.
 */
#include "graphics/ScreenImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GraphicsFixtures.h"
#include "core/Memory.h"
#include "graphics/Palette.h"

namespace {
// Pixel i holds the low byte of i * 7 + 3, which the round-trip test recomputes instead of keeping
// a copy. As 7 is odd, 256 consecutive pixels all differ, so a shifted row shows up. The encoder's
// buffer is copied, then released with MemFree.
std::vector<u8> EncodedScreen(u32 width, u32 height, const u8* palette) {
  ScreenPicture picture = {};
  EXPECT_EQ(AllocScreenPicture(&picture, width, height), 1);
  for (u32 i = 0; i < picture.size; ++i) picture.pixels[i] = static_cast<u8>(i * 7 + 3);
  u8* bytes = nullptr;
  u32 size = 0;
  EXPECT_EQ(EncodeScreenFile(&picture, palette, &bytes, &size), 1);
  std::vector<u8> out(bytes, bytes + size);
  MemFree(bytes);
  FreeScreenPicture(&picture);
  return out;
}

// Writes the value low byte first, so 0x01020304 is stored as 04 03 02 01. A wrong offset throws
// from at() instead of writing past the vector.
void PutU32(std::vector<u8>& b, u32 at, u32 v) {
  for (u32 i = 0; i < 4; ++i) b.at(at + i) = static_cast<u8>(v >> (8 * i));
}
}  // namespace

TEST(ScreenFile, RoundTripsPixelsAndPalette) {
  u8 palette[PaletteBytes];
  for (u32 i = 0; i < PaletteBytes; ++i) palette[i] = static_cast<u8>(255 - i);
  const std::vector<u8> file = EncodedScreen(37, 5, palette);
  ASSERT_EQ(file.size(), ScreenFileHeaderSize + PaletteBytes + 37 * 5);
  // The magic starts at byte 1, and the seventh compared byte is its NUL.
  EXPECT_EQ(std::memcmp(&file[1], "SCREEN", 7), 0);

  u8 readPalette[PaletteBytes] = {};
  ScreenPicture picture = {};
  ASSERT_EQ(ParseScreenFile(file.data(), file.size(), readPalette, &picture), 1);
  EXPECT_EQ(picture.width, 37u);
  EXPECT_EQ(picture.height, 5u);
  EXPECT_EQ(picture.size, 185u);
  for (u32 i = 0; i < picture.size; ++i) ASSERT_EQ(picture.pixels[i], static_cast<u8>(i * 7 + 3)) << i;
  EXPECT_EQ(std::memcmp(readPalette, palette, PaletteBytes), 0);
  FreeScreenPicture(&picture);
  EXPECT_EQ(picture.pixels, nullptr);
}

TEST(ScreenFile, RefusesBadHeadersAndSizes) {
  const std::vector<u8> good = EncodedScreen(16, 4, nullptr);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    bool withPalette;
  };
  std::vector<Case> cases;
  auto edit = [&](const char* name, auto change, bool withPalette = false) {
    std::vector<u8> b = good;
    change(b);
    cases.push_back({name, b, withPalette});
  };
  edit("pixel size one more than width x height", [](std::vector<u8>& b) { PutU32(b, 32, 16 * 4 + 1); });
  // Moves bytes 1 to 7 down by one, so the whole magic, NUL included, now begins at byte 0.
  edit("magic at byte 0 instead of 1", [](std::vector<u8>& b) {
    for (u32 i = 0; i < 7; ++i) b.at(i) = b.at(i + 1);
  });
  edit("magic without its NUL", [](std::vector<u8>& b) { b.at(7) = 'S'; });
  // The picture has 16 x 4 = 64 pixels; starting them 63 bytes before the end makes the last one
  // fall one byte outside.
  edit("pixels run past the end", [](std::vector<u8>& b) { PutU32(b, 28, static_cast<u32>(b.size()) - 63); });
  // In 32 bits this offset plus 64 wraps to 0x30, which lies inside the file, so a bounds check
  // that adds the two without widening would accept it.
  edit("pixel offset far beyond the file", [](std::vector<u8>& b) { PutU32(b, 28, 0xFFFFFFF0u); });
  edit("empty picture", [](std::vector<u8>& b) {
    b.at(16) = b.at(17) = 0;
    // The pixel size is cleared as well, so it agrees with the empty picture and cannot be the
    // cause of the refusal.
    PutU32(b, 32, 0);
  });
  edit("palette beyond the file, palette asked for", [](std::vector<u8>& b) { PutU32(b, 20, 0xFFFFFF00u); }, true);
  cases.push_back({"short header", std::vector<u8>(good.begin(), good.begin() + 67), false});
  cases.push_back({"pixels cut short", std::vector<u8>(good.begin(), good.end() - 1), false});
  for (const Case& c : cases) {
    u8 palette[PaletteBytes];
    // Starts with non-zero dimensions, so the checks below prove that a refused parse clears the
    // output and does not merely leave it alone.
    ScreenPicture picture = {5, 5, 25, nullptr};
    EXPECT_EQ(ParseScreenFile(c.bytes.data(), c.bytes.size(), c.withPalette ? palette : nullptr, &picture), 0)
        << c.name;
    EXPECT_EQ(picture.pixels, nullptr) << c.name;
    EXPECT_EQ(picture.width, 0u) << c.name;
  }
}

TEST(ScreenFile, PaletteOffsetIsReadOnlyWhenAPaletteIsAskedFor) {
  std::vector<u8> file = EncodedScreen(8, 8, nullptr);
  // The same offset is refused above when a palette is requested; here the null palette pointer
  // makes it irrelevant.
  PutU32(file, 20, 0xFFFFFF00u);
  ScreenPicture picture = {};
  EXPECT_EQ(ParseScreenFile(file.data(), file.size(), nullptr, &picture), 1);
  EXPECT_EQ(picture.size, 64u);
  FreeScreenPicture(&picture);
}

TEST(Image8, RescaleToTheScreenScale) {
  const ScreenFormat s640 = MakeScreen(640, 480, PixelMode8);
  Image8 mask = {1024, 768, static_cast<u8*>(MemAlloc(1024 * 768))};
  for (u32 y = 0; y < 768; ++y) {
    // Each pixel records its own position modulo 16, x in the low four bits and y in the high
    // four, so a probe can tell which source pixel was taken: (1022, 766) holds 0xEE.
    for (u32 x = 0; x < 1024; ++x) mask.pixels[y * 1024 + x] = static_cast<u8>((x & 0xF) | ((y & 0xF) << 4));
  }
  ASSERT_EQ(RescaleImage8(&mask, &s640), 1);
  EXPECT_EQ(mask.width, 640u);
  EXPECT_EQ(mask.height, 480u);
  // Pixel (x, y) is the source pixel (trunc(x / 0.625), trunc(y / 0.625)).
  struct Probe {
    u32 x, y, sx, sy;
  };
  // The last probe is the far corner: 639 / 0.625 = 1022.4 and 479 / 0.625 = 766.4, both truncated
  // and still inside the source.
  for (const Probe& p : {Probe{0, 0, 0, 0}, Probe{1, 1, 1, 1}, Probe{2, 3, 3, 4}, Probe{639, 479, 1022, 766}}) {
    EXPECT_EQ(mask.pixels[p.y * 640 + p.x], static_cast<u8>((p.sx & 0xF) | ((p.sy & 0xF) << 4))) << p.x << "," << p.y;
  }
  FreeImage8(&mask);

  // 3 x 3 becomes 2 x 2: trunc(3 x 0.625 + 0.5) = 2.
  Image8 small = {3, 3, static_cast<u8*>(MemAlloc(9))};
  for (u8 i = 0; i < 9; ++i) small.pixels[i] = i;
  ASSERT_EQ(RescaleImage8(&small, &s640), 1);
  ASSERT_EQ(small.width, 2u);
  ASSERT_EQ(small.height, 2u);
  const u8 want[4] = {0, 1, 3, 4};  // source columns and rows 0 and trunc(1 / 0.625) = 1
  EXPECT_EQ(std::memcmp(small.pixels, want, 4), 0);

  // An unscaled screen leaves the image as it is; an empty image is refused.
  const ScreenFormat s1024 = MakeScreen(1024, 768, PixelMode8);
  u8* before = small.pixels;
  EXPECT_EQ(RescaleImage8(&small, &s1024), 1);
  // An unchanged pointer shows that the pixels were not reallocated.
  EXPECT_EQ(small.pixels, before);
  FreeImage8(&small);
  EXPECT_EQ(RescaleImage8(&small, &s640), 0);
}

#include "core/PackedBlock.h"

namespace {
// The data size is a parameter of its own, not taken from the data, and the dimensions are signed,
// so a case can state a false length or a negative height.
std::vector<u8> ImmaskBytes(u32 version, i32 width, i32 height, i32 dataSize, u32 packed, const std::vector<u8>& data) {
  std::vector<u8> b(ImmaskFileHeaderSize, 0);
  std::memcpy(b.data(), "IMMASK", 7);
  PutU32(b, 8, version);
  PutU32(b, 12, static_cast<u32>(width));
  PutU32(b, 16, static_cast<u32>(height));
  PutU32(b, 20, static_cast<u32>(dataSize));
  PutU32(b, 24, packed);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<u8> Packed(const std::vector<u8>& raw) {
  std::vector<u8> out(raw.size());
  const i32 n = PackBlock(raw.data(), static_cast<i32>(raw.size()), out.data());
  EXPECT_GT(n, 0);
  // A failed pack gives an empty vector; without the guard a negative count would turn into an
  // enormous size.
  out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return out;
}

// A mask with long runs, as masks have: packing pays.
std::vector<u8> RunMask(u32 width, u32 height) {
  // Row y is zero strictly between x = y and x = 3y and constant elsewhere: row 10 has zeros at 11
  // to 29 and the value 2 around them.
  std::vector<u8> m(static_cast<std::size_t>(width) * height);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) m[y * width + x] = (x > y && x < 3 * y) ? 0 : static_cast<u8>(1 + y % 3);
  return m;
}
}  // namespace

TEST(ImmaskFile, RoundTripsRawAndPacked) {
  const std::vector<u8> mask = RunMask(60, 40);
  std::vector<u8> noise(33 * 7);
  // Scatters the values so that they hold few repeats for the packer to use, which drives the
  // encoder to its raw fallback.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<u8>((i * 2654435761u) >> 13);
  struct Case {
    const char* name;
    const std::vector<u8>* pixels;
    u32 width, height, askPacked, storedPacked;
  };
  const Case cases[] = {
      {"raw", &mask, 60, 40, 0, 0},
      {"packed", &mask, 60, 40, 1, 1},
      {"packing does not pay: stored raw", &noise, 33, 7, 1, 0},
  };
  for (const Case& c : cases) {
    // The image borrows the vector's pixels, so it must not be given to FreeImage8.
    Image8 image = {c.width, c.height, const_cast<u8*>(c.pixels->data())};
    u8* bytes = nullptr;
    u32 size = 0;
    ASSERT_EQ(EncodeImmaskFile(&image, c.askPacked, &bytes, &size), 1) << c.name;
    const std::vector<u8> file(bytes, bytes + size);
    MemFree(bytes);
    // Byte 24 is the low byte of the packed flag, which tells how the data was really stored,
    // whatever was asked for.
    EXPECT_EQ(file[24], c.storedPacked) << c.name;
    if (c.storedPacked) {
      EXPECT_LT(file.size(), ImmaskFileHeaderSize + c.pixels->size()) << c.name;
    }
    Image8 read = {};
    ASSERT_EQ(ParseImmaskFile(&read, file.data(), file.size()), 1) << c.name;
    EXPECT_EQ(read.width, c.width) << c.name;
    EXPECT_EQ(read.height, c.height) << c.name;
    EXPECT_EQ(std::memcmp(read.pixels, c.pixels->data(), c.pixels->size()), 0) << c.name;
    FreeImage8(&read);
  }
}

TEST(ImmaskFile, RefusesBadHeadersAndBlocksOfTheWrongSize) {
  const std::vector<u8> mask = RunMask(60, 40);
  // These two pack without error and their headers give the true packed length, but they unpack to
  // 2399 and 2401 bytes instead of 60 x 40 = 2400. The refusal therefore has to come from
  // comparing the unpacked size with the mask.
  std::vector<u8> shorter = RunMask(60, 40);
  shorter.pop_back();
  std::vector<u8> longer = RunMask(60, 40);
  longer.push_back(9);
  const std::vector<u8> packed = Packed(mask);
  const i32 p = static_cast<i32>(packed.size());
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  const Case cases[] = {
      {"packed block one byte short", ImmaskBytes(1, 60, 40, static_cast<i32>(Packed(shorter).size()), 1, Packed(shorter))},
      {"packed block one byte long", ImmaskBytes(1, 60, 40, static_cast<i32>(Packed(longer).size()), 1, Packed(longer))},
      {"packed block cut short", ImmaskBytes(1, 60, 40, p - 1, 1, std::vector<u8>(packed.begin(), packed.end() - 1))},
      {"data size beyond the file", ImmaskBytes(1, 60, 40, p + 1, 1, packed)},
      {"raw data shorter than the mask", ImmaskBytes(1, 60, 40, 2399, 0, std::vector<u8>(2399, 1))},
      {"huge mask from a tiny block", ImmaskBytes(1, 0x7FFF, 0x7FFF, p, 1, packed)},
      {"version 2", ImmaskBytes(2, 60, 40, p, 1, packed)},
      {"packed 2", ImmaskBytes(1, 60, 40, p, 2, packed)},
      {"width 0", ImmaskBytes(1, 0, 40, 2400, 0, mask)},
      {"negative height", ImmaskBytes(1, 60, -40, 2400, 0, mask)},
      {"data size 0", ImmaskBytes(1, 60, 40, 0, 0, mask)},
      {"short header", std::vector<u8>(43, 0)},
  };
  for (const Case& c : cases) {
    Image8 read = {3, 3, nullptr};
    EXPECT_EQ(ParseImmaskFile(&read, c.bytes.data(), c.bytes.size()), 0) << c.name;
    EXPECT_EQ(read.pixels, nullptr) << c.name;
    EXPECT_EQ(read.width, 0u) << c.name;
  }
  std::vector<u8> badMagic = ImmaskBytes(1, 60, 40, 2400, 0, mask);
  // Byte 6 is the NUL that ends the magic.
  badMagic[6] = ' ';
  Image8 read = {};
  EXPECT_EQ(ParseImmaskFile(&read, badMagic.data(), badMagic.size()), 0);
  // Control case: the same builder and packed block with honest fields are accepted, so the
  // refusals above come from what each case changed.
  const std::vector<u8> good = ImmaskBytes(1, 60, 40, p, 1, packed);
  EXPECT_EQ(ParseImmaskFile(&read, good.data(), good.size()), 1);
  FreeImage8(&read);
}
