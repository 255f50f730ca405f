// The menus on the generated data set with scripted input through the real loop: from the
// title through the select-game screen into a game, and the pause menu during play.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "GameTestKit.h"
#include "platform/Keyboard.h"
#include "platform/null/NullBackend.h"
#include "shell/GameCommands.h"
#include "shell/LevelLoadThread.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"
#include "table/GameFlow.h"
#include "ui/SaveData.h"

namespace {

using platform::null::ScriptedEvent;

std::vector<std::pair<u32, platform::LParam>> Seen;
void Watch(platform::WParam wParam, platform::LParam lParam) { Seen.push_back({platform::LowWord(wParam), lParam}); }

void KeyAt(f64 ms, u32 scan) {
  platform::null::ScriptEvent({ms, platform::null::ScriptKeyDown, static_cast<i32>(scan), 0});
  platform::null::ScriptEvent({ms + 20, platform::null::ScriptKeyUp, static_cast<i32>(scan), 0});
}
void ClickAt(f64 ms, i32 x, i32 y) {
  platform::null::ScriptEvent({ms, platform::null::ScriptMouseMove, x, y});
  platform::null::ScriptEvent({ms, platform::null::ScriptMouseDown, 0, 0});
  platform::null::ScriptEvent({ms + 20, platform::null::ScriptMouseUp, 0, 0});
}

u32 NewGames;
u32 StageStarts;
i32 StageAsked;
void WatchFlow(GameFlowEvent event, i32 value) {
  if (event == FlowNewGame) ++NewGames;
  if (event == FlowStartAtStage) {
    ++StageStarts;
    StageAsked = value;
  }
}

std::vector<u32> SeenIds() {
  std::vector<u32> ids;
  for (const auto& s : Seen) {
    if (s.first != CommandRealizePalette) ids.push_back(s.first);
  }
  return ids;
}

class MenuScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string archive = std::string(OV2_BINARY_DIR) + "/game/" + DataArchiveName;
    ASSERT_TRUE(FileExists(archive)) << "the data set is built with the program";
    std::filesystem::copy_file(archive, folder_.File(DataArchiveName));
    Seen.clear();
    NewGames = StageStarts = 0;
    GameCommandWatch = Watch;
    GameFlowWatch = WatchFlow;
  }
  void TearDown() override {
    GameCommandWatch = nullptr;
    GameFlowWatch = nullptr;
  }
  // Dismiss the title, NEW GAME, the hard skill, mission 1, PLAY (art positions at 1024).
  void ScriptStartOfAGame() {
    KeyAt(200, platform::ScanSpace);
    KeyAt(400, platform::ScanReturn);
    ClickAt(600, 828, 542);
    ClickAt(800, 224, 305);
    ClickAt(1000, 824, 622);
  }
  GameFolder folder_;
};

// One start-up for both scripts: the data set takes long to load under the sanitizers.
TEST_F(MenuScripts, IntoAGameThroughTheSelectGameScreenThenPauseAndResume) {
  ASSERT_EQ(StartGame(), -1);
  ScriptStartOfAGame();
  // The mission's table loads for at least 3 s after PLAY; keys during it are dropped.
  KeyAt(4400, platform::ScanEscape);
  KeyAt(4700, platform::ScanReturn);
  RunLoopUntil(950);
  EXPECT_EQ(SelectGameShown, 1u);
  EXPECT_EQ(GameSettings[SettingSkill], 0) << "stored only by PLAY";
  RunLoopUntil(1500);
  ASSERT_GE(Seen.size(), 2u);
  EXPECT_EQ(SeenIds(), (std::vector<u32>{CommandSelectGame, CommandNewGameAtMission}));
  EXPECT_EQ(Seen.back().second, 0) << "mission 1";
  EXPECT_EQ(SelectGameShown, 0u);
  EXPECT_EQ(MainMenuShown, 0u);
  EXPECT_EQ(GameSettings[SettingSkill], 2);
  EXPECT_EQ(NewGames, 1u);
  EXPECT_EQ(StageStarts, 1u);
  EXPECT_EQ(StageAsked, 1);

  // Esc during play, then Enter.
  RunLoopUntil(4300);
  EXPECT_EQ(IsLevelLoadBusy(), 0u) << "the mission's table is loaded";
  RunLoopUntil(4600);
  EXPECT_EQ(PauseMenuShown, 1u);
  RunLoopUntil(4750);  // the first frame after the key
  EXPECT_EQ(SeenIds().back(), CommandResume);
  EXPECT_EQ(PauseMenuShown, 0u);
  EXPECT_GT(MenuResumeDelay, 0) << "menu frames still run";
  RunLoopUntil(5100);
  EXPECT_LE(MenuResumeDelay, 0) << "play frames again";
  EXPECT_EQ(MainMenuShown, 0u);
}

}  // namespace
