// Developer tools over MFILE archives: the builder (from a list file, or from bytes held in
// memory), the extractor and a listing. The game itself never calls them; ov2tool and the
// data-set generator do. Their messages go to the standard output.
#pragma once

#include "core/Types.h"

// At most this many entries: entry indices of a handle stay below 65536.
inline constexpr u32 ArchiveMaxEntries = 65535;

// One file to be stored: its name in the archive (at most 63 characters, for example
// "RES\TABLES\P_FIELD.PAL") and its bytes.
struct ArchiveSource {
  const char* name;
  const u8* bytes;
  u32 size;
};

// Writes an archive of count entries, in the given order, as a new disk file. 0 (and no file
// left behind) when a name is too long, count is 0 or above ArchiveMaxEntries, the bodies do
// not fit the 32-bit offsets, or the file cannot be written.
i32 WriteArchiveFile(const char* path, const ArchiveSource* entries, u32 count);

// Builds an archive from a list file holding one name per line; 1 success, 0 failure.
i32 BuildArchive(const char* outPath, const char* listPath);
// Writes every entry of an archive below the working directory; 1 when it could be mounted.
i32 ExtractArchive(const char* archivePath);
// Prints one line per entry: name, a tab, its size; 1 when it could be mounted.
i32 ListArchive(const char* archivePath);

// 1 when writing an entry of this name below the working directory stays below it: no ".."
// component, no leading separator and no drive letter.
i32 IsSafeEntryName(const char* name);
