// The game on the generated data set, on the null back end: from the start-up picture
// through the title with its blinking prompt to the table, and out again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameTestKit.h"
#include "platform/Keyboard.h"
#include "platform/null/NullBackend.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"

namespace {

using platform::null::TimeMs;

// The last frame as it was shown, and how much of it is not black.
std::vector<u32> Frame() {
  u32 width = 0;
  u32 height = 0;
  const u32* pixels = platform::null::LastFrame(&width, &height);
  return pixels ? std::vector<u32>(pixels, pixels + static_cast<std::size_t>(width) * height) : std::vector<u32>{};
}
f64 LitShare(const std::vector<u32>& frame) {
  std::size_t lit = 0;
  for (u32 p : frame) lit += (p & 0xFFFFFF) != 0;
  return frame.empty() ? 0.0 : static_cast<f64>(lit) / static_cast<f64>(frame.size());
}
// The share of pixels that differ between two frames.
f64 Difference(const std::vector<u32>& a, const std::vector<u32>& b) {
  if (a.size() != b.size() || a.empty()) return 1.0;
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  return static_cast<f64>(differ) / static_cast<f64>(a.size());
}
// The pixels of the title prompt's area (design 654, 265; the prompt is smaller than this).
std::vector<u32> PromptArea(const std::vector<u32>& frame) {
  std::vector<u32> area;
  for (u32 y = 240; y < 300; ++y) {
    for (u32 x = 480; x < 840; ++x) area.push_back(frame[y * 1024 + x]);
  }
  return area;
}

TEST(GeneratedData, FromTheStartupPictureToTheTableAndOut) {
  const std::string archive = std::string(OV2_BINARY_DIR) + "/game/" + DataArchiveName;
  ASSERT_TRUE(FileExists(archive)) << "the data set is built with the program";
  GameFolder folder;
  std::filesystem::copy_file(archive, folder.File(DataArchiveName));

  ASSERT_EQ(StartGame(), -1);
  const f64 started = TimeMs();
  const std::vector<u32> startup = Frame();
  EXPECT_GT(LitShare(startup), 0.5) << "the start-up picture is up";
  EXPECT_EQ(IsSoundPlaying(StartupGreetingSound), 1) << "the greeting plays";

  RunLoopUntil(started + 55);
  ASSERT_EQ(TitleShown, 1u);
  std::vector<std::vector<u32>> prompts;
  std::vector<u32> title;
  for (int tick = 2; tick <= 5; ++tick) {
    RunLoopUntil(started + tick * 50 + 5);
    title = Frame();
    prompts.push_back(PromptArea(title));
  }
  EXPECT_GT(LitShare(title), 0.5);
  EXPECT_GT(Difference(startup, title), 0.3) << "the title is another picture";
  // Frames 1 1 0 0 at ticks 2..5: the prompt changes every second tick.
  EXPECT_EQ(Difference(prompts[0], prompts[1]), 0.0);
  EXPECT_GT(Difference(prompts[1], prompts[2]), 0.0) << "the prompt blinks";
  EXPECT_EQ(Difference(prompts[2], prompts[3]), 0.0);

  platform::null::KeyDown(platform::ScanSpace);
  RunLoopUntil(TimeMs() + 50);
  EXPECT_EQ(TitleShown, 0u);
  const std::vector<u32> table = Frame();
  EXPECT_GT(LitShare(table), 0.2) << "the table is up";
  EXPECT_GT(Difference(title, table), 0.3);

  platform::null::RequestClose();
  const LoopRun run = RunLoopUntil(TimeMs() + 1000);
  ASSERT_TRUE(run.quit);
  EXPECT_EQ(RunShutdown(run.exitCode), 0);
  EXPECT_TRUE(FileExists(folder.File("QMPB_OV2.DAT")));
}

}  // namespace
