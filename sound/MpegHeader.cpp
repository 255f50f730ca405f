#include "sound/MpegHeader.h"

#include <cstdio>

#include "sound/MpegBitstream.h"
#include "sound/MpegTables.h"

i32 InitFrameHeader(FrameHeader* header) {
  *header = FrameHeader{};
  header->checksum = &header->checksumBlock;
  ResetChecksum(header->checksum);
  return 1;
}

void FreeFrameHeader(FrameHeader* header) { header->checksum = nullptr; }

u32 GetSampleRate(const FrameHeader* header) {
  if (header->sampleRateIndex > 2) return 0;
  return MpegSampleRates[header->version & 1][header->sampleRateIndex];
}

u32 GetBitrate(const FrameHeader* header) {
  if (header->layer < 1 || header->layer > 3) return 0;
  return u32(MpegBitratesKbps[header->version & 1][header->layer - 1][header->bitrateIndex & 15]) * 1000;
}

u32 GetLayer2AllocTable(const FrameHeader* header) {
  if (header->version == 0) return 4;
  i32 c = i32(header->bitrateIndex);
  if (header->mode != 3) c = c == 4 ? 1 : c - 4;
  if (c == 1 || c == 2) return header->sampleRateIndex == 2 ? 3 : 2;
  if (header->sampleRateIndex == 1 || (c >= 3 && c <= 5)) return 0;
  return 1;
}

void DecodeHeaderWord(FrameHeader* header, u32 word) {
  header->layer = (4 - ((word >> 17) & 3)) & 3;
  header->protectionBit = (word >> 16) & 1;
  header->bitrateIndex = (word >> 12) & 15;
  header->paddingBit = (word >> 9) & 1;
  header->mode = (word >> 6) & 3;
  header->modeExtension = (word >> 4) & 3;
  header->copyFlag = u8((word >> 3) & 1);
  header->homeFlag = u8((word >> 2) & 1);
  header->intensityBound = header->mode == 1 ? 4 * header->modeExtension + 4 : 0;
  if (header->layer == 1) {
    header->subbandCount = 32;
  } else {
    header->subbandCount = Layer2AllocTables[GetLayer2AllocTable(header)].subbandLimit;
  }
  if (header->intensityBound > header->subbandCount) header->intensityBound = header->subbandCount;
}

u32 GetFrameSize(FrameHeader* header) {
  u32 bitrate = GetBitrate(header);
  u32 rate = GetSampleRate(header);
  u32 size = 0;
  header->mainDataSlots = 0;
  if (rate != 0) {
    if (header->layer == 1) {
      size = (12 * bitrate / rate + header->paddingBit) * 4;
    } else if (header->layer == 2) {
      size = 144 * bitrate / rate + header->paddingBit;
    } else {
      size = 144 * bitrate / rate;
      if (header->version == 0) size /= 2;
      size += header->paddingBit;
      u32 side = header->version == 1 ? (header->mode == 3 ? 17 : 32) : (header->mode == 3 ? 9 : 17);
      u32 overhead = side + (header->protectionBit == 0 ? 2 : 0) + 4;
      header->mainDataSlots = size > overhead ? size - overhead : 0;
    }
  }
  header->frameSize = size >= 4 ? size - 4 : 0;
  return header->frameSize;
}

namespace {
// A header that a search found counts only when a header matching the first one follows at
// its frame's end, or the stream ends exactly there: a sync pattern inside frame data is
// almost never followed by another one at the right distance.
bool IsConfirmed(const Bitstream* stream, const FrameHeader* first, u32 word, u32 at) {
  FrameHeader probe = *first;
  DecodeHeaderWord(&probe, word);
  GetFrameSize(&probe);
  if (probe.frameSize > FrameBufferSize) return false;
  const u64 next = u64(at) + 4 + probe.frameSize;
  if (next == stream->size) return true;
  return next < stream->size && IsFrameHeaderAt(stream, u32(next), 1);
}
}  // namespace

i32 ReadFrameHeader(FrameHeader* header, Bitstream* stream, FrameChecksum** checksumOut) {
  if (checksumOut != nullptr) *checksumOut = nullptr;
  u32 word = 0;
  header->resynced = 0;
  if (!header->synced) {
    // Candidates with the reserved rate index are passed over like any other non-header;
    // the stream is refused for its rate only when they were all the search met.
    bool sawUnknownRate = false;
    for (;;) {
      if (!FindFrameHeader(stream, &word, 0)) {
        if (sawUnknownRate) std::fputs("Unknown sample frequency!\n", stderr);
        return 0;
      }
      const u32 at = stream->position - 4;
      stream->position = at + 1;  // where the search goes on when this one is no header
      const u32 rateIndex = (word >> 10) & 3;
      if (rateIndex == 3) {
        sawUnknownRate = true;
        continue;
      }
      header->version = (word >> 19) & 1;
      header->sampleRateIndex = rateIndex;
      SetSyncWord(stream, word & 0xFFF80CC0u);
      if (IsConfirmed(stream, header, word, at)) {
        stream->position = at + 4;
        break;
      }
    }
    header->synced = 1;
  } else {
    // A header right after the previous frame is taken as it is; one found further on only
    // when confirmed.
    const u32 expected = stream->position;
    for (;;) {
      if (!FindFrameHeader(stream, &word, 1)) return 0;
      const u32 at = stream->position - 4;
      if (at == expected) break;
      if (IsConfirmed(stream, header, word, at)) {
        header->resynced = 1;
        break;
      }
      stream->position = at + 1;
    }
  }
  DecodeHeaderWord(header, word);
  GetFrameSize(header);
  if (!ReadFrameData(stream, header->frameSize)) return 0;
  if (header->protectionBit == 0) {
    header->storedChecksum = u16(GetBits(stream, 16));
    ResetChecksum(header->checksum);
    AddChecksumBits(header->checksum, word & 0xFFFF, 16);
    if (checksumOut != nullptr) *checksumOut = header->checksum;
  }
  return 1;
}

u32 GetFrameSampleCount(const FrameHeader* header) {
  if (header->layer == 1) return 384;
  if (header->layer == 3 && header->version == 0) return 576;
  return 1152;
}

f32 GetFrameDurationMs(const FrameHeader* header) {
  u32 rate = GetSampleRate(header);
  if (rate == 0) return 0.0f;
  return f32(f64(GetFrameSampleCount(header)) * 1000.0 / f64(rate));
}

u32 GetFrameCount(const FrameHeader* header, const Bitstream* stream) {
  u32 unit = header->frameSize + 4 - header->paddingBit;
  return unit == 0 ? 0 : GetBitstreamSize(stream) / unit;
}

f64 GetStreamLengthMs(const FrameHeader* header, const Bitstream* stream) {
  return f64(f32(GetFrameCount(header, stream))) * f64(GetFrameDurationMs(header));
}

void ResetChecksum(FrameChecksum* checksum) { checksum->value = 0xFFFF; }

void AddChecksumBits(FrameChecksum* checksum, u32 value, u32 n) {
  u32 crc = checksum->value;
  for (u32 i = n; i-- > 0;) {
    u32 dataBit = (value >> i) & 1;
    u32 topBit = (crc >> 15) & 1;
    crc = (crc << 1) & 0xFFFF;
    if (topBit != dataBit) crc ^= 0x8005;
  }
  checksum->value = u16(crc);
}

u16 TakeChecksum(FrameChecksum* checksum) {
  u16 v = checksum->value;
  checksum->value = 0xFFFF;
  return v;
}

i32 IsChecksumOk(FrameHeader* header) { return header->storedChecksum == TakeChecksum(header->checksum) ? 1 : 0; }
