#include "sound/WaveFile.h"

#include <cstdio>
#include <cstring>

#include "core/GameFile.h"
#include "core/Memory.h"

namespace {

u16 GetU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
u32 GetU32(const u8* p) {
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}
void PutU16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
void PutU32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
bool IsId(const u8* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// The file as the chunk walk sees it: the position and the size, in 64 bits.
struct ChunkCursor {
  GameFile* file;
  u64 position;
  u64 size;

  u64 Left() const { return position <= size ? size - position : 0; }
  bool Read(u8* out, u32 bytes) {
    if (bytes > Left()) return false;
    if (ReadGameFile(out, bytes, 1, file) != 1) return false;
    position += bytes;
    return true;
  }
  // Steps over bytes (a chunk body and its pad byte), which must lie in the file.
  bool Skip(u64 bytes) {
    if (bytes > Left()) return false;
    const u64 target = position + bytes;
    if (target > 0x7FFFFFFFu || SeekGameFile(file, static_cast<i32>(target), SEEK_SET) != 0) return false;
    position = target;
    return true;
  }
};

}  // namespace

i32 IsPlayableWaveFormat(const WaveFormat& f) {
  if (f.formatTag != WaveFormatPcm) return 0;
  if (f.channels != 1 && f.channels != 2) return 0;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return 0;
  if (f.blockAlign != f.channels * (f.bitsPerSample / 8)) return 0;
  if (f.sampleRate == 0 || f.sampleRate > 192000) return 0;
  return 1;
}

i32 ReadWaveHeader(GameFile* file, WaveFormat* out) {
  if (file == nullptr || out == nullptr) return 0;
  std::memset(out, 0, sizeof *out);
  const i32 start = TellGameFile(file);
  if (start < 0) return 0;
  ChunkCursor cursor{file, static_cast<u64>(start), GetGameFileSize(file)};

  // "RIFF", its size (not compared with anything), "WAVE", then the format chunk first.
  u8 head[20];
  if (!cursor.Read(head, sizeof head)) return 0;
  if (!IsId(head, "RIFF") || !IsId(head + 8, "WAVE") || !IsId(head + 12, "fmt ")) return 0;
  const u32 formatSize = GetU32(head + 16);
  if (formatSize < 16) return 0;
  u8 fmt[16];
  if (!cursor.Read(fmt, sizeof fmt)) return 0;
  WaveFormat f{};
  f.formatTag = GetU16(fmt);
  f.channels = GetU16(fmt + 2);
  f.sampleRate = GetU32(fmt + 4);
  f.bytesPerSecond = GetU32(fmt + 8);
  f.blockAlign = GetU16(fmt + 12);
  f.bitsPerSample = GetU16(fmt + 14);
  if (!IsPlayableWaveFormat(f)) return 0;
  if (!cursor.Skip(static_cast<u64>(formatSize) - 16 + (formatSize & 1))) return 0;

  // Chunks up to "data"; each body is followed by a pad byte when its size is odd.
  for (;;) {
    u8 chunk[8];
    if (!cursor.Read(chunk, sizeof chunk)) return 0;
    const u32 size = GetU32(chunk + 4);
    if (IsId(chunk, "data")) {
      if (size > cursor.Left()) return 0;
      f.dataSize = size;
      *out = f;
      return 1;
    }
    if (!cursor.Skip(static_cast<u64>(size) + (size & 1))) return 0;
  }
}

u32 WaveFileSize(u32 sampleBytes) {
  const u64 total = static_cast<u64>(WaveHeaderSize) + sampleBytes + (sampleBytes & 1);
  return total > 0xFFFFFFFFu ? 0 : static_cast<u32>(total);
}

u32 WriteWaveBytes(const WaveFormat& f, const void* samples, u32 size, u8* out, u32 capacity) {
  const u32 total = WaveFileSize(size);
  if (out == nullptr || total == 0 || capacity < total || (size > 0 && samples == nullptr)) return 0;
  std::memcpy(out, "RIFF", 4);
  PutU32(out + 4, total - 8);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  PutU32(out + 16, 16);
  PutU16(out + 20, f.formatTag);
  PutU16(out + 22, f.channels);
  PutU32(out + 24, f.sampleRate);
  PutU32(out + 28, f.bytesPerSecond);
  PutU16(out + 32, f.blockAlign);
  PutU16(out + 34, f.bitsPerSample);
  std::memcpy(out + 36, "data", 4);
  PutU32(out + 40, size);
  if (size > 0) std::memcpy(out + WaveHeaderSize, samples, size);
  if (size & 1) out[WaveHeaderSize + size] = 0;
  return total;
}

i32 WriteWaveFile(const char* path, const WaveFormat& format, const void* samples, u32 size) {
  const u32 total = WaveFileSize(size);
  if (path == nullptr || total == 0) return 0;
  u8* bytes = static_cast<u8*>(MemAlloc(total));
  if (bytes == nullptr) return 0;
  i32 ok = WriteWaveBytes(format, samples, size, bytes, total) == total ? 1 : 0;
  std::FILE* f = ok ? OpenDiskFile(path, "wb") : nullptr;
  if (f == nullptr) ok = 0;
  if (ok && std::fwrite(bytes, 1, total, f) != total) ok = 0;
  if (f != nullptr && std::fclose(f) != 0) ok = 0;
  if (!ok && f != nullptr) RemoveDiskFile(path);
  MemFree(bytes);
  return ok;
}
