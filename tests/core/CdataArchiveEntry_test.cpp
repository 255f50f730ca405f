// A container inside the data archive whose directory record claims more bytes than the
// archive holds. This program has its own MemAlloc and MemFree, which record the largest
// block asked for, so the test sees what the loader tried to allocate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "FileTestKit.h"
#include "core/ByteOrder.h"
#include "core/Cdata.h"
#include "core/FormatKeys.h"
#include "core/GameFile.h"
#include "core/Memory.h"

namespace {
std::size_t LargestRequest;
}  // namespace

void* MemAlloc(std::size_t size) {
  if (size > LargestRequest) LargestRequest = size;
  return std::malloc(size == 0 ? 1 : size);
}

void MemFree(void* block) { std::free(block); }

namespace {

constexpr u32 EntrySizeField = 72;  // bodySize inside a 96-byte directory record

Bytes Wrap(const Bytes& payload) {
  u32 size = 0;
  u8* image = WrapCdataImage(payload.data(), static_cast<u32>(payload.size()), DefaultCdataKey, 0, &size);
  Bytes out(image, image + size);
  MemFree(image);
  return out;
}

// The archive with the one entry's size replaced, the directory scrambled again.
Bytes WithEntrySize(const Bytes& archive, u32 bodySize) {
  Bytes b = archive;
  u8* directory = b.data() + ArchiveHeaderSize;
  ScrambleArchiveDirectory(directory, ArchiveEntrySize);
  PutU32(directory + EntrySizeField, bodySize);
  ScrambleArchiveDirectory(directory, ArchiveEntrySize);
  return b;
}

TEST(CdataArchiveEntry, ASizeBeyondTheArchiveIsRefusedBeforeAnythingIsAllocated) {
  ScratchFolder folder;
  const Bytes text = BytesOf("GRAVITY 0.25\nFRICTION 0.1\n");
  const Bytes container = Wrap(text);
  ASSERT_TRUE(WriteArchiveOf("whole.dat", {{"RES\\PHYSICS.DAT", container}}));
  const Bytes archive = ReadDiskFile("whole.dat");
  const u32 claimed[] = {0x7FFFFFF0u, static_cast<u32>(container.size()) + 1};
  for (u32 size : claimed) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(WriteDiskFile("damaged.dat", WithEntrySize(archive, size)));
    ASSERT_EQ(MountArchive("damaged.dat"), 1);
    LargestRequest = 0;
    u32 out = 1234;
    EXPECT_EQ(LoadCdataFile("RES\\PHYSICS.DAT", &out), nullptr);
    EXPECT_EQ(out, 1234u);
    EXPECT_LT(LargestRequest, archive.size()) << "no block larger than the archive was asked for";
    UnmountAllArchives();
  }

  // The intact archive still gives its text, through an allocation of the payload's size.
  ASSERT_EQ(MountArchive("whole.dat"), 1);
  LargestRequest = 0;
  u32 size = 0;
  u8* payload = LoadCdataFile("RES\\PHYSICS.DAT", &size);
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(Bytes(payload, payload + size), text);
  EXPECT_EQ(LargestRequest, text.size());
  MemFree(payload);
  UnmountAllArchives();
}

}  // namespace
