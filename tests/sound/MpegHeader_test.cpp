// Frame headers and the frame reader: the derived sizes and counts of a table of headers,
// the header search through damaged bytes, the bounded bit reader and the CRC-16.
#include <gtest/gtest.h>

#include <vector>

#include "sound/MpegBitstream.h"
#include "sound/MpegHeader.h"
#include "sound/MpegTables.h"

namespace {
u32 HeaderWord(u32 version, u32 layer, u32 protection, u32 bitrateIndex, u32 rateIndex, u32 padding, u32 mode,
               u32 modeExtension) {
  return 0xFFF00000u | (version << 19) | ((4 - layer) << 17) | (protection << 16) | (bitrateIndex << 12) |
         (rateIndex << 10) | (padding << 9) | (mode << 6) | (modeExtension << 4);
}

void PutWord(std::vector<u8>& out, u32 word) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(u8(word >> s));
}

// A frame of the given header with a body of `fill` bytes.
void PutFrame(std::vector<u8>& out, u32 word, u8 fill) {
  FrameHeader h;
  InitFrameHeader(&h);
  h.version = (word >> 19) & 1;
  h.sampleRateIndex = (word >> 10) & 3;
  DecodeHeaderWord(&h, word);
  GetFrameSize(&h);
  PutWord(out, word);
  out.insert(out.end(), h.frameSize, fill);
}
}  // namespace

