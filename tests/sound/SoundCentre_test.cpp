// Before any table is loaded, a centred sound is heard centred: the greeting of the start-up
// comes out of both speakers at the same level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "SlotTestKit.h"
#include "platform/Audio.h"
#include "sound/SoundSlots.h"
#include "ui/SaveData.h"

TEST(SoundCentre, TheGreetingBeforeAnyMapIsCentred) {
  // No fixture: the map size is the one the program starts with.
  platform::null::Install();
  ASSERT_EQ(InitSound(), 1);
  std::memcpy(GameSettings, DefaultGameSettings, sizeof GameSettings);
  GameSettings[SettingEffectsSound] = 1;
  GameSettings[SettingEffectsVolume] = 0;
  FillToneSlot(69, 22050, 1, 22050);
  PlaySoundAt(69, SoundCentreX, SoundBaseY, 0, 1, 0);
  ASSERT_EQ(IsSoundPlaying(69), 1);
  const std::vector<i16> mixed = RenderFrames(platform::MixRate / 2);
  f64 left = 0, right = 0;
  for (size_t i = 0; i < mixed.size(); i += 2) {
    left += f64(mixed[i]) * mixed[i];
    right += f64(mixed[i + 1]) * mixed[i + 1];
  }
  ASSERT_GT(left, 0.0);
  ASSERT_GT(right, 0.0);
  EXPECT_LT(std::fabs(10.0 * std::log10(left / right)), 0.5);
  ShutdownSound();
  ForgetSoundSlots();
}
