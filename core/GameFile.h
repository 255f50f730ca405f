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

// The whole asset in one MemAlloc buffer (the caller frees it with MemFree), or null.
u8* LoadWholeFile(const char* name, u32* size);

u32 HashFileName(const char* name);
void ScrambleArchiveDirectory(u8* bytes, u32 length);

i32 HasWildcard(const char* name);
i32 GameFileExists(const char* name);
i32 DiskFileExists(const char* name);
i32 FileExistsOrCreatable(const char* name);
i32 MakeDirectories(const char* path);
