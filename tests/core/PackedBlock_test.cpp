#include "core/PackedBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

// Writes packed blocks item by item, straight from the format's item table, for the
// expected results and for hand-made (also damaged) blocks.
class BlockBuilder {
 public:
  BlockBuilder& Literal(u8 v) { return Item(false, {v}); }
  BlockBuilder& Literals(const Bytes& values) {
    for (u8 v : values) Literal(v);
    return *this;
  }
  BlockBuilder& Run(i32 count, u8 v) {
    if (count <= 18) return Item(true, {static_cast<u8>(count - 3), v});
    const i32 c = count - 19;
    return Item(true, {static_cast<u8>(16 + (c & 15)), static_cast<u8>(c >> 4), v});
  }
  BlockBuilder& Copy(i32 length, i32 distance) {
    const i32 d = distance - 3;
    if (length <= 15) return Item(true, {static_cast<u8>((length << 4) + (d & 15)), static_cast<u8>(d >> 4)});
    return Item(true, {static_cast<u8>(32 + (d & 15)), static_cast<u8>(d >> 4), static_cast<u8>(length - 16)});
  }
  // A coded item of arbitrary bytes, for damaged blocks.
  BlockBuilder& Coded(const Bytes& raw) { return Item(true, raw); }
  Bytes Build() const { return bytes_; }

 private:
  BlockBuilder& Item(bool coded, const Bytes& raw) {
    if (items_ % 16 == 0) {
      flagAt_ = bytes_.size();
      bytes_.push_back(0);
      bytes_.push_back(0);
    }
    if (coded) {
      const u32 bit = 0x8000u >> (items_ % 16);
      bytes_[flagAt_] |= static_cast<u8>(bit);
      bytes_[flagAt_ + 1] |= static_cast<u8>(bit >> 8);
    }
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    ++items_;
    return *this;
  }
  Bytes bytes_;
  std::size_t flagAt_ = 0;
  i32 items_ = 0;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Repeat(i32 count, u8 v) { return Bytes(static_cast<std::size_t>(count), v); }

// n bytes with no two equal neighbours and no three-byte sequence seen twice, so the packer
// finds neither runs nor copies inside them.
Bytes Distinct(i32 n) {
  Bytes b;
  for (i32 i = 0; i < n; ++i) b.push_back(i < 255 ? static_cast<u8>(i + 1) : static_cast<u8>(i * 37 + 5));
  return b;
}

u32 NextRandom(u32& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 24;
}

Bytes RandomBytes(i32 n, u32 seed) {
  Bytes b;
  for (i32 i = 0; i < n; ++i) b.push_back(static_cast<u8>(NextRandom(seed)));
  return b;
}

// A mask-like picture, 128 pixels wide: flat squares, a textured disc and a little noise.
Bytes PictureBytes(i32 n, u32 seed) {
  Bytes b;
  for (i32 i = 0; i < n; ++i) {
    const i32 x = i % 128;
    const i32 y = i / 128;
    u8 v = (((x / 16) + (y / 16)) & 1) ? 40 : 41;
    if ((x - 64) * (x - 64) + (y - 64) * (y - 64) < 900) v = static_cast<u8>(100 + ((x + 2 * y) & 7));
    if (NextRandom(seed) % 50 == 0) v = static_cast<u8>(NextRandom(seed));
    b.push_back(v);
  }
  return b;
}

// Packs into a buffer of exactly n bytes (so a write beyond it is caught by the sanitizers).
i32 Pack(const Bytes& input, Bytes& packed) {
  packed.assign(input.size(), 0xCD);
  const i32 result = PackBlock(input.data(), static_cast<i32>(input.size()), packed.data());
  if (result > 0) packed.resize(static_cast<std::size_t>(result));
  return result;
}

// Unpacks into a buffer of exactly capacity bytes; on success out holds what was written.
i32 Unpack(const Bytes& block, i32 capacity, Bytes& out) {
  out.assign(static_cast<std::size_t>(capacity), 0xEE);
  const i32 result = UnpackBlock(block.data(), static_cast<i32>(block.size()), out.data(), capacity);
  if (result >= 0) out.resize(static_cast<std::size_t>(result));
  return result;
}

// PackBlock's result is either a packed block that unpacks to exactly the input (and
// needs all of its capacity), or the stored input.
void ExpectRoundTrip(const Bytes& input, const std::string& name) {
  const i32 n = static_cast<i32>(input.size());
  Bytes packed;
  const i32 result = Pack(input, packed);
  if (result <= 0) {
    EXPECT_EQ(result, -n) << name;
    EXPECT_EQ(packed, input) << name << ": stored form is the input unchanged";
    return;
  }
  EXPECT_GT(n, PackedStoreLimit) << name;
  EXPECT_LE(result, n) << name;
  Bytes out;
  ASSERT_EQ(Unpack(packed, n, out), n) << name;
  EXPECT_EQ(out, input) << name;
  EXPECT_EQ(Unpack(packed, n - 1, out), -1) << name << ": one byte short of room";
}

TEST(PackedBlock, WorkedExamples) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes packed;
  };
  Bytes abc;
  for (int i = 0; i < 7; ++i) abc.insert(abc.end(), {'a', 'b', 'c'});
  const Case cases[] = {
      {"100 zeros: one long run", Repeat(100, 0), {0x00, 0x80, 0x11, 0x05, 0x00}},
      {"abc seven times: three literals and six copies of 3 from 3 back",
       abc,
       {0x80, 0x1F, 'a', 'b', 'c', 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00}},
  };
  for (const Case& c : cases) {
    Bytes packed;
    EXPECT_EQ(Pack(c.input, packed), static_cast<i32>(c.packed.size())) << c.name;
    EXPECT_EQ(packed, c.packed) << c.name;
    Bytes out;
    EXPECT_EQ(Unpack(c.packed, static_cast<i32>(c.input.size()), out), static_cast<i32>(c.input.size())) << c.name;
    EXPECT_EQ(out, c.input) << c.name;
  }
  // The test's block writer agrees with the hand-written bytes above.
  EXPECT_EQ(BlockBuilder().Run(100, 0).Build(), cases[0].packed);
  BlockBuilder b;
  b.Literals({'a', 'b', 'c'});
  for (int i = 0; i < 6; ++i) b.Copy(3, 3);
  EXPECT_EQ(b.Build(), cases[1].packed);
}

