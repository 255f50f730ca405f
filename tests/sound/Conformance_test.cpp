// The ISO/IEC 11172-4 conformance streams (and the MPEG-2 low-sampling-rate ones): every
// stream the decoder takes is within full accuracy of the reference decoder's float output,
// and the listed streams are within the rounding of their 16-bit reference files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>

#include "SoundTestKit.h"
#include "sound/SoundDecoder.h"

namespace {
// The streams with 16-bit references to meet: RMS under 0.35 LSB, no sample over 1 LSB.
bool HasPcmCriterion(const std::string& name) {
  static const char* const listed[] = {"l3-compl",  "l3-he_32khz", "l3-he_44khz", "l3-he_48khz", "l3-hecommon",
                                       "l3-si",     "l3-si_block", "l3-si_huff"};
  if (name.rfind("l1-", 0) == 0 || name.rfind("l2-fl", 0) == 0 || name == "l2-test32" || name.rfind("M2L3_", 0) == 0)
    return true;
  for (const char* n : listed)
    if (name == n) return true;
  return false;
}

std::vector<std::string> StreamNames(const char* prefix) {
  std::vector<std::string> names;
  std::string dir = SharedVectorPath("");
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".bit") == 0 && n.rfind(prefix, 0) == 0)
        names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Streams the decoder deliberately takes differently from the reference decoder: a free-format
// stream is refused; a stream that changes between one and two channels keeps to the mode
// of its first frame and skips the other frames (the reference decoder changes its output
// format there, so the two are not compared); a stream whose first frame points back into
// main data it never saw decodes nothing.
enum class Expect { FullAccuracy, Refused, Partial, Nothing };
Expect ExpectationOf(const std::string& name) {
  if (name == "l3-he_free") return Expect::Refused;
  if (name == "l3-he_mode") return Expect::Partial;
  if (name == "l3-sin1k0db") return Expect::Nothing;
  return Expect::FullAccuracy;
}
}  // namespace

TEST(Conformance, LegalStreamsMatchTheReferenceDecoder) {
  std::vector<std::string> names;
  for (const char* prefix : {"l1-", "l2-", "l3-", "M2L3_"})
    for (const std::string& n : StreamNames(prefix)) names.push_back(n);
  if (names.empty()) GTEST_SKIP() << "conformance streams not found";
  const bool haveReference = HaveProgram("mpg123");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::vector<u8> stream = ReadFileBytes(SharedVectorPath(name + ".bit"));
    ASSERT_FALSE(stream.empty());
    DecodedFloats ours = DecodeStreamToFloats(stream);
    Expect expect = ExpectationOf(name);
    if (expect == Expect::Refused) {
      EXPECT_FALSE(ours.opened);
      DecodedSound sound;
      EXPECT_EQ(DecodeSoundMemory(stream.data(), u32(stream.size()), &sound, 0), 0);
      EXPECT_EQ(sound.pcm, nullptr);
      EXPECT_EQ(sound.pcmBytes, 0u);
      continue;
    }
    ASSERT_TRUE(ours.opened);
    if (expect == Expect::Nothing) {
      EXPECT_TRUE(ours.values.empty());
      continue;
    }
    ASSERT_FALSE(ours.values.empty());
    if (expect == Expect::Partial) {
      EXPECT_EQ(ours.channels, 1u);
      continue;
    }
    if (haveReference) {
      std::vector<f32> reference = ReferenceFloats(SharedVectorPath(name + ".bit"));
      ASSERT_FALSE(reference.empty());
      Comparison c = CompareAligned(ours.values, reference, ours.frameValues);
      std::printf("%-22s mpg123: offset %lld frames, %zu values, RMS %.3g, max %.3g\n", name.c_str(),
                  (long long)c.offsetFrames, c.compared, c.rms, c.maxError);
      EXPECT_EQ(c.offsetFrames, 0);
      EXPECT_LT(c.rms, FullAccuracyRms);
      EXPECT_LE(c.maxError, FullAccuracyMax);
      EXPECT_EQ(ours.values.size(), reference.size());
    }
    if (HasPcmCriterion(name)) {
      std::vector<u8> raw = ReadFileBytes(SharedVectorPath(name + ".pcm"));
      std::vector<i16> pcm(raw.size() / 2);
      if (!pcm.empty()) std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
      Comparison c = ComparePcm16(ours.values, pcm);
      std::printf("%-22s pcm:    %zu values, RMS %.3f LSB, max %.2f LSB\n", name.c_str(), c.compared, c.rms, c.maxError);
      EXPECT_GT(c.compared, 0u);
      EXPECT_LT(c.rms, 0.35);
      EXPECT_LE(c.maxError, 1.0);
    }
  }
  if (!haveReference) GTEST_SKIP() << "mpg123 not installed: only the 16-bit references were compared";
}

TEST(Conformance, IllegalStreamsDecodeOrAreRefusedSafely) {
  std::vector<std::string> names = StreamNames("ILL");
  if (names.empty()) GTEST_SKIP() << "conformance streams not found";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::vector<u8> stream = ReadFileBytes(SharedVectorPath(name + ".bit"));
    DecodedSound sound;
    i32 ok = DecodeSoundMemory(stream.data(), u32(stream.size()), &sound, 0);
    if (ok) {
      ASSERT_NE(sound.pcm, nullptr);
      EXPECT_GE(sound.pcmBytes, 128u);
      EXPECT_TRUE(sound.channels == 1 || sound.channels == 2);
    } else {
      EXPECT_EQ(sound.pcm, nullptr);
    }
    FreeDecodedSound(&sound);
  }
  // A wrong checksum ends the sound at that frame: the Layer II stream with a bad CRC in
  // frame 2 gives exactly its first frame.
  std::vector<u8> wrong = ReadFileBytes(SharedVectorPath("ILL2_wrongcrc.bit"));
  if (!wrong.empty()) {
    DecodedFloats d = DecodeStreamToFloats(wrong);
    EXPECT_TRUE(d.opened);
    EXPECT_EQ(d.values.size() % 2304, 0u);
    EXPECT_LT(d.values.size(), 2304u * 2);
  }
}
