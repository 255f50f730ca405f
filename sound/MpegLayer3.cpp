#include "sound/MpegLayer3.h"

#include <cmath>
#include <cstring>

#include "core/Memory.h"
#include "sound/MpegBitstream.h"
#include "sound/MpegHeader.h"
#include "sound/MpegTables.h"
#include "sound/PolyphaseSynthesis.h"

namespace {
constexpr f32 InvSqrt2 = 0.70710678118654752f;

// ---- Transform constants ----

struct TransformConstants {
  f32 prescale18[18];  // 1 / (2 cos((2n + 1) pi / 72)): DCT-IV from DCT-II
  f32 split18[9];      // 1 / (2 cos((2n + 1) pi / 36)): DCT-II 18 from two of 9
  f32 dct9[9][4];      // cos((2n + 1) k pi / 18)
  f32 dct6[6][6];      // cos((2m + 1)(2k + 1) pi / 24): DCT-IV of 6
  TransformConstants() {
    const f64 pi = 3.14159265358979323846;
    for (int n = 0; n < 18; n++) prescale18[n] = f32(1.0 / (2.0 * std::cos((2 * n + 1) * pi / 72.0)));
    for (int n = 0; n < 9; n++) split18[n] = f32(1.0 / (2.0 * std::cos((2 * n + 1) * pi / 36.0)));
    for (int k = 0; k < 9; k++)
      for (int n = 0; n < 4; n++) dct9[k][n] = f32(std::cos((2 * n + 1) * k * pi / 18.0));
    for (int k = 0; k < 6; k++)
      for (int m = 0; m < 6; m++) dct6[k][m] = f32(std::cos((2 * m + 1) * (2 * k + 1) * pi / 24.0));
  }
};
const TransformConstants Tc;

// X[k] = sum over n < 9 of x[n] cos((2n + 1) k pi / 18), folding mirrored inputs.
inline void Dct9(const f32* x, f32* X) {
  f32 s0 = x[0] + x[8], s1 = x[1] + x[7], s2 = x[2] + x[6], s3 = x[3] + x[5];
  f32 d0 = x[0] - x[8], d1 = x[1] - x[7], d2 = x[2] - x[6], d3 = x[3] - x[5];
  f32 m = x[4];
  X[0] = s0 + s1 + s2 + s3 + m;
  for (int k = 2; k < 9; k += 2) {
    const f32* c = Tc.dct9[k];
    X[k] = s0 * c[0] + s1 * c[1] + s2 * c[2] + s3 * c[3] + ((k & 2) ? -m : m);
  }
  for (int k = 1; k < 9; k += 2) {
    const f32* c = Tc.dct9[k];
    X[k] = d0 * c[0] + d1 * c[1] + d2 * c[2] + d3 * c[3];
  }
}

// DCT-IV of 18 values: c[k] = sum over n of x[n] cos((2n + 1)(2k + 1) pi / 72).
inline void Dct4of18(const f32* x, f32* c) {
  f32 u[18];
  for (int n = 0; n < 18; n++) u[n] = x[n] * Tc.prescale18[n];
  f32 g[9], h[9], G[9], H[9];
  for (int n = 0; n < 9; n++) {
    g[n] = u[n] + u[17 - n];
    h[n] = (u[n] - u[17 - n]) * Tc.split18[n];
  }
  Dct9(g, G);
  Dct9(h, H);
  f32 e[19];
  for (int k = 0; k < 9; k++) {
    e[2 * k] = G[k];
    e[2 * k + 1] = H[k] + (k < 8 ? H[k + 1] : 0.0f);
  }
  e[18] = 0.0f;
  for (int k = 0; k < 18; k++) c[k] = e[k] + e[k + 1];
}
}  // namespace

void Imdct36(const f32* in, f32* out) {
  f32 c[18];
  Dct4of18(in, c);
  for (int i = 0; i < 9; i++) out[i] = c[i + 9];
  for (int i = 9; i < 27; i++) out[i] = -c[26 - i];
  for (int i = 27; i < 36; i++) out[i] = -c[i - 27];
}

void Imdct12(const f32* in, f32* out) {
  f32 c[6];
  for (int k = 0; k < 6; k++) {
    const f32* t = Tc.dct6[k];
    c[k] = in[0] * t[0] + in[1] * t[1] + in[2] * t[2] + in[3] * t[3] + in[4] * t[4] + in[5] * t[5];
  }
  for (int i = 0; i < 3; i++) out[i] = c[i + 3];
  for (int i = 3; i < 9; i++) out[i] = -c[8 - i];
  for (int i = 9; i < 12; i++) out[i] = -c[i - 9];
}

