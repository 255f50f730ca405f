/*
 * Reads, writes and unpacks sprites whose 8-bit frames are kept raw, as separate packed blocks, or
 * as differences from the frame before. A parsed file becomes a SpriteObject that owns its
 * buffers. Before packed pixels are read, PrepareSpriteFrame must unpack them into the sprite's
 * single unpack buffer, and cachedFrame records which frame that buffer holds. UnpackAllFrames and
 * RepackFrames convert a whole sprite and free it if the conversion breaks off. Parsing also
 * changes shared state: the current palette, the optional capture buffer and, when enabled, the
 * inverse colour table.
 */
#include "graphics/SpriteFile.h"

#include <algorithm>
#include <cstring>

#include "core/Memory.h"
#include "core/PackedBlock.h"
#include "graphics/Palette.h"
#include "graphics/SpriteInstance.h"

SpriteObject SpriteObjects[SpriteObjectCount] = {};

// Holds the last palette read from a file, already widened to 8 bits, even when the sprite itself
// takes the override palette.
u8 CurrentSpritePalette[SpritePaletteSize] = {};
// When set, it must point to SpritePaletteSize bytes; palettes of one file overwrite each other
// there, so the last one remains.
u8* PaletteCapture = nullptr;
u32 RemapToOverridePalette = 1;
// Each sprite parsed while remapping is on copies these colours, so a later change does not reach
// the palettes of sprites already loaded.
const u8* OverridePalette = nullptr;
i32 ResampleKeyThreshold = 1;
u32 MeasureRadiiOnLoad = 0;
void (*MeasureSpriteRadii)(SpriteObject* object) = nullptr;

namespace {

constexpr char kSpriteMagic[7] = {'S', 'P', 'R', 'I', 'T', 'E', '\0'};
constexpr u32 kReservedWordsOffset = 64;
constexpr u32 kFrameReservedOffset = 51;

u32 ReadU16(const u8* p) { return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8); }
u32 ReadU32(const u8* p) {
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}
// Bytes FF FF FF FF read as -1, which is why sizes and counts from a file are tested for negative
// values.
i32 ReadI32(const u8* p) { return static_cast<i32>(ReadU32(p)); }

void PutU16(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
void PutU32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// Frees what the record owns without touching the instances (for records being built).
void ReleaseSpriteContents(SpriteObject* object) {
  MemFree(object->unpackBuffer);
  MemFree(object->deltaBuffer);
  MemFree(object->refractionMap);
  MemFree(object->ballScratch);
  MemFree(object->palette);
  // AllocFrameTable zeroes the table, so a parse that stopped halfway has null pointers, not stray
  // ones, in the frames it did not reach.
  if (object->frames != nullptr) {
    for (i32 i = 0; i < object->frameCount; ++i) {
      SpriteFrame& f = object->frames[i];
      MemFree(f.pixels);
      for (u8* layer : f.layers) MemFree(layer);
    }
  }
  MemFree(object->frames);
  MemFree(object->screenColours);
  *object = {};
}

i32 LargestPixelCount(const SpriteObject* object) {
  i32 largest = 0;
  for (i32 i = 0; i < object->frameCount; ++i) largest = std::max(largest, object->frames[i].pixelCount);
  return largest;
}

// The unpack buffer (and in delta mode the delta buffer), sized once for the largest frame.
i32 EnsureUnpackBuffers(SpriteObject* object, u32 packMode) {
  const i32 largest = LargestPixelCount(object);
  // Covers a sprite without frames too, for which the largest count is 0.
  if (largest < 1) return 0;
  const std::size_t bytes = static_cast<std::size_t>(largest) + SpriteUnpackSlack;
  if (object->unpackBuffer == nullptr) {
    object->unpackBuffer = static_cast<u8*>(MemAlloc(bytes));
    // A new buffer holds no frame yet, so an old cachedFrame must not vouch for it.
    object->cachedFrame = -1;
    if (object->unpackBuffer == nullptr) return 0;
  }
  // The second buffer receives the unpacked differences, because the first must still hold the
  // previous picture while they are applied.
  if (packMode == SpritePackDelta && object->deltaBuffer == nullptr) {
    object->deltaBuffer = static_cast<u8*>(MemAlloc(bytes));
    if (object->deltaBuffer == nullptr) return 0;
  }
  return 1;
}

// Unpacks a frame's block into dst; 1 only when it gives exactly the frame's pixel count.
i32 UnpackFrameBlock(const SpriteFrame& frame, u8* dst) {
  return UnpackBlock(frame.pixels, frame.storedSize, dst, frame.pixelCount) == frame.pixelCount ? 1 : 0;
}

// Replaces a frame's stored data by a raw copy of n bytes.
i32 ReplaceFramePixels(SpriteFrame* frame, const u8* pixels, i32 n) {
  // The copy comes before the release, so a failed allocation leaves the frame intact. storedRaw
  // is left for the caller to settle.
  u8* copy = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(n)));
  if (copy == nullptr) return 0;
  std::memcpy(copy, pixels, static_cast<std::size_t>(n));
  MemFree(frame->pixels);
  frame->pixels = copy;
  frame->storedSize = n;
  return 1;
}

