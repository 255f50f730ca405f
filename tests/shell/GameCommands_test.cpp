// The game commands carried out against the game flow and the dialogs as they stand, with
// the save-data file in a scratch folder: what each command opens, starts, saves and posts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameTestKit.h"
#include "graphics/DisplayDevice.h"
#include "platform/Dialog.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"
#include "enemies/LevelScript.h"
#include "shell/GameCommands.h"
#include "shell/LevelLoadThread.h"
#include "shell/MainWindow.h"
#include "table/GameFlow.h"
#include "table/GameState.h"
#include "shell/UiScreenFlags.h"
#include "ui/PictureMenus.h"
#include "ui/SaveData.h"
#include "ui/GameDialogs.h"
#include "ui/WebPage.h"

namespace {

using platform::LParam;
using platform::WParam;

std::vector<u32> Posted;
u32 PaletteCommands;  // command 120, which every open dialog posts on activation and paint

platform::LResult RecordingProc(platform::WindowHandle, u32 message, WParam wParam, LParam) {
  if (message == platform::WM_DESTROY) Posted.push_back(message);
  if (message == platform::WM_COMMAND && platform::LowWord(wParam) == CommandRealizePalette) ++PaletteCommands;
  return 0;
}

// What the game flow was asked to do, in order.
std::vector<u32> FlowCalls;
u32 MainMenuAtNewGame;
i32 StartStageAsked;
i32 EndGameWon;
void WatchFlow(GameFlowEvent event, i32 value) {
  if (event == FlowNewGame) MainMenuAtNewGame = MainMenuShown;
  if (event == FlowStartAtStage) StartStageAsked = value;
  if (event == FlowEndGame) EndGameWon = value;
  if (event == FlowNewGame || event == FlowContinueGame || event == FlowStartAtStage || event == FlowEndGame ||
      event == FlowEnterIdleState) {
    FlowCalls.push_back(event);
  }
}

// Eighteen levels, three on each of the six stage backgrounds; each ends at once.
void MakeSixStages() {
  for (LevelRecord& level : Levels) InitLevelRecord(&level);
  for (i32 i = 1; i <= 18; ++i) {
    Levels[i].run.valid = 1;
    Levels[i].background = (i - 1) / 3;
  }
}
// Scan codes of the keys the dialogs are worked with.
constexpr u32 KeyEscape = 0x01;
constexpr u32 KeyBackspace = 0x0E;
constexpr u32 KeyTab = 0x0F;
constexpr u32 KeyY = 0x15;
constexpr u32 KeyEnter = 0x1C;
constexpr u32 KeyUp = 0xC8;

u32 OpenedPages;
u32 RecordPage(const char*) {
  ++OpenedPages;
  return 1;
}

class GameCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    MainWindow = platform::CreateMainWindow(nullptr, "commands", 1024, 768, RecordingProc);
    ASSERT_NE(MainWindow, platform::NoWindow);
    ASSERT_EQ(SetSaveDataPath(folder_.File("QMPB_OV2.DAT").c_str()), 1u);
    InitSaveDefaults();
    StoredCheckpoint = CurrentCheckpoint = Checkpoint{};
    std::memset(HighScoreTable, 0, sizeof HighScoreTable);
    ResetGameDialogState();
    ScanDisplayModes();
    ResetPictureMenus();
    MakeSixStages();
    FlowCalls.clear();
    GameFlowWatch = WatchFlow;
    ResumedGame = Level = Stage = SubLevel = Score = PendingBonus = 0;
    SplashShown = 0;
    FullRedrawCountdown = 0;
    Pump();
    Posted.clear();
  }
  void TearDown() override {
    GameFlowWatch = nullptr;
    SetSaveDataPath("QMPB_OV2.DAT");
    SetSiteAddress("");
    UrlOpener = nullptr;
  }
  // Keys pressed and released one after another from 10 ms on; the dialogs' modal loops
  // wait for them on the manual clock.
  void Keys(std::initializer_list<u32> scanCodes) {
    for (u32 scan : scanCodes) {
      platform::null::ScriptEvent({at_, platform::null::ScriptKeyDown, static_cast<i32>(scan), 0});
      platform::null::ScriptEvent({at_ + 5, platform::null::ScriptKeyUp, static_cast<i32>(scan), 0});
      at_ += 10;
    }
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) platform::null::ScriptEvent({at_, platform::null::ScriptChar, *p, 0});
    at_ += 10;
  }
  void ExpectNoDialogLeft() {
    EXPECT_EQ(ModalDialogDepth, 0u);
    EXPECT_EQ(platform::OpenDialogCount(), 0u);
    for (platform::WindowHandle w : OpenDialogWindows) EXPECT_EQ(w, platform::NoWindow);
  }
  f64 at_ = platform::null::TimeMs() + 10;
  void Pump() {
    platform::Message m;
    while (platform::PeekMessage(&m)) platform::DispatchMessage(&m);
  }
  void Command(u32 id, LParam lParam = 0) {
    HandleGameCommand(MainWindow, platform::WM_COMMAND, id, lParam);
    JoinLevelLoadThread();
    Pump();
  }
  void SaveGameToContinue() {
    StoredCheckpoint = Checkpoint{};
    StoredCheckpoint.Valid = 1;
    StoredCheckpoint.Score = 4200;
    StoredCheckpoint.Level = 7;
    StoredCheckpoint.SpareBalls = 2;
    StoredCheckpoint.Mission = 3;
    StoredCheckpoint.SubLevel = 2;
  }
  GameFolder folder_;
};

