// Layer III decoding (MPEG-1 and the low sampling rates of MPEG-2): side information, the
// bit reservoir of main data, scale factors, Huffman decoding, dequantisation, middle/side
// and intensity stereo, reordering, alias reduction, the hybrid filter bank (IMDCT with
// overlap-add and frequency inversion), feeding the polyphase synthesis filters.
#pragma once

#include "core/Types.h"

struct Bitstream;
struct FrameHeader;
struct PolyphaseSynthesis;
struct SampleBuffer;

struct GranuleInfo {
  u32 part2_3_length;
  u32 big_values;
  u32 global_gain;
  u32 scalefac_compress;
  u32 window_switching_flag;
  u32 block_type;
  u32 mixed_block_flag;
  u32 table_select[3];
  u32 subblock_gain[3];
  u32 region0_count;
  u32 region1_count;
  u32 preflag;
  u32 scalefac_scale;
  u32 count1table_select;
  u32 silent;  // 1: a forbidden block type (0 with window switching) was read; no data
};

struct Layer3SideInfo {
  u32 main_data_begin;
  u32 private_bits;
  u32 scfsi[2][4];
  GranuleInfo granule[2][2];  // [granule][channel]
};

// Main data of the frames received so far. Bytes are appended at the end of a linear
// buffer; when it fills up, the last 512 bytes (the furthest a frame can point back) move
// to its start. Positions are counted from the stream's first main-data byte.
inline constexpr u32 ReservoirCapacity = 8192;
inline constexpr u32 ReservoirSlack = 4096;  // room for reads past the received data
struct BitReservoir {
  u8 data[ReservoirCapacity + ReservoirSlack];
  i64 bufferStart;  // stream position of data[0]
  i64 received;     // bytes received so far (the frame start of the next frame's data)
  i64 readBit;      // stream bit position of the next bit to read
  i64 continuousFrom;  // first stream position after the last skipped damage
};

struct ScaleFactors {
  u8 longBand[23];
  u8 shortBand[13][3];
};

struct Layer3Decoder {
  i32 quantised[576];     // Huffman output of the current channel (is[])
  f32 ro[2][576];         // dequantised, then stereo-processed values per channel
  f32 out[18][32];        // hybrid filter output of one channel, by time slot and subband
  f32 overlap[2][576];    // IMDCT overlap carried from granule to granule
  u32 nonzero[2];         // values of each channel that may be non-zero
  Bitstream* stream;
  FrameHeader* header;
  PolyphaseSynthesis* filter[2];
  SampleBuffer* buffer;
  u32 channelSelection;
  BitReservoir* reservoir;
  Layer3SideInfo* sideInfo;
  ScaleFactors scaleFactors[2];
  ScaleFactors intensityIllegal;  // low rates: the right channel's "not coded" positions
  u32 intensityScale;     // low rates: scalefac_compress bit 0 of the right channel
  u32 granules;           // 2 for MPEG-1, 1 for the low sampling rates
  u32 part2Start;
  u32 channels;
  u32 firstChannel;
  u32 lastChannel;
  u32 rateIndex;          // 0..2 low rates (22.05, 24, 16 kHz), 3..5 MPEG-1 (44.1, 48, 32)
};

i32 InitLayer3Decoder(Layer3Decoder* decoder, Bitstream* stream, FrameHeader* header, PolyphaseSynthesis* filter0,
                      PolyphaseSynthesis* filter1, SampleBuffer* buffer, u32 channelSelection);
void FreeLayer3Decoder(Layer3Decoder* decoder);
// What DecodeLayer3Frame made of a frame.
inline constexpr i32 Layer3Decoded = 1;     // its samples were appended
inline constexpr i32 Layer3NoMainData = 0;  // its main data lies before the data received
inline constexpr i32 Layer3Damaged = -1;    // its lengths run past its own main data
// Decodes the Layer III frame whose body the bitstream holds; its main data goes into the
// reservoir in every case.
i32 DecodeLayer3Frame(Layer3Decoder* decoder);

// The steps of the hybrid filter bank, exposed for checks against their definitions.
// 36-point IMDCT of 18 values (no window).
void Imdct36(const f32* in, f32* out);
// 12-point IMDCT of 6 values (no window).
void Imdct12(const f32* in, f32* out);
