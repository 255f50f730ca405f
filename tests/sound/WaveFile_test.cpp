// RIFF WAVE files into sound slots: the layouts the loader must take (a longer format chunk,
// chunks before the data, odd sizes with their pad byte) and the ones it must refuse (other
// formats, sizes that reach past the file), each built here from our own writer.
#include <cstring>
#include <string>
#include <vector>

#include "SlotTestKit.h"
#include "SoundTestKit.h"
#include "core/ArchiveTools.h"
#include "core/GameFile.h"
#include "platform/Audio.h"
#include "sound/SoundSlots.h"
#include "sound/WaveFile.h"

namespace {

// Derives the block align and byte rate from the other fields: 2 channels of 16 bits at 22050 Hz
// give 4 bytes per block and 88200 bytes per second. The last field stays 0, as the sample size is
// passed to the writer separately.
WaveFormat Pcm(u16 channels, u32 rate, u16 bits) {
  const u16 align = static_cast<u16>(channels * (bits / 8));
  return WaveFormat{WaveFormatPcm, channels, rate, rate * align, align, bits, 0};
}

std::vector<u8> Samples(u32 count, u8 seed) {
  std::vector<u8> s(count);
  // The step of 7 alone would repeat after 256 bytes. Adding i >> 8 changes the pattern from one
  // 256-byte block to the next, so data shifted by a whole block still fails a comparison.
  // Different seeds tell two sample sets apart.
  for (u32 i = 0; i < count; ++i) s[i] = static_cast<u8>(seed + i * 7 + (i >> 8));
  return s;
}

std::vector<u8> Written(const WaveFormat& f, const std::vector<u8>& samples) {
  std::vector<u8> out(WaveFileSize(static_cast<u32>(samples.size())));
  EXPECT_EQ(WriteWaveBytes(f, samples.data(), static_cast<u32>(samples.size()), out.data(), static_cast<u32>(out.size())),
            out.size());
  return out;
}

void SetU16(std::vector<u8>* b, size_t at, u16 v) {
  (*b)[at] = static_cast<u8>(v);
  (*b)[at + 1] = static_cast<u8>(v >> 8);
}
void SetU32(std::vector<u8>* b, size_t at, u32 v) {
  // RIFF numbers are little-endian, so the low byte goes first: 0x12345678 is stored as 78 56 34
  // 12.
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<u8>(v >> (8 * i));
}

// Inserts a chunk (id, size, body of size bytes, and the pad byte of an odd size) at an offset.
void InsertChunk(std::vector<u8>* b, size_t at, const char* id, u32 size) {
  std::vector<u8> chunk(id, id + 4);
  // The id, the size field, the body and the pad byte make up the length: size 3 gives 8 + 3 + 1 =
  // 12 bytes. The filler is not zero, so a loader that stops short of the chunk's real end meets
  // 5A bytes instead of the next id.
  chunk.resize(8 + size + (size & 1), 0x5A);
  for (int i = 0; i < 4; ++i) chunk[4 + i] = static_cast<u8>(size >> (8 * i));
  // The RIFF size at offset 4 is not updated, so it no longer matches the file. The layouts that
  // must load include such files, so the loader may not insist on that field.
  b->insert(b->begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
}

// The 12 bytes of RIFF header, 8 of chunk header and 16 of format body add up to 36, where the
// data chunk's id starts in an unedited file.
constexpr size_t FormatBodyEnd = 36;  // where the writer's format chunk ends

class WaveLoading : public SoundEngineTest {
 protected:
  void SetUp() override {
    SoundEngineTest::SetUp();
    folder = MakeScratchFolder();
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override {
    RemoveTree(folder);
    SoundEngineTest::TearDown();
  }

  std::string Put(const std::string& name, const std::vector<u8>& bytes) {
    const std::string path = folder + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }

  // The bytes of a slot's buffer or memory sample.
  std::vector<u8> SlotBytes(u32 slot) {
    const SoundSlot& s = SoundSlots[slot];
    // A memory-only slot has no buffer to lock, so its sample has to be looked at first.
    if (s.memorySample != nullptr) return std::vector<u8>(s.memorySample, s.memorySample + s.byteSize);
    void* r1 = nullptr;
    void* r2 = nullptr;
    u32 n1 = 0, n2 = 0;
    if (!platform::LockSoundBuffer(s.buffer, 0, 0, 0, &r1, &n1, &r2, &n2)) return {};
    // Copied before the unlock, while the pointer is still valid. The second region is not read,
    // so samples that landed there would be missing and fail the caller's comparison.
    std::vector<u8> out(static_cast<u8*>(r1), static_cast<u8*>(r1) + n1);
    platform::UnlockSoundBuffer(s.buffer);
    return out;
  }

  std::string folder;
};

TEST_F(WaveLoading, LayoutsThatLoad) {
  const std::vector<u8> mono16 = Samples(2000, 1);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    u32 rate, stereo;
    std::vector<u8> samples;
  };
  std::vector<Case> cases;
  cases.push_back({"minimal 16-bit mono", Written(Pcm(1, 22050, 16), mono16), 22050, 0, mono16});
  const std::vector<u8> stereo8 = Samples(3001, 9);  // odd size: the writer adds a pad byte
  cases.push_back({"8-bit stereo, odd data", Written(Pcm(2, 11025, 8), stereo8), 11025, 1, stereo8});
  {
    std::vector<u8> b = Written(Pcm(1, 44100, 16), mono16);
    // Offset 16 holds the size of the format chunk. The two bytes inserted at 36 make the body
    // match it and move the data chunk to 38.
    SetU32(&b, 16, 18);  // the format chunk with its 2-byte extra size field
    b.insert(b.begin() + FormatBodyEnd, {0, 0});
    cases.push_back({"18-byte format chunk", b, 44100, 0, mono16});
  }
  {
    std::vector<u8> b = Written(Pcm(2, 32000, 16), mono16);
    // The stated size counts the 0x77 but not the pad byte, so the data chunk starts 18 bytes
    // after the format body does.
    SetU32(&b, 16, 17);  // odd: one more byte, then the pad byte
    b.insert(b.begin() + FormatBodyEnd, {0x77, 0});
    cases.push_back({"odd-sized format chunk", b, 32000, 1, mono16});
  }
  {
    std::vector<u8> b = Written(Pcm(1, 22050, 16), mono16);
    InsertChunk(&b, FormatBodyEnd, "LIST", 26);
    cases.push_back({"LIST chunk before the data", b, 22050, 0, mono16});
  }
  {
    std::vector<u8> b = Written(Pcm(1, 22050, 16), mono16);
    InsertChunk(&b, FormatBodyEnd, "junk", 3);
    cases.push_back({"odd-sized chunk before the data", b, 22050, 0, mono16});
  }
  {
    std::vector<u8> b = Written(Pcm(1, 48000, 16), mono16);
    // Inserting at the same offset puts the newest chunk in front, so the file holds LIST, then
    // "cue " with its pad byte, then fact, then the data.
    InsertChunk(&b, FormatBodyEnd, "fact", 4);
    InsertChunk(&b, FormatBodyEnd, "cue ", 1);
    InsertChunk(&b, FormatBodyEnd, "LIST", 0);
    cases.push_back({"several chunks, one odd, one empty", b, 48000, 0, mono16});
  }
  for (u32 memoryOnly = 0; memoryOnly < 2; ++memoryOnly) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (memoryOnly ? ", memory only" : ""));
      // The cases share slot 40, and a buffer or sample left by the previous one would upset the
      // checks on which of the two is set.
      ForgetSoundSlots();
      const std::string path = Put("sound.wav", c.bytes);
      ASSERT_EQ(LoadWaveIntoSlot(path.c_str(), 40, 0, memoryOnly), 1);
      const SoundSlot& s = SoundSlots[40];
      EXPECT_EQ(s.sampleRate, c.rate);
      EXPECT_EQ(s.stereo, c.stereo);
      EXPECT_EQ(s.byteSize, c.samples.size());
      EXPECT_EQ(s.buffer != 0, memoryOnly == 0);
      EXPECT_EQ(s.memorySample != nullptr, memoryOnly == 1);
      EXPECT_EQ(SlotBytes(40), c.samples);
    }
  }
}