namespace {
// ---- Reservoir bit reading ----

inline u32 Peek32(const BitReservoir* r, i64 bit) {
  i64 index = (bit >> 3) - r->bufferStart;
  if (index < 0 || index > i64(sizeof(r->data)) - 8) return 0;
  u64 w;
  std::memcpy(&w, r->data + index, 8);
  w = __builtin_bswap64(w);
  return u32((w << (bit & 7)) >> 32);
}

inline u32 ReadBits(BitReservoir* r, u32 n) {
  if (n == 0) return 0;
  u32 v = Peek32(r, r->readBit) >> (32 - n);
  r->readBit += n;
  return v;
}

void PutMainData(BitReservoir* r, const u8* bytes, u32 count) {
  i64 used = r->received - r->bufferStart;
  if (used + count > ReservoirCapacity) {
    i64 keep = used < 512 ? used : 512;
    std::memmove(r->data, r->data + (used - keep), size_t(keep));
    r->bufferStart = r->received - keep;
    used = keep;
  }
  std::memcpy(r->data + used, bytes, count);
  // Reads past the data received give zeros.
  std::memset(r->data + used + count, 0, 8);
  r->received += count;
}

// ---- Side information ----

void ReadGranuleInfo(GranuleInfo* g, Bitstream* s, u32 version) {
  g->part2_3_length = GetBits(s, 12);
  g->big_values = GetBits(s, 9);
  if (g->big_values > 288) g->big_values = 288;
  g->global_gain = GetBits(s, 8);
  g->scalefac_compress = GetBits(s, version == 1 ? 4 : 9);
  g->window_switching_flag = GetBits(s, 1);
  if (g->window_switching_flag) {
    g->block_type = GetBits(s, 2);
    g->mixed_block_flag = GetBits(s, 1);
    g->table_select[0] = GetBits(s, 5);
    g->table_select[1] = GetBits(s, 5);
    g->table_select[2] = 0;
    for (u32 w = 0; w < 3; w++) g->subblock_gain[w] = GetBits(s, 3);
    g->region0_count = (g->block_type == 2 && !g->mixed_block_flag) ? 8 : 7;
    g->region1_count = 20 - g->region0_count;
  } else {
    g->block_type = 0;
    g->mixed_block_flag = 0;
    for (u32 r = 0; r < 3; r++) g->table_select[r] = GetBits(s, 5);
    g->region0_count = GetBits(s, 4);
    g->region1_count = GetBits(s, 3);
  }
  g->preflag = version == 1 ? GetBits(s, 1) : 0;
  g->scalefac_scale = GetBits(s, 1);
  g->count1table_select = GetBits(s, 1);
}

// Reads the side information; a granule of window switching with block type 0 (forbidden)
// ends the reading there and is silent, as are the granules after it.
void ReadSideInfo(Layer3SideInfo* si, Bitstream* s, u32 version, u32 channels, u32 granules) {
  std::memset(si, 0, sizeof(*si));
  if (version == 1) {
    si->main_data_begin = GetBits(s, 9);
    si->private_bits = GetBits(s, channels == 1 ? 5 : 3);
    for (u32 ch = 0; ch < channels; ch++)
      for (u32 b = 0; b < 4; b++) si->scfsi[ch][b] = GetBits(s, 1);
  } else {
    si->main_data_begin = GetBits(s, 8);
    si->private_bits = GetBits(s, channels == 1 ? 1 : 2);
  }
  bool stop = false;
  for (u32 gr = 0; gr < granules; gr++) {
    for (u32 ch = 0; ch < channels; ch++) {
      GranuleInfo* g = &si->granule[gr][ch];
      if (stop) {
        std::memset(g, 0, sizeof(*g));
        g->silent = 1;
        continue;
      }
      ReadGranuleInfo(g, s, version);
      if (g->window_switching_flag && g->block_type == 0) {
        g->silent = 1;
        stop = true;
      }
    }
  }
}

inline bool IsShort(const GranuleInfo* g) { return g->window_switching_flag && g->block_type == 2; }

// ---- Scale factors ----

void ReadScaleFactorsMpeg1(Layer3Decoder* d, u32 gr, u32 ch) {
  BitReservoir* r = d->reservoir;
  const GranuleInfo* g = &d->sideInfo->granule[gr][ch];
  ScaleFactors* sf = &d->scaleFactors[ch];
  u32 slen1 = Slen1Table[g->scalefac_compress & 15], slen2 = Slen2Table[g->scalefac_compress & 15];
  if (IsShort(g)) {
    u32 sfb = 0;
    if (g->mixed_block_flag) {
      for (u32 b = 0; b < 8; b++) sf->longBand[b] = u8(ReadBits(r, slen1));
      sfb = 3;
    }
    for (; sfb < 12; sfb++) {
      u32 bits = sfb < 6 ? slen1 : slen2;
      for (u32 w = 0; w < 3; w++) sf->shortBand[sfb][w] = u8(ReadBits(r, bits));
    }
    for (u32 w = 0; w < 3; w++) sf->shortBand[12][w] = 0;
    return;
  }
  static const u32 groupStart[5] = {0, 6, 11, 16, 21};
  for (u32 group = 0; group < 4; group++) {
    if (gr != 0 && d->sideInfo->scfsi[ch][group]) continue;  // shared with granule 0
    u32 bits = group < 2 ? slen1 : slen2;
    for (u32 b = groupStart[group]; b < groupStart[group + 1]; b++) sf->longBand[b] = u8(ReadBits(r, bits));
  }
  sf->longBand[21] = sf->longBand[22] = 0;
}

void ReadScaleFactorsLsf(Layer3Decoder* d, u32 ch) {
  BitReservoir* r = d->reservoir;
  GranuleInfo* g = &d->sideInfo->granule[0][ch];
  ScaleFactors* sf = &d->scaleFactors[ch];
  u32 sfc = g->scalefac_compress;
  u32 slen[4] = {0, 0, 0, 0};
  u32 row = 0;
  bool intensityRight = ch == 1 && (d->header->modeExtension & 1);
  if (!intensityRight) {
    if (sfc < 400) {
      slen[0] = (sfc >> 4) / 5;
      slen[1] = (sfc >> 4) % 5;
      slen[2] = (sfc & 15) >> 2;
      slen[3] = sfc & 3;
      row = 0;
    } else if (sfc < 500) {
      u32 v = sfc - 400;
      slen[0] = (v >> 2) / 5;
      slen[1] = (v >> 2) % 5;
      slen[2] = v & 3;
      row = 1;
    } else {
      u32 v = sfc - 500;
      slen[0] = v / 3;
      slen[1] = v % 3;
      row = 2;
      g->preflag = 1;
    }
  } else {
    d->intensityScale = sfc & 1;
    u32 isc = sfc >> 1;
    if (isc < 180) {
      slen[0] = isc / 36;
      slen[1] = (isc % 36) / 6;
      slen[2] = (isc % 36) % 6;
      row = 3;
    } else if (isc < 244) {
      u32 v = isc - 180;
      slen[0] = (v & 63) >> 4;
      slen[1] = (v & 15) >> 2;
      slen[2] = v & 3;
      row = 4;
    } else {
      u32 v = isc - 244;
      slen[0] = v / 3;
      slen[1] = v % 3;
      row = 5;
    }
  }
  u32 kind = IsShort(g) ? (g->mixed_block_flag ? 2 : 1) : 0;
  u8 values[45];
  // The largest value of each scale factor's length: in the right channel of intensity
  // stereo it marks a band that is not intensity coded.
  u8 largest[45];
  u32 n = 0;
  for (u32 p = 0; p < 4; p++) {
    u32 count = ScaleFactorPartitions[row][kind][p];
    for (u32 k = 0; k < count && n < 45; k++, n++) {
      values[n] = u8(ReadBits(r, slen[p]));
      largest[n] = u8((1u << slen[p]) - 1);
    }
  }
  for (; n < 45; n++) values[n] = largest[n] = 0;
  n = 0;
  std::memset(sf, 0, sizeof(*sf));
  ScaleFactors* illegal = &d->intensityIllegal;
  std::memset(illegal, 0, sizeof(*illegal));
  if (kind == 0) {
    for (u32 b = 0; b < 21; b++, n++) {
      sf->longBand[b] = values[n];
      illegal->longBand[b] = largest[n];
    }
    illegal->longBand[21] = illegal->longBand[20];
  } else {
    u32 first = 0;
    if (kind == 2) {
      for (u32 b = 0; b < 6; b++, n++) {
        sf->longBand[b] = values[n];
        illegal->longBand[b] = largest[n];
      }
      first = 3;
    }
    for (u32 b = first; b < 12; b++)
      for (u32 w = 0; w < 3; w++, n++) {
        sf->shortBand[b][w] = values[n];
        illegal->shortBand[b][w] = largest[n];
      }
    for (u32 w = 0; w < 3; w++) illegal->shortBand[12][w] = illegal->shortBand[11][w];
  }
}

// ---- Huffman decoding ----

inline u32 DecodeValue(const HuffmanTree& tree, const BitReservoir* r, i64* bit) {
  u32 w = Peek32(r, *bit);
  u32 levelBits = tree.rootBits;
  const u32* level = tree.entries;
  u32 e = level[w >> (32 - levelBits)];
  i64 used = 0;
  while (e & 0x80000000u) {
    w <<= levelBits;
    used += levelBits;
    levelBits = e & 31;
    level = tree.entries + ((e >> 8) & 0x7FFFFFu);
    e = level[w >> (32 - levelBits)];
  }
  *bit += used + (e & 31);
  return (e >> 8) & 0xFF;
}

// Decodes one channel's big values and count1 quadruples into quantised[]; values past
// nonzero[ch] are never read, so they are not cleared.
void DecodeHuffman(Layer3Decoder* d, const GranuleInfo* g, u32 ch, i64 part2Start) {
  BitReservoir* r = d->reservoir;
  i32* is = d->quantised;
  const u16* longBands = LongBandStart[d->rateIndex];
  i64 end = part2Start + g->part2_3_length;
  u32 bigEnd = g->big_values * 2;
  u32 region1, region2;
  if (IsShort(g)) {
    region1 = 36;
    region2 = 576;
  } else if (g->window_switching_flag) {
    region1 = longBands[8];
    region2 = 576;
  } else {
    u32 b1 = g->region0_count + 1, b2 = g->region0_count + g->region1_count + 2;
    region1 = longBands[b1 > 22 ? 22 : b1];
    region2 = longBands[b2 > 22 ? 22 : b2];
  }
  if (region1 > bigEnd) region1 = bigEnd;
  if (region2 > bigEnd) region2 = bigEnd;
  if (region2 < region1) region2 = region1;
  const u32 bounds[4] = {0, region1, region2, bigEnd};
  u32 i = 0;
  for (u32 region = 0; region < 3; region++) {
    const HuffmanTableInfo& info = HuffmanTables[g->table_select[region] & 31];
    u32 stop = bounds[region + 1];
    if (info.tree == 0) {
      for (; i < stop; i++) is[i] = 0;
      continue;
    }
    const HuffmanTree& tree = HuffmanTrees[info.tree];
    const u32 linbits = info.linbits;
    i64 bit = r->readBit;
    for (; i < stop; i += 2) {
      u32 v = DecodeValue(tree, r, &bit);
      i32 x = i32(v >> 4), y = i32(v & 15);
      if (x != 0) {
        u32 peek = Peek32(r, bit);
        if (linbits != 0 && x == 15) {
          x += i32(peek >> (32 - linbits));
          bit += linbits;
          peek = Peek32(r, bit);
        }
        bit += 1;
        if (peek & 0x80000000u) x = -x;
      }
      if (y != 0) {
        u32 peek = Peek32(r, bit);
        if (linbits != 0 && y == 15) {
          y += i32(peek >> (32 - linbits));
          bit += linbits;
          peek = Peek32(r, bit);
        }
        bit += 1;
        if (peek & 0x80000000u) y = -y;
      }
      is[i] = x;
      is[i + 1] = y;
    }
    r->readBit = bit;
  }
  const HuffmanTree& quad = HuffmanTrees[g->count1table_select ? Count1TreeB : Count1TreeA];
  i64 bit = r->readBit;
  while (i + 4 <= 576 && bit < end) {
    i64 before = bit;
    u32 v = DecodeValue(quad, r, &bit);
    u32 peek = Peek32(r, bit);
    i32 q[4];
    for (u32 k = 0; k < 4; k++) {
      q[k] = i32((v >> (3 - k)) & 1);
      if (q[k] != 0) {
        if (peek & 0x80000000u) q[k] = -1;
        peek <<= 1;
        bit++;
      }
    }
    if (bit > end) {
      // The last quadruple runs past the end: it belongs to nothing.
      bit = before;
      break;
    }
    is[i] = q[0];
    is[i + 1] = q[1];
    is[i + 2] = q[2];
    is[i + 3] = q[3];
    i += 4;
  }
  r->readBit = bit;
  d->nonzero[ch] = i;
  r->readBit = end;
}

// ---- Dequantisation ----

inline f32 GainOf(i32 exponent) {
  i32 index = exponent + Pow2QuarterBias;
  if (index < 0) return 0.0f;
  if (index >= Pow2QuarterSize) index = Pow2QuarterSize - 1;
  return Pow2Quarter[index];
}

// xr = sign(is) x |is|^(4/3) x gain, without branches (Power43[0] is 0).
inline void DequantiseLines(const i32* is, f32* xr, u32 from, u32 to, f32 gain) {
  for (u32 i = from; i < to; i++) {
    i32 v = is[i];
    u32 m = u32(v < 0 ? -v : v);
    m = m < PowerTableSize ? m : PowerTableSize - 1;
    f32 a = Power43[m] * gain;
    u32 bits;
    std::memcpy(&bits, &a, 4);
    bits |= u32(v) & 0x80000000u;
    std::memcpy(&xr[i], &bits, 4);
  }
}

void Dequantise(Layer3Decoder* d, const GranuleInfo* g, u32 ch) {
  const i32* is = d->quantised;
  f32* xr = d->ro[ch];
  const ScaleFactors* sf = &d->scaleFactors[ch];
  const u16* longBands = LongBandStart[d->rateIndex];
  const u16* shortBands = ShortBandStart[d->rateIndex];
  u32 limit = d->nonzero[ch];
  i32 base = i32(g->global_gain) - 210;
  u32 shift = g->scalefac_scale;
  if (g->silent) limit = 0;
  std::memset(xr + limit, 0, (576 - limit) * sizeof(f32));
  if (limit == 0) return;
  if (!IsShort(g)) {
    for (u32 b = 0; b < 22; b++) {
      u32 from = longBands[b], to = longBands[b + 1];
      if (from >= limit) break;
      if (to > limit) to = limit;
      u32 k = (u32(sf->longBand[b]) + (g->preflag ? Pretab[b] : 0)) << shift;
      DequantiseLines(is, xr, from, to, GainOf(base - 2 * i32(k)));
    }
    return;
  }
  u32 firstShort = 0;
  if (g->mixed_block_flag) {
    // The lowest two subbands (36 lines) are long bands: 0-7 at MPEG-1 rates, 0-5 at the
    // low rates.
    for (u32 b = 0; longBands[b] < 36; b++) {
      u32 from = longBands[b], to = longBands[b + 1] < 36 ? longBands[b + 1] : 36;
      if (from >= limit) break;
      if (to > limit) to = limit;
      u32 k = (u32(sf->longBand[b]) + (g->preflag ? Pretab[b] : 0)) << shift;
      DequantiseLines(is, xr, from, to, GainOf(base - 2 * i32(k)));
    }
    firstShort = 3;
  }
  for (u32 b = firstShort; b < 13; b++) {
    u32 width = shortBands[b + 1] - shortBands[b];
    for (u32 w = 0; w < 3; w++) {
      u32 from = 3 * shortBands[b] + w * width, to = from + width;
      if (from >= limit) return;
      if (to > limit) to = limit;
      u32 k = u32(sf->shortBand[b][w]) << shift;
      DequantiseLines(is, xr, from, to, GainOf(base - 8 * i32(g->subblock_gain[w]) - 2 * i32(k)));
    }
  }
}

// ---- Stereo ----

inline void MidSide(f32* l, f32* r, u32 from, u32 to) {
  for (u32 i = from; i < to; i++) {
    f32 m = l[i], s = r[i];
    l[i] = (m + s) * InvSqrt2;
    r[i] = (m - s) * InvSqrt2;
  }
}

// Bands from the right channel's last non-zero value up are intensity coded: the left
// channel carries the signal, the scale factors of the right channel its position.
struct StereoContext {
  f32* l;
  f32* r;
  bool ms;
  bool lsf;
  u32 intensityScale;
};

// At MPEG-1 rates positions from 7 up mark a band without intensity coding; at the low
// rates the largest value of the band's scale-factor length does. Such a band is
// middle/side or plain stereo.
inline void StereoBand(const StereoContext& c, u32 from, u32 to, bool intensity, u32 position, u32 illegal) {
  bool legal = c.lsf ? position != illegal : position < 7;
  if (intensity && legal) {
    f32 kl, kr;
    if (c.lsf) {
      kl = IntensityLsf[c.intensityScale][position & 31][0];
      kr = IntensityLsf[c.intensityScale][position & 31][1];
    } else {
      kl = IntensityRatio[position][0];
      kr = IntensityRatio[position][1];
    }
    for (u32 i = from; i < to; i++) {
      f32 v = c.l[i];
      c.l[i] = v * kl;
      c.r[i] = v * kr;
    }
  } else if (c.ms) {
    MidSide(c.l, c.r, from, to);
  }
}

// The top band (long band 21, short band 12) has no scale factor of its own and takes the
// position of the band below. At the low rates it does so only when the band below is
// intensity coded too: an intensity region that begins at the top band has position 0,
// equal levels in both channels, which is never the "not coded" value.
inline void TopBandPosition(const StereoContext& c, bool top, bool belowCoded, u32 position, u32 illegal,
                            u32* outPosition, u32* outIllegal) {
  constexpr u32 NeverIllegal = 32;  // above every low-rate position (at most 31)
  if (top && c.lsf && !belowCoded) {
    *outPosition = 0;
    *outIllegal = NeverIllegal;
    return;
  }
  *outPosition = position;
  *outIllegal = illegal;
}

bool AnyNonZero(const f32* x, u32 from, u32 to) {
  for (u32 i = from; i < to; i++)
    if (x[i] != 0.0f) return true;
  return false;
}

void ProcessStereo(Layer3Decoder* d, u32 gr) {
  const FrameHeader* h = d->header;
  if (d->channels != 2 || h->mode != 1) return;
  bool ms = (h->modeExtension & 2) != 0, intensity = (h->modeExtension & 1) != 0;
  u32 top = d->nonzero[0] > d->nonzero[1] ? d->nonzero[0] : d->nonzero[1];
  if (!intensity) {
    if (ms) MidSide(d->ro[0], d->ro[1], 0, top);
    d->nonzero[0] = d->nonzero[1] = top;
    return;
  }
  const GranuleInfo* g = &d->sideInfo->granule[gr][1];
  const ScaleFactors* sf = &d->scaleFactors[1];
  StereoContext c{d->ro[0], d->ro[1], ms, h->version == 0, d->intensityScale};
  const u16* longBands = LongBandStart[d->rateIndex];
  const u16* shortBands = ShortBandStart[d->rateIndex];
  // The intensity-coded bands reach to the top of the spectrum.
  bool mixed = IsShort(g) && g->mixed_block_flag;
  if (!IsShort(g) || mixed) {
    // Long bands (all of them, or the long part of a mixed block).
    u32 longEnd = mixed ? 36 : 576;
    i32 last = -1;
    for (u32 i = longEnd; i-- > 0;)
      if (c.r[i] != 0.0f) {
        last = i32(i);
        break;
      }
    bool shortPartZero = true;
    if (mixed) shortPartZero = !AnyNonZero(c.r, 36, 576);
    bool belowCoded = false;
    for (u32 b = 0; b < 22 && longBands[b] < longEnd; b++) {
      u32 from = longBands[b], to = longBands[b + 1] < longEnd ? longBands[b + 1] : longEnd;
      bool coded = shortPartZero && i32(from) > last;
      u32 pb = b < 21 ? b : 20;
      u32 position, illegal;
      TopBandPosition(c, b == 21, belowCoded, sf->longBand[pb], d->intensityIllegal.longBand[pb], &position, &illegal);
      StereoBand(c, from, to, coded, position, illegal);
      belowCoded = coded;
    }
    if (!mixed) {
      d->nonzero[0] = d->nonzero[1] = 576;
      return;
    }
  }
  // Short bands, window by window.
  u32 firstShort = mixed ? 3 : 0;
  for (u32 w = 0; w < 3; w++) {
    i32 lastBand = i32(firstShort) - 1;
    for (u32 b = firstShort; b < 13; b++) {
      u32 width = shortBands[b + 1] - shortBands[b];
      u32 from = 3 * shortBands[b] + w * width;
      if (AnyNonZero(c.r, from, from + width)) lastBand = i32(b);
    }
    for (u32 b = firstShort; b < 13; b++) {
      u32 width = shortBands[b + 1] - shortBands[b];
      u32 from = 3 * shortBands[b] + w * width;
      u32 pb = b < 12 ? b : 11;
      u32 position, illegal;
      TopBandPosition(c, b == 12, i32(b) - 1 > lastBand, sf->shortBand[pb][w], d->intensityIllegal.shortBand[pb][w],
                      &position, &illegal);
      StereoBand(c, from, from + width, i32(b) > lastBand, position, illegal);
    }
  }
  d->nonzero[0] = d->nonzero[1] = 576;
}

// ---- Reorder, alias reduction, hybrid filter bank ----

void Reorder(Layer3Decoder* d, const GranuleInfo* g, u32 ch) {
  f32* xr = d->ro[ch];
  const u16* shortBands = ShortBandStart[d->rateIndex];
  u32 first = g->mixed_block_flag ? 3 : 0;
  u32 limit = d->nonzero[ch];
  f32 tmp[576];
  u32 start = 3 * shortBands[first];
  u32 stopBand = first;
  for (u32 b = first; b < 13; b++) {
    if (3u * shortBands[b] >= limit) break;
    stopBand = b + 1;
  }
  u32 end = 3 * shortBands[stopBand];
  if (end <= start) return;
  std::memcpy(tmp + start, xr + start, (end - start) * sizeof(f32));
  for (u32 b = first; b < stopBand; b++) {
    u32 width = shortBands[b + 1] - shortBands[b];
    u32 base = 3 * shortBands[b];
    for (u32 w = 0; w < 3; w++)
      for (u32 f = 0; f < width; f++) xr[base + 3 * f + w] = tmp[base + w * width + f];
  }
  d->nonzero[ch] = end;
}

void ReduceAliases(Layer3Decoder* d, const GranuleInfo* g, u32 ch) {
  f32* xr = d->ro[ch];
  u32 limit = d->nonzero[ch];
  u32 lastBoundary = 31;
  if (IsShort(g)) {
    if (!g->mixed_block_flag) return;
    lastBoundary = 1;
  }
  u32 reach = 0;
  for (u32 sb = 1; sb <= lastBoundary; sb++) {
    if (18 * sb - 8 >= limit) break;
    f32* up = xr + 18 * sb - 1;
    f32* down = xr + 18 * sb;
    for (u32 i = 0; i < 8; i++) {
      f32 bu = up[-i32(i)], bd = down[i];
      up[-i32(i)] = bu * AliasCs[i] - bd * AliasCa[i];
      down[i] = bd * AliasCs[i] + bu * AliasCa[i];
    }
    reach = 18 * sb + 8;
  }
  if (reach > limit) d->nonzero[ch] = reach > 576 ? 576 : reach;
}

void Hybrid(Layer3Decoder* d, const GranuleInfo* g, u32 ch) {
  const f32* xr = d->ro[ch];
  f32* overlap = d->overlap[ch];
  u32 limit = d->nonzero[ch];
  u32 activeBands = (limit + 17) / 18;
  bool shortBlock = IsShort(g);
  for (u32 sb = 0; sb < 32; sb++) {
    f32* ov = overlap + 18 * sb;
    if (sb >= activeBands) {
      for (u32 t = 0; t < 18; t++) {
        d->out[t][sb] = ov[t];
        ov[t] = 0.0f;
      }
      continue;
    }
    const f32* in = xr + 18 * sb;
    bool silent = true;
    for (u32 k = 0; k < 18; k++) silent = silent && in[k] == 0.0f;
    if (silent) {
      // No new spectrum in this subband: the overlap alone comes out.
      for (u32 t = 0; t < 18; t++) {
        d->out[t][sb] = ov[t];
        ov[t] = 0.0f;
      }
      continue;
    }
    f32 z[36];
    bool mixedLow = g->window_switching_flag && g->mixed_block_flag && sb < 2;
    if (!shortBlock || mixedLow) {
      // The two lowest subbands of a mixed block use the normal window.
      u32 type = mixedLow ? 0 : g->block_type;
      f32 y[36];
      Imdct36(in, y);
      const f32* win = ImdctWindows[type];
      for (u32 i = 0; i < 36; i++) z[i] = y[i] * win[i];
    } else {
      for (u32 i = 0; i < 36; i++) z[i] = 0.0f;
      const f32* win = ImdctWindows[2];
      for (u32 w = 0; w < 3; w++) {
        f32 x[6], y[12];
        for (u32 m = 0; m < 6; m++) x[m] = in[3 * m + w];
        Imdct12(x, y);
        for (u32 i = 0; i < 12; i++) z[6 + 6 * w + i] += y[i] * win[i];
      }
    }
    for (u32 t = 0; t < 18; t++) {
      d->out[t][sb] = z[t] + ov[t];
      ov[t] = z[t + 18];
    }
  }
  // Frequency inversion: odd time slots of odd subbands change sign.
  for (u32 t = 1; t < 18; t += 2)
    for (u32 sb = 1; sb < 32; sb += 2) d->out[t][sb] = -d->out[t][sb];
}
}  // namespace

