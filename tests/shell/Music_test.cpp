// The music the UI timer chooses: the main menu's loop, the in-game rotation of three
// tracks and the boss level's track, heard through the null back end's mixer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestKit.h"
#include "enemies/LevelScript.h"
#include "platform/Audio.h"
#include "platform/null/NullBackend.h"
#include "shell/GameWindow.h"
#include "shell/LevelLoadThread.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"

namespace {

constexpr u32 TrackBytes = 22050 / 10 * 2;  // 100 ms of 16-bit mono at 22050 Hz

// The game up to the main menu, with short silent tracks in the music slots and the wind.
void StartWithShortTracks(GameFolder& folder) {
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame("/R"), -1);
  RunLoopUntil(platform::null::TimeMs() + 60);
  ASSERT_EQ(SplashShown, 0u);
  for (u32 slot : {SoundWindLoop, 200u, 201u, 202u, 203u}) ASSERT_EQ(CreateEmptySlot(slot, TrackBytes, 0, 0), 1);
  CurrentLevel.bossLevel = 0;
}

// Which music tracks play now: one character per track 200..203, '-' for silent.
std::string Playing() {
  std::string s;
  for (u32 track = 200; track <= 203; ++track) s += IsSoundPlaying(track) ? static_cast<char>('0' + track - 200) : '-';
  return s;
}

// Plays the mixer on for a time, as the sound card would.
void Listen(u32 ms) {
  std::vector<i16> out(2 * platform::MixRate * ms / 1000 + 2);
  platform::null::RenderAudio(out.data(), static_cast<u32>(out.size() / 2));
}

void EnterPlay() {
  MainMenuShown = 0;
  StartupPending = 0;
}

TEST(Music, TheMainMenuLoopsItsTrack) {
  GameFolder folder;
  StartWithShortTracks(folder);
  ASSERT_EQ(MainMenuShown, 1u);
  UpdateMusic();
  EXPECT_EQ(Playing(), "--2-");
  Listen(500);
  UpdateMusic();
  EXPECT_EQ(Playing(), "--2-") << "looping, never restarted";
  EXPECT_EQ(IsSoundPlaying(SoundWindLoop), 0);
  // Nothing starts over the pause menu or a dialog.
  StopSound(202);
  ModalDialogDepth = 1;
  UpdateMusic();
  EXPECT_EQ(Playing(), "----");
}

TEST(Music, PlayRotatesThroughThreeTracksAsEachEnds) {
  GameFolder folder;
  StartWithShortTracks(folder);
  EnterPlay();
  MusicState = 0;  // as a game start leaves it, with track 200 started
  PlaySoundAt(200, SoundCentreX, MusicSoundY, 0, 0, 0);
  std::string heard;
  for (int tick = 0; tick < 12; ++tick) {
    UpdateMusic();
    heard += Playing() + " ";
    Listen(60);
  }
  // Each track runs 100 ms, ticks come every 60 ms here: each is heard for two ticks.
  EXPECT_EQ(heard, "0--- 0--- -1-- -1-- --2- --2- 0--- 0--- -1-- -1-- --2- --2- ");
  EXPECT_EQ(IsSoundPlaying(SoundWindLoop), 1) << "the wind loops during play";
}

TEST(Music, TheBossLevelRepeatsItsTrackAndTheRotationResumesAfter) {
  GameFolder folder;
  StartWithShortTracks(folder);
  EnterPlay();
  MusicState = 1;
  PlaySoundAt(201, SoundCentreX, MusicSoundY, 0, 0, 0);
  CurrentLevel.bossLevel = 1;
  std::string heard;
  for (int tick = 0; tick < 6; ++tick) {
    UpdateMusic();
    heard += Playing() + " ";
    Listen(60);
  }
  EXPECT_EQ(heard, "---3 ---3 ---3 ---3 ---3 ---3 ") << "requested every tick, so it repeats";
  EXPECT_EQ(MusicState, 1u);
  CurrentLevel.bossLevel = 0;
  UpdateMusic();
  EXPECT_EQ(Playing(), "--2-") << "the rotation goes on from where it was";
}

TEST(Music, NoGameMusicStartsWhileSomethingElseIsUp) {
  struct Case {
    const char* what;
    u32* flag;
  };
  const Case cases[] = {{"the pause menu", &PauseMenuShown}, {"the title", &TitleShown},
                        {"the splash", &SplashShown},        {"start-up", &StartupPending},
                        {"a dialog", &ModalDialogDepth}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder folder;
    StartWithShortTracks(folder);
    EnterPlay();
    *c.flag = 1;
    UpdateMusic();
    EXPECT_EQ(Playing(), "----");
    EXPECT_EQ(IsSoundPlaying(SoundWindLoop), 0);
  }
  GameFolder folder;
  StartWithShortTracks(folder);
  EnterPlay();
  LevelLoadBusy.store(1);
  UpdateMusic();
  LevelLoadBusy.store(0);
  EXPECT_EQ(Playing(), "----") << "nor while the level loader runs";
}

TEST(Music, ClosingDuringPlayStopsTheMusicAndTheWind) {
  GameFolder folder;
  StartWithShortTracks(folder);
  EnterPlay();
  UpdateMusic();
  ASSERT_NE(Playing(), "----");
  ASSERT_EQ(IsSoundPlaying(SoundWindLoop), 1);
  platform::SendMessage(platform::GetMainWindow(), platform::WM_CLOSE, 0, 0);
  EXPECT_EQ(Playing(), "----");
  EXPECT_EQ(IsSoundPlaying(SoundWindLoop), 0);
}

}  // namespace
