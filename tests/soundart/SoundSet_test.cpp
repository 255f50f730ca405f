// The generated sound files: the names the sound table loads, in the spread of encodings
// that runs the whole decoder, nothing but audio frames, the same bytes as the build's run
// of the generator; and the build's data set loaded through the whole table, every slot
// decoded into its own buffer and heard in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/FormatKeys.h"
#include "core/GameFile.h"
#include "platform/Audio.h"
#include "platform/null/NullBackend.h"
#include "sound/MpegHeader.h"
#include "sound/SoundDecoder.h"
#include "sound/SoundSlots.h"
#include "sound/SoundTable.h"
#include "soundart/SoundArt.h"
#include "ui/SaveData.h"

using namespace soundart;

namespace {

std::vector<u8> Plain(const std::vector<u8>& scrambled) {
  std::vector<u8> out = scrambled;
  for (u8& b : out) b ^= SoundScrambleByte;
  return out;
}

u32 HeaderWord(const std::vector<u8>& s, size_t at) {
  return (u32(s[at]) << 24) | (u32(s[at + 1]) << 16) | (u32(s[at + 2]) << 8) | s[at + 3];
}

// The first header's fields as the stream states them.
struct StreamHeader {
  u32 version;  // 1 MPEG-1, 0 MPEG-2
  u32 layer;
  u32 crc;
  u32 rateIndex;
  u32 bitrateIndex;
  u32 mode;
};
StreamHeader ReadHeader(const std::vector<u8>& s) {
  const u32 w = HeaderWord(s, 0);
  return {(w >> 19) & 1, 4 - ((w >> 17) & 3), ((w >> 16) & 1) ^ 1, (w >> 10) & 3, (w >> 12) & 15, (w >> 6) & 3};
}

u32 RateOf(const StreamHeader& h) {
  static const u32 rates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};
  return h.rateIndex < 3 ? rates[h.version][h.rateIndex] : 0;
}

bool Contains(const std::vector<u8>& s, const char* text, size_t from, size_t to) {
  const size_t n = std::strlen(text);
  to = std::min(to, s.size());
  for (size_t i = from; i + n <= to; ++i)
    if (std::memcmp(&s[i], text, n) == 0) return true;
  return false;
}

std::string DataSetArchive() { return std::string(OV2_BINARY_DIR) + "/game/OSTREVA2.DAT"; }

// The sound files as the build's data set holds them, in the order of SoundFiles; a file the
// archive lacks is left empty.
std::vector<SoundAsset> StoredSoundFiles() {
  std::vector<SoundAsset> files;
  const std::string archive = DataSetArchive();
  if (MountArchive(archive.c_str()) != 1) return files;
  for (const SoundFileSpec& wanted : SoundFiles) {
    SoundAsset file{wanted.name, {}};
    GameFile f{};
    if (OpenGameFile(wanted.name, "rb", &f) == 1) {
      if (f.archiveSlot >= 0) {
        file.bytes.resize(GetGameFileSize(&f));
        file.bytes.resize(ReadGameFile(file.bytes.data(), 1, file.bytes.size(), &f));
      }
      CloseGameFile(&f);
    }
    files.push_back(std::move(file));
  }
  UnmountArchive(archive.c_str());
  return files;
}