i32 InitLayer3Decoder(Layer3Decoder* decoder, Bitstream* stream, FrameHeader* header, PolyphaseSynthesis* filter0,
                      PolyphaseSynthesis* filter1, SampleBuffer* buffer, u32 channelSelection) {
  std::memset(decoder, 0, sizeof(*decoder));
  decoder->stream = stream;
  decoder->header = header;
  decoder->filter[0] = filter0;
  decoder->filter[1] = filter1;
  decoder->buffer = buffer;
  decoder->channelSelection = channelSelection;
  decoder->channels = header->mode == 3 ? 1 : 2;
  decoder->granules = header->version == 1 ? 2 : 1;
  decoder->rateIndex = header->sampleRateIndex + (header->version == 1 ? 3 : 0);
  if (decoder->rateIndex > 5) decoder->rateIndex = 5;
  decoder->firstChannel = 0;
  decoder->lastChannel = (decoder->channels == 2 && channelSelection == 0 && filter1 != nullptr) ? 1 : 0;
  decoder->nonzero[0] = decoder->nonzero[1] = 576;
  decoder->reservoir = static_cast<BitReservoir*>(MemAlloc(sizeof(BitReservoir)));
  decoder->sideInfo = static_cast<Layer3SideInfo*>(MemAlloc(sizeof(Layer3SideInfo)));
  if (decoder->reservoir == nullptr || decoder->sideInfo == nullptr) {
    FreeLayer3Decoder(decoder);
    return 0;
  }
  std::memset(decoder->reservoir, 0, sizeof(BitReservoir));
  std::memset(decoder->sideInfo, 0, sizeof(Layer3SideInfo));
  return Layer3Decoded;
}

