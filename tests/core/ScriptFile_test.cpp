/*
 * Checks that a script reads the same whether it is plain text or wrapped in a container, and
 * whether it lies on disk or in a mounted archive. Each test writes its files into a scratch
 * folder, opens them by name and reads line by line. Damaged, empty and missing files cover the
 * other outcomes of opening.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileTestKit.h"
#include "core/Cdata.h"
#include "core/FormatKeys.h"
#include "core/GameFile.h"
#include "core/Memory.h"
#include "core/ScriptReader.h"

namespace {

const std::string ScriptText = "level \"L01\"\r\ntime 120 # two minutes\r\nwave 3\r\n";
// Reading gives upper case, drops the line ends and cuts from the # on, but keeps the space before
// it.
const std::vector<std::string> ScriptLines = {"LEVEL \"L01\"", "TIME 120 ", "WAVE 3"};

Bytes Wrap(const std::string& payload, u32 key, i32 flat) {
  u32 size = 0;
  u8* image = WrapCdataImage(reinterpret_cast<const u8*>(payload.data()), static_cast<u32>(payload.size()), key,
                             flat, &size);
  Bytes out;
  // The image belongs to the caller, so it is copied and then freed. A failed wrap shows as an
  // empty result.
  if (image != nullptr) out.assign(image, image + size);
  MemFree(image);
  return out;
}

std::vector<std::string> AllLines(ScriptReader* reader) {
  std::vector<std::string> lines;
  while (ReadScriptLine(reader, 1) == 1) lines.push_back(reader->line);
  return lines;
}

TEST(ScriptFile, PlainFilesAndContainersGiveTheSameLines) {
  ScratchFolder folder;
  const Bytes mixed = Wrap(ScriptText, DefaultCdataKey, 0);
  const Bytes flat = Wrap(ScriptText, 0x1234u, 1);
  ASSERT_FALSE(mixed.empty());
  ASSERT_FALSE(flat.empty());
  ASSERT_NE(Bytes(mixed.begin() + CdataHeaderSize, mixed.end()), BytesOf(ScriptText)) << "the payload is scrambled";
  ASSERT_TRUE(WriteDiskFile("res/levels/plain.scr", BytesOf(ScriptText)));
  ASSERT_TRUE(WriteDiskFile("res/levels/mixed.scc", mixed));
  ASSERT_TRUE(WriteDiskFile("res/levels/flat.scc", flat));
  ASSERT_TRUE(WriteArchiveOf("game.dat", {{"RES\\PACKED.SCC", mixed}, {"RES\\PACKED.SCR", BytesOf(ScriptText)}}));
  ASSERT_EQ(MountArchive("game.dat"), 1);

  for (const char* name : {"RES\\LEVELS\\PLAIN.SCR", "res\\levels\\mixed.scc", "Res\\Levels\\FLAT.SCC",
                           "RES\\PACKED.SCC", "res\\packed.scr"}) {
    SCOPED_TRACE(name);
    // Opening replaces the text a reader already holds, so a new reader has to start zeroed or a
    // stray pointer would count as old text.
    ScriptReader reader{};
    ASSERT_EQ(OpenScriptFile(&reader, name), 1);
    // The size is that of the unwrapped script, not of the container around it.
    EXPECT_EQ(reader.textSize, ScriptText.size());
    EXPECT_EQ(AllLines(&reader), ScriptLines);
    CloseScriptFile(&reader);
  }
  UnmountAllArchives();
}

TEST(ScriptFile, DamagedContainerIsReadAsPlainText) {
  ScratchFolder folder;
  Bytes damaged = Wrap(ScriptText, DefaultCdataKey, 0);
  // One flipped payload bit is enough to make the container invalid while its header stays intact.
  damaged[CdataHeaderSize + 2] ^= 0x40;
  ASSERT_TRUE(WriteDiskFile("damaged.scc", damaged));

  ScriptReader reader{};
  ASSERT_EQ(OpenScriptFile(&reader, "DAMAGED.SCC"), 1);
  // The full size, header included, shows that nothing was unwrapped or cut off. The loop below
  // then checks that such bytes can still be read and split as lines.
  ASSERT_EQ(reader.textSize, damaged.size());
  EXPECT_EQ(std::memcmp(reader.text, damaged.data(), damaged.size()), 0) << "the scrambled bytes as they are";
  while (ReadScriptLine(&reader, 1) == 1) ASSERT_EQ(SplitScriptLine(&reader), 1);
  CloseScriptFile(&reader);
}

TEST(ScriptFile, MissingAndEmptyFiles) {
  ScratchFolder folder;
  ASSERT_TRUE(WriteDiskFile("empty.scr", {}));
  ASSERT_TRUE(WriteDiskFile("plain.scr", BytesOf(ScriptText)));
  ScriptReader reader{};
  ASSERT_EQ(OpenScriptFile(&reader, "EMPTY.SCR"), 1) << "an empty file is a text";
  EXPECT_EQ(ReadScriptLine(&reader, 1), 0);

  // Opening again replaces the text; a failed open frees it and leaves the reader closed.
  ASSERT_EQ(OpenScriptFile(&reader, "PLAIN.SCR"), 1);
  ASSERT_EQ(ReadScriptLine(&reader, 1), 1);
  // A line has been read by now, so the checks below show that both the text and the line count
  // are really reset.
  EXPECT_EQ(OpenScriptFile(&reader, "MISSING.SCR"), 0);
  EXPECT_EQ(reader.text, nullptr);
  EXPECT_EQ(reader.lineNumber, 0u);
  EXPECT_EQ(ReadScriptLine(&reader, 1), 0);
  EXPECT_EQ(SplitScriptLine(&reader), 0);
  EXPECT_EQ(OpenScriptFile(&reader, nullptr), 0);
  // Closing a reader that holds no text must be harmless.
  CloseScriptFile(&reader);
}

}  // namespace
