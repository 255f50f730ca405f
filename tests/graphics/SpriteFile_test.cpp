/*
 * Exercises sprite files end to end: parsing, writing, packing, frame-by-frame unpacking, palette
 * and inverse-table handling, scaling and the full load. The usual path builds frames from
 * FrameSpec values with MakeSprite, turns the object into bytes with Encode, parses them into a
 * second object and compares the pixels with the original specs. Damage tests patch those bytes at
 * fixed offsets before parsing. The loader is steered by global state such as the screen mode,
 * FileColourTables and the current palettes, so the fixture resets it around each test, and a test
 * must set its globals before the parse or load that reads them.
 */
#include "graphics/SpriteFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "SpriteFixtures.h"
#include "core/Memory.h"
#include "core/PackedBlock.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteInstance.h"

using namespace spritetest;

namespace {

// Stores v least significant byte first, the byte order of the file's fields. The buffer must
// already reach to at + 3, since nothing here grows it.
void PutU32(Bytes& b, std::size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}
// The top byte is widened to u32 before its shift; as a plain int, a value of 128 or more would be
// shifted into the sign bit.
u32 GetU32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

// Compares the object's whole memory, so a single pointer, count or reserved byte left behind
// makes it false.
bool IsZeroed(const SpriteObject& object) {
  SpriteObject zero = {};
  return std::memcmp(&object, &zero, sizeof zero) == 0;
}

// Frames of a small animation: a square moving over a flat background, one noise frame
// (stored raw by the packer) and one frame whose changes include the delta key itself.
std::vector<FrameSpec> AnimationFrames() {
  // The tests address these frames by number: 0 to 3 are the moving square, 4 is the noise, 5
  // holds the delta key and 6 follows it. Reordering them breaks the storedRaw checks on frames 1,
  // 4 and 5. All are 24 x 16, because delta packing refuses mixed sizes.
  std::vector<FrameSpec> frames;
  for (i32 i = 0; i < 4; ++i) frames.push_back(SquareFrame(24, 16, 40, static_cast<u8>(60 + i), i * 3, 2, 6));
  frames.push_back(NoiseFrame(24, 16, 7));
  FrameSpec withKey = SquareFrame(24, 16, 40, 90, 10, 4, 5);
  withKey.pixels[0] = SpriteDeltaKey;  // a changed pixel of the delta key's value
  frames.push_back(withKey);
  frames.push_back(SquareFrame(24, 16, 40, 91, 11, 4, 5));
  // Gives the records differing fields, so a mixed-up record shows: frame 3 has hotspot (3, -3),
  // which also tests negative values, and frame 2 alone has key 40, its background value.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i].hotspotX = static_cast<i32>(i);
    frames[i].hotspotY = -static_cast<i32>(i);
    frames[i].key = static_cast<u8>(i == 2 ? 40 : 0);
  }
  return frames;
}

// Supplies a source object to encode from and a loaded object to parse into, both starting zeroed.
// Tests also free them midway to reuse them, so TearDown may call FreeSprite on an object that is
// already empty; it is there for tests that stop early on a failed ASSERT.
class SpriteFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 1024 x 768 is the unscaled size and the 8-bit mode needs no screen colour table, so a test
    // that wants scaling or high colour has to set its own screen.
    SetScreen(1024, 768, PixelMode8);
    ResetSpriteLoaderState();
  }
  void TearDown() override {
    FreeSprite(&source_);
    FreeSprite(&loaded_);
    ResetSpriteLoaderState();
  }
  SpriteObject source_ = {};
  SpriteObject loaded_ = {};
};

TEST_F(SpriteFileTest, RoundTripEveryPackModeKeepsPixelsAndFields) {
  const std::vector<FrameSpec> frames = AnimationFrames();
  for (u32 mode : {0u, 1u, 2u}) {
    SCOPED_TRACE(mode);
    MakeSprite(&source_, frames);
    // The mode is mixed into the reserved field, so a value left over from the previous pass
    // cannot satisfy the check below.
    source_.reserved[0] = 0xCAFE0000u + mode;
    source_.frames[3].reservedBytes[5] = 77;
    const Bytes file = Encode(&source_, mode);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(ParseSpriteFile(&loaded_, file.data(), file.size()), 1);
    EXPECT_EQ(loaded_.packMode, mode);
    EXPECT_EQ(loaded_.frameCount, static_cast<i32>(frames.size()));
    // Parsing alone unpacks no frame into the cache; -1 stands for no cached frame.
    EXPECT_EQ(loaded_.cachedFrame, -1);
    EXPECT_EQ(loaded_.reserved[0], 0xCAFE0000u + mode);
    EXPECT_EQ(loaded_.frames[3].reservedBytes[5], 77);
    EXPECT_EQ(std::memcmp(loaded_.palette, source_.palette, SpritePaletteSize), 0);
    if (mode != 0) {
      // The noise frame does not pack and is kept raw; the square frames are packed.
      EXPECT_EQ(loaded_.frames[4].storedRaw, 1);
      EXPECT_EQ(loaded_.frames[1].storedRaw, 0);
      EXPECT_LT(loaded_.frames[1].storedSize, loaded_.frames[1].pixelCount);
    }
    if (mode == 2) {
      EXPECT_EQ(loaded_.frames[5].storedRaw, 1) << "a delta holding the delta key must be stored whole";
      // Storing frame 5 whole does not end the delta chain: frame 6 is again a delta with the
      // usual key.
      EXPECT_EQ(loaded_.frames[6].deltaKey, SpriteDeltaKey);
    }
    // Frame by frame on demand, in an order that replays forwards and backwards.
    for (i32 f : {0, 1, 2, 3, 6, 5, 4, 1, 6, 0}) {
      SCOPED_TRACE(f);
      // The order includes a forward jump over frames (3 to 6), single steps back (6 to 5) and a
      // return to the start (6 to 0), so a result that depends on the previously shown frame is
      // caught.
      ASSERT_EQ(PrepareSpriteFrame(&loaded_, f), 1);
      const SpriteFrame& lf = loaded_.frames[f];
      EXPECT_EQ(lf.width, frames[f].width);
      EXPECT_EQ(lf.hotspotX, frames[f].hotspotX);
      EXPECT_EQ(lf.hotspotY, frames[f].hotspotY);
      EXPECT_EQ(lf.keyIndex, frames[f].key);
      // The pixels are fetched right after preparing the same frame, as cachedFrame names just one
      // frame and the next preparation may replace the picture.
      EXPECT_EQ(std::memcmp(ReadableFramePixels(&loaded_, f), frames[f].pixels.data(), frames[f].pixels.size()), 0);
    }
    // And all at once.
    ASSERT_EQ(UnpackAllFrames(&loaded_), 1);
    // Once unpacked, the object counts as mode 0 and has no shared buffer, so the pixels can be
    // compared straight from the frame records.
    EXPECT_EQ(loaded_.packMode, 0u);
    EXPECT_EQ(loaded_.unpackBuffer, nullptr);
    for (std::size_t f = 0; f < frames.size(); ++f) {
      EXPECT_EQ(loaded_.frames[f].storedSize, loaded_.frames[f].pixelCount);
      EXPECT_EQ(std::memcmp(loaded_.frames[f].pixels, frames[f].pixels.data(), frames[f].pixels.size()), 0) << f;
    }
    FreeSprite(&source_);
    FreeSprite(&loaded_);
  }
}

