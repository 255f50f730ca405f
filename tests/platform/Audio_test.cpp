#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Audio.h"
#include "platform/Backend.h"
#include "platform/null/NullBackend.h"

using namespace platform;

namespace {

class Audio : public ::testing::Test {
 protected:
  void SetUp() override {
    null::Install();
    ASSERT_EQ(OpenAudio(), 1);
    ASSERT_EQ(IsAudioDeviceOpen(), 1u);
  }

  // A 16-bit buffer filled with the given samples (interleaved when stereo).
  SoundBufferHandle MakeBuffer(u32 rate, u32 channels, const std::vector<i16>& samples) {
    const SoundFormat format{rate, channels, 16};
    const u32 bytes = static_cast<u32>(samples.size() * 2);
    const SoundBufferHandle b = CreateSoundBuffer(&format, bytes);
    EXPECT_NE(b, 0u);
    void* r1 = nullptr;
    void* r2 = nullptr;
    u32 n1 = 0;
    u32 n2 = 0;
    EXPECT_EQ(LockSoundBuffer(b, 0, bytes, 0, &r1, &n1, &r2, &n2), 1);
    EXPECT_EQ(n1, bytes);
    std::memcpy(r1, samples.data(), bytes);
    UnlockSoundBuffer(b);
    return b;
  }

  std::vector<i16> Render(u32 frames) {
    std::vector<i16> out(2 * frames, 12345);
    null::RenderAudio(out.data(), frames);
    return out;
  }

  u32 Status(SoundBufferHandle b) {
    u32 s = 0xFFFF;
    EXPECT_EQ(GetSoundBufferStatus(b, &s), 1);
    return s;
  }

  u32 Position(SoundBufferHandle b) {
    u32 p = 0xFFFF;
    EXPECT_EQ(GetSoundBufferPosition(b, &p), 1);
    return p;
  }
};

TEST_F(Audio, VolumeAndPanGiveTheMeasuredChannelGains) {
  struct Case {
    const char* name;
    i32 pan;
    i32 volume;
    f64 left;
    f64 right;
  };
  const Case cases[] = {
      {"full", 0, 0, 1.0, 1.0},
      {"-600 is -6 dB", 0, -600, 0.501187, 0.501187},
      {"-2000 is -20 dB", 0, -2000, 0.1, 0.1},
      {"silent", 0, -10000, 0.0, 0.0},
      {"pan full left silences the right", -10000, 0, 1.0, 0.0},
      {"pan full right silences the left", 10000, 0, 0.0, 1.0},
      {"pan -600 lowers only the right", -600, 0, 1.0, 0.501187},
      {"pan 600 and volume -600", 600, -600, 0.251189, 0.501187},
      {"pan -2000 and volume -1000", -2000, -1000, 0.316228, 0.0316228},
  };
  const SoundBufferHandle b = MakeBuffer(MixRate, 1, std::vector<i16>(1000, 20000));
  for (const Case& c : cases) {
    ASSERT_EQ(SetSoundBufferPan(b, c.pan), 1) << c.name;
    ASSERT_EQ(SetSoundBufferVolume(b, c.volume), 1) << c.name;
    ASSERT_EQ(SetSoundBufferPosition(b, 0), 1);
    ASSERT_EQ(PlaySoundBuffer(b, SoundPlayLooping), 1);
    const std::vector<i16> out = Render(64);
    EXPECT_NEAR(out[2 * 32] / 20000.0, c.left, 1e-4) << c.name;
    EXPECT_NEAR(out[2 * 32 + 1] / 20000.0, c.right, 1e-4) << c.name;
    if (c.volume == -600 && c.pan == 0) {
      EXPECT_NEAR(20.0 * std::log10(out[64] / 20000.0), -6.0, 0.01);
    }
  }
  EXPECT_EQ(SetSoundBufferVolume(b, 1), 0);
  EXPECT_EQ(SetSoundBufferVolume(b, -10001), 0);
  EXPECT_EQ(SetSoundBufferPan(b, 10001), 0);
}

TEST_F(Audio, StereoBuffersKeepTheirChannels) {
  std::vector<i16> samples;
  for (int i = 0; i < 100; ++i) {
    samples.push_back(1000);
    samples.push_back(-3000);
  }
  const SoundBufferHandle b = MakeBuffer(MixRate, 2, samples);
  PlaySoundBuffer(b, 0);
  const std::vector<i16> out = Render(10);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], -3000);
}

