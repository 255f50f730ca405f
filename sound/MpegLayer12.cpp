#include "sound/MpegLayer12.h"

#include <cstring>

#include "sound/MpegBitstream.h"
#include "sound/MpegHeader.h"
#include "sound/MpegTables.h"
#include "sound/PolyphaseSynthesis.h"

namespace {
// ---- Layer I ----

f32 Layer1Factor[16];
f32 Layer1Offset[16];
struct Layer1Init {
  Layer1Init() {
    for (u32 a = 1; a < 15; a++) {
      f64 levels = f64((1u << (a + 1)) - 1);
      Layer1Factor[a] = f32(2.0 / levels);
      Layer1Offset[a] = f32((2.0 - f64(1u << (a + 1))) / levels);
    }
  }
} const Layer1InitInstance;

void ReadLayer1Allocation(Layer1Channel* c, Bitstream* stream, FrameChecksum* checksum) {
  u32 a = GetBits(stream, 4);
  if (checksum != nullptr) AddChecksumBits(checksum, a, 4);
  if (a == 15) a = 0;  // forbidden: the subband stays silent
  c->allocation = a;
  c->bits = a != 0 ? a + 1 : 0;
  c->factor = Layer1Factor[a];
  c->offset = Layer1Offset[a];
  c->scale = 0.0f;
}

void ReadLayer1Scale(Layer1Channel* c, Bitstream* stream) {
  if (c->allocation != 0) c->scale = ScaleFactorValues[GetBits(stream, 6)];
}

inline f32 ReadLayer1Value(const Layer1Channel* c, Bitstream* stream) {
  return f32(GetBits(stream, c->bits)) * c->factor + c->offset;
}

void ReadBandAllocation(Layer1MonoBand* b, Bitstream* s, FrameChecksum* k) { ReadLayer1Allocation(&b->channel, s, k); }
void ReadBandAllocation(Layer1StereoBand* b, Bitstream* s, FrameChecksum* k) {
  ReadLayer1Allocation(&b->channel[0], s, k);
  ReadLayer1Allocation(&b->channel[1], s, k);
}
void ReadBandAllocation(Layer1JointBand* b, Bitstream* s, FrameChecksum* k) { ReadLayer1Allocation(&b->shared, s, k); }

void ReadBandScales(Layer1MonoBand* b, Bitstream* s) { ReadLayer1Scale(&b->channel, s); }
void ReadBandScales(Layer1StereoBand* b, Bitstream* s) {
  ReadLayer1Scale(&b->channel[0], s);
  ReadLayer1Scale(&b->channel[1], s);
}
void ReadBandScales(Layer1JointBand* b, Bitstream* s) {
  b->scale[0] = b->scale[1] = 0.0f;
  if (b->shared.allocation != 0) {
    b->scale[0] = ScaleFactorValues[GetBits(s, 6)];
    b->scale[1] = ScaleFactorValues[GetBits(s, 6)];
  }
}

void ReadBandSamples(Layer1MonoBand* b, Bitstream* s, f32 (*slot)[36][32], u32 t) {
  if (b->channel.allocation != 0) slot[0][t][b->subband] = ReadLayer1Value(&b->channel, s) * b->channel.scale;
}
void ReadBandSamples(Layer1StereoBand* b, Bitstream* s, f32 (*slot)[36][32], u32 t) {
  for (u32 c = 0; c < 2; c++) {
    if (b->channel[c].allocation != 0) slot[c][t][b->subband] = ReadLayer1Value(&b->channel[c], s) * b->channel[c].scale;
  }
}
void ReadBandSamples(Layer1JointBand* b, Bitstream* s, f32 (*slot)[36][32], u32 t) {
  if (b->shared.allocation == 0) return;
  f32 v = ReadLayer1Value(&b->shared, s);
  slot[0][t][b->subband] = v * b->scale[0];
  slot[1][t][b->subband] = v * b->scale[1];
}

// ---- Layer II ----

void ReadLayer2Allocation(Layer2Channel* c, u32 subband, u32 bits, const Layer2AllocTable* table, Bitstream* stream,
                          FrameChecksum* checksum) {
  u32 a = GetBits(stream, bits);
  if (checksum != nullptr) AddChecksumBits(checksum, a, bits);
  c->allocation = a;
  c->quantClass = a != 0 ? table->classOf[subband][a] : -1;
  c->scaleSelect = 0;
  c->scale[0] = c->scale[1] = c->scale[2] = 0.0f;
}

u32 ReadScaleSelect(Bitstream* stream, FrameChecksum* checksum) {
  u32 v = GetBits(stream, 2);
  if (checksum != nullptr) AddChecksumBits(checksum, v, 2);
  return v;
}

void ReadLayer2Scales(u32 select, f32* scale, Bitstream* stream) {
  switch (select) {
    case 0:
      scale[0] = ScaleFactorValues[GetBits(stream, 6)];
      scale[1] = ScaleFactorValues[GetBits(stream, 6)];
      scale[2] = ScaleFactorValues[GetBits(stream, 6)];
      break;
    case 1:
      scale[0] = scale[1] = ScaleFactorValues[GetBits(stream, 6)];
      scale[2] = ScaleFactorValues[GetBits(stream, 6)];
      break;
    case 2:
      scale[0] = scale[1] = scale[2] = ScaleFactorValues[GetBits(stream, 6)];
      break;
    default:
      scale[0] = ScaleFactorValues[GetBits(stream, 6)];
      scale[1] = scale[2] = ScaleFactorValues[GetBits(stream, 6)];
      break;
  }
}

// Three requantised samples of one class: one grouped codeword, or three codes.
inline void ReadLayer2Triple(i32 quantClass, Bitstream* stream, f32* out) {
  const QuantClass& q = QuantClasses[quantClass];
  if (q.grouped) {
    const f32* v = GroupedValuesOf[quantClass] + GetBits(stream, q.codeBits) * 3;
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
  } else {
    f32 mul = Layer2ClassMul[quantClass], add = Layer2ClassAdd[quantClass];
    out[0] = f32(GetBits(stream, q.codeBits)) * mul + add;
    out[1] = f32(GetBits(stream, q.codeBits)) * mul + add;
    out[2] = f32(GetBits(stream, q.codeBits)) * mul + add;
  }
}

void ReadLayer2ChannelSamples(const Layer2Channel* c, u32 subband, Bitstream* s, f32 (*slots)[32], u32 group) {
  if (c->quantClass < 0) return;
  f32 v[3];
  ReadLayer2Triple(c->quantClass, s, v);
  f32 scale = c->scale[group >> 2];
  for (u32 k = 0; k < 3; k++) slots[group * 3 + k][subband] = v[k] * scale;
}
}  // namespace

