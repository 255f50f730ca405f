/*
 * Synthesizes short sound effects as PCM buffers, building each sample from oscillators, filtered
 * noise and time envelopes. A maker allocates a silent buffer, whose length fixes the duration,
 * fills it frame by frame, adds echo or reverb where wanted, and hands it to Finish for the
 * closing fade and level; the wind loop shapes its own ends instead. Oscillators and filters carry
 * state from one sample to the next, so they are stepped once per frame and in order. Makers share
 * no state, and their noise generators start from fixed seeds, so adding or reordering random
 * draws changes the resulting sound.
 */
#include "EffectsArt.h"

#include <algorithm>
#include <cmath>

namespace soundart {
namespace {

// Derived from the index instead of by adding a step each frame, so rounding errors do not build
// up over a long sound. At 44100 Hz, frame 22050 gives 0.5 s.
f32 Time(u32 i, u32 rate) { return static_cast<f32>(i) / static_cast<f32>(rate); }

// An exponential glide from a to b over the given time, held at b afterwards.
f32 Glide(f32 a, f32 b, f32 t, f32 over) { return a * std::pow(b / a, std::min(t / over, 1.0f)); }

// The fade comes before the normalisation, so the peak is measured on what remains after it.
// Levels inside a maker are therefore only relative: sums may exceed 1.0, and peakDb alone sets
// the final loudness.
Pcm Finish(Pcm p, f32 fadeOutSeconds, f32 peakDb = -1.0f) {
  FadeOut(&p, fadeOutSeconds);
  Normalize(&p, peakDb);
  return p;
}

}  // namespace

Pcm MakeRebound(u32 rate) {
  Pcm p = MakeSilence(rate, 1, 0.28f);
  SoundRandom rnd(11);
  Biquad ring;
  ring.SetBandPass(1850.0f, 9.0f, rate);
  Oscillator a, b;
  for (u32 i = 0; i < p.Frames(); ++i) {
    const f32 t = Time(i, rate);
    // The click is shaped before it enters the band-pass, so the raw and the ringing part below
    // come from the same burst.
    const f32 click = rnd.Bipolar() * DecayAt(t, 0.004f);
    // The two tones are a fifth apart (1395 / 930 = 1.5), and the upper one has the shorter decay,
    // so the knock darkens as it fades.
    const f32 tone = 0.55f * SineWave(a.Step(930.0f, rate)) * DecayAt(t, 0.045f) +
                     0.3f * SineWave(b.Step(1395.0f, rate)) * DecayAt(t, 0.03f);
    p.samples[i] = 0.6f * click + 3.0f * ring.Run(click) + tone;
  }
  return Finish(p, 0.03f);
}

Pcm MakeWallHit(u32 rate) {
  Pcm p = MakeSilence(rate, 1, 0.32f);
  SoundRandom rnd(12);
  Biquad dull;
  dull.SetLowPass(900.0f, 0.8f, rate);
  Oscillator body;
  for (u32 i = 0; i < p.Frames(); ++i) {
    const f32 t = Time(i, rate);
    // The oscillator accumulates phase, which keeps the wave continuous while the pitch moves;
    // multiplying t by a changing frequency would bend the pitch wrongly. The glide is
    // exponential: halfway, at 0.06 s, it stands near 91 Hz, the geometric mean of 150 and 55.
    const f32 thump = SineWave(body.Step(Glide(150.0f, 55.0f, t, 0.12f), rate)) * DecayAt(t, 0.07f);
    const f32 knock = dull.Run(rnd.Bipolar()) * DecayAt(t, 0.018f);
    p.samples[i] = thump + 1.8f * knock;
  }
  return Finish(p, 0.05f);
}

Pcm MakeFlipperUp(u32 rate) {
  Pcm p = MakeSilence(rate, 1, 0.17f);
  SoundRandom rnd(13);
  Biquad metal, snap;
  metal.SetBandPass(3200.0f, 14.0f, rate);
  snap.SetHighPass(1800.0f, 0.7f, rate);
  Oscillator thump;
  for (u32 i = 0; i < p.Frames(); ++i) {
    const f32 t = Time(i, rate);
    // One noise value per frame drives both filters, so the snap and the metallic ring belong to
    // the same strike.
    const f32 n = rnd.Bipolar();
    p.samples[i] = 0.8f * snap.Run(n) * DecayAt(t, 0.006f) + 2.5f * metal.Run(n * DecayAt(t, 0.01f)) +
                   0.7f * SineWave(thump.Step(Glide(120.0f, 80.0f, t, 0.05f), rate)) * DecayAt(t, 0.035f);
  }
  return Finish(p, 0.03f);
}

Pcm MakeFlipperDown(u32 rate) {
  Pcm p = MakeSilence(rate, 1, 0.14f);
  SoundRandom rnd(14);
  Biquad soft;
  soft.SetLowPass(1500.0f, 0.7f, rate);
  Oscillator thump;
  for (u32 i = 0; i < p.Frames(); ++i) {
    const f32 t = Time(i, rate);
    p.samples[i] = 1.2f * soft.Run(rnd.Bipolar()) * DecayAt(t, 0.012f) +
                   0.8f * SineWave(thump.Step(Glide(95.0f, 60.0f, t, 0.06f), rate)) * DecayAt(t, 0.03f);
  }
  // Peaks 2 dB below the up stroke, which uses Finish's default of -1 dB.
  return Finish(p, 0.03f, -3.0f);
}

Pcm MakeMenuBlip(u32 rate) {
  Pcm p = MakeSilence(rate, 1, 0.11f);
  Biquad smooth;
  smooth.SetLowPass(5000.0f, 0.7f, rate);
  Oscillator osc;
  for (u32 i = 0; i < p.Frames(); ++i) {
    const f32 t = Time(i, rate);
    // Both notes come from one oscillator, so the phase runs on through the step up at 35 ms and
    // the waveform does not restart there.
    const f32 hz = t < 0.035f ? 988.0f : 1319.0f;
    const f32 env = std::min(t / 0.003f, 1.0f) * DecayAt(t, 0.05f);
    p.samples[i] = smooth.Run(SquareWave(osc.Step(hz, rate), 0.5f)) * env;
  }
  return Finish(p, 0.02f, -4.0f);
}

Pcm MakeMenuRefusal(u32 rate) {
  Pcm p = MakeSilence(rate, 1, 0.36f);
  Biquad smooth;
  smooth.SetLowPass(1300.0f, 0.9f, rate);
  Oscillator a, b;
  for (u32 i = 0; i < p.Frames(); ++i) {
    const f32 t = Time(i, rate);
    // Two buzzes of 130 ms with a short gap.
    const f32 local = t < 0.16f ? t : t - 0.18f;
    // The gate also hides the stretch from 0.16 to 0.18 s, where local is negative: at t = 0.17 it
    // is -0.01, which would give a gain of -2.5 in the next line. Changing either set of times
    // means checking the other.
    const f32 gate = (t < 0.13f || (t >= 0.18f && t < 0.33f)) ? 1.0f : 0.0f;
    const f32 env = gate * std::min(local / 0.004f, 1.0f);
    // The two saws lie 7 Hz apart, so their fundamentals beat seven times a second, which makes
    // the buzz rough. They keep running through the gap; only the gain is cut.
    p.samples[i] = smooth.Run(0.5f * SawWave(a.Step(140.0f, rate)) + 0.5f * SawWave(b.Step(147.0f, rate))) * env;
  }
  OnePole declick;
  declick.SetCutoff(400.0f, rate);
  for (f32& s : p.samples) s = s * 0.7f + 0.3f * declick.Run(s);
  return Finish(p, 0.02f, -3.0f);
}

Pcm MakeAlarm(u32 rate) {
  const f32 beep = 0.125f;
  // Eight slots of 0.125 s make one second of beeps, and the extra 0.2 s leaves room for the
  // reverb to ring out.
  Pcm p = MakeSilence(rate, 2, 8 * beep + 0.2f);
  Biquad smoothL, smoothR;
  smoothL.SetLowPass(4000.0f, 0.7f, rate);
  smoothR.SetLowPass(4000.0f, 0.7f, rate);
  Oscillator osc;
  for (u32 i = 0; i < p.Frames(); ++i) {
    const f32 t = Time(i, rate);
    // k is the beep slot and local the time within it: t = 0.3 gives slot 2 and local 0.05. Frames
    // in the tail have k of 8 or more and stay silent.
    const i32 k = static_cast<i32>(t / beep);
    const f32 local = t - static_cast<f32>(k) * beep;
    const bool on = k < 8 && local < beep * 0.85f;
    const f32 hz = (k % 2 == 0) ? 740.0f : 988.0f;
    const f32 ph = osc.Step(hz, rate);
    const f32 v = on ? (0.6f * SquareWave(ph, 0.5f) + 0.4f * SineWave(ph)) * std::min(local / 0.004f, 1.0f) : 0.0f;
    // The two tones sit on opposite sides.
    const f32 side = (k % 2 == 0) ? 0.75f : 0.25f;
    // An even slot has side 0.75, so left gets 0.35 of the signal and right 1.05; odd slots swap
    // these. Each channel needs its own filter because the filter remembers its past input.
    p.At(i, 0) = smoothL.Run(v * (1.0f - side) * 1.4f);
    p.At(i, 1) = smoothR.Run(v * side * 1.4f);
  }
  AddReverb(&p, 0.3f, 0.5f, 0.15f);
  return Finish(p, 0.1f, -2.0f);
}

Pcm MakeDisplayOn(u32 rate) {
  Pcm p = MakeSilence(rate, 1, 0.75f);
  static const f32 notes[6] = {72, 76, 79, 84, 88, 91};
  Oscillator hum, overtone;
  Biquad humFilter;
  humFilter.SetLowPass(700.0f, 0.9f, rate);
  for (u32 i = 0; i < p.Frames(); ++i) {
    const f32 t = Time(i, rate);
    const f32 hz = Glide(55.0f, 110.0f, t, 0.45f);
    // The ratio 2.01 sets the second saw just off the octave, so it drifts slowly against the
    // hum's second harmonic: at 110 Hz they are 221.1 and 220 Hz, about one beat a second.
    f32 v = 0.35f * humFilter.Run(SawWave(hum.Step(hz, rate)) + 0.5f * SawWave(overtone.Step(hz * 2.01f, rate))) *
            std::min(t / 0.1f, 1.0f);
    for (int n = 0; n < 6; ++n) {
      // Notes enter 60 ms apart, from 0.05 s to 0.35 s, and earlier ones ring on beneath later
      // ones. Each has a constant pitch, so its phase can be computed straight from local without
      // an oscillator per note.
      const f32 start = 0.06f * static_cast<f32>(n) + 0.05f;
      const f32 local = t - start;
      // Before its start a note must be skipped, since a negative local would produce a negative
      // phase and a negative attack gain.
      if (local < 0) continue;
      const f32 f = MidiToHz(notes[n]);
      v += 0.3f * (TriangleWave(std::fmod(local * f, 1.0f)) * 0.7f + 0.3f * SineWave(std::fmod(local * f * 2.0f, 1.0f))) *
           std::min(local / 0.002f, 1.0f) * DecayAt(local, 0.09f);
    }
    p.samples[i] = v;
  }
  AddReverb(&p, 0.4f, 0.4f, 0.2f);
  return Finish(p, 0.15f, -2.0f);
}

Pcm MakeBonusChime(u32 rate) {
  Pcm p = MakeSilence(rate, 2, 1.1f);
  SoundRandom rnd(21);
  // A pentatonic shimmer of struck bells, each with two inharmonic partials.
  static const f32 scale[5] = {0, 2, 4, 7, 9};
  for (int n = 0; n < 12; ++n) {
    const f32 start = 0.045f * static_cast<f32>(n) + rnd.Range(0.0f, 0.02f);
    const f32 note = 84.0f + scale[rnd.Below(5)] + 12.0f * static_cast<f32>(rnd.Below(2));
    const f32 f = MidiToHz(note);
    // Each bell is rendered alone from its own time zero, so its phase and envelope need no
    // offset; the start time is applied only when it is mixed in.
    Pcm bell = MakeSilence(rate, 1, 0.6f);
    for (u32 i = 0; i < bell.Frames(); ++i) {
      const f32 t = Time(i, rate);
      // The upper partial is multiplied by both decays, so it fades before the fundamental. Its
      // ratio of 2.76 is not a whole number, which gives the metallic colour.
      bell.samples[i] = (SineWave(std::fmod(t * f, 1.0f)) + 0.35f * SineWave(std::fmod(t * f * 2.76f, 1.0f)) *
                                                              DecayAt(t, 0.08f)) *
                        std::min(t / 0.002f, 1.0f) * DecayAt(t, 0.22f);
    }
    MixInto(&p, bell, static_cast<u32>(start * rate), 0.35f, rnd.Range(-0.8f, 0.8f));
  }
  AddEcho(&p, 90.0f, 0.3f, 0.3f);
  AddReverb(&p, 0.5f, 0.3f, 0.25f);
  return Finish(p, 0.2f, -2.0f);
}

Pcm MakeEnemyWarpIn(u32 rate) {
  Pcm p = MakeSilence(rate, 2, 0.8f);
  SoundRandom rnd(22);
  Oscillator osc, wobble;
  Biquad hiss;
  hiss.SetBandPass(3000.0f, 2.0f, rate);
  for (u32 i = 0; i < p.Frames(); ++i) {
    const f32 t = Time(i, rate);
    // The wobble scales the pitch, so its width grows with the glide: around 1500 Hz it swings
    // between 1410 and 1590 Hz.
    const f32 hz = Glide(180.0f, 1500.0f, t, 0.6f) * (1.0f + 0.06f * SineWave(wobble.Step(17.0f, rate)));
    const f32 env = std::min(t / 0.05f, 1.0f) * (t > 0.6f ? DecayAt(t - 0.6f, 0.05f) : 1.0f);
    const f32 v = (0.7f * SineWave(osc.Step(hz, rate)) + 0.3f * hiss.Run(rnd.Bipolar()) * 4.0f) * env;
    const f32 pan = std::clamp(t / 0.65f, 0.0f, 1.0f);  // left to right
    // Sine and cosine gains keep the total power constant during the crossing, as their squares
    // add up to 1; in the middle both are about 0.71. The clamp on pan holds the sound at the
    // right after 0.65 s, where the cosine would otherwise turn negative.
    p.At(i, 0) = v * std::cos(pan * 0.5f * Pi);
    p.At(i, 1) = v * std::sin(pan * 0.5f * Pi);
  }
  AddReverb(&p, 0.4f, 0.4f, 0.2f);
  return Finish(p, 0.05f);
}

Pcm MakeDefendersDown(u32 rate) {
  Pcm p = MakeSilence(rate, 2, 0.95f);
  SoundRandom rnd(23);
  Oscillator osc, sub;
  Biquad tone, burstL, burstR;
  tone.SetLowPass(3500.0f, 1.2f, rate);
  burstL.SetLowPass(2500.0f, 0.7f, rate);
  burstR.SetLowPass(2500.0f, 0.7f, rate);
  for (u32 i = 0; i < p.Frames(); ++i) {
    const f32 t = Time(i, rate);
    const f32 hz = Glide(1300.0f, 70.0f, t, 0.65f);
    const f32 zap = tone.Run(SawWave(osc.Step(hz, rate)) + 0.5f * SquareWave(sub.Step(hz * 0.5f, rate), 0.3f)) *
                    DecayAt(t, 0.35f);
    const f32 burst = t > 0.15f ? DecayAt(t - 0.15f, 0.15f) : 0.0f;
    // The zap is identical in both channels and sits in the middle, while separate noise draws
    // make the burst wide. The burst filters run from the first frame, so they are already settled
    // when the burst opens at 0.15 s.
    p.At(i, 0) = 0.6f * zap + burst * burstL.Run(rnd.Bipolar());
    p.At(i, 1) = 0.6f * zap + burst * burstR.Run(rnd.Bipolar());
  }
  AddReverb(&p, 0.6f, 0.4f, 0.25f);
  return Finish(p, 0.1f);
}

Pcm MakeWindLoop(u32 rate, f32 seconds) {
  Pcm p = MakeSilence(rate, 1, seconds);
  const u32 frames = p.Frames();
  SoundRandom rnd(31);
  Biquad whistle, body;
  OnePole rumble;
  rumble.SetCutoff(120.0f, rate);
  // Gust shapes repeat a whole number of times per loop, so the loop's two ends match.
  const f32 loop = static_cast<f32>(frames) / static_cast<f32>(rate);
  for (u32 i = 0; i < frames; ++i) {
    const f32 t = Time(i, rate);
    const f32 x = t / loop;
    // The centre stays within 520 plus or minus 400, so 120 to 920 Hz. Larger swings could push it
    // to zero or below, which is no usable filter frequency.
    const f32 centre = 520.0f + 260.0f * SineWave(x * 2.0f) + 140.0f * SineWave(x * 5.0f + 0.3f);
    // The filters are retuned every 64 frames only, which saves work and is fine enough for such
    // slow gusts. Frame 0 is included, so both are tuned before their first sample.
    if (i % 64 == 0) {
      whistle.SetBandPass(centre, 3.5f, rate);
      body.SetBandPass(centre * 0.45f, 0.8f, rate);
    }
    const f32 n = rnd.Bipolar();
    // The swings add up to 0.45, so the gust gain stays between 0.1 and 1.0 and never flips sign.
    // The rumble below is not scaled by it and fills the lulls.
    const f32 gust = 0.55f + 0.3f * SineWave(x * 3.0f) + 0.15f * SineWave(x * 7.0f + 0.6f);
    p.samples[i] = gust * (1.6f * whistle.Run(n) + 0.9f * body.Run(n)) + 2.5f * rumble.Run(n);
  }
  // The lull at the seam: a raised-cosine dip over the first and last 150 ms.
  const u32 edge = std::min(frames / 4, static_cast<u32>(0.15f * rate));
  // The weight is 0 at i = 0, so the first and last samples become exactly zero. The cap of a
  // quarter of the frames keeps the two dips apart in a short buffer, and with fewer than four
  // frames edge is 0 and the loop is skipped.
  for (u32 i = 0; i < edge; ++i) {
    const f32 w = 0.5f - 0.5f * std::cos(Pi * static_cast<f32>(i) / static_cast<f32>(edge));
    p.samples[i] *= w;
    p.samples[frames - 1 - i] *= w;
  }
  // Finish is not used here: its fade would lower only the end and upset the matching dips at the
  // seam.
  Normalize(&p, -4.0f);
  return p;
}

Pcm MakeRayGun(u32 rate, i32 variant) {
  SoundRandom rnd(40 + static_cast<u64>(variant));
  Oscillator osc, mod;
  Biquad smooth;
  smooth.SetLowPass(6000.0f, 0.8f, rate);
  Pcm p;
  // Every case must assign p, which has no frames before that. Any variant outside 1 to 4 takes
  // the default branch, and only case 4 draws noise.
  switch (variant) {
    case 1: {  // the classic falling square
      p = MakeSilence(rate, 1, 0.24f);
      for (u32 i = 0; i < p.Frames(); ++i) {
        const f32 t = Time(i, rate);
        p.samples[i] = smooth.Run(SquareWave(osc.Step(Glide(1900.0f, 240.0f, t, 0.18f), rate), 0.35f)) *
                       std::min(t / 0.002f, 1.0f) * DecayAt(t, 0.08f);
      }
      break;
    }
    case 2: {  // a ringing sine with vibrato
      p = MakeSilence(rate, 1, 0.34f);
      for (u32 i = 0; i < p.Frames(); ++i) {
        const f32 t = Time(i, rate);
        const f32 hz = Glide(2500.0f, 420.0f, t, 0.28f) * (1.0f + 0.05f * SineWave(mod.Step(30.0f, rate)));
        const f32 ph = osc.Step(hz, rate);
        // The overtone is taken from the same phase, so it follows the vibrato exactly. Because 3
        // is a whole number, it stays continuous when ph wraps.
        p.samples[i] = (SineWave(ph) * 0.8f + 0.2f * SineWave(std::fmod(ph * 3.0f, 1.0f))) *
                       std::min(t / 0.002f, 1.0f) * DecayAt(t, 0.1f);
      }
      break;
    }
    case 3: {  // a quick double shot
      p = MakeSilence(rate, 1, 0.3f);
      for (u32 i = 0; i < p.Frames(); ++i) {
        const f32 t = Time(i, rate);
        // Resetting local at 0.11 s restarts both glides and the envelope for the second shot,
        // while the oscillator phases run on. Here mod is a second voice, not a modulator.
        const f32 local = t < 0.11f ? t : t - 0.11f;
        p.samples[i] = smooth.Run(0.6f * SawWave(osc.Step(Glide(1600.0f, 300.0f, local, 0.09f), rate)) +
                                  0.4f * SquareWave(mod.Step(Glide(800.0f, 150.0f, local, 0.09f), rate), 0.5f)) *
                       std::min(local / 0.002f, 1.0f) * DecayAt(local, 0.045f);
      }
      break;
    }
    case 4: {  // a heavy blaster with grit
      p = MakeSilence(rate, 1, 0.42f);
      Biquad grit;
      grit.SetBandPass(1200.0f, 1.5f, rate);
      for (u32 i = 0; i < p.Frames(); ++i) {
        const f32 t = Time(i, rate);
        const f32 hz = Glide(950.0f, 85.0f, t, 0.3f);
        p.samples[i] = (smooth.Run(SawWave(osc.Step(hz, rate))) + 1.5f * grit.Run(rnd.Bipolar()) * DecayAt(t, 0.05f)) *
                       std::min(t / 0.002f, 1.0f) * DecayAt(t, 0.14f);
      }
      break;
    }
    default: {  // a humming beam that sinks
      p = MakeSilence(rate, 1, 0.6f);
      for (u32 i = 0; i < p.Frames(); ++i) {
        const f32 t = Time(i, rate);
        const f32 hz = Glide(660.0f, 330.0f, t, 0.55f);
        const f32 fm = SineWave(mod.Step(hz * 1.5f, rate)) * 2.5f * DecayAt(t, 0.3f);
        const f32 ph = osc.Step(hz, rate);
        // The modulation moves the phase by at most 0.16 * 2.5 = 0.4 of a cycle. Adding 1.0 keeps
        // the sum positive, since fmod would return a negative phase for a negative input.
        p.samples[i] = SineWave(std::fmod(ph + 0.16f * fm + 1.0f, 1.0f)) * AdsrAt(t, 0.01f, 0.1f, 0.7f, 0.15f, 0.42f);
      }
      break;
    }
  }
  AddReverb(&p, 0.3f, 0.5f, 0.12f);
  return Finish(p, 0.03f);
}

Pcm MakeExplosion(u32 rate, u32 channels, i32 variant) {
  // Higher variants are longer and deeper: variants 1 to 3 last 1.7, 2.0 and 2.3 s, with boomHz at
  // 56, 50 and 44.
  const f32 length = 1.4f + 0.3f * static_cast<f32>(variant);
  Pcm p = MakeSilence(rate, channels, length);
  SoundRandom rnd(50 + static_cast<u64>(variant));
  const f32 boomHz = 62.0f - 6.0f * static_cast<f32>(variant);
  // Filters and oscillator start afresh for each channel, but rnd runs on. The channels therefore
  // get different noise and sound wide, while the sub tone is the same in both.
  for (u32 c = 0; c < channels; ++c) {
    Biquad roar;
    OnePole brown;
    brown.SetCutoff(900.0f, rate);
    Oscillator sub;
    for (u32 i = 0; i < p.Frames(); ++i) {
      const f32 t = Time(i, rate);
      if (i % 32 == 0) roar.SetLowPass(Glide(4200.0f, 160.0f, t, length * 0.7f), 0.9f, rate);
      const f32 n = rnd.Bipolar();
      f32 v = roar.Run(n) * DecayAt(t, 0.25f + 0.1f * static_cast<f32>(variant)) * std::min(t / 0.004f, 1.0f);
      v += 0.9f * brown.Run(n) * DecayAt(t, 0.6f);
      v += 0.9f * SineWave(sub.Step(Glide(boomHz * 1.6f, boomHz * 0.6f, t, 0.5f), rate)) * DecayAt(t, 0.35f);
      // Crackles of debris over the first part.
      if (t < 0.8f && rnd.Unit() < 0.0025f) v += rnd.Bipolar() * 0.8f * DecayAt(t, 0.4f);
      p.At(i, c) = v;
    }
  }
  if (channels == 2) AddEcho(&p, 180.0f, 0.25f, 0.2f);
  AddReverb(&p, 0.7f, 0.5f, 0.2f);
  // Saturation follows the reverb so that the tail is driven too, and precedes Finish because it
  // alters the peak.
  Saturate(&p, 1.3f);
  return Finish(p, 0.3f);
}

Pcm MakeSmallExplosion(u32 rate, i32 variant) {
  const f32 length = 0.4f + 0.1f * static_cast<f32>(variant);
  Pcm p = MakeSilence(rate, 1, length);
  SoundRandom rnd(60 + static_cast<u64>(variant));
  Biquad roar;
  Oscillator sub;
  // Variants 1 to 3 start their thump at 120, 100 and 80 Hz and fall an octave within 0.15 s,
  // while the length grows from 0.5 to 0.7 s.
  const f32 thumpHz = 140.0f - 20.0f * static_cast<f32>(variant);
  for (u32 i = 0; i < p.Frames(); ++i) {
    const f32 t = Time(i, rate);
    // Tying the sweep to the length makes the filter close at the same relative point in each
    // variant: after 0.3 s of 0.5 s for variant 1.
    if (i % 32 == 0) roar.SetLowPass(Glide(5500.0f, 500.0f, t, length * 0.6f), 0.8f, rate);
    f32 v = roar.Run(rnd.Bipolar()) * std::min(t / 0.002f, 1.0f) * DecayAt(t, 0.09f + 0.02f * static_cast<f32>(variant));
    v += 0.7f * SineWave(sub.Step(Glide(thumpHz, thumpHz * 0.5f, t, 0.15f), rate)) * DecayAt(t, 0.08f);
    p.samples[i] = v;
  }
  AddReverb(&p, 0.4f, 0.5f, 0.15f);
  return Finish(p, 0.06f);
}

}  // namespace soundart
