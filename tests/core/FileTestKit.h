// Helpers for the file-layer tests: a scratch folder that is the working directory while a
// test runs, byte-file helpers, and archive images made by our own writer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/ArchiveTools.h"
#include "core/Types.h"

using Bytes = std::vector<u8>;

// A new, empty folder under the temporary directory, made the working directory; on
// destruction the previous working directory comes back and the folder is removed.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

Bytes BytesOf(const std::string& text);
// Deterministic filler bytes that differ with seed.
Bytes PatternBytes(std::size_t size, u32 seed);

// Writes a disk file (plain path, '/' separators), creating its parent folders.
bool WriteDiskFile(const std::string& path, const Bytes& bytes);
// The bytes of a disk file; ok is false when it cannot be read.
Bytes ReadDiskFile(const std::string& path, bool* ok = nullptr);

struct NamedBytes {
  std::string name;
  Bytes bytes;
};
// Writes an archive of the entries with WriteArchiveFile; true on success.
bool WriteArchiveOf(const std::string& path, const std::vector<NamedBytes>& entries);

// Runs body in a child process whose files cannot grow past limit bytes (writes beyond it
// fail), and returns body's result as the child's exit status (-1 if it did not exit).
int RunWithFileSizeLimit(long limit, const std::function<int()>& body);

// Frees every mounted slot, so a test leaves the archive table as it found it.
void UnmountAllArchives();
// True when no slot of the archive table is in use.
bool AllArchiveSlotsFree();
