#include "core/PackedStream.h"

#include <cstdio>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/Memory.h"
#include "core/PackedBlock.h"

namespace {

// The stored byte count of a block header: |L| when it fits one block, else -1.
i32 BlockBytes(i32 length) {
  const i64 bytes = length < 0 ? -static_cast<i64>(length) : static_cast<i64>(length);
  return bytes <= PackedStreamBlockSize ? static_cast<i32>(bytes) : -1;
}

i32 WriteAll(std::FILE* out, const void* data, i32 size) {
  return size == 0 || std::fwrite(data, 1, static_cast<std::size_t>(size), out) == static_cast<std::size_t>(size);
}

// Closes both files; on failure also removes the output so no half-written file is left.
i32 FinishFiles(std::FILE* in, std::FILE* out, const char* outPath, i32 ok) {
  if (in != nullptr) std::fclose(in);
  if (out != nullptr && std::fclose(out) != 0) ok = 0;
  if (!ok && out != nullptr) std::remove(outPath);
  return ok;
}

i32 PackStream(std::FILE* in, std::FILE* out, u8* input, u8* packed) {
  for (;;) {
    const std::size_t got = std::fread(input, 1, PackedStreamBlockSize, in);
    if (std::ferror(in)) return 0;
    if (got > 0) {
      const i32 length = PackBlock(input, static_cast<i32>(got), packed);
      u8 header[4];
      PutI32(header, length);
      if (!WriteAll(out, header, 4) || !WriteAll(out, packed, BlockBytes(length))) return 0;
    }
    if (got < PackedStreamBlockSize) break;
  }
  u8 endMark[4] = {0, 0, 0, 0};
  return WriteAll(out, endMark, 4);
}

i32 UnpackStream(std::FILE* in, std::FILE* out, u8* packed, u8* output) {
  for (;;) {
    u8 header[4];
    if (std::fread(header, 1, 4, in) != 4) return 0;
    const i32 length = GetI32(header);
    if (length == 0) return 1;
    const i32 bytes = BlockBytes(length);
    if (bytes < 0) return 0;
    if (std::fread(packed, 1, static_cast<std::size_t>(bytes), in) != static_cast<std::size_t>(bytes)) return 0;
    if (length < 0) {
      if (!WriteAll(out, packed, bytes)) return 0;
      continue;
    }
    const i32 unpacked = UnpackBlock(packed, bytes, output, PackedStreamBlockSize);
    if (unpacked < 0 || !WriteAll(out, output, unpacked)) return 0;
  }
}

// Opens both files and the two block buffers, runs one direction, and cleans up.
i32 RunFileTool(const char* inPath, const char* outPath, i32 (*run)(std::FILE*, std::FILE*, u8*, u8*)) {
  if (inPath == nullptr || outPath == nullptr) return 0;
  std::FILE* in = std::fopen(inPath, "rb");
  if (in == nullptr) return 0;
  std::FILE* out = std::fopen(outPath, "wb");
  if (out == nullptr) return FinishFiles(in, nullptr, outPath, 0);
  u8* first = static_cast<u8*>(MemAlloc(PackedStreamBlockSize));
  u8* second = static_cast<u8*>(MemAlloc(PackedStreamBlockSize));
  const i32 ok = first != nullptr && second != nullptr && run(in, out, first, second);
  MemFree(first);
  MemFree(second);
  return FinishFiles(in, out, outPath, ok);
}

}  // namespace

i32 PackFile(const char* inPath, const char* outPath) { return RunFileTool(inPath, outPath, PackStream); }

i32 UnpackFile(const char* inPath, const char* outPath) { return RunFileTool(inPath, outPath, UnpackStream); }

i32 UnpackBuffer(const u8* src, i32 srcSize, u8* dst, i32 dstCapacity) {
  if (srcSize < 0 || dstCapacity < 0 || (src == nullptr && srcSize > 0) || (dst == nullptr && dstCapacity > 0)) {
    return -1;
  }
  i32 in = 0;
  i32 out = 0;
  for (;;) {
    if (srcSize - in < 4) return -1;  // no end mark
    const i32 length = GetI32(src + in);
    in += 4;
    if (length == 0) return out;
    const i32 bytes = BlockBytes(length);
    if (bytes < 0 || bytes > srcSize - in) return -1;
    const i32 room = dstCapacity - out;
    if (length < 0) {
      if (bytes > room) return -1;
      if (bytes > 0) std::memcpy(dst + out, src + in, static_cast<std::size_t>(bytes));
      out += bytes;
    } else {
      const i32 unpacked = UnpackBlock(src + in, bytes, dst + out, room < PackedStreamBlockSize ? room : PackedStreamBlockSize);
      if (unpacked < 0) return -1;
      out += unpacked;
    }
    in += bytes;
  }
}
