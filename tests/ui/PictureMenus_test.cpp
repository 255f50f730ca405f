// The picture menus driven by window messages as the player makes them: keys, clicks and
// mouse moves over menu items built with the ".J24" writer, the frames each item shows,
// the commands that reach the game window, the select-game and help screens and the
// loading animation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/Memory.h"
#include "graphics/FrameComposition.h"
#include "graphics/J24Sprite.h"
#include "graphics/ScreenFormat.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"
#include "shell/MainWindow.h"
#include "shell/UiScreenFlags.h"
#include "ui/PictureMenus.h"
#include "ui/SaveData.h"
#include "ui/WebPage.h"

namespace {

using platform::LParam;
using platform::WParam;

std::vector<std::pair<u32, LParam>> Commands;

platform::LResult MenuWindowProc(platform::WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  if (message == platform::WM_COMMAND) {
    Commands.push_back({platform::LowWord(wParam), lParam});
    return 0;
  }
  RouteUiInput(window, message, wParam, lParam);
  return 0;
}

void Pump() {
  platform::Message m;
  while (platform::PeekMessage(&m)) platform::DispatchMessage(&m);
}

// A picture of `frames` solid frames at a design-space place, loaded into a slot the way
// the game loads it.
void PlacePicture(u32 slot, i32 x, i32 y, i32 w, i32 h, i32 frames = 4) {
  std::vector<u8> rgb(static_cast<std::size_t>(w) * h * 3 * frames, 0x40);
  J24FileSource source{};
  source.valueA = source.valueB = 1;
  source.frameWidth = w;
  source.frameHeight = h;
  source.x = x;
  source.y = y;
  source.frameCount = frames;
  source.storage = J24StorageRaw;
  source.keyColour = 0x00FF00FF;
  source.rgb = rgb.data();
  u8* bytes = nullptr;
  u32 size = 0;
  ASSERT_EQ(EncodeJ24File(&source, &bytes, &size), 1);
  ASSERT_EQ(ParseJ24Sprite(&J24Sprites[slot], bytes, size, nullptr, 0, 0), 1);
  MemFree(bytes);
}

// Main-menu items in a column 40 pixels apart, 30 high; pause-menu items the same.
constexpr i32 ItemX = 400;
constexpr i32 ItemW = 200;
constexpr i32 ItemTop = 100;
constexpr i32 ItemPitch = 40;
constexpr i32 ItemH = 30;
i32 ItemCentreY(i32 item) { return ItemTop + item * ItemPitch + ItemH / 2; }

class PictureMenus : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(1024, 768); }
  void Prepare(u32 width, u32 height) {
    platform::null::Install();
    Screen = ScreenFormat{};
    Screen.width = width;
    Screen.height = height;
    Screen.pixelMode = PixelMode32;
    InitScreenFormat(&Screen);
    MainWindow = platform::CreateMainWindow(nullptr, "menus", width, height, MenuWindowProc);
    ASSERT_NE(MainWindow, platform::NoWindow);
    Pump();  // the activation of the new window
    for (J24Sprite& s : J24Sprites) FreeJ24Sprite(&s);
    ResetUiScreenFlags();
    SplashShown = 0;
    StartupPending = 0;
    ResetPictureMenus();
    InitSaveDefaults();
    StoredCheckpoint = Checkpoint{};
    Commands.clear();
    for (i32 i = 0; i < 8; ++i) PlacePicture(SlotMainMenuFirst + i, ItemX, ItemTop + i * ItemPitch, ItemW, ItemH);
    for (i32 i = 0; i < 5; ++i) PlacePicture(SlotPauseMenuFirst + i, ItemX, ItemTop + i * ItemPitch, ItemW, ItemH);
    ResetMenuState(&MainMenu);
    ResetMenuState(&PauseMenu);
  }
  void TearDown() override {
    for (J24Sprite& s : J24Sprites) FreeJ24Sprite(&s);
    platform::StopPlatform();
    MainWindow = platform::NoWindow;
  }
  void Send(u32 message, WParam wParam, LParam lParam = 0) {
    platform::SendMessage(MainWindow, message, wParam, lParam);
    Pump();
  }
  void Key(u32 vk) {
    Send(platform::WM_KEYDOWN, vk);
    Send(platform::WM_KEYUP, vk);
  }
  void Mouse(u32 message, i32 x, i32 y) { Send(message, 0, platform::MakeLParam(x, y)); }
  void Click(i32 x, i32 y) {
    Mouse(platform::WM_LBUTTONDOWN, x, y);
    Mouse(platform::WM_LBUTTONUP, x, y);
  }
  std::vector<u32> CommandIds() const {
    std::vector<u32> ids;
    for (const auto& c : Commands) ids.push_back(c.first);
    return ids;
  }
  void GiveSavedGame(i32 skill) {
    StoredCheckpoint = Checkpoint{};
    StoredCheckpoint.Valid = 1;
    StoredCheckpoint.Skill = skill;
  }
};