// Packs the object in memory, without a file in between, then moves it from one packed mode to the
// other and back to raw. Losses in any of these steps would show in the final comparison.
TEST_F(SpriteFileTest, RepackThenUnpackRestoresEveryFrame) {
  const std::vector<FrameSpec> frames = AnimationFrames();
  for (u32 mode : {1u, 2u}) {
    MakeSprite(&source_, frames);
    ASSERT_EQ(RepackFrames(&source_, mode), 1);
    EXPECT_EQ(source_.packMode, mode);
    // Running from the last frame to the first is the hard direction for deltas, since the cached
    // picture is then later than the wanted one and cannot be carried forward.
    for (i32 f = static_cast<i32>(frames.size()) - 1; f >= 0; --f) {
      ASSERT_EQ(PrepareSpriteFrame(&source_, f), 1);
      EXPECT_EQ(std::memcmp(ReadableFramePixels(&source_, f), frames[f].pixels.data(), frames[f].pixels.size()), 0)
          << mode << " " << f;
    }
    // A packed object goes to the other packed mode through raw.
    ASSERT_EQ(RepackFrames(&source_, mode == 1 ? 2u : 1u), 1);
    ASSERT_EQ(UnpackAllFrames(&source_), 1);
    for (std::size_t f = 0; f < frames.size(); ++f) {
      EXPECT_EQ(std::memcmp(source_.frames[f].pixels, frames[f].pixels.data(), frames[f].pixels.size()), 0);
    }
    FreeSprite(&source_);
  }
}

TEST_F(SpriteFileTest, RepackToDeltaRefusesFramesOfDifferentSizes) {
  // One pixel of extra width is enough: a delta is taken pixel by pixel against the previous
  // frame, which needs equal sizes.
  MakeSprite(&source_, {SquareFrame(8, 8, 1, 2, 0, 0, 3), SquareFrame(9, 8, 1, 2, 0, 0, 3)});
  EXPECT_EQ(RepackFrames(&source_, 2), 0);
  // A refused repack must leave the object as it was. Frame 1 still starts with 2, the value of
  // the square placed at its top left corner.
  EXPECT_EQ(source_.packMode, 0u);
  EXPECT_EQ(source_.frames[1].pixels[0], 2);
  // The writer refuses it too, and a one-frame delta file.
  EXPECT_TRUE(Encode(&source_, 2).empty());
  FreeSprite(&source_);
  MakeSprite(&source_, {SquareFrame(8, 8, 1, 2, 0, 0, 3)});
  EXPECT_TRUE(Encode(&source_, 2).empty());
}

