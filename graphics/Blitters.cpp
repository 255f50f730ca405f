#include "graphics/Blitters.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define OV2_BLIT_SSE2 1
#else
#define OV2_BLIT_SSE2 0
#endif

#include "core/Memory.h"
#include "graphics/FrameComposition.h"
#include "graphics/Rect.h"
#include "graphics/RollingBall.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"

const void* CurrentColourTable = nullptr;
ShadeTableSet ShadeTables = {};
u8* BallBlendTable = nullptr;

namespace {

// The visible part of a draw: target position, first source column and row, and size.
struct BlitSpan {
  i32 x;
  i32 y;
  i32 srcX;
  i32 srcY;
  i32 width;
  i32 height;
};

// The common clip against DrawClipRect (itself kept inside the screen).
bool ClipBlit(i32 x, i32 y, u32 width, u32 height, BlitSpan* span) {
  if (width == 0 || height == 0) return false;
  const i64 clipLeft = std::max<i64>(DrawClipRect.left, 0);
  const i64 clipTop = std::max<i64>(DrawClipRect.top, 0);
  const i64 clipRight = std::min<i64>(DrawClipRect.right, static_cast<i64>(Screen.width) - 1);
  const i64 clipBottom = std::min<i64>(DrawClipRect.bottom, static_cast<i64>(Screen.height) - 1);
  if (x > clipRight || y > clipBottom) return false;
  i64 left = x;
  i64 top = y;
  i64 right = left + width - 1;
  i64 bottom = top + height - 1;
  i64 srcX = 0;
  i64 srcY = 0;
  if (left < clipLeft) {
    srcX = clipLeft - left;
    left = clipLeft;
  }
  if (top < clipTop) {
    srcY = clipTop - top;
    top = clipTop;
  }
  right = std::min(right, clipRight);
  bottom = std::min(bottom, clipBottom);
  if (right < clipLeft || bottom < clipTop) return false;
  const i64 visibleWidth = right - left + 1;
  const i64 visibleHeight = bottom - top + 1;
  if (visibleWidth < 1 || visibleWidth > static_cast<i64>(Screen.width) || visibleHeight < 1) return false;
  *span = {static_cast<i32>(left), static_cast<i32>(top), static_cast<i32>(srcX), static_cast<i32>(srcY),
           static_cast<i32>(visibleWidth), static_cast<i32>(visibleHeight)};
  return true;
}

// Whether any byte of a word is zero (exact for the word as a whole).
inline bool HasZeroByte(u64 v) { return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0; }

// Whether the instance depth passes the test at all eight map values.
inline bool DepthPasses8(const u16* map, i16 depth) {
#if OV2_BLIT_SSE2
  const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map));
  return _mm_movemask_epi8(_mm_cmpgt_epi16(m, _mm_set1_epi16(depth))) == 0;
#else
  for (i32 k = 0; k < 8; ++k) {
    if (depth < static_cast<i16>(map[k])) return false;
  }
  return true;
#endif
}

#if OV2_BLIT_SSE2
// The old value in the lanes set in `kept`, the new one elsewhere.
inline __m128i KeepLanes(__m128i kept, __m128i oldValue, __m128i newValue) {
  return _mm_or_si128(_mm_and_si128(kept, oldValue), _mm_andnot_si128(kept, newValue));
}
#endif

// One row of 8-bit indices onto an 8-bit screen: the key (and, with the depth test, a
// nearer table surface) keeps the screen pixel. Sixteen pixels at a time where the machine
// allows, written whole when none is kept.
template <bool DepthTest>
void IndexedRow8(const u8* src, u8* dst, const u16* map, i16 depth, i32 n, u8 key) {
  i32 i = 0;
#if OV2_BLIT_SSE2
  const __m128i keys = _mm_set1_epi8(static_cast<char>(key));
  const __m128i depths = _mm_set1_epi16(depth);
  for (; i + 16 <= n; i += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i keep = _mm_cmpeq_epi8(s, keys);
    if (DepthTest) {
      const __m128i m0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i));
      const __m128i m1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i + 8));
      keep = _mm_or_si128(keep, _mm_packs_epi16(_mm_cmpgt_epi16(m0, depths), _mm_cmpgt_epi16(m1, depths)));
    }
    // No branch on the mix of kept and drawn pixels: sprite edges make it unforeseeable.
    __m128i* d = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(d, KeepLanes(keep, _mm_loadu_si128(d), s));
  }
