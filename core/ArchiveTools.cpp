#include "core/ArchiveTools.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/GameFile.h"
#include "core/Memory.h"

namespace {

constexpr std::size_t ListLineLimit = 254;
constexpr u32 MaxNameLength = ArchiveNameSize - 1;

// Fills one unscrambled 96-byte directory record; the name must be at most 63 characters.
void PutArchiveEntry(u8* record, const char* name, u32 bodyOffset, u32 bodySize) {
  std::memset(record, 0, ArchiveEntrySize);
  std::memcpy(record, name, std::strlen(name));
  PutU32(record + 64, HashFileName(name));
  PutU32(record + 68, bodyOffset);
  PutU32(record + 72, bodySize);
}

// Writes the header and the directory, scrambling the directory block in place.
bool WriteArchiveHead(std::FILE* out, u8* directory, u32 count) {
  u8 header[ArchiveHeaderSize];
  std::memset(header, 0, sizeof(header));
  std::memcpy(header, "MFILE", 5);
  PutU32(header + 16, ArchiveVersion);
  PutU32(header + 20, count);
  const std::size_t directoryBytes = static_cast<std::size_t>(count) * ArchiveEntrySize;
  ScrambleArchiveDirectory(directory, static_cast<u32>(directoryBytes));
  return std::fwrite(header, sizeof(header), 1, out) == 1 && std::fwrite(directory, directoryBytes, 1, out) == 1;
}

// Closes a freshly written output; on failure removes what was written.
bool FinishOutput(std::FILE* out, const char* path, bool ok) {
  if (std::fclose(out) != 0) ok = false;
  if (!ok) RemoveDiskFile(path);
  return ok;
}

// A growing block of directory records.
struct DirectoryBuilder {
  u8* records = nullptr;
  u32 count = 0;
  u32 capacity = 0;

  bool Add(const char* name, u32 bodyOffset, u32 bodySize) {
    if (count == capacity) {
      const u32 grown = capacity == 0 ? 64 : capacity * 2;
      u8* more = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(grown) * ArchiveEntrySize));
      if (more == nullptr) return false;
      if (records != nullptr) std::memcpy(more, records, static_cast<std::size_t>(count) * ArchiveEntrySize);
      MemFree(records);
      records = more;
      capacity = grown;
    }
    PutArchiveEntry(records + static_cast<std::size_t>(count) * ArchiveEntrySize, name, bodyOffset, bodySize);
    ++count;
    return true;
  }
  ~DirectoryBuilder() { MemFree(records); }
};

bool CopyStream(std::FILE* from, std::FILE* to) {
  if (std::fseek(from, 0, SEEK_SET) != 0) return false;
  u8 chunk[16384];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof(chunk), from);
    if (n > 0 && std::fwrite(chunk, 1, n, to) != n) return false;
    if (n < sizeof(chunk)) return std::ferror(from) == 0;
  }
}

// The archive tools look at one archive alone: the mounted table is set aside meanwhile.
ArchiveSlot SavedArchiveSlots[ArchiveSlotCount];

void SetMountedArchivesAside() {
  std::memcpy(SavedArchiveSlots, ArchiveSlots, sizeof(ArchiveSlots));
  std::memset(ArchiveSlots, 0, sizeof(ArchiveSlots));
}

void PutMountedArchivesBack() {
  std::memcpy(ArchiveSlots, SavedArchiveSlots, sizeof(ArchiveSlots));
  std::memset(SavedArchiveSlots, 0, sizeof(SavedArchiveSlots));
}

bool WriteExtractedEntry(const char* name) {
  u32 size = 0;
  u8* data = LoadWholeFile(name, &size);
  if (data == nullptr) {
    std::printf("Can't load %s from resource\n", name);
    return false;
  }
  const char* lastSeparator = nullptr;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') lastSeparator = p;
  }
  if (lastSeparator != nullptr && lastSeparator != name) {
    char directory[ArchiveNameSize];
    const std::size_t length = static_cast<std::size_t>(lastSeparator - name);
    std::memcpy(directory, name, length);
    directory[length] = '\0';
    MakeDirectories(directory);
  }
  std::FILE* out = OpenDiskFile(name, "wb");
  if (out == nullptr) {
    std::printf("Can't create %s\n", name);
    MemFree(data);
    return false;
  }
  const bool written = size == 0 || std::fwrite(data, size, 1, out) == 1;
  MemFree(data);
  if (!FinishOutput(out, name, written)) {
    std::printf("Can't write %s\n", name);
    return false;
  }
  return true;
}

}  // namespace

i32 IsSafeEntryName(const char* name) {
  if (name == nullptr) return 0;
  if (name[0] == '\\' || name[0] == '/') return 0;
  const bool letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
  if (letter && name[1] == ':') return 0;
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return 0;
      if (*p == '\0') return 1;
      part = p + 1;
    }
  }
}

