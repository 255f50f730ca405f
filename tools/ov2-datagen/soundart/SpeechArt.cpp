#include "SpeechArt.h"

#include <espeak-ng/speak_lib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace soundart {
namespace {

std::vector<short>* Collecting = nullptr;

int CollectSamples(short* wave, int count, espeak_EVENT*) {
  if (wave != nullptr && count > 0 && Collecting != nullptr) Collecting->insert(Collecting->end(), wave, wave + count);
  return 0;
}

// In the child: the voice of one line, the silence around the words trimmed to 10 ms.
std::vector<short> Speak(const SpeechLine& line, int rate) {
  std::vector<short> samples;
  Collecting = &samples;
  espeak_SetParameter(espeakRATE, line.wordsPerMinute, 0);
  espeak_SetParameter(espeakPITCH, line.pitch, 0);
  espeak_SetParameter(espeakRANGE, 60, 0);
  espeak_SetParameter(espeakWORDGAP, 0, 0);
  const espeak_ERROR e = espeak_Synth(line.text, std::strlen(line.text) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                      nullptr, nullptr);
  espeak_Synchronize();
  Collecting = nullptr;
  if (e != EE_OK) return {};
  size_t first = 0, last = samples.size();
  while (first < last && std::abs(samples[first]) < 64) ++first;
  while (last > first && std::abs(samples[last - 1]) < 64) --last;
  const size_t margin = static_cast<size_t>(rate) / 100;
  first = first > margin ? first - margin : 0;
  last = std::min(samples.size(), last + margin);
  return std::vector<short>(samples.begin() + static_cast<std::ptrdiff_t>(first),
                            samples.begin() + static_cast<std::ptrdiff_t>(last));
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The child's side: the rate, then per line a sample count and the samples.
[[noreturn]] void SpeakInChild(const std::vector<SpeechLine>& lines, int fd) {
  int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate > 0) {
    espeak_SetSynthCallback(CollectSamples);
    if (espeak_SetVoiceByName("en-us+m3") != EE_OK && espeak_SetVoiceByName("en") != EE_OK) rate = 0;
  }
  const u32 header = rate > 0 ? static_cast<u32>(rate) : 0;
  bool ok = WriteAll(fd, &header, sizeof header);
  for (size_t i = 0; ok && header != 0 && i < lines.size(); ++i) {
    const std::vector<short> voice = Speak(lines[i], rate);
    const u32 count = static_cast<u32>(voice.size());
    ok = WriteAll(fd, &count, sizeof count) && WriteAll(fd, voice.data(), voice.size() * sizeof(short));
  }
  close(fd);
  _exit(ok ? 0 : 1);
}

}  // namespace

std::vector<Pcm> SpeakLines(const std::vector<SpeechLine>& lines) {
  std::vector<Pcm> voices(lines.size());
  int fds[2];
  if (pipe(fds) != 0) return voices;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return voices;
  }
  if (child == 0) {
    close(fds[0]);
    SpeakInChild(lines, fds[1]);
  }
  close(fds[1]);
  u32 rate = 0;
  if (ReadAll(fds[0], &rate, sizeof rate) && rate > 0) {
    for (Pcm& v : voices) {
      u32 count = 0;
      if (!ReadAll(fds[0], &count, sizeof count)) break;
      std::vector<short> samples(count);
      if (!ReadAll(fds[0], samples.data(), samples.size() * sizeof(short))) break;
      v.rate = rate;
      v.channels = 1;
      v.samples.reserve(count);
      for (short s : samples) v.samples.push_back(static_cast<f32>(s) / 32768.0f);
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) voices.assign(lines.size(), Pcm{});
  return voices;
}

Pcm AnnouncerVoice(const Pcm& voice, u32 channels) {
  Pcm v = voice;
  // Presence and a little less mud, then gentle compression for a steady level.
  Biquad presence, body, lowCut;
  presence.SetPeak(2800.0f, 0.9f, 4.0f, v.rate);
  body.SetPeak(250.0f, 1.0f, -2.0f, v.rate);
  lowCut.SetHighPass(110.0f, 0.7f, v.rate);
  for (f32& s : v.samples) s = lowCut.Run(body.Run(presence.Run(s)));
  Normalize(&v, -3.0f);
  Saturate(&v, 1.6f);
  // Room to ring out.
  v.samples.resize(v.samples.size() + v.rate * 3 / 10, 0.0f);
  Pcm out = channels == 2 ? WidenToStereo(v, 0.0f) : v;
  if (channels == 2) AddEcho(&out, 140.0f, 0.35f, 0.22f);
  AddReverb(&out, 0.35f, 0.45f, channels == 2 ? 0.28f : 0.18f);
  FadeOut(&out, 0.08f);
  Normalize(&out, -1.0f);
  return out;
}

}  // namespace soundart