TEST_F(WaveLoading, LayoutsThatAreRefusedLeaveTheSlotEmpty) {
  const std::vector<u8> samples = Samples(1000, 3);
  const std::vector<u8> good = Written(Pcm(1, 22050, 16), samples);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  std::vector<Case> cases;
  // Applies an edit to a fresh copy of the good file, so a case carries its own defect and nothing
  // from the cases before it. The offsets used are 16 for the format size, 20 for the tag, 22 for
  // channels, 24 for the rate, 32 for block align, 34 for bits and 40 for the data size.
  auto edited = [&](const char* name, auto edit) {
    std::vector<u8> b = good;
    edit(&b);
    cases.push_back({name, b});
  };
  edited("float samples", [](std::vector<u8>* b) { SetU16(b, 20, 3); });
  edited("extensible format", [](std::vector<u8>* b) { SetU16(b, 20, 0xFFFE); });
  // The block align is changed along with the channel count, here and in the next two cases, so
  // that the two agree and the refusal can't come from a mismatch: three channels of 2 bytes make
  // 6.
  edited("no channels", [](std::vector<u8>* b) { SetU16(b, 22, 0); SetU16(b, 32, 0); });
  edited("three channels", [](std::vector<u8>* b) { SetU16(b, 22, 3); SetU16(b, 32, 6); });
  edited("24-bit samples", [](std::vector<u8>* b) { SetU16(b, 34, 24); SetU16(b, 32, 3); });
  edited("12-bit samples", [](std::vector<u8>* b) { SetU16(b, 34, 12); });
  edited("block align of stereo on mono", [](std::vector<u8>* b) { SetU16(b, 32, 4); });
  edited("block align 0", [](std::vector<u8>* b) { SetU16(b, 32, 0); });
  edited("sample rate 0", [](std::vector<u8>* b) { SetU32(b, 24, 0); });
  edited("format chunk of 14 bytes", [](std::vector<u8>* b) { SetU32(b, 16, 14); });
  // This size is still positive as a signed 32-bit number, whereas 0xFFFFFFFF further down reads
  // as -1, so both kinds of bounds mistake are covered.
  edited("format chunk longer than the file", [](std::vector<u8>* b) { SetU32(b, 16, 0x7FFFFFF0); });
  edited("not RIFF", [](std::vector<u8>* b) { (*b)[0] = 'X'; });
  edited("not WAVE", [](std::vector<u8>* b) { (*b)[8] = 'X'; });
  // Offset 12 is directly after the RIFF header, so LIST takes the place where the format chunk is
  // expected.
  edited("format chunk not first", [](std::vector<u8>* b) { InsertChunk(b, 12, "LIST", 4); });
  // The header claims 1001 bytes while the removed byte leaves 999.
  edited("data longer than the file", [](std::vector<u8>* b) { SetU32(b, 40, 1001); b->pop_back(); });
  edited("data chunk size of 4 GiB", [](std::vector<u8>* b) { SetU32(b, 40, 0xFFFFFFFFu); });
  edited("a chunk reaching past the file", [](std::vector<u8>* b) {
    InsertChunk(b, FormatBodyEnd, "LIST", 8);
    SetU32(b, FormatBodyEnd + 4, 0x7FFFFFF0);
  });
  edited("a chunk of size 0xFFFFFFFF", [](std::vector<u8>* b) {
    InsertChunk(b, FormatBodyEnd, "LIST", 8);
    // This size is odd, and adding its pad byte in 32 bits wraps to 0, so a loader that did so
    // would step into the chunk's body instead of refusing.
    SetU32(b, FormatBodyEnd + 4, 0xFFFFFFFFu);
  });
  edited("no data chunk", [](std::vector<u8>* b) { b->resize(FormatBodyEnd); });
  // The format body runs from 20 to 36, so a cut at 30 falls after the byte rate and before the
  // block align.
  edited("cut inside the format", [](std::vector<u8>* b) { b->resize(30); });
  edited("ten bytes", [](std::vector<u8>* b) { b->resize(10); });
  edited("empty file", [](std::vector<u8>* b) { b->clear(); });

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetSoundSlots();
    // Empties the call log so that the count below covers this load alone.
    platform::null::ClearSoundCalls();
    const std::string path = Put("bad.wav", c.bytes);
    EXPECT_EQ(LoadWaveIntoSlot(path.c_str(), 41, 0, 0), 0);
    EXPECT_EQ(SoundSlots[41].buffer, 0u);
    EXPECT_EQ(SoundSlots[41].byteSize, 0u);
    EXPECT_EQ(platform::null::SoundCallCount(), 0u);  // no buffer was even made
    // The memory-only path is tried on the same file, since it must refuse the same layouts
    // without leaving a sample behind.
    EXPECT_EQ(LoadWaveIntoSlot(path.c_str(), 41, 0, 1), 0);
    EXPECT_EQ(SoundSlots[41].memorySample, nullptr);
  }
}

