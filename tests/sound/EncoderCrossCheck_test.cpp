// Streams made here with Debian's encoders (lame for Layer III, twolame for Layer II) over
// every channel mode, the MPEG-1 and low sampling rates, every Layer II allocation table and
// with checksums, each decoded within full accuracy of the reference decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "SoundTestKit.h"
#include "sound/SoundDecoder.h"

namespace {
// Three seconds of test signal: tones, a noise burst and clicks (which make the encoders
// switch block types), different on the two channels.
std::vector<i16> MakeSignal(u32 rate, u32 channels, u32 seconds) {
  std::vector<i16> pcm;
  u32 seed = 12345;
  for (u32 i = 0; i < rate * seconds; i++) {
    f64 t = f64(i) / rate;
    for (u32 c = 0; c < channels; c++) {
      f64 v = 0.3 * std::sin(2 * 3.14159265 * (220.0 + 110.0 * c) * t) + 0.2 * std::sin(2 * 3.14159265 * 3150.0 * t * (1 + c));
      seed = seed * 1103515245u + 12345u;
      f64 noise = (f64((seed >> 16) & 0x7FFF) / 32768.0 - 0.5);
      if (t > 1.0 && t < 1.5) v += 0.5 * noise;
      if ((i % (rate / 3)) < 40) v += 0.6 * (c == 0 ? 1 : -1);
      v = std::max(-0.95, std::min(0.95, v));
      pcm.push_back(i16(v * 32767));
    }
  }
  return pcm;
}

struct EncodedCase {
  const char* what;
  const char* encoder;  // "lame" or "twolame"
  u32 rate;
  u32 channels;         // of the raw input
  const char* options;  // mode, bitrate, checksum
  u32 expectedLayer;
};

void CheckCase(const EncodedCase& c, const std::string& folder) {
  SCOPED_TRACE(c.what);
  std::vector<i16> pcm = MakeSignal(c.rate, c.channels, 3);
  std::string raw = folder + "/in.raw", out = folder + "/out.mpa";
  WriteFileBytes(raw, pcm.data(), pcm.size() * 2);
  std::string command;
  char rate[32];
  if (std::string(c.encoder) == "lame") {
    std::snprintf(rate, sizeof(rate), "%g", c.rate / 1000.0);
    command = "lame --quiet -r --bitwidth 16 -s " + std::string(rate) + " -t " + c.options + " " + Quote(raw) + " " + Quote(out);
  } else {
    std::snprintf(rate, sizeof(rate), "%u", c.rate);
    command = "twolame --quiet -r -s " + std::string(rate) + " -N " + std::to_string(c.channels) + " " + c.options + " " +
              Quote(raw) + " " + Quote(out);
  }
  int status = 0;
  RunCommand(command + " 2>&1", &status);
  ASSERT_EQ(status, 0) << command;
  std::vector<u8> stream = ReadFileBytes(out);
  ASSERT_FALSE(stream.empty());
  DecodedFloats ours = DecodeStreamToFloats(stream);
  ASSERT_TRUE(ours.opened);
  EXPECT_EQ(ours.layer, c.expectedLayer);
  EXPECT_EQ(ours.sampleRate, c.rate);
  std::vector<f32> reference = ReferenceFloats(out);
  ASSERT_FALSE(reference.empty());
  Comparison cmp = CompareAligned(ours.values, reference, ours.frameValues);
  std::printf("%-34s offset %lld, %zu values, RMS %.3g, max %.3g\n", c.what, (long long)cmp.offsetFrames, cmp.compared,
              cmp.rms, cmp.maxError);
  EXPECT_EQ(cmp.offsetFrames, 0);
  EXPECT_EQ(ours.values.size(), reference.size());
  EXPECT_LT(cmp.rms, FullAccuracyRms);
  EXPECT_LE(cmp.maxError, FullAccuracyMax);
  // The decoded sound has energy: the comparison is not of two silences.
  f64 energy = 0;
  for (f32 v : ours.values) energy += f64(v) * v;
  EXPECT_GT(energy / f64(ours.values.size()), 1e-3);
}
}  // namespace

