/*
 * Composes and renders a whole music track from a small plan of key, tempo, chords and section
 * lengths. MakeMusicTrack renders a drum kit and two melody phrases first, then walks the bars and
 * adds pad, arpeggio, bass, drums and lead to two stereo buses. The wet bus gets echo and reverb
 * before both are summed, saturated, faded and levelled. One random generator, seeded from the
 * plan, runs through phrases, notes and drum bars, so the output depends on the order of the
 * calls: an added or moved draw changes what follows it.
 */
#include "MusicArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace soundart {
namespace {

// Natural minor, in semitones above the key.
constexpr i32 MinorScale[7] = {0, 2, 3, 5, 7, 8, 10};

struct Chord {
  // Degrees count from 0, so 4 is the fifth note of the scale. Degree 1 has a fifth of only six
  // semitones, while the bass adds a fixed seven for its fifth; no plan uses that degree.
  i32 degree;       // scale degree of the root, 0..6
  i32 raisedThird;  // 1: the major chord on that degree (the dominant of a minor key)
};

// Selects both the drum pattern in PlayDrumBar and the bass rhythm in MakeMusicTrack. Driving also
// keeps the bass and a kick on each beat going through the intro.
enum class Feel { Straight, HalfTime, Driving };

struct TrackPlan {
  i32 key;  // MIDI note of the key's tonic in the bass register's octave above (e.g. 57 = A3)
  f32 bpm;
  Chord chords[4];
  i32 introBars, grooveBars, melodyBars, outroBars;
  Feel feel;
  u64 seed;
  i32 loops;  // 1: ends in time for the loop, no fade
};

// Section lengths here are multiples of four bars, so each section opens on the first of the four
// chords, which repeat by bar number. The melody has to start on an even bar, because phrases are
// two bars long and are started on even bars.
const TrackPlan Plans[MusicTrackCount] = {
    {57, 112.0f, {{0, 0}, {5, 0}, {2, 0}, {6, 0}}, 4, 8, 8, 4, Feel::Straight, 101, 0},
    {62, 124.0f, {{0, 0}, {5, 0}, {3, 0}, {4, 1}}, 4, 8, 8, 4, Feel::Straight, 202, 0},
    {64, 96.0f, {{0, 0}, {5, 0}, {6, 0}, {4, 0}}, 0, 8, 8, 0, Feel::HalfTime, 303, 1},
    {60, 140.0f, {{0, 0}, {5, 0}, {6, 0}, {4, 1}}, 4, 12, 12, 4, Feel::Driving, 404, 0},
};

i32 ScaleNote(i32 key, i32 degree) {
  // Division rounded down, so that step stays in 0..6 below the key too. Degree 9 is octave 1,
  // step 2: key + 15. Degree -2 is octave -1, step 5: key - 12 + 8 = key - 4.
  const i32 octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  const i32 step = degree - octave * 7;
  return key + 12 * octave + MinorScale[step];
}

// The three notes of a chord, root first, in the octave of key.
void ChordNotes(i32 key, const Chord& c, i32 out[3]) {
  out[0] = ScaleNote(key, c.degree);
  // Thirds are stacked by skipping one scale degree. With degree 4 raised in key 62 the notes are
  // 69, 72 + 1 = 73 and 76, a major chord.
  out[1] = ScaleNote(key, c.degree + 2) + (c.raisedThird ? 1 : 0);
  out[2] = ScaleNote(key, c.degree + 4);
}

enum class Voice { Pad, Bass, Arp, Lead };

// Two buses: the dry one (drums, bass) and the one that goes through the room.
struct Mix {
  // Both buses are made with the same rate, channel count and length; the final sum walks them
  // with one index.
  Pcm dry;
  Pcm wet;
};

// One note of a pitched voice, rendered and added to its bus.
void PlayNote(Mix* mix, Voice voice, f32 start, f32 length, i32 midi, f32 velocity, f32 pan, SoundRandom* rnd) {
  const u32 rate = mix->dry.rate;
  const f32 release = voice == Voice::Pad ? 0.6f : voice == Voice::Lead ? 0.2f : 0.06f;
  // The buffer outlasts the note by its release, so the envelope can fall after length instead of
  // being cut off.
  Pcm note = MakeSilence(rate, 1, length + release);
  const f32 hz = MidiToHz(static_cast<f32>(midi));
  Oscillator a, b, c, vibrato;
  Biquad filter;
  // Drawn for every voice though only the pad uses it. Skipping it for the others would shift all
  // later draws of the track.
  const f32 detune = 1.0f + 0.004f * (rnd->Unit() - 0.5f);
  for (u32 i = 0; i < note.Frames(); ++i) {
    const f32 t = static_cast<f32>(i) / static_cast<f32>(rate);
    f32 v = 0;
    switch (voice) {
      case Voice::Pad: {
        // The cutoff is renewed every 64 samples rather than each one, which spares the
        // coefficient work. Sample 0 is included, so the filter is set before its first Run.
        if (i % 64 == 0) filter.SetLowPass(900.0f + 900.0f * AdsrAt(t, 0.4f, 0.8f, 0.5f, release, length), 0.8f, rate);
        // Three saws slightly apart in pitch beat against each other; at 440 Hz the second runs at
        // 442.6 and the third at 437.8. The factor 0.33 brings their sum back to about the level
        // of one.
        v = filter.Run(SawWave(a.Step(hz * detune, rate)) + SawWave(b.Step(hz * 1.006f, rate)) +
                       SawWave(c.Step(hz * 0.995f, rate))) *
            0.33f * AdsrAt(t, 0.35f, 0.5f, 0.8f, release, length);
        break;
      }
      case Voice::Bass: {
        // The cutoff falls towards 250 Hz as DecayAt dies away, which gives each bass note a
        // bright start and a dull body.
        if (i % 32 == 0) filter.SetLowPass(250.0f + 1400.0f * DecayAt(t, 0.08f), 1.4f, rate);
        // The square wave runs at half the frequency, an octave below the saw.
        v = filter.Run(0.7f * SawWave(a.Step(hz, rate)) + 0.5f * SquareWave(b.Step(hz * 0.5f, rate), 0.5f)) *
            AdsrAt(t, 0.005f, 0.15f, 0.75f, release, length);
        break;
      }
      case Voice::Arp: {
        if (i == 0) filter.SetLowPass(3200.0f, 0.9f, rate);
        // A 3 ms ramp avoids a click at the start, and past length a second, faster decay closes
        // the note instead of a hard cut.
        v = filter.Run(SquareWave(a.Step(hz, rate), 0.25f)) * std::min(t / 0.003f, 1.0f) * DecayAt(t, 0.09f) *
            (t < length ? 1.0f : DecayAt(t - length, 0.02f));
        break;
      }
      case Voice::Lead: {
        if (i == 0) filter.SetLowPass(4200.0f, 0.8f, rate);
        // Vibrato of 0.6 percent, about 10 cents, that grows over the first 0.3 s: at 0.15 s it is
        // half as deep, so short notes stay nearly steady.
        const f32 wobble = 1.0f + 0.006f * SineWave(vibrato.Step(5.5f, rate)) * std::min(t / 0.3f, 1.0f);
        const f32 ph = a.Step(hz * wobble, rate);
        v = filter.Run(0.6f * TriangleWave(ph) + 0.4f * SquareWave(b.Step(hz * wobble * 1.003f, rate), 0.5f)) *
            AdsrAt(t, 0.01f, 0.2f, 0.7f, release, length);
        break;
      }
    }
    note.samples[i] = v * velocity;
  }
  // The bass stays out of the echo and reverb, which would blur the low end.
  Pcm* bus = voice == Voice::Bass ? &mix->dry : &mix->wet;
  MixInto(bus, note, static_cast<u32>(start * static_cast<f32>(rate)), 1.0f, pan);
}

// Single mono hits, rendered once per track and then mixed in at each position with its own gain
// and pan.
struct DrumKit {
  Pcm kick, snare, closedHat, openHat, crash;
};

DrumKit MakeDrumKit(u32 rate) {
  DrumKit kit;
  // A generator of its own keeps the kit apart from the track's random sequence. The hits share it
  // in turn, so a change to the kick's length or draws alters the noise of those made after it.
  SoundRandom rnd(77);
  kit.kick = MakeSilence(rate, 1, 0.35f);
  Oscillator body;
  for (u32 i = 0; i < kit.kick.Frames(); ++i) {
    const f32 t = static_cast<f32>(i) / static_cast<f32>(rate);
    // The pitch drops towards 45 Hz as the decay runs out. The oscillator is stepped sample by
    // sample, so the sweep has no jumps in phase.
    const f32 hz = 45.0f + 110.0f * DecayAt(t, 0.03f);
    kit.kick.samples[i] = SineWave(body.Step(hz, rate)) * DecayAt(t, 0.16f) + 0.3f * rnd.Bipolar() * DecayAt(t, 0.002f);
  }
  kit.snare = MakeSilence(rate, 1, 0.25f);
  Biquad snareBand;
  snareBand.SetBandPass(1900.0f, 0.8f, rate);
  Oscillator snareTone;
  for (u32 i = 0; i < kit.snare.Frames(); ++i) {
    const f32 t = static_cast<f32>(i) / static_cast<f32>(rate);
    kit.snare.samples[i] = 1.6f * snareBand.Run(rnd.Bipolar()) * DecayAt(t, 0.07f) +
                           0.5f * SineWave(snareTone.Step(190.0f, rate)) * DecayAt(t, 0.04f);
  }
  auto hat = [&](f32 seconds, f32 tau) {
    Pcm h = MakeSilence(rate, 1, seconds);
    Biquad high;
    // The cutoff must stay below half the sampling rate. The limit takes over under 17500 Hz: at
    // 16000 it gives 6400 instead of 7000.
    high.SetHighPass(std::min(7000.0f, 0.4f * static_cast<f32>(rate)), 0.7f, rate);
    for (u32 i = 0; i < h.Frames(); ++i) {
      const f32 t = static_cast<f32>(i) / static_cast<f32>(rate);
      h.samples[i] = high.Run(rnd.Bipolar()) * DecayAt(t, tau);
    }
    return h;
  };
  kit.closedHat = hat(0.08f, 0.018f);
  kit.openHat = hat(0.3f, 0.09f);
  kit.crash = MakeSilence(rate, 1, 1.8f);
  Biquad crashHigh;
  crashHigh.SetHighPass(3500.0f, 0.6f, rate);
  for (u32 i = 0; i < kit.crash.Frames(); ++i) {
    const f32 t = static_cast<f32>(i) / static_cast<f32>(rate);
    kit.crash.samples[i] = crashHigh.Run(rnd.Bipolar()) * DecayAt(t, 0.5f) * std::min(t / 0.002f, 1.0f);
  }
  return kit;
}

void PlayDrum(Mix* mix, const Pcm& hit, f32 at, f32 gain, f32 pan) {
  MixInto(&mix->dry, hit, static_cast<u32>(at * static_cast<f32>(mix->dry.rate)), gain, pan);
}

// The drums of one bar in the track's feel; fill 1 adds a snare run into the next bar.
void PlayDrumBar(Mix* mix, const DrumKit& kit, Feel feel, f32 barStart, f32 beat, i32 fill, SoundRandom* rnd) {
  for (i32 step = 0; step < 16; ++step) {
    const f32 at = barStart + static_cast<f32>(step) * beat * 0.25f;
    // Taken on each of the 16 steps, used or not, so that a bar consumes the same number of draws
    // in every feel. Only the closed hats use it.
    const f32 humanize = 0.9f + 0.1f * rnd->Unit();
    switch (feel) {
      case Feel::Straight:
        // Steps are sixteenths, four to a beat: kicks fall on beats 1 and 3 and on the eighth
        // after 3, the snare on 2 and 4.
        if (step == 0 || step == 8 || step == 10) PlayDrum(mix, kit.kick, at, 0.9f, 0);
        if (step == 4 || step == 12) PlayDrum(mix, kit.snare, at, 0.55f, 0.05f);
        if (step % 2 == 0) PlayDrum(mix, kit.closedHat, at, 0.22f * humanize, 0.35f);
        if (step == 14) PlayDrum(mix, kit.openHat, at, 0.18f, 0.35f);
        break;
      case Feel::HalfTime:
        if (step == 0 || step == 7) PlayDrum(mix, kit.kick, at, 0.85f, 0);
        // One snare on beat 3 instead of two per bar makes the tempo feel halved.
        if (step == 8) PlayDrum(mix, kit.snare, at, 0.5f, 0.05f);
        if (step % 2 == 0) PlayDrum(mix, kit.closedHat, at, (step % 4 == 2 ? 0.2f : 0.12f) * humanize, -0.3f);
        break;
      case Feel::Driving:
        if (step % 4 == 0) PlayDrum(mix, kit.kick, at, 0.95f, 0);
        if (step == 4 || step == 12) PlayDrum(mix, kit.snare, at, 0.6f, 0.05f);
        PlayDrum(mix, kit.closedHat, at, (step % 2 == 0 ? 0.2f : 0.12f) * humanize, 0.3f);
        if (step % 4 == 2) PlayDrum(mix, kit.openHat, at, 0.14f, -0.3f);
        break;
    }
    // Four sixteenths growing in gain: 0.30, 0.38, 0.46, 0.54. At step 12 the run adds to the
    // regular snare where the feel has one.
    if (fill && step >= 12) PlayDrum(mix, kit.snare, at, 0.3f + 0.08f * static_cast<f32>(step - 12), -0.1f);
  }
}

// A two-bar melodic phrase over two chords as (start step, length in steps, note) rows;
// steps are sixteenths. The rhythm comes from a small set of patterns; the notes walk the
// scale and land on chord tones on the strong steps.
struct MelodyNote {
  i32 step, length, midi;
};

std::vector<MelodyNote> MakePhrase(const TrackPlan& plan, const Chord* chords, SoundRandom* rnd, i32 rhythm) {
  // Start steps within two bars of 16. Rows must ascend, since a note's length comes from the next
  // start, and each row has 0 and 16, so both bars begin with a note.
  static const i32 Rhythms[4][8] = {
      {0, 4, 6, 8, 12, 16, 20, 24},
      {0, 3, 6, 8, 10, 16, 19, 22},
      {0, 2, 4, 8, 12, 14, 16, 24},
      {0, 6, 8, 12, 16, 18, 20, 28},
  };
  std::vector<MelodyNote> notes;
  i32 degree = 7 + 2 * static_cast<i32>(rnd->Below(3));  // start on a tone of the tonic chord
  for (i32 k = 0; k < 8; ++k) {
    const i32 step = Rhythms[rhythm][k];
    const i32 next = k < 7 ? Rhythms[rhythm][k + 1] : 32;
    // Steps 0..15 use the first chord and 16..31 the second, so chords must point at two entries.
    const Chord& chord = chords[step / 16];
    if (step % 8 == 0) {
      // Strong step: the nearest chord tone.
      i32 best = degree, bestDistance = 99;
      for (i32 d = degree - 3; d <= degree + 3; ++d) {
        // The distance above the chord's root folded into 0..6; the extra + 7 handles degrees
        // below the root. Values 0, 2 and 4 are root, third and fifth.
        const i32 rel = ((d - chord.degree) % 7 + 7) % 7;
        if (rel == 0 || rel == 2 || rel == 4) {
          const i32 dist = std::abs(d - degree);
          // The strict comparison keeps the lower of two equally near tones, as the search runs
          // upwards.
          if (dist < bestDistance) best = d, bestDistance = dist;
        }
      }
      degree = best;
    } else {
      const i32 move = static_cast<i32>(rnd->Below(5)) - 2;  // mostly steps
      // A draw of no movement becomes one step up, so a weak step does not simply repeat the note.
      degree += move == 0 ? 1 : move;
    }
    // Limits the melody to the notes from key + 8 to key + 24, before a raised third.
    degree = std::clamp(degree, 5, 14);
    i32 midi = ScaleNote(plan.key + 12, degree - 7);
    const i32 rel = ((degree - chord.degree) % 7 + 7) % 7;
    // Follows the raised third of ChordNotes; without it the lead would sound the minor third
    // against the major chord.
    if (chord.raisedThird && rel == 2) midi += 1;
    // Stops one sixteenth before the next start to separate the notes: starts at 8 and 12 give
    // length 3.
    notes.push_back({step, std::max(1, next - step - 1), midi});
  }
  return notes;
}

}  // namespace