TEST(SoundSet, TheTablesFilesAreInASpreadOfPlainStreams) {
  const std::vector<SoundAsset> assets = StoredSoundFiles();
  ASSERT_EQ(assets.size(), SoundFileCount) << "no data set at " << DataSetArchive();
  std::set<std::string> tableNames, madeNames;
  for (const SoundTableRow& row : SoundEffectTable)
    if (row.file[0] != '\0') tableNames.insert(row.file);
  std::set<u32> layers, versions, modes, crcs, allocTables;
  for (u32 i = 0; i < assets.size(); ++i) {
    const SoundAsset& a = assets[i];
    SCOPED_TRACE(a.name);
    madeNames.insert(a.name);
    ASSERT_GT(a.bytes.size(), 400u);
    const std::vector<u8> s = Plain(a.bytes);
    ASSERT_EQ(s[0], 0xFF);
    ASSERT_EQ(s[1] & 0xE0, 0xE0);
    const StreamHeader h = ReadHeader(s);
    const MpegEncoding& e = SoundFiles[i].encoding;
    EXPECT_EQ(h.layer, e.layer);
    EXPECT_EQ(RateOf(h), e.sampleRate);
    EXPECT_EQ(h.crc, e.crc);
    // Every frame, from the first byte to the last: the same stream, in the channel mode
    // asked for (a joint-stereo encoder codes some frames as plain stereo).
    std::set<u32> frameModes;
    size_t at = 0;
    u32 frames = 0;
    while (at + 4 <= s.size()) {
      const u32 word = HeaderWord(s, at);
      ASSERT_EQ(word >> 21, 0x7FFu) << "frame " << frames;
      std::vector<u8> one(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(at) + 4);
      const StreamHeader fh = ReadHeader(one);
      ASSERT_EQ(fh.layer, h.layer);
      ASSERT_EQ(fh.version, h.version);
      ASSERT_EQ(fh.rateIndex, h.rateIndex);
      ASSERT_EQ(fh.crc, h.crc);
      frameModes.insert(fh.mode);
      FrameHeader header{};
      header.version = h.version;
      header.sampleRateIndex = h.rateIndex;
      DecodeHeaderWord(&header, word);
      at += 4 + GetFrameSize(&header);
      ++frames;
    }
    EXPECT_EQ(at, s.size());
    EXPECT_GT(frames, 1u);
    const u32 asked = static_cast<u32>(e.mode);
    EXPECT_TRUE(frameModes.count(asked));
    if (e.mode == MpegChannels::JointStereo) {
      const std::set<u32> allowed{0, 1};
      EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), frameModes.begin(), frameModes.end()));
    } else {
      EXPECT_EQ(frameModes.size(), 1u);
    }
    modes.insert(asked);
    // No tags before or after, no Info or Xing frame first.
    EXPECT_FALSE(Contains(s, "ID3", 0, 3));
    EXPECT_FALSE(s.size() > 128 && Contains(s, "TAG", s.size() - 128, s.size() - 125));
    EXPECT_FALSE(Contains(s, "Xing", 0, 200));
    EXPECT_FALSE(Contains(s, "Info", 0, 200));
    layers.insert(h.layer);
    versions.insert(h.version);
    crcs.insert(h.crc);
    if (h.layer == 2) {
      FrameHeader header{};
      header.version = h.version;
      header.sampleRateIndex = h.rateIndex;
      DecodeHeaderWord(&header, HeaderWord(s, 0));
      allocTables.insert(GetLayer2AllocTable(&header));
    }
  }
  EXPECT_EQ(madeNames, tableNames);
  EXPECT_EQ(layers, (std::set<u32>{2, 3}));
  EXPECT_EQ(versions, (std::set<u32>{0, 1}));
  EXPECT_EQ(modes, (std::set<u32>{0, 1, 2, 3}));
  EXPECT_EQ(crcs, (std::set<u32>{0, 1}));
  EXPECT_EQ(allocTables, (std::set<u32>{0, 1, 2, 3}));  // all four tables of the higher rates
}

// A run of the sound generator here makes every file with the very bytes of the build's run.
TEST(SoundSet, EveryRunMakesTheSameBytes) {
  const std::vector<SoundAsset> stored = StoredSoundFiles();
  ASSERT_EQ(stored.size(), SoundFileCount) << "no data set at " << DataSetArchive();
  const std::vector<SoundAsset> made = MakeSoundAssets();
  ASSERT_EQ(made.size(), SoundFileCount);
  for (u32 i = 0; i < SoundFileCount; ++i) {
    EXPECT_EQ(made[i].name, stored[i].name);
    EXPECT_FALSE(made[i].bytes.empty()) << made[i].name;
    EXPECT_TRUE(made[i].bytes == stored[i].bytes) << made[i].name;
  }
}