// Each row pins the exact block the packer makes at one boundary of the item forms.
TEST(PackedBlock, PacksEachItemBoundaryExactly) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes packed;
  };
  const Bytes s15 = Distinct(15);
  // Three literals and a run: the copy of such a stretch is the first item of its group
  // that needs no literals before it.
  const Bytes t16 = Concat({{1, 2, 3}, Repeat(13, 0x80)});
  const Bytes t271 = Concat({{1, 2, 3}, Repeat(268, 0x80)});
  const Bytes t272 = Concat({{1, 2, 3}, Repeat(269, 0x80)});
  const Case cases[] = {
      {"two equal bytes are literals", Concat({Repeat(2, 0x11), Repeat(19, 0x22)}),
       BlockBuilder().Literal(0x11).Literal(0x11).Run(19, 0x22).Build()},
      {"run of 3", Concat({Repeat(3, 0x11), Repeat(19, 0x22)}), BlockBuilder().Run(3, 0x11).Run(19, 0x22).Build()},
      {"run of 18 is the longest short run", Concat({Repeat(18, 0x11), Repeat(19, 0x22)}),
       {0x00, 0xC0, 0x0F, 0x11, 0x10, 0x00, 0x22}},
      {"run of 19 is the shortest long run", Repeat(19, 0x11), {0x00, 0x80, 0x10, 0x00, 0x11}},
      {"run of 4114 is the longest run", Repeat(4114, 0x11), {0x00, 0x80, 0x1F, 0xFF, 0x11}},
      {"run of 4115 leaves one literal", Repeat(4115, 0x11), {0x00, 0x80, 0x1F, 0xFF, 0x11, 0x11}},
      {"copy of 15 is the longest short copy", Concat({s15, s15}), BlockBuilder().Literals(s15).Copy(15, 15).Build()},
      {"copy of 16 is the shortest long copy", Concat({t16, t16}),
       BlockBuilder().Literals({1, 2, 3}).Run(13, 0x80).Copy(16, 16).Build()},
      {"copy of 271 is the longest copy", Concat({t271, t271}),
       BlockBuilder().Literals({1, 2, 3}).Run(268, 0x80).Copy(271, 271).Build()},
      {"copy of 272 leaves one literal", Concat({t272, t272}),
       BlockBuilder().Literals({1, 2, 3}).Run(269, 0x80).Copy(271, 272).Literal(0x80).Build()},
      {"distance 4098 is the farthest copy", Concat({s15, Repeat(4083, 0x80), s15}),
       BlockBuilder().Literals(s15).Run(4083, 0x80).Copy(15, 4098).Build()},
      {"distance 4099 is too far", Concat({s15, Repeat(4084, 0x80), s15}),
       BlockBuilder().Literals(s15).Run(4084, 0x80).Literals(s15).Build()},
      {"19 bytes are packed", Repeat(19, 0), BlockBuilder().Run(19, 0).Build()},
      {"16 items fill the first group", Concat({Repeat(3, 1), Repeat(3, 2), Repeat(3, 3), Repeat(3, 4), Repeat(3, 5),
                                                Repeat(3, 6), Repeat(3, 7), Repeat(3, 8), Repeat(3, 9), Repeat(3, 10),
                                                Repeat(3, 11), Repeat(3, 12), Repeat(3, 13), Repeat(3, 14),
                                                Repeat(3, 15), Repeat(3, 16)}),
       BlockBuilder().Run(3, 1).Run(3, 2).Run(3, 3).Run(3, 4).Run(3, 5).Run(3, 6).Run(3, 7).Run(3, 8).Run(3, 9)
           .Run(3, 10).Run(3, 11).Run(3, 12).Run(3, 13).Run(3, 14).Run(3, 15).Run(3, 16).Build()},
      {"a second group starting at n - 48 still packs", Concat({Distinct(16), Repeat(52, 0x80)}),
       BlockBuilder().Literals(Distinct(16)).Run(52, 0x80).Build()},
  };
  for (const Case& c : cases) {
    Bytes packed;
    EXPECT_EQ(Pack(c.input, packed), static_cast<i32>(c.packed.size())) << c.name;
    EXPECT_EQ(packed, c.packed) << c.name;
    ExpectRoundTrip(c.input, c.name);
  }
}