#endif
  const u64 keyWord = 0x0101010101010101ull * key;
  for (; i + 8 <= n; i += 8) {
    u64 chunk;
    std::memcpy(&chunk, src + i, 8);
    if (!HasZeroByte(chunk ^ keyWord) && (!DepthTest || DepthPasses8(map + i, depth))) {
      std::memcpy(dst + i, &chunk, 8);
      continue;
    }
    for (i32 k = i; k < i + 8; ++k) {
      if (src[k] != key && (!DepthTest || depth >= static_cast<i16>(map[k]))) dst[k] = src[k];
    }
  }
  for (; i < n; ++i) {
    if (src[i] != key && (!DepthTest || depth >= static_cast<i16>(map[i]))) dst[i] = src[i];
  }
}

// The screen colours of eight indices packed in a word, the first pixel in the low byte.
template <typename Colour>
inline void LookUp8(const Colour* table, u64 p, Colour* out) {
  static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");
#pragma GCC unroll 8
  for (i32 k = 0; k < 8; ++k) out[k] = table[(p >> (8 * k)) & 255];
}


// Eight pixels of whole colours, each drawn where its bit of `draw` is set: no branch per
// pixel.
template <typename Colour>
inline void BlendEach(const Colour* table, u8* d, u64 p, u32 draw) {
#pragma GCC unroll 8
  for (i32 k = 0; k < 8; ++k) {
    Colour old;
    std::memcpy(&old, d + k * sizeof(Colour), sizeof old);
    const Colour v = (draw >> k) & 1 ? table[(p >> (8 * k)) & 255] : old;
    std::memcpy(d + k * sizeof(Colour), &v, sizeof v);
  }
}

// Screen colours of indexed pixels in the high-colour modes: index 0 is transparent.
struct IndexStore16 {
  const u16* table;
  static constexpr u32 Bytes = 2;
  void Put(u8* d, u8 p) const { std::memcpy(d, &table[p], 2); }
#if OV2_BLIT_SSE2
  static constexpr bool Blends8 = true;
  __m128i Colours8(u64 p) const {
    __m128i v = _mm_cvtsi32_si128(table[p & 255]);
    v = _mm_insert_epi16(v, table[(p >> 8) & 255], 1);
    v = _mm_insert_epi16(v, table[(p >> 16) & 255], 2);
    v = _mm_insert_epi16(v, table[(p >> 24) & 255], 3);
    v = _mm_insert_epi16(v, table[(p >> 32) & 255], 4);
    v = _mm_insert_epi16(v, table[(p >> 40) & 255], 5);
    v = _mm_insert_epi16(v, table[(p >> 48) & 255], 6);
    return _mm_insert_epi16(v, table[p >> 56], 7);
  }
  void Put8(u8* d, u64 p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), Colours8(p)); }
  // Eight pixels, the screen's own kept in the lanes of `kept`.
  void Blend8(u8* d, u64 p, __m128i kept) const {
    __m128i* at = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(at, KeepLanes(kept, _mm_loadu_si128(at), Colours8(p)));
  }
#else
  static constexpr bool Blends8 = false;
  void Put8(u8* d, u64 p) const {
    u16 v[8];
    LookUp8(table, p, v);
    std::memcpy(d, v, sizeof v);
  }
#endif
  // Eight pixels, drawn where bit k of `draw` is set and the screen's own kept elsewhere.
  void BlendBits(u8* d, u64 p, u32 draw) const { BlendEach(table, d, p, draw); }
};
struct IndexStore24 {
  const u32* table;
  static constexpr u32 Bytes = 3;
  static constexpr bool Blends8 = false;
  void Put(u8* d, u8 p) const {
    const u32 c = table[p];
    d[0] = static_cast<u8>(c);
    d[1] = static_cast<u8>(c >> 8);
    d[2] = static_cast<u8>(c >> 16);
  }
  // Eight pixels of a little-endian word of indices. Whole words that the next pixel
  // overwrites in part; the last pixel writes three bytes.
  void Put8(u8* d, u64 p) const {
#pragma GCC unroll 8
    for (i32 k = 0; k < 7; ++k) std::memcpy(d + k * 3, &table[(p >> (8 * k)) & 255], 4);
    Put(d + 21, static_cast<u8>(p >> 56));
  }
  // Eight pixels, drawn where bit k of `draw` is set.
  void BlendBits(u8* d, u64 p, u32 draw) const {
#pragma GCC unroll 8
    for (i32 k = 0; k < 8; ++k) {
      if ((draw >> k) & 1) Put(d + k * 3, static_cast<u8>(p >> (8 * k)));
    }
  }
};

