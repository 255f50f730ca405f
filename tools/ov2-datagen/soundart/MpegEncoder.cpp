/*
 * Turns 16-bit samples into an MPEG audio stream held in memory. EncodeMpegAudio picks a library
 * by layer number, and both encoders run the same course: create a handle, set it up, initialise
 * it, encode the whole sound in one call, flush the last frames behind it and cut the buffer to
 * the bytes written. An empty input, another layer number or a library error comes back as an
 * empty vector.
 */
#include "MpegEncoder.h"

#include <lame/lame.h>
#include <twolame.h>

namespace soundart {
namespace {

u32 ChannelCount(MpegChannels mode) { return mode == MpegChannels::Mono ? 1 : 2; }

std::vector<u8> EncodeLayer3(const MpegEncoding& e, const std::vector<i16>& pcm) {
  std::vector<u8> out;
  lame_global_flags* lame = lame_init();
  if (lame == nullptr) return out;
  const int channels = static_cast<int>(ChannelCount(e.mode));
  // Counts whole frames, so a leftover sample is dropped: 5 stereo samples give 2 frames.
  const int frames = static_cast<int>(pcm.size() / channels);
  lame_set_num_channels(lame, channels);
  lame_set_in_samplerate(lame, static_cast<int>(e.sampleRate));
  lame_set_out_samplerate(lame, static_cast<int>(e.sampleRate));
  lame_set_mode(lame, e.mode == MpegChannels::Mono     ? MONO
                      : e.mode == MpegChannels::Stereo ? STEREO
                                                       : JOINT_STEREO);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, static_cast<int>(e.kbps));
  lame_set_error_protection(lame, e.crc ? 1 : 0);
  lame_set_bWriteVbrTag(lame, 0);
  lame_set_write_id3tag_automatic(lame, 0);
  lame_set_quality(lame, 5);
  // The mode chain above would send DualChannel to JOINT_STEREO, so that mode is turned away here.
  // lame_init_params has to follow the last setter and precede the encoding.
  if (e.mode == MpegChannels::DualChannel || lame_init_params(lame) < 0) {
    lame_close(lame);
    return out;
  }
  // LAME's worst case is 1.25 bytes per sample plus 7200; the second 7200 leaves room for the
  // flush. 44100 frames reserve 55125 + 14400 = 69525 bytes.
  out.resize(static_cast<size_t>(frames) * 5 / 4 + 7200 * 2);
  std::vector<i16> left(frames), right(frames);
  for (int i = 0; i < frames; ++i) {
    left[i] = pcm[static_cast<size_t>(i) * channels];
    // In mono the extra offset is 0 and right repeats left; in stereo it is 1, the second sample
    // of the pair.
    right[i] = pcm[static_cast<size_t>(i) * channels + channels - 1];
  }
  int written = lame_encode_buffer(lame, left.data(), right.data(), frames, out.data(), static_cast<int>(out.size()));
  if (written >= 0) {
    const int tail = lame_encode_flush(lame, out.data() + written, static_cast<int>(out.size()) - written);
    // A failed flush also discards what was already encoded: -1 becomes an empty result below.
    written = tail < 0 ? -1 : written + tail;
  }
  lame_close(lame);
  out.resize(written < 0 ? 0 : static_cast<size_t>(written));
  return out;
}

std::vector<u8> EncodeLayer2(const MpegEncoding& e, const std::vector<i16>& pcm) {
  std::vector<u8> out;
  twolame_options* two = twolame_init();
  if (two == nullptr) return out;
  const int channels = static_cast<int>(ChannelCount(e.mode));
  const int frames = static_cast<int>(pcm.size() / channels);
  twolame_set_num_channels(two, channels);
  twolame_set_in_samplerate(two, static_cast<int>(e.sampleRate));
  twolame_set_out_samplerate(two, static_cast<int>(e.sampleRate));
  twolame_set_version(two, TWOLAME_MPEG1);
  twolame_set_mode(two, e.mode == MpegChannels::Mono          ? TWOLAME_MONO
                        : e.mode == MpegChannels::Stereo      ? TWOLAME_STEREO
                        : e.mode == MpegChannels::JointStereo ? TWOLAME_JOINT_STEREO
                                                              : TWOLAME_DUAL_CHANNEL);
  twolame_set_bitrate(two, static_cast<int>(e.kbps));
  twolame_set_error_protection(two, e.crc ? 1 : 0);
  if (twolame_init_params(two) != 0) {
    twolame_close(&two);
    return out;
  }
  // Layer II's highest rate, 384 kbit/s, at 32000 Hz is 1.5 bytes per frame, so 2 bytes cover it;
  // the constant serves the flush and very short sounds.
  out.resize(static_cast<size_t>(frames) * 2 + 16384);
  int written = twolame_encode_buffer_interleaved(two, pcm.data(), frames, out.data(), static_cast<int>(out.size()));
  if (written >= 0) {
    const int tail = twolame_encode_flush(two, out.data() + written, static_cast<int>(out.size()) - written);
    written = tail < 0 ? -1 : written + tail;
  }
  twolame_close(&two);
  out.resize(written < 0 ? 0 : static_cast<size_t>(written));
  return out;
}

}  // namespace

std::vector<u8> EncodeMpegAudio(const MpegEncoding& encoding, const std::vector<i16>& pcm) {
  if (pcm.empty()) return {};
  if (encoding.layer == 3) return EncodeLayer3(encoding, pcm);
  if (encoding.layer == 2) return EncodeLayer2(encoding, pcm);
  return {};
}

}  // namespace soundart