TEST(PackedBlock, StoresWhenPackingDoesNotPay) {
  struct Case {
    const char* name;
    Bytes input;
  };
  Bytes seventeenthItem = Repeat(48, 0);
  for (int i = 0; i < 16; ++i) std::memset(seventeenthItem.data() + 3 * i, i + 1, 3);
  seventeenthItem.push_back(0x77);
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x42}},
      {"18 zeros", Repeat(18, 0)},
      {"18 bytes of text", Bytes(18, 'a')},
      {"a 17th item in a 49-byte block", seventeenthItem},
      {"a second group starting past n - 48", Concat({Distinct(16), Repeat(51, 0x80)})},
      {"random 49 bytes", RandomBytes(49, 3)},
      {"random 16384 bytes", RandomBytes(16384, 4)},
  };
  for (const Case& c : cases) {
    Bytes packed;
    EXPECT_EQ(Pack(c.input, packed), -static_cast<i32>(c.input.size())) << c.name;
    EXPECT_EQ(packed, c.input) << c.name;
  }
  // A negative size writes nothing.
  u8 dst[4] = {9, 9, 9, 9};
  EXPECT_EQ(PackBlock(dst, -5, dst), 0);
  EXPECT_EQ(dst[0], 9);
}

TEST(PackedBlock, RoundTripsEverySizeAndKindOfData) {
  const i32 sizes[] = {17, 18, 19, 20, 47, 48, 49, 50, 67, 68, 255, 4097, 4098, 4099, 4115, 16383, 16384};
  for (i32 n : sizes) {
    Bytes text;
    const char* words = "the ball rolls down the ramp and the flipper bats it back up ";
    for (i32 i = 0; i < n; ++i) text.push_back(static_cast<u8>(words[i % std::strlen(words)]));
    Bytes steps;
    for (i32 i = 0; i < n; ++i) steps.push_back(static_cast<u8>((i / 7) * 3));
    const std::string size = std::to_string(n);
    ExpectRoundTrip(Repeat(n, 0), "zeros " + size);
    ExpectRoundTrip(text, "text " + size);
    ExpectRoundTrip(steps, "steps " + size);
    ExpectRoundTrip(PictureBytes(n, 7u + static_cast<u32>(n)), "picture " + size);
    ExpectRoundTrip(RandomBytes(n, static_cast<u32>(n)), "random " + size);
  }
  // The picture-like block of 16 KB really packs.
  Bytes packed;
  EXPECT_GT(Pack(PictureBytes(16384, 1), packed), 0);
}

