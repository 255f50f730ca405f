#include "core/GameFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/FormatKeys.h"
#include "core/Memory.h"

ArchiveSlot ArchiveSlots[ArchiveSlotCount];

namespace {

constexpr std::size_t DiskPathSize = 4096;
constexpr i64 MaxEntryIndex = 65536;

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal without regard to the case of 'a'..'z'; nothing else is folded.
bool NamesEqualFolded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
    if (*a == '\0') return true;
  }
}

bool PathExists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}

bool IsDirectory(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Replaces the component that starts at out[start] (NUL-terminated) by the entry of the
// directory out[0..start) that matches it without regard to ASCII case, when there is one.
// Among several matches the smallest name wins, so the choice does not depend on the order
// in which the directory lists its entries.
void MatchComponentFolded(char* out, std::size_t start, std::size_t cap) {
  if (PathExists(out)) return;
  char dirPath[DiskPathSize];
  if (start == 0) {
    std::strcpy(dirPath, ".");
  } else {
    std::memcpy(dirPath, out, start);
    dirPath[start] = '\0';
  }
  DIR* dir = opendir(dirPath);
  if (dir == nullptr) return;
  const char* component = out + start;
  char best[DiskPathSize];
  best[0] = '\0';
  while (const dirent* e = readdir(dir)) {
    if (!NamesEqualFolded(e->d_name, component)) continue;
    if (best[0] == '\0' || std::strcmp(e->d_name, best) < 0) {
      if (std::strlen(e->d_name) < sizeof(best)) std::strcpy(best, e->d_name);
    }
  }
  closedir(dir);
  if (best[0] != '\0' && start + std::strlen(best) < cap) std::strcpy(out + start, best);
}

// The path on this disk for a game name: '\' read as '/', and each component matched without
// regard to ASCII case only when it does not exist as written. Components that match nothing
// are kept as written, so a file about to be created gets the caller's spelling. 0 when the
// name does not fit.
i32 ResolveDiskPath(const char* name, char* out, std::size_t cap) {
  if (name == nullptr || out == nullptr || cap == 0 || cap > DiskPathSize) return 0;
  const std::size_t length = std::strlen(name);
  if (length + 1 > cap) return 0;
  for (std::size_t i = 0; i <= length; ++i) out[i] = name[i] == '\\' ? '/' : name[i];
  if (length == 0 || PathExists(out)) return 1;

  char source[DiskPathSize];
  std::memcpy(source, out, length + 1);
  std::size_t used = 0;
  const char* p = source;
  if (*p == '/') {
    out[used++] = '/';
    while (*p == '/') ++p;
  }
  out[used] = '\0';
  while (*p != '\0') {
    const char* end = std::strchr(p, '/');
    const std::size_t partLength = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    const std::size_t start = used;
    if (used + partLength + 2 > cap) return 0;
    std::memcpy(out + used, p, partLength);
    out[used + partLength] = '\0';
    const bool dotPart = (partLength == 1 && p[0] == '.') || (partLength == 2 && p[0] == '.' && p[1] == '.');
    if (!dotPart) MatchComponentFolded(out, start, cap);
    used = std::strlen(out);
    p += partLength;
    while (*p == '/') ++p;
    if (*p != '\0') {
      out[used++] = '/';
      out[used] = '\0';
    }
  }
  return 1;
}

bool SlotMounted(const ArchiveSlot& slot) { return slot.stream != nullptr && slot.directory != nullptr; }

// The slot and entry an archive handle names, or null when the handle names none.
const ArchiveEntry* HandleEntry(const GameFile* file, ArchiveSlot** slotOut) {
  if (file->archiveSlot < 0 || file->archiveSlot >= ArchiveSlotCount) return nullptr;
  ArchiveSlot& slot = ArchiveSlots[file->archiveSlot];
  if (!SlotMounted(slot)) return nullptr;
  if (file->entryIndex < 0 || file->entryIndex >= MaxEntryIndex || file->entryIndex >= slot.entryCount) return nullptr;
  *slotOut = &slot;
  return &slot.directory[file->entryIndex];
}

bool SeekStream(std::FILE* stream, i64 offset, int whence) {
  return fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

// The size of a loose file without moving its position; -1 when the stream cannot seek.
i64 LooseFileSize(std::FILE* stream) {
  const off_t here = ftello(stream);
  if (here < 0 || fseeko(stream, 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(stream);
  if (fseeko(stream, here, SEEK_SET) != 0) return -1;
  return end < 0 ? -1 : static_cast<i64>(end);
}

int StreamWhence(i32 origin) {
  switch (origin) {
    case 0:
      return SEEK_SET;
    case 1:
      return SEEK_CUR;
    case 2:
      return SEEK_END;
    default:
      return -1;
  }
}

// The new in-entry position of a seek on an archive handle, or -1 when it is refused.
i64 ArchiveSeekTarget(const GameFile* file, const ArchiveEntry& entry, i32 offset, i32 origin) {
  i64 target;
  switch (origin) {
    case 0:
      target = offset;
      break;
    case 1:
      target = static_cast<i64>(file->position) + offset;
      break;
    case 2:
      target = static_cast<i64>(entry.bodySize) + offset;
      break;
    default:
      return -1;
  }
  return (target < 0 || target > entry.bodySize) ? -1 : target;
}

void FreeSlot(ArchiveSlot& slot) {
  if (slot.stream != nullptr) std::fclose(slot.stream);
  MemFree(slot.directory);
  std::memset(&slot, 0, sizeof(slot));
}

}  // namespace

i32 RemoveDiskFile(const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  char path[DiskPathSize];
  struct stat info;
  if (ResolveDiskPath(name, path, sizeof(path)) == 0 || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return std::remove(path) == 0 ? 1 : 0;
}

std::FILE* OpenDiskFile(const char* name, const char* mode) {
  if (name == nullptr || name[0] == '\0' || mode == nullptr) return nullptr;
  char path[DiskPathSize];
  if (ResolveDiskPath(name, path, sizeof(path)) == 0) return nullptr;
  if (IsDirectory(path)) return nullptr;
  return std::fopen(path, mode);
}

u32 HashFileName(const char* name) {
  u32 h = 0x71A416C3u;
  for (const char* p = name; *p != '\0'; ++p) {
    // The byte is taken as signed, so bytes 0x80 and above widen with their sign.
    const u32 c = static_cast<u32>(static_cast<i32>(static_cast<i8>(FoldAscii(*p))));
    const u32 t = c ^ (c << 3) ^ (c << 7) ^ (c << 12) ^ (c << 15) ^ (c << 21) ^ (c << 25);
    h = h * 37u + t;
  }
  return h;
}

void ScrambleArchiveDirectory(u8* bytes, u32 length) {
  for (u32 i = 0; i < length; ++i) bytes[i] ^= static_cast<u8>(i ^ ArchiveDirectoryKeys[i % 4]);
}

i32 MountArchive(const char* path) {
  if (path == nullptr || std::strlen(path) >= ArchivePathSize) return 0;
  int free = -1;
  for (int i = 0; i < ArchiveSlotCount && free < 0; ++i) {
    if (ArchiveSlots[i].stream == nullptr) free = i;
  }
  if (free < 0) return 0;

  std::FILE* stream = OpenDiskFile(path, "rb");
  if (stream == nullptr) return 0;
  const i64 fileSize = LooseFileSize(stream);
  u8 header[ArchiveHeaderSize];
  if (fileSize < 0 || std::fread(header, sizeof(header), 1, stream) != 1) {
    std::fclose(stream);
    return 0;
  }
  const u32 version = GetU32(header + 16);
  const i32 count = static_cast<i32>(GetU32(header + 20));
  // The magic is "MFILE" and a NUL; the directory must lie wholly inside the file.
  const i64 directoryBytes = static_cast<i64>(count) * ArchiveEntrySize;
  if (std::memcmp(header, "MFILE", 6) != 0 || version != ArchiveVersion || count <= 0 ||
      ArchiveHeaderSize + directoryBytes > fileSize ||
      ArchiveHeaderSize + directoryBytes > static_cast<i64>(UINT32_MAX)) {
    std::fclose(stream);
    return 0;
  }

  u8* block = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(directoryBytes)));
  if (block == nullptr || std::fread(block, static_cast<std::size_t>(directoryBytes), 1, stream) != 1) {
    MemFree(block);
    std::fclose(stream);
    return 0;
  }
  ScrambleArchiveDirectory(block, static_cast<u32>(directoryBytes));

  // The records are decoded in place: the block has exactly the layout of ArchiveEntry.
  ArchiveEntry* directory = reinterpret_cast<ArchiveEntry*>(block);
  for (i32 i = 0; i < count; ++i) {
    u8* raw = block + static_cast<std::size_t>(i) * ArchiveEntrySize;
    const i32 bodyOffset = static_cast<i32>(GetU32(raw + 68));
    const i32 bodySize = static_cast<i32>(GetU32(raw + 72));
    if (bodyOffset < 0 || bodySize < 0 || std::memchr(raw, '\0', ArchiveNameSize) == nullptr) {
      MemFree(block);
      std::fclose(stream);
      return 0;
    }
    ArchiveEntry& entry = directory[i];
    entry.bodyOffset = bodyOffset;
    entry.bodySize = bodySize;
    entry.nameHash = HashFileName(entry.name);
  }

  ArchiveSlot& slot = ArchiveSlots[free];
  std::memset(&slot, 0, sizeof(slot));
  slot.stream = stream;
  slot.entryCount = count;
  slot.directory = directory;
  slot.dataBase = static_cast<u32>(ArchiveHeaderSize + directoryBytes);
  slot.fileSize = static_cast<u64>(fileSize);
  std::strcpy(slot.path, path);
  return 1;
}

i32 UnmountArchive(const char* path) {
  if (path == nullptr) return 0;
  for (ArchiveSlot& slot : ArchiveSlots) {
    if (slot.stream != nullptr && NamesEqualFolded(slot.path, path)) {
      FreeSlot(slot);
      return 1;
    }
  }
  return 0;
}

i32 OpenGameFile(const char* name, const char* mode, GameFile* file) {
  if (name == nullptr || name[0] == '\0' || file == nullptr) return 0;
  *file = GameFile{nullptr, -1, -1, 0};
  const u32 hash = HashFileName(name);
  for (int s = 0; s < ArchiveSlotCount; ++s) {
    const ArchiveSlot& slot = ArchiveSlots[s];
    if (!SlotMounted(slot)) continue;
    for (i32 e = 0; e < slot.entryCount; ++e) {
      const ArchiveEntry& entry = slot.directory[e];
      if (entry.nameHash == hash && NamesEqualFolded(entry.name, name)) {
        file->archiveSlot = s;
        file->entryIndex = e;
        return 1;
      }
    }
  }
  file->stream = OpenDiskFile(name, mode != nullptr ? mode : "rb");
  return file->stream != nullptr ? 1 : 0;
}

i32 CloseGameFile(GameFile* file) {
  if (file == nullptr) return EOF;
  if (file->stream != nullptr) {
    const int result = std::fclose(file->stream);
    *file = GameFile{nullptr, -1, -1, -1};
    return result;
  }
  *file = GameFile{nullptr, -1, -1, -1};
  return 1;
}

std::size_t ReadGameFile(void* buffer, std::size_t itemSize, std::size_t itemCount, GameFile* file) {
  if (file == nullptr || buffer == nullptr) return 0;
  if (file->stream != nullptr) return std::fread(buffer, itemSize, itemCount, file->stream);

  ArchiveSlot* slot = nullptr;
  const ArchiveEntry* entry = HandleEntry(file, &slot);
  if (entry == nullptr || file->position < 0 || file->position >= entry->bodySize) return 0;
  if (itemSize == 0 || itemCount == 0) return 0;
  // Only whole items that still fit inside the entry are read.
  const std::size_t left = static_cast<std::size_t>(entry->bodySize - file->position);
  if (itemCount > left / itemSize) itemCount = left / itemSize;
  if (itemCount == 0) return 0;
  const i64 where = static_cast<i64>(slot->dataBase) + entry->bodyOffset + file->position;
  if (!SeekStream(slot->stream, where, SEEK_SET)) return 0;
  const std::size_t read = std::fread(buffer, itemSize, itemCount, slot->stream);
  file->position += static_cast<i32>(read * itemSize);
  return read;
}

std::size_t ReadGameFileUnscrambled(void* buffer, std::size_t itemSize, std::size_t itemCount, GameFile* file) {
  const std::size_t read = ReadGameFile(buffer, itemSize, itemCount, file);
  u8* bytes = static_cast<u8*>(buffer);
  for (std::size_t i = 0; i < read * itemSize; ++i) bytes[i] ^= SoundScrambleByte;
  return read;
}

i32 SeekGameFile(GameFile* file, i32 offset, i32 origin) {
  if (file == nullptr) return 1;
  if (file->stream != nullptr) {
    const int whence = StreamWhence(origin);
    return (whence >= 0 && std::fseek(file->stream, offset, whence) == 0) ? 0 : 1;
  }
  ArchiveSlot* slot = nullptr;
  const ArchiveEntry* entry = HandleEntry(file, &slot);
  if (entry == nullptr) return 1;
  const i64 target = ArchiveSeekTarget(file, *entry, offset, origin);
  if (target < 0) return 1;
  file->position = static_cast<i32>(target);
  return 0;
}

std::FILE* SeekGameFileGetStream(GameFile* file, i32 offset, i32 origin) {
  if (file == nullptr) return nullptr;
  if (file->stream != nullptr) {
    const int whence = StreamWhence(origin);
    return (whence >= 0 && std::fseek(file->stream, offset, whence) == 0) ? file->stream : nullptr;
  }
  ArchiveSlot* slot = nullptr;
  const ArchiveEntry* entry = HandleEntry(file, &slot);
  if (entry == nullptr) return nullptr;
  const i64 target = ArchiveSeekTarget(file, *entry, offset, origin);
  if (target < 0) return nullptr;
  file->position = static_cast<i32>(target);
  const i64 where = static_cast<i64>(slot->dataBase) + entry->bodyOffset + target;
  return SeekStream(slot->stream, where, SEEK_SET) ? slot->stream : nullptr;
}

u32 GetGameFileSize(GameFile* file) {
  if (file == nullptr) return 0;
  if (file->stream != nullptr) {
    const i64 size = LooseFileSize(file->stream);
    return size < 0 ? 0 : static_cast<u32>(size);
  }
  ArchiveSlot* slot = nullptr;
  const ArchiveEntry* entry = HandleEntry(file, &slot);
  return entry == nullptr ? 0 : static_cast<u32>(entry->bodySize);
}

i32 TellGameFile(GameFile* file) {
  if (file == nullptr) return -1;
  if (file->stream != nullptr) return static_cast<i32>(std::ftell(file->stream));
  return file->position;
}

i32 GetcGameFile(GameFile* file) {
  if (file == nullptr) return -1;
  if (file->stream != nullptr) {
    const int c = std::fgetc(file->stream);
    return c == EOF ? -1 : c;
  }
  ArchiveSlot* slot = nullptr;
  const ArchiveEntry* entry = HandleEntry(file, &slot);
  if (entry == nullptr || file->position < 0 || file->position >= entry->bodySize) return -1;
  const i64 where = static_cast<i64>(slot->dataBase) + entry->bodyOffset + file->position;
  if (!SeekStream(slot->stream, where, SEEK_SET)) return -1;
  const int c = std::fgetc(slot->stream);
  if (c == EOF) return -1;
  ++file->position;
  return c;
}

i32 GetReadableGameFileSize(GameFile* file, u64* size) {
  if (file == nullptr || size == nullptr) return 0;
  if (file->stream != nullptr) {
    const i64 looseSize = LooseFileSize(file->stream);
    if (looseSize < 0 || looseSize > static_cast<i64>(UINT32_MAX)) return 0;
    *size = static_cast<u64>(looseSize);
    return 1;
  }
  ArchiveSlot* slot = nullptr;
  const ArchiveEntry* entry = HandleEntry(file, &slot);
  if (entry == nullptr) return 0;
  const u64 length = static_cast<u64>(entry->bodySize);
  // A body that runs past the end of the archive would only give a short read, so it is
  // refused before its size is allocated.
  if (slot->dataBase + static_cast<u64>(entry->bodyOffset) + length > slot->fileSize) return 0;
  *size = length;
  return 1;
}

u8* LoadWholeFile(const char* name, u32* size) {
  GameFile file;
  if (OpenGameFile(name, "rb", &file) == 0) return nullptr;
  u64 length = 0;
  if (!GetReadableGameFileSize(&file, &length)) {
    CloseGameFile(&file);
    return nullptr;
  }
  u8* buffer = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(length)));
  if (buffer == nullptr) {
    CloseGameFile(&file);
    return nullptr;
  }
  const std::size_t read = length == 0 ? 0 : ReadGameFile(buffer, 1, static_cast<std::size_t>(length), &file);
  CloseGameFile(&file);
  if (read != length) {
    MemFree(buffer);
    return nullptr;
  }
  if (size != nullptr) *size = static_cast<u32>(length);
  return buffer;
}