// One step of a delta replay into the running picture (the unpack buffer).
i32 ReplayFrame(SpriteObject* object, i32 k) {
  const SpriteFrame& f = object->frames[k];
  // A frame stored raw is a whole picture, so it replaces the running one whatever that held.
  if (f.storedRaw) {
    if (f.storedSize < f.pixelCount) return 0;
    std::memcpy(object->unpackBuffer, f.pixels, static_cast<std::size_t>(f.pixelCount));
    return 1;
  }
  // Frame 0 has no predecessor and is packed as a whole picture, so it unpacks straight into the
  // running buffer.
  if (k == 0) return UnpackFrameBlock(f, object->unpackBuffer);
  if (!UnpackFrameBlock(f, object->deltaBuffer)) return 0;
  // Correct only if the unpack buffer holds frame k - 1 at this point, so callers must replay
  // frames in order.
  ApplyFrameDelta(object->deltaBuffer, object->unpackBuffer, f.pixelCount, f.deltaKey);
  return 1;
}

// A packed block whatever the data: PackBlock's block, or literal groups when packing does
// not pay (the inverse-table block has no raw form). MemAlloc result.
u8* PackBlockAlways(const u8* src, i32 n, i32* packedSize) {
  // Room for the literal form, which adds two bytes to every group of up to 16. For n = 40 that is
  // 40 + 2 * 3 = 46, filled by groups of 16, 16 and 8.
  const std::size_t room = static_cast<std::size_t>(n) + 2 * (static_cast<std::size_t>(n) / 16 + 1);
  u8* out = static_cast<u8*>(MemAlloc(room));
  if (out == nullptr) return nullptr;
  const i32 r = PackBlock(src, n, out);
  if (r > 0) {
    *packedSize = r;
    return out;
  }
  i32 at = 0;
  for (i32 i = 0; i < n; ++i) {
    if (i % 16 == 0) {
      // Two zero bytes open each group, followed by its source bytes unchanged.
      out[at++] = 0;
      out[at++] = 0;
    }
    out[at++] = src[i];
  }
  *packedSize = at;
  return out;
}

// One frame's data as the writer stores it.
struct EncodedFrame {
  u8* data;  // MemAlloc
  i32 size;
  u8 storedRaw;
  u8 deltaKey;
};

// Packs n bytes into a fresh buffer; the raw bytes when packing does not pay.
i32 EncodeFrameData(const u8* picture, const u8* toPack, i32 n, u8* scratch, EncodedFrame* out, u32 forceRaw) {
  // Forcing raw makes r negative, so the three choices below all take the raw path.
  const i32 r = forceRaw ? -n : PackBlock(toPack, n, scratch);
  // The raw form stores picture, not toPack. For a delta frame these differ, and a replay expects
  // a raw frame to be the full picture.
  const u8* src = r > 0 ? scratch : picture;
  const i32 size = r > 0 ? r : n;
  out->data = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(size)));
  if (out->data == nullptr) return 0;
  std::memcpy(out->data, src, static_cast<std::size_t>(size));
  out->size = size;
  out->storedRaw = r > 0 ? 0 : 1;
  return 1;
}

// Builds the delta picture of `frame` against `running`: the delta key where nothing
// changed. Returns 1 when the delta is exact, 0 when a changed pixel holds the delta key
// itself (the frame must then be stored whole).
i32 BuildDeltaPicture(const u8* frame, const u8* running, i32 n, u8* delta) {
  i32 exact = 1;
  for (i32 i = 0; i < n; ++i) {
    if (frame[i] == running[i]) {
      delta[i] = SpriteDeltaKey;
    } else {
      delta[i] = frame[i];
      // A replay would read this pixel as unchanged and keep the old value. With running 5 5 7 and
      // frame 5 9 7, the delta is key 9 key and stays exact; had the 9 been the key itself, the
      // change would be lost.
      if (frame[i] == SpriteDeltaKey) exact = 0;
    }
  }
  return exact;
}