TEST(MpegHeader, DerivedFieldsOfHeaders) {
  InitMpegTables();
  struct Case {
    const char* what;
    u32 version, layer, protection, bitrate, rate, padding, mode, ext;
    u32 sampleRate, frameSize, mainDataSlots, subbands, bound;
  } cases[] = {
      {"layer I 44.1 kHz 32 kbit/s", 1, 1, 1, 1, 0, 0, 0, 0, 44100, 28, 0, 32, 0},
      {"layer I joint stereo bound 16", 1, 1, 1, 12, 1, 1, 1, 3, 48000, 384, 0, 32, 16},
      {"layer II 48 kHz 384 kbit/s", 1, 2, 1, 14, 1, 0, 0, 0, 48000, 1148, 0, 27, 0},
      {"layer II mono 48 kbit/s 44.1 kHz", 1, 2, 1, 2, 0, 0, 3, 0, 44100, 152, 0, 8, 0},
      {"layer II mono 32 kbit/s 32 kHz", 1, 2, 1, 1, 2, 0, 3, 0, 32000, 140, 0, 12, 0},
      {"layer II stereo 64 kbit/s 48 kHz", 1, 2, 1, 4, 1, 0, 0, 0, 48000, 188, 0, 8, 0},
      {"layer II stereo 96 kbit/s 32 kHz", 1, 2, 1, 6, 2, 0, 0, 0, 32000, 428, 0, 12, 0},
      {"layer II stereo 128 kbit/s 44.1 kHz", 1, 2, 1, 8, 0, 1, 0, 0, 44100, 414, 0, 27, 0},
      {"layer II joint 192 kbit/s 44.1 kHz", 1, 2, 1, 10, 0, 0, 1, 3, 44100, 622, 0, 30, 16},
      {"layer II low rate 22.05 kHz 64 kbit/s", 0, 2, 1, 8, 0, 0, 1, 1, 22050, 413, 0, 30, 8},
      {"layer III joint 128 kbit/s padded", 1, 3, 1, 9, 0, 1, 1, 2, 44100, 414, 382, 27, 12},
      {"layer III mono 32 kHz with CRC", 1, 3, 0, 1, 2, 0, 3, 0, 32000, 140, 121, 12, 0},
      {"layer III low rate 24 kHz 8 kbit/s", 0, 3, 0, 1, 1, 0, 3, 0, 24000, 20, 9, 30, 0},
      {"layer III low rate 16 kHz stereo", 0, 3, 1, 14, 2, 0, 0, 0, 16000, 716, 699, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameHeader h;
    ASSERT_EQ(InitFrameHeader(&h), 1);
    h.version = c.version;
    h.sampleRateIndex = c.rate;
    DecodeHeaderWord(&h, HeaderWord(c.version, c.layer, c.protection, c.bitrate, c.rate, c.padding, c.mode, c.ext));
    EXPECT_EQ(h.layer, c.layer);
    EXPECT_EQ(GetSampleRate(&h), c.sampleRate);
    EXPECT_EQ(GetFrameSize(&h), c.frameSize);
    EXPECT_EQ(h.mainDataSlots, c.mainDataSlots);
    EXPECT_EQ(h.subbandCount, c.subbands);
    EXPECT_EQ(h.intensityBound, c.bound);
  }
}

TEST(MpegHeader, FrameDurationsAndCount) {
  FrameHeader h;
  InitFrameHeader(&h);
  h.version = 1;
  struct Case {
    u32 layer, rate;
    f32 ms;
  } cases[] = {{1, 0, 8.707483f}, {1, 1, 8.0f}, {1, 2, 12.0f}, {2, 0, 26.12245f}, {3, 1, 24.0f}, {3, 2, 36.0f}};
  for (const Case& c : cases) {
    h.layer = c.layer;
    h.sampleRateIndex = c.rate;
    EXPECT_NEAR(GetFrameDurationMs(&h), c.ms, 1e-4) << c.layer << " " << c.rate;
  }
  h.version = 0;
  h.layer = 3;
  h.sampleRateIndex = 0;  // 22.05 kHz, 576 samples: the same as 44.1 kHz with 1152
  EXPECT_NEAR(GetFrameDurationMs(&h), 26.12245f, 1e-4);
  // Frames of one size without padding that fit the stream.
  std::vector<u8> bytes;
  for (int i = 0; i < 5; i++) PutFrame(bytes, HeaderWord(1, 1, 1, 1, 0, 0, 0, 0), 0);
  bytes.push_back(0);
  Bitstream s;
  OpenBitstreamMemory(&s, bytes.data(), u32(bytes.size()));
  FrameHeader first;
  InitFrameHeader(&first);
  ASSERT_EQ(ReadFrameHeader(&first, &s, nullptr), 1);
  EXPECT_EQ(GetFrameCount(&first, &s), 5u);
  EXPECT_NEAR(GetStreamLengthMs(&first, &s), 5 * 8.707483, 1e-3);
}

TEST(MpegHeader, SearchSkipsGarbageAndHeadersThatAreNone) {
  InitMpegTables();
  const u32 good = HeaderWord(1, 1, 1, 1, 0, 0, 0, 0);
  std::vector<u8> bytes = {0x00, 0xFF, 0x12, 0xFF, 0xFB};
  PutWord(bytes, HeaderWord(1, 1, 1, 0, 0, 0, 0, 0));   // free format: no header
  PutWord(bytes, HeaderWord(1, 1, 1, 15, 0, 0, 0, 0));  // bitrate index 15: no header
  PutWord(bytes, good & ~(3u << 17));                   // layer 00: no header
  size_t firstFrame = bytes.size();
  PutFrame(bytes, good, 0x55);
  PutFrame(bytes, good, 0x66);  // a first header counts only when a matching frame follows
  bytes.push_back(0xFF);        // damage between frames
  PutFrame(bytes, HeaderWord(1, 1, 1, 1, 1, 0, 0, 0), 0);  // another sample rate: skipped
  PutFrame(bytes, HeaderWord(1, 1, 1, 1, 0, 0, 3, 0), 0);  // single channel: skipped
  PutFrame(bytes, HeaderWord(1, 2, 0, 8, 0, 0, 1, 2), 0x11);  // layer and protection may change

  Bitstream s;
  OpenBitstreamMemory(&s, bytes.data(), u32(bytes.size()));
  FrameHeader h;
  InitFrameHeader(&h);
  FrameChecksum* checksum = reinterpret_cast<FrameChecksum*>(1);
  ASSERT_EQ(ReadFrameHeader(&h, &s, &checksum), 1);
  EXPECT_EQ(s.position, firstFrame + 4 + 28);
  EXPECT_EQ(checksum, nullptr);
  EXPECT_EQ(h.layer, 1u);
  EXPECT_EQ(GetBits(&s, 8), 0x55u);
  ASSERT_EQ(ReadFrameHeader(&h, &s, &checksum), 1);
  EXPECT_EQ(GetBits(&s, 8), 0x66u);
  ASSERT_EQ(ReadFrameHeader(&h, &s, &checksum), 1);
  EXPECT_EQ(h.layer, 2u);
  EXPECT_EQ(h.mode, 1u);
  ASSERT_NE(checksum, nullptr);
  EXPECT_EQ(h.storedChecksum, 0x1111);  // the first 16 bits of the body
  EXPECT_EQ(GetBits(&s, 8), 0x11u);
  EXPECT_EQ(ReadFrameHeader(&h, &s, &checksum), 0);
}

TEST(MpegHeader, StreamsWithoutRealFramesAreRefused) {
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {{"empty", {}}, {"garbage", {1, 2, 3, 0xFF, 0xF0, 9, 9}}, {"free format only", {}}, {"rate index 3", {}}};
  for (int i = 0; i < 8; i++) PutFrame(cases[2].bytes, HeaderWord(1, 3, 1, 0, 0, 0, 0, 0), 0x33);
  PutWord(cases[3].bytes, HeaderWord(1, 1, 1, 1, 3, 0, 0, 0));
  cases[3].bytes.resize(100, 0);
  for (const Case& c : cases) {
    Bitstream s;
    OpenBitstreamMemory(&s, c.bytes.data(), u32(c.bytes.size()));
    FrameHeader h;
    InitFrameHeader(&h);
    EXPECT_EQ(ReadFrameHeader(&h, &s, nullptr), 0) << c.what;
  }
}

TEST(MpegHeader, BitReadsStayInsideTheBody) {
  std::vector<u8> bytes;
  PutWord(bytes, 0xA5C3F00Fu);
  PutWord(bytes, 0x12345678u);
  bytes.push_back(0xFF);
  bytes.push_back(0xFF);
  Bitstream s;
  OpenBitstreamMemory(&s, bytes.data(), u32(bytes.size()));
  ASSERT_EQ(ReadFrameData(&s, 6), 1);
  EXPECT_EQ(GetBits(&s, 0), 0u);
  EXPECT_EQ(GetBits(&s, 4), 0xAu);
  EXPECT_EQ(GetBits(&s, 16), 0x5C3Fu);  // crosses a byte boundary
  EXPECT_EQ(GetBits(&s, 20), 0x00F12u);
  EXPECT_EQ(GetBits(&s, 12), 0x340u);  // the body's last 8 bits, then zeros past it
  EXPECT_EQ(GetBits(&s, 17), 0u);
  EXPECT_EQ(GetBits(&s, 32), 0u);
  // A body larger than the frame buffer is not read.
  std::vector<u8> big(FrameBufferSize + 10, 0xEE);
  OpenBitstreamMemory(&s, big.data(), u32(big.size()));
  EXPECT_EQ(ReadFrameData(&s, FrameBufferSize + 1), 0);
  OpenBitstreamMemory(&s, big.data(), u32(big.size()));
  EXPECT_EQ(ReadFrameData(&s, 3), 1);
  EXPECT_EQ(GetBits(&s, 32), 0xEEEEEE00u);
}

TEST(MpegHeader, ChecksumIsTheStandardCrc16) {
  FrameChecksum c;
  ResetChecksum(&c);
  for (char ch : std::string("123456789")) AddChecksumBits(&c, u8(ch), 8);
  EXPECT_EQ(TakeChecksum(&c), 0xAEE7);
  EXPECT_EQ(c.value, 0xFFFF);
  // Bits may come in any grouping.
  AddChecksumBits(&c, 0x313, 12);
  AddChecksumBits(&c, 0x2, 4);
  FrameChecksum d;
  ResetChecksum(&d);
  AddChecksumBits(&d, 0x3132, 16);
  EXPECT_EQ(c.value, d.value);
}

TEST(MpegHeader, AHeaderFoundPastDamageCountsOnlyWhenAnotherFollowsIt) {
  InitMpegTables();
  const u32 good = HeaderWord(1, 1, 1, 1, 0, 0, 0, 0);  // 32-byte frames
  struct Case {
    const char* what;
    size_t garbage;     // bytes of damage after the false header
    bool atTheEnd;      // the stream ends where the false header's frame would
    bool falseCounts;
  } cases[] = {
      {"a false header inside damaged bytes", 9, false, false},
      {"a false header whose frame would end past the next header", 40, false, false},
      {"a header whose frame ends the stream", 28, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u8> bytes;
    PutFrame(bytes, good, 0x55);
    PutFrame(bytes, good, 0x66);
    bytes.push_back(0x00);  // damage: the next byte is no longer where a header should be
    PutWord(bytes, good);   // looks like a header of a 32-byte frame
    bytes.insert(bytes.end(), c.garbage, 0x77);
    if (!c.atTheEnd) PutFrame(bytes, good, 0x88);
    Bitstream s;
    OpenBitstreamMemory(&s, bytes.data(), u32(bytes.size()));
    FrameHeader h;
    InitFrameHeader(&h);
    ASSERT_EQ(ReadFrameHeader(&h, &s, nullptr), 1);
    ASSERT_EQ(ReadFrameHeader(&h, &s, nullptr), 1);
    EXPECT_EQ(h.resynced, 0);
    ASSERT_EQ(ReadFrameHeader(&h, &s, nullptr), 1);
    EXPECT_EQ(h.resynced, 1);
    EXPECT_EQ(GetBits(&s, 8), c.falseCounts ? 0x77u : 0x88u);
    EXPECT_EQ(ReadFrameHeader(&h, &s, nullptr), 0);
  }
}