void FreeLayer3Decoder(Layer3Decoder* decoder) {
  MemFree(decoder->reservoir);
  MemFree(decoder->sideInfo);
  decoder->reservoir = nullptr;
  decoder->sideInfo = nullptr;
}

i32 DecodeLayer3Frame(Layer3Decoder* d) {
  FrameHeader* h = d->header;
  Bitstream* s = d->stream;
  BitReservoir* r = d->reservoir;
  Layer3SideInfo* si = d->sideInfo;
  ReadSideInfo(si, s, h->version, d->channels, d->granules);

  // This frame's main data follows the side information in the body.
  u32 sideBytes = h->version == 1 ? (d->channels == 1 ? 17 : 32) : (d->channels == 1 ? 9 : 17);
  u32 offset = (h->protectionBit == 0 ? 2 : 0) + sideBytes;
  u32 available = s->frameSize > offset ? s->frameSize - offset : 0;
  u32 count = h->mainDataSlots < available ? h->mainDataSlots : available;
  const i64 frameStart = r->received;
  // Bytes that came before skipped damage belong to other frames: nothing may point there.
  if (h->resynced) r->continuousFrom = frameStart;
  PutMainData(r, s->frame + offset, count);
  const i64 mainStart = frameStart - i64(si->main_data_begin);
  const i64 oldest = r->bufferStart > r->continuousFrom ? r->bufferStart : r->continuousFrom;
  if (mainStart < oldest) return Layer3NoMainData;
  // Every granule's data lies between its start and the end of this frame's main data; a
  // frame whose lengths run past it was damaged.
  i64 bits = 0;
  for (u32 gr = 0; gr < d->granules; gr++)
    for (u32 ch = 0; ch < d->channels; ch++) bits += si->granule[gr][ch].part2_3_length;
  if (mainStart * 8 + bits > r->received * 8) return Layer3Damaged;
  r->readBit = mainStart * 8;

  for (u32 gr = 0; gr < d->granules; gr++) {
    for (u32 ch = 0; ch < d->channels; ch++) {
      GranuleInfo* g = &si->granule[gr][ch];
      i64 part2Start = r->readBit;
      d->part2Start = u32(part2Start);
      if (h->version == 1) ReadScaleFactorsMpeg1(d, gr, ch);
      else ReadScaleFactorsLsf(d, ch);
      DecodeHuffman(d, g, ch, part2Start);
      r->readBit = part2Start + g->part2_3_length;
      Dequantise(d, g, ch);
      if (g->silent) d->nonzero[ch] = 0;
    }
    ProcessStereo(d, gr);
    for (u32 ch = d->firstChannel; ch <= d->lastChannel; ch++) {
      const GranuleInfo* g = &si->granule[gr][ch];
      if (IsShort(g)) Reorder(d, g, ch);
      ReduceAliases(d, g, ch);
      Hybrid(d, g, ch);
      for (u32 t = 0; t < 18; t++) SynthesizeSlot(d->filter[ch], d->out[t], d->buffer);
    }
  }
  return Layer3Decoded;
}