i32 SameFrameSizes(const SpriteObject* object) {
  // Delta replay lays all frames over one running picture, so they must share width and height. A
  // single frame passes without a comparison.
  for (i32 i = 1; i < object->frameCount; ++i) {
    if (object->frames[i].width != object->frames[0].width || object->frames[i].height != object->frames[0].height) {
      return 0;
    }
  }
  return 1;
}

// Reads the frame records, palettes, inverse block and frame data into *s (already
// holding the header fields); 0 on any fault, with *s possibly half filled.
i32 ParseSpriteBody(SpriteObject* s, const u8* bytes, u64 size) {
  u64 at = SpriteHeaderSize;
  // Bounds the frame count by the file's length before the table is allocated. At least one byte
  // must follow the records.
  if (size - at <= static_cast<u64>(s->frameCount) * SpriteFrameRecordSize) return 0;
  if (!AllocFrameTable(s, s->frameCount)) return 0;
  i64 totalPixels = 0;
  for (i32 i = 0; i < s->frameCount; ++i, at += SpriteFrameRecordSize) {
    const u8* r = bytes + at;
    SpriteFrame& f = s->frames[i];
    f.width = ReadI32(r + 0);
    f.height = ReadI32(r + 4);
    f.hotspotX = ReadI32(r + 8);
    f.hotspotY = ReadI32(r + 12);
    f.pixelCount = ReadI32(r + 16);
    f.storedSize = ReadI32(r + 20);
    f.keyIndex = r[48];
    f.deltaKey = r[49];
    f.storedRaw = r[50];
    std::memcpy(f.reservedBytes, r + kFrameReservedOffset, SpriteFrameReservedBytes);
    // The product is taken in 64 bits so that large sides cannot wrap to a matching pixel count.
    const i64 area = static_cast<i64>(f.width) * f.height;
    if (f.width < 1 || f.height < 1 || area != f.pixelCount || area > SpriteMaxFramePixels) return 0;
    totalPixels += area;
    // Caps the sum over all frames, because small packed blocks can unpack to far more memory than
    // the file takes up.
    if (totalPixels > SpriteMaxTotalPixels) return 0;
    if (f.storedSize < 0) return 0;
    if (f.hotspotX < -SpriteMaxHotspot || f.hotspotX > SpriteMaxHotspot || f.hotspotY < -SpriteMaxHotspot ||
        f.hotspotY > SpriteMaxHotspot) {
      return 0;
    }
    // Raw data is read for pixelCount bytes without unpacking, so it must be at least that long;
    // extra bytes are accepted.
    if ((s->packMode == SpritePackRaw || f.storedRaw) && f.storedSize < f.pixelCount) return 0;
  }
  if (s->packMode == SpritePackDelta && !SameFrameSizes(s)) return 0;

  for (i32 p = 0; p < s->paletteCount; ++p, at += SpritePaletteSize) {
    if (size - at < SpritePaletteSize) return 0;
    u8 palette[SpritePaletteSize];
    std::memcpy(palette, bytes + at, SpritePaletteSize);
    if (s->paletteDepth == 0) {
      // Depth 0 means 6-bit channels: 0..63 become 0..252.
      for (u8& c : palette) c = static_cast<u8>(c * 4);
    }
    std::memcpy(CurrentSpritePalette, palette, SpritePaletteSize);
    if (PaletteCapture != nullptr) std::memcpy(PaletteCapture, palette, SpritePaletteSize);
  }
  // The working palette: the override palette while remapping, else the file's last one.
  const u8* working = (RemapToOverridePalette && OverridePalette != nullptr) ? OverridePalette : CurrentSpritePalette;
  // Screen colours and the kept palette are both made from working, so they describe the same
  // colours.
  if (!BuildHiColourPalette(&s->screenColours, working)) return 0;
  s->palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  if (s->palette == nullptr) return 0;
  std::memcpy(s->palette, working, SpritePaletteSize);

  // The sign selects the layout: positive for a packed 32768-byte table, negative for a packed
  // 65536-byte one, zero for none. Widening before the negation keeps the lowest 32-bit value from
  // overflowing.
  const i64 blockSize = s->inverseTableSize < 0 ? -static_cast<i64>(s->inverseTableSize) : s->inverseTableSize;
  if (static_cast<u64>(blockSize) > size - at) return 0;
  if (FileColourTables) {
    // One table serves the whole program, so each sprite parsed with FileColourTables on replaces
    // its contents.
    if (InverseColourTable == nullptr) {
      InverseColourTable = static_cast<u8*>(MemAlloc(InverseColourTableSize));
      if (InverseColourTable == nullptr) return 0;
    }
    if (s->inverseTableSize == 0) {
      BuildInverseColourTable(working, InverseColourTable);
    } else {
      const u32 unpacked = s->inverseTableSize > 0 ? 32768u : 65536u;
      // Unpacking goes to a scratch buffer first, so a damaged block leaves the shared table's
      // previous contents alone.
      u8* scratch = static_cast<u8*>(MemAlloc(unpacked));
      if (scratch == nullptr) return 0;
      const i32 n = UnpackBlock(bytes + at, static_cast<i32>(blockSize), scratch, static_cast<i32>(unpacked));
      if (n != static_cast<i32>(unpacked)) {
        MemFree(scratch);
        return 0;
      }
      if (unpacked == 32768u) {
        std::memcpy(InverseColourTable, scratch, 32768u);
      } else {
        // The 5-6-5 table read at the even green levels.
        for (u32 r5 = 0; r5 < 32; ++r5) {
          for (u32 g5 = 0; g5 < 32; ++g5) {
            for (u32 b5 = 0; b5 < 32; ++b5) {
              // Green level g5 reads 6-bit level 2 * g5. Red 1, green 2, blue 3 fills entry 1091
              // from entry 2179.
              InverseColourTable[(r5 << 10) | (g5 << 5) | b5] = scratch[(r5 << 11) | (g5 << 6) | b5];
            }
          }
        }
      }
      MemFree(scratch);
    }
  }
  // The block is skipped even when it was not used, because the frame data begins right after it.
  at += static_cast<u64>(blockSize);

  i32 largestPacked = 0;
  for (i32 i = 0; i < s->frameCount; ++i) {
    SpriteFrame& f = s->frames[i];
    if (static_cast<u64>(f.storedSize) > size - at) return 0;
    // An empty frame still gets one byte, so a null result can only mean that the allocation
    // failed.
    f.pixels = static_cast<u8*>(MemAlloc(f.storedSize > 0 ? static_cast<std::size_t>(f.storedSize) : 1));
    if (f.pixels == nullptr) return 0;
    std::memcpy(f.pixels, bytes + at, static_cast<std::size_t>(f.storedSize));
    at += static_cast<u64>(f.storedSize);
    if (s->packMode != SpritePackRaw && !f.storedRaw) largestPacked = std::max(largestPacked, f.pixelCount);
  }

  // Every packed frame must unpack to exactly its pixel count.
  if (largestPacked > 0) {
    u8* scratch = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(largestPacked)));
    if (scratch == nullptr) return 0;
    i32 ok = 1;
    for (i32 i = 0; i < s->frameCount && ok; ++i) {
      // A trial run whose output is thrown away; the frames stay packed. Delta blocks are unpacked
      // but not applied, so their order does not matter here.
      if (!s->frames[i].storedRaw) ok = UnpackFrameBlock(s->frames[i], scratch);
    }
    MemFree(scratch);
    if (!ok) return 0;
  }
  return 1;
}

}  // namespace

