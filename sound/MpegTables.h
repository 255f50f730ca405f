// The constant tables of MPEG audio decoding: rates, bitrates, the Layer I and II scale
// factors and allocation tables, the Layer III scale-factor bands, Huffman code tables,
// power tables and windows, and the 512-tap synthesis window. Tables that follow from a
// formula are computed once at start-up (InitMpegTables runs from a static initialiser).
#pragma once

#include "core/Types.h"

// ---- Frame header tables ----

// Sample rates in Hz by version (0 low sampling rates, 1 MPEG-1) and rate index 0..2.
inline constexpr u32 MpegSampleRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};

// Bitrates in kbit/s by version, layer - 1 and bitrate index; 0 (free format) and 15 hold 0.
inline constexpr u16 MpegBitratesKbps[2][3][16] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}}};

// ---- Layers I and II ----

// Scale factors 2 x 2^(-i/3) for index 0..62; index 63 gives silence.
extern f32 ScaleFactorValues[64];

// One quantisation class of Layer II: the number of steps, the bits of one codeword, and
// whether three samples share one codeword (3, 5 and 9 steps).
struct QuantClass {
  u32 steps;
  u32 codeBits;
  u32 grouped;
};
inline constexpr u32 QuantClassCount = 17;
extern const QuantClass QuantClasses[QuantClassCount];

// The allocation table that a Layer II frame uses: the number of coded subbands, and per
// subband the allocation bit count and, per allocation value, the quantisation class
// (index into QuantClasses, or -1 for "no samples" at allocation 0).
struct Layer2AllocTable {
  u32 subbandLimit;
  u8 allocBits[32];
  i8 classOf[32][16];
};
// 0..3: ISO/IEC 11172-3 tables 3-B.2a to 3-B.2d; 4: the low-sampling-rate table of 13818-3.
extern Layer2AllocTable Layer2AllocTables[5];

// Requantisation of one Layer II class: value = code x mul + add, which equals the
// standard's (code x 2^(1-nb) - 1 + d) x c.
extern f32 Layer2ClassMul[QuantClassCount];
extern f32 Layer2ClassAdd[QuantClassCount];
// The standard's two requantisation constants of Table 3-B.4, computed from the class.
f64 Layer2ClassC(u32 classIndex);
f64 Layer2ClassD(u32 classIndex);
// The three requantised values of each grouped codeword: offsets into GroupedValues for the
// 3-, 5- and 9-step classes (32, 128 and 1024 codewords of three values each).
extern f32 GroupedValues[(32 + 128 + 1024) * 3];
extern const f32* GroupedValuesOf[QuantClassCount];

// ---- Layer III ----

// Scale-factor band boundaries by rate slot (0..2: 22.05, 24, 16 kHz; 3..5: 44.1, 48, 32 kHz).
extern const u16 LongBandStart[6][23];
extern const u16 ShortBandStart[6][14];
extern const u8 Pretab[22];
extern const u8 Slen1Table[16];
extern const u8 Slen2Table[16];
// Scale factors per partition at the low sampling rates: [row][block kind][partition];
// rows 0..2 the normal ranges of scalefac_compress, 3..5 those of the intensity-coded
// right channel; block kind 0 long, 1 short, 2 mixed.
extern const u8 ScaleFactorPartitions[6][3][4];

// Huffman decoding: a table is a tree of look-up levels. An entry is a leaf (bit 31 clear:
// bits 0-4 the bits consumed at this level, bits 8-15 the value, x << 4 | y for pairs) or a
// link (bit 31 set: bits 0-4 the bits indexing the next level, bits 8-30 its offset).
struct HuffmanTree {
  const u32* entries;
  u32 rootBits;
};
struct HuffmanTableInfo {
  u32 tree;     // index into HuffmanTrees, 0 for the tables that carry no bits (0, 4, 14)
  u32 linbits;  // extra bits that extend the value 15
};
// Tree 0 unused; 1..15 the pair tables 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 24;
// 16 and 17 the count1 tables A and B.
inline constexpr u32 HuffmanTreeCount = 18;
extern HuffmanTree HuffmanTrees[HuffmanTreeCount];
extern const HuffmanTableInfo HuffmanTables[32];
inline constexpr u32 Count1TreeA = 16;
inline constexpr u32 Count1TreeB = 17;

// One code of a source table, for checks: the codeword's bit count, its bits, and its value.
struct HuffmanCode {
  u32 length;
  u32 bits;
  u32 value;
};
// The codes of tree `tree` (1..17) as written in the program; returns their count (at most
// 256) and the side length of the value grid (2 to 16; 4 for the count1 tables, whose
// value is v << 3 | w << 2 | x << 1 | y).
u32 GetHuffmanCodes(u32 tree, HuffmanCode out[256], u32* side);

// |x|^(4/3) for every magnitude a stream can carry (0 .. 15 + 2^13 - 1).
inline constexpr u32 PowerTableSize = 8207;
extern f32 Power43[PowerTableSize];
// 2^(e/4) for e = -Pow2QuarterBias .. Pow2QuarterSize - Pow2QuarterBias - 1.
inline constexpr i32 Pow2QuarterBias = 512;
inline constexpr i32 Pow2QuarterSize = 640;
extern f32 Pow2Quarter[Pow2QuarterSize];

// Alias-reduction butterflies.
extern f32 AliasCs[8];
extern f32 AliasCa[8];
// IMDCT windows by block type (type 2 uses the first 12 values).
extern f32 ImdctWindows[4][36];
// Intensity stereo: MPEG-1 ratios for positions 0..6 (left, right); low rates by
// intensity_scale and position 0..31 (left, right).
extern f32 IntensityRatio[7][2];
extern f32 IntensityLsf[2][32][2];

// ---- Synthesis ----

// The 512 coefficients of the synthesis window, in the standard's order.
extern f32 SynthesisWindow[512];
// The window's first 257 coefficients as integers (D[i] x 65536); the rest follow by
// symmetry: D[512 - i] = -D[i], except D[512 - i] = D[i] for i a multiple of 64.
extern const i32 SynthesisWindowHalf[257];

// Builds every computed table; called once by a static initialiser, safe to call again.
void InitMpegTables();
