// Making and filling slots: buffers and memory samples, fills from the write cursor, decoded
// sounds, empty slots, and slots that are loaded again.
#include <cstring>
#include <string>
#include <vector>

#include "SlotTestKit.h"
#include "core/GameFile.h"
#include "core/Memory.h"
#include "platform/Audio.h"
#include "sound/SoundSlots.h"
#include "sound/SoundTable.h"
#include "sound/WaveFile.h"

namespace {

u32 CountCalls(u32 call) {
  u32 n = 0;
  for (u32 i = 0; i < platform::null::SoundCallCount(); ++i)
    if (platform::null::SoundCalls()[i].call == call) ++n;
  return n;
}

std::vector<u8> BufferBytes(u32 buffer) {
  void* r1 = nullptr;
  void* r2 = nullptr;
  u32 n1 = 0, n2 = 0;
  if (!platform::LockSoundBuffer(buffer, 0, 0, 0, &r1, &n1, &r2, &n2)) return {};
  std::vector<u8> out(static_cast<u8*>(r1), static_cast<u8*>(r1) + n1);
  platform::UnlockSoundBuffer(buffer);
  return out;
}

std::vector<u8> Counting(u32 n, u8 start) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = static_cast<u8>(start + i);
  return v;
}

// A decoded sound as the decoder leaves it, with its own MemAlloc block.
DecodedSound Decoded(u32 rate, u32 channels, u32 pcmBytes) {
  DecodedSound d{};
  d.sampleRate = rate;
  d.channels = channels;
  d.mode = channels == 1 ? 3 : 1;
  d.layer = 3;
  d.pcmBytes = pcmBytes;
  d.pcm = static_cast<i16*>(MemAlloc(pcmBytes));
  for (u32 i = 0; i < pcmBytes / 2; ++i) d.pcm[i] = static_cast<i16>(i * 3 - 1000);
  return d;
}

using SlotLoaders = SoundEngineTest;