void ClearSpriteObjects() {
  // Zeroes the records without freeing anything, so it belongs before any sprite is loaded;
  // buffers held by a record would be lost.
  for (SpriteObject& object : SpriteObjects) object = {};
}

i32 AllocFrameTable(SpriteObject* object, i32 count) {
  if (count < 1) return 0;
  // Replaces the frames pointer without freeing an earlier table, so the record must not own one.
  object->frames = static_cast<SpriteFrame*>(MemAlloc(sizeof(SpriteFrame) * static_cast<std::size_t>(count)));
  if (object->frames == nullptr) return 0;
  std::memset(object->frames, 0, sizeof(SpriteFrame) * static_cast<std::size_t>(count));
  object->frameCount = count;
  return 1;
}

void FreeSprite(SpriteObject* object) {
  if (object == nullptr) return;
  ReleaseSpriteContents(object);
  // Instances that showed this sprite are detached, so none keeps pointing at the emptied record;
  // PrepareSpriteFrame then refuses their null sprite.
  for (SpriteInstance& instance : SpriteInstances) {
    if (instance.sprite == object) instance.sprite = nullptr;
  }
}

i32 ParseSpriteFile(SpriteObject* object, const u8* bytes, u64 size) {
  // The old sprite goes even if the new file proves bad, and its instances are detached, so they
  // have to be attached again after a reload.
  FreeSprite(object);
  if (bytes == nullptr || size <= SpriteHeaderSize) return 0;
  if (std::memcmp(bytes, kSpriteMagic, sizeof kSpriteMagic) != 0) return 0;
  // Building in a local record keeps the caller's object empty until everything has been read, and
  // a failure has only this record to release.
  SpriteObject s = {};
  std::memcpy(s.magic, bytes, sizeof s.magic);
  s.version = ReadU32(bytes + 8);
  s.frameCount = ReadI32(bytes + 12);
  s.bitsPerPixel = static_cast<u16>(ReadU16(bytes + 16));
  s.paletteDepth = static_cast<u16>(ReadU16(bytes + 18));
  s.paletteCount = ReadI32(bytes + 20);
  s.packMode = ReadU32(bytes + 24);
  s.inverseTableSize = ReadI32(bytes + 48);
  // The reserved words are not interpreted, only carried along so that EncodeSpriteFile can write
  // them back.
  for (i32 i = 0; i < SpriteReservedWords; ++i) s.reserved[i] = ReadU32(bytes + kReservedWordsOffset + 4 * i);
  if (s.version != 1 || s.bitsPerPixel != 8 || s.frameCount < 1 || s.paletteCount < 0 ||
      s.packMode > SpritePackDelta) {
    return 0;
  }
  if (!ParseSpriteBody(&s, bytes, size)) {
    ReleaseSpriteContents(&s);
    return 0;
  }
  // Nothing is unpacked yet; a 0 left here would claim that frame 0 was already in the buffer.
  s.cachedFrame = -1;
  *object = s;
  return 1;
}