Pcm MakeMusicTrack(i32 track, u32 rate) {
  const TrackPlan& plan = Plans[std::clamp(track, 0, MusicTrackCount - 1)];
  SoundRandom rnd(plan.seed);
  const f32 beat = 60.0f / plan.bpm;
  const f32 bar = 4.0f * beat;
  const i32 bars = plan.introBars + plan.grooveBars + plan.melodyBars + plan.outroBars;
  // Room for releases, echo and reverb after the last bar. A looping track gets none, so its
  // length is exactly its bars: 16 bars of 2.5 s are 40 s.
  const f32 tail = plan.loops ? 0.0f : 2.5f;
  Mix mix{MakeSilence(rate, 2, static_cast<f32>(bars) * bar + tail), MakeSilence(rate, 2, static_cast<f32>(bars) * bar + tail)};
  const DrumKit kit = MakeDrumKit(rate);

  // Two phrases, each played twice with a variation: A A' B A''.
  std::vector<MelodyNote> phraseA = MakePhrase(plan, &plan.chords[0], &rnd, static_cast<i32>(rnd.Below(4)));
  // The rhythm is drawn before MakePhrase makes its own draws, and its bound must match the number
  // of rows in Rhythms.
  std::vector<MelodyNote> phraseB = MakePhrase(plan, &plan.chords[2], &rnd, static_cast<i32>(rnd.Below(4)));

  for (i32 b = 0; b < bars; ++b) {
    const f32 start = static_cast<f32>(b) * bar;
    const Chord& chord = plan.chords[b % 4];
    i32 tones[3];
    ChordNotes(plan.key, chord, tones);
    const bool intro = b < plan.introBars;
    const bool outro = b >= bars - plan.outroBars;
    // For the first plan, bars 0-3 are intro, 4-11 groove, 12-19 melody and 20-23 outro.
    const bool melody = b >= plan.introBars + plan.grooveBars && !outro;

    // Pad: the chord across the bar.
    for (i32 n = 0; n < 3; ++n) PlayNote(&mix, Voice::Pad, start, bar * 0.98f, tones[n], 0.16f, -0.4f + 0.4f * n, &rnd);

    // Arpeggio: sixteenths up and down the chord over two octaves.
    static const i32 Pattern[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    for (i32 s = 0; s < 16; ++s) {
      const i32 idx = Pattern[s % 8];
      // Indices 3 and 4 wrap to the root and third an octave higher. For tones 57, 60, 64, index 0
      // gives 69, index 3 gives 81 and index 4 gives 84.
      const i32 midi = tones[idx % 3] + 12 * (1 + idx / 3);
      const f32 accent = (s % 4 == 0) ? 1.0f : 0.7f;
      PlayNote(&mix, Voice::Arp, start + static_cast<f32>(s) * beat * 0.25f, beat * 0.2f, midi,
               (intro ? 0.09f : 0.12f) * accent, (s % 2 == 0) ? -0.45f : 0.45f, &rnd);
    }

    if (!intro || plan.feel == Feel::Driving) {
      // Bass: root and fifth in the track's rhythm.
      const i32 root = tones[0] - 24 + (tones[0] - 24 < 33 ? 12 : 0);
      for (i32 s = 0; s < 8; ++s) {
        bool play = false;
        i32 note = root;
        switch (plan.feel) {
          case Feel::Straight:
            play = s != 3 && s != 7;
            note = (s == 6) ? root + 7 : (s == 5 ? root + 12 : root);
            break;
          case Feel::HalfTime:
            play = s == 0 || s == 3 || s == 4 || s == 6;
            note = s == 6 ? root + 7 : root;
            break;
          case Feel::Driving:
            play = true;
            note = (s % 2 == 1) ? root + 12 : root;
            break;
        }
        if (play) PlayNote(&mix, Voice::Bass, start + static_cast<f32>(s) * beat * 0.5f, beat * 0.42f, note, 0.5f, 0, &rnd);
      }
    }

    if (!intro && !outro) {
      // Counted in blocks of eight from the end of the intro, not from each section: a crash opens
      // a block and a fill closes it. In the last plan the melody therefore enters in the middle
      // of a block.
      const i32 barInSection = (b - plan.introBars) % 8;
      PlayDrumBar(&mix, kit, plan.feel, start, beat, barInSection == 7 ? 1 : 0, &rnd);
      if (barInSection == 0) PlayDrum(&mix, kit.crash, start, 0.3f, -0.2f);
    } else if (outro && b == bars - plan.outroBars) {
      PlayDrum(&mix, kit.crash, start, 0.3f, -0.2f);
      PlayDrum(&mix, kit.kick, start, 0.9f, 0);
    } else if (intro && plan.feel == Feel::Driving) {
      for (i32 q = 0; q < 4; ++q) PlayDrum(&mix, kit.kick, start + static_cast<f32>(q) * beat, 0.8f, 0);
    }

    if (melody && b % 2 == 0) {
      // Eight melody bars give phrases 0 to 3; twelve go on with 0 and 1 again.
      const i32 phraseIndex = ((b - plan.introBars - plan.grooveBars) / 2) % 4;
      const std::vector<MelodyNote>& phrase = phraseIndex == 2 ? phraseB : phraseA;
      for (size_t k = 0; k < phrase.size(); ++k) {
        // A copy, so that the variations below leave the stored phrase as it is for its next
        // playing.
        MelodyNote n = phrase[k];
        // The variations: the answer ends a step higher, the last one resolves to the root.
        if (k + 1 == phrase.size() && phraseIndex == 1) n.midi += 2;
        if (k + 1 == phrase.size() && phraseIndex == 3) n.midi = plan.key + 12;
        PlayNote(&mix, Voice::Lead, start + static_cast<f32>(n.step) * beat * 0.25f,
                 static_cast<f32>(n.length) * beat * 0.25f, n.midi, 0.28f, 0.1f, &rnd);
      }
    }
  }

  // The room on the wet bus, a dotted-eighth echo on it, then the two buses together.
  AddEcho(&mix.wet, beat * 750.0f, 0.3f, 0.25f);
  // Comes after the echo, so the repeats sound in the room as well.
  AddReverb(&mix.wet, 0.6f, 0.35f, 0.3f);
  Pcm out = mix.dry;
  for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] += mix.wet.samples[i];
  // Levels the sum first, so that the amount of saturation does not depend on how many voices
  // overlap. The last Normalize is needed because saturation and fades change the peak again.
  Normalize(&out, 0.0f);
  Saturate(&out, 1.2f);
  if (!plan.loops) {
    FadeIn(&out, 0.05f);
    // Covers the tail and the last bar; at 112 bpm that is 2.5 + 2.14, about 4.64 s. The looping
    // track skips both fades, which would leave a dip at the join.
    FadeOut(&out, tail + bar);
  }
  Normalize(&out, -2.0f);
  return out;
}

}  // namespace soundart
