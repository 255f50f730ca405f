// The standard's tables as the program writes them: every Huffman code table is a complete
// prefix code (Kraft equality) whose look-up tree decodes each codeword back to its value,
// the synthesis window keeps its symmetries and known values, and the Layer II classes and
// allocation tables have the standard's constants and sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "sound/MpegTables.h"

namespace {
// Walks a look-up tree with the codeword's bits followed by zeros; returns the value and
// the bits consumed.
u32 DecodeWithTree(const HuffmanTree& tree, u32 bits, u32 length, u32* consumed) {
  u32 w = length == 0 ? 0 : bits << (32 - length);
  u32 levelBits = tree.rootBits, used = 0;
  const u32* level = tree.entries;
  u32 e = level[w >> (32 - levelBits)];
  while (e & 0x80000000u) {
    w <<= levelBits;
    used += levelBits;
    levelBits = e & 31;
    level = tree.entries + ((e >> 8) & 0x7FFFFFu);
    e = level[w >> (32 - levelBits)];
  }
  *consumed = used + (e & 31);
  return (e >> 8) & 0xFF;
}
}  // namespace

TEST(MpegTables, HuffmanTablesAreCompletePrefixCodesAndDecodeBack) {
  InitMpegTables();
  // Code counts: pair tables 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 24; count1 A, B.
  const u32 sides[18] = {0, 2, 3, 3, 4, 4, 6, 6, 6, 8, 8, 8, 16, 16, 16, 16, 4, 4};
  for (u32 tree = 1; tree < HuffmanTreeCount; tree++) {
    SCOPED_TRACE(tree);
    HuffmanCode codes[256];
    u32 side = 0;
    u32 n = GetHuffmanCodes(tree, codes, &side);
    EXPECT_EQ(side, sides[tree]);
    EXPECT_EQ(n, tree >= Count1TreeA ? 16u : side * side);
    // Kraft: the sum of 2^-length is exactly 1 (in units of 2^-19, the longest code).
    u64 kraft = 0;
    std::set<u32> values;
    for (u32 i = 0; i < n; i++) {
      ASSERT_GE(codes[i].length, 1u);
      ASSERT_LE(codes[i].length, 19u);
      kraft += u64(1) << (19 - codes[i].length);
      values.insert(codes[i].value);
      u32 consumed = 0;
      EXPECT_EQ(DecodeWithTree(HuffmanTrees[tree], codes[i].bits, codes[i].length, &consumed), codes[i].value);
      EXPECT_EQ(consumed, codes[i].length);
    }
    EXPECT_EQ(kraft, u64(1) << 19);
    EXPECT_EQ(values.size(), n);  // every grid cell exactly once
    for (u32 i = 0; i < n; i++)
      for (u32 j = 0; j < n; j++) {
        if (i == j || codes[i].length > codes[j].length) continue;
        EXPECT_NE(codes[j].bits >> (codes[j].length - codes[i].length), codes[i].bits) << i << " prefixes " << j;
      }
  }
  // Spot checks against the printed tables: table 1 (0,0) "1", table 13 (15,15) "1" of 16
  // bits... and table 24's (0,0) "1111".
  HuffmanCode codes[256];
  u32 side = 0;
  GetHuffmanCodes(1, codes, &side);
  EXPECT_EQ(codes[0].length, 1u);
  EXPECT_EQ(codes[3].bits, 0u);
  EXPECT_EQ(codes[3].length, 3u);
  GetHuffmanCodes(15, codes, &side);
  EXPECT_EQ(codes[0].bits, 0xFu);
  EXPECT_EQ(codes[0].length, 4u);
}

TEST(MpegTables, HuffmanTableSelectionMatchesTheStandard) {
  const u32 linbits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
  for (u32 t = 0; t < 32; t++) {
    EXPECT_EQ(HuffmanTables[t].linbits, linbits[t]) << t;
    bool empty = t == 0 || t == 4 || t == 14;
    EXPECT_EQ(HuffmanTables[t].tree == 0, empty) << t;
  }
  for (u32 t = 17; t < 24; t++) EXPECT_EQ(HuffmanTables[t].tree, HuffmanTables[16].tree);
  for (u32 t = 25; t < 32; t++) EXPECT_EQ(HuffmanTables[t].tree, HuffmanTables[24].tree);
}

TEST(MpegTables, SynthesisWindowHasItsSymmetriesAndKnownValues) {
  InitMpegTables();
  EXPECT_EQ(SynthesisWindow[0], 0.0f);
  EXPECT_NEAR(SynthesisWindow[256], 1.144989014, 5e-10);
  EXPECT_NEAR(SynthesisWindow[1], -0.000015259, 5e-10);
  EXPECT_NEAR(SynthesisWindow[64], 0.003250122, 5e-10);
  EXPECT_NEAR(SynthesisWindow[104], -0.015121460, 5e-10);
  EXPECT_NEAR(SynthesisWindow[300], 0.246505737, 5e-10);
  EXPECT_NEAR(SynthesisWindow[511], 0.000015259, 5e-10);
  for (u32 i = 1; i < 512; i++) {
    f32 mirrored = SynthesisWindow[512 - i];
    EXPECT_EQ(mirrored, (i % 64 == 0) ? SynthesisWindow[i] : -SynthesisWindow[i]) << i;
    // Every coefficient is a multiple of 2^-16.
    f64 scaled = f64(SynthesisWindow[i]) * 65536.0;
    EXPECT_EQ(scaled, std::round(scaled)) << i;
  }
}

