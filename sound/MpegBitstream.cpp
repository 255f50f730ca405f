#include "sound/MpegBitstream.h"

#include <cstring>

#include "core/GameFile.h"
#include "core/Memory.h"

static void ResetFrame(Bitstream* stream) {
  std::memset(stream->frame, 0, sizeof(stream->frame));
  stream->frameSize = 0;
  stream->bitPosition = 0;
}

i32 OpenBitstreamMemory(Bitstream* stream, const u8* data, u32 size) {
  stream->data = data;
  stream->size = data != nullptr ? size : 0;
  stream->position = 0;
  stream->ownedData = nullptr;
  stream->syncWord = 0;
  stream->singleChannel = 0;
  ResetFrame(stream);
  return 1;
}

i32 OpenBitstream(Bitstream* stream, const char* name) {
  OpenBitstreamMemory(stream, nullptr, 0);
  GameFile file;
  if (name == nullptr || !OpenGameFile(name, "rb", &file)) return 0;
  u32 size = GetGameFileSize(&file);
  u8* bytes = size != 0 ? static_cast<u8*>(MemAlloc(size)) : nullptr;
  if (bytes == nullptr || ReadGameFileUnscrambled(bytes, 1, size, &file) != size) {
    MemFree(bytes);
    CloseGameFile(&file);
    return 0;
  }
  CloseGameFile(&file);
  OpenBitstreamMemory(stream, bytes, size);
  stream->ownedData = bytes;
  return 1;
}

void CloseBitstream(Bitstream* stream) {
  MemFree(stream->ownedData);
  stream->ownedData = nullptr;
  stream->data = nullptr;
  stream->size = 0;
  stream->position = 0;
}

// Layer 00 and the bitrate indices 0 and 15 mark no usable frame.
static bool HasUsableFields(const u8* b) {
  u32 layerBits = (b[1] >> 1) & 3;
  u32 bitrateIndex = b[2] >> 4;
  return layerBits != 0 && bitrateIndex != 0 && bitrateIndex != 15;
}

i32 IsFrameHeaderAt(const Bitstream* stream, u32 at, u32 strict) {
  if (at > stream->size || stream->size - at < 4) return 0;
  const u8* b = stream->data + at;
  bool match;
  if (strict == 0) {
    match = b[0] == 0xFF && (b[1] & 0xF0) == 0xF0;
  } else {
    match = b[0] == u8(stream->syncWord >> 16) && (b[1] & 0xF8) == u8(stream->syncWord >> 8) &&
            (b[2] & 0x0C) == u8(stream->syncWord) && ((b[3] & 0xC0) == 0xC0) == (stream->singleChannel != 0);
  }
  return match && HasUsableFields(b) ? 1 : 0;
}

i32 FindFrameHeader(Bitstream* stream, u32* header, u32 strict) {
  while (stream->size - stream->position >= 4) {
    if (IsFrameHeaderAt(stream, stream->position, strict)) {
      const u8* b = stream->data + stream->position;
      *header = (u32(b[0]) << 24) | (u32(b[1]) << 16) | (u32(b[2]) << 8) | u32(b[3]);
      stream->position += 4;
      return 1;
    }
    stream->position++;
  }
  stream->position = stream->size;
  return 0;
}

void SetSyncWord(Bitstream* stream, u32 maskedHeader) {
  stream->syncWord = (maskedHeader >> 8) & 0xFFF80Cu;
  stream->singleChannel = ((maskedHeader >> 6) & 3) == 3 ? 1 : 0;
}

i32 ReadFrameData(Bitstream* stream, u32 size) {
  if (size > FrameBufferSize || stream->size - stream->position < size) {
    stream->position = stream->size;
    return 0;
  }
  std::memcpy(stream->frame, stream->data + stream->position, size);
  // Zero what the previous body left behind the new one, so reads past the end give 0.
  u32 clearEnd = stream->frameSize + 16 > sizeof(stream->frame) ? u32(sizeof(stream->frame)) : stream->frameSize + 16;
  if (clearEnd > size) std::memset(stream->frame + size, 0, clearEnd - size);
  stream->position += size;
  stream->frameSize = size;
  stream->bitPosition = 0;
  return 1;
}

u32 GetBits(Bitstream* stream, u32 n) {
  if (n == 0) return 0;
  u32 position = stream->bitPosition;
  u32 limit = stream->frameSize * 8;
  if (position >= limit) return 0;
  stream->bitPosition = position + n > limit ? limit : position + n;
  const u8* p = stream->frame + (position >> 3);
  u64 word = (u64(p[0]) << 56) | (u64(p[1]) << 48) | (u64(p[2]) << 40) | (u64(p[3]) << 32) | (u64(p[4]) << 24) |
             (u64(p[5]) << 16) | (u64(p[6]) << 8) | u64(p[7]);
  word <<= (position & 7);
  return u32(word >> (64 - n));
}

u32 GetBitstreamSize(const Bitstream* stream) { return stream->size; }
