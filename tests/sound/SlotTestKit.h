// Helpers of the sound-slot tests: the engine started on the null back end with sound on,
// slots filled with test tones, the buffer calls recorded for one slot, offline mixing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Types.h"
#include "platform/Backend.h"
#include "platform/null/NullBackend.h"

// Frees every slot's sample and decoded sound and zeroes the slots and their file names (the
// game never does this; the tests do between cases).
void ForgetSoundSlots();

// A mono or stereo 16-bit tone of the given frames, as interleaved samples.
std::vector<i16> MakeTone(u32 frames, u32 channels, f32 hz, u32 rate, i16 amplitude);
// Makes and fills a slot with a tone; asserts success.
void FillToneSlot(u32 slot, u32 rate, u32 channels, u32 frames);

// The recorded calls on one buffer since the last ClearSoundCalls.
std::vector<platform::null::SoundCall> CallsOn(u32 buffer);
// The value of the last recorded call of a kind on a buffer, or fallback when none.
i32 LastCallValue(u32 buffer, u32 call, i32 fallback);
bool HasCall(u32 buffer, u32 call);

// Mixes frames stereo frames offline.
std::vector<i16> RenderFrames(u32 frames);
f64 Rms(const std::vector<i16>& samples);

// A fresh folder below the system's temporary folder, removed with the kit's RemoveTree.
std::string MakeScratchFolder();
void RemoveTree(const std::string& path);

// The engine on the null back end with both groups on at level 0, a table of 1024 x 2000
// and the built-in sound scales.
class SoundEngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