TEST(PackedBlock, CopyLongerThanItsDistanceRepeatsWhatItWrites) {
  struct Case {
    const char* name;
    Bytes block;
    Bytes expected;
  };
  const Case cases[] = {
      {"short copy of 10 from 3 back", BlockBuilder().Literals({1, 2, 3}).Copy(10, 3).Build(),
       {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1}},
      {"long copy of 20 from 4 back", BlockBuilder().Literals({5, 6, 7, 8}).Copy(20, 4).Build(),
       {5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8}},
      {"copy from exactly the output start", BlockBuilder().Literals({9, 8, 7}).Copy(3, 3).Build(),
       {9, 8, 7, 9, 8, 7}},
      {"copy after a run reads the run", BlockBuilder().Run(5, 4).Copy(15, 3).Build(), Repeat(20, 4)},
  };
  for (const Case& c : cases) {
    const i32 n = static_cast<i32>(c.expected.size());
    Bytes out;
    EXPECT_EQ(Unpack(c.block, n, out), n) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
    Bytes keyed(c.expected.size(), 0);
    EXPECT_EQ(UnpackBlockWithKey(c.block.data(), static_cast<i32>(c.block.size()), keyed.data(), n, 0xFF), n)
        << c.name;
    EXPECT_EQ(keyed, c.expected) << c.name << " (keyed decoder)";
  }
}