struct IndexStore32 {
  const u32* table;
  static constexpr u32 Bytes = 4;
  void Put(u8* d, u8 p) const { std::memcpy(d, &table[p], 4); }
#if OV2_BLIT_SSE2
  static constexpr bool Blends8 = true;
  void Put8(u8* d, u64 p) const {
    __m128i* at = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(at, Colours4(p));
    _mm_storeu_si128(at + 1, Colours4(p >> 32));
  }
  void Blend8(u8* d, u64 p, __m128i kept) const {
    __m128i* at = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(at, KeepLanes(_mm_unpacklo_epi16(kept, kept), _mm_loadu_si128(at), Colours4(p)));
    _mm_storeu_si128(at + 1, KeepLanes(_mm_unpackhi_epi16(kept, kept), _mm_loadu_si128(at + 1), Colours4(p >> 32)));
  }
  __m128i Colours4(u64 p) const {
    return _mm_set_epi32(static_cast<i32>(table[(p >> 24) & 255]), static_cast<i32>(table[(p >> 16) & 255]),
                         static_cast<i32>(table[(p >> 8) & 255]), static_cast<i32>(table[p & 255]));
  }
#else
  static constexpr bool Blends8 = false;
  void Put8(u8* d, u64 p) const {
    u32 v[8];
    LookUp8(table, p, v);
    std::memcpy(d, v, sizeof v);
  }
#endif
  void BlendBits(u8* d, u64 p, u32 draw) const { BlendEach(table, d, p, draw); }
};

// One row of indices through a screen colour table: eight pixels without index 0 (and
// passing the depth test) are written without a test each; the others one by one.
template <bool DepthTest, typename Store>
void IndexedRowTable(const u8* src, u8* dst, const u16* map, i16 depth, i32 n, Store store) {
  constexpr u32 B = Store::Bytes;
  i32 i = 0;
  for (; i + 8 <= n; i += 8) {
    u64 chunk;
    std::memcpy(&chunk, src + i, 8);
    if (chunk == 0) continue;
    if (!HasZeroByte(chunk) && (!DepthTest || DepthPasses8(map + i, depth))) {
      store.Put8(dst + static_cast<std::size_t>(i) * B, chunk);
      continue;
    }
#if OV2_BLIT_SSE2
    if constexpr (Store::Blends8) {
      __m128i kept = _mm_cmpeq_epi16(_mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(chunk)), _mm_setzero_si128()),
                                     _mm_setzero_si128());
      if (DepthTest) {
        kept = _mm_or_si128(kept, _mm_cmpgt_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i)),
                                                  _mm_set1_epi16(depth)));
      }
      store.Blend8(dst + static_cast<std::size_t>(i) * B, chunk, kept);
      continue;
    }
#endif
    u32 draw = 0;
    for (i32 k = 0; k < 8; ++k) {
      const bool on = ((chunk >> (8 * k)) & 255) != 0 && (!DepthTest || depth >= static_cast<i16>(map[i + k]));
      draw |= static_cast<u32>(on) << k;
    }
    store.BlendBits(dst + static_cast<std::size_t>(i) * B, chunk, draw);
  }
  for (; i < n; ++i) {
    if (src[i] != 0 && (!DepthTest || depth >= static_cast<i16>(map[i]))) store.Put(dst + static_cast<std::size_t>(i) * B, src[i]);
  }
}

template <bool DepthTest, typename Row>
void IndexedRows(const BlitSpan& s, const u8* pixels, u32 srcWidth, u8* target, u32 bpp, const u16* map, Row row) {
  const std::size_t pitch = Screen.pitch;
  const std::size_t mapWidth = Screen.width;
  const u8* src = pixels + static_cast<std::size_t>(s.srcY) * srcWidth + s.srcX;
  u8* dst = target + static_cast<std::size_t>(s.y) * pitch + static_cast<std::size_t>(s.x) * bpp;
  const u16* m = DepthTest ? map + static_cast<std::size_t>(s.y) * mapWidth + s.x : nullptr;
  for (i32 r = 0; r < s.height; ++r, src += srcWidth, dst += pitch) {
    row(src, dst, m);
    if (DepthTest) m += mapWidth;
  }
}