TEST_F(SlotLoaders, SlotBuffersTakeOnlyConsistentFormatsAndSlotsBelow256) {
  struct Case {
    const char* name;
    u32 slot, bytes, rate;
    u16 bits, align;
    u32 stereo, memoryOnly;
    i32 result;
  };
  const Case cases[] = {
      {"16-bit mono", 10, 4410, 22050, 16, 2, 0, 0, 1},
      {"16-bit stereo", 10, 4412, 44100, 16, 4, 1, 0, 1},
      {"8-bit mono", 10, 100, 8000, 8, 1, 0, 0, 1},
      {"memory only", 10, 1000, 22050, 16, 2, 0, 1, 1},
      {"slot 255", 255, 1000, 22050, 16, 2, 0, 0, 1},
      {"slot 256", 256, 1000, 22050, 16, 2, 0, 0, 0},
      {"block align of mono on stereo", 10, 1000, 22050, 16, 2, 1, 0, 0},
      {"24-bit", 10, 1200, 22050, 24, 3, 0, 0, 0},
      {"rate 0", 10, 1000, 0, 16, 2, 0, 0, 0},
      {"no bytes", 10, 0, 22050, 16, 2, 0, 0, 0},
      {"no bytes in memory", 10, 0, 22050, 16, 2, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetSoundSlots();
    ASSERT_EQ(CreateSlotBuffer(c.slot, c.bytes, c.rate, c.bits, c.align, c.stereo, c.memoryOnly), c.result);
    if (c.slot >= SoundSlotCount) continue;
    const SoundSlot& s = SoundSlots[c.slot];
    if (c.result) {
      EXPECT_EQ(s.byteSize, c.bytes);
      EXPECT_EQ(s.sampleRate, c.rate);
      EXPECT_EQ(s.stereo, c.stereo);
      EXPECT_EQ(s.buffer != 0, c.memoryOnly == 0);
      EXPECT_EQ(s.memorySample != nullptr, c.memoryOnly == 1);
    } else {
      EXPECT_EQ(s.buffer, 0u);
      EXPECT_EQ(s.memorySample, nullptr);
      EXPECT_EQ(s.byteSize, 0u);
    }
  }
}

TEST_F(SlotLoaders, ASlotLoadedAgainGivesItsOldBufferBackFirst) {
  ASSERT_EQ(CreateSlotBuffer(7, 2000, 22050, 16, 2, 0, 0), 1);
  const u32 first = SoundSlots[7].buffer;
  platform::null::ClearSoundCalls();
  ASSERT_EQ(CreateSlotBuffer(7, 4000, 44100, 16, 4, 1, 0), 1);
  EXPECT_TRUE(HasCall(first, platform::SoundCallRelease));
  EXPECT_EQ(SoundSlots[7].byteSize, 4000u);

  // Far more loads than the platform has buffers: each one gives the last one back.
  platform::null::ClearSoundCalls();
  for (u32 i = 0; i < 2 * platform::MaxSoundBuffers; ++i) {
    ASSERT_EQ(CreateSlotBuffer(7, 1000 + 2 * i, 22050, 16, 2, 0, 0), 1) << i;
  }
  EXPECT_EQ(CountCalls(platform::SoundCallCreate), CountCalls(platform::SoundCallRelease));
  // Between a buffer and a memory sample, both ways.
  ASSERT_EQ(CreateSlotBuffer(7, 500, 22050, 16, 2, 0, 1), 1);
  EXPECT_EQ(SoundSlots[7].buffer, 0u);
  ASSERT_NE(SoundSlots[7].memorySample, nullptr);
  ASSERT_EQ(CreateSlotBuffer(7, 500, 22050, 16, 2, 0, 0), 1);
  EXPECT_EQ(SoundSlots[7].memorySample, nullptr);
  EXPECT_NE(SoundSlots[7].buffer, 0u);

  // A playing slot that is loaded again stops: its old buffer is gone.
  FillToneSlot(8, 22050, 1, 22050);
  PlaySoundPanned(8, 0, 0, 0, 1);
  EXPECT_EQ(IsSoundPlaying(8), 1);
  FillToneSlot(8, 22050, 1, 22050);
  EXPECT_EQ(IsSoundPlaying(8), 0);
  EXPECT_EQ(Rms(RenderFrames(100)), 0.0);
}

TEST_F(SlotLoaders, FillsStartAtTheWriteCursorAndNeverTakeMoreThanTheSource) {
  // A buffer stopped half-way: the fill starts there and wraps to the start.
  FillToneSlot(12, 22050, 1, 1000);  // 2000 bytes
  PlaySoundPanned(12, 0, 0, 0, 0);
  RenderFrames(300);  // 300 frames at the same rate
  ASSERT_EQ(StopAllSounds(), 1);
  u32 cursor = 0;
  ASSERT_EQ(platform::GetSoundBufferPosition(SoundSlots[12].buffer, &cursor), 1);
  ASSERT_GT(cursor, 0u);
  ASSERT_LT(cursor, 2000u);
  const std::vector<u8> source = Counting(2000, 1);
  ASSERT_EQ(FillSlotFromMemory(&SoundSlots[12], source.data(), 2000), 1);
  const std::vector<u8> bytes = BufferBytes(SoundSlots[12].buffer);
  ASSERT_EQ(bytes.size(), 2000u);
  for (u32 i = 0; i < 2000; ++i) {
    const u32 at = (cursor + i) % 2000;
    ASSERT_EQ(bytes[at], source[i]) << i;
  }

  // More than the buffer holds, a null source, a slot without a sample.
  EXPECT_EQ(FillSlotFromMemory(&SoundSlots[12], source.data(), 0), 0);
  const std::vector<u8> big = Counting(2001, 0);
  EXPECT_EQ(FillSlotFromMemory(&SoundSlots[12], big.data(), 2001), 0);
  EXPECT_EQ(FillSlotFromMemory(&SoundSlots[12], nullptr, 2000), 0);
  EXPECT_EQ(FillSlotFromMemory(&SoundSlots[13], source.data(), 2000), 0);
  EXPECT_EQ(FillSlotFromMemory(nullptr, source.data(), 2000), 0);

  // A memory sample is one region of its whole size: a shorter source is refused.
  ASSERT_EQ(CreateSlotBuffer(14, 1000, 22050, 16, 2, 0, 1), 1);
  EXPECT_EQ(FillSlotFromMemory(&SoundSlots[14], source.data(), 999), 0);
  ASSERT_EQ(FillSlotFromMemory(&SoundSlots[14], source.data(), 1000), 1);
  EXPECT_EQ(std::memcmp(SoundSlots[14].memorySample, source.data(), 1000), 0);
}

TEST_F(SlotLoaders, FileFillsReadAtTheGivenPositionAndFailOnShortReads) {
  const std::string folder = MakeScratchFolder();
  const std::string path = folder + "/raw.bin";
  const std::vector<u8> content = Counting(600, 40);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);

  ASSERT_EQ(CreateSlotBuffer(15, 200, 22050, 16, 2, 0, 0), 1);
  GameFile file;
  ASSERT_EQ(OpenGameFile(path.c_str(), "rb", &file), 1);
  ASSERT_EQ(FillSlotFromFile(&SoundSlots[15], &file, 200, 100), 1);
  EXPECT_EQ(BufferBytes(SoundSlots[15].buffer), std::vector<u8>(content.begin() + 100, content.begin() + 300));
  // -1 reads on from where the file stands.
  ASSERT_EQ(FillSlotFromFile(&SoundSlots[15], &file, 200, -1), 1);
  EXPECT_EQ(BufferBytes(SoundSlots[15].buffer), std::vector<u8>(content.begin() + 300, content.begin() + 500));
  // Only 100 bytes are left.
  EXPECT_EQ(FillSlotFromFile(&SoundSlots[15], &file, 200, -1), 0);
  EXPECT_EQ(FillSlotFromFile(&SoundSlots[16], &file, 200, 0), 0);  // no buffer
  CloseGameFile(&file);
  RemoveTree(folder);
}

