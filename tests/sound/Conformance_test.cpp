// The ISO/IEC 11172-4 conformance streams (and the MPEG-2 low-sampling-rate ones): every
// stream the decoder takes is within full accuracy of the reference decoder's float output,
// and the listed streams are within the rounding of their 16-bit reference files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include "SoundTestKit.h"
#include "sound/SoundDecoder.h"

namespace {
// The streams with 16-bit references to meet besides the reference decoder's output.
bool HasPcmCriterion(const std::string& name) {
  static const char* const listed[] = {"l3-compl",  "l3-he_32khz", "l3-he_44khz", "l3-he_48khz", "l3-hecommon",
                                       "l3-si",     "l3-si_block", "l3-si_huff", "l3-sin1k0db"};
  if (name.rfind("l1-", 0) == 0 || name.rfind("l2-fl", 0) == 0 || name == "l2-test32" || name.rfind("M2L3_", 0) == 0)
    return true;
  for (const char* n : listed)
    if (name == n) return true;
  return false;
}

// Every stream of the set. When the folder is there, each must be there too.
const char* const AllStreams[] = {
    "ILL2_center2", "ILL2_dual", "ILL2_dynx22", "ILL2_dynx31", "ILL2_dynx32", "ILL2_ext_switching", "ILL2_layer1",
    "ILL2_layer3", "ILL2_mono", "ILL2_multilingual", "ILL2_overalloc1", "ILL2_overalloc2", "ILL2_prediction",
    "ILL2_samples", "ILL2_scf63", "ILL2_tca21", "ILL2_tca30", "ILL2_tca30_PC", "ILL2_tca31_PC", "ILL2_tca31_mtx0",
    "ILL2_tca31_mtx2", "ILL2_tca32_PC", "ILL2_wrongcrc", "ILL4_ext_id1", "ILL4_sync", "ILL4_wrong_length1",
    "ILL4_wrong_length2", "ILL4_wrongcrc", "M2L3_bitrate_16_all", "M2L3_bitrate_22_all", "M2L3_bitrate_24_all",
    "M2L3_compl24", "M2L3_noise", "l1-fl1", "l1-fl2", "l1-fl3", "l1-fl4", "l1-fl5", "l1-fl6", "l1-fl7", "l1-fl8",
    "l2-fl10", "l2-fl11", "l2-fl12", "l2-fl13", "l2-fl14", "l2-fl15", "l2-fl16", "l2-test32", "l3-compl",
    "l3-he_32khz", "l3-he_44khz", "l3-he_48khz", "l3-he_free", "l3-he_mode", "l3-hecommon", "l3-si", "l3-si_block",
    "l3-si_huff", "l3-sin1k0db", "l3-test45", "l3-test46"};

bool VectorFolderExists() {
  DIR* d = opendir(SharedVectorPath("").c_str());
  if (d == nullptr) return false;
  closedir(d);
  return true;
}

std::vector<std::string> StreamNames(bool illegal) {
  std::vector<std::string> names;
  for (const char* n : AllStreams)
    if ((std::strncmp(n, "ILL", 3) == 0) == illegal) names.push_back(n);
  return names;
}

// Streams the decoder deliberately takes differently from the reference decoder:
// - a free-format stream is refused;
// - a stream that changes between one and two channels keeps to the mode of its first
//   frame (the reference decoder changes its output format there): it is compared over
//   the first run of frames in that mode;
// - a stream cut inside the bit reservoir gives nothing for its first frames, where the
//   reference decoder gives silence;
// - the low-rate intensity-stereo streams follow the standard's "not coded" position
//   (2^slen - 1), where the reference decoder keeps to 7, and give the top band position 0
//   when the intensity region begins there, where it takes the band below's: they are
//   held to their 16-bit references instead.
enum class Expect { FullAccuracy, Refused, FirstMode, CutInReservoir, LowRateIntensity };
Expect ExpectationOf(const std::string& name) {
  if (name == "l3-he_free") return Expect::Refused;
  if (name == "l3-he_mode") return Expect::FirstMode;
  if (name == "l3-sin1k0db") return Expect::CutInReservoir;
  if (name == "l3-test45" || name == "l3-test46") return Expect::LowRateIntensity;
  return Expect::FullAccuracy;
}

std::vector<i16> ReadPcm(const std::string& name) {
  std::vector<u8> raw = ReadFileBytes(SharedVectorPath(name + ".pcm"));
  std::vector<i16> pcm(raw.size() / 2);
  if (!pcm.empty()) std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
  return pcm;
}

// Within the rounding of a 16-bit reference: RMS under 0.35 LSB, no sample over 1 LSB.
void ExpectPcmCriterion(const std::string& name, const std::vector<f32>& ours, const std::vector<i16>& pcm) {
  Comparison c = ComparePcm16(ours, pcm);
  std::printf("%-22s pcm:    %zu values, RMS %.3f LSB, max %.2f LSB\n", name.c_str(), c.compared, c.rms, c.maxError);
  EXPECT_GT(c.compared, 0u);
  EXPECT_LT(c.rms, 0.35);
  EXPECT_LE(c.maxError, 1.0);
}

void ExpectFullAccuracy(const std::string& name, const std::vector<f32>& ours, const std::vector<f32>& reference,
                        u32 frameValues, i64 offsetFrames) {
  Comparison c = CompareAligned(ours, reference, frameValues);
  std::printf("%-22s mpg123: offset %lld frames, %zu values, RMS %.3g, max %.3g\n", name.c_str(),
              (long long)c.offsetFrames, c.compared, c.rms, c.maxError);
  EXPECT_EQ(c.offsetFrames, offsetFrames);
  EXPECT_LT(c.rms, FullAccuracyRms);
  EXPECT_LE(c.maxError, FullAccuracyMax);
}
}  // namespace

