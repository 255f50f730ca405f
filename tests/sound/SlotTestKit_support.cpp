#include "SlotTestKit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/Memory.h"
#include "platform/Audio.h"
#include "sound/SoundSlots.h"
#include "ui/SaveData.h"

void ForgetSoundSlots() {
  for (SoundSlot& s : SoundSlots) {
    if (s.buffer != 0) platform::ReleaseSoundBuffer(s.buffer);
    MemFree(s.memorySample);
    FreeDecodedSound(&s.decoded);
    std::memset(&s, 0, sizeof s);
  }
  std::memset(SoundSlotFiles, 0, sizeof SoundSlotFiles);
}

std::vector<i16> MakeTone(u32 frames, u32 channels, f32 hz, u32 rate, i16 amplitude) {
  std::vector<i16> out(static_cast<size_t>(frames) * channels);
  for (u32 i = 0; i < frames; ++i) {
    const f64 v = amplitude * std::sin(2.0 * M_PI * hz * i / rate);
    for (u32 c = 0; c < channels; ++c) out[static_cast<size_t>(i) * channels + c] = static_cast<i16>(std::lround(v));
  }
  return out;
}

void FillToneSlot(u32 slot, u32 rate, u32 channels, u32 frames) {
  const std::vector<i16> tone = MakeTone(frames, channels, 440.0f, rate, 12000);
  const u32 bytes = static_cast<u32>(tone.size() * 2);
  ASSERT_EQ(CreateSlotBuffer(slot, bytes, rate, 16, static_cast<u16>(2 * channels), channels > 1 ? 1 : 0, 0), 1);
  ASSERT_EQ(FillSlotFromMemory(&SoundSlots[slot], tone.data(), bytes), 1);
}

std::vector<platform::null::SoundCall> CallsOn(u32 buffer) {
  std::vector<platform::null::SoundCall> out;
  const platform::null::SoundCall* calls = platform::null::SoundCalls();
  for (u32 i = 0; i < platform::null::SoundCallCount(); ++i)
    if (calls[i].buffer == buffer) out.push_back(calls[i]);
  return out;
}

i32 LastCallValue(u32 buffer, u32 call, i32 fallback) {
  i32 v = fallback;
  for (const platform::null::SoundCall& c : CallsOn(buffer))
    if (c.call == call) v = c.value;
  return v;
}

bool HasCall(u32 buffer, u32 call) {
  for (const platform::null::SoundCall& c : CallsOn(buffer))
    if (c.call == call) return true;
  return false;
}

std::vector<i16> RenderFrames(u32 frames) {
  std::vector<i16> out(2 * static_cast<size_t>(frames));
  platform::null::RenderAudio(out.data(), frames);
  return out;
}

f64 Rms(const std::vector<i16>& samples) {
  if (samples.empty()) return 0;
  f64 sum = 0;
  for (i16 s : samples) sum += static_cast<f64>(s) * s;
  return std::sqrt(sum / static_cast<f64>(samples.size()));
}

std::string MakeScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ov2-slots-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  return made != nullptr ? std::string(made) : std::string();
}

void RemoveTree(const std::string& path) {
  std::error_code error;
  if (!path.empty()) std::filesystem::remove_all(path, error);
}

void SoundEngineTest::SetUp() {
  platform::null::Install();
  ForgetSoundSlots();
  ASSERT_EQ(InitSound(), 1);
  std::memcpy(GameSettings, DefaultGameSettings, sizeof GameSettings);
  GameSettings[SettingEffectsSound] = 1;
  GameSettings[SettingGameSound] = 1;
  GameSettings[SettingGameVolume] = 0;
  GameSettings[SettingEffectsVolume] = 0;
  SoundPosition = SoundPlacement{1024, 2000, 4.0f, 0.03f, 1.0f};
  Make3DBuffers = 1;
}

void SoundEngineTest::TearDown() {
  ShutdownSound();
  ForgetSoundSlots();
}
