#include "core/PackedBlock.h"

#include <algorithm>
#include <cstring>

#include "core/ByteOrder.h"

namespace {

// The keyed decoders keep the decoded bytes of the last copy window here, because the
// destination does not hold the bytes they skipped. A power of two above the longest
// distance.
constexpr i32 KeyedHistorySize = 8192;
static_assert(KeyedHistorySize > PackedDistanceMax);

// Writes the decoded bytes straight into dst; copies read dst back.
struct PlainOutput {
  u8* dst;
  void Fill(i32 at, u8 value, i32 count) { std::memset(dst + at, value, static_cast<std::size_t>(count)); }
  void Copy(i32 at, i32 distance, i32 count) {
    u8* to = dst + at;
    const u8* from = to - distance;
    if (count <= distance) {
      std::memcpy(to, from, static_cast<std::size_t>(count));
    } else {
      for (i32 i = 0; i < count; ++i) to[i] = from[i];  // repeats what it has just written
    }
  }
};

// Skips every byte equal to key; copies read the decoded bytes from the history window.
struct KeyedOutput {
  u8* dst;
  u8 key;
  u8 history[KeyedHistorySize];
  void Put(i32 at, u8 value) {
    history[at & (KeyedHistorySize - 1)] = value;
    if (value != key) dst[at] = value;
  }
  void Fill(i32 at, u8 value, i32 count) {
    for (i32 i = 0; i < count; ++i) Put(at + i, value);
  }
  void Copy(i32 at, i32 distance, i32 count) {
    for (i32 i = 0; i < count; ++i) Put(at + i, history[(at + i - distance) & (KeyedHistorySize - 1)]);
  }
};

template <typename Output>
i32 DecodeBlock(const u8* src, i32 packedSize, i32 dstCapacity, Output& output) {
  if (packedSize < 0 || dstCapacity < 0) return -1;
  if (packedSize == 0) return 0;
  if (src == nullptr) return -1;
  const u8* in = src;
  const u8* const end = src + packedSize;
  i32 out = 0;
  u32 mask = 0;
  u32 flags = 0;
  while (in < end) {
    mask >>= 1;
    if (mask == 0) {
      if (end - in < 2) return -1;  // flag word cut off
      flags = static_cast<u32>(in[0]) | (static_cast<u32>(in[1]) << 8);
      in += 2;
      mask = 0x8000;
      if (in == end) return -1;  // a flag word promises at least one item
    }
    if ((flags & mask) == 0) {
      if (out >= dstCapacity) return -1;
      output.Fill(out, *in, 1);
      ++in;
      ++out;
      continue;
    }
    const i32 available = static_cast<i32>(end - in);
    if (available < 2) return -1;
    const i32 hi = in[0] >> 4;
    const i32 lo = in[0] & 15;
    const i32 m = in[1];
    if ((hi == 1 || hi == 2) && available < 3) return -1;
    i32 count;
    if (hi == 0 || hi == 1) {
      count = hi == 0 ? lo + 3 : lo + 16 * m + 19;
      const u8 value = hi == 0 ? in[1] : in[2];
      in += hi == 0 ? 2 : 3;
      if (count > dstCapacity - out) return -1;
      output.Fill(out, value, count);
    } else {
      const i32 distance = lo + 16 * m + 3;
      count = hi == 2 ? in[2] + 16 : hi;
      in += hi == 2 ? 3 : 2;
      if (distance > out || count > dstCapacity - out) return -1;
      output.Copy(out, distance, count);
    }
    out += count;
  }
  return out;
}

}  // namespace

i32 UnpackBlock(const u8* src, i32 packedSize, u8* dst, i32 dstCapacity) {
  if (dst == nullptr && dstCapacity > 0) return -1;
  PlainOutput output{dst};
  return DecodeBlock(src, packedSize, dstCapacity, output);
}

i32 UnpackBlockWithKey(const u8* src, i32 packedSize, u8* dst, i32 dstCapacity, u8 key) {
  if (dst == nullptr && dstCapacity > 0) return -1;
  KeyedOutput output;
  output.dst = dst;
  output.key = key;
  return DecodeBlock(src, packedSize, dstCapacity, output);
}

i32 UnpackBlockKeyed(const u8* src, i32 packedSize, u8* dst, i32 dstCapacity) {
  return UnpackBlockWithKey(src, packedSize, dst, dstCapacity, PackedDefaultKey);
}

i32 PackBlock(const u8* src, i32 n, u8* dst) {
  if (n < 0) return 0;
  if (n <= PackedStoreLimit) {
    if (n > 0) std::memcpy(dst, src, static_cast<std::size_t>(n));
    return -n;
  }

  // Latest input position per 12-bit hash of three bytes; -1 is an empty entry.
  i32 table[PackedHashSize];
  std::fill(table, table + PackedHashSize, -1);

  // Each group holds at most 16 items of at most 3 bytes: a group started at or below
  // n - 48 always fits within the n bytes of dst.
  const i32 groupStartLimit = n - 48;
  i32 flagAt = 0;
  i32 out = 2;
  u32 flags = 0;
  i32 items = 0;
  i32 pos = 0;
  while (pos < n) {
    if (items == 16) {
      PutU16(dst + flagAt, flags);
      flagAt = out;
      out += 2;
      flags = 0;
      items = 1;
      if (out > groupStartLimit) {
        std::memcpy(dst, src, static_cast<std::size_t>(n));
        return -n;
      }
    } else {
      ++items;
    }

    const i32 remaining = n - pos;
    const u8 value = src[pos];
    const i32 runLimit = std::min(remaining, PackedRunMax);
    i32 run = 1;
    while (run < runLimit && src[pos + run] == value) ++run;
    if (run >= 3) {
      if (run <= 18) {
        dst[out++] = static_cast<u8>(run - 3);
      } else {
        dst[out++] = static_cast<u8>(16 + ((run - 19) & 15));
        dst[out++] = static_cast<u8>((run - 19) >> 4);
      }
      dst[out++] = value;
      flags = (flags << 1) | 1;
      pos += run;
      continue;
    }

    i32 length = 0;
    i32 distance = 0;
    if (remaining >= 3) {
      const u32 b0 = src[pos];
      const u32 b1 = src[pos + 1];
      const u32 b2 = src[pos + 2];
      const u32 hash = ((((b0 & 15) << 8) | b1) ^ ((b0 >> 4) | (b2 << 4))) & (PackedHashSize - 1);
      const i32 candidate = table[hash];
      table[hash] = pos;
      if (candidate >= 0 && pos - candidate <= PackedDistanceMax) {
        distance = pos - candidate;
        // A copy stops before its source reaches the current position, so it never
        // overlaps the bytes it writes.
        const i32 lengthLimit = std::min({PackedCopyMax, distance, remaining});
        while (length < lengthLimit && src[candidate + length] == src[pos + length]) ++length;
      }
    }
    if (length >= 3) {
      const i32 d = distance - 3;
      if (length <= 15) {
        dst[out++] = static_cast<u8>((length << 4) + (d & 15));
        dst[out++] = static_cast<u8>(d >> 4);
      } else {
        dst[out++] = static_cast<u8>(32 + (d & 15));
        dst[out++] = static_cast<u8>(d >> 4);
        dst[out++] = static_cast<u8>(length - 16);
      }
      flags = (flags << 1) | 1;
      pos += length;
    } else {
      dst[out++] = value;
      flags <<= 1;
      ++pos;
    }
  }
  PutU16(dst + flagAt, flags << (16 - items));
  return out;
}
