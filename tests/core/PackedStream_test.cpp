/*
 * Checks the packed stream format through buffers, files and the command line tool. A stream is a
 * run of blocks, each led by a four-byte length that is positive for packed bytes and negative for
 * bytes stored as they are, and a zero length ends it. The helpers make repeatable sample data,
 * build streams block by block and walk the lengths independently of the unpacker. Tests pack a
 * sample, inspect the stream, unpack it and compare, or hand over a broken stream and expect a
 * refusal without an output file.
 */
#include "core/PackedStream.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/ByteOrder.h"
#include "core/PackedBlock.h"

namespace {

using Bytes = std::vector<u8>;
namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class PackedStreamFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep tests running in parallel processes out of each other's
    // folders. A process id can come round again, so the folder is emptied before use.
    dir_ = fs::temp_directory_path() /
           (std::string("ov2_packedstream_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  // The stream is closed when it goes out of scope, so the whole file is on disk before the caller
  // opens it again.
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file also gives an empty result, so callers that care about the difference check
  // that the file exists.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture-like file: flat stretches, repeated rows and a little noise.
Bytes SampleFile(i32 n, u32 seed) {
  Bytes b;
  for (i32 i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const i32 x = i % 200;
    // The pattern repeats every 200 bytes: 60 zeros, 15 steps of four equal bytes, then 80 bytes
    // of 200. The steps start at 15 * 9 = 135, and the last one, 29 * 9 = 261, wraps to 5 in a
    // byte.
    u8 v = static_cast<u8>(x < 60 ? 0 : (x < 120 ? (x / 4) * 9 : 200));
    if ((seed >> 24) % 23 == 0) v = static_cast<u8>(seed >> 16);
    // This takes bytes 10000 to 14999 of every 15000, so samples longer than 10000 bytes mix both
    // kinds of data. The noise depends on the seed alone, which keeps each sample repeatable.
    if ((i / 5000) % 3 == 2) v = static_cast<u8>(seed >> 24);  // stretches that do not pack
    b.push_back(v);
  }
  return b;
}

void AppendI32(Bytes& out, i32 value) {
  out.resize(out.size() + 4);
  PutI32(out.data() + out.size() - 4, value);
}

// The block lengths of a stream up to its end mark; the position after the end mark is
// returned through end (or the stream size when the walk runs off the end).
std::vector<i32> BlockLengths(const Bytes& stream, std::size_t* end) {
  std::vector<i32> lengths;
  std::size_t at = 0;
  while (at + 4 <= stream.size()) {
    const i32 length = GetI32(stream.data() + at);
    at += 4;
    if (length == 0) {
      *end = at;
      return lengths;
    }
    lengths.push_back(length);
    // The length is widened before it is negated because INT_MIN has no positive i32 counterpart.
    // A length reaching past the stream just ends the loop.
    at += static_cast<std::size_t>(length < 0 ? -static_cast<i64>(length) : length);
  }
  *end = stream.size() + 1;
  return lengths;
}

// A stream of the given blocks built with PackBlock, ended by the end mark.
Bytes StreamOf(const std::vector<Bytes>& blocks) {
  Bytes stream;
  for (const Bytes& block : blocks) {
    Bytes packed(block.size());
    // The sign tells how the block was kept and the magnitude how many bytes of the buffer count.
    // The buffer is as large as the block, so a result may not be longer than its source.
    const i32 length = PackBlock(block.data(), static_cast<i32>(block.size()), packed.data());
    AppendI32(stream, length);
    stream.insert(stream.end(), packed.begin(), packed.begin() + (length < 0 ? -length : length));
  }
  AppendI32(stream, 0);
  return stream;
}

TEST_F(PackedStreamFiles, RoundTripsFilesOfEverySize) {
  // Besides the small sizes, these sit just below, at and just above one and two full blocks,
  // where a block count would be off by one. The last size gives three full blocks and one of 7
  // bytes.
  const i32 sizes[] = {0, 1, 18, 19, 16383, 16384, 16385, 32767, 32768, 32769, 3 * 16384 + 7};
  for (i32 n : sizes) {
    const std::string name = "size " + std::to_string(n);
    const Bytes original = SampleFile(n, static_cast<u32>(n));
    WriteBytes(PathOf("in"), original);
    ASSERT_EQ(PackFile(PathOf("in").c_str(), PathOf("packed").c_str()), 1) << name;
    const Bytes stream = ReadBytes(PathOf("packed"));

    // One block per started 16384 bytes, each holding its share, then the end mark.
    std::size_t end = 0;
    const std::vector<i32> lengths = BlockLengths(stream, &end);
    // A walk that finds no end mark reports one more than the stream size, so this fails both for
    // a missing mark and for bytes left after it.
    EXPECT_EQ(end, stream.size()) << name << ": the end mark closes the file";
    // Rounding up gives 0 blocks for an empty file, 1 for 16384 bytes and 2 for 16385.
    EXPECT_EQ(lengths.size(), static_cast<std::size_t>((n + 16383) / 16384)) << name;

    ASSERT_EQ(UnpackFile(PathOf("packed").c_str(), PathOf("out").c_str()), 1) << name;
    EXPECT_EQ(ReadBytes(PathOf("out")), original) << name;

    // The spare byte gives data() real storage to point at even when n is 0. It is dropped again
    // before the comparison.
    Bytes memory(original.size() + 1, 0);
    EXPECT_EQ(UnpackBuffer(stream.data(), static_cast<i32>(stream.size()), memory.data(), n), n) << name;
    memory.resize(original.size());
    EXPECT_EQ(memory, original) << name;
    // An empty sample is left out because n - 1 would be a negative limit.
    if (n > 0) {
      EXPECT_EQ(UnpackBuffer(stream.data(), static_cast<i32>(stream.size()), memory.data(), n - 1), -1)
          << name << ": one byte over the output limit";
    }
  }
  // The file of a picture-like sample really shrinks, and an empty file is the end mark alone.
  WriteBytes(PathOf("in"), SampleFile(40000, 5));
  ASSERT_EQ(PackFile(PathOf("in").c_str(), PathOf("packed").c_str()), 1);
  EXPECT_LT(ReadBytes(PathOf("packed")).size(), 40000u * 3 / 4);
  WriteBytes(PathOf("in"), {});
  ASSERT_EQ(PackFile(PathOf("in").c_str(), PathOf("packed").c_str()), 1);
  EXPECT_EQ(ReadBytes(PathOf("packed")), Bytes(4, 0));
}

TEST_F(PackedStreamFiles, DamagedStreamsAreRefused) {
  const Bytes block = SampleFile(3000, 1);
  const Bytes good = StreamOf({block, Bytes(100, 7)});
  // The cut and damaged cases below use this length as a count of packed bytes, which a negative
  // one for a stored block would break.
  ASSERT_GT(GetI32(good.data()), 0) << "the first block must be a packed one";
  struct Case {
    const char* name;
    Bytes stream;
  };
  Bytes noEndMark(good.begin(), good.end() - 4);
  // Keeps the whole length field but only half of the bytes it promises.
  Bytes cutBlock(good.begin(), good.begin() + 4 + GetI32(good.data()) / 2);
  Bytes damagedBlock = good;
  damagedBlock[4] = 0xFF;  // every item of the first group becomes a coded one
  damagedBlock[5] = 0xFF;
  Bytes tooLong;
  AppendI32(tooLong, 16385);
  // All announced bytes and an end mark are present, so the stream is not refused for being cut
  // short. The length is one more than the 16384 bytes of a full block.
  tooLong.resize(tooLong.size() + 16385, 0);
  AppendI32(tooLong, 0);
  Bytes storedTooLong;
  AppendI32(storedTooLong, -16385);
  storedTooLong.resize(storedTooLong.size() + 16385, 0);
  AppendI32(storedTooLong, 0);
  Bytes lowest;
  AppendI32(lowest, INT_MIN);
  AppendI32(lowest, 0);
  Bytes blockOverBlockSize;  // four runs of 4114 bytes: more than one block holds
  // The length itself is valid: 2 bytes and four groups of 3 make 14. Only the output is too big,
  // at 4 * 4114 = 16456 bytes against 16384.
  AppendI32(blockOverBlockSize, 14);
  blockOverBlockSize.insert(blockOverBlockSize.end(), {0x00, 0xF0});
  for (int i = 0; i < 4; ++i) blockOverBlockSize.insert(blockOverBlockSize.end(), {0x1F, 0xFF, 0x00});
  AppendI32(blockOverBlockSize, 0);
  const Case cases[] = {
      {"empty file", {}},
      {"no end mark", noEndMark},
      {"length cut short", {0x05, 0x00}},
      {"block cut short", cutBlock},
      {"damaged packed block", damagedBlock},
      {"packed length over one block", tooLong},
      {"stored length over one block", storedTooLong},
      {"lowest length", lowest},
      {"block unpacking past one block", blockOverBlockSize},
  };
  // One MiB is far more than the cases could unpack to, so a refusal cannot come from the output
  // limit.
  Bytes out(1 << 20);
  for (const Case& c : cases) {
    EXPECT_EQ(UnpackBuffer(c.stream.data(), static_cast<i32>(c.stream.size()), out.data(), static_cast<i32>(out.size())), -1)
        << c.name;
    WriteBytes(PathOf("damaged"), c.stream);
    EXPECT_EQ(UnpackFile(PathOf("damaged").c_str(), PathOf("out").c_str()), 0) << c.name;
    // All cases share one output name, so a file left behind by one would also fail the cases
    // after it.
    EXPECT_FALSE(fs::exists(PathOf("out"))) << c.name << ": no partial output is left";
  }
  // The good stream, for contrast, unpacks; what follows its end mark is not read.
  Bytes trailing = good;
  trailing.push_back(0x99);
  // The result counts both blocks, 3000 + 100 bytes, and leaves out the extra byte.
  EXPECT_EQ(UnpackBuffer(trailing.data(), static_cast<i32>(trailing.size()), out.data(), static_cast<i32>(out.size())),
            3100);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3000), block);
  EXPECT_EQ(UnpackBuffer(good.data(), -1, out.data(), 10), -1);
}

TEST_F(PackedStreamFiles, FileToolsReportOpenFailures) {
  WriteBytes(PathOf("in"), SampleFile(100, 2));
  EXPECT_EQ(PackFile(PathOf("missing").c_str(), PathOf("packed").c_str()), 0);
  EXPECT_EQ(PackFile(PathOf("in").c_str(), PathOf("no/such/folder/packed").c_str()), 0);
  EXPECT_EQ(UnpackFile(PathOf("missing").c_str(), PathOf("out").c_str()), 0);
  // Neither failed call may leave a file: one had no input to read and the other no folder to
  // write in.
  EXPECT_FALSE(fs::exists(PathOf("packed")));
  EXPECT_FALSE(fs::exists(PathOf("out")));
}

// ov2tool pack and unpack: exit status 0, or 1 with one line on stderr.
TEST_F(PackedStreamFiles, Ov2toolPackAndUnpack) {
  // The tool is run from the build tree, so it has to be built before this test runs.
  const std::string tool = std::string(OV2_BINARY_DIR) + "/tools/ov2tool/ov2tool";
  ASSERT_TRUE(fs::exists(tool)) << tool;
  auto run = [&](const std::string& args) {
    // Paths are in single quotes for the shell, so they may hold spaces but no single quote. Each
    // run overwrites the stderr file, so stderrLines must be called before the next run.
    const std::string command = "'" + tool + "' " + args + " 2> '" + PathOf("stderr") + "'";
    const int status = std::system(command.c_str());
    // Anything but a normal exit becomes -1, which matches neither of the expected statuses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  auto stderrLines = [&]() {
    const Bytes text = ReadBytes(PathOf("stderr"));
    std::size_t lines = 0;
    // Counts newline characters, so a message counts as a line only when it ends in one.
    for (u8 c : text) lines += c == '\n';
    return lines;
  };
  const Bytes original = SampleFile(20000, 3);
  WriteBytes(PathOf("in"), original);
  const std::string in = "'" + PathOf("in") + "'";
  const std::string packed = "'" + PathOf("packed") + "'";
  const std::string out = "'" + PathOf("out") + "'";
  EXPECT_EQ(run("pack " + in + " " + packed), 0);
  EXPECT_EQ(stderrLines(), 0u);
  EXPECT_EQ(run("unpack " + packed + " " + out), 0);
  EXPECT_EQ(ReadBytes(PathOf("out")), original);

  struct Case {
    const char* name;
    std::string args;
  };
  WriteBytes(PathOf("damaged"), {0x05, 0x00, 0x00});
  const std::string text = "a plain text file is no packed stream\n";
  // The first four characters are read as a block length, which in either byte order is far above
  // 16384.
  WriteBytes(PathOf("text"), Bytes(text.begin(), text.end()));
  const Case failures[] = {
      {"pack of a missing file", "pack '" + PathOf("missing") + "' " + packed},
      {"unpack of a missing file", "unpack '" + PathOf("missing") + "' " + out},
      {"unpack of a damaged stream", "unpack '" + PathOf("damaged") + "' " + out},
      {"unpack of a plain file", "unpack '" + PathOf("text") + "' " + out},
      {"pack without an output", "pack " + in},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(run(c.args), 1) << c.name;
    EXPECT_EQ(stderrLines(), 1u) << c.name;
  }
}

}  // namespace