template <bool DepthTest>
void BlitIndexedMode(const BlitSpan& s, const u8* pixels, u32 srcWidth, u8* target, const u16* map, u8 key,
                     i32 depth) {
  const i16 d = static_cast<i16>(depth);
  const i32 n = s.width;
  auto viaTable = [&](auto store) {
    IndexedRows<DepthTest>(s, pixels, srcWidth, target, decltype(store)::Bytes, map,
                           [&](const u8* src, u8* dst, const u16* m) { IndexedRowTable<DepthTest>(src, dst, m, d, n, store); });
  };
  switch (Screen.pixelMode) {
    case PixelMode8:
      IndexedRows<DepthTest>(s, pixels, srcWidth, target, 1, map,
                             [&](const u8* src, u8* dst, const u16* m) { IndexedRow8<DepthTest>(src, dst, m, d, n, key); });
      break;
    case PixelMode555:
    case PixelMode565:
      if (CurrentColourTable == nullptr) return;
      viaTable(IndexStore16{static_cast<const u16*>(CurrentColourTable)});
      break;
    case PixelMode24:
      if (CurrentColourTable == nullptr) return;
      viaTable(IndexStore24{static_cast<const u32*>(CurrentColourTable)});
      break;
    case PixelMode32:
      if (CurrentColourTable == nullptr) return;
      viaTable(IndexStore32{static_cast<const u32*>(CurrentColourTable)});
      break;
    default:
      break;
  }
}

// Whether any of the pixels packed in a word equals the key (the word holds 64 / (8 x
// sizeof(Pixel)) of them).
template <typename Pixel>
inline bool WordHoldsKey(u64 word, Pixel key) {
  if constexpr (sizeof(Pixel) == 2) {
    const u64 v = word ^ (0x0001000100010001ull * key);
    return ((v - 0x0001000100010001ull) & ~v & 0x8000800080008000ull) != 0;
  } else {
    const u64 v = word ^ (0x0000000100000001ull * key);
    return ((v - 0x0000000100000001ull) & ~v & 0x8000000080000000ull) != 0;
  }
}

// Keyed screen-format pixels: runs without the key are found a word at a time and copied
// whole (the 24-bit screen takes the low three bytes of each u32).
template <typename Pixel, u32 Bytes>
void KeyedRows(const BlitSpan& s, const Pixel* pixels, u32 srcWidth, u8* target, Pixel key) {
  constexpr i32 PerWord = 8 / sizeof(Pixel);
  const i32 n = s.width;
  for (i32 row = 0; row < s.height; ++row) {
    const Pixel* src = pixels + static_cast<std::size_t>(s.srcY + row) * srcWidth + s.srcX;
    u8* dst = target + static_cast<std::size_t>(s.y + row) * Screen.pitch + static_cast<std::size_t>(s.x) * Bytes;
    i32 i = 0;
    while (i < n) {
      while (i < n && src[i] == key) ++i;
      const i32 start = i;
      for (;;) {
        u64 word;
        if (i + PerWord <= n && (std::memcpy(&word, src + i, 8), !WordHoldsKey<Pixel>(word, key))) {
          i += PerWord;
        } else if (i < n && src[i] != key) {
          ++i;
        } else {
          break;
        }
      }
      if (i == start) continue;
      u8* d = dst + static_cast<std::size_t>(start) * Bytes;
      if constexpr (Bytes == sizeof(Pixel)) {
        std::memcpy(d, src + start, static_cast<std::size_t>(i - start) * Bytes);
      } else {
        for (i32 k = start; k < i - 1; ++k, d += Bytes) std::memcpy(d, src + k, 4);  // the next pixel overwrites the fourth byte
        std::memcpy(d, src + i - 1, Bytes);  // little-endian: the low bytes
      }
    }
  }
}

// Sprite frames held in the screen's pixel format. The first draw of a frame through a
// colour table converts its indices once; later draws copy the converted colours, so that
// runs without transparent pixels cost a plain copy instead of one table look-up per pixel.
// Every draw checks that nothing changed: the table against the copy kept with the frame
// (a changed table converts the frame again) and each group of indices against the indices
// the colours were made from (changed pixels are converted again where they are drawn).
struct ScreenFrame {
  const void* owner;  // the sprite object, with frame, table, mode and size as the key
  i32 frame;
  const void* table;
  u32 mode;
  i32 width;
  i32 height;
  u8* indices;  // width x height: what the colours were made from
  u8* colours;  // width x height screen pixels, rows of width x bytes per pixel
  u8* tableCopy;
};

constexpr i32 ScreenFrameSlots = 2048;                // a power of two
constexpr std::size_t ScreenFrameArenaBytes = 48u << 20;
constexpr std::size_t ScreenFrameLargest = ScreenFrameArenaBytes / 8;  // larger frames are drawn directly