u32 Layer2AllocationBits(u32 subband, const FrameHeader* header) {
  if (subband >= 32) return 0;
  return Layer2AllocTables[GetLayer2AllocTable(header)].allocBits[subband];
}

static i32 DecodeLayer1(Layer12Frame* f, Bitstream* stream, FrameHeader* header, FrameChecksum* checksum) {
  u32 count = f->subbandCount;
  (void)header;
  for (u32 sb = 0; sb < count; sb++) {
    if (f->channels == 1) {
      f->layer1Mono[sb].subband = sb;
      ReadBandAllocation(&f->layer1Mono[sb], stream, checksum);
    } else if (sb < f->boundary) {
      f->layer1Stereo[sb].subband = sb;
      ReadBandAllocation(&f->layer1Stereo[sb], stream, checksum);
    } else {
      f->layer1Joint[sb].subband = sb;
      ReadBandAllocation(&f->layer1Joint[sb], stream, checksum);
    }
  }
  if (checksum != nullptr && !IsChecksumOk(header)) return 0;
  for (u32 sb = 0; sb < count; sb++) {
    if (f->channels == 1) ReadBandScales(&f->layer1Mono[sb], stream);
    else if (sb < f->boundary) ReadBandScales(&f->layer1Stereo[sb], stream);
    else ReadBandScales(&f->layer1Joint[sb], stream);
  }
  for (u32 t = 0; t < 12; t++) {
    for (u32 sb = 0; sb < count; sb++) {
      if (f->channels == 1) ReadBandSamples(&f->layer1Mono[sb], stream, f->samples, t);
      else if (sb < f->boundary) ReadBandSamples(&f->layer1Stereo[sb], stream, f->samples, t);
      else ReadBandSamples(&f->layer1Joint[sb], stream, f->samples, t);
    }
  }
  return 1;
}