// The build's data set, as the game mounts it.
class SoundSetLoaded : public ::testing::Test {
 protected:
  void SetUp() override {
    archive = DataSetArchive();
    ASSERT_EQ(MountArchive(archive.c_str()), 1) << archive;
    platform::null::Install();
    ASSERT_EQ(InitSound(), 1);
    std::memcpy(GameSettings, DefaultGameSettings, sizeof GameSettings);
    GameSettings[SettingEffectsSound] = 1;
    GameSettings[SettingGameSound] = 1;
    GameSettings[SettingGameVolume] = 0;
    GameSettings[SettingEffectsVolume] = 0;
    SoundPosition = SoundPlacement{1024, 2000, 4.0f, 0.03f, 1.0f};
    SeedDitherNoise(1);
  }
  void TearDown() override {
    ShutdownSound();
    for (SoundSlot& s : SoundSlots) FreeDecodedSound(&s.decoded);
    UnmountArchive(archive.c_str());
  }

  std::vector<i16> Render(u32 frames) {
    std::vector<i16> out(2 * static_cast<size_t>(frames));
    platform::null::RenderAudio(out.data(), frames);
    return out;
  }

  std::string archive;
};

const SoundFileSpec* SpecOf(const char* name) {
  for (const SoundFileSpec& s : SoundFiles)
    if (std::strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

f64 Rms(const i16* samples, size_t count) {
  f64 sum = 0;
  for (size_t i = 0; i < count; ++i) sum += static_cast<f64>(samples[i]) * samples[i];
  return count ? std::sqrt(sum / static_cast<f64>(count)) : 0.0;
}

TEST_F(SoundSetLoaded, EveryRowDecodesIntoItsOwnSlot) {
  ASSERT_EQ(LoadSoundEffects(), 1);
  EXPECT_EQ(Make3DBuffers, 1u);
  u32 filled = 0;
  for (const SoundTableRow& row : SoundEffectTable) {
    if (row.file[0] == '\0') continue;
    SCOPED_TRACE(row.file);
    const SoundSlot& s = SoundSlots[row.slot];
    const SoundFileSpec* wanted = SpecOf(row.file);
    ASSERT_NE(wanted, nullptr);
    ASSERT_NE(s.buffer, 0u);
    ASSERT_NE(s.decoded.pcm, nullptr);
    EXPECT_EQ(s.sampleRate, wanted->encoding.sampleRate);
    EXPECT_EQ(s.stereo, wanted->encoding.mode == MpegChannels::Mono ? 0u : 1u);
    EXPECT_EQ(s.decoded.layer, wanted->encoding.layer);
    EXPECT_EQ(s.byteSize, s.decoded.pcmBytes);
    const f64 seconds = static_cast<f64>(s.byteSize) / (s.stereo ? 4 : 2) / s.sampleRate;
    if (wanted->source == SoundSource::Music) {
      EXPECT_GE(seconds, 30.0);
      EXPECT_LE(seconds, 90.0);
    } else {
      EXPECT_GE(seconds, 0.05);
      EXPECT_LE(seconds, 8.0);
    }
    ++filled;
  }
  EXPECT_EQ(filled, 50u);
  EXPECT_EQ(SoundSlots[11].buffer, 0u);
  EXPECT_EQ(SoundSlots[29].buffer, 0u);

  // A file named by several rows is decoded once per row: separate blocks and buffers whose
  // samples differ by the dither at most.
  const u32 sharing[][2] = {{0, 2}, {1, 3}, {1, 9}, {21, 24}, {22, 25}};
  for (const auto& pair : sharing) {
    SCOPED_TRACE(testing::Message() << pair[0] << " and " << pair[1]);
    const SoundSlot& a = SoundSlots[pair[0]];
    const SoundSlot& b = SoundSlots[pair[1]];
    EXPECT_NE(a.decoded.pcm, b.decoded.pcm);
    EXPECT_NE(a.buffer, b.buffer);
    ASSERT_EQ(a.decoded.pcmBytes, b.decoded.pcmBytes);
    i32 worst = 0;
    for (u32 i = 0; i < a.decoded.pcmBytes / 2; ++i) worst = std::max(worst, std::abs(a.decoded.pcm[i] - b.decoded.pcm[i]));
    EXPECT_LE(worst, 2);
  }
}

// Every row played alone, at full volume: heard, and for exactly its length at the mixing
// rate. Mixing every sound in full is long, so the rows are dealt, longest first, into
// HeardShards cases.
constexpr u32 HeardShards = 4;
class SoundSetHeard : public SoundSetLoaded, public ::testing::WithParamInterface<u32> {};

TEST_P(SoundSetHeard, EveryRowIsHeardInFull) {
  ASSERT_EQ(LoadSoundEffects(), 1);
  std::vector<const SoundTableRow*> rows;
  for (const SoundTableRow& row : SoundEffectTable) {
    if (row.file[0] != '\0' && SoundSlots[row.slot].buffer != 0) rows.push_back(&row);
  }
  ASSERT_EQ(rows.size(), 50u);
  std::stable_sort(rows.begin(), rows.end(), [](const SoundTableRow* a, const SoundTableRow* b) {
    return SoundSlots[a->slot].byteSize > SoundSlots[b->slot].byteSize;
  });
  u32 heard = 0;
  for (size_t k = GetParam(); k < rows.size(); k += HeardShards) {
    const SoundTableRow& row = *rows[k];
    SCOPED_TRACE(row.file);
    const SoundSlot& s = SoundSlots[row.slot];
    StopAllSounds();
    ASSERT_EQ(PlaySoundPanned(row.slot, 0, 0, 0, 0), 1);
    const u32 frames = s.byteSize / (s.stereo ? 4 : 2);
    const u32 mixed = static_cast<u32>(std::ceil(static_cast<f64>(frames) * platform::MixRate / s.sampleRate));
    const std::vector<i16> out = Render(mixed - 2);
    EXPECT_GT(Rms(out.data(), out.size()), 300.0);
    EXPECT_EQ(IsSoundPlaying(row.slot), 1);
    Render(4);
    EXPECT_EQ(IsSoundPlaying(row.slot), 0);
    ++heard;
  }
  EXPECT_GE(heard, static_cast<u32>(rows.size() / HeardShards));
}
INSTANTIATE_TEST_SUITE_P(Shards, SoundSetHeard, ::testing::Range(0u, HeardShards));

TEST_F(SoundSetLoaded, TheGreetingPlaysCentredAndTheWindLoopsWithoutAClick) {
  ASSERT_EQ(LoadSoundEffects(), 1);
  PlaySoundAt(StartupGreetingId, SoundCentreX, SoundBaseY, 0, 1, 0);
  ASSERT_EQ(IsSoundPlaying(StartupGreetingId), 1);
  const std::vector<i16> greeting = Render(platform::MixRate * 2);
  f64 left = 0, right = 0;
  for (size_t i = 0; i < greeting.size(); i += 2) left += std::abs(greeting[i]), right += std::abs(greeting[i + 1]);
  EXPECT_GT(left, 0.0);
  EXPECT_NEAR(left / right, 1.0, 0.25);  // centred
  StopAllSounds();

  // The wind's two ends meet in a lull: both edges far quieter than the middle, and the
  // step across the seam no larger than the steps inside the loop.
  const SoundSlot& wind = SoundSlots[100];
  ASSERT_EQ(wind.stereo, 0u);
  const i16* pcm = wind.decoded.pcm;
  const u32 n = wind.decoded.pcmBytes / 2;
  const u32 edge = wind.sampleRate / 25;  // 40 ms
  const f64 middle = Rms(pcm + n / 2, edge * 5);
  EXPECT_GT(middle, 1000.0);
  EXPECT_LT(Rms(pcm, edge), middle * 0.12);
  EXPECT_LT(Rms(pcm + n - edge, edge), middle * 0.12);
  i32 largestStep = 0;
  for (u32 i = 1; i < n; ++i) largestStep = std::max(largestStep, std::abs(pcm[i] - pcm[i - 1]));
  EXPECT_LE(std::abs(pcm[0] - pcm[n - 1]), largestStep);
  EXPECT_LT(std::abs(pcm[0] - pcm[n - 1]), 200);
  PlaySoundAt(100, SoundCentreX, SoundBaseY, 0, 0, 1);
  Render(n / wind.sampleRate * platform::MixRate + platform::MixRate);
  EXPECT_EQ(IsSoundPlaying(100), 1);
}

}  // namespace
