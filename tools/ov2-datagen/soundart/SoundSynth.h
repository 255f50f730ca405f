// The generator's sound kit: float sample buffers, oscillators, envelopes, filters, echo and
// reverb, resampling and the conversion to 16-bit samples. Every sound of the data set is
// built from these; all of it is deterministic (the noise comes from a seeded sequence).
#pragma once

#include <vector>

#include "core/Types.h"

namespace soundart {

inline constexpr f32 Pi = 3.14159265358979f;
inline constexpr f32 TwoPi = 6.28318530717959f;

// Interleaved float samples, full scale 1.0.
struct Pcm {
  u32 rate = 22050;
  u32 channels = 1;
  std::vector<f32> samples;

  u32 Frames() const { return channels ? static_cast<u32>(samples.size() / channels) : 0; }
  f32 Seconds() const { return rate ? static_cast<f32>(Frames()) / static_cast<f32>(rate) : 0.0f; }
  f32& At(u32 frame, u32 channel) { return samples[static_cast<size_t>(frame) * channels + channel]; }
};

Pcm MakeSilence(u32 rate, u32 channels, f32 seconds);

// The sound kit's own noise: a 64-bit SplitMix sequence from a fixed seed.
struct SoundRandom {
  u64 state;
  explicit SoundRandom(u64 seed) : state(seed * 0x2545F4914F6CDD1Dull + 0x5851F42D4C957F2Dull) {}
  u64 Next64();
  f32 Unit();      // 0..1
  f32 Bipolar();   // -1..1
  f32 Range(f32 lo, f32 hi) { return lo + (hi - lo) * Unit(); }
  u32 Below(u32 n);
};

f32 MidiToHz(f32 note);
f32 DbToGain(f32 db);

// One period of a waveform at phase 0..1 (band-limited only by the choice of frequencies).
f32 SineWave(f32 phase);
f32 SquareWave(f32 phase, f32 duty);
f32 SawWave(f32 phase);
f32 TriangleWave(f32 phase);

// An oscillator whose frequency may change every sample.
struct Oscillator {
  f64 phase = 0;
  // Advances by hz at rate and returns the phase before the step (0..1).
  f32 Step(f32 hz, u32 rate);
};

// Attack, decay to sustain, release; t and the times in seconds, length when release starts.
f32 AdsrAt(f32 t, f32 attack, f32 decay, f32 sustain, f32 release, f32 length);
// exp(-t / tau) for t >= 0.
f32 DecayAt(f32 t, f32 tau);

// The biquad filters of the audio cookbook, direct form I.
struct Biquad {
  f32 b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  f32 x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  void SetLowPass(f32 hz, f32 q, u32 rate);
  void SetHighPass(f32 hz, f32 q, u32 rate);
  void SetBandPass(f32 hz, f32 q, u32 rate);
  void SetPeak(f32 hz, f32 q, f32 gainDb, u32 rate);
  f32 Run(f32 x);
};

// One-pole low-pass: y += k (x - y).
struct OnePole {
  f32 y = 0;
  f32 k = 1;
  void SetCutoff(f32 hz, u32 rate);
  f32 Run(f32 x) { return y += k * (x - y); }
};

// Adds a mono signal into a stereo buffer at frame, with a constant-power pan (-1..1).
void MixInto(Pcm* out, const Pcm& mono, u32 frame, f32 gain, f32 pan);
// A mono source spread to two channels with a small delay on one side.
Pcm WidenToStereo(const Pcm& mono, f32 delayMs);
// A delay line with feedback; on stereo the echoes alternate sides.
void AddEcho(Pcm* pcm, f32 delayMs, f32 feedback, f32 mix);
// A small room: parallel combs into serial all-passes, per channel, mixed in.
void AddReverb(Pcm* pcm, f32 size, f32 damping, f32 mix);
// Scales so that the largest magnitude is the given level in dB full scale.
void Normalize(Pcm* pcm, f32 peakDb);
void FadeIn(Pcm* pcm, f32 seconds);
void FadeOut(Pcm* pcm, f32 seconds);
// Soft saturation of every sample (tanh with a drive).
void Saturate(Pcm* pcm, f32 drive);
// Windowed-sinc resampling to another rate.
Pcm Resample(const Pcm& pcm, u32 rate);
// Rounded and clamped 16-bit samples, interleaved.
std::vector<i16> ToPcm16(const Pcm& pcm);

}  // namespace soundart
