// The stored formats depend on the constants in core/FormatKeys.h: these goldens, worked out by
// hand from the chosen values, fail as soon as a key changes.
#include "core/FormatKeys.h"

#include <gtest/gtest.h>

#include <cstring>

#include "FileTestKit.h"
#include "core/Cdata.h"
#include "core/GameFile.h"
#include "core/Memory.h"

namespace {

TEST(FormatKeys, ArchiveDirectoryScrambleOfAZeroBlock) {
  // Byte i becomes the low 8 bits of i XOR key word i mod 4.
  u8 block[8] = {};
  ScrambleArchiveDirectory(block, sizeof(block));
  const u8 expected[8] = {0xE1, 0x49, 0x71, 0x58, 0xE5, 0x4D, 0x75, 0x5C};
  EXPECT_EQ(0, std::memcmp(block, expected, sizeof(block)));
}

TEST(FormatKeys, ArchiveDirectoryRecordAsStored) {
  // The first record of a one-entry archive holding "A" (4 bytes) as it lies in the file.
  ScratchFolder folder;
  ASSERT_TRUE(WriteArchiveOf("one.dat", {{"A", BytesOf("abcd")}}));
  const Bytes image = ReadDiskFile("one.dat");
  ASSERT_EQ(image.size(), 280u + 96u + 4u);
  const u8 header[24] = {'M', 'F', 'I', 'L', 'E', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(image.data(), header, sizeof(header)));
  // 'A' XOR 0xE1, then the NUL and the zero padding scrambled; bytes 64..75: hash, offset 0, size 4.
  EXPECT_EQ(image[280], 0x41 ^ 0xE1);
  EXPECT_EQ(image[281], 0x49);
  const u32 hash = HashFileName("A");
  const u8 keyBytes[4] = {0xE1, 0x48, 0x73, 0x5B};
  for (int i = 64; i < 76; ++i) {
    const u32 plain = i < 68 ? (hash >> (8 * (i - 64))) & 0xFF : (i == 72 ? 4 : 0);
    EXPECT_EQ(image[280 + i], static_cast<u8>(plain ^ i ^ keyBytes[i % 4])) << i;
  }
  EXPECT_EQ(image[376], 'a') << "bodies are stored as they are";
}

TEST(FormatKeys, SoundScrambleByteOfUnscrambledReads) {
  ScratchFolder folder;
  ASSERT_TRUE(WriteDiskFile("ZERO.WAC", Bytes(4, 0)));
  GameFile f;
  ASSERT_EQ(OpenGameFile("ZERO.WAC", "rb", &f), 1);
  u8 buffer[4];
  ASSERT_EQ(ReadGameFileUnscrambled(buffer, 1, 4, &f), 4u);
  CloseGameFile(&f);
  for (u8 b : buffer) EXPECT_EQ(b, 0xA7);
}

TEST(FormatKeys, CdataKeystreams) {
  // Mixed keystream of the default key 0x6B2F91D4: position i XOR (key, key>>3^key<<11,
  // key>>7^key<<5, key>>13^key<<2)[i mod 4], low 8 bits.
  const u8 defaultKey[8] = {0xD4, 0x3B, 0xA1, 0x2F, 0xD0, 0x3F, 0xA5, 0x2B};
  const u8 otherKey[8] = {0x78, 0xCE, 0xAE, 0x41, 0x7C, 0xCA, 0xAA, 0x45};  // key 0x12345678
  for (u32 i = 0; i < 8; ++i) {
    EXPECT_EQ(GetMixedKeyByte(i, DefaultCdataKey), defaultKey[i]) << i;
    EXPECT_EQ(GetMixedKeyByte(i, 0x12345678u), otherKey[i]) << i;
    EXPECT_EQ(GetFlatKeyByte(i, DefaultCdataKey), 0xD4) << i;
  }
  EXPECT_EQ(GetMixedKeyByte(0x104, 0x12345678u), static_cast<u8>(0x04 ^ 0x78))
      << "only the low 8 bits of the position count";
}

TEST(FormatKeys, CdataImageOfAShortText) {
  // "Hi" under the default key and the mixed scheme; the CRC-32 of the stored bytes 9C 52 was
  // taken from an independent CRC-32 implementation.
  u32 imageSize = 0;
  u8* image = WrapCdataImage(reinterpret_cast<const u8*>("Hi"), 2, DefaultCdataKey, 0, &imageSize);
  ASSERT_NE(image, nullptr);
  const u8 expected[22] = {'C', 'D',  'A',  'T',  'A',  0,    0,    0,    0x01, 0,    0,
                           0,   0xD4, 0x91, 0x2F, 0x6B, 0x31, 0xE7, 0x48, 0x19, 0x9C, 0x52};
  ASSERT_EQ(imageSize, sizeof(expected));
  EXPECT_EQ(0, std::memcmp(image, expected, sizeof(expected)));
  MemFree(image);
}

}  // namespace
