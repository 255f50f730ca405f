/*
 * Runs payloads through the container writers and back, and checks which images the readers turn
 * away. Wrap builds an image in memory, tests change bytes of a copy, and LoadBothWays hands the
 * result to the file loader and to the in-memory reader, which must agree. A null pointer is the
 * readers' failure signal, and the size argument must then keep its starting value. The fixture's
 * folder is the working directory, so bare file names land there.
 */
#include "core/Cdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "FileTestKit.h"
#include "core/FormatKeys.h"
#include "core/GameFile.h"
#include "core/Memory.h"

namespace {

// A container image made by our own writer.
Bytes Wrap(const Bytes& payload, u32 key, i32 flat) {
  u32 size = 0;
  u8* image = WrapCdataImage(payload.data(), static_cast<u32>(payload.size()), key, flat, &size);
  Bytes out;
  if (image != nullptr) out.assign(image, image + size);
  MemFree(image);
  return out;
}

// The outcome of one load: ok false for null; size must be untouched then.
struct Loaded {
  bool ok;
  Bytes payload;
};

Loaded LoadFile(const char* name) {
  u32 size = 0xDEADBEEFu;
  u8* data = LoadCdataFile(name, &size);
  Loaded out{data != nullptr, {}};
  if (data != nullptr) out.payload.assign(data, data + size);
  if (data == nullptr) {
    EXPECT_EQ(size, 0xDEADBEEFu) << name;
  }
  MemFree(data);
  return out;
}

Loaded LoadImage(const Bytes& image) {
  u32 size = 0xDEADBEEFu;
  u8* data = UnwrapCdataImage(image.data(), static_cast<u32>(image.size()), &size);
  Loaded out{data != nullptr, {}};
  if (data != nullptr) out.payload.assign(data, data + size);
  if (data == nullptr) {
    EXPECT_EQ(size, 0xDEADBEEFu);
  }
  MemFree(data);
  return out;
}

// Every image is checked by the file loader and by the in-memory reader alike.
Loaded LoadBothWays(const Bytes& image) {
  EXPECT_TRUE(WriteDiskFile("case.cd", image));
  const Loaded fromFile = LoadFile("case.cd");
  const Loaded fromMemory = LoadImage(image);
  EXPECT_EQ(fromFile.ok, fromMemory.ok);
  EXPECT_EQ(fromFile.payload, fromMemory.payload);
  return fromFile;
}

class CdataTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
};

TEST_F(CdataTest, SaveThenLoadGivesTheSourceBack) {
  // The 300 zero bytes are stored as the bare keystream, since 0 XOR k is k, and 4097 bytes go one
  // past 4096.
  const Bytes sources[] = {Bytes{0x00}, BytesOf("KEYWORD 1.5\r\n"), PatternBytes(4097, 3), Bytes(300, 0)};
  const u32 keys[] = {DefaultCdataKey, 0, 0xFFFFFFFFu, 0x80000001u};
  for (i32 flat : {0, 1}) {
    for (const Bytes& source : sources) {
      for (u32 key : keys) {
        ASSERT_TRUE(WriteDiskFile("plain.txt", source));
        ASSERT_EQ(SaveCdataFile("PLAIN.TXT", "Out\\Wrapped.CD", key, flat), 0) << "no folder Out yet";
        ASSERT_EQ(SaveCdataFile("PLAIN.TXT", "wrapped.cd", key, flat), 1);
        const Bytes image = ReadDiskFile("wrapped.cd");
        ASSERT_EQ(image.size(), source.size() + CdataHeaderSize);
        EXPECT_EQ(image, Wrap(source, key, flat)) << "the file writer and the in-memory writer agree";
        const Loaded back = LoadBothWays(image);
        EXPECT_TRUE(back.ok);
        EXPECT_EQ(back.payload, source) << "flat " << flat << " key " << key << " size " << source.size();
      }
    }
  }
}

TEST_F(CdataTest, PayloadIsScrambledByTheScheme) {
  const Bytes text = BytesOf("PHYSICS CONSTANTS");
  const Bytes mixed = Wrap(text, DefaultCdataKey, 0);
  const Bytes flat = Wrap(text, DefaultCdataKey, 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The keystream counts from the first payload byte, not from the header: 'P' is 0x50 and the
    // mixed key byte at 0 is 0xD4, so image byte 20 is 0x84.
    EXPECT_EQ(mixed[20 + i], text[i] ^ GetMixedKeyByte(static_cast<u32>(i), DefaultCdataKey)) << i;
    EXPECT_EQ(flat[20 + i], text[i] ^ GetFlatKeyByte(static_cast<u32>(i), DefaultCdataKey)) << i;
  }
  // Bytes 8 to 11 hold the scheme with the low byte first, so 01 00 01 00 reads as 0x00010001 and
  // byte 10 is what tells the two schemes apart.
  EXPECT_EQ(mixed[8], 1);
  EXPECT_EQ(flat[8], 1);
  EXPECT_EQ(flat[10], 1) << "scheme 0x00010001";
  // With the one-byte keystream and a key whose low byte is 0 the payload is stored as it is.
  const Bytes plain = Wrap(text, 0xABCDEF00u, 1);
  EXPECT_EQ(Bytes(plain.begin() + 20, plain.end()), text);
}