TEST(Conformance, LegalStreamsMatchTheReferenceDecoder) {
  if (!VectorFolderExists()) GTEST_SKIP() << "no conformance streams folder (mpeg-vectors beside the project)";
  const bool haveReference = HaveProgram("mpg123");
  for (const std::string& name : StreamNames(false)) {
    SCOPED_TRACE(name);
    std::vector<u8> stream = ReadFileBytes(SharedVectorPath(name + ".bit"));
    ASSERT_FALSE(stream.empty()) << "missing stream";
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
    ASSERT_FALSE(ours.values.empty());
    std::vector<i16> pcm = ReadPcm(name);
    ASSERT_FALSE(pcm.empty()) << "missing 16-bit reference";
    if (expect == Expect::FirstMode) {
      // Single channel first: its first ten frames, then the frames of the other modes are
      // passed over; nothing is ever over full scale.
      EXPECT_EQ(ours.channels, 1u);
      f64 peak = 0;
      for (f32 v : ours.values) peak = std::max(peak, std::fabs(f64(v)));
      std::printf("%-22s peak %.3f, %zu values\n", name.c_str(), peak, ours.values.size());
      EXPECT_LE(peak, 1.0);
      const size_t firstRun = 10 * 1152;
      ASSERT_GE(ours.values.size(), firstRun);
      std::vector<f32> head(ours.values.begin(), ours.values.begin() + long(firstRun));
      if (haveReference) {
        std::vector<f32> reference = ReferenceFloats(SharedVectorPath(name + ".bit"));
        ASSERT_GE(reference.size(), firstRun);
        reference.resize(firstRun);
        ExpectFullAccuracy(name, head, reference, 1152, 0);
      }
      continue;
    }
    if (expect == Expect::LowRateIntensity) {
      EXPECT_EQ(ours.values.size(), pcm.size());
      ExpectPcmCriterion(name, ours.values, pcm);
      continue;
    }
    if (haveReference) {
      std::vector<f32> reference = ReferenceFloats(SharedVectorPath(name + ".bit"));
      ASSERT_FALSE(reference.empty());
      // The reference decoder gives a frame of silence for each of the first frames whose
      // main data is not in the stream; this decoder gives nothing for them.
      const i64 leading = expect == Expect::CutInReservoir ? 2 : 0;
      ExpectFullAccuracy(name, ours.values, reference, ours.frameValues, leading);
      EXPECT_EQ(ours.values.size() + size_t(leading) * ours.frameValues, reference.size());
    }
    if (HasPcmCriterion(name) || std::getenv("OV2_PCM_ALL") != nullptr) ExpectPcmCriterion(name, ours.values, pcm);
  }
  if (!haveReference) GTEST_SKIP() << "mpg123 not installed: only the 16-bit references were compared";
}

TEST(Conformance, IllegalStreamsDecodeOrAreRefusedSafely) {
  if (!VectorFolderExists()) GTEST_SKIP() << "no conformance streams folder (mpeg-vectors beside the project)";
  for (const std::string& name : StreamNames(true)) {
    SCOPED_TRACE(name);
    std::vector<u8> stream = ReadFileBytes(SharedVectorPath(name + ".bit"));
    ASSERT_FALSE(stream.empty()) << "missing stream";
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
  // The Layer II stream with a wrong checksum is one frame long, and a first frame's
  // checksum is not tested: it gives that frame whole (a later frame that fails is silence,
  // see the encoder cross-check).
  std::vector<u8> wrong = ReadFileBytes(SharedVectorPath("ILL2_wrongcrc.bit"));
  ASSERT_FALSE(wrong.empty());
  DecodedFloats d = DecodeStreamToFloats(wrong);
  ASSERT_TRUE(d.opened);
  ASSERT_EQ(d.values.size(), 2304u);
  f64 energy = 0;
  for (f32 v : d.values) energy += f64(v) * v;
  EXPECT_GT(energy, 0.0);
}
