// Requests as the game logic makes them, seen through the buffer calls of the null back end:
// pan and volume from the table position, the two volume groups, the speech throttle, and
// what a request does to a sound that is already playing.
#include <cmath>
#include <limits>

#include "SlotTestKit.h"
#include "platform/Audio.h"
#include "sound/SoundSlots.h"
#include "ui/SaveData.h"

using platform::null::SoundCall;

namespace {

constexpr f32 NaN = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 Inf = std::numeric_limits<f32>::infinity();

struct Settings {
  i32 gameOn, gameLevel, effectsOn, effectsLevel;
};
constexpr Settings On{1, 0, 1, 0};

void Apply(const Settings& s) {
  GameSettings[SettingGameSound] = s.gameOn;
  GameSettings[SettingGameVolume] = s.gameLevel;
  GameSettings[SettingEffectsSound] = s.effectsOn;
  GameSettings[SettingEffectsVolume] = s.effectsLevel;
}

class Playback : public SoundEngineTest {
 protected:
  void SetUp() override {
    SoundEngineTest::SetUp();
    // Game-group slots 20 and 26, Effects slots 30, 50..69; 11 and 29 stay empty.
    for (u32 id : {20u, 26u, 30u, 50u, 51u, 52u, 53u, 65u, 66u, 67u, 68u, 69u, 100u, 255u})
      FillToneSlot(id, 22050, 1, 22050);
    platform::null::ClearSoundCalls();
  }

