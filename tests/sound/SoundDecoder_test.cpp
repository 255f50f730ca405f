// The decoder driver: the 16-bit conversion and its dither, the PCM block and its size, the
// file path through the game file layer (loose scrambled files and archive entries), and
// damaged streams: forbidden Layer I allocations, wild Layer III side information, and main
// data that reaches back before the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "SoundTestKit.h"
#include "core/ArchiveTools.h"
#include "core/FormatKeys.h"
#include "core/GameFile.h"
#include "sound/MpegHeader.h"
#include "sound/MpegTables.h"
#include "sound/SoundDecoder.h"

namespace {
struct BitWriter {
  std::vector<u8> bytes;
  u32 bits = 0;
  void Put(u32 value, u32 n) {
    for (u32 i = n; i-- > 0;) {
      if (bits % 8 == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= u8(0x80 >> (bits % 8));
      bits++;
    }
  }
};

// One Layer I single-channel frame at 44.1 kHz: subband 0 with the given allocation, scale
// factor index and sample code, every other subband silent.
void PutLayer1Frame(std::vector<u8>& out, u32 bitrateIndex, u32 allocation, u32 scale, u32 code) {
  FrameHeader h;
  InitFrameHeader(&h);
  h.version = 1;
  h.sampleRateIndex = 0;
  u32 word = 0xFFF00000u | (1u << 19) | (3u << 17) | (1u << 16) | (bitrateIndex << 12) | (3u << 6);
  DecodeHeaderWord(&h, word);
  GetFrameSize(&h);
  BitWriter w;
  w.Put(word, 32);
  w.Put(allocation, 4);
  for (int sb = 1; sb < 32; sb++) w.Put(0, 4);
  u32 bits = (allocation == 0 || allocation == 15) ? 0 : allocation + 1;
  if (bits != 0) {
    w.Put(scale, 6);
    for (int t = 0; t < 12; t++) w.Put(code, bits);
  }
  w.bytes.resize(4 + h.frameSize, 0);
  out.insert(out.end(), w.bytes.begin(), w.bytes.end());
}

void SetBits(std::vector<u8>& bytes, size_t bitOffset, u32 value, u32 n) {
  for (u32 i = 0; i < n; i++) {
    size_t b = bitOffset + i;
    u8 mask = u8(0x80 >> (b % 8));
    if ((value >> (n - 1 - i)) & 1) bytes[b / 8] |= mask;
    else bytes[b / 8] &= u8(~mask);
  }
}

// Frame starts of a stream, by walking its headers.
std::vector<size_t> FrameStarts(const std::vector<u8>& s) {
  std::vector<size_t> starts;
  size_t at = 0;
  while (at + 4 <= s.size() && s[at] == 0xFF && (s[at + 1] & 0xE0) == 0xE0) {
    u32 word = (u32(s[at]) << 24) | (u32(s[at + 1]) << 16) | (u32(s[at + 2]) << 8) | s[at + 3];
    FrameHeader h;
    InitFrameHeader(&h);
    h.version = (word >> 19) & 1;
    h.sampleRateIndex = (word >> 10) & 3;
    DecodeHeaderWord(&h, word);
    GetFrameSize(&h);
    starts.push_back(at);
    at += 4 + h.frameSize;
  }
  return starts;
}

std::vector<u8> LameStream(const char* options, u32 rate, u32 channels) {
  std::string folder = MakeTempFolder();
  std::vector<i16> pcm(rate * 2 * channels);
  for (size_t i = 0; i < pcm.size(); i++) pcm[i] = i16(12000 * std::sin(0.05 * f64(i)) + ((i % 1000) < 20 ? 9000 : 0));
  WriteFileBytes(folder + "/in.raw", pcm.data(), pcm.size() * 2);
  char command[512];
  std::snprintf(command, sizeof(command), "lame --quiet -r --bitwidth 16 -s %g -t %s %s %s 2>&1", rate / 1000.0, options,
                Quote(folder + "/in.raw").c_str(), Quote(folder + "/out.mp3").c_str());
  RunCommand(command);
  std::vector<u8> stream = ReadFileBytes(folder + "/out.mp3");
  RemoveTempFolder(folder);
  return stream;
}

// One Layer III frame at 22050 Hz, joint stereo with the given mode extension, 80 kbit/s,
// main data in the frame itself. Each channel holds quantised values of 1 at the listed
// lines (in the order the Huffman decoding fills them), coded as count1 quadruples of
// table B at global gain 170. The left channel has no scale factors (scalefac_compress 0);
// the right one has rightCompress and the listed (bits, value) scale factors.
struct LowRateChannel {
  std::vector<u32> lines;
  u32 compress = 0;
  std::vector<std::pair<u32, u32>> scaleFactors;
};
void PutLowRateFrame(std::vector<u8>& out, u32 modeExtension, bool shortBlocks, const LowRateChannel (&channels)[2]) {
  FrameHeader h;
  InitFrameHeader(&h);
  h.version = 0;
  h.sampleRateIndex = 0;
  u32 word = 0xFFF00000u | (1u << 17) | (1u << 16) | (9u << 12) | (1u << 6) | (modeExtension << 4);
  DecodeHeaderWord(&h, word);
  GetFrameSize(&h);
  BitWriter main[2];
  for (u32 ch = 0; ch < 2; ch++) {
    const LowRateChannel& c = channels[ch];
    for (const auto& [bits, value] : c.scaleFactors) main[ch].Put(value, bits);
    u32 values[576] = {};
    u32 end = 0;
    for (u32 line : c.lines) {
      values[line] = 1;
      end = std::max(end, line + 1);
    }
    for (u32 q = 0; q < (end + 3) / 4; q++) {
      u32 v = (values[4 * q] << 3) | (values[4 * q + 1] << 2) | (values[4 * q + 2] << 1) | values[4 * q + 3];
      main[ch].Put(15 - v, 4);                                      // table B codeword
      for (u32 k = 0; k < 4; k++)
        if (values[4 * q + k]) main[ch].Put(0, 1);                    // positive
    }
  }
  BitWriter w;
  w.Put(word, 32);
  w.Put(0, 8);  // main_data_begin
  w.Put(0, 2);  // private bits
  for (u32 ch = 0; ch < 2; ch++) {
    w.Put(main[ch].bits, 12);  // part2_3_length
    w.Put(0, 9);               // big_values
    w.Put(170, 8);             // global_gain
    w.Put(channels[ch].compress, 9);
    w.Put(shortBlocks ? 1 : 0, 1);
    if (shortBlocks) {
      w.Put(2, 2);   // block_type
      w.Put(0, 1);   // mixed_block_flag
      w.Put(0, 10);  // table_select
      w.Put(0, 9);   // subblock_gain
    } else {
      w.Put(0, 15);  // table_select
      w.Put(0, 7);   // region counts
    }
    w.Put(0, 1);  // scalefac_scale
    w.Put(1, 1);  // count1table_select: table B
  }
  for (u32 ch = 0; ch < 2; ch++)
    for (u32 i = 0; i < main[ch].bits; i++) w.Put((main[ch].bytes[i / 8] >> (7 - i % 8)) & 1, 1);
  EXPECT_LE(w.bytes.size(), 4 + h.frameSize);
  w.bytes.resize(4 + h.frameSize, 0);
  out.insert(out.end(), w.bytes.begin(), w.bytes.end());
}
}  // namespace

TEST(ConvertToPcm16, RoundsHalvesUpwardAndClampsWithoutDither) {
  const struct {
    f32 in;
    i16 out;
  } cases[] = {{0.0f, 0},         {0.49f, 0},         {0.5f, 1},           {-0.5f, 0},         {-0.51f, -1},
               {1.5f, 2},         {-1.5f, -1},        {32766.6f, 32767},   {32767.0f, 32767},  {32768.0f, 32767},
               {1e9f, 32767},     {-32768.0f, -32768}, {-32768.6f, -32768}, {-40000.0f, -32768}, {INFINITY, 32767},
               {-INFINITY, -32768}};
  for (const auto& c : cases) {
    i16 out = 123;
    ConvertToPcm16(&out, &c.in, 1, 0, 0.0);
    EXPECT_EQ(out, c.out) << c.in;
  }
  // A NaN of a damaged stream gives a value, not an undefined conversion.
  f32 nan[2] = {NAN, -NAN};
  i16 out[2];
  ConvertToPcm16(out, nan, 2, 1, 1.0);
  EXPECT_EQ(out[0], -32768);
}

TEST(ConvertToPcm16, DitherIsTriangularAroundTheValue) {
  const i32 n = 200000;
  std::vector<f32> in(n);
  for (i32 i = 0; i < n; i++) in[i] = 100.3f + f32(i % 7) * 0.1f;
  std::vector<i16> out(n);
  ConvertToPcm16(out.data(), in.data(), n, 1, 1.0);
  f64 sum = 0, squares = 0, worst = 0;
  for (i32 i = 0; i < n; i++) {
    f64 e = f64(out[i]) - f64(in[i]);
    sum += e;
    squares += e * e;
    worst = std::max(worst, std::fabs(e));
  }
  EXPECT_NEAR(sum / n, 0.0, 0.01);
  EXPECT_NEAR(std::sqrt(squares / n), 0.5, 0.03);  // 1/6 of the dither plus 1/12 of rounding
  EXPECT_LE(worst, 1.5);
  // The noise source: 15-bit values from 0 to 1.
  f32 lowest = 1, highest = 0;
  for (int i = 0; i < 400000; i++) {
    f32 v = DitherNoise();
    f32 steps = v * 32767.0f;
    ASSERT_NEAR(steps, std::round(steps), 1e-2);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
}

TEST(SoundDecoder, PcmBlockOfAStreamWithinItsEstimate) {
  std::vector<u8> stream;
  for (int i = 0; i < 20; i++) PutLayer1Frame(stream, 1, 3, 4, 12);
  DecodedSound sound;
  ASSERT_EQ(DecodeSoundMemory(stream.data(), u32(stream.size()), &sound, 0), 1);
  EXPECT_EQ(sound.sampleRate, 44100u);
  EXPECT_EQ(sound.channels, 1u);
  EXPECT_EQ(sound.mode, 3u);
  EXPECT_EQ(sound.layer, 1u);
  EXPECT_EQ(sound.version, 1u);
  EXPECT_EQ(sound.bitrateIndex, 1u);
  EXPECT_EQ(sound.frameSize, 28u);
  EXPECT_NEAR(sound.lengthMs, 20 * 8.707483, 1e-3);
  const u32 samples = 20 * 384;
  EXPECT_EQ(sound.pcmBytes, 2 * u32(44100.0 * sound.lengthMs * 0.001) + 128);
  ASSERT_GE(sound.pcmBytes / 2, samples + 64);
  DecodedFloats floats = DecodeStreamToFloats(stream);
  ASSERT_EQ(floats.values.size(), samples);
  f64 energy = 0;
  for (u32 i = 0; i < samples; i++) {
    EXPECT_LE(std::fabs(f64(sound.pcm[i]) - floats.values[i] * 32768.0), 1.5) << i;
    energy += floats.values[i] * floats.values[i];
  }
  EXPECT_GT(energy, 1.0);
  for (u32 i = samples; i < sound.pcmBytes / 2; i++) ASSERT_EQ(sound.pcm[i], 0) << i;
  FreeDecodedSound(&sound);
  EXPECT_EQ(sound.pcm, nullptr);
}

TEST(SoundDecoder, SoundLongerThanItsEstimateIsKeptWhole) {
  // A large first frame makes the estimate from the first header far too small.
  std::vector<u8> stream;
  PutLayer1Frame(stream, 14, 3, 4, 12);
  for (int i = 0; i < 60; i++) PutLayer1Frame(stream, 1, 3, 4, 12);
  DecodedSound sound;
  ASSERT_EQ(DecodeSoundMemory(stream.data(), u32(stream.size()), &sound, 0), 1);
  const u32 samples = 61 * 384;
  EXPECT_EQ(sound.pcmBytes, (samples + 64) * 2);
  DecodedFloats floats = DecodeStreamToFloats(stream);
  ASSERT_EQ(floats.values.size(), samples);
  for (u32 i = samples - 384; i < samples; i++) EXPECT_LE(std::fabs(f64(sound.pcm[i]) - floats.values[i] * 32768.0), 1.5);
  for (u32 i = samples; i < samples + 64; i++) EXPECT_EQ(sound.pcm[i], 0);
  FreeDecodedSound(&sound);
}

TEST(SoundDecoder, ForbiddenLayerOneAllocationIsSilence) {
  std::vector<u8> loud, forbidden;
  for (int i = 0; i < 4; i++) {
    PutLayer1Frame(loud, 1, 3, 0, 13);
    PutLayer1Frame(forbidden, 1, 15, 0, 13);
  }
  DecodedFloats a = DecodeStreamToFloats(loud), b = DecodeStreamToFloats(forbidden);
  ASSERT_EQ(a.values.size(), 4u * 384);
  ASSERT_EQ(b.values.size(), 4u * 384);
  f64 energy = 0;
  for (size_t i = 0; i < a.values.size(); i++) {
    energy += a.values[i] * a.values[i];
    EXPECT_EQ(b.values[i], 0.0f);
  }
  EXPECT_GT(energy, 10.0);
}

TEST(SoundDecoder, FilePathReadsScrambledFilesAndArchiveEntries) {
  std::vector<u8> stream;
  for (int i = 0; i < 12; i++) PutLayer1Frame(stream, 1, 4, 2, 20 - i);
  std::vector<u8> scrambled = stream;
  for (u8& b : scrambled) b ^= SoundScrambleByte;
  std::string folder = MakeTempFolder();
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  WriteFileBytes("LOOSE.WAC", scrambled.data(), scrambled.size());
  ArchiveSource entry{"RES\\WAVE\\PACKED.WAC", scrambled.data(), u32(scrambled.size())};
  ASSERT_EQ(WriteArchiveFile("SOUNDS.DAT", &entry, 1), 1);
  ASSERT_NE(MountArchive("SOUNDS.DAT"), 0);

  DecodedFloats expected = DecodeStreamToFloats(stream);
  for (const char* name : {"LOOSE.WAC", "loose.wac", "RES\\WAVE\\PACKED.WAC"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(OpenSoundStream(name), 1);
    static f32 frame[MaxFrameValues];
    std::vector<f32> values;
    u32 bytes;
    while ((bytes = DecodeSoundFrame(frame)) > 0) values.insert(values.end(), frame, frame + bytes / 4);
    CloseSoundStream();
    EXPECT_EQ(values, expected.values);
    DecodedSound sound;
    ASSERT_EQ(DecodeSoundFile(name, &sound, 0), 1);
    EXPECT_EQ(sound.layer, 1u);
    EXPECT_GE(sound.pcmBytes / 2, expected.values.size() + 64);
    FreeDecodedSound(&sound);
  }
  DecodedSound missing;
  std::memset(&missing, 0xAB, sizeof(missing));
  EXPECT_EQ(DecodeSoundFile("RES\\WAVE\\NONE.WAC", &missing, 0), 0);
  EXPECT_EQ(missing.pcm, nullptr);
  EXPECT_EQ(missing.pcmBytes, 0u);
  EXPECT_EQ(missing.sampleRate, 0u);
  UnmountArchive("SOUNDS.DAT");
  ASSERT_EQ(chdir(previous), 0);
  RemoveTempFolder(folder);
}

TEST(SoundDecoder, DamagedLayerThreeSideInformation) {
  if (!HaveProgram("lame")) GTEST_SKIP() << "lame not installed";
  std::vector<u8> stream = LameStream("-m m -b 96", 44100, 1);
  std::vector<size_t> starts = FrameStarts(stream);
  ASSERT_GT(starts.size(), 20u);
  DecodedFloats intact = DecodeStreamToFloats(stream);
  ASSERT_EQ(intact.values.size(), starts.size() * 1152);
  // MPEG-1 single channel without checksum: the side information starts after the header;
  // granule 0's fields follow main_data_begin (9), private bits (5) and scfsi (4).
  const size_t g0 = 32 + 18;
  struct Case {
    const char* what;
    void (*damage)(std::vector<u8>&, size_t);
  } cases[] = {
      {"big_values 511, wild regions and tables", [](std::vector<u8>& s, size_t bit) {
         SetBits(s, bit + 12, 511, 9);   // big_values
         SetBits(s, bit + 33, 0, 1);     // no window switching
         SetBits(s, bit + 34, 31, 5);    // table_select: 31, 24, 13
         SetBits(s, bit + 39, 24, 5);
         SetBits(s, bit + 44, 13, 5);
         SetBits(s, bit + 49, 15, 4);    // region0_count
         SetBits(s, bit + 53, 7, 3);     // region1_count
       }},
      {"forbidden block type with window switching", [](std::vector<u8>& s, size_t bit) {
         SetBits(s, bit + 33, 1, 1);
         SetBits(s, bit + 34, 0, 2);
       }},
      {"global gain and scale at their largest", [](std::vector<u8>& s, size_t bit) {
         SetBits(s, bit + 21, 255, 8);
         SetBits(s, bit + 29, 15, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u8> damaged = stream;
    for (size_t f = 5; f < starts.size(); f += 3) c.damage(damaged, starts[f] * 8 + g0);
    DecodedFloats d = DecodeStreamToFloats(damaged);
    EXPECT_GT(d.values.size(), 5u * 1152);
    EXPECT_LE(d.values.size(), intact.values.size());
    for (f32 v : d.values) ASSERT_TRUE(std::isfinite(v));
    // The undamaged frames before the first damage decode as before.
    for (size_t i = 0; i < 4 * 1152; i++) ASSERT_EQ(d.values[i], intact.values[i]);
  }
}

TEST(SoundDecoder, StreamCutInsideTheReservoirDecodesFromItsFirstCompleteFrame) {
  if (!HaveProgram("lame")) GTEST_SKIP() << "lame not installed";
  std::vector<u8> stream = LameStream("-m j -b 128", 44100, 2);
  std::vector<size_t> starts = FrameStarts(stream);
  ASSERT_GT(starts.size(), 20u);
  // main_data_begin is the first 9 bits after the header.
  auto beginOf = [&](size_t f) { return (u32(stream[starts[f] + 4]) << 1) | (stream[starts[f] + 5] >> 7); };
  EXPECT_EQ(beginOf(0), 0u);
  size_t pointing = 0;
  for (size_t f = 5; f < starts.size() && pointing == 0; f++)
    if (beginOf(f) > 0) pointing = f;
  ASSERT_NE(pointing, 0u);
  DecodedFloats whole = DecodeStreamToFloats(stream);
  ASSERT_EQ(whole.values.size(), starts.size() * 2304);
  std::vector<u8> cut(stream.begin() + long(starts[pointing]), stream.end());
  DecodedFloats d = DecodeStreamToFloats(cut);
  ASSERT_TRUE(d.opened);
  // The frame that points back gives nothing; decoding goes on with the next ones (its
  // own main data completes the next frame's).
  const size_t left = starts.size() - pointing;
  ASSERT_EQ(d.values.size() % 2304, 0u);
  EXPECT_LT(d.values.size(), left * 2304);
  EXPECT_GE(d.values.size(), (left - 2) * 2304);
  // Once the filters have settled, the cut stream sounds as the whole one does.
  const size_t tail = 10 * 2304;
  for (size_t i = 0; i < tail; i++)
    ASSERT_NEAR(d.values[d.values.size() - tail + i], whole.values[whole.values.size() - tail + i], 1e-5) << i;
}

TEST(SoundDecoder, LayerThreeFrameWithLengthsPastItsMainDataIsOneFrameOfSilence) {
  if (!HaveProgram("lame")) GTEST_SKIP() << "lame not installed";
  std::vector<u8> stream = LameStream("-m m -b 96", 44100, 1);
  std::vector<size_t> starts = FrameStarts(stream);
  ASSERT_GT(starts.size(), 20u);
  DecodedFloats intact = DecodeStreamToFloats(stream);
  ASSERT_EQ(intact.values.size(), starts.size() * 1152);
  // part2_3_length of granule 0 (12 bits after main_data_begin, private bits and scfsi).
  std::vector<u8> damaged = stream;
  const size_t frame = 10;
  SetBits(damaged, starts[frame] * 8 + 32 + 18, 4095, 12);
  DecodedFloats d = DecodeStreamToFloats(damaged);
  ASSERT_EQ(d.values.size(), intact.values.size());
  for (size_t i = 0; i < frame * 1152; i++) ASSERT_EQ(d.values[i], intact.values[i]) << i;
  for (size_t i = frame * 1152; i < (frame + 1) * 1152; i++) ASSERT_EQ(d.values[i], 0.0f) << i;
  f64 energy = 0;
  for (size_t i = (frame + 1) * 1152; i < d.values.size(); i++) energy += f64(d.values[i]) * d.values[i];
  EXPECT_GT(energy, 1.0);
}

TEST(SoundDecoder, EncoderInfoFrameIsSkippedAndTheBlockEndsWithTheSound) {
  if (!HaveProgram("lame")) GTEST_SKIP() << "lame not installed";
  // Without -t the encoder writes its Info frame first; a VBR stream's small first frame
  // makes the estimate from the first header far too long.
  std::string folder = MakeTempFolder();
  std::vector<i16> pcm(44100 * 2);
  for (size_t i = 0; i < pcm.size(); i++) pcm[i] = i16((i / 4410) % 2 ? 12000 * std::sin(0.05 * f64(i)) : 0);
  WriteFileBytes(folder + "/in.raw", pcm.data(), pcm.size() * 2);
  RunCommand("lame --quiet -r --bitwidth 16 -s 44.1 -m m -V 2 " + Quote(folder + "/in.raw") + " " +
             Quote(folder + "/out.mp3") + " 2>&1");
  std::vector<u8> stream = ReadFileBytes(folder + "/out.mp3");
  RemoveTempFolder(folder);
  std::vector<size_t> starts = FrameStarts(stream);
  ASSERT_GT(starts.size(), 20u);
  ASSERT_TRUE(std::memcmp(&stream[starts[0] + 4 + 17], "Info", 4) == 0 ||
              std::memcmp(&stream[starts[0] + 4 + 17], "Xing", 4) == 0);
  DecodedFloats floats = DecodeStreamToFloats(stream);
  ASSERT_EQ(floats.values.size(), (starts.size() - 1) * 1152);
  DecodedSound sound;
  ASSERT_EQ(DecodeSoundMemory(stream.data(), u32(stream.size()), &sound, 0), 1);
  EXPECT_EQ(sound.pcmBytes, (floats.values.size() + 64) * 2);
  EXPECT_GT(sound.lengthMs * 44.1, 1.0 * floats.values.size());  // the estimate was longer
  for (size_t i = floats.values.size(); i < sound.pcmBytes / 2; i++) ASSERT_EQ(sound.pcm[i], 0) << i;
  if (HaveProgram("mpg123")) {
    std::string again = MakeTempFolder();
    WriteFileBytes(again + "/s.mp3", stream.data(), stream.size());
    std::vector<f32> reference = ReferenceFloats(again + "/s.mp3");
    RemoveTempFolder(again);
    Comparison c = CompareAligned(floats.values, reference, 1152);
    EXPECT_EQ(c.offsetFrames, 0);
    EXPECT_EQ(floats.values.size(), reference.size());
    EXPECT_LT(c.rms, FullAccuracyRms);
  }
  FreeDecodedSound(&sound);
}

TEST(SoundDecoder, UnknownRateCandidatesBeforeAStreamAreSkipped) {
  std::vector<u8> plain;
  for (int i = 0; i < 6; i++) PutLayer1Frame(plain, 1, 3, 4, 12 + i);
  std::vector<u8> prefixed = {0xFF, 0xFB, 0x9C, 0x00, 0x12, 0xFF, 0xFD, 0x0C, 0x40};
  prefixed.insert(prefixed.end(), plain.begin(), plain.end());
  DecodedFloats expected = DecodeStreamToFloats(plain);
  testing::internal::CaptureStderr();
  DecodedFloats got = DecodeStreamToFloats(prefixed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(got.opened);
  EXPECT_EQ(got.values, expected.values);
  // Only candidates with the reserved rate: refused, and said so.
  std::vector<u8> unknown;
  for (int i = 0; i < 4; i++) {
    std::vector<u8> frame;
    PutLayer1Frame(frame, 1, 3, 4, 12);
    frame[2] |= 0x0C;
    unknown.insert(unknown.end(), frame.begin(), frame.end());
  }
  testing::internal::CaptureStderr();
  DecodedSound sound;
  EXPECT_EQ(DecodeSoundMemory(unknown.data(), u32(unknown.size()), &sound, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown sample frequency!\n");
  EXPECT_EQ(sound.pcm, nullptr);
}

// Intensity stereo at the low rates: the top band (long 21, short 12) carries no position
// and takes the one of the band below when that band is intensity coded too; when the
// intensity region begins at the top band its position is 0, the same level in both
// channels. Three streams tell the levels apart (the decoding is linear): the left channel
// alone without intensity (its plain sound), the right channel alone, and both.
TEST(SoundDecoder, LowRateIntensityTopBandTakesItsPositionFromTheBandBelow) {
  // Lines at 22050 Hz: long bands 19, 20 and 21 are 396-463, 464-521 and 522-575; short
  // bands 10, 11 and 12 (window w) start at 300, 396 and 522 + 32w, 42w and 18w.
  auto longLines = [](u32 from, u32 to) {
    std::vector<u32> l;
    for (u32 i = from; i < to; i++) l.push_back(i);
    return l;
  };
  auto shortLines = [](u32 start, u32 width) {
    std::vector<u32> l;
    for (u32 w = 0; w < 3; w++)
      for (u32 f = 0; f < width; f++) l.push_back(start + w * width + f);
    return l;
  };
  // scalefac_compress 6 of the right channel in intensity stereo: intensity_scale 0
  // (ratio steps of 2^-1/4), lengths 0, 0 and 3 bits; the last partition (long bands
  // 14-20, short bands 8-11) holds position 5 everywhere (left at 2^-3/4, right at 1).
  std::vector<std::pair<u32, u32>> longPositions(7, {3, 5}), shortPositions(12, {3, 5});
  const f64 belowRatio = std::pow(2.0, -0.75);
  struct Case {
    const char* what;
    bool shortBlocks;
    std::vector<u32> left, right;
    f64 leftRatio;  // of the top band
  } cases[] = {
      {"long, right up to band 20", false, longLines(522, 576), longLines(464, 522), 1.0},
      {"long, right up to band 19", false, longLines(522, 576), longLines(396, 464), belowRatio},
      {"short, right up to band 11", true, shortLines(522, 18), shortLines(396, 42), 1.0},
      {"short, right up to band 10", true, shortLines(522, 18), shortLines(300, 32), belowRatio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto& positions = c.shortBlocks ? shortPositions : longPositions;
    auto stream = [&](u32 modeExtension, bool withLeft, bool withRight) {
      LowRateChannel ch[2];
      if (withLeft) ch[0].lines = c.left;
      if (withRight) ch[1] = {c.right, 6, positions};
      std::vector<u8> s;
      for (int f = 0; f < 4; f++) PutLowRateFrame(s, modeExtension, c.shortBlocks, ch);
      return DecodeStreamToFloats(s);
    };
    DecodedFloats leftPlain = stream(0, true, false);
    DecodedFloats rightOnly = stream(1, false, true);
    DecodedFloats both = stream(1, true, true);
    ASSERT_EQ(leftPlain.channels, 2u);
    ASSERT_EQ(leftPlain.values.size(), 4u * 1152);
    ASSERT_EQ(rightOnly.values.size(), leftPlain.values.size());
    ASSERT_EQ(both.values.size(), leftPlain.values.size());
    f64 leftEnergy = 0, rightEnergy = 0, leftError = 0, rightError = 0;
    for (size_t i = 0; i < both.values.size(); i += 2) {
      const f64 l = leftPlain.values[i];
      leftEnergy += l * l;
      rightEnergy += f64(rightOnly.values[i + 1]) * rightOnly.values[i + 1];
      leftError = std::max(leftError, std::fabs(both.values[i] - c.leftRatio * l));
      // The right channel's top band is the left one's at level 1.
      rightError = std::max(rightError, std::fabs(both.values[i + 1] - (rightOnly.values[i + 1] + l)));
    }
    EXPECT_GT(leftEnergy, 1e-4);
    EXPECT_GT(rightEnergy, 1e-4);
    EXPECT_LT(leftError, 1e-6);
    EXPECT_LT(rightError, 1e-6);
  }
}