TEST_F(SlotLoaders, DecodedSoundsUploadWithTheirChannelLayout) {
  struct Case {
    const char* name;
    u32 rate, channels, pcmBytes;
    u32 stereo, frames;
  };
  const Case cases[] = {
      {"mono", 22050, 1, 2000, 0, 1000},
      {"stereo", 44100, 2, 4000, 1, 1000},
      {"stereo with a half frame", 32000, 2, 4002, 1, 1000},
  };
  for (u32 memoryOnly = 0; memoryOnly < 2; ++memoryOnly) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ForgetSoundSlots();
      SoundSlots[33].decoded = Decoded(c.rate, c.channels, c.pcmBytes);
      ASSERT_EQ(UploadDecodedSound(&SoundSlots[33].decoded, 33, 0, memoryOnly), 1);
      const SoundSlot& s = SoundSlots[33];
      EXPECT_EQ(s.stereo, c.stereo);
      EXPECT_EQ(s.sampleRate, c.rate);
      EXPECT_EQ(s.byteSize, c.pcmBytes);
      const std::vector<u8> expected(reinterpret_cast<const u8*>(s.decoded.pcm),
                                     reinterpret_cast<const u8*>(s.decoded.pcm) + c.pcmBytes);
      if (memoryOnly) {
        EXPECT_EQ(std::vector<u8>(s.memorySample, s.memorySample + s.byteSize), expected);
      } else {
        EXPECT_EQ(BufferBytes(s.buffer), expected);
      }
    }
  }
  DecodedSound empty{};
  EXPECT_EQ(UploadDecodedSound(&empty, 33, 0, 0), 0);
  EXPECT_EQ(UploadDecodedSound(nullptr, 33, 0, 0), 0);
  DecodedSound d = Decoded(22050, 1, 100);
  EXPECT_EQ(UploadDecodedSound(&d, 256, 0, 0), 0);
  EXPECT_EQ(UploadDecodedSound(&d, 34, 1, 0), 0);  // nothing to restore
  ASSERT_EQ(UploadDecodedSound(&d, 34, 0, 0), 1);
  const u32 buffer = SoundSlots[34].buffer;
  d.pcm[0] = 4321;
  platform::null::ClearSoundCalls();
  ASSERT_EQ(UploadDecodedSound(&d, 34, 1, 0), 1);
  EXPECT_EQ(SoundSlots[34].buffer, buffer);
  EXPECT_FALSE(HasCall(buffer, platform::SoundCallCreate));
  EXPECT_EQ(BufferBytes(buffer)[0], 4321 & 0xFF);
  FreeDecodedSound(&d);
}

