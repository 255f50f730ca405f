// Decoding speed of the compressed-sound decoder against libmpg123, both its generic CPU
// decoder and its default (the fastest this machine has), on the same 3-minute 44.1 kHz
// stereo streams: Layer III at 128 kbit/s (lame) and Layer II at 192 kbit/s (twolame),
// encoded in memory from synthesized sound before anything is timed. All decoders produce
// 16-bit PCM of the whole stream. The ratios of the times are printed after the timings.
#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <twolame.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sound/SoundDecoder.h"

namespace {
constexpr int Rate = 44100;
constexpr int Seconds = 180;

std::vector<short> MakeMusic() {
  std::vector<short> pcm(size_t(Rate) * Seconds * 2);
  unsigned seed = 1;
  for (size_t i = 0; i < pcm.size() / 2; i++) {
    double t = double(i) / Rate;
    double beat = std::fmod(t, 0.5);
    for (int c = 0; c < 2; c++) {
      double v = 0.2 * std::sin(2 * 3.14159265 * (196.0 + 2 * c) * t) + 0.1 * std::sin(2 * 3.14159265 * 1318.5 * t) +
                 0.08 * std::sin(2 * 3.14159265 * (3000.0 + 500.0 * std::sin(t)) * t);
      seed = seed * 1103515245u + 12345u;
      v += (beat < 0.05 ? 0.4 * (1 - beat / 0.05) : 0.02) * (double((seed >> 16) & 0x7FFF) / 16384.0 - 1.0);
      pcm[2 * i + c] = short(std::max(-1.0, std::min(1.0, v)) * 32000);
    }
  }
  return pcm;
}

std::vector<unsigned char> Encode(bool layer3) {
  std::vector<unsigned char> bytes;
  std::vector<short> pcm = MakeMusic();
  const int frames = Rate * Seconds;
  bytes.resize(size_t(frames) * 4 + 65536);
  int written = 0;
  if (layer3) {
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, Rate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 128);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_bWriteVbrTag(lame, 0);
    lame_init_params(lame);
    written = lame_encode_buffer_interleaved(lame, pcm.data(), frames, bytes.data(), int(bytes.size()));
    written += lame_encode_flush(lame, bytes.data() + written, int(bytes.size()) - written);
    lame_close(lame);
  } else {
    twolame_options* two = twolame_init();
    twolame_set_in_samplerate(two, Rate);
    twolame_set_num_channels(two, 2);
    twolame_set_bitrate(two, 192);
    twolame_init_params(two);
    written = twolame_encode_buffer_interleaved(two, pcm.data(), frames, bytes.data(), int(bytes.size()));
    written += twolame_encode_flush(two, bytes.data() + written, int(bytes.size()) - written);
    twolame_close(&two);
  }
  bytes.resize(size_t(written > 0 ? written : 0));
  return bytes;
}

std::vector<unsigned char> Layer3Stream, Layer2Stream;  // encoded by main before timing

const std::vector<unsigned char>& Stream(bool layer3) { return layer3 ? Layer3Stream : Layer2Stream; }

size_t DecodeOurs(const std::vector<unsigned char>& stream) {
  DecodedSound sound;
  DecodeSoundMemory(stream.data(), unsigned(stream.size()), &sound, 0);
  size_t bytes = sound.pcmBytes;
  FreeDecodedSound(&sound);
  return bytes;
}

// decoder: a libmpg123 decoder name, or null for its default choice.
size_t DecodeMpg123With(const char* decoder, const std::vector<unsigned char>& stream) {
  int error = 0;
  mpg123_handle* h = mpg123_new(decoder, &error);
  if (h == nullptr) return 0;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_format_none(h);
  mpg123_format(h, Rate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  mpg123_open_feed(h);
  static unsigned char out[1 << 16];
  size_t total = 0, done = 0;
  int rc = mpg123_decode(h, stream.data(), stream.size(), out, sizeof(out), &done);
  total += done;
  while (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) {
    rc = mpg123_decode(h, nullptr, 0, out, sizeof(out), &done);
    total += done;
  }
  mpg123_delete(h);
  return total;
}

size_t DecodeMpg123(const std::vector<unsigned char>& stream) { return DecodeMpg123With("generic", stream); }
size_t DecodeMpg123Default(const std::vector<unsigned char>& stream) { return DecodeMpg123With(nullptr, stream); }

void BM_OursLayer3(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeOurs(Stream(true)));
}
void BM_Mpg123Layer3(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeMpg123(Stream(true)));
}
void BM_OursLayer2(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeOurs(Stream(false)));
}
void BM_Mpg123Layer2(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeMpg123(Stream(false)));
}
void BM_Mpg123DefaultLayer3(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeMpg123Default(Stream(true)));
}
void BM_Mpg123DefaultLayer2(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(DecodeMpg123Default(Stream(false)));
}
BENCHMARK(BM_OursLayer3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Mpg123Layer3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OursLayer2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Mpg123Layer2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Mpg123DefaultLayer3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Mpg123DefaultLayer2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Best of several runs of each, for the ratio line.
double BestSeconds(size_t (*decode)(const std::vector<unsigned char>&), bool layer3) {
  double best = 1e30;
  for (int i = 0; i < 5; i++) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(decode(Stream(layer3)));
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, s);
  }
  return best;
}
}  // namespace

int main(int argc, char** argv) {
  mpg123_init();
  std::printf("mpg123 decoders:");
  for (const char** d = mpg123_decoders(); *d != nullptr; d++) std::printf(" %s", *d);
  int error = 0;
  mpg123_handle* probe = mpg123_new(nullptr, &error);
  const char* chosen = probe != nullptr ? mpg123_current_decoder(probe) : "none";
  std::printf(" (compared: \"generic\" and the default, \"%s\")\n", chosen != nullptr ? chosen : "none");
  Layer3Stream = Encode(true);
  Layer2Stream = Encode(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (bool layer3 : {true, false}) {
    double ours = BestSeconds(DecodeOurs, layer3), reference = BestSeconds(DecodeMpg123, layer3);
    double fastest = BestSeconds(DecodeMpg123Default, layer3);
    std::printf("Layer %s: ours %.1f ms, libmpg123 generic %.1f ms (ratio %.2f, target at most 1.5), default %.1f ms "
                "(ratio %.2f)\n",
                layer3 ? "III" : "II", ours * 1e3, reference * 1e3, ours / reference, fastest * 1e3, ours / fastest);
  }
  if (probe != nullptr) mpg123_delete(probe);
  benchmark::Shutdown();
  mpg123_exit();
  return 0;
}
