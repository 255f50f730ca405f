// The four music tracks of the data set, composed and played here: a chord progression
// carried by a pad, a bass line, an arpeggio, a drum kit and a generated melody, each
// track with its own key, tempo and form.
#pragma once

#include "SoundSynth.h"

namespace soundart {

inline constexpr i32 MusicTrackCount = 4;

// Track 0..3 in stereo at the given rate: 0 and 1 open and close the in-play rotation,
// 2 is the main menu's loop (it ends where it began, without a fade), 3 the boss levels'.
Pcm MakeMusicTrack(i32 track, u32 rate);

}  // namespace soundart