struct ScreenFrameCache {
  u8* arena;
  std::size_t used;
  i32 count;
  ScreenFrame slots[ScreenFrameSlots];
};
ScreenFrameCache ScreenFrames = {};

std::size_t TableBytes() { return 256u * (Screen.bytesPerPixel == 2 ? 2u : 4u); }

void ClearScreenFrames() {
  ScreenFrames.used = 0;
  ScreenFrames.count = 0;
  for (ScreenFrame& f : ScreenFrames.slots) f.owner = nullptr;
}

// The colour of an index in the screen's own bytes.
template <u32 B>
inline void PutColour(u8* d, const void* table, u8 index) {
  if constexpr (B == 2) {
    std::memcpy(d, &static_cast<const u16*>(table)[index], 2);
  } else {
    std::memcpy(d, &static_cast<const u32*>(table)[index], B);  // little-endian: the low bytes
  }
}

template <u32 B>
void ConvertIndices(const u8* indices, u8* colours, std::size_t count, const void* table) {
  for (std::size_t i = 0; i < count; ++i) PutColour<B>(colours + i * B, table, indices[i]);
}

void ConvertScreenFrame(const ScreenFrame& f, const u8* pixels) {
  const std::size_t count = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
  std::memcpy(f.indices, pixels, count);
  std::memcpy(f.tableCopy, f.table, TableBytes());
  switch (Screen.bytesPerPixel) {
    case 2: ConvertIndices<2>(f.indices, f.colours, count, f.table); break;
    case 3: ConvertIndices<3>(f.indices, f.colours, count, f.table); break;
    default: ConvertIndices<4>(f.indices, f.colours, count, f.table); break;
  }
}

// The screen-format copy of a frame, made or brought up to date; null when it cannot be held.
ScreenFrame* FindScreenFrame(const void* owner, i32 frame, const u8* pixels, i32 width, i32 height) {
  const u32 bpp = Screen.bytesPerPixel;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t bytes = count * (1 + bpp) + TableBytes() + 64;
  if (owner == nullptr || bytes > ScreenFrameLargest) return nullptr;
  const void* table = CurrentColourTable;
  const u32 mode = Screen.pixelMode;
  std::size_t hash = reinterpret_cast<std::uintptr_t>(owner) >> 4;
  hash = (hash ^ static_cast<std::size_t>(frame) * 0x9E3779B9u) ^ (reinterpret_cast<std::uintptr_t>(table) >> 3) * 31;
  hash ^= hash >> 17;
  for (i32 probe = 0; probe < ScreenFrameSlots; ++probe) {
    ScreenFrame& f = ScreenFrames.slots[(hash + static_cast<std::size_t>(probe)) & (ScreenFrameSlots - 1)];
    if (f.owner == nullptr) break;
    if (f.owner == owner && f.frame == frame && f.table == table && f.mode == mode && f.width == width &&
        f.height == height) {
      if (std::memcmp(f.tableCopy, table, TableBytes()) != 0) ConvertScreenFrame(f, pixels);
      return &f;
    }
  }
  if (ScreenFrames.arena == nullptr) {
    ScreenFrames.arena = static_cast<u8*>(MemAlloc(ScreenFrameArenaBytes));
    if (ScreenFrames.arena == nullptr) return nullptr;
    ClearScreenFrames();
  }
  // A full cache starts again empty.
  if (ScreenFrames.used + bytes > ScreenFrameArenaBytes || ScreenFrames.count >= ScreenFrameSlots / 2) {
    ClearScreenFrames();
  }
  ScreenFrame* slot = nullptr;
  for (i32 probe = 0; slot == nullptr; ++probe) {
    ScreenFrame& f = ScreenFrames.slots[(hash + static_cast<std::size_t>(probe)) & (ScreenFrameSlots - 1)];
    if (f.owner == nullptr) slot = &f;
  }
  u8* at = ScreenFrames.arena + ScreenFrames.used;
  *slot = {owner, frame, table, mode, width, height, at, at + count, at + count * (1 + bpp)};
  ScreenFrames.used += (bytes + 63) & ~std::size_t{63};
  ++ScreenFrames.count;
  ConvertScreenFrame(*slot, pixels);
  return slot;
}