static i32 DecodeLayer2(Layer12Frame* f, Bitstream* stream, FrameHeader* header, FrameChecksum* checksum) {
  const Layer2AllocTable* table = &Layer2AllocTables[GetLayer2AllocTable(header)];
  u32 count = f->subbandCount;
  for (u32 sb = 0; sb < count; sb++) {
    u32 bits = table->allocBits[sb];
    if (f->channels == 1) {
      Layer2MonoBand* b = &f->layer2Mono[sb];
      b->subband = sb;
      ReadLayer2Allocation(&b->channel, sb, bits, table, stream, checksum);
    } else if (sb < f->boundary) {
      Layer2StereoBand* b = &f->layer2Stereo[sb];
      b->subband = sb;
      ReadLayer2Allocation(&b->channel[0], sb, bits, table, stream, checksum);
      ReadLayer2Allocation(&b->channel[1], sb, bits, table, stream, checksum);
    } else {
      Layer2JointBand* b = &f->layer2Joint[sb];
      Layer2Channel shared;
      ReadLayer2Allocation(&shared, sb, bits, table, stream, checksum);
      b->subband = sb;
      b->allocation = shared.allocation;
      b->quantClass = shared.quantClass;
      b->scaleSelect[0] = b->scaleSelect[1] = 0;
      for (u32 k = 0; k < 3; k++) b->scale[0][k] = b->scale[1][k] = 0.0f;
    }
  }
  for (u32 sb = 0; sb < count; sb++) {
    if (f->channels == 1) {
      Layer2Channel* c = &f->layer2Mono[sb].channel;
      if (c->allocation != 0) c->scaleSelect = ReadScaleSelect(stream, checksum);
    } else if (sb < f->boundary) {
      for (u32 ch = 0; ch < 2; ch++) {
        Layer2Channel* c = &f->layer2Stereo[sb].channel[ch];
        if (c->allocation != 0) c->scaleSelect = ReadScaleSelect(stream, checksum);
      }
    } else {
      Layer2JointBand* b = &f->layer2Joint[sb];
      if (b->allocation != 0) {
        b->scaleSelect[0] = ReadScaleSelect(stream, checksum);
        b->scaleSelect[1] = ReadScaleSelect(stream, checksum);
      }
    }
  }
  if (checksum != nullptr && !IsChecksumOk(header)) return 0;
  for (u32 sb = 0; sb < count; sb++) {
    if (f->channels == 1) {
      Layer2Channel* c = &f->layer2Mono[sb].channel;
      if (c->allocation != 0) ReadLayer2Scales(c->scaleSelect, c->scale, stream);
    } else if (sb < f->boundary) {
      for (u32 ch = 0; ch < 2; ch++) {
        Layer2Channel* c = &f->layer2Stereo[sb].channel[ch];
        if (c->allocation != 0) ReadLayer2Scales(c->scaleSelect, c->scale, stream);
      }
    } else {
      Layer2JointBand* b = &f->layer2Joint[sb];
      if (b->allocation != 0) {
        ReadLayer2Scales(b->scaleSelect[0], b->scale[0], stream);
        ReadLayer2Scales(b->scaleSelect[1], b->scale[1], stream);
      }
    }
  }
  for (u32 g = 0; g < 12; g++) {
    for (u32 sb = 0; sb < count; sb++) {
      if (f->channels == 1) {
        ReadLayer2ChannelSamples(&f->layer2Mono[sb].channel, sb, stream, f->samples[0], g);
      } else if (sb < f->boundary) {
        ReadLayer2ChannelSamples(&f->layer2Stereo[sb].channel[0], sb, stream, f->samples[0], g);
        ReadLayer2ChannelSamples(&f->layer2Stereo[sb].channel[1], sb, stream, f->samples[1], g);
      } else {
        const Layer2JointBand* b = &f->layer2Joint[sb];
        if (b->quantClass < 0) continue;
        f32 v[3];
        ReadLayer2Triple(b->quantClass, stream, v);
        f32 left = b->scale[0][g >> 2], right = b->scale[1][g >> 2];
        for (u32 k = 0; k < 3; k++) {
          f->samples[0][g * 3 + k][sb] = v[k] * left;
          f->samples[1][g * 3 + k][sb] = v[k] * right;
        }
      }
    }
  }
  return 1;
}

i32 DecodeLayer12Frame(Layer12Frame* frame, Bitstream* stream, FrameHeader* header, FrameChecksum* checksum,
                       PolyphaseSynthesis* filter0, PolyphaseSynthesis* filter1, SampleBuffer* buffer) {
  frame->channels = header->mode == 3 ? 1 : 2;
  frame->subbandCount = header->subbandCount > 32 ? 32 : header->subbandCount;
  frame->boundary = header->mode == 1 ? header->intensityBound : frame->subbandCount;
  u32 slots = header->layer == 1 ? 12 : 36;
  std::memset(frame->samples, 0, sizeof(frame->samples));
  i32 ok = header->layer == 1 ? DecodeLayer1(frame, stream, header, checksum)
                              : DecodeLayer2(frame, stream, header, checksum);
  if (!ok) return 0;
  u32 outputs = (filter1 != nullptr && frame->channels == 2) ? 2 : 1;
  for (u32 t = 0; t < slots; t++) {
    SynthesizeSlot(filter0, frame->samples[0][t], buffer);
    if (outputs == 2) SynthesizeSlot(filter1, frame->samples[1][t], buffer);
  }
  return 1;
}