TEST_F(Audio, OneSecondAtTwiceTheRateRendersOneSecondThenStopsAtZero) {
  ASSERT_EQ(MixingRate(), MixRate);
  std::vector<i16> samples(2 * MixRate);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<i16>(1000 + i % 7000);
  const SoundBufferHandle b = MakeBuffer(2 * MixRate, 1, samples);
  ASSERT_EQ(PlaySoundBuffer(b, 0), 1);
  EXPECT_EQ(Status(b), SoundStatusPlaying);
  std::vector<i16> out = Render(MixRate - 1);
  EXPECT_NEAR(out[2 * (MixRate / 2)], samples[MixRate], 600);  // the ramps' slope is kept
  EXPECT_EQ(Status(b), SoundStatusPlaying);
  EXPECT_EQ(Position(b), (2 * MixRate - 2) * 2);
  out = Render(100);
  EXPECT_NE(out[0], 0);
  EXPECT_EQ(out[2], 0);  // the last frame of the second was the last one
  EXPECT_EQ(Status(b), 0u);
  EXPECT_EQ(Position(b), 0u);
}

TEST_F(Audio, SlowerRatesLastTheirLength) {
  const SoundBufferHandle eight = MakeBuffer(8000, 1, std::vector<i16>(8000, 1000));
  PlaySoundBuffer(eight, 0);
  u32 frames = 0;
  while (Status(eight) && frames < 2 * MixRate) {
    Render(1);
    ++frames;
  }
  EXPECT_NEAR(frames, MixRate, 2);
}

// A tone of a buffer at another rate, mixed offline at outputRate: the amplitude of the
// tone at its own frequency and the level of everything else, both against full scale of
// the tone, over a stretch away from the sound's start.
struct ToneMeasure {
  f64 toneDb;
  f64 restDb;
};
ToneMeasure MeasureTone(f64 hz, u32 inputRate, u32 outputRate, f64 expectHz) {
  const f64 amplitude = 20000.0;
  std::vector<i16> tone(inputRate);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<i16>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / inputRate)));
  SoundBufferState b{};
  b.inUse = 1;
  b.format = SoundFormat{inputRate, 1, 16};
  b.data = reinterpret_cast<u8*>(tone.data());
  b.byteSize = static_cast<u32>(tone.size() * 2);
  b.frameCount = static_cast<u32>(tone.size());
  b.playing = 1;
  const u32 frames = outputRate - outputRate / 10;  // the sound lasts a second
  std::vector<i16> out(2 * frames);
  MixFrames(&b, 1, out.data(), frames, outputRate);
  // Least squares at expectHz over whole periods of it, away from the start: the fitted
  // tone, then what is left.
  const u32 whole = std::lround(expectHz);
  u32 a = whole, g = outputRate;
  while (a != 0) {
    const u32 t = g % a;
    g = a;
    a = t;
  }
  const size_t period = outputRate / g;
  const size_t from = outputRate / 20;
  const size_t n = (frames - 2 * from) / period * period;
  f64 s = 0, c = 0;
  for (size_t i = 0; i < n; ++i) {
    const f64 phase = 2 * M_PI * expectHz * f64(from + i) / outputRate;
    s += out[2 * (from + i)] * std::sin(phase);
    c += out[2 * (from + i)] * std::cos(phase);
  }
  s *= 2.0 / n;
  c *= 2.0 / n;
  f64 rest = 0;
  for (size_t i = 0; i < n; ++i) {
    const f64 phase = 2 * M_PI * expectHz * f64(from + i) / outputRate;
    const f64 d = out[2 * (from + i)] - s * std::sin(phase) - c * std::cos(phase);
    rest += d * d;
  }
  const f64 fitted = std::sqrt(s * s + c * c);
  const f64 restRms = std::sqrt(rest / n);
  return {20 * std::log10(fitted / amplitude), 20 * std::log10(std::max(restRms, 1e-3) * std::sqrt(2.0) / amplitude)};
}