// One row of a frame drawn from its screen-format copy: index 0 (and, with the depth test,
// a nearer table surface) keeps the screen pixel. Groups whose indices differ from the
// copy's are converted again first.
template <bool DepthTest, u32 B>
void ScreenFrameRow(const u8* src, u8* indices, u8* colours, u8* dst, const u16* map, i16 depth, i32 n,
                    const void* table) {
  i32 i = 0;
#if OV2_BLIT_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i depths = _mm_set1_epi16(depth);
  for (; i + 16 <= n; i += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)))) != 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + i), s);
      ConvertIndices<B>(indices + i, colours + static_cast<std::size_t>(i) * B, 16, table);
    }
    __m128i keep = _mm_cmpeq_epi8(s, zero);
    if (DepthTest) {
      const __m128i m0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i));
      const __m128i m1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i + 8));
      keep = _mm_or_si128(keep, _mm_packs_epi16(_mm_cmpgt_epi16(m0, depths), _mm_cmpgt_epi16(m1, depths)));
    }
    const u32 kept = static_cast<u32>(_mm_movemask_epi8(keep));
    if (kept == 0xFFFF) continue;
    u8* d = dst + static_cast<std::size_t>(i) * B;
    const u8* c = colours + static_cast<std::size_t>(i) * B;
    if (kept == 0) {
      std::memcpy(d, c, 16 * B);
      continue;
    }
    if constexpr (B == 2) {
      __m128i* at = reinterpret_cast<__m128i*>(d);
      const __m128i* from = reinterpret_cast<const __m128i*>(c);
      _mm_storeu_si128(at, KeepLanes(_mm_unpacklo_epi8(keep, keep), _mm_loadu_si128(at), _mm_loadu_si128(from)));
      _mm_storeu_si128(at + 1, KeepLanes(_mm_unpackhi_epi8(keep, keep), _mm_loadu_si128(at + 1), _mm_loadu_si128(from + 1)));
    } else if constexpr (B == 4) {
      __m128i* at = reinterpret_cast<__m128i*>(d);
      const __m128i* from = reinterpret_cast<const __m128i*>(c);
      const __m128i lo = _mm_unpacklo_epi8(keep, keep);
      const __m128i hi = _mm_unpackhi_epi8(keep, keep);
      const __m128i k[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo), _mm_unpacklo_epi16(hi, hi),
                            _mm_unpackhi_epi16(hi, hi)};
      for (i32 q = 0; q < 4; ++q) {
        _mm_storeu_si128(at + q, KeepLanes(k[q], _mm_loadu_si128(at + q), _mm_loadu_si128(from + q)));
      }
    } else {
      for (u32 draw = ~kept & 0xFFFF; draw != 0; draw &= draw - 1) {
        const i32 k = std::countr_zero(draw);
        std::memcpy(d + k * B, c + k * B, B);
      }
    }
  }
#endif
  for (; i < n; ++i) {
    if (src[i] != indices[i]) {
      indices[i] = src[i];
      PutColour<B>(colours + static_cast<std::size_t>(i) * B, table, src[i]);
    }
    if (src[i] != 0 && (!DepthTest || depth >= static_cast<i16>(map[i]))) {
      std::memcpy(dst + static_cast<std::size_t>(i) * B, colours + static_cast<std::size_t>(i) * B, B);
    }
  }
}

template <bool DepthTest, u32 B>
void ScreenFrameRows(const BlitSpan& s, const u8* pixels, const ScreenFrame& f, u8* target, const u16* map, i16 depth) {
  const std::size_t width = static_cast<std::size_t>(f.width);
  IndexedRows<DepthTest>(s, pixels, static_cast<u32>(width), target, B, map, [&](const u8* src, u8* dst, const u16* m) {
    const std::size_t at = static_cast<std::size_t>(src - pixels);
    ScreenFrameRow<DepthTest, B>(src, f.indices + at, f.colours + at * B, dst, m, depth, s.width, f.table);
  });
}

// An indexed draw in the high-colour modes through the frame's screen-format copy; 0 when
// no copy can be held (the caller draws directly then).
template <bool DepthTest>
i32 BlitScreenFrame(const void* owner, i32 frame, i32 x, i32 y, u32 width, u32 height, const u8* pixels, u8* target,
                    const u16* map, i32 depth) {
  if (Screen.bytesPerPixel < 2 || CurrentColourTable == nullptr || width == 0 || height == 0) return 0;
  BlitSpan s;
  if (pixels == nullptr || target == nullptr || (DepthTest && map == nullptr)) return 1;
  if (!ClipBlit(x, y, width, height, &s)) return 1;
  ScreenFrame* f = FindScreenFrame(owner, frame, pixels, static_cast<i32>(width), static_cast<i32>(height));
  if (f == nullptr) return 0;
  const i16 d = static_cast<i16>(depth);
  switch (Screen.bytesPerPixel) {
    case 2: ScreenFrameRows<DepthTest, 2>(s, pixels, *f, target, map, d); break;
    case 3: ScreenFrameRows<DepthTest, 3>(s, pixels, *f, target, map, d); break;
    default: ScreenFrameRows<DepthTest, 4>(s, pixels, *f, target, map, d); break;
  }
  return 1;
}

