// What the player sees from the start to the table: the frames the null back end captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestKit.h"
#include "graphics/DisplayDevice.h"
#include "graphics/JpegPicture.h"
#include "graphics/ScreenFormat.h"
#include "platform/Display.h"
#include "platform/Keyboard.h"
#include "platform/null/NullBackend.h"
#include "shell/FrameClock.h"
#include "shell/FrameStep.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"

namespace {

using platform::null::TimeMs;

// The middle of the screen in a mode of that width.
PictureColour Middle(u32 width = 1024) { return FramePixel(static_cast<i32>(width / 2), static_cast<i32>(width * 3 / 8)); }
// Inside the title prompt (placed at design 654, 265).
PictureColour Prompt() { return FramePixel(654 + PromptWidth / 2, 265 + PromptHeight / 2); }

// Takes the sampled colour by value and puts both colours into the failure text, so a wrong
// picture can be recognised from its numbers.
testing::AssertionResult Shows(PictureColour seen, PictureColour expected, const char* what) {
  if (IsNear(seen, expected)) return testing::AssertionSuccess();
  // The channels are bytes, which a stream would print as characters, so each one is widened to
  // int first.
  return testing::AssertionFailure() << what << ": saw " << int(seen.r) << "," << int(seen.g) << "," << int(seen.b)
                                     << " instead of " << int(expected.r) << "," << int(expected.g) << ","
                                     << int(expected.b);
}

TEST(GamePictures, TheStartupPictureIsUpWhileTheGameLoads) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  EXPECT_GE(platform::null::PresentCount(), 1u);
  EXPECT_TRUE(Shows(Middle(), StartupColour, "after start-up"));
  // UI ticks are 50 ms apart, so 45 ms stops just short of the first one.
  RunLoopUntil(TimeMs() + 45);
  EXPECT_TRUE(Shows(Middle(), StartupColour, "until the first UI tick"));
}

TEST(GamePictures, TheTitleWithItsBlinkingPromptThenTheTableOnAKey) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);
  const f64 started = TimeMs();
  RunLoopUntil(started + 55);  // the first tick ends the splash
  ASSERT_EQ(TitleShown, 1u);
  EXPECT_TRUE(Shows(Middle(), TitleColour, "the title"));
  // The prompt's frame changes every second tick: 1 1 0 0 1 1 0 0 from the second tick on.
  std::string frames;
  // Each sample is taken 5 ms after a tick: tick 2 at 105 ms, tick 9 at 455 ms. Eight samples
  // cover two full blink cycles of four ticks.
  for (int tick = 2; tick <= 9; ++tick) {
    RunLoopUntil(started + tick * 50 + 5);
    const PictureColour seen = Prompt();
    // A colour that is neither prompt frame becomes '?', so the compared string also shows at
    // which tick something else was on the screen.
    frames += IsNear(seen, PromptColours[0]) ? '0' : IsNear(seen, PromptColours[1]) ? '1' : '?';
  }
  EXPECT_EQ(frames, "11001100");
  EXPECT_TRUE(Shows(Middle(), TitleColour, "around the prompt"));

  platform::null::KeyDown(platform::ScanSpace);
  // 20 ms is longer than one frame at 60 Hz (about 16.7 ms), which leaves time for the table to be
  // presented after the key.
  RunLoopUntil(TimeMs() + 20);
  EXPECT_EQ(TitleShown, 0u);
  EXPECT_TRUE(Shows(Middle(), PlayfieldColour, "the table"));
  EXPECT_TRUE(Shows(Prompt(), PlayfieldColour, "where the prompt was"));
  // Ten more tick periods go by. Both prompt frames have colours far from the playfield's, so a
  // prompt still being drawn would be noticed whichever frame it was on.
  RunLoopUntil(TimeMs() + 500);
  EXPECT_TRUE(Shows(Prompt(), PlayfieldColour, "the prompt stays away"));
}

TEST(GamePictures, AfterTheRestartTheTableComesUpAtOnce) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame("/R"), -1);
  RunLoopUntil(TimeMs() + 100);
  EXPECT_TRUE(Shows(Middle(), PlayfieldColour, "the table"));
  EXPECT_TRUE(Shows(Prompt(), PlayfieldColour, "no prompt"));
}