TEST_F(CdataTest, DamagedOrForeignFilesAreRefused) {
  const Bytes text = BytesOf("LEVEL 1\nUNIT 5 6\n");
  const Bytes good = Wrap(text, DefaultCdataKey, 0);
  auto edited = [&](const std::function<void(Bytes&)>& edit) {
    Bytes b = good;
    edit(b);
    return b;
  };
  struct Case {
    const char* what;
    Bytes image;
  };
  // Bytes 0 to 4 are the magic, 8 to 11 the scheme, 12 to 15 the key, 16 to 19 the CRC, and the
  // payload starts at 20. The CRC covers the payload as stored, so one flipped bit is enough to
  // refuse it.
  const Case refused[] = {
      {"first payload byte changed", edited([](Bytes& b) { b[20] ^= 1; })},
      {"middle payload byte changed", edited([](Bytes& b) { b[28] ^= 0x80; })},
      {"last payload byte changed", edited([](Bytes& b) { b.back() ^= 0x10; })},
      {"CRC field changed", edited([](Bytes& b) { b[19] ^= 1; })},
      {"payload cut short", edited([](Bytes& b) { b.pop_back(); })},
      {"scheme 0", edited([](Bytes& b) { b[8] = 0; })},
      {"scheme 2", edited([](Bytes& b) { b[8] = 2; })},
      {"scheme 0x00010000", edited([](Bytes& b) {
         b[8] = 0;
         b[10] = 1;
       })},
      {"magic CDATB", edited([](Bytes& b) { b[4] = 'B'; })},
      {"magic CDATA followed by a further letter", edited([](Bytes& b) { b[5] = 'X'; })},
      {"plain text", BytesOf("LEVEL 1\nUNIT 5 6\nUNIT 7 8\n")},
      {"header alone (20 bytes)", Bytes(good.begin(), good.begin() + 20)},
      {"header alone with the CRC of nothing", edited([](Bytes& b) {
         // The CRC-32 of no bytes is 0, so this header agrees with its empty payload and only the
         // length can refuse it.
         b.resize(20);
         for (int k = 16; k < 20; ++k) b[k] = 0;
       })},
      {"shorter than a header", Bytes(good.begin(), good.begin() + 12)},
      {"empty file", {}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(LoadBothWays(c.image).ok);
  }
  // The key is not checked: another key only unscrambles differently.
  const Loaded otherKey = LoadBothWays(edited([](Bytes& b) { b[13] ^= 0x40; }));
  // Byte 13 holds bits 8 to 15 of the key, so the edit flips bit 14. The CRC still matches because
  // the stored payload is unchanged, but in the mixed scheme key>>7 and key>>13 bring that bit
  // into the low byte, so positions 2 and 3 of each four decode differently.
  EXPECT_TRUE(otherKey.ok);
  EXPECT_EQ(otherKey.payload.size(), text.size());
  EXPECT_NE(otherKey.payload, text);
  EXPECT_FALSE(LoadFile("missing.cd").ok);
  EXPECT_FALSE(LoadFile("").ok);
}

TEST_F(CdataTest, TwentyOneBytesHoldAOneBytePayload) {
  const Bytes image = Wrap(Bytes{'Z'}, 0x1234u, 0);
  ASSERT_EQ(image.size(), 21u);
  const Loaded one = LoadBothWays(image);
  ASSERT_TRUE(one.ok);
  EXPECT_EQ(one.payload, Bytes{'Z'});
  EXPECT_FALSE(LoadBothWays(Bytes(image.begin(), image.begin() + 20)).ok);
}

TEST_F(CdataTest, ContainerInsideAnArchive) {
  const Bytes text = BytesOf("GRAVITY 0.25\n");
  ASSERT_TRUE(WriteArchiveOf("game.dat", {{"RES\\PHYSICS.DAT", Wrap(text, DefaultCdataKey, 0)}}));
  ASSERT_EQ(MountArchive("game.dat"), 1);
  const Loaded back = LoadFile("res\\physics.dat");
  // The folder holds no res/physics.dat on disk, so a successful load must have come through the
  // mounted archive.
  EXPECT_TRUE(back.ok);
  EXPECT_EQ(back.payload, text);
}

TEST_F(CdataTest, FailedSaveIsReportedAndLeavesNoFile) {
  ASSERT_TRUE(WriteDiskFile("big.txt", PatternBytes(5000, 6)));
  // The image would take 5020 bytes, past the limit of 1000. Both conditions fold into the exit
  // status because a failed EXPECT in the child would not count in this process.
  const int result = RunWithFileSizeLimit(1000, [] {
    return SaveCdataFile("big.txt", "big.cd", DefaultCdataKey, 0) == 0 && DiskFileExists("big.cd") == 0 ? 1 : 0;
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(SaveCdataFile("big.txt", "big.cd", DefaultCdataKey, 0), 1) << "without the limit it is written";
}

TEST_F(CdataTest, WritersRefuseWhatNoReaderAccepts) {
  ASSERT_TRUE(WriteDiskFile("empty.txt", {}));
  EXPECT_EQ(SaveCdataFile("empty.txt", "out.cd", DefaultCdataKey, 0), 0) << "an empty payload makes a 20-byte file";
  EXPECT_EQ(DiskFileExists("out.cd"), 0);
  EXPECT_EQ(SaveCdataFile("missing.txt", "out.cd", DefaultCdataKey, 0), 0);
  EXPECT_EQ(DiskFileExists("out.cd"), 0);
  u32 size = 5;
  // The first call has a valid pointer with length 0 and the second a null pointer with length 3,
  // so each refusal has one cause.
  EXPECT_EQ(WrapCdataImage(reinterpret_cast<const u8*>("x"), 0, DefaultCdataKey, 0, &size), nullptr);
  EXPECT_EQ(WrapCdataImage(nullptr, 3, DefaultCdataKey, 0, &size), nullptr);
  EXPECT_EQ(size, 5u);
}

}  // namespace