i32 WriteArchiveFile(const char* path, const ArchiveSource* entries, u32 count) {
  if (path == nullptr || entries == nullptr || count == 0 || count > ArchiveMaxEntries) return 0;
  u8* directory = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(count) * ArchiveEntrySize));
  if (directory == nullptr) return 0;
  i64 offset = 0;
  for (u32 i = 0; i < count; ++i) {
    const ArchiveSource& e = entries[i];
    const bool bytesMissing = e.bytes == nullptr && e.size != 0;
    if (e.name == nullptr || std::strlen(e.name) > MaxNameLength || bytesMissing || offset + e.size > INT32_MAX) {
      MemFree(directory);
      return 0;
    }
    PutArchiveEntry(directory + static_cast<std::size_t>(i) * ArchiveEntrySize, e.name, static_cast<u32>(offset),
                    e.size);
    offset += e.size;
  }
  std::FILE* out = OpenDiskFile(path, "wb");
  if (out == nullptr) {
    MemFree(directory);
    return 0;
  }
  bool ok = WriteArchiveHead(out, directory, count);
  MemFree(directory);
  for (u32 i = 0; ok && i < count; ++i) {
    if (entries[i].size != 0) ok = std::fwrite(entries[i].bytes, entries[i].size, 1, out) == 1;
  }
  return FinishOutput(out, path, ok) ? 1 : 0;
}

i32 BuildArchive(const char* outPath, const char* listPath) {
  u32 listSize = 0;
  u8* list = LoadWholeFile(listPath, &listSize);
  if (list == nullptr) {
    std::printf("Can't read file '%s'\n", listPath != nullptr ? listPath : "");
    std::fflush(stdout);
    return 0;
  }
  std::FILE* body = std::tmpfile();
  if (body == nullptr) {
    std::printf("Can't write temporary file\n");
    MemFree(list);
    std::fflush(stdout);
    return 0;
  }

  DirectoryBuilder directory;
  i64 offset = 0;
  bool ok = true;
  u32 pos = 0;
  while (ok && pos < listSize) {
    const u32 start = pos;
    while (pos < listSize && list[pos] != '\r' && list[pos] != '\n' && list[pos] != '\0') ++pos;
    std::size_t length = pos - start;
    if (pos < listSize) ++pos;  // each CR, LF or NUL ends one line
    if (length > ListLineLimit) {
      std::printf("String in list too long\n");
      ok = false;
      break;
    }
    char name[ListLineLimit + 1];
    std::memcpy(name, list + start, length);
    while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\t')) --length;
    name[length] = '\0';
    if (length == 0 || name[0] == ' ' || name[0] == '\t' || name[0] == ';') continue;
    if (length > MaxNameLength) {
      // A longer name would not fit its directory record; cutting it would store another name.
      std::printf("Name too long (at most %u characters): %s\n", MaxNameLength, name);
      ok = false;
      break;
    }
    std::printf("Adding %s\n", name);
    u32 size = 0;
    u8* data = LoadWholeFile(name, &size);
    if (data == nullptr) {
      std::printf("Can't read file '%s'\n", name);
      continue;
    }
    if (directory.count == ArchiveMaxEntries) {
      std::printf("Too many files in list\n");
      ok = false;
    } else if (offset + size > INT32_MAX) {
      std::printf("Archive too large\n");
      ok = false;
    } else if ((size != 0 && std::fwrite(data, size, 1, body) != 1) ||
               !directory.Add(name, static_cast<u32>(offset), size)) {
      std::printf("Can't write temporary file\n");
      ok = false;
    }
    offset += size;
    MemFree(data);
  }
  MemFree(list);
  if (ok && directory.count == 0) {
    std::printf("No files in list\n");
    ok = false;
  }
  if (ok && std::fflush(body) != 0) {
    std::printf("Can't write temporary file\n");
    ok = false;
  }
  if (ok) {
    std::FILE* out = OpenDiskFile(outPath, "wb");
    if (out == nullptr) {
      std::printf("Can't create %s\n", outPath != nullptr ? outPath : "");
      ok = false;
    } else {
      ok = WriteArchiveHead(out, directory.records, directory.count) && CopyStream(body, out);
      if (!FinishOutput(out, outPath, ok)) {
        std::printf("Can't write %s\n", outPath);
        ok = false;
      }
    }
  }
  std::fclose(body);  // the temporary body file goes away with its stream
  std::fflush(stdout);
  return ok ? 1 : 0;
}

i32 ExtractArchive(const char* archivePath) {
  SetMountedArchivesAside();
  if (MountArchive(archivePath) == 0) {
    PutMountedArchivesBack();
    return 0;
  }
  const ArchiveSlot& slot = ArchiveSlots[0];
  for (i32 e = 0; e < slot.entryCount; ++e) {
    const char* name = slot.directory[e].name;
    std::printf("Writing %s ...\n", name);
    if (IsSafeEntryName(name) == 0) {
      std::printf("Unsafe name %s : SKIPPING...\n", name);
    } else if (DiskFileExists(name) != 0) {
      std::printf("File %s already exist : SKIPPING...\n", name);
    } else {
      WriteExtractedEntry(name);
    }
  }
  UnmountArchive(archivePath);
  PutMountedArchivesBack();
  std::fflush(stdout);
  return 1;
}

i32 ListArchive(const char* archivePath) {
  SetMountedArchivesAside();
  if (MountArchive(archivePath) == 0) {
    PutMountedArchivesBack();
    return 0;
  }
  const ArchiveSlot& slot = ArchiveSlots[0];
  for (i32 e = 0; e < slot.entryCount; ++e) std::printf("%s\t%d\n", slot.directory[e].name, slot.directory[e].bodySize);
  UnmountArchive(archivePath);
  PutMountedArchivesBack();
  std::fflush(stdout);
  return 1;
}
