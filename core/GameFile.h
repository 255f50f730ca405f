// The game file layer: every asset is read by a relative name such as
// "RES\TABLES\P_FIELD.PAL", found first in the mounted MFILE archives, then on disk relative
// to the working directory. One handle type serves archive entries and loose files alike.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/Types.h"

inline constexpr int ArchiveSlotCount = 16;
inline constexpr int ArchiveHeaderSize = 280;
inline constexpr int ArchiveEntrySize = 96;

inline constexpr u32 ArchiveVersion = 256;
inline constexpr int ArchiveNameSize = 64;  // NUL included: names are at most 63 characters
inline constexpr int ArchivePathSize = 260;

// One directory record of an MFILE archive as it reads once unscrambled (96 bytes).
struct ArchiveEntry {
  char name[ArchiveNameSize];  // NUL-terminated relative path
  u32 nameHash;                // HashFileName of name, recomputed at mount
  i32 bodyOffset;              // counted from the end of the directory
  i32 bodySize;
  u8 reserved[20];
};
static_assert(sizeof(ArchiveEntry) == ArchiveEntrySize);

// One mounted archive; a null stream marks the slot free.
struct ArchiveSlot {
  char path[ArchivePathSize];  // as given to MountArchive
  i32 entryCount;
  ArchiveEntry* directory;     // MemAlloc block of entryCount records
  std::FILE* stream;           // opened for binary reading, shared by every handle
  u32 dataBase;                // file offset of the first body: 280 + count x 96
  u64 fileSize;                // length of the archive file when it was mounted
};

// Searched in slot order; only the file layer and its archive tools touch it.
extern ArchiveSlot ArchiveSlots[ArchiveSlotCount];

// Caller-owned handle of a file being read. A loose disk file has a stream and slot and
// entry -1; an archive entry has a null stream, its slot and entry index, and the read
// position inside the entry.
struct GameFile {
  std::FILE* stream;
  i32 archiveSlot;
  i32 entryIndex;
  i32 position;
};

i32 MountArchive(const char* path);
i32 UnmountArchive(const char* path);

i32 OpenGameFile(const char* name, const char* mode, GameFile* file);
i32 CloseGameFile(GameFile* file);
std::size_t ReadGameFile(void* buffer, std::size_t itemSize, std::size_t itemCount, GameFile* file);
std::size_t ReadGameFileUnscrambled(void* buffer, std::size_t itemSize, std::size_t itemCount, GameFile* file);
i32 SeekGameFile(GameFile* file, i32 offset, i32 origin);  // 0 success, non-zero failure
std::FILE* SeekGameFileGetStream(GameFile* file, i32 offset, i32 origin);
u32 GetGameFileSize(GameFile* file);
i32 TellGameFile(GameFile* file);
i32 GetcGameFile(GameFile* file);  // 0..255, or -1 at the end and on a bad handle

// The size of an open file's whole body when all of it can be read: a loose file's size
// (up to 4 GB), or an archive entry's size when the entry lies inside its archive; 1/0.
i32 GetReadableGameFileSize(GameFile* file, u64* size);

// The whole asset in one MemAlloc buffer (the caller frees it with MemFree), or null.
u8* LoadWholeFile(const char* name, u32* size);

// Opens a name on this disk as the layer does for a loose file: a backslash is read as '/', and a
// path component that does not exist as written is matched against its directory's entries
// without regard to ASCII case. Directories are not opened. Null when it cannot be opened.
std::FILE* OpenDiskFile(const char* name, const char* mode);
// Removes the regular disk file that OpenDiskFile would open for the name; 1 when removed.
// Writers use it to take back a file they could not finish.
i32 RemoveDiskFile(const char* name);

u32 HashFileName(const char* name);
void ScrambleArchiveDirectory(u8* bytes, u32 length);

i32 HasWildcard(const char* name);
i32 GameFileExists(const char* name);
i32 DiskFileExists(const char* name);
i32 FileExistsOrCreatable(const char* name);
i32 MakeDirectories(const char* path);