TEST_F(SlotLoaders, EmptySlotsAndSlotsLoadedByName) {
  ASSERT_EQ(CreateEmptySlot(90, EmptySlotBytes, 0, 0), 1);
  EXPECT_EQ(SoundSlots[90].byteSize, 220500u);
  EXPECT_EQ(SoundSlots[90].sampleRate, 22050u);
  EXPECT_EQ(SoundSlots[90].stereo, 0u);
  EXPECT_EQ(CreateEmptySlot(91, 1000, 1, 0), 0);
  EXPECT_EQ(CreateEmptySlot(90, 1000, 1, 0), 1);
  EXPECT_EQ(CreateEmptySlot(256, 1000, 0, 0), 0);

  const std::string folder = MakeScratchFolder();
  const std::string path = folder + "/named.wav";
  const std::vector<u8> samples = Counting(800, 0);
  const WaveFormat format{WaveFormatPcm, 1, 11025, 22050, 2, 16, 0};
  ASSERT_EQ(WriteWaveFile(path.c_str(), format, samples.data(), 800), 1);

  // A slot that holds a decoded sound uploads it first; the WAVE file then replaces it and
  // the buffer of the upload is given back.
  SoundSlots[92].decoded = Decoded(22050, 2, 4000);
  platform::null::ClearSoundCalls();
  ASSERT_EQ(LoadSoundSlot(path.c_str(), 92, 0, 0), 1);
  EXPECT_STREQ(SoundSlotFiles[92], path.c_str());
  EXPECT_EQ(CountCalls(platform::SoundCallCreate), 2u);
  EXPECT_EQ(CountCalls(platform::SoundCallRelease), 1u);
  EXPECT_EQ(SoundSlots[92].sampleRate, 11025u);
  EXPECT_EQ(BufferBytes(SoundSlots[92].buffer), samples);

  // Restoring reads the stored name again, whatever name is given.
  ASSERT_EQ(LoadSoundSlot("no such file", 92, 1, 0), 1);
  EXPECT_STREQ(SoundSlotFiles[92], path.c_str());
  EXPECT_EQ(LoadSoundSlot("no such file", 93, 0, 0), 0);
  EXPECT_STREQ(SoundSlotFiles[93], "no such file");
  EXPECT_EQ(LoadSoundSlot(path.c_str(), 256, 0, 0), 0);
  RemoveTree(folder);
}

TEST_F(SlotLoaders, ShutdownReleasesEveryBuffer) {
  FillToneSlot(1, 22050, 1, 1000);
  FillToneSlot(200, 22050, 2, 1000);
  PlaySoundPanned(200, 0, 0, 0, 1);
  platform::null::ClearSoundCalls();
  ShutdownSound();
  EXPECT_EQ(CountCalls(platform::SoundCallRelease), 2u);
  EXPECT_EQ(SoundSlots[1].buffer, 0u);
  EXPECT_EQ(SoundSlots[200].buffer, 0u);
  EXPECT_EQ(Rms(RenderFrames(100)), 0.0);
}

}  // namespace