TEST(MpegTables, LayerTwoClassesAndAllocationTables) {
  InitMpegTables();
  // C and D of ISO/IEC 11172-3 Table 3-B.4 for some classes (steps: C, D).
  struct Row {
    u32 steps;
    f64 c, d;
  } rows[] = {{3, 1.33333333333, 0.5},    {5, 1.6, 0.5},          {7, 1.14285714286, 0.25},
              {9, 1.77777777777, 0.5},    {15, 1.06666666666, 0.125}, {31, 1.03225806452, 0.0625},
              {63, 1.01587301587, 0.03125}, {65535, 1.00001525902, 0.00003051758}};
  for (const Row& r : rows) {
    u32 c = 0;
    while (QuantClasses[c].steps != r.steps) c++;
    EXPECT_NEAR(Layer2ClassC(c), r.c, 1e-10) << r.steps;
    EXPECT_NEAR(Layer2ClassD(c), r.d, 1e-10) << r.steps;
    // The requantised levels are symmetric: code 0 and code steps-1 give -v and +v.
    f64 low, high;
    if (QuantClasses[c].grouped) {
      low = GroupedValuesOf[c][0];
      u32 top = r.steps - 1;
      high = GroupedValuesOf[c][(top + top * r.steps + top * r.steps * r.steps) * 3 + 2];
    } else {
      low = Layer2ClassAdd[c];
      high = f64(r.steps - 1) * Layer2ClassMul[c] + Layer2ClassAdd[c];
    }
    EXPECT_NEAR(low, -f64(r.steps - 1) / r.steps, 1e-6) << r.steps;
    EXPECT_NEAR(high, f64(r.steps - 1) / r.steps, 1e-6) << r.steps;
  }
  const u32 limits[5] = {27, 30, 8, 12, 30};
  const u32 allocationBits[5] = {88, 94, 26, 38, 75};  // sum of nbal over the subbands
  for (u32 t = 0; t < 5; t++) {
    EXPECT_EQ(Layer2AllocTables[t].subbandLimit, limits[t]);
    u32 sum = 0;
    for (u32 sb = 0; sb < 32; sb++) {
      sum += Layer2AllocTables[t].allocBits[sb];
      for (u32 a = 1; a < (1u << Layer2AllocTables[t].allocBits[sb]); a++) EXPECT_GE(Layer2AllocTables[t].classOf[sb][a], 0);
    }
    EXPECT_EQ(sum, allocationBits[t]) << t;
  }
  // Low sampling rates: 16383 steps is the finest class of subbands 0-3; 9 of 11 and up.
  EXPECT_EQ(QuantClasses[Layer2AllocTables[4].classOf[0][15]].steps, 16383u);
  EXPECT_EQ(QuantClasses[Layer2AllocTables[4].classOf[11][3]].steps, 9u);
  EXPECT_EQ(QuantClasses[Layer2AllocTables[0].classOf[0][15]].steps, 65535u);
}

TEST(MpegTables, ScaleFactorsPowersAndBands) {
  InitMpegTables();
  EXPECT_NEAR(ScaleFactorValues[0], 2.0, 1e-7);
  EXPECT_NEAR(ScaleFactorValues[1], 1.58740105196820, 1e-6);
  EXPECT_NEAR(ScaleFactorValues[62], 0.00000120155435, 1e-12);
  EXPECT_EQ(ScaleFactorValues[63], 0.0f);
  EXPECT_NEAR(Power43[8206], std::pow(8206.0, 4.0 / 3.0), 1.0);
  EXPECT_EQ(Power43[1], 1.0f);
  for (u32 r = 0; r < 6; r++) {
    EXPECT_EQ(LongBandStart[r][22], 576);
    EXPECT_EQ(ShortBandStart[r][13], 192);
    for (u32 b = 0; b < 22; b++) EXPECT_LT(LongBandStart[r][b], LongBandStart[r][b + 1]);
    for (u32 b = 0; b < 13; b++) EXPECT_LT(ShortBandStart[r][b], ShortBandStart[r][b + 1]);
  }
  // The partitions of the low sampling rates hold 21 long, 36 short and 33 mixed scale
  // factors (mixed: six long bands, then short bands 3 to 11).
  for (u32 row = 0; row < 6; row++) {
    u32 total[3] = {0, 0, 0};
    for (u32 kind = 0; kind < 3; kind++)
      for (u32 p = 0; p < 4; p++) total[kind] += ScaleFactorPartitions[row][kind][p];
    EXPECT_EQ(total[0], 21u) << row;
    EXPECT_EQ(total[1], 36u) << row;
    EXPECT_EQ(total[2], 33u) << row;
  }
}