i32 HasWildcard(const char* name) {
  return (name != nullptr && (std::strchr(name, '*') != nullptr || std::strchr(name, '?') != nullptr)) ? 1 : 0;
}

i32 GameFileExists(const char* name) {
  GameFile file;
  if (OpenGameFile(name, "rb", &file) == 0) return 0;
  CloseGameFile(&file);
  return 1;
}

i32 DiskFileExists(const char* name) {
  std::FILE* stream = OpenDiskFile(name, "rb");
  if (stream == nullptr) return 0;
  std::fclose(stream);
  return 1;
}

i32 FileExistsOrCreatable(const char* name) {
  if (GameFileExists(name) != 0) return 1;
  if (name == nullptr || name[0] == '\0' || HasWildcard(name) != 0) return 0;
  std::FILE* stream = OpenDiskFile(name, "wb");
  if (stream == nullptr) return 0;
  std::fclose(stream);
  return 1;
}

i32 MakeDirectories(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  const std::size_t length = std::strlen(path);
  if (length + 1 > DiskPathSize) return 0;
  char prefix[DiskPathSize];
  char resolved[DiskPathSize];
  for (std::size_t i = 1; i < length; ++i) {
    if (path[i] != '\\' && path[i] != '/') continue;
    std::memcpy(prefix, path, i);
    prefix[i] = '\0';
    if (ResolveDiskPath(prefix, resolved, sizeof(resolved)) != 0) mkdir(resolved, 0777);
  }
  if (ResolveDiskPath(path, resolved, sizeof(resolved)) == 0) return 0;
  // A directory that is already there counts as made: the caller only needs it to exist.
  if (mkdir(resolved, 0777) == 0) return 1;
  return (errno == EEXIST && IsDirectory(resolved)) ? 1 : 0;
}