TEST(MixFrames, ResamplingKeepsTheBandAndAddsNothingElse) {
  struct Case {
    const char* what;
    f64 hz;
    u32 inputRate, outputRate;
    f64 toneDb;  // expected level of the tone itself
  } cases[] = {
      {"15 kHz at 44.1 kHz to 48 kHz", 15000, 44100, 48000, 0.0},
      {"1 kHz at 44.1 kHz to 48 kHz", 1000, 44100, 48000, 0.0},
      {"1 kHz at 32 kHz to 48 kHz", 1000, 32000, 48000, 0.0},
      {"1 kHz at 22.05 kHz to 48 kHz", 1000, 22050, 48000, 0.0},
      {"1 kHz at 48 kHz to 44.1 kHz", 1000, 48000, 44100, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToneMeasure m = MeasureTone(c.hz, c.inputRate, c.outputRate, c.hz);
    std::printf("%-32s tone %+.4f dB, everything else %.1f dB\n", c.what, m.toneDb, m.restDb);
    EXPECT_NEAR(m.toneDb, c.toneDb, 0.1);
    EXPECT_LT(m.restDb, -60.0);
  }
  // Above the output's Nyquist frequency a tone is removed, not folded back (15 kHz would
  // come out at 7.05 kHz).
  const ToneMeasure folded = MeasureTone(15000, 44100, 22050, 22050 - 15000);
  std::printf("15 kHz at 44.1 kHz to 22.05 kHz  folded %.1f dB, everything else %.1f dB\n", folded.toneDb, folded.restDb);
  EXPECT_LT(folded.toneDb, -60.0);
  EXPECT_LT(folded.restDb, -60.0);
}

TEST_F(Audio, LoopingWrapsAround) {
  std::vector<i16> ramp(100);
  for (int i = 0; i < 100; ++i) ramp[i] = static_cast<i16>(i * 100);
  const SoundBufferHandle b = MakeBuffer(MixRate, 1, ramp);
  PlaySoundBuffer(b, SoundPlayLooping);
  EXPECT_EQ(Status(b), SoundStatusPlaying | SoundStatusLooping);
  const std::vector<i16> out = Render(250);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(out[2 * i], ramp[i % 100]) << i;
  EXPECT_EQ(Position(b), 50u * 2);
  EXPECT_EQ(Status(b), SoundStatusPlaying | SoundStatusLooping);
}

TEST_F(Audio, PlayOnPlayingChangesOnlyTheFlagsAndStopKeepsThePosition) {
  std::vector<i16> ramp(1000);
  for (int i = 0; i < 1000; ++i) ramp[i] = static_cast<i16>(i);
  const SoundBufferHandle b = MakeBuffer(MixRate, 1, ramp);
  PlaySoundBuffer(b, 0);
  Render(100);
  ASSERT_EQ(PlaySoundBuffer(b, SoundPlayLooping), 1);
  EXPECT_EQ(Position(b), 200u);  // not rewound
  EXPECT_EQ(Status(b), SoundStatusPlaying | SoundStatusLooping);
  ASSERT_EQ(StopSoundBuffer(b), 1);
  EXPECT_EQ(Status(b), 0u);
  EXPECT_EQ(Position(b), 200u);
  EXPECT_EQ(Render(5)[0], 0);  // stopped: silence
  PlaySoundBuffer(b, 0);
  EXPECT_EQ(Render(1)[0], 100);  // resumes where it stopped
  SetSoundBufferPosition(b, 0);
  EXPECT_EQ(Render(1)[0], 0);
  EXPECT_EQ(SetSoundBufferPosition(b, 2000), 0);  // past the end
}

TEST_F(Audio, SumsSaturate) {
  const SoundBufferHandle up1 = MakeBuffer(MixRate, 1, std::vector<i16>(100, 30000));
  const SoundBufferHandle up2 = MakeBuffer(MixRate, 1, std::vector<i16>(100, 30000));
  PlaySoundBuffer(up1, 0);
  PlaySoundBuffer(up2, 0);
  std::vector<i16> out = Render(10);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 32767);
  StopSoundBuffer(up1);
  StopSoundBuffer(up2);
  const SoundBufferHandle down1 = MakeBuffer(MixRate, 1, std::vector<i16>(100, -30000));
  const SoundBufferHandle down2 = MakeBuffer(MixRate, 1, std::vector<i16>(100, -30000));
  PlaySoundBuffer(down1, 0);
  PlaySoundBuffer(down2, 0);
  out = Render(10);
  EXPECT_EQ(out[0], -32768);
}