TEST_F(WaveLoading, TheReaderGivesWhatTheWriterWrote) {
  const WaveFormat formats[] = {Pcm(1, 8000, 8), Pcm(2, 22050, 16), Pcm(1, 192000, 16), Pcm(2, 44100, 8)};
  for (const WaveFormat& f : formats) {
    // An odd count makes the writer add a pad byte, so the size read back must be 777 and not the
    // padded 778.
    const std::vector<u8> samples = Samples(777, 5);
    const std::string path = Put("trip.wav", Written(f, samples));
    GameFile file;
    ASSERT_EQ(OpenGameFile(path.c_str(), "rb", &file), 1);
    WaveFormat read{};
    ASSERT_EQ(ReadWaveHeader(&file, &read), 1);
    EXPECT_EQ(read.formatTag, f.formatTag);
    EXPECT_EQ(read.channels, f.channels);
    EXPECT_EQ(read.sampleRate, f.sampleRate);
    EXPECT_EQ(read.bytesPerSecond, f.bytesPerSecond);
    EXPECT_EQ(read.blockAlign, f.blockAlign);
    EXPECT_EQ(read.bitsPerSample, f.bitsPerSample);
    EXPECT_EQ(read.dataSize, samples.size());
    // After the header is read, the file has to stand on the first sample byte, ready for the
    // caller to read dataSize bytes.
    EXPECT_EQ(TellGameFile(&file), static_cast<i32>(WaveHeaderSize));
    CloseGameFile(&file);
  }
  // The disk writer makes the same bytes.
  const std::vector<u8> samples = Samples(101, 8);
  const std::string path = folder + "/disk.wav";
  ASSERT_EQ(WriteWaveFile(path.c_str(), Pcm(2, 11025, 8), samples.data(), 101), 1);
  EXPECT_EQ(ReadFileBytes(path), Written(Pcm(2, 11025, 8), samples));
  u8 small[10];
  // A buffer too small for the header and samples makes the writer return 0.
  EXPECT_EQ(WriteWaveBytes(Pcm(1, 8000, 8), samples.data(), 101, small, sizeof small), 0u);
}