TEST_F(PictureMenus, WithoutASavedGameForTheSkillContinueIsNeitherShownNorChosen) {
  struct Case {
    const char* name;
    bool saved;
    i32 savedSkill;
    u32 first;
  };
  const Case cases[] = {{"no saved game", false, 0, 1}, {"saved at another skill", true, 1, 1}, {"saved at this skill", true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredCheckpoint = Checkpoint{};
    if (c.saved) GiveSavedGame(c.savedSkill);
    MainMenu.current = static_cast<i32>(c.first);
    UpdateMainMenuItems();
    EXPECT_EQ(MainMenu.first, c.first);
    EXPECT_EQ(MainMenu.hide, c.first);
    // Up from the first item wraps to quit, Down from quit to the first item.
    Send(platform::WM_KEYDOWN, platform::VK_UP);
    EXPECT_EQ(MainMenu.current, 7);
    Send(platform::WM_KEYDOWN, platform::VK_DOWN);
    EXPECT_EQ(MainMenu.current, static_cast<i32>(c.first));
    // A click on the continue item's place.
    Click(ItemX + 10, ItemCentreY(0));
    Commands.clear();
    Key(platform::VK_RETURN);
    EXPECT_EQ(CommandIds(), std::vector<u32>{c.first == 0 ? 125u : 102u});
  }
}

TEST_F(PictureMenus, KeysSendTheCurrentItemsCommandOnlyWhenTheyWentDownAndUpOnIt) {
  struct Case {
    const char* name;
    std::vector<std::pair<u32, u32>> keys;  // message, key
    std::vector<u32> commands;
  };
  const u32 down = platform::WM_KEYDOWN;
  const u32 up = platform::WM_KEYUP;
  const Case cases[] = {
      {"Enter", {{down, platform::VK_RETURN}, {up, platform::VK_RETURN}}, {102}},
      {"Space", {{down, platform::VK_SPACE}, {up, platform::VK_SPACE}}, {102}},
      {"Down then Enter", {{down, platform::VK_DOWN}, {down, platform::VK_RETURN}, {up, platform::VK_RETURN}}, {103}},
      {"Tab counts as Down", {{down, platform::VK_TAB}, {down, platform::VK_RETURN}, {up, platform::VK_RETURN}}, {103}},
      {"Enter down, Space up", {{down, platform::VK_RETURN}, {up, platform::VK_SPACE}}, {}},
      {"the cursor moved between", {{down, platform::VK_RETURN}, {down, platform::VK_DOWN}, {up, platform::VK_RETURN}}, {}},
      {"Enter up alone", {{up, platform::VK_RETURN}}, {}},
      {"Escape", {{down, platform::VK_ESCAPE}, {up, platform::VK_ESCAPE}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPictureMenus();
    Commands.clear();
    for (const auto& [message, key] : c.keys) Send(message, key);
    EXPECT_EQ(CommandIds(), c.commands);
  }
}

TEST_F(PictureMenus, EscapeResumesFromThePauseMenuAndOnlyMarksThePaletteInTheMainMenu) {
  PaletteDirty = 0;
  Key(platform::VK_ESCAPE);
  EXPECT_TRUE(Commands.empty());
  EXPECT_EQ(PaletteDirty, 1u);
  MainMenuShown = 0;
  ShowPauseMenu();
  PaletteDirty = 0;
  Key(platform::VK_ESCAPE);
  EXPECT_EQ(CommandIds(), std::vector<u32>{110});
  EXPECT_EQ(PaletteDirty, 1u);
}

TEST_F(PictureMenus, AClickIsDownAndUpOnTheSameItem) {
  struct Case {
    const char* name;
    i32 downItem;  // -1: off every item
    i32 upItem;
    std::vector<u32> commands;
  };
  const Case cases[] = {{"on options", 2, 2, {103}}, {"down on options, up on quit", 2, 7, {}},
                        {"down on options, up outside", 2, -1, {}}, {"down outside, up on quit", -1, 7, {}},
                        {"on the hidden continue", 0, 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPictureMenus();
    ResetMenuState(&MainMenu);
    Commands.clear();
    auto at = [](i32 item) { return item < 0 ? 50 : ItemCentreY(item); };
    Mouse(platform::WM_LBUTTONDOWN, ItemX + 20, at(c.downItem));
    Mouse(platform::WM_LBUTTONUP, ItemX + 20, at(c.upItem));
    EXPECT_EQ(CommandIds(), c.commands);
  }
}

TEST_F(PictureMenus, AClickOffEveryItemSelectsNothingSoDownNeverReachesTheHiddenContinue) {
  UpdateMainMenuItems();
  ASSERT_EQ(MainMenu.current, 1);
  Click(20, 20);
  EXPECT_EQ(MainMenu.current, 1);
  Send(platform::WM_KEYDOWN, platform::VK_DOWN);
  Key(platform::VK_RETURN);
  EXPECT_EQ(CommandIds(), std::vector<u32>{103});
}

TEST_F(PictureMenus, AnItemWithoutAPictureIsNeitherHitNorDrawn) {
  FreeJ24Sprite(&J24Sprites[SlotMainMenuFirst + 7]);
  // The empty slot's rectangle would hold the screen's top-left corner.
  EXPECT_EQ(HitTestMenu(&MainMenu, 0, 0), NoItem);
  Click(0, 0);
  EXPECT_EQ(MainMenu.current, 1);
  EXPECT_EQ(MainMenu.pressed, NoItem);
  EXPECT_EQ(HitTestMenu(&MainMenu, ItemX, ItemTop + 2 * ItemPitch), 2) << "the other items are still hit, edges included";
  EXPECT_EQ(HitTestMenu(&MainMenu, ItemX + ItemW, ItemTop + 2 * ItemPitch + ItemH), 2);

  // Drawn: one rectangle recorded per drawn item, none at the corner.
  std::vector<u8> frame(static_cast<std::size_t>(Screen.width) * Screen.height * 4);
  Screen.framePixels = Screen.renderTarget = frame.data();
  Screen.pitch = Screen.width * 4;
  FullRedrawCountdown = 0;
  FlipRectRing[FlipRingIndex].count = 0;
  DrawMenuList(&MainMenu, 1);
  const FlipRectList& drawn = FlipRectRing[FlipRingIndex];
  EXPECT_EQ(drawn.count, 6) << "items 1 to 6; continue is hidden and quit has no picture";
  for (i32 i = 0; i < drawn.count; ++i) EXPECT_GE(drawn.rects[i].left, ItemX);
  FlipRectRing[FlipRingIndex].count = 0;
  Screen.framePixels = Screen.renderTarget = nullptr;
}

TEST_F(PictureMenus, EachItemShowsTheFrameOfWhatTheMouseAndTheKeysDo) {
  auto frames = [] {
    std::vector<i32> f;
    for (i32 i = 1; i < 5; ++i) f.push_back(MenuItemFrame(&MainMenu, i));
    return f;
  };
  // current 1: frame 3 on it, 0 elsewhere.
  EXPECT_EQ(frames(), (std::vector<i32>{3, 0, 0, 0}));
  Mouse(platform::WM_MOUSEMOVE, ItemX + 5, ItemCentreY(3));
  EXPECT_EQ(frames(), (std::vector<i32>{3, 0, 1, 0})) << "hovered";
  Mouse(platform::WM_LBUTTONDOWN, ItemX + 5, ItemCentreY(3));
  EXPECT_EQ(frames(), (std::vector<i32>{0, 0, 2, 0})) << "pressed under the mouse";
  Mouse(platform::WM_MOUSEMOVE, ItemX + 5, ItemCentreY(4));
  EXPECT_EQ(frames(), (std::vector<i32>{0, 0, 3, 0})) << "pressed, the mouse elsewhere";
  Mouse(platform::WM_MOUSEMOVE, 5, 5);
  EXPECT_EQ(MainMenu.hovered, NoItem);
  Mouse(platform::WM_LBUTTONUP, 5, 5);
  EXPECT_TRUE(Commands.empty()) << "released outside";
  EXPECT_EQ(frames(), (std::vector<i32>{0, 0, 3, 0})) << "the pressed item stays current";
  Send(platform::WM_KEYDOWN, platform::VK_UP);
  Send(platform::WM_KEYDOWN, platform::VK_RETURN);
  EXPECT_EQ(frames(), (std::vector<i32>{0, 2, 0, 0})) << "Enter held on the current item";
  Send(platform::WM_ACTIVATEAPP, 0);
  EXPECT_EQ(frames(), (std::vector<i32>{0, 3, 0, 0})) << "deactivation forgets the key";
  Send(platform::WM_KEYUP, platform::VK_RETURN);
  EXPECT_TRUE(Commands.empty());
}

TEST_F(PictureMenus, MenuInputRestartsTheIdleCount) {
  for (u32 message : {platform::WM_MOUSEMOVE, platform::WM_KEYDOWN, platform::WM_LBUTTONUP}) {
    MenuIdleTicks = 150;
    Send(message, platform::VK_DOWN, platform::MakeLParam(5, 5));
    EXPECT_EQ(MenuIdleTicks, 0) << message;
  }
}

class SelectGameScreen : public PictureMenus {
 protected:
  void SetUp() override {
    PictureMenus::SetUp();
    for (i32 m = 0; m < MissionCount; ++m) PlacePicture(SlotMissionFirst + m, 100 + (m % 3) * 200, 100 + (m / 3) * 150, 180, 130);
    for (i32 s = 0; s < SkillCount; ++s) PlacePicture(SlotSkillFirst + s, 300 + s * 150, 450, 140, 40);
    PlacePicture(SlotPlayButton, 700, 600, 200, 60);
    PlacePicture(SlotSelectHelpStrip, 100, 600, 500, 50);
    GameSettings[SettingSkill] = 1;
    Commands.clear();
    OpenSelectGameScreen();
  }
  void ClickMission(i32 m) { Click(110 + (m % 3) * 200, 110 + (m / 3) * 150); }
  void ClickSkill(i32 s) { Click(310 + s * 150, 460); }
};

TEST_F(SelectGameScreen, PlayStoresTheSkillAndStartsTheMissionWhileEscapeKeepsTheOldSkill) {
  EXPECT_EQ(SelectedSkill, 1);
  ClickSkill(2);
  ClickMission(0);
  Send(platform::WM_KEYDOWN, platform::VK_ESCAPE);
  EXPECT_EQ(SelectGameShown, 0u);
  EXPECT_EQ(MenuResumeDelay, MenuResumeFrames);
  EXPECT_EQ(GameSettings[SettingSkill], 1) << "Escape keeps the old skill";
  EXPECT_TRUE(Commands.empty());

  OpenSelectGameScreen();
  GameSettings[SettingMissionsReached] = 3;
  ClickSkill(2);
  ClickMission(2);
  Click(710, 610);
  EXPECT_EQ(GameSettings[SettingSkill], 2);
  EXPECT_EQ(SelectGameShown, 0u);
  ASSERT_EQ(Commands.size(), 1u);
  EXPECT_EQ(Commands[0].first, 150u);
  EXPECT_EQ(Commands[0].second, 2);
}

TEST_F(SelectGameScreen, ALockedMissionRefusesAndShowsWhy) {
  struct Case {
    i32 reached;
    i32 mission;
    bool available;
  };
  const Case cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, false}, {2, 1, true}, {2, 2, false}, {6, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("reached " + std::to_string(c.reached) + ", mission " + std::to_string(c.mission));
    GameSettings[SettingMissionsReached] = c.reached;
    OpenSelectGameScreen();
    ClickMission(c.mission);
    EXPECT_EQ(SelectedMission, c.available ? c.mission : 0);
    EXPECT_EQ(J24Sprites[SlotSelectHelpStrip].currentFrame, c.available ? 0 : 3);
  }
}

TEST_F(SelectGameScreen, PlaySendsOnlyForAPressAndAReleaseOnTheButton) {
  Mouse(platform::WM_LBUTTONDOWN, 710, 610);
  Mouse(platform::WM_LBUTTONUP, 600, 300);
  Mouse(platform::WM_LBUTTONDOWN, 600, 300);
  Mouse(platform::WM_LBUTTONUP, 710, 610);
  Mouse(platform::WM_LBUTTONDOWN, 710, 610);
  Send(platform::WM_ACTIVATEAPP, 0);
  Mouse(platform::WM_LBUTTONUP, 710, 610);
  EXPECT_TRUE(Commands.empty());
  EXPECT_EQ(SelectGameShown, 1u);
  // The right and bottom edges are outside.
  Click(900, 610);
  EXPECT_TRUE(Commands.empty());
  Click(899, 659);
  EXPECT_EQ(CommandIds(), std::vector<u32>{150});
}

u32 OpenedPages;
std::string LastPage;
u32 RecordPage(const char* address) {
  ++OpenedPages;
  LastPage = address;
  return 1;
}

class HelpScreen : public PictureMenus {};

TEST_F(HelpScreen, TheManualLinkAndTheCloseButtonAreInDesignSpaceAtEveryWidth) {
  Prepare(640, 480);
  ASSERT_EQ(SetSiteAddress("https://example.org/"), 1u);
  UrlOpener = RecordPage;
  MinimizeMainWindow = [] {};
  WebPageSleep = [](u32) {};
  OpenedPages = 0;
  ShowHelpScreen();
  ASSERT_EQ(HelpScreenShown, 1u);
  // Design x = trunc(pixel x 1.6 + 0.5): pixel 402 is 643 (outside), 403 is 645.
  Mouse(platform::WM_LBUTTONDOWN, 402, 440);
  EXPECT_EQ(HelpScreenShown, 1u);
  Mouse(platform::WM_LBUTTONDOWN, 433, 400);  // design (693, 640): the manual link
  EXPECT_EQ(OpenedPages, 1u);
  EXPECT_EQ(LastPage, "https://example.org/manual/ov2.html");
  Send(platform::WM_KEYUP, platform::VK_F1);
  EXPECT_EQ(HelpScreenShown, 1u) << "the release of F1 leaves it up";
  Mouse(platform::WM_LBUTTONDOWN, 403, 440);
  EXPECT_EQ(HelpScreenShown, 0u);
  EXPECT_EQ(MenuResumeDelay, MenuResumeFrames);
  ShowHelpScreen();
  Send(platform::WM_KEYUP, platform::VK_SPACE);
  EXPECT_EQ(HelpScreenShown, 0u);
  SetSiteAddress("");
  UrlOpener = nullptr;
}

TEST_F(HelpScreen, OpensNeitherOverTheSplashNorOverTheSelectGameScreen) {
  SplashShown = 1;
  ShowHelpScreen();
  EXPECT_EQ(HelpScreenShown, 0u);
  SplashShown = 0;
  OpenSelectGameScreen();
  ShowHelpScreen();
  EXPECT_EQ(HelpScreenShown, 0u);
  CloseSelectGameScreen();
  ShowHelpScreen();
  EXPECT_EQ(HelpScreenShown, 1u);
  OpenSelectGameScreen();
  EXPECT_EQ(SelectGameShown, 0u) << "and the select-game screen does not open over help";
}

TEST_F(PictureMenus, TheLoadingAnimationAlternatesNoFasterThanEvery300Ms) {
  PlacePicture(SlotLoading, 300, 650, 400, 50, 3);
  std::vector<i32> seen;
  for (i32 step = 0; step < 12; ++step) {
    platform::null::SetTimeMs(1000.0 + step * 100.0);
    TickLoadingPicture();
    seen.push_back(J24Sprites[SlotLoading].currentFrame);
  }
  // Steps at 1000, 1400, 1800: more than 300 ms apart.
  EXPECT_EQ(seen, (std::vector<i32>{1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1}));
  ShowLoadingDoneFrame();
  EXPECT_EQ(J24Sprites[SlotLoading].currentFrame, 0);
}

TEST_F(PictureMenus, UiPicturesLoadIntoTheirSlotMovedByTheScaledOffset) {
  Prepare(640, 480);
  const char* path = "menu_test_picture.j24";
  std::vector<u8> rgb(64 * 32 * 3, 0x80);
  J24FileSource source{};
  source.valueA = source.valueB = 1;
  source.frameWidth = 64;
  source.frameHeight = 32;
  source.x = 160;
  source.y = 320;
  source.frameCount = 1;
  source.keyColour = 0x00FF00FF;
  source.rgb = rgb.data();
  ASSERT_EQ(SaveJ24File(path, &source), 1);
  EXPECT_EQ(LoadUiPicture(path, 160, -18), 1);
  EXPECT_EQ(J24Sprites[160].x, 100);
  EXPECT_EQ(J24Sprites[160].y, 200 - 11) << "trunc(-18 x 0.625)";
  EXPECT_EQ(LoadUiPicture(path, 254, 300), 1);
  EXPECT_EQ(J24Sprites[254].y, 200 + 187);
  const std::string tooLong(201, 'a');
  EXPECT_EQ(LoadUiPicture(path, 256, 0), 0);
  EXPECT_EQ(LoadUiPicture(nullptr, 160, 0), 0);
  EXPECT_EQ(LoadUiPicture("", 160, 0), 0);
  EXPECT_EQ(LoadUiPicture(tooLong.c_str(), 160, 0), 0);
  EXPECT_EQ(LoadUiPicture("no such picture.j24", 161, 0), 0);
  EXPECT_EQ(J24Sprites[161].frameCount, 0) << "a failed picture leaves its slot empty";
  std::remove(path);
}

}  // namespace