TEST_F(GameCommands, IdsOutsideTheTableAndInvalidStartsDoNothingAtAll) {
  struct Case {
    const char* name;
    u32 id;
    LParam lParam;
  };
  const Case cases[] = {{"id 0", 0, 0},          {"id 105", 105, 0},     {"id 151", 151, 0},
                        {"continue without a saved game", 125, 0},       {"mission -1", 150, -1},
                        {"mission 6", 150, 6},   {"mission 2^31", 150, LParam{1} << 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Command(c.id, c.lParam);
    EXPECT_TRUE(FlowCalls.empty());
    EXPECT_EQ(MainMenuShown, 1u);
    EXPECT_EQ(StartupPending, 1u);
    EXPECT_EQ(FullRedrawCountdown, 0);
    EXPECT_EQ(SelectGameShown + HelpScreenShown + PauseMenuShown, 0u);
    EXPECT_TRUE(Posted.empty());
  }
}

TEST_F(GameCommands, ANewGameAtAMissionStartsThatStageAfterTheFreshGame) {
  for (i32 m = 0; m < 6; ++m) {
    SCOPED_TRACE(m);
    FlowCalls.clear();
    AttractMode = 1;
    GameEnded = 1;
    MainMenuShown = 1;
    for (u32& timer : BonusTimers) timer = 0;
    Command(CommandNewGameAtMission, m);
    EXPECT_EQ(FlowCalls, (std::vector<u32>{FlowNewGame, FlowStartAtStage}));
    EXPECT_EQ(BonusTimers[BallSaverTimer], BonusTimerStartMs[BallSaverTimer]) << "the bonus timers start afresh";
    EXPECT_EQ(StartStageAsked, m + 1);
    EXPECT_EQ(MainMenuAtNewGame, 1u) << "the menu stays up while the game is set up";
    EXPECT_EQ(Stage, m + 1);
    EXPECT_EQ(Level, 3 * m + 1) << "the first level of that stage's background";
    EXPECT_EQ(SubLevel, 1);
    EXPECT_EQ(ResumedGame, 1u);
    EXPECT_EQ(AttractMode, 0u) << "a demonstration game before does not carry over";
    EXPECT_EQ(GameEnded, 0u);
    EXPECT_EQ(MainMenuShown, 0u);
    EXPECT_EQ(StartupPending, 0u);
  }
}

TEST_F(GameCommands, ContinueTakesTheSavedGameWhateverTheSkill) {
  SaveGameToContinue();
  StoredCheckpoint.Skill = 2;
  GameSettings[SettingSkill] = 0;
  for (u32& timer : BonusTimers) timer = 0;
  Command(CommandContinueGame);
  EXPECT_EQ(FlowCalls, (std::vector<u32>{FlowNewGame, FlowContinueGame}));
  EXPECT_EQ(BonusTimers[LeftSlingTimer], BonusTimerStartMs[LeftSlingTimer]) << "the bonus timers start afresh";
  EXPECT_EQ(Level, 7);
  EXPECT_EQ(Stage, 3);
  EXPECT_EQ(SubLevel, 2);
  EXPECT_EQ(Score, 4200u);
  EXPECT_EQ(BallsLeft, 2) << "set after the fresh game gave four";
  EXPECT_EQ(ResumedGame, 1u);
  EXPECT_EQ(MainMenuShown, 0u);
}

TEST_F(GameCommands, TheDemonstrationGameLeavesTheMenuBeforeTheGameStarts) {
  Command(CommandAttractMode);
  EXPECT_EQ(FlowCalls, (std::vector<u32>{FlowNewGame}));
  EXPECT_EQ(MainMenuAtNewGame, 0u);
  EXPECT_EQ(AttractMode, 1u);
  EXPECT_EQ(MainMenuShown, 0u);
}

TEST_F(GameCommands, QuittingToTheMainMenuEndsTheGameAsLostAndOffersToContinueIt) {
  MainMenuShown = 0;
  ShowPauseMenu();
  BallsLeft = 1;
  CurrentCheckpoint = Checkpoint{};
  CurrentCheckpoint.Valid = 1;
  CurrentCheckpoint.Score = 900;
  CurrentCheckpoint.Level = 4;
  CurrentCheckpoint.SpareBalls = 3;
  CurrentCheckpoint.Mission = 1;
  CurrentCheckpoint.SubLevel = 4;
  MarkCheckpointGamePlayed();  // the game in the pause menu was played
  Command(CommandQuitToMainMenu);
  EXPECT_EQ(FlowCalls, (std::vector<u32>{FlowEndGame, FlowEnterIdleState}));
  EXPECT_EQ(EndGameWon, 0);
  EXPECT_EQ(GameEnded, 1u);
  EXPECT_EQ(MainMenuShown, 1u);
  EXPECT_EQ(PauseMenuShown, 0u);
  EXPECT_EQ(MenuResumeDelay, MenuResumeFrames);
  EXPECT_EQ(StoredCheckpoint.Valid, 1u) << "read back from the file";
  EXPECT_EQ(StoredCheckpoint.Score, 900);
  EXPECT_EQ(StoredCheckpoint.SpareBalls, 1) << "limited to the balls left";
  EXPECT_TRUE(Posted.empty());
}

TEST_F(GameCommands, AFailedSaveWhenQuittingToTheMenuKeepsThisSessionsRecords) {
  ASSERT_EQ(SetSaveDataPath(folder_.File("no such folder/QMPB_OV2.DAT").c_str()), 1u);
  GameSettings[SettingSkill] = 2;
  GameSettings[SettingGameVolume] = 5;
  MainMenuShown = 0;
  ShowPauseMenu();
  Command(CommandQuitToMainMenu);
  EXPECT_EQ(GameSettings[SettingSkill], 2);
  EXPECT_EQ(GameSettings[SettingGameVolume], 5);
}

TEST_F(GameCommands, TheQuitsSaveAndLeave) {
  struct Case {
    const char* name;
    u32 id;
    u32 gameEnded;
  };
  const Case cases[] = {{"quit from the main menu", CommandQuit, 0}, {"quit to the desktop", CommandQuitToDesktop, 1}};
  for (const Case& c : cases) {
    for (u32 played : {1u, 0u}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(played ? "after a game" : "nothing played since the file was read");
      std::remove(folder_.File("QMPB_OV2.DAT").c_str());
      Posted.clear();
      GameEnded = 0;
      MainMenuShown = c.id == CommandQuit ? 1 : 0;
      PauseMenuShown = c.id == CommandQuit ? 0 : 1;
      BallsLeft = 0;
      CurrentCheckpoint.SpareBalls = 3;
      CheckpointGamePlayed = played;
      Command(c.id);
      EXPECT_EQ(Posted, std::vector<u32>{platform::WM_DESTROY});
      EXPECT_TRUE(FileExists(folder_.File("QMPB_OV2.DAT")));
      EXPECT_EQ(CurrentCheckpoint.SpareBalls, played ? 0 : 3);
      EXPECT_EQ(MainMenuShown, 1u);
      EXPECT_EQ(PauseMenuShown, 0u);
      EXPECT_EQ(GameEnded, c.gameEnded);
    }
  }
}

TEST_F(GameCommands, OptionsFromThePauseMenuDisableTheModeAndARestartSavesAndLeaves) {
  // Escape: nothing changes, nothing is saved.
  Keys({KeyEscape});
  Command(CommandOptions);
  EXPECT_EQ(OptionsAllowModeChange, 1u);
  EXPECT_EQ(RestartRequested, 0u);
  EXPECT_TRUE(Posted.empty());
  EXPECT_FALSE(FileExists(folder_.File("QMPB_OV2.DAT")));
  ExpectNoDialogLeft();

  // From the pause menu the mode radios take no focus: four Tabs reach Display Nudge, and
  // Up there moves nothing; OK saves without asking for a restart.
  MainMenuShown = 0;
  ShowPauseMenu();
  Keys({KeyTab, KeyTab, KeyTab, KeyTab, KeyUp, KeyEnter});
  Command(CommandPauseOptions);
  EXPECT_EQ(OptionsAllowModeChange, 0u);
  EXPECT_EQ(RestartRequested, 0u);
  EXPECT_TRUE(Posted.empty());
  EXPECT_EQ(GameSettings[SettingResolution], 2);
  EXPECT_TRUE(FileExists(folder_.File("QMPB_OV2.DAT")));
  ExpectNoDialogLeft();

  // From the main menu: the fourth Tab reaches the resolution group, Up chooses Medium, OK
  // asks for the new mode and its OK restarts.
  std::remove(folder_.File("QMPB_OV2.DAT").c_str());
  HidePauseMenu();
  MainMenuShown = 1;
  Keys({KeyTab, KeyTab, KeyTab, KeyTab, KeyUp, KeyEnter, KeyEnter});
  Command(CommandOptions);
  EXPECT_EQ(RestartRequested, 1u);
  EXPECT_EQ(GameSettings[SettingResolution], 1);
  EXPECT_EQ(Posted, std::vector<u32>{platform::WM_DESTROY});
  EXPECT_EQ(MainMenuShown, 1u);
  EXPECT_EQ(PauseMenuShown, 0u);
  EXPECT_TRUE(FileExists(folder_.File("QMPB_OV2.DAT")));
  ExpectNoDialogLeft();
}

TEST_F(GameCommands, ScreensAndDialogsOfTheMainMenu) {
  Keys({KeyEnter});
  PaletteCommands = 0;
  Command(CommandHighScores);
  EXPECT_EQ(HighScoreEntryRow, -1);
  EXPECT_GT(PaletteCommands, 0u) << "the table was up";
  ExpectNoDialogLeft();
  Keys({KeyEnter});
  PaletteCommands = 0;
  const u32 stalls = platform::null::StalledWaitCount();
  Command(CommandAbout);
  EXPECT_GT(PaletteCommands, 0u) << "About was up";
  EXPECT_EQ(platform::null::StalledWaitCount(), stalls) << "Enter closed it";
  ExpectNoDialogLeft();
  Command(CommandHelp | (1u << 16));  // from the accelerator
  EXPECT_EQ(HelpScreenShown, 1u);
  Command(CommandSelectGame);
  EXPECT_EQ(SelectGameShown, 0u) << "not over the help screen";
  HideHelpScreen();
  Command(CommandSelectGame);
  EXPECT_EQ(SelectGameShown, 1u);
  Command(CommandHelp);
  EXPECT_EQ(HelpScreenShown, 0u) << "F1 does not open help over the select-game screen";
  ASSERT_EQ(SetSiteAddress("https://example.org/"), 1u);
  UrlOpener = RecordPage;
  MinimizeMainWindow = [] {};
  WebPageSleep = [](u32) {};
  OpenedPages = 0;
  Command(CommandMoreGames);
  EXPECT_EQ(OpenedPages, 1u);
}

TEST_F(GameCommands, AHighScoreIsEnteredSavedAndTheBestOneOfferedToTheSite) {
  struct Case {
    const char* name;
    u32 score;
    i32 row;  // -1: does not qualify
    u32 sendKey;  // the answer to the send-score question
    u32 pages;
  };
  const Case cases[] = {{"below every row", 50, -1, KeyY, 0},
                        {"row 1", 1950, 1, KeyY, 0},
                        {"the best, not sent", 5000, 0, KeyEscape, 0},
                        {"the best, sent", 5000, 0, KeyY, 1}};
  ASSERT_EQ(SetSiteAddress("https://example.org/"), 1u);
  UrlOpener = RecordPage;
  MinimizeMainWindow = [] {};
  WebPageSleep = [](u32) {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys a case left unused reach the game window, not the next case's dialogs.
    platform::null::SetTimeMs(at_);
    Pump();
    std::memset(HighScoreTable, 0, sizeof HighScoreTable);
    for (i32 r = 0; r < HighScoreRows; ++r) {
      std::strcpy(LastPlayerName, "Old");
      InsertHighScore(2000 - r * 100, "", 1, 0);
    }
    std::remove(folder_.File("QMPB_OV2.DAT").c_str());
    std::strcpy(PlayerNames[0], "Proposed");
    // The proposed name is erased and another typed; then the send-score answer.
    Keys({KeyBackspace, KeyBackspace, KeyBackspace, KeyBackspace, KeyBackspace, KeyBackspace, KeyBackspace,
          KeyBackspace});
    Type("Ada");
    Keys({KeyEnter, c.sendKey});
    const u32 stalls = platform::null::StalledWaitCount();
    SaveGameToContinue();
    CurrentCheckpoint = StoredCheckpoint;
    OpenedPages = 0;
    Score = c.score;
    Level = 9;
    Command(CommandHighScoreEntry);
    if (c.row < 0) {
      EXPECT_EQ(StoredCheckpoint.Valid, 1u) << "nothing changes";
      EXPECT_FALSE(FileExists(folder_.File("QMPB_OV2.DAT")));
      continue;
    }
    EXPECT_EQ(HighScoreEntryRow, c.row);
    EXPECT_EQ(HighScoreEntryScore, static_cast<i32>(c.score));
    EXPECT_STREQ(PlayerNames[0], "Ada") << "the entered name is proposed next time";
    EXPECT_STREQ(HighScoreTable[c.row].Name, "Ada");
    EXPECT_EQ(HighScoreTable[c.row].Score, static_cast<i32>(c.score));
    EXPECT_EQ(HighScoreTable[c.row].Level, 9);
    EXPECT_EQ(StoredCheckpoint.Valid, 0u);
    EXPECT_EQ(CurrentCheckpoint.Valid, 0u);
    EXPECT_TRUE(FileExists(folder_.File("QMPB_OV2.DAT")));
    EXPECT_EQ(OpenedPages, c.pages);
    // A question asked only for the best row: elsewhere its key is left over and the run
    // ends with nothing more to wait for.
    EXPECT_EQ(platform::null::StalledWaitCount(), stalls);
    ExpectNoDialogLeft();
    Pump();
  }
}

}  // namespace