i32 EncodeSpriteFile(const SpriteObject* object, u32 packMode, u32 paletteDepth, const u8* inverseTable,
                     u32 inverseTableBytes, u8** bytes, u32* size) {
  *bytes = nullptr;
  *size = 0;
  if (object == nullptr || object->frames == nullptr || object->frameCount < 1) return 0;
  // Frames are read below as whole pictures, so a packed sprite must go through UnpackAllFrames
  // first.
  if (object->packMode != SpritePackRaw || packMode > SpritePackDelta) return 0;
  if (inverseTable != nullptr && inverseTableBytes != 32768u && inverseTableBytes != 65536u) return 0;
  const i32 count = object->frameCount;
  for (i32 i = 0; i < count; ++i) {
    const SpriteFrame& f = object->frames[i];
    if (f.pixels == nullptr || f.width < 1 || f.height < 1 || static_cast<i64>(f.width) * f.height != f.pixelCount) {
      return 0;
    }
  }
  if (packMode == SpritePackDelta && (count < 2 || !SameFrameSizes(object))) return 0;

  i32 ok = 1;
  EncodedFrame* encoded = static_cast<EncodedFrame*>(MemAlloc(sizeof(EncodedFrame) * static_cast<std::size_t>(count)));
  if (encoded == nullptr) return 0;
  // Zeroed so that the cleanup at the end can walk all entries even if encoding stops early.
  std::memset(encoded, 0, sizeof(EncodedFrame) * static_cast<std::size_t>(count));
  const std::size_t largest = static_cast<std::size_t>(LargestPixelCount(object));
  u8* scratch = static_cast<u8*>(MemAlloc(largest));
  u8* delta = static_cast<u8*>(MemAlloc(largest));
  ok = scratch != nullptr && delta != nullptr;
  for (i32 i = 0; i < count && ok; ++i) {
    const SpriteFrame& f = object->frames[i];
    encoded[i].deltaKey = f.deltaKey;
    if (packMode == SpritePackRaw) {
      ok = EncodeFrameData(f.pixels, f.pixels, f.pixelCount, scratch, &encoded[i], 1);
      // In raw mode the file's pack mode already says how the data is stored, so the per-frame
      // flag set by EncodeFrameData is cleared.
      encoded[i].storedRaw = 0;
    } else if (packMode == SpritePackBlocks || i == 0) {
      ok = EncodeFrameData(f.pixels, f.pixels, f.pixelCount, scratch, &encoded[i], 0);
    } else {
      // Comparing with the previous original is enough: deltas are exact and other frames are
      // stored whole, so a replay reaches precisely that picture before frame i.
      const i32 exact = BuildDeltaPicture(f.pixels, object->frames[i - 1].pixels, f.pixelCount, delta);
      ok = EncodeFrameData(f.pixels, delta, f.pixelCount, scratch, &encoded[i], exact ? 0 : 1);
      // Only a frame really stored as a delta takes the common key; one stored raw keeps the key
      // byte it had.
      if (!encoded[i].storedRaw) encoded[i].deltaKey = SpriteDeltaKey;
    }
  }

  u8* inverseBlock = nullptr;
  i32 inverseSize = 0;
  if (ok && inverseTable != nullptr) {
    // The table goes through PackBlockAlways because the reader always unpacks this block and has
    // no flag for a raw one.
    inverseBlock = PackBlockAlways(inverseTable, static_cast<i32>(inverseTableBytes), &inverseSize);
    ok = inverseBlock != nullptr;
  }

  // Summed in 64 bits so that the limit test below sees the true size, not a wrapped one.
  u64 total = SpriteHeaderSize + static_cast<u64>(count) * SpriteFrameRecordSize;
  const u32 paletteCount = object->palette != nullptr ? 1 : 0;
  total += paletteCount * SpritePaletteSize + static_cast<u64>(inverseSize);
  for (i32 i = 0; i < count && ok; ++i) total += static_cast<u64>(encoded[i].size);
  if (ok && total > 0xFFFFFFFFu) ok = 0;
  u8* out = ok ? static_cast<u8*>(MemAlloc(static_cast<std::size_t>(total))) : nullptr;
  if (out != nullptr) {
    std::memset(out, 0, static_cast<std::size_t>(total));
    std::memcpy(out, kSpriteMagic, sizeof kSpriteMagic);
    PutU32(out + 8, 1);
    PutU32(out + 12, static_cast<u32>(count));
    PutU16(out + 16, 8);
    PutU16(out + 18, paletteDepth);
    PutU32(out + 20, paletteCount);
    PutU32(out + 24, packMode);
    // The sign tells the reader which layout to expect: a 65536-byte table packed into 9000 bytes
    // is recorded as -9000.
    const i32 storedInverse = inverseTable == nullptr ? 0 : (inverseTableBytes == 32768u ? inverseSize : -inverseSize);
    PutU32(out + 48, static_cast<u32>(storedInverse));
    for (i32 i = 0; i < SpriteReservedWords; ++i) PutU32(out + kReservedWordsOffset + 4 * i, object->reserved[i]);
    u64 at = SpriteHeaderSize;
    for (i32 i = 0; i < count; ++i, at += SpriteFrameRecordSize) {
      const SpriteFrame& f = object->frames[i];
      u8* r = out + at;
      PutU32(r + 0, static_cast<u32>(f.width));
      PutU32(r + 4, static_cast<u32>(f.height));
      PutU32(r + 8, static_cast<u32>(f.hotspotX));
      PutU32(r + 12, static_cast<u32>(f.hotspotY));
      PutU32(r + 16, static_cast<u32>(f.pixelCount));
      PutU32(r + 20, static_cast<u32>(encoded[i].size));
      r[48] = f.keyIndex;
      r[49] = encoded[i].deltaKey;
      r[50] = encoded[i].storedRaw;
      std::memcpy(r + kFrameReservedOffset, f.reservedBytes, SpriteFrameReservedBytes);
    }
    if (paletteCount) {
      for (u32 c = 0; c < SpritePaletteSize; ++c) {
        // Mirrors the widening in the parser and loses the low two bits: 255 is written as 63 and
        // reads back as 252.
        out[at + c] = paletteDepth == 0 ? static_cast<u8>(object->palette[c] >> 2) : object->palette[c];
      }
      at += SpritePaletteSize;
    }
    if (inverseBlock != nullptr) {
      std::memcpy(out + at, inverseBlock, static_cast<std::size_t>(inverseSize));
      at += static_cast<u64>(inverseSize);
    }
    for (i32 i = 0; i < count; ++i) {
      std::memcpy(out + at, encoded[i].data, static_cast<std::size_t>(encoded[i].size));
      at += static_cast<u64>(encoded[i].size);
    }
    *bytes = out;
    *size = static_cast<u32>(total);
  }
  // Success and failure both pass through here. The output buffer is not released, as it now
  // belongs to the caller.
  for (i32 i = 0; i < count; ++i) MemFree(encoded[i].data);
  MemFree(encoded);
  MemFree(scratch);
  MemFree(delta);
  MemFree(inverseBlock);
  return out != nullptr ? 1 : 0;
}