TEST_F(WaveLoading, RestoreRefillsTheSameBufferAndArchivesWork) {
  const std::vector<u8> first = Samples(4000, 1);
  const std::vector<u8> second = Samples(4000, 2);
  const std::string path = Put("re.wav", Written(Pcm(1, 22050, 16), first));
  // The third argument asks for a restore, which needs a buffer from an earlier load. Slot 42 has
  // none, so the call fails although the file is good.
  EXPECT_EQ(LoadWaveIntoSlot(path.c_str(), 42, 1, 0), 0);  // nothing to restore yet
  ASSERT_EQ(LoadWaveIntoSlot(path.c_str(), 42, 0, 0), 1);
  const u32 buffer = SoundSlots[42].buffer;
  // Same path and same size with different samples, so the new contents can be told from the old
  // while still fitting the buffer.
  Put("re.wav", Written(Pcm(1, 22050, 16), second));
  // Cleared after the first load, whose own create call would otherwise be found by the check
  // below.
  platform::null::ClearSoundCalls();
  ASSERT_EQ(LoadWaveIntoSlot(path.c_str(), 42, 1, 0), 1);
  EXPECT_EQ(SoundSlots[42].buffer, buffer);
  EXPECT_FALSE(HasCall(buffer, platform::SoundCallCreate));
  EXPECT_EQ(SlotBytes(42), second);
  // A restore whose file holds more than the buffer fails and leaves the buffer.
  Put("re.wav", Written(Pcm(1, 22050, 16), Samples(4002, 3)));
  // 4002 bytes are one 16-bit sample more than the 4000 the buffer was made for.
  EXPECT_EQ(LoadWaveIntoSlot(path.c_str(), 42, 1, 0), 0);
  EXPECT_EQ(SoundSlots[42].buffer, buffer);

  // Through a mounted archive, by its relative name in any letter case.
  const std::vector<u8> wave = Written(Pcm(2, 22050, 16), first);
  // The entry points into wave without owning it, so wave has to stay alive until the archive is
  // written.
  const ArchiveSource entry{"RES\\WAVE\\TEST\\Tone.wav", wave.data(), static_cast<u32>(wave.size())};
  const std::string archive = folder + "/test.dat";
  ASSERT_EQ(WriteArchiveFile(archive.c_str(), &entry, 1), 1);
  ASSERT_EQ(MountArchive(archive.c_str()), 1);
  // The name has no folder in front and the file was never written to disk on its own, so the
  // samples can come from the mounted archive alone.
  EXPECT_EQ(LoadWaveIntoSlot("res\\wave\\test\\TONE.WAV", 43, 0, 0), 1);
  EXPECT_EQ(SlotBytes(43), first);
  EXPECT_EQ(SoundSlots[43].stereo, 1u);
  // The mount outlasts the test body, so it is undone here before TearDown removes the folder that
  // holds the archive.
  UnmountArchive(archive.c_str());

  // The file itself is a good one, so the refusal comes from the slot number: 255 is the last
  // slot.
  EXPECT_EQ(LoadWaveIntoSlot(path.c_str(), 256, 0, 0), 0);
  EXPECT_EQ(LoadWaveIntoSlot((folder + "/missing.wav").c_str(), 44, 0, 0), 0);
}

}  // namespace