TEST(PackedBlock, DamagedBlocksFailCleanly) {
  struct Case {
    const char* name;
    Bytes block;
    i32 capacity;
  };
  Bytes sixteenLiterals = BlockBuilder().Literals(Distinct(16)).Build();
  Bytes flagCut = sixteenLiterals;
  flagCut.push_back(0x00);
  Bytes codedFlagOnly = sixteenLiterals;
  codedFlagOnly.insert(codedFlagOnly.end(), {0x00, 0x80});
  Bytes literalFlagOnly = sixteenLiterals;
  literalFlagOnly.insert(literalFlagOnly.end(), {0x00, 0x00});
  const Case cases[] = {
      {"copy reaching before the output", BlockBuilder().Literals({1, 2}).Copy(3, 3).Build(), 100},
      {"far copy from a short output", BlockBuilder().Literals({1, 2, 3}).Copy(4, 4098).Build(), 10000},
      {"copy as the first item", BlockBuilder().Copy(3, 3).Build(), 100},
      {"literal beyond the output", BlockBuilder().Literals({1, 2, 3}).Build(), 2},
      {"run beyond the output", BlockBuilder().Run(19, 5).Build(), 18},
      {"long run beyond the output", BlockBuilder().Run(4114, 5).Build(), 4113},
      {"copy beyond the output", BlockBuilder().Literals({1, 2, 3}).Copy(15, 3).Build(), 17},
      {"into no room at all", BlockBuilder().Literal(1).Build(), 0},
      {"run cut after its first byte", BlockBuilder().Coded({0x05}).Build(), 100},
      {"long run cut before its value", BlockBuilder().Coded({0x10, 0x00}).Build(), 100},
      {"long copy cut before its length", BlockBuilder().Literals({1, 2, 3}).Coded({0x20, 0x00}).Build(), 100},
      {"short copy cut after its first byte", BlockBuilder().Literals({1, 2, 3}).Coded({0x30}).Build(), 100},
      {"flag word cut after one byte", flagCut, 100},
      {"lone byte", Bytes{0x00}, 100},
      {"flag word of a coded item without the item", codedFlagOnly, 100},
      {"flag word of a literal without the literal", literalFlagOnly, 100},
  };
  for (const Case& c : cases) {
    const i32 size = static_cast<i32>(c.block.size());
    Bytes out(static_cast<std::size_t>(c.capacity) + 64, 0);
    EXPECT_EQ(UnpackBlock(c.block.data(), size, out.data(), c.capacity), -1) << c.name;
    EXPECT_EQ(UnpackBlockKeyed(c.block.data(), size, out.data(), c.capacity), -1) << c.name << " (keyed)";
    for (std::size_t i = static_cast<std::size_t>(c.capacity); i < out.size(); ++i) {
      ASSERT_EQ(out[i], 0) << c.name << ": wrote past its room at " << i;
    }
  }
  // Sizes that make no sense.
  u8 out[8];
  const Bytes ok = BlockBuilder().Literal(1).Build();
  EXPECT_EQ(UnpackBlock(ok.data(), -1, out, 8), -1);
  EXPECT_EQ(UnpackBlock(ok.data(), 3, out, -1), -1);
  EXPECT_EQ(UnpackBlock(nullptr, 0, nullptr, 0), 0);
}

TEST(PackedBlock, KeyedDecodersLeaveTransparentBytesAlone) {
  // Runs of the key, copies whose source holds the key, and plain pixels.
  const u8 patterns[2][5] = {{254, 1, 2, 254, 3}, {0, 9, 0, 8, 7}};
  Bytes input = PictureBytes(4096, 11);
  for (std::size_t i = 0; i < input.size(); ++i) {
    const std::size_t row = i / 128;
    const std::size_t x = i % 128;
    if (row % 5 == 1 && x < 40) input[i] = 254;
    if (row % 5 == 2 && x < 40) input[i] = 0;
    if (row % 5 == 3) input[i] = patterns[row % 2][x % 5];
    if (i % 97 == 0) input[i] = 254;
  }
  Bytes packed;
  ASSERT_GT(Pack(input, packed), 0);
  const i32 n = static_cast<i32>(input.size());
  const i32 size = static_cast<i32>(packed.size());
  // A background that differs from pixel to pixel, so a byte fetched from the wrong place
  // shows.
  auto background = [](std::size_t i) { return static_cast<u8>(0x40 + i % 61); };
  struct Case {
    const char* name;
    u8 key;
    bool defaultKey;
  };
  const Case cases[] = {{"UnpackBlockKeyed skips 254", 254, true}, {"UnpackBlockWithKey skips 0", 0, false}};
  for (const Case& c : cases) {
    Bytes dst(input.size());
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = background(i);
    const i32 got = c.defaultKey ? UnpackBlockKeyed(packed.data(), size, dst.data(), n)
                                 : UnpackBlockWithKey(packed.data(), size, dst.data(), n, c.key);
    ASSERT_EQ(got, n) << c.name;
    i32 skipped = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
      if (input[i] == c.key) {
        ++skipped;
        ASSERT_EQ(dst[i], background(i)) << c.name << " at " << i;
      } else {
        ASSERT_EQ(dst[i], input[i]) << c.name << " at " << i;
      }
    }
    EXPECT_GT(skipped, 100) << c.name;
  }
}

}  // namespace