TEST_F(Audio, EightBitSamplesAreUnsigned) {
  const SoundFormat format{MixRate, 1, 8};
  const SoundBufferHandle b = CreateSoundBuffer(&format, 4);
  void* r1 = nullptr;
  u32 n1 = 0;
  ASSERT_EQ(LockSoundBuffer(b, 0, 0, 0, &r1, &n1, nullptr, nullptr), 1);
  ASSERT_EQ(n1, 4u);
  const u8 samples[4] = {0x80, 0xFF, 0x00, 0x40};
  std::memcpy(r1, samples, 4);
  PlaySoundBuffer(b, 0);
  const std::vector<i16> out = Render(4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 127 * 256);
  EXPECT_EQ(out[4], -128 * 256);
  EXPECT_EQ(out[6], -64 * 256);
}

TEST_F(Audio, LockGivesTwoRegionsWhenItWraps) {
  const SoundBufferHandle b = MakeBuffer(MixRate, 1, std::vector<i16>(100, 0));
  PlaySoundBuffer(b, 0);
  Render(80);
  StopSoundBuffer(b);
  void* r1 = nullptr;
  void* r2 = nullptr;
  u32 n1 = 0;
  u32 n2 = 0;
  ASSERT_EQ(LockSoundBuffer(b, 0, 100, SoundLockFromWriteCursor, &r1, &n1, &r2, &n2), 1);
  EXPECT_EQ(n1, 40u);
  EXPECT_EQ(n2, 60u);
  EXPECT_EQ(static_cast<u8*>(r1) - static_cast<u8*>(r2), 160);
  ASSERT_EQ(LockSoundBuffer(b, 150, 0, 0, &r1, &n1, &r2, &n2), 1);  // the whole buffer from 150
  EXPECT_EQ(n1, 50u);
  EXPECT_EQ(n2, 150u);
  EXPECT_EQ(LockSoundBuffer(b, 200, 10, 0, &r1, &n1, &r2, &n2), 0);
  EXPECT_EQ(LockSoundBuffer(b, 0, 201, 0, &r1, &n1, &r2, &n2), 0);
  EXPECT_EQ(LockSoundBuffer(b, 190, 20, 0, &r1, &n1, nullptr, nullptr), 0);  // wraps but no room for it
}