// The delta replay unpacks only the frames it needs: frames a replay must not touch are
// damaged (their data no longer unpacks), frames it must touch are checked by damaging them.
TEST_F(SpriteFileTest, DeltaReplayRunsForwardFromTheCachedFrame) {
  std::vector<FrameSpec> frames;
  // Value and position change with each frame, so a replay that stops early or skips a frame ends
  // in a different picture.
  for (i32 i = 0; i < 7; ++i) frames.push_back(SquareFrame(32, 32, 40, static_cast<u8>(50 + i), i * 2, i, 8));
  // One replay: prepare the cached frame, damage the listed frames, then ask for the target. A
  // damaged frame in a succeeding case proves it was not read; in a failing case it proves the
  // frame was needed.
  struct Case {
    const char* name;
    i32 cached;
    i32 target;
    std::vector<i32> damaged;
    bool succeeds;
  };
  const Case cases[] = {
      {"frame 5 after 2 replays 3 to 5 only", 2, 5, {0, 1, 2}, true},
      {"frame 5 after 2 needs frame 3", 2, 5, {3}, false},
      {"frame 5 after 2 needs frame 5", 2, 5, {5}, false},
      {"frame 1 after 5 replays 0 and 1 only", 5, 1, {2, 3, 4, 5, 6}, true},
      {"frame 1 after 5 needs frame 0", 5, 1, {0}, false},
      {"the cached frame itself needs nothing", 4, 4, {0, 1, 2, 3, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSprite(&source_, frames);
    const Bytes file = Encode(&source_, 2);
    ASSERT_EQ(ParseSpriteFile(&loaded_, file.data(), file.size()), 1);
    // The damage works by spoiling packed data, so the cases mean something only if no frame was
    // stored raw.
    for (i32 k = 0; k < 7; ++k) ASSERT_EQ(loaded_.frames[k].storedRaw, 0);
    ASSERT_EQ(PrepareSpriteFrame(&loaded_, c.cached), 1);
    // Done after the cached frame is prepared, so that step still sees intact data and only the
    // second request meets the damage.
    for (i32 k : c.damaged) loaded_.frames[k].storedSize = 0;
    const i32 ok = PrepareSpriteFrame(&loaded_, c.target);
    EXPECT_EQ(ok, c.succeeds ? 1 : 0);
    if (c.succeeds) {
      EXPECT_EQ(std::memcmp(ReadableFramePixels(&loaded_, c.target), frames[c.target].pixels.data(), 32 * 32), 0);
      EXPECT_EQ(loaded_.cachedFrame, c.target);
    } else {
      // After a failed replay the buffer may hold a half-built picture, so neither the old frame
      // nor the target may stay marked as cached.
      EXPECT_EQ(loaded_.cachedFrame, -1);
    }
    FreeSprite(&source_);
    FreeSprite(&loaded_);
  }
}

TEST_F(SpriteFileTest, InstancePixelsAreRelativeToTheHotspot) {
  // A square of size 1 at (0, 0) puts 31 in the top left corner, which the lookup at (-4, -2) must
  // find.
  FrameSpec f = SquareFrame(10, 6, 30, 31, 0, 0, 1);
  f.hotspotX = 4;
  f.hotspotY = 2;
  // Column 4 of row 2 is the hotspot itself, so offset (0, 0) reads 99. Column 9 of row 5 is the
  // last pixel, reached with offset (5, 3).
  f.pixels[2 * 10 + 4] = 99;
  f.pixels[5 * 10 + 9] = 98;
  MakeSprite(&source_, {f, SquareFrame(10, 6, 30, 32, 2, 2, 2)});
  // The file is packed and the test never calls PrepareSpriteFrame, so the instance functions must
  // make the frame readable themselves.
  const Bytes file = Encode(&source_, 1);
  ASSERT_EQ(ParseSpriteFile(&loaded_, file.data(), file.size()), 1);
  SpriteInstance& instance = SpriteInstances[300];
  SetInstanceSprite(&loaded_, &instance);
  EXPECT_EQ(GetInstancePixel(&instance, 0, 0), 99);
  EXPECT_EQ(GetInstancePixel(&instance, -4, -2), 31);
  EXPECT_EQ(GetInstancePixel(&instance, 5, 3), 98);
  // The three misses lie one step outside: 6 + 4 is column 10 of a width of 10, -5 + 4 is column
  // -1, and 4 + 2 is row 6 of a height of 6. Outside pixels give -1, which no palette index can
  // be.
  EXPECT_EQ(GetInstancePixel(&instance, 10 - 4, 0), -1);
  EXPECT_EQ(GetInstancePixel(&instance, -5, 0), -1);
  EXPECT_EQ(GetInstancePixel(&instance, 0, 4), -1);
  instance.frame = 2;  // outside the frame table
  EXPECT_EQ(GetInstancePixel(&instance, 0, 0), -1);
  // Freeing the object detaches the instance.
  FreeSprite(&loaded_);
  // The instance lives in a global table and outlasts the sprite, so FreeSprite has to clear its
  // pointer or it would keep pointing at a freed object.
  EXPECT_EQ(instance.sprite, nullptr);
}

TEST_F(SpriteFileTest, SixBitPalettesAreWidenedAndCaptured) {
  MakeSprite(&source_, {SquareFrame(4, 4, 1, 2, 0, 0, 1)});
  // Six-bit storage drops the two low bits, so only multiples of four survive: 252 is written as
  // 63 and read back as 252, while 255 would also come back as 252.
  for (u32 c = 0; c < SpritePaletteSize; ++c) source_.palette[c] &= 0xFC;  // six-bit exact
  source_.palette[5] = 252;  // written as 63
  source_.palette[6] = 0;
  const Bytes file = Encode(&source_, 0, 0);
  ASSERT_FALSE(file.empty());
  // The palette follows the header and the frame records, and there is one record here.
  EXPECT_EQ(file[SpriteHeaderSize + SpriteFrameRecordSize + 5], 63);
  u8 capture[SpritePaletteSize] = {};
  // Must point at the buffer before the parse, which fills it with the widened palette rather than
  // the six-bit bytes.
  PaletteCapture = capture;
  ASSERT_EQ(ParseSpriteFile(&loaded_, file.data(), file.size()), 1);
  EXPECT_EQ(loaded_.palette[5], 252);
  EXPECT_EQ(CurrentSpritePalette[5], 252);
  EXPECT_EQ(capture[5], 252);
  EXPECT_EQ(std::memcmp(capture, source_.palette, SpritePaletteSize), 0);
}

TEST_F(SpriteFileTest, InverseTableBlocksBecomeTheCurrentTable) {
  // With this off the parser skips the table block, as the last check of the test shows.
  FileColourTables = 1;
  SetScreen(1024, 768, PixelMode565);
  MakeSprite(&source_, {SquareFrame(4, 4, 1, 2, 0, 0, 1)});
  Bytes table15(32768), table16(65536);
  // Keeps the entries within 10 to 245: for i = 8, 248 % 236 is 12, giving 22. The two tables use
  // different steps so one cannot pass for the other.
  for (u32 i = 0; i < 32768; ++i) table15[i] = static_cast<u8>(10 + (i * 31) % 236);
  for (u32 i = 0; i < 65536; ++i) table16[i] = static_cast<u8>(10 + (i * 13) % 236);

  Bytes file = Encode(&source_, 0, 1, table15.data(), 32768);
  // The sign of the size field at offset 48 tells the table's kind: positive for the 32768-entry
  // table, negative for the 65536-entry one.
  ASSERT_GT(static_cast<i32>(GetU32(file, 48)), 0);
  ASSERT_EQ(ParseSpriteFile(&loaded_, file.data(), file.size()), 1);
  ASSERT_NE(InverseColourTable, nullptr);
  EXPECT_EQ(std::memcmp(InverseColourTable, table15.data(), 32768), 0);
  ASSERT_NE(loaded_.screenColours, nullptr);

  file = Encode(&source_, 0, 1, table16.data(), 65536);
  ASSERT_LT(static_cast<i32>(GetU32(file, 48)), 0);
  ASSERT_EQ(ParseSpriteFile(&loaded_, file.data(), file.size()), 1);
  for (u32 r5 : {0u, 7u, 31u}) {
    for (u32 g5 : {0u, 1u, 16u, 31u}) {
      for (u32 b5 : {0u, 30u}) {
        // The large table is indexed with six green bits and is thinned to five by taking the even
        // green values. For r5 = 7, g5 = 1, b5 = 30, entry 7168 + 32 + 30 = 7230 comes from entry
        // 14336 + 64 + 30 = 14430.
        EXPECT_EQ(InverseColourTable[(r5 << 10) | (g5 << 5) | b5], table16[(r5 << 11) | (g5 << 6) | b5]);
      }
    }
  }

  // No block: the table is built from the file's palette.
  file = Encode(&source_, 0);
  ASSERT_EQ(ParseSpriteFile(&loaded_, file.data(), file.size()), 1);
  Bytes expected(32768);
  BuildInverseColourTable(source_.palette, expected.data());
  EXPECT_EQ(std::memcmp(InverseColourTable, expected.data(), 32768), 0);

  // A block that does not give exactly 32768 bytes fails the parse.
  Bytes shortTable(32767, 12);
  file = Encode(&source_, 0, 1, table15.data(), 32768);
  u8* packed = static_cast<u8*>(MemAlloc(32767));
  const i32 n = PackBlock(shortTable.data(), 32767, packed);
  ASSERT_GT(n, 0);
  // Rebuilds the file by hand: header, record and palette from the good file, then the short
  // table's block, then the 16 raw pixels of the 4 x 4 frame. The size field is patched to n, so
  // the block unpacks correctly and only its 32767-byte result is wrong.
  Bytes damaged(file.begin(), file.begin() + SpriteHeaderSize + SpriteFrameRecordSize + SpritePaletteSize);
  damaged.insert(damaged.end(), packed, packed + n);
  damaged.insert(damaged.end(), source_.frames[0].pixels, source_.frames[0].pixels + 16);
  PutU32(damaged, 48, static_cast<u32>(n));
  MemFree(packed);
  EXPECT_EQ(ParseSpriteFile(&loaded_, damaged.data(), damaged.size()), 0);
  EXPECT_TRUE(IsZeroed(loaded_));
  // Without file colour tables the block is skipped unread.
  FileColourTables = 0;
  // Succeeds because the size field is still enough to step over the block and find the pixels.
  EXPECT_EQ(ParseSpriteFile(&loaded_, damaged.data(), damaged.size()), 1);
}

TEST_F(SpriteFileTest, RefusesDamagedOrUnsafeFiles) {
  MakeSprite(&source_, {SquareFrame(8, 4, 1, 2, 0, 0, 2), SquareFrame(8, 4, 1, 3, 1, 1, 2)});
  const Bytes raw = Encode(&source_, 0);
  const Bytes packed = Encode(&source_, 1);
  const Bytes delta = Encode(&source_, 2);
  // Offset 50 of a frame record is the stored-raw flag. The cases that spoil packed data would
  // prove nothing on a raw frame.
  ASSERT_EQ(packed[SpriteHeaderSize + 50], 0) << "frame 0 must be packed for the damaged-block cases";
  const std::size_t rec0 = SpriteHeaderSize;
  const std::size_t rec1 = SpriteHeaderSize + SpriteFrameRecordSize;
  const std::size_t packedData0 = SpriteHeaderSize + 2 * SpriteFrameRecordSize + SpritePaletteSize;
  // Each case names one of the three good files and a change made to a private copy of it, so the
  // cases cannot affect one another.
  struct Case {
    const char* name;
    const Bytes* base;
    std::function<void(Bytes&)> damage;
  };
  // Both frames are 8 x 4, 32 pixels, and several cases keep the other fields consistent so that
  // one check alone can refuse the file. Height -4 comes with a count of -32; 65536 x 65536 wraps
  // to the stated 0 in 32 bits; 8192 x 4096 has a correct count that is simply too large; 11 x 3
  // asks for 33 pixels and 7 x 4 for 28 from a block of 32; the 4 x 8 delta frame keeps 32 pixels
  // but changes shape.
  const Case cases[] = {
      {"exactly the header", &raw, [](Bytes& b) { b.resize(SpriteHeaderSize); }},
      {"magic without its NUL", &raw, [](Bytes& b) { b[6] = 'S'; }},
      {"other magic", &raw, [](Bytes& b) { b[0] = 'Z'; }},
      {"version 2", &raw, [](Bytes& b) { PutU32(b, 8, 2); }},
      {"16 bits per pixel", &raw, [](Bytes& b) { b[16] = 16; }},
      {"no frames", &raw, [](Bytes& b) { PutU32(b, 12, 0); }},
      {"negative frame count", &raw, [](Bytes& b) { PutU32(b, 12, 0x80000000u); }},
      {"more frame records than bytes", &raw, [](Bytes& b) { PutU32(b, 12, 1000000); }},
      {"negative palette count", &raw, [](Bytes& b) { PutU32(b, 20, 0xFFFFFFFFu); }},
      {"palette beyond the file", &raw, [](Bytes& b) { PutU32(b, 20, 2); }},
      {"pack mode 3", &raw, [](Bytes& b) { PutU32(b, 24, 3); }},
      {"inverse block beyond the file", &raw, [](Bytes& b) { PutU32(b, 48, 100000); }},
      {"most negative inverse size", &raw, [](Bytes& b) { PutU32(b, 48, 0x80000000u); }},
      {"width 0", &raw, [=](Bytes& b) { PutU32(b, rec0 + 0, 0); PutU32(b, rec0 + 16, 0); }},
      {"height -4", &raw, [=](Bytes& b) { PutU32(b, rec0 + 4, static_cast<u32>(-4)); PutU32(b, rec0 + 16, static_cast<u32>(-32)); }},
      {"pixel count not width x height", &raw, [=](Bytes& b) { PutU32(b, rec0 + 16, 31); }},
      {"width x height overflowing 32 bits", &raw, [=](Bytes& b) { PutU32(b, rec0, 65536); PutU32(b, rec0 + 4, 65536); PutU32(b, rec0 + 16, 0); }},
      {"frame larger than the limit", &raw, [=](Bytes& b) { PutU32(b, rec0, 8192); PutU32(b, rec0 + 4, 4096); PutU32(b, rec0 + 16, 8192u * 4096u); }},
      {"hotspot far outside", &raw, [=](Bytes& b) { PutU32(b, rec0 + 8, 0x7FFFFFFFu); }},
      {"negative stored size", &raw, [=](Bytes& b) { PutU32(b, rec1 + 20, 0xFFFFFFF0u); }},
      {"raw data shorter than the frame", &raw, [=](Bytes& b) { PutU32(b, rec0 + 20, 31); }},
      {"frame data beyond the file", &raw, [](Bytes& b) { b.pop_back(); }},
      {"stored-raw frame shorter than its pixels", &packed, [=](Bytes& b) { b[rec0 + 50] = 1; }},
      {"packed frame short of its pixel count", &packed, [=](Bytes& b) { PutU32(b, rec0 + 16, 33); PutU32(b, rec0, 11); PutU32(b, rec0 + 4, 3); }},
      {"packed frame beyond its pixel count", &packed, [=](Bytes& b) { PutU32(b, rec0 + 16, 28); PutU32(b, rec0, 7); }},
      // A first item that copies from before the start of the picture.
      {"damaged packed block", &packed, [=](Bytes& b) { b[packedData0] = 0x00; b[packedData0 + 1] = 0x80; b[packedData0 + 2] = 0x30; b[packedData0 + 3] = 0x00; }},
      {"delta frames of different sizes", &delta, [=](Bytes& b) { PutU32(b, rec1, 4); PutU32(b, rec1 + 4, 8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = *c.base;
    c.damage(file);
    // A previous content of the target is released and the target left zeroed.
    ASSERT_EQ(ParseSpriteFile(&loaded_, raw.data(), raw.size()), 1);
    // The target was just filled with a good sprite, so failure has to clear that older content
    // too.
    EXPECT_EQ(ParseSpriteFile(&loaded_, file.data(), file.size()), 0);
    EXPECT_TRUE(IsZeroed(loaded_));
  }
  // The unchanged files load.
  for (const Bytes* file : {&raw, &packed, &delta}) EXPECT_EQ(ParseSpriteFile(&loaded_, file->data(), file->size()), 1);
}

// A packed block of n copies of v, built from long-run items {16 + lo, m, v} giving
// lo + 16 m + 19 copies each.
Bytes RunBlock(i32 n, u8 v) {
  // The length n must be a multiple of 4114 or leave a remainder of at least 19, since a shorter
  // last run would make c negative.
  Bytes out;
  i32 items = 0;
  while (n > 0) {
    // 4114 is the longest run an item can hold: 15 + 16 * 255 + 19.
    const i32 count = std::min(n, 4114);
    const i32 c = count - 19;  // every run here is at least 19 long
    // Two flag bytes come before each group of sixteen items, all bits set because every item here
    // is a run.
    if (items % 16 == 0) {
      out.push_back(0xFF);
      out.push_back(0xFF);
    }
    // Splits c into its low four bits and the rest. For 4096 x 4096 pixels, 4078 full runs leave
    // 324, so c is 305, stored as 16 + 1 and 19, and 1 + 304 + 19 gives 324 again.
    out.push_back(static_cast<u8>(16 + (c & 15)));
    out.push_back(static_cast<u8>(c >> 4));
    out.push_back(v);
    ++items;
    n -= count;
  }
  // Unused flags of the last group are never read: the block ends there.
  return out;
}

TEST_F(SpriteFileTest, FramesTogetherAreBoundedBeforeTheyAreUnpacked) {
  // One frame is 16777216 pixels. Four together are 67108864 and accepted; five are 83886080 and
  // refused, although each frame is valid by itself.
  const i32 side = 4096;  // each frame at the single-frame limit
  // The block takes under 13 KB, so a very small file can ask for an enormous amount of memory;
  // that is why the sum needs its own bound.
  const Bytes block = RunBlock(side * side, 42);
  for (i32 frames : {4, 5}) {
    // The zero fill leaves the palette count and the table size at 0, so the frame data follows
    // the records directly.
    Bytes file(SpriteHeaderSize + static_cast<std::size_t>(frames) * SpriteFrameRecordSize, 0);
    // Seven bytes, because the terminating NUL is part of the magic the parser checks.
    std::memcpy(file.data(), "SPRITE", 7);
    PutU32(file, 8, 1);
    PutU32(file, 12, static_cast<u32>(frames));
    file[16] = 8;
    PutU32(file, 24, 1);
    for (i32 k = 0; k < frames; ++k) {
      const std::size_t r = SpriteHeaderSize + static_cast<std::size_t>(k) * SpriteFrameRecordSize;
      PutU32(file, r, side);
      PutU32(file, r + 4, side);
      PutU32(file, r + 16, static_cast<u32>(side * side));
      PutU32(file, r + 20, static_cast<u32>(block.size()));
    }
    for (i32 k = 0; k < frames; ++k) file.insert(file.end(), block.begin(), block.end());
    EXPECT_EQ(ParseSpriteFile(&loaded_, file.data(), file.size()), frames == 4 ? 1 : 0) << frames;
    FreeSprite(&loaded_);
  }
}

TEST_F(SpriteFileTest, KeyIndexBecomesZeroAndSystemColoursAreAvoided) {
  InstallTestColours();
  // The key is 7 while index 0 is also in use, so the two must be told apart: the 7s become 0, and
  // the old 0s move to the nearest usable index for the same colour instead of turning
  // transparent.
  FrameSpec f{4, 2, 0, 0, 7, {7, 0, 3, 250, 7, 100, 0, 245}};
  MakeSprite(&source_, {f});
  ASSERT_EQ(SetFrameKeyColour(&source_, 0), 1);
  const u8 zeroColour = static_cast<u8>(LookupInverseColour(CurrentSpritePalette[0], CurrentSpritePalette[1],
                                                            CurrentSpritePalette[2]));
  EXPECT_EQ(source_.frames[0].keyIndex, 0);
  // A copy is taken because the next step changes the same pixels.
  const Bytes afterKey(source_.frames[0].pixels, source_.frames[0].pixels + 8);
  EXPECT_EQ(afterKey, (Bytes{0, zeroColour, 3, 250, 0, 100, zeroColour, 245}));
  ASSERT_EQ(AvoidSystemColours(&source_), 1);
  const u8* p = source_.frames[0].pixels;
  EXPECT_EQ(p[0], 0);
  // Index 3 lies below the game range, and its colour sits at palette bytes 9 to 11. Likewise 250
  // lies above it, at bytes 750 to 752. Both are replaced by looking up their colour, while 100
  // and 245 are inside and stay.
  EXPECT_EQ(p[2], LookupInverseColour(CurrentSpritePalette[9], CurrentSpritePalette[10], CurrentSpritePalette[11]));
  EXPECT_EQ(p[3], LookupInverseColour(CurrentSpritePalette[750], CurrentSpritePalette[751], CurrentSpritePalette[752]));
  EXPECT_EQ(p[5], 100);
  EXPECT_EQ(p[7], 245);
  for (i32 i = 0; i < 8; ++i) {
    if (p[i] != 0) {
      EXPECT_GE(p[i], FirstGameColour);
      EXPECT_LE(p[i], LastGameColour);
    }
  }
}

TEST_F(SpriteFileTest, RemapMovesPixelsToTheNearestOverrideColour) {
  u8 game[SpritePaletteSize];
  MakeTestPalette(game);
  // The file's entry 20 shows the colour of the game palette's entry 200; entry 21 is one
  // step away from entry 30.
  CurrentSpritePalette[60] = game[600];
  CurrentSpritePalette[61] = game[601];
  CurrentSpritePalette[62] = game[602];
  // A near match rather than an exact one: entry 21 differs from game entry 30 by one in red, so
  // it must go to 30.
  CurrentSpritePalette[63] = static_cast<u8>(game[90] + 1);
  CurrentSpritePalette[64] = game[91];
  CurrentSpritePalette[65] = game[92];
  SetScreen(1024, 768, PixelMode32);
  MakeSprite(&source_, {FrameSpec{3, 1, 0, 0, 0, {20, 21, 0}}});
  // Built from the file's palette on purpose; after the remap the indices refer to the game
  // palette, so the table must be rebuilt from that, as checked at entry 200.
  ASSERT_EQ(BuildHiColourPalette(&source_.screenColours, CurrentSpritePalette), 1);
  RemapToOverridePalette = 1;
  OverridePalette = game;
  ASSERT_EQ(RemapSpriteToPalette(&source_), 1);
  EXPECT_EQ(source_.frames[0].pixels[0], 200);
  EXPECT_EQ(source_.frames[0].pixels[1], 30);
  // Index 0 is the key and must not be remapped, whatever colour it has.
  EXPECT_EQ(source_.frames[0].pixels[2], 0);
  const u32* colours = static_cast<const u32*>(source_.screenColours);
  EXPECT_EQ(colours[200], (static_cast<u32>(game[600]) << 16) | (static_cast<u32>(game[601]) << 8) | game[602]);
}

TEST_F(SpriteFileTest, HighColourTablesRoundToTheChannelWidths) {
  u8 palette[SpritePaletteSize] = {};
  // The values sit on either side of the rounding point. In five bits 4 becomes (4 + 4) >> 3 = 1
  // and 3 becomes 0; in six bits 2 becomes 1 and 1 becomes 0. White would round up to 32 and must
  // be held at 31. Green 130 gives 33 in six bits and 16 in five.
  const u8 colours[][3] = {{255, 255, 255}, {4, 2, 3}, {3, 1, 4}, {250, 130, 0}};
  for (u32 i = 0; i < 4; ++i) std::memcpy(palette + i * 3, colours[i], 3);
  struct Case {
    u32 mode;
    u32 expected[4];
  };
  const Case cases[] = {
      {PixelMode565, {0xFFFF, (1u << 11) | (1u << 5), 1, (31u << 11) | (33u << 5)}},
      {PixelMode555, {0x7FFF, 1u << 10, 1, (31u << 10) | (16u << 5)}},
      {PixelMode32, {0xFFFFFF, 0x040203, 0x030104, 0xFA8200}},
      {PixelMode24, {0xFFFFFF, 0x040203, 0x030104, 0xFA8200}},
  };
  for (const Case& c : cases) {
    SetScreen(640, 480, c.mode);
    void* table = nullptr;
    ASSERT_EQ(BuildHiColourPalette(&table, palette), 1);
    for (u32 i = 0; i < 4; ++i) {
      // Only the two-byte modes use 16-bit entries; the 24-bit mode has 32-bit entries like the
      // 32-bit one.
      const u32 got = Screen.bytesPerPixel == 2 ? static_cast<u16*>(table)[i] : static_cast<u32*>(table)[i];
      EXPECT_EQ(got, c.expected[i]) << c.mode << " entry " << i;
    }
    MemFree(table);
  }
  SetScreen(640, 480, PixelMode8);
  // Starts as a non-null pointer, so the null found afterwards must have been written by the call.
  // In 8-bit mode having no table counts as success.
  void* table = &table;
  EXPECT_EQ(BuildHiColourPalette(&table, palette), 1);
  EXPECT_EQ(table, nullptr);
}

TEST_F(SpriteFileTest, ScalingTo640GivesA41PixelFrameWithKeyEdges) {
  InstallTestColours();
  SetScreen(640, 480, PixelMode8);
  // A square of size 0 leaves a frame filled with 120, so any 0 in the result comes from the
  // scaling.
  MakeSprite(&source_, {SquareFrame(64, 64, 120, 120, 0, 0, 0)});
  ASSERT_EQ(ScaleSpriteFrames(&source_), 1);
  const SpriteFrame& f = source_.frames[0];
  // 640 / 1024 is 0.625; 64 * 0.625 is 40, and one more pixel is added.
  ASSERT_EQ(f.width, 41);
  ASSERT_EQ(f.height, 41);
  EXPECT_EQ(f.pixelCount, 41 * 41);
  // The scaled colour goes back to an index through the inverse table, so it need not be 120
  // again. The blue part is 840 & 255 = 72.
  const u8 inside = static_cast<u8>(LookupInverseColour(120, 135, (120 * 7) & 255));
  for (i32 y = 0; y < 41; ++y) {
    for (i32 x = 0; x < 41; ++x) {
      // The border is uneven: one pixel at the left and top, but two at the right and bottom (39
      // and 40).
      const bool edge = x == 0 || y == 0 || x >= 39 || y >= 39;
      ASSERT_EQ(f.pixels[y * 41 + x], edge ? 0 : inside) << x << "," << y;
    }
  }
  // Unscaled screens leave frames alone.
  SetScreen(1024, 768, PixelMode8);
  FreeSprite(&source_);
  MakeSprite(&source_, {SquareFrame(64, 64, 120, 120, 0, 0, 0)});
  ASSERT_EQ(ScaleSpriteFrames(&source_), 1);
  EXPECT_EQ(source_.frames[0].width, 64);
}

TEST_F(SpriteFileTest, ScalingCountsKeySourcesAgainstTheThreshold) {
  InstallTestColours();
  SetScreen(512, 384, PixelMode8);  // scale 0.5: output (x, y) samples source (2x, 2y) exactly
  // Key from column 9 on: output column 4 samples columns 8 and 9 (two key sources of four,
  // though with zero weight), column 5 only key sources.
  FrameSpec f = SquareFrame(16, 16, 100, 0, 9, 0, 16);
  const u8 colour = static_cast<u8>(LookupInverseColour(100, 155, (100 * 7) & 255));
  // The output pixel becomes the key when its count of key sources reaches the threshold. Column 4
  // has two, so thresholds 1 and 2 give 0 and threshold 3 keeps the colour.
  struct Case {
    i32 threshold;
    u8 column4;
  };
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{3, colour}}) {
    SCOPED_TRACE(c.threshold);
    MakeSprite(&source_, {f});
    ResampleKeyThreshold = c.threshold;
    ASSERT_EQ(ScaleSpriteFrames(&source_), 1);
    const SpriteFrame& s = source_.frames[0];
    ASSERT_EQ(s.width, 9);
    // Column 3 samples columns 6 and 7, which hold no key, so it keeps its colour at each
    // threshold.
    EXPECT_EQ(s.pixels[3 * 9 + 3], colour);
    EXPECT_EQ(s.pixels[3 * 9 + 4], c.column4);
    EXPECT_EQ(s.pixels[3 * 9 + 5], 0);
    FreeSprite(&source_);
  }
  // The hotspot scales with the frame, truncated toward zero.
  f.hotspotX = 3;
  f.hotspotY = -5;
  MakeSprite(&source_, {f});
  ASSERT_EQ(ScaleSpriteFrames(&source_), 1);
  // At half scale 3 gives 1.5 and then 1, while -5 gives -2.5 and then -2; rounding down would
  // give -3.
  EXPECT_EQ(source_.frames[0].hotspotX, 1);
  EXPECT_EQ(source_.frames[0].hotspotY, -2);
}

TEST_F(SpriteFileTest, LoadingRunsThePipelineAndKeepsThePackMode) {
  InstallTestColours();
  SetScreen(640, 480, PixelMode8);
  u8 game[SpritePaletteSize];
  MakeTestPalette(game);
  OverridePalette = game;
  RemapToOverridePalette = 1;
  std::vector<FrameSpec> frames;
  for (i32 i = 0; i < 3; ++i) {
    // The key is 5, the background value, so the load has to turn the whole background into 0
    // before the later steps treat 0 as transparent.
    FrameSpec f = SquareFrame(64, 48, 5, static_cast<u8>(100 + i), 10 + i, 10, 20, 5);
    f.hotspotX = 32;
    f.hotspotY = 24;
    frames.push_back(f);
  }
  MakeSprite(&source_, frames);
  const Bytes file = Encode(&source_, 2);
  ASSERT_EQ(LoadSpriteFromMemory(&loaded_, file.data(), file.size()), 1);
  // Remapping and scaling change the pixels, yet the object must end in the file's delta mode with
  // every frame still readable.
  EXPECT_EQ(loaded_.packMode, 2u);
  EXPECT_EQ(loaded_.screenColours, nullptr);
  for (i32 k = 0; k < 3; ++k) {
    ASSERT_EQ(PrepareSpriteFrame(&loaded_, k), 1);
    const SpriteFrame& f = loaded_.frames[k];
    EXPECT_EQ(f.keyIndex, 0);
    EXPECT_EQ(f.width, 41);
    EXPECT_EQ(f.hotspotX, 20);
    const u8* p = ReadableFramePixels(&loaded_, k);
    // Old key 5 became the key 0 at the edges; inside the square (design point (20, 20) of
    // the frame, output (13, 13)) the colour stays inside 10..245.
    EXPECT_EQ(p[0], 0);
    // The hotspot (32, 24) scales to (20, 15), which samples source column 32. The squares end at
    // column 31 at the latest, so this is background and must be the key.
    EXPECT_EQ(p[f.hotspotY * f.width + f.hotspotX], 0);
    const u8 inside = p[13 * f.width + 13];
    EXPECT_GE(inside, FirstGameColour);
    EXPECT_LE(inside, LastGameColour);
  }
  // A file that does not parse leaves the slot empty.
  Bytes bad = file;
  // Changes the low byte of the version field, leaving the rest of the file valid.
  bad[8] = 9;
  EXPECT_EQ(LoadSpriteFromMemory(&loaded_, bad.data(), bad.size()), 0);
  EXPECT_TRUE(IsZeroed(loaded_));
}

TEST_F(SpriteFileTest, LoadingWithFileColourTablesRestoresTheGameTable) {
  InstallTestColours();
  SetScreen(1024, 768, PixelMode565);
  FileColourTables = 1;
  MakeSprite(&source_, {SquareFrame(8, 8, 0, 40, 2, 2, 3)});
  Bytes fileTable(32768, 77);
  const Bytes file = Encode(&source_, 1, 1, fileTable.data(), 32768);
  // Copied before the load, so the comparison is with the game's table as it was rather than with
  // whatever the load leaves behind.
  const Bytes saved(SavedInverseColourTable, SavedInverseColourTable + 32768);
  ASSERT_EQ(LoadSpriteFromMemory(&loaded_, file.data(), file.size()), 1);
  // The file brings its own table, but that must not stay current after the load, or later colour
  // lookups would use one sprite's table.
  EXPECT_EQ(std::memcmp(InverseColourTable, saved.data(), 32768), 0);
  ASSERT_NE(loaded_.screenColours, nullptr);
  EXPECT_EQ(loaded_.packMode, 1u);
}

}  // namespace

namespace {

TEST_F(SpriteFileTest, SavedFilesLoadThroughTheFileLayer) {
  const std::string path = ::testing::TempDir() + "sprite_file_test.IMG";
  MakeSprite(&source_, {SquareFrame(8, 8, 0, 40, 2, 2, 3), SquareFrame(8, 8, 0, 41, 3, 3, 3)});
  ASSERT_EQ(SaveSpriteFile(path.c_str(), &source_, 2, 1, nullptr, 0), 1);
  // Slot 17 belongs to the global table and not to the fixture, so TearDown does not free it
  // directly; the failed load at the end empties it.
  ASSERT_EQ(LoadSpriteFile(&SpriteObjects[17], path.c_str()), 1);
  EXPECT_EQ(SpriteObjects[17].packMode, 2u);
  ASSERT_EQ(PrepareSpriteFrame(&SpriteObjects[17], 1), 1);
  // The square of frame 1 starts at (3, 3), and row 3, column 3 holds 41, where frame 0 has 40.
  // Reading 41 shows that the delta was applied.
  EXPECT_EQ(ReadableFramePixels(&SpriteObjects[17], 1)[3 * 8 + 3], 41);
  std::remove(path.c_str());
  EXPECT_EQ(LoadSpriteFile(&SpriteObjects[17], path.c_str()), 0);
  EXPECT_TRUE(IsZeroed(SpriteObjects[17])) << "a missing file empties the slot";
}

}  // namespace
