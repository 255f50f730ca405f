#include "SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace soundart {

Pcm MakeSilence(u32 rate, u32 channels, f32 seconds) {
  Pcm p;
  p.rate = rate;
  p.channels = channels;
  const u32 frames = static_cast<u32>(std::lround(static_cast<f64>(seconds) * rate));
  p.samples.assign(static_cast<size_t>(frames) * channels, 0.0f);
  return p;
}

u64 SoundRandom::Next64() {
  state += 0x9E3779B97F4A7C15ull;
  u64 z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

f32 SoundRandom::Unit() { return static_cast<f32>(Next64() >> 40) * (1.0f / 16777216.0f); }
f32 SoundRandom::Bipolar() { return Unit() * 2.0f - 1.0f; }
u32 SoundRandom::Below(u32 n) { return n == 0 ? 0 : static_cast<u32>(((Next64() >> 32) * n) >> 32); }

f32 MidiToHz(f32 note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }
f32 DbToGain(f32 db) { return std::pow(10.0f, db / 20.0f); }

f32 SineWave(f32 phase) { return std::sin(TwoPi * phase); }
f32 SquareWave(f32 phase, f32 duty) { return phase < duty ? 1.0f : -1.0f; }
f32 SawWave(f32 phase) { return 2.0f * phase - 1.0f; }
f32 TriangleWave(f32 phase) { return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase; }

f32 Oscillator::Step(f32 hz, u32 rate) {
  const f32 now = static_cast<f32>(phase);
  phase += static_cast<f64>(hz) / rate;
  phase -= std::floor(phase);
  return now;
}

f32 AdsrAt(f32 t, f32 attack, f32 decay, f32 sustain, f32 release, f32 length) {
  if (t < 0) return 0;
  f32 level;
  const f32 held = std::min(t, length);
  if (held < attack) {
    level = held / attack;
  } else if (held < attack + decay) {
    level = 1.0f - (1.0f - sustain) * (held - attack) / decay;
  } else {
    level = sustain;
  }
  if (t > length) {
    const f32 r = (t - length) / release;
    level = r >= 1.0f ? 0.0f : level * (1.0f - r);
  }
  return level;
}

f32 DecayAt(f32 t, f32 tau) { return t < 0 ? 0.0f : std::exp(-t / tau); }

namespace {

struct CookbookTerms {
  f32 cw, alpha;
};
CookbookTerms Terms(f32 hz, f32 q, u32 rate) {
  const f32 nyquistSafe = std::min(hz, 0.45f * static_cast<f32>(rate));
  const f32 w = TwoPi * nyquistSafe / static_cast<f32>(rate);
  return {std::cos(w), std::sin(w) / (2.0f * q)};
}

}  // namespace

void Biquad::SetLowPass(f32 hz, f32 q, u32 rate) {
  const CookbookTerms t = Terms(hz, q, rate);
  const f32 a0 = 1.0f + t.alpha;
  b0 = (1.0f - t.cw) * 0.5f / a0;
  b1 = (1.0f - t.cw) / a0;
  b2 = b0;
  a1 = -2.0f * t.cw / a0;
  a2 = (1.0f - t.alpha) / a0;
}

void Biquad::SetHighPass(f32 hz, f32 q, u32 rate) {
  const CookbookTerms t = Terms(hz, q, rate);
  const f32 a0 = 1.0f + t.alpha;
  b0 = (1.0f + t.cw) * 0.5f / a0;
  b1 = -(1.0f + t.cw) / a0;
  b2 = b0;
  a1 = -2.0f * t.cw / a0;
  a2 = (1.0f - t.alpha) / a0;
}

void Biquad::SetBandPass(f32 hz, f32 q, u32 rate) {
  const CookbookTerms t = Terms(hz, q, rate);
  const f32 a0 = 1.0f + t.alpha;
  b0 = t.alpha / a0;
  b1 = 0;
  b2 = -t.alpha / a0;
  a1 = -2.0f * t.cw / a0;
  a2 = (1.0f - t.alpha) / a0;
}

void Biquad::SetPeak(f32 hz, f32 q, f32 gainDb, u32 rate) {
  const CookbookTerms t = Terms(hz, q, rate);
  const f32 a = std::pow(10.0f, gainDb / 40.0f);
  const f32 a0 = 1.0f + t.alpha / a;
  b0 = (1.0f + t.alpha * a) / a0;
  b1 = -2.0f * t.cw / a0;
  b2 = (1.0f - t.alpha * a) / a0;
  a1 = b1;
  a2 = (1.0f - t.alpha / a) / a0;
}

f32 Biquad::Run(f32 x) {
  const f32 y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

void OnePole::SetCutoff(f32 hz, u32 rate) {
  k = 1.0f - std::exp(-TwoPi * std::min(hz, 0.49f * static_cast<f32>(rate)) / static_cast<f32>(rate));
}

void MixInto(Pcm* out, const Pcm& mono, u32 frame, f32 gain, f32 pan) {
  const f32 angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * Pi;
  const f32 left = gain * std::cos(angle);
  const f32 right = gain * std::sin(angle);
  const u32 frames = out->Frames();
  for (u32 i = 0; i < mono.Frames() && frame + i < frames; ++i) {
    const f32 v = mono.samples[i * mono.channels];
    if (out->channels == 1) {
      out->samples[frame + i] += v * gain;
    } else {
      out->At(frame + i, 0) += v * left;
      out->At(frame + i, 1) += v * right;
    }
  }
}

Pcm WidenToStereo(const Pcm& mono, f32 delayMs) {
  Pcm out = MakeSilence(mono.rate, 2, 0);
  const u32 delay = static_cast<u32>(delayMs * 0.001f * mono.rate);
  const u32 frames = mono.Frames() + delay;
  out.samples.assign(static_cast<size_t>(frames) * 2, 0.0f);
  for (u32 i = 0; i < mono.Frames(); ++i) {
    out.At(i, 0) += mono.samples[i * mono.channels];
    out.At(i + delay, 1) += mono.samples[i * mono.channels];
  }
  return out;
}

void AddEcho(Pcm* pcm, f32 delayMs, f32 feedback, f32 mix) {
  const u32 delay = std::max<u32>(1, static_cast<u32>(delayMs * 0.001f * pcm->rate));
  const u32 channels = pcm->channels;
  std::vector<f32> line(static_cast<size_t>(delay) * channels, 0.0f);
  size_t at = 0;
  for (u32 i = 0; i < pcm->Frames(); ++i) {
    f32 taps[2] = {0, 0};
    for (u32 c = 0; c < channels; ++c) taps[c] = line[at * channels + c];
    for (u32 c = 0; c < channels; ++c) {
      f32& s = pcm->At(i, c);
      // On stereo each side's echo feeds the other side: the repeats alternate.
      const f32 back = channels == 2 ? taps[1 - c] : taps[c];
      line[at * channels + c] = s + feedback * back;
      s += mix * taps[c];
    }
    at = (at + 1) % delay;
  }
}

namespace {

struct Comb {
  std::vector<f32> line;
  size_t at = 0;
  f32 store = 0;
  f32 Run(f32 x, f32 feedback, f32 damping) {
    const f32 out = line[at];
    store = out * (1.0f - damping) + store * damping;
    line[at] = x + store * feedback;
    at = (at + 1) % line.size();
    return out;
  }
};

struct AllPass {
  std::vector<f32> line;
  size_t at = 0;
  f32 Run(f32 x) {
    const f32 held = line[at];
    const f32 out = -x + held;
    line[at] = x + held * 0.5f;
    at = (at + 1) % line.size();
    return out;
  }
};

}  // namespace

void AddReverb(Pcm* pcm, f32 size, f32 damping, f32 mix) {
  // Delay lengths in samples at 44.1 kHz, the right channel slightly longer.
  static const u32 combLengths[4] = {1116, 1188, 1277, 1356};
  static const u32 allPassLengths[2] = {556, 441};
  const f32 scale = static_cast<f32>(pcm->rate) / 44100.0f;
  const f32 feedback = 0.7f + 0.28f * std::clamp(size, 0.0f, 1.0f);
  for (u32 c = 0; c < pcm->channels; ++c) {
    Comb combs[4];
    AllPass passes[2];
    for (int k = 0; k < 4; ++k)
      combs[k].line.assign(std::max<u32>(1, static_cast<u32>((combLengths[k] + 23 * c) * scale)), 0.0f);
    for (int k = 0; k < 2; ++k)
      passes[k].line.assign(std::max<u32>(1, static_cast<u32>((allPassLengths[k] + 23 * c) * scale)), 0.0f);
    for (u32 i = 0; i < pcm->Frames(); ++i) {
      f32& s = pcm->At(i, c);
      const f32 in = s * 0.25f;
      f32 wet = 0;
      for (Comb& comb : combs) wet += comb.Run(in, feedback, damping);
      for (AllPass& pass : passes) wet = pass.Run(wet);
      s += mix * wet;
    }
  }
}

void Normalize(Pcm* pcm, f32 peakDb) {
  f32 peak = 0;
  for (f32 v : pcm->samples) peak = std::max(peak, std::fabs(v));
  if (peak <= 0) return;
  const f32 k = DbToGain(peakDb) / peak;
  for (f32& v : pcm->samples) v *= k;
}

void FadeIn(Pcm* pcm, f32 seconds) {
  const u32 n = std::min(pcm->Frames(), static_cast<u32>(seconds * pcm->rate));
  for (u32 i = 0; i < n; ++i)
    for (u32 c = 0; c < pcm->channels; ++c) pcm->At(i, c) *= static_cast<f32>(i) / static_cast<f32>(n);
}

void FadeOut(Pcm* pcm, f32 seconds) {
  const u32 frames = pcm->Frames();
  const u32 n = std::min(frames, static_cast<u32>(seconds * pcm->rate));
  for (u32 i = 0; i < n; ++i)
    for (u32 c = 0; c < pcm->channels; ++c) pcm->At(frames - 1 - i, c) *= static_cast<f32>(i) / static_cast<f32>(n);
}

void Saturate(Pcm* pcm, f32 drive) {
  const f32 norm = 1.0f / std::tanh(drive);
  for (f32& v : pcm->samples) v = std::tanh(v * drive) * norm;
}

Pcm Resample(const Pcm& pcm, u32 rate) {
  if (rate == pcm.rate) return pcm;
  Pcm out;
  out.rate = rate;
  out.channels = pcm.channels;
  const f64 step = static_cast<f64>(pcm.rate) / rate;
  const u32 frames = static_cast<u32>(static_cast<f64>(pcm.Frames()) / step);
  out.samples.assign(static_cast<size_t>(frames) * pcm.channels, 0.0f);
  // A Hann-windowed sinc over 16 zero crossings each side, tabulated; the cut-off follows
  // the lower of the two rates.
  constexpr i32 half = 16;
  constexpr i32 perCrossing = 512;
  static const std::vector<f64> kernel = [] {
    std::vector<f64> k(half * perCrossing + 2);
    for (size_t n = 0; n < k.size(); ++n) {
      const f64 d = static_cast<f64>(n) / perCrossing;
      const f64 sinc = n == 0 ? 1.0 : std::sin(M_PI * d) / (M_PI * d);
      k[n] = d >= half ? 0.0 : sinc * (0.5 + 0.5 * std::cos(M_PI * d / half));
    }
    return k;
  }();
  const f64 cutoff = std::min(1.0, 1.0 / step) * 0.95;
  const f64 reach = half / cutoff;
  const i64 inFrames = pcm.Frames();
  for (u32 i = 0; i < frames; ++i) {
    const f64 centre = i * step;
    const i64 first = static_cast<i64>(std::ceil(centre - reach));
    const i64 last = static_cast<i64>(std::floor(centre + reach));
    f64 acc[2] = {0, 0};
    f64 weightSum = 0;
    for (i64 j = first; j <= last; ++j) {
      const f64 pos = std::fabs(static_cast<f64>(j) - centre) * cutoff * perCrossing;
      const size_t k = static_cast<size_t>(pos);
      if (k + 1 >= kernel.size()) continue;
      const f64 frac = pos - static_cast<f64>(k);
      const f64 w = kernel[k] + (kernel[k + 1] - kernel[k]) * frac;
      weightSum += w;
      if (j < 0 || j >= inFrames) continue;
      for (u32 c = 0; c < pcm.channels; ++c) acc[c] += w * pcm.samples[static_cast<size_t>(j) * pcm.channels + c];
    }
    for (u32 c = 0; c < pcm.channels; ++c)
      out.samples[static_cast<size_t>(i) * pcm.channels + c] = static_cast<f32>(weightSum > 0 ? acc[c] / weightSum : 0);
  }
  return out;
}

std::vector<i16> ToPcm16(const Pcm& pcm) {
  std::vector<i16> out(pcm.samples.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const f32 v = std::clamp(pcm.samples[i], -1.0f, 1.0f) * 32767.0f;
    out[i] = static_cast<i16>(std::lround(v));
  }
  return out;
}

}  // namespace soundart