TEST_F(Audio, BadFormatsAndHandlesAreRefused) {
  const SoundFormat bad[] = {{0, 1, 16}, {22050, 3, 16}, {22050, 1, 12}, {500000, 1, 16}};
  for (const SoundFormat& f : bad) EXPECT_EQ(CreateSoundBuffer(&f, 100), 0u);
  const SoundFormat stereo{22050, 2, 16};
  EXPECT_EQ(CreateSoundBuffer(&stereo, 3), 0u);  // less than one frame
  EXPECT_EQ(CreateSoundBuffer(nullptr, 100), 0u);
  const SoundBufferHandle b = CreateSoundBuffer(&stereo, 400);
  ASSERT_NE(b, 0u);
  ReleaseSoundBuffer(b);
  u32 s = 0;
  EXPECT_EQ(PlaySoundBuffer(b, 0), 0);
  EXPECT_EQ(GetSoundBufferStatus(b, &s), 0);
  EXPECT_EQ(StopSoundBuffer(0), 0);
  EXPECT_EQ(SetSoundBufferVolume(MaxSoundBuffers + 1, 0), 0);
}

TEST_F(Audio, ReleasingAPlayingBufferSilencesIt) {
  const SoundBufferHandle b = MakeBuffer(MixRate, 1, std::vector<i16>(1000, 5000));
  PlaySoundBuffer(b, SoundPlayLooping);
  EXPECT_EQ(Render(1)[0], 5000);
  ReleaseSoundBuffer(b);
  EXPECT_EQ(Render(1)[0], 0);
}

TEST_F(Audio, BufferCallsAreRecorded) {
  const SoundBufferHandle b = MakeBuffer(MixRate, 1, std::vector<i16>(10, 0));
  null::ClearSoundCalls();
  SetSoundBufferPan(b, -2500);
  SetSoundBufferVolume(b, -1200);
  PlaySoundBuffer(b, SoundPlayLooping);
  StopSoundBuffer(b);
  SetSoundBufferPosition(b, 0);
  ASSERT_EQ(null::SoundCallCount(), 5u);
  const null::SoundCall* calls = null::SoundCalls();
  const null::SoundCall expected[5] = {{SoundCallSetPan, b, -2500},
                                       {SoundCallSetVolume, b, -1200},
                                       {SoundCallPlay, b, static_cast<i32>(SoundPlayLooping)},
                                       {SoundCallStop, b, 0},
                                       {SoundCallSetPosition, b, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(calls[i].call, expected[i].call) << i;
    EXPECT_EQ(calls[i].buffer, expected[i].buffer) << i;
    EXPECT_EQ(calls[i].value, expected[i].value) << i;
  }
}

TEST(AudioWithoutDevice, EveryCallSucceedsAndNothingPlays) {
  null::Install();
  null::SetAudioDeviceMissing(1);
  ASSERT_EQ(OpenAudio(), 1);
  EXPECT_EQ(IsAudioDeviceOpen(), 0u);
  const SoundFormat format{22050, 1, 16};
  const SoundBufferHandle b = CreateSoundBuffer(&format, 200);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(PlaySoundBuffer(b, SoundPlayLooping), 1);
  EXPECT_EQ(SetSoundBufferVolume(b, -600), 1);
  EXPECT_EQ(StopSoundBuffer(b), 1);
  u32 status = 7;
  EXPECT_EQ(GetSoundBufferStatus(b, &status), 1);
  EXPECT_EQ(status, 0u);
}

TEST(MixFrames, WorksOnBuffersOfItsOwn) {
  i16 data[4] = {100, 200, 300, 400};
  SoundBufferState b{};
  b.inUse = 1;
  b.format = SoundFormat{MixRate, 1, 16};
  b.data = reinterpret_cast<u8*>(data);
  b.byteSize = 8;
  b.frameCount = 4;
  b.playing = 1;
  b.volume = -600;
  i16 out[8] = {};
  MixFrames(&b, 1, out, 4, MixRate);
  EXPECT_EQ(out[6], static_cast<i16>(std::lround(400 * std::pow(10.0, -0.3))));
  EXPECT_EQ(b.playing, 0u);
  f32 left = 0;
  f32 right = 0;
  ComputeChannelGains(0, -10001, &left, &right);  // beyond the range counts as the edge
  EXPECT_EQ(right, 0.0f);
  EXPECT_EQ(left, 1.0f);
}

}  // namespace