  // The pan and volume a slot was played with since the last clear; false when not played.
  bool Played(u32 id, i32* pan, i32* volume) {
    const u32 b = id < SoundSlotCount ? SoundSlots[id].buffer : 0;
    if (b == 0 || !HasCall(b, platform::SoundCallPlay)) return false;
    *pan = LastCallValue(b, platform::SoundCallSetPan, 99999);
    *volume = LastCallValue(b, platform::SoundCallSetVolume, 99999);
    return true;
  }
};

TEST_F(Playback, PositionsAndSettingsGiveThePanAndVolumeOrNothing) {
  // Map 1024 x 2000: pan = (x - 512) x 4; volume = -0.03 x (2100 - y), then - level x 600.
  struct Case {
    const char* name;
    u32 id;
    f32 x, y;
    Settings settings;
    bool played;
    i32 pan, volume;
  };
  const Case cases[] = {
      {"centre at the top", 20, 512, 0, On, true, 0, -63},
      {"flipper 1 near the bottom", 20, 612, 1900, On, true, 400, -6},
      {"left edge of the map", 20, 0, 0, On, true, -2048, -63},
      {"right edge of the map", 20, 1024, 0, On, true, 2048, -63},
      {"2500 pixels right reach the limit", 20, 3012, 0, On, true, 10000, -63},
      {"far right clamps", 20, 90000, 0, On, true, 10000, -63},
      {"far left clamps", 20, -90000, 0, On, true, -10000, -63},
      {"below the table is full volume", 20, 512, 2300, On, true, 0, 0},
      {"far above the table clamps", 20, 512, -400000, On, true, 0, -10000},
      {"music height", 69, 512, 2000, On, true, 0, -3},
      {"game level 8 lowers by 48 dB", 20, 512, 0, {1, 8, 1, 0}, true, 0, -4863},
      {"game level 8 far away clamps", 20, 512, -400000, {1, 8, 1, 0}, true, 0, -10000},
      {"effects level 3", 69, 512, 0, {1, 0, 1, 3}, true, 0, -1863},
      {"game level 9 is silent", 20, 512, 0, {1, 9, 1, 0}, false, 0, 0},
      {"game level 10 is silent", 26, 512, 0, {1, 10, 1, 0}, false, 0, 0},
      {"game switch off", 20, 512, 0, {0, 0, 1, 0}, false, 0, 0},
      {"game switch off leaves effects", 30, 512, 0, {0, 0, 1, 0}, true, 0, -63},
      {"effects switch off", 69, 512, 0, {1, 0, 0, 0}, false, 0, 0},
      {"effects switch off leaves the game group", 26, 512, 0, {1, 0, 0, 0}, true, 0, -63},
      {"effects level 9 leaves the game group", 26, 512, 0, {1, 0, 1, 9}, true, 0, -63},
      {"slot 30 is an effect", 30, 512, 0, {1, 9, 1, 2}, true, 0, -1263},
      {"last slot", 255, 0, 0, On, true, -2048, -63},
      {"NaN x is centred", 20, NaN, 0, On, true, 0, -63},
      {"NaN y is silent", 20, 512, NaN, On, true, 0, -10000},
      {"infinite x clamps", 20, Inf, 0, On, true, 10000, -63},
      {"minus infinite y is silent", 20, 512, -Inf, On, true, 0, -10000},
      {"infinite y is full volume", 20, 512, Inf, On, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::null::ClearSoundCalls();
    StopAllSounds();
    Apply(c.settings);
    PlaySoundAt(c.id, c.x, c.y, 0, 1, 0);
    i32 pan = 0, volume = 0;
    ASSERT_EQ(Played(c.id, &pan, &volume), c.played);
    if (c.played) {
      EXPECT_EQ(pan, c.pan);
      EXPECT_EQ(volume, c.volume);
    }
  }
}

TEST_F(Playback, IdsOutsideTheSlotsAndNeverFilledSlotsPlayNothing) {
  for (u32 id : {11u, 29u, 256u, 300u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(id);
    platform::null::ClearSoundCalls();
    PlaySoundAt(id, 512, 0, 0, 1, 0);
    PlaySoundAtSpeed(id, 512, 0, 0, 5.0f, 1, 0);
    EXPECT_EQ(platform::null::SoundCallCount(), 0u);
    EXPECT_EQ(IsSoundPlaying(id), 0);
  }
  EXPECT_EQ(PlaySoundPanned(11, 0, 0, 1, 0), 1);
  EXPECT_EQ(PlaySoundPanned(29, 0, 0, 1, 0), 1);
  EXPECT_EQ(PlaySoundPanned(256, 0, 0, 1, 0), 0);
  EXPECT_EQ(StopSound(29), 1);
  EXPECT_EQ(StopSound(256), 0);
}

TEST_F(Playback, SpeedMakesImpactsLouderAndIsNotThrottled) {
  struct Case {
    const char* name;
    u32 id;
    f32 y, speed;
    i32 volume;
  };
  const Case cases[] = {
      {"slow", 20, 0, 3.0f, -60},
      {"fast enough for full volume", 20, 0, 200.0f, 0},
      {"NaN speed is silent", 20, 0, NaN, -10000},
      {"speech ids are not throttled", 50, 0, 0.0f, -63},
      {"speech again at once", 51, 0, 0.0f, -63},
  };
  platform::null::SetTimeMs(5000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::null::ClearSoundCalls();
    PlaySoundAtSpeed(c.id, 512, c.y, 0, c.speed, 1, 0);
    i32 pan = 0, volume = 0;
    ASSERT_TRUE(Played(c.id, &pan, &volume));
    EXPECT_EQ(volume, c.volume);
  }
}

TEST_F(Playback, SpeechIsLetThroughAtMostEvery1600Ms) {
  struct Step {
    f64 timeMs;
    u32 id;
    bool played;
  };
  const Step steps[] = {
      {10000, 50, true},   // the first speech
      {11599, 51, false},  // 1599 ms later: dropped
      {11600, 52, true},   // 1600 ms: played, and the throttle starts again from here
      {11700, 65, false},  // 65 is still speech
      {11800, 66, true},   // 66..69 are never throttled
      {11801, 67, true},
      {11802, 68, true},
      {11803, 69, true},
      {13199, 53, false},  // a dropped request does not move the throttle
      {13200, 53, true},
      {13200, 69, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.timeMs << " ms, id " << s.id);
    platform::null::SetTimeMs(s.timeMs);
    platform::null::ClearSoundCalls();
    PlaySoundAt(s.id, 512, 0, 0, 1, 0);
    i32 pan = 0, volume = 0;
    EXPECT_EQ(Played(s.id, &pan, &volume), s.played);
  }
}

TEST_F(Playback, APlayingSoundKeepsOnOrRestartsWithoutLooping) {
  const u32 b = SoundSlots[20].buffer;
  PlaySoundAt(20, 512, 0, 0, 0, 0);
  EXPECT_EQ(IsSoundPlaying(20), 1);
  RenderFrames(5000);
  u32 position = 0;
  ASSERT_EQ(platform::GetSoundBufferPosition(b, &position), 1);
  EXPECT_GT(position, 0u);

  // Asked again without restart, with another position: nothing changes.
  platform::null::ClearSoundCalls();
  PlaySoundAt(20, 0, 1900, 0, 0, 1);
  EXPECT_TRUE(CallsOn(b).empty());
  u32 still = 0;
  ASSERT_EQ(platform::GetSoundBufferPosition(b, &still), 1);
  EXPECT_EQ(still, position);

  // With restart: stop, rewind, the new pan and volume, and a play without looping even
  // though loop was asked for.
  platform::null::ClearSoundCalls();
  PlaySoundAt(20, 0, 1900, 0, 1, 1);
  const std::vector<SoundCall> calls = CallsOn(b);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].call, platform::SoundCallStop);
  EXPECT_EQ(calls[1].call, platform::SoundCallSetPosition);
  EXPECT_EQ(calls[1].value, 0);
  EXPECT_EQ(calls[2].call, platform::SoundCallSetPan);
  EXPECT_EQ(calls[2].value, -2048);
  EXPECT_EQ(calls[3].call, platform::SoundCallSetVolume);
  EXPECT_EQ(calls[3].value, -6);
  EXPECT_EQ(calls[4].call, platform::SoundCallPlay);
  EXPECT_EQ(calls[4].value, 0);
  u32 status = 0;
  ASSERT_EQ(platform::GetSoundBufferStatus(b, &status), 1);
  EXPECT_EQ(status, platform::SoundStatusPlaying);
  ASSERT_EQ(platform::GetSoundBufferPosition(b, &position), 1);
  EXPECT_EQ(position, 0u);
}

TEST_F(Playback, LoopingAndStopping) {
  const u32 wind = SoundSlots[100].buffer;
  PlaySoundAt(100, 512, 0, 0, 0, 1);
  RenderFrames(30000);  // longer than the one-second sample
  EXPECT_EQ(IsSoundPlaying(100), 1);
  u32 status = 0;
  ASSERT_EQ(platform::GetSoundBufferStatus(wind, &status), 1);
  EXPECT_TRUE(status & platform::SoundStatusLooping);

  // StopAllSounds stops without rewinding; StopSound then leaves a stopped slot alone.
  PlaySoundAt(30, 512, 0, 0, 0, 0);
  RenderFrames(1000);
  ASSERT_EQ(StopAllSounds(), 1);
  EXPECT_EQ(IsSoundPlaying(100), 0);
  EXPECT_EQ(IsSoundPlaying(30), 0);
  u32 position = 0;
  ASSERT_EQ(platform::GetSoundBufferPosition(SoundSlots[30].buffer, &position), 1);
  EXPECT_GT(position, 0u);
  platform::null::ClearSoundCalls();
  EXPECT_EQ(StopSound(30), 1);
  EXPECT_EQ(platform::null::SoundCallCount(), 0u);
  ASSERT_EQ(platform::GetSoundBufferPosition(SoundSlots[30].buffer, &position), 1);
  EXPECT_GT(position, 0u);

  // StopSound on a playing slot stops and rewinds it.
  PlaySoundAt(30, 512, 0, 0, 1, 0);
  RenderFrames(1000);
  EXPECT_EQ(StopSound(30), 1);
  EXPECT_EQ(IsSoundPlaying(30), 0);
  ASSERT_EQ(platform::GetSoundBufferPosition(SoundSlots[30].buffer, &position), 1);
  EXPECT_EQ(position, 0u);
}

TEST_F(Playback, AOneShotThatEndedByItselfPlaysAgainFromTheStart) {
  // The music rotation asks whether a track still plays and starts the next one with
  // restart 0: a track that ended by itself must start again, from its beginning.
  PlaySoundAt(69, 512, 2000, 0, 0, 0);
  EXPECT_GT(Rms(RenderFrames(platform::MixRate / 2)), 1000.0);
  EXPECT_EQ(IsSoundPlaying(69), 1);
  RenderFrames(platform::MixRate / 2 + 10);
  EXPECT_EQ(IsSoundPlaying(69), 0);
  EXPECT_EQ(Rms(RenderFrames(1000)), 0.0);

  platform::null::ClearSoundCalls();
  PlaySoundAt(69, 512, 2000, 0, 0, 0);
  EXPECT_TRUE(HasCall(SoundSlots[69].buffer, platform::SoundCallPlay));
  EXPECT_EQ(IsSoundPlaying(69), 1);
  u32 position = 1;
  ASSERT_EQ(platform::GetSoundBufferPosition(SoundSlots[69].buffer, &position), 1);
  EXPECT_EQ(position, 0u);
  // The whole second is heard once more.
  EXPECT_GT(Rms(RenderFrames(platform::MixRate - 10)), 1000.0);
  EXPECT_EQ(IsSoundPlaying(69), 1);
}

TEST_F(Playback, BeforeStartAndAfterShutdownRequestsAreHarmless) {
  ShutdownSound();
  EXPECT_EQ(SoundStarted, 0u);
  EXPECT_EQ(PlaySoundPanned(20, 0, 0, 1, 0), 1);
  EXPECT_EQ(PlaySoundPanned(300, 0, 0, 1, 0), 1);
  EXPECT_EQ(StopSound(20), 1);
  EXPECT_EQ(IsSoundPlaying(20), 0);
  EXPECT_EQ(CreateSlotBuffer(20, 100, 22050, 16, 2, 0, 0), 0);
  PlaySoundAt(20, 512, 0, 0, 1, 0);
  EXPECT_EQ(Rms(RenderFrames(1000)), 0.0);
}

TEST_F(Playback, WithoutASoundCardNothingIsHeardAndNothingFails) {
  ShutdownSound();
  ForgetSoundSlots();
  platform::null::Install();
  platform::null::SetAudioDeviceMissing(1);
  ASSERT_EQ(InitSound(), 1);
  FillToneSlot(20, 22050, 1, 1000);
  EXPECT_EQ(PlaySoundPanned(20, 0, 0, 1, 0), 1);
  EXPECT_EQ(IsSoundPlaying(20), 0);
  EXPECT_EQ(StopSound(20), 1);
  EXPECT_EQ(StopAllSounds(), 1);
}

}  // namespace
