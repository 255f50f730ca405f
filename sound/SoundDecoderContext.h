// The one open stream of the compressed-sound decoder (internal to the decoder and its
// file front end).
#pragma once

#include "core/Types.h"
#include "sound/MpegBitstream.h"
#include "sound/MpegHeader.h"
#include "sound/MpegLayer12.h"
#include "sound/PolyphaseSynthesis.h"

struct Layer3Decoder;
struct DecodedSound;

struct SoundDecoderContext {
  u32 open;
  FrameChecksum* checksum;  // to test for the current frame, or null
  PolyphaseSynthesis filters[2];
  u32 filterCount;
  SampleBuffer sampleBuffer;
  Layer3Decoder* layer3;  // only while the current frame's layer is III
  u32 firstMode;
  u32 currentLayer;
  Bitstream bitstream;
  FrameHeader header;
  u32 channelSelection;  // 0 both channels, 1 the first only (single-channel streams)
  u32 ended;
  u32 framesOut;  // frames delivered (sound or silence) since the stream was opened
  Layer12Frame layer12;
};

extern SoundDecoderContext SoundDecoder;

// Opens the stream whose bitstream has been set up (memory or game file).
i32 OpenSoundStreamPrepared();
// Decodes the open stream whole into out and closes it (DecodeSoundFile's loop).
i32 DecodeOpenSoundStream(DecodedSound* out, u32 halveRate);