u8 ClampChannel(i32 v, i32 top) { return static_cast<u8>(std::clamp(v, 0, top)); }

}  // namespace

void BlitIndexed(i32 x, i32 y, u32 width, u32 height, const u8* pixels, u8* target, u8 key) {
  BlitSpan s;
  if (pixels == nullptr || target == nullptr || !ClipBlit(x, y, width, height, &s)) return;
  BlitIndexedMode<false>(s, pixels, width, target, nullptr, key, 0);
}

void BlitIndexedZBuffered(i32 x, i32 y, u32 width, u32 height, const u8* pixels, u8* target, const u16* depthMap,
                          u8 key, i32 depth) {
  BlitSpan s;
  if (pixels == nullptr || target == nullptr || depthMap == nullptr || !ClipBlit(x, y, width, height, &s)) return;
  BlitIndexedMode<true>(s, pixels, width, target, depthMap, key, depth);
}

void BlitKeyed16(i32 x, i32 y, u32 width, u32 height, const u16* pixels, u8* target) {
  if (Screen.pixelMode != PixelMode555 && Screen.pixelMode != PixelMode565) return;
  BlitSpan s;
  if (pixels == nullptr || target == nullptr || !ClipBlit(x, y, width, height, &s)) return;
  const u16 key = static_cast<u16>(Screen.pixelMode == PixelMode565 ? ColourKey565 : ColourKey555);
  KeyedRows<u16, 2>(s, pixels, width, target, key);
}

void BlitKeyed24(i32 x, i32 y, u32 width, u32 height, const u32* pixels, u8* target) {
  if (Screen.pixelMode != PixelMode24) return;
  BlitSpan s;
  if (pixels == nullptr || target == nullptr || !ClipBlit(x, y, width, height, &s)) return;
  KeyedRows<u32, 3>(s, pixels, width, target, ColourKey24);
}

void BlitKeyed32(i32 x, i32 y, u32 width, u32 height, const u32* pixels, u8* target) {
  if (Screen.pixelMode != PixelMode32) return;
  BlitSpan s;
  if (pixels == nullptr || target == nullptr || !ClipBlit(x, y, width, height, &s)) return;
  KeyedRows<u32, 4>(s, pixels, width, target, ColourKey24);
}