TEST(EncoderCrossCheck, LayerThreeStreamsOfLame) {
  if (!HaveProgram("lame") || !HaveProgram("mpg123")) GTEST_SKIP() << "lame or mpg123 not installed";
  const EncodedCase cases[] = {
      {"III mono 16 kHz", "lame", 16000, 1, "-m m -b 32 --resample 16", 3},
      {"III stereo 22.05 kHz", "lame", 22050, 2, "-m s -b 64 --resample 22.05", 3},
      {"III joint 24 kHz with CRC", "lame", 24000, 2, "-m j -b 48 -p --resample 24", 3},
      {"III mono 32 kHz with CRC", "lame", 32000, 1, "-m m -b 64 -p", 3},
      {"III joint 44.1 kHz", "lame", 44100, 2, "-m j -b 128", 3},
      {"III stereo 44.1 kHz VBR", "lame", 44100, 2, "-m s -V 2", 3},
      {"III dual channel 48 kHz", "lame", 48000, 2, "-m d -b 192", 3},
      {"III joint 48 kHz 320 kbit/s CRC", "lame", 48000, 2, "-m j -b 320 -p", 3},
  };
  std::string folder = MakeTempFolder();
  for (const EncodedCase& c : cases) CheckCase(c, folder);
  RemoveTempFolder(folder);
}

TEST(EncoderCrossCheck, LayerTwoStreamsOfTwolame) {
  if (!HaveProgram("twolame") || !HaveProgram("mpg123")) GTEST_SKIP() << "twolame or mpg123 not installed";
  const EncodedCase cases[] = {
      {"II table a: 48 kHz 128 stereo", "twolame", 48000, 2, "-m s -b 128 -p", 2},
      {"II table b: 44.1 kHz 192 joint", "twolame", 44100, 2, "-m j -b 192 -p", 2},
      {"II table b: 32 kHz 256 dual", "twolame", 32000, 2, "-m d -b 256", 2},
      {"II table c: 44.1 kHz 48 mono", "twolame", 44100, 1, "-m m -b 48 -p", 2},
      {"II table c: 48 kHz 64 stereo", "twolame", 48000, 2, "-m s -b 64", 2},
      {"II table d: 32 kHz 32 mono", "twolame", 32000, 1, "-m m -b 32 -p", 2},
      {"II low rate 16 kHz 32 mono", "twolame", 16000, 1, "-m m -b 32 -p", 2},
      {"II low rate 22.05 kHz 96 joint", "twolame", 22050, 2, "-m j -b 96 -p", 2},
      {"II low rate 24 kHz 160 stereo", "twolame", 24000, 2, "-m s -b 160", 2},
  };
  std::string folder = MakeTempFolder();
  for (const EncodedCase& c : cases) CheckCase(c, folder);
  RemoveTempFolder(folder);
}

TEST(EncoderCrossCheck, FlippedBitUnderLayerTwoChecksumSilencesThatFrameOnly) {
  if (!HaveProgram("twolame")) GTEST_SKIP() << "twolame not installed";
  std::string folder = MakeTempFolder();
  std::vector<i16> pcm = MakeSignal(48000, 2, 1);
  WriteFileBytes(folder + "/in.raw", pcm.data(), pcm.size() * 2);
  int status = 0;
  RunCommand("twolame --quiet -r -s 48000 -N 2 -m s -b 192 -p " + Quote(folder + "/in.raw") + " " +
                 Quote(folder + "/out.mp2") + " 2>&1",
             &status);
  ASSERT_EQ(status, 0);
  std::vector<u8> stream = ReadFileBytes(folder + "/out.mp2");
  RemoveTempFolder(folder);
  const u32 frameBytes = 576;  // 192 kbit/s at 48 kHz: no padding
  ASSERT_GT(stream.size(), frameBytes * 10);
  DecodedFloats whole = DecodeStreamToFloats(stream);
  ASSERT_EQ(whole.values.size(), (stream.size() / frameBytes) * 2304);
  for (u32 frame : {3u, 7u}) {
    SCOPED_TRACE(frame);
    std::vector<u8> damaged = stream;
    damaged[frame * frameBytes + 6] ^= 0x80;  // the first allocation bit, under the checksum
    DecodedFloats d = DecodeStreamToFloats(damaged);
    ASSERT_EQ(d.values.size(), whole.values.size());
    const size_t from = size_t(frame) * 2304, to = from + 2304;
    for (size_t i = 0; i < from; i++) ASSERT_EQ(d.values[i], whole.values[i]) << i;
    for (size_t i = from; i < to; i++) ASSERT_EQ(d.values[i], 0.0f) << i;
    // Two frames on, the synthesis filters have forgotten the gap.
    for (size_t i = to + 2304; i < d.values.size(); i++) ASSERT_NEAR(d.values[i], whole.values[i], 1e-6) << i;
  }
}