TEST(GamePictures, TheLowVideoModeShowsThePicturesInEightBits) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame("/0"), -1);
  u32 width = 0;
  u32 height = 0;
  ASSERT_NE(platform::null::LastFrame(&width, &height), nullptr);
  EXPECT_EQ(width, 640u);
  EXPECT_EQ(height, 480u);
  // For a width of 640 the sampled point is 320, 240, the centre of the smaller frame.
  EXPECT_TRUE(Shows(Middle(640), StartupColour, "the start-up picture at 640"));
  RunLoopUntil(TimeMs() + 100);
  // In eight bits the picture has to go through the palette. WriteArchive puts the picture colours
  // into palette entries 20 to 22, so a close match exists.
  EXPECT_TRUE(Shows(Middle(640), TitleColour, "the title at 640"));
}

TEST(GamePictures, OnlyAPictureOfTheScreensSizeAndFormatIsShown) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame(), -1);  // 1024x768 at 16 bits
  ASSERT_EQ(Screen.pixelMode, 2u);
  ImageRecord picture{};
  ASSERT_EQ(LoadJpegImage(&picture, TitlePictureName), 1);
  // Cleared first so that the value afterwards tells whether the call asked for redraws: a refused
  // picture leaves 0, an accepted one sets 3.
  FullRedrawCountdown = 0;
  EXPECT_EQ(ShowFullScreenPicture(&picture), 0) << "still 32-bit pixels: twice the bytes of the screen's";
  EXPECT_EQ(FullRedrawCountdown, 0);
  ASSERT_EQ(ConvertImageToScreenFormat(&picture, &Screen), 1);
  EXPECT_EQ(ShowFullScreenPicture(&picture), 1);
  EXPECT_EQ(FullRedrawCountdown, 3);
  // Only the field changes, not the pixels. It is put back before the next check, so that refusal
  // can come only from the missing pixels.
  picture.width = 1023;
  EXPECT_EQ(ShowFullScreenPicture(&picture), 0) << "another size";
  picture.width = 1024;
  FreeImageRecord(&picture);
  EXPECT_EQ(ShowFullScreenPicture(&picture), 0) << "no pixels";
  EXPECT_EQ(ShowFullScreenPicture(nullptr), 0);
  RunLoopUntil(TimeMs() + 100);
  EXPECT_TRUE(Shows(Middle(), TitleColour, "the title"));
}

TEST(GamePictures, AFrameThatWasNotShownIsFollowedByOneSubStep) {
  GameFolder folder;
  ASSERT_TRUE(folder.WriteArchive());
  ASSERT_EQ(StartGame("/R"), -1);
  RunLoopUntil(TimeMs() + 100);
  MainMenuShown = 0;  // a game
  // Frames are run directly, without the message loop, so the test decides when each one happens
  // and how much time lies between them.
  for (int i = 0; i < 20; ++i) RunGameFrame();
  ASSERT_EQ(LastPresentOk, 1u);
  // Something else holds the back buffer: this frame cannot be shown.
  u8* pixels = nullptr;
  u32 pitch = 0;
  ASSERT_EQ(platform::LockBackBuffer(&pixels, &pitch), 1);
  const u32 presents = platform::null::PresentCount();
  platform::null::AdvanceTimeMs(20.0);
  RunGameFrame();
  EXPECT_EQ(LastPresentOk, 0u);
  EXPECT_EQ(platform::null::PresentCount(), presents);
  // The lock has to be given back before the next frame, or that one could not be presented
  // either.
  platform::UnlockBackBuffer();
  platform::null::AdvanceTimeMs(20.0);
  // Read after the clock was advanced and just before the frame, so the difference is exactly what
  // this one frame stepped.
  const f64 stepClock = GameClock.StepClockMs;
  RunGameFrame();
  EXPECT_NEAR(GameClock.StepClockMs - stepClock, SubStepMs, 1e-9) << "one sub-step although 20 ms passed";
  EXPECT_EQ(LastPresentOk, 1u);
  EXPECT_EQ(platform::null::PresentCount(), presents + 1);
}

}  // namespace