void ApplyBallTexture(i32 width, i32 height, const u8* framePixels, u8 key, u8* scratch, const BallPose* pose) {
  if (scratch == nullptr || width < 1 || height < 1) return;
  std::memcpy(scratch, framePixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (pose->radius > 0) {
    RenderBallIntoCanvas(framePixels, scratch, static_cast<u32>(width), static_cast<u32>(height), key, pose);
  }
}

void DrawSpriteInstance(SpriteInstance* instance, u32 pass) {
  if (HelpScreenShownHook != nullptr && HelpScreenShownHook()) return;
  if (pass != 0) return;  // the shadow pass: no instance casts a shadow
  SpriteObject* sprite = instance->sprite;
  if (instance->frame < 0 || sprite == nullptr || sprite->frames == nullptr || instance->frame >= sprite->frameCount) {
    return;
  }
  if (Screen.bytesPerPixel > 1) {
    CurrentColourTable = instance->colourTable != nullptr ? instance->colourTable : sprite->screenColours;
  }
  const SpriteFrame& f = sprite->frames[instance->frame];
  const Rect rect = {instance->x - f.hotspotX, instance->y - f.hotspotY, instance->x - f.hotspotX + f.width,
                     instance->y - f.hotspotY + f.height};
  AddFlipRect(&rect);
  if (Screen.renderTarget == Screen.layer) MarkLayerDrawn(&rect);
  DrawClipRect = {instance->clipLeft, instance->clipTop, instance->clipRight, instance->clipBottom};
  const u8* pixels = nullptr;
  if (!instance->ball) {
    if (sprite->packMode != SpritePackRaw && !PrepareInstanceFrame(instance)) return;
    pixels = ReadableFramePixels(sprite, instance->frame);
  } else {
    if (sprite->ballScratch == nullptr || sprite->packMode != SpritePackRaw) return;
    pixels = f.pixels;
    if (instance->ballPose.radius > 0) {
      ApplyBallTexture(f.width, f.height, f.pixels, f.keyIndex, sprite->ballScratch, &instance->ballPose);
      pixels = sprite->ballScratch;
    }
  }
  const u32 w = static_cast<u32>(f.width);
  const u32 h = static_cast<u32>(f.height);
  // The ball's textured pixels change every frame: they go through the colour table.
  const void* owner = instance->ball ? nullptr : sprite;
  if (instance->depthTest) {
    if (owner == nullptr || !BlitScreenFrame<true>(owner, instance->frame, rect.left, rect.top, w, h, pixels,
                                                   Screen.renderTarget, instance->depthMap, instance->depth)) {
      BlitIndexedZBuffered(rect.left, rect.top, w, h, pixels, Screen.renderTarget, instance->depthMap, f.keyIndex,
                           instance->depth);
    }
  } else if (owner == nullptr || !BlitScreenFrame<false>(owner, instance->frame, rect.left, rect.top, w, h, pixels,
                                                          Screen.renderTarget, nullptr, 0)) {
    BlitIndexed(rect.left, rect.top, w, h, pixels, Screen.renderTarget, f.keyIndex);
  }
}

void FreeScreenFrames() {
  MemFree(ScreenFrames.arena);
  ScreenFrames.arena = nullptr;
  ClearScreenFrames();
}

i32 AllocShadeTables() {
  FreeShadeTables();
  auto zeroed = [](std::size_t bytes) {
    void* p = MemAlloc(bytes);
    if (p != nullptr) std::memset(p, 0, bytes);
    return p;
  };
  ShadeTables.indexed = static_cast<u8*>(zeroed(65536));
  BallBlendTable = static_cast<u8*>(zeroed(65536));
  if (ShadeTables.indexed == nullptr || BallBlendTable == nullptr) return 0;
  switch (Screen.pixelMode) {
    case PixelMode24:
    case PixelMode32:
      ShadeTables.trueColour = static_cast<u8*>(zeroed(65536));
      return ShadeTables.trueColour != nullptr;
    case PixelMode565:
      ShadeTables.rgb565 = static_cast<u16*>(zeroed(65536 * sizeof(u16)));
      return ShadeTables.rgb565 != nullptr;
    case PixelMode555:
      ShadeTables.rgb555 = static_cast<u16*>(zeroed(32768 * sizeof(u16)));
      return ShadeTables.rgb555 != nullptr;
    default:
      return 1;
  }
}

void FreeShadeTables() {
  MemFree(ShadeTables.indexed);
  MemFree(ShadeTables.trueColour);
  MemFree(ShadeTables.rgb565);
  MemFree(ShadeTables.rgb555);
  MemFree(BallBlendTable);
  ShadeTables = {};
  BallBlendTable = nullptr;
}

void BuildShadeTables(const u8* palette, u32 clear) {
  if (ShadeTables.trueColour != nullptr) {
    for (i32 c = 0; c < 256; ++c) {
      for (i32 s = 0; s < 256; ++s) {
        const i32 darken = std::clamp(static_cast<i32>(0.3 * (254 - palette[s * 3 + 1])), 0, 255);
        ShadeTables.trueColour[c * 256 + s] = clear ? 0 : ClampChannel(c - darken, 255);
      }
    }
  }
  if (ShadeTables.rgb565 != nullptr) {
    for (u32 p = 0; p < 65536; ++p) {
      const i32 s = static_cast<i32>(p & 7);
      const u32 r = ClampChannel(static_cast<i32>((p >> 11) & 31) - s, 31);
      const u32 g = ClampChannel(static_cast<i32>((p >> 5) & 63) - 2 * s, 63);
      const u32 b = ClampChannel(static_cast<i32>(p & 31) - s, 31);
      ShadeTables.rgb565[p] = clear ? 0 : static_cast<u16>((r << 11) | (g << 5) | b);
    }
  }
  if (ShadeTables.rgb555 != nullptr) {
    for (u32 p = 0; p < 32768; ++p) {
      const i32 s = static_cast<i32>(p & 7);
      const u32 r = ClampChannel(static_cast<i32>((p >> 10) & 31) - s, 31);
      const u32 g = ClampChannel(static_cast<i32>((p >> 5) & 31) - s, 31);
      const u32 b = ClampChannel(static_cast<i32>(p & 31) - s, 31);
      ShadeTables.rgb555[p] = clear ? 0 : static_cast<u16>((r << 10) | (g << 5) | b);
    }
  }
}