i32 UnpackAllFrames(SpriteObject* object) {
  if (object->frameCount < 1 || object->frames == nullptr) return 0;
  if (object->packMode == SpritePackRaw) return 1;
  if (object->packMode != SpritePackBlocks && object->packMode != SpritePackDelta) return 0;
  if (!EnsureUnpackBuffers(object, object->packMode)) {
    // Failures from here on free the whole sprite, because a mix of converted and packed frames
    // would no longer match packMode. A caller must not go on using its frames after a 0.
    FreeSprite(object);
    return 0;
  }
  u8* running = object->unpackBuffer;
  if (object->packMode == SpritePackBlocks) {
    for (i32 i = 0; i < object->frameCount; ++i) {
      SpriteFrame& f = object->frames[i];
      if (f.storedRaw) continue;
      // The shared buffer is reused for the next frame, so each result is copied into a block of
      // the frame's own.
      if (!UnpackFrameBlock(f, running) || !ReplaceFramePixels(&f, running, f.pixelCount)) {
        FreeSprite(object);
        return 0;
      }
    }
  } else {
    std::memset(running, 0, static_cast<std::size_t>(object->frames[0].pixelCount));
    for (i32 i = 0; i < object->frameCount; ++i) {
      SpriteFrame& f = object->frames[i];
      // Frames stored raw are replayed as well, since the next delta builds on them; only the
      // copying back is skipped for them.
      if (!ReplayFrame(object, i)) {
        FreeSprite(object);
        return 0;
      }
      if (f.storedRaw) continue;
      if (!ReplaceFramePixels(&f, running, f.pixelCount)) {
        FreeSprite(object);
        return 0;
      }
    }
  }
  // Changed only when every frame is whole. From here readers go straight to each frame's pixels
  // and ignore storedRaw.
  object->packMode = SpritePackRaw;
  MemFree(object->unpackBuffer);
  MemFree(object->deltaBuffer);
  object->unpackBuffer = nullptr;
  object->deltaBuffer = nullptr;
  object->cachedFrame = -1;
  return 1;
}

