// Layer I and Layer II decoding: per subband a bit allocation, scale factors and quantised
// samples, requantised into 12 (Layer I) or 36 (Layer II) samples per subband and channel
// for the synthesis filters. Each subband is one band record of six kinds, chosen by layer
// and channel mode; the records live in a Layer12Frame, filled anew for every frame.
#pragma once

#include "core/Types.h"

struct Bitstream;
struct FrameHeader;
struct FrameChecksum;
struct PolyphaseSynthesis;
struct SampleBuffer;

struct Layer1Channel {
  u32 allocation;  // 0..14 (15, forbidden, is taken as 0)
  u32 bits;        // bits per sample (allocation + 1)
  f32 scale;
  f32 factor;      // code x factor + offset is the requantised value
  f32 offset;
};
struct Layer1MonoBand {
  u32 subband;
  Layer1Channel channel;
};
struct Layer1StereoBand {
  u32 subband;
  Layer1Channel channel[2];
};
// From the intensity bound up: one allocation and sample stream, a scale factor per channel.
struct Layer1JointBand {
  u32 subband;
  Layer1Channel shared;
  f32 scale[2];
};

struct Layer2Channel {
  u32 allocation;
  i32 quantClass;  // index into QuantClasses, -1 without samples
  u32 scaleSelect; // scfsi, 0..3
  f32 scale[3];    // per part of the frame (groups 0-3, 4-7, 8-11)
};
struct Layer2MonoBand {
  u32 subband;
  Layer2Channel channel;
};
struct Layer2StereoBand {
  u32 subband;
  Layer2Channel channel[2];
};
struct Layer2JointBand {
  u32 subband;
  u32 allocation;
  i32 quantClass;
  u32 scaleSelect[2];
  f32 scale[2][3];
};

struct Layer12Frame {
  u32 subbandCount;
  u32 boundary;  // first joint band (subbandCount when none)
  u32 channels;
  Layer1MonoBand layer1Mono[32];
  Layer1StereoBand layer1Stereo[32];
  Layer1JointBand layer1Joint[32];
  Layer2MonoBand layer2Mono[32];
  Layer2StereoBand layer2Stereo[32];
  Layer2JointBand layer2Joint[32];
  // Requantised subband samples per channel and time slot.
  f32 samples[2][36][32];
};

// Decodes the Layer I or II frame whose body the bitstream holds and runs the synthesis
// filters. checksum: the frame's checksum to test, or null. Returns 1 with samples appended,
// 0 when the checksum fails (no samples).
i32 DecodeLayer12Frame(Layer12Frame* frame, Bitstream* stream, FrameHeader* header, FrameChecksum* checksum,
                       PolyphaseSynthesis* filter0, PolyphaseSynthesis* filter1, SampleBuffer* buffer);

// Layer II allocation bits of a subband (nbal).
u32 Layer2AllocationBits(u32 subband, const FrameHeader* header);
