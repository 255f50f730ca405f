#include "core/Cdata.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/Crc32.h"
#include "core/FormatKeys.h"
#include "core/GameFile.h"
#include "core/Memory.h"

namespace {

// The CRC routine takes a signed 32-bit length, so no payload is longer than that.
constexpr u32 MaxPayloadLength = INT32_MAX;

struct CdataHeaderFields {
  u32 scheme;
  u32 key;
  u32 crc;
};

// Reads the 20-byte header; 0 when the magic is not "CDATA" or the scheme is unknown.
i32 ReadCdataHeader(const u8* header, CdataHeaderFields* fields) {
  if (std::memcmp(header, "CDATA", 6) != 0) return 0;
  fields->scheme = GetU32(header + 8);
  fields->key = GetU32(header + 12);
  fields->crc = GetU32(header + 16);
  return (fields->scheme == CdataSchemeMixed || fields->scheme == CdataSchemeFlat) ? 1 : 0;
}

// XORs the keystream in: the same call scrambles and unscrambles.
void ApplyKeystream(u8* bytes, u32 length, u32 key, bool flat) {
  if (flat) {
    const u8 k = GetFlatKeyByte(0, key);
    for (u32 i = 0; i < length; ++i) bytes[i] ^= k;
  } else {
    for (u32 i = 0; i < length; ++i) bytes[i] ^= GetMixedKeyByte(i, key);
  }
}

// Checks the stored payload against the header and unscrambles it in place.
i32 OpenPayload(u8* payload, u32 length, const CdataHeaderFields& fields) {
  if (ComputeCrc32(payload, static_cast<i32>(length), 0) != fields.crc) return 0;
  ApplyKeystream(payload, length, fields.key, fields.scheme == CdataSchemeFlat);
  return 1;
}

}  // namespace

u8 GetFlatKeyByte(u32 /*position*/, u32 key) { return static_cast<u8>(key); }

u8 GetMixedKeyByte(u32 position, u32 key) {
  const u32 mix = position % 4;
  u32 m = key;
  if (mix != 0) m = (key >> CdataShiftPairs[mix - 1][0]) ^ (key << CdataShiftPairs[mix - 1][1]);
  return static_cast<u8>(position ^ m);
}

u8* LoadCdataFile(const char* name, u32* size) {
  GameFile file;
  if (OpenGameFile(name, "rb", &file) == 0) return nullptr;
  // The size an archive entry claims is believed only when the entry lies inside its archive.
  u64 readable = 0;
  const u32 fileSize = GetReadableGameFileSize(&file, &readable) ? static_cast<u32>(readable) : 0;
  u8 header[CdataHeaderSize];
  CdataHeaderFields fields;
  if (fileSize <= CdataHeaderSize || fileSize - CdataHeaderSize > MaxPayloadLength ||
      ReadGameFile(header, sizeof(header), 1, &file) != 1 || ReadCdataHeader(header, &fields) == 0) {
    CloseGameFile(&file);
    return nullptr;
  }
  const u32 length = fileSize - CdataHeaderSize;
  u8* payload = static_cast<u8*>(MemAlloc(length));
  if (payload == nullptr || ReadGameFile(payload, 1, length, &file) != length) {
    MemFree(payload);
    CloseGameFile(&file);
    return nullptr;
  }
  CloseGameFile(&file);
  if (OpenPayload(payload, length, fields) == 0) {
    MemFree(payload);
    return nullptr;
  }
  if (size != nullptr) *size = length;
  return payload;
}

u8* UnwrapCdataImage(const u8* image, u32 imageSize, u32* size) {
  CdataHeaderFields fields;
  if (image == nullptr || imageSize <= CdataHeaderSize || imageSize - CdataHeaderSize > MaxPayloadLength ||
      ReadCdataHeader(image, &fields) == 0) {
    return nullptr;
  }
  const u32 length = imageSize - CdataHeaderSize;
  u8* payload = static_cast<u8*>(MemAlloc(length));
  if (payload == nullptr) return nullptr;
  std::memcpy(payload, image + CdataHeaderSize, length);
  if (OpenPayload(payload, length, fields) == 0) {
    MemFree(payload);
    return nullptr;
  }
  if (size != nullptr) *size = length;
  return payload;
}

u8* WrapCdataImage(const u8* payload, u32 length, u32 key, i32 flat, u32* imageSize) {
  // An empty payload would make a 20-byte file, which no reader accepts.
  if (payload == nullptr || length == 0 || length > MaxPayloadLength) return nullptr;
  u8* image = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(length) + CdataHeaderSize));
  if (image == nullptr) return nullptr;
  u8* stored = image + CdataHeaderSize;
  std::memcpy(stored, payload, length);
  ApplyKeystream(stored, length, key, flat != 0);
  std::memset(image, 0, CdataHeaderSize);
  std::memcpy(image, "CDATA", 5);
  PutU32(image + 8, flat != 0 ? CdataSchemeFlat : CdataSchemeMixed);
  PutU32(image + 12, key);
  PutU32(image + 16, ComputeCrc32(stored, static_cast<i32>(length), 0));
  if (imageSize != nullptr) *imageSize = length + CdataHeaderSize;
  return image;
}

i32 SaveCdataFile(const char* sourceName, const char* destName, u32 key, i32 flat) {
  u32 length = 0;
  u8* source = LoadWholeFile(sourceName, &length);
  if (source == nullptr) return 0;
  u32 imageSize = 0;
  u8* image = WrapCdataImage(source, length, key, flat, &imageSize);
  MemFree(source);
  if (image == nullptr) return 0;
  std::FILE* out = OpenDiskFile(destName, "wb");
  if (out == nullptr) {
    MemFree(image);
    return 0;
  }
  bool ok = std::fwrite(image, imageSize, 1, out) == 1;
  MemFree(image);
  if (std::fclose(out) != 0) ok = false;
  if (!ok) RemoveDiskFile(destName);  // a short container would only be refused later
  return ok ? 1 : 0;
}