i32 RepackFrames(SpriteObject* object, u32 packMode) {
  if (object->frames == nullptr || object->frameCount < 1) return 0;
  if (packMode == object->packMode) return 1;
  // Any change between the two packed forms goes through raw pixels first.
  if (object->packMode != SpritePackRaw && !UnpackAllFrames(object)) return 0;
  if (packMode != SpritePackBlocks && packMode != SpritePackDelta) return 0;
  if (packMode == SpritePackDelta && (object->frameCount < 2 || !SameFrameSizes(object))) return 0;
  // Passing the raw mode asks for the unpack buffer alone, which serves below as the packer's
  // output.
  if (!EnsureUnpackBuffers(object, SpritePackRaw)) {
    FreeSprite(object);
    return 0;
  }
  const i32 n0 = object->frames[0].pixelCount;
  u8* running = nullptr;
  u8* delta = nullptr;
  if (packMode == SpritePackDelta) {
    running = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(n0)));
    delta = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(n0)));
    if (running == nullptr || delta == nullptr) {
      MemFree(running);
      MemFree(delta);
      FreeSprite(object);
      return 0;
    }
    // The loop replaces each frame's pixels by its packed block, so the previous original has to
    // be kept apart for the next comparison.
    std::memcpy(running, object->frames[0].pixels, static_cast<std::size_t>(n0));
  }
  for (i32 i = 0; i < object->frameCount; ++i) {
    SpriteFrame& f = object->frames[i];
    const u8* toPack = f.pixels;
    i32 exact = 1;
    if (packMode == SpritePackDelta && i > 0) {
      exact = BuildDeltaPicture(f.pixels, running, f.pixelCount, delta);
      // Updated after the comparison and before the pixels are replaced; either other order would
      // spoil a delta.
      std::memcpy(running, f.pixels, static_cast<std::size_t>(f.pixelCount));
      toPack = delta;
    }
    const i32 r = exact ? PackBlock(toPack, f.pixelCount, object->unpackBuffer) : 0;
    // Packing did not pay or the delta was not exact. The frame keeps its whole picture, and
    // storedSize is set back to the pixel count in case the raw data was longer.
    if (r <= 0) {
      f.storedRaw = 1;
      f.storedSize = f.pixelCount;
      continue;
    }
    if (!ReplaceFramePixels(&f, object->unpackBuffer, r)) {
      MemFree(running);
      MemFree(delta);
      FreeSprite(object);
      return 0;
    }
    f.storedRaw = 0;
    if (packMode == SpritePackDelta) f.deltaKey = SpriteDeltaKey;
  }
  MemFree(running);
  MemFree(delta);
  // The unpack buffer now holds packed bytes from the loop above, so no frame may count as cached.
  object->cachedFrame = -1;
  object->packMode = packMode;
  return 1;
}

