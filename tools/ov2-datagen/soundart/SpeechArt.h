// The spoken announcements of the data set, synthesized with espeak-ng into memory and
// given an announcer's sound: a brighter voice, a little compression and a short room.
#pragma once

#include <vector>

#include "SoundSynth.h"

namespace soundart {

struct SpeechLine {
  const char* text;
  i32 pitch;  // espeak-ng pitch 0..100
  i32 wordsPerMinute;
};

// The raw voice of each line at the synthesizer's rate (22050 Hz, mono), in order; an empty
// sound for a line that could not be spoken (espeak-ng or its data missing). The lines are
// spoken in a child process of their own: the synthesizer carries state from one line to
// the next and cannot be started twice in one process, so only a fresh process gives the
// same voice every run.
std::vector<Pcm> SpeakLines(const std::vector<SpeechLine>& lines);
// The announcer's treatment of a spoken line: stereo gives it a wide room.
Pcm AnnouncerVoice(const Pcm& voice, u32 channels);

}  // namespace soundart