i32 PrepareSpriteFrame(SpriteObject* object, i32 frame) {
  if (object == nullptr || object->frames == nullptr || frame < 0 || frame >= object->frameCount) return 0;
  const SpriteFrame& f = object->frames[frame];
  // A raw frame leaves buffer and cachedFrame alone, so a later delta frame can still continue
  // from the picture last replayed.
  if (object->packMode == SpritePackRaw || f.storedRaw || frame == object->cachedFrame) return 1;
  if (object->packMode != SpritePackBlocks && object->packMode != SpritePackDelta) return 0;
  if (!EnsureUnpackBuffers(object, object->packMode)) return 0;
  if (object->packMode == SpritePackBlocks) {
    if (!UnpackFrameBlock(f, object->unpackBuffer)) {
      // A failed unpack may have overwritten part of the buffer, so the earlier frame is no longer
      // valid either.
      object->cachedFrame = -1;
      return 0;
    }
  } else {
    // Moving forward continues from the cached picture: with frame 4 cached, frame 7 replays 5, 6
    // and 7. Going back to frame 2 starts again at 0, so backward playback costs more.
    const i32 first = (object->cachedFrame >= 0 && frame > object->cachedFrame) ? object->cachedFrame + 1 : 0;
    for (i32 k = first; k <= frame; ++k) {
      if (!ReplayFrame(object, k)) {
        object->cachedFrame = -1;
        return 0;
      }
    }
  }
  object->cachedFrame = frame;
  return 1;
}

i32 PrepareInstanceFrame(SpriteInstance* instance) {
  return PrepareSpriteFrame(instance->sprite, instance->frame);
}

// For a packed frame this is the shared buffer, so PrepareSpriteFrame must have succeeded for this
// very frame, and the pointer's contents change once another frame of the sprite is unpacked. The
// index is not checked here.
const u8* ReadableFramePixels(const SpriteObject* object, i32 frame) {
  const SpriteFrame& f = object->frames[frame];
  return (object->packMode == SpritePackRaw || f.storedRaw) ? f.pixels : object->unpackBuffer;
}

i32 GetInstancePixel(SpriteInstance* instance, i32 dx, i32 dy) {
  if (!PrepareInstanceFrame(instance)) return -1;
  const SpriteFrame& f = instance->sprite->frames[instance->frame];
  // Offsets count from the hotspot: with the hotspot at (10, 5), an offset of (-3, 2) is pixel (7,
  // 7). The 64-bit sum cannot overflow for extreme offsets.
  const i64 px = static_cast<i64>(dx) + f.hotspotX;
  const i64 py = static_cast<i64>(dy) + f.hotspotY;
  if (px < 0 || px >= f.width || py < 0 || py >= f.height) return -1;
  // Transparent pixels are returned as their index like all others; -1 is kept for points outside
  // the frame and frames that cannot be prepared.
  return ReadableFramePixels(instance->sprite, instance->frame)[py * f.width + px];
}

void ApplyFrameDelta(const u8* delta, u8* picture, i32 n, u8 deltaKey) {
  for (i32 i = 0; i < n; ++i) {
    // Works in place and leaves pixels under the key as they were, the counterpart of
    // BuildDeltaPicture. The key is a parameter because each frame record carries its own.
    if (delta[i] != deltaKey) picture[i] = delta[i];
  }
}
