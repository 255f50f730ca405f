#include "ui/PictureMenus.h"

#include <cmath>
#include <cstring>

#include "graphics/DisplayDevice.h"
#include "graphics/J24Sprite.h"
#include "graphics/ScreenFormat.h"
#include "platform/System.h"
#include "shell/FrameStep.h"
#include "shell/GameCommands.h"
#include "shell/MainWindow.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "ui/SaveData.h"
#include "ui/WebPage.h"

using platform::LParam;
using platform::WindowHandle;
using platform::WParam;

const UiPictureSlot UiPictureSlots[UiPictureSlotCount] = {
    {160, "RES\\UI\\MMCONT.J24", -18, 0},   {161, "RES\\UI\\MMNEW.J24", -18, 0},   {162, "RES\\UI\\MMOPT.J24", -18, 0},
    {163, "RES\\UI\\MMHSC.J24", -18, 0},    {164, "RES\\UI\\MMHE.J24", -18, 0},    {165, "RES\\UI\\MMAB.J24", -18, 0},
    {166, "RES\\UI\\MMMORE.J24", -18, 0},   {167, "RES\\UI\\MMQU.J24", -18, 0},    {170, "RES\\UI\\PMTIT.J24", -33, 0},
    {171, "RES\\UI\\PMRET.J24", -33, 0},    {172, "RES\\UI\\PMOPT.J24", -33, 0},   {173, "RES\\UI\\PMQM.J24", -33, 0},
    {174, "RES\\UI\\PMQW.J24", -33, 0},     {220, "RES\\UI\\SELGAME.J24", 0, 1},   {221, "RES\\UI\\MISSION1.J24", 0, 0},
    {222, "RES\\UI\\MISSION2.J24", 0, 0},   {223, "RES\\UI\\MISSION3.J24", 0, 0},  {224, "RES\\UI\\MISSION4.J24", 0, 0},
    {225, "RES\\UI\\MISSION5.J24", 0, 0},   {226, "RES\\UI\\MISSION6.J24", 0, 0},  {229, "RES\\UI\\SELHELP.J24", 0, 0},
    {230, "RES\\UI\\SKILL.J24", 0, 0},      {231, "RES\\UI\\SKILL0.J24", 0, 0},    {232, "RES\\UI\\SKILL1.J24", 0, 0},
    {233, "RES\\UI\\SKILL2.J24", 0, 0},     {235, "RES\\UI\\SELECTM.J24", 0, 0},   {236, "RES\\UI\\PLAYBUT.J24", 0, 0},
    {241, "RES\\UI\\HELP.J24", 0, 1},       {SlotLoading, LoadingPictureName, 0, 0},
    {SlotLoadGame, LoadGamePictureName, LoadGamePictureYOffset, 0},
};

namespace {

constexpr MenuList MainMenuAtStart() {
  MenuList m{};
  m.count = 8;
  const MenuItem items[8] = {{160, CommandContinueGame}, {161, CommandSelectGame}, {162, CommandOptions},
                             {163, CommandHighScores},   {164, CommandHelp},       {165, CommandAbout},
                             {166, CommandMoreGames},    {167, CommandQuit}};
  for (i32 i = 0; i < 8; ++i) m.items[i] = items[i];
  for (i32 i = 8; i < MenuListCapacity; ++i) m.items[i] = {J24SpriteCount, NoCommand};
  m.first = 1;
  m.hide = 1;
  m.current = 1;
  m.pressed = m.hovered = m.keyItem = m.keyKey = NoItem;
  return m;
}

constexpr MenuList PauseMenuAtStart() {
  MenuList m{};
  m.count = 5;
  const MenuItem items[5] = {{170, NoCommand},
                             {171, CommandResume},
                             {172, CommandPauseOptions},
                             {173, CommandQuitToMainMenu},
                             {174, CommandQuitToDesktop}};
  for (i32 i = 0; i < 5; ++i) m.items[i] = items[i];
  for (i32 i = 5; i < MenuListCapacity; ++i) m.items[i] = {J24SpriteCount, NoCommand};
  m.first = 1;
  m.hide = 0;
  m.current = 1;
  m.pressed = m.hovered = m.keyItem = m.keyKey = NoItem;
  return m;
}

}  // namespace

MenuList MainMenu = MainMenuAtStart();
MenuList PauseMenu = PauseMenuAtStart();
i32 SelectedSkill;
i32 SelectedMission;
u32 PlayArmed;
u32 LastLoadingTickMs;

namespace {

// A slot that holds a loaded picture.
bool HasPicture(u32 slot) {
  if (slot >= static_cast<u32>(J24SpriteCount)) return false;
  const J24Sprite& s = J24Sprites[slot];
  return s.frameCount > 0 && s.width > 0 && s.height > 0;
}

// Picture rectangles of the select-game screen: left and top inclusive, right and bottom
// exclusive.
bool PictureContains(u32 slot, i32 x, i32 y) {
  if (!HasPicture(slot)) return false;
  Rect r;
  GetJ24Rect(&J24Sprites[slot], &r);
  return x >= r.left && y >= r.top && x < r.right && y < r.bottom;
}

void PlayMenuSound(u32 id) { PlaySoundAt(id, SoundCentreX, SoundBaseY, 0, 0, 0); }

void DrawSlotAtFrame(u32 slot, i32 frame) {
  if (!HasPicture(slot)) return;
  SetJ24Frame(&J24Sprites[slot], frame);
  DrawJ24IntoFrame(&J24Sprites[slot]);
}

void DrawSlotIntoBackground(u32 slot) {
  if (HasPicture(slot)) DrawJ24IntoBackground(&J24Sprites[slot]);
}

bool IsMouseMessage(u32 message) {
  return message == platform::WM_LBUTTONDOWN || message == platform::WM_LBUTTONUP || message == platform::WM_MOUSEMOVE;
}

bool IsKeyMessage(u32 message) { return message == platform::WM_KEYDOWN || message == platform::WM_KEYUP; }

void MoveCurrent(MenuList* menu, i32 step) {
  const i32 first = static_cast<i32>(menu->first);
  const i32 count = static_cast<i32>(menu->count);
  i32 next = menu->current + step;
  if (step < 0 && next < first) next = count - 1;
  if (step > 0 && next >= count) next = first;
  menu->current = next;
}

void ClearMenuClicks(MenuList* menu) { menu->pressed = menu->hovered = menu->keyItem = menu->keyKey = NoItem; }

}  // namespace

u32 IsCheckpointValid() { return StoredCheckpoint.Valid == 1 ? 1u : 0u; }

void RefreshCursorPosition() {
  // Only while the game has the focus and the pointer is over it: a pointer the player
  // took to another window stays there.
  if (!AppActive || !platform::IsMainWindowFocused() || !platform::IsCursorOverMainWindow()) return;
  i32 x = 0;
  i32 y = 0;
  platform::GetCursorPos(&x, &y);
  platform::SetCursorPos(x, y);
}

void ResetPictureMenus() {
  MainMenu = MainMenuAtStart();
  PauseMenu = PauseMenuAtStart();
  SelectedSkill = 0;
  SelectedMission = 0;
  PlayArmed = 0;
  LastLoadingTickMs = 0;
}

i32 LoadUiPicture(const char* path, u32 slot, i32 yOffset) {
  if (slot >= static_cast<u32>(J24SpriteCount) || path == nullptr || path[0] == '\0') return 0;
  if (std::strlen(path) > static_cast<std::size_t>(UiPicturePathMax)) return 0;
  J24Sprite* sprite = &J24Sprites[slot];
  if (!LoadJ24Sprite(sprite, path, nullptr, 0, 0)) return 0;
  sprite->y += static_cast<i32>(std::trunc(yOffset * Screen.scale));
  return 1;
}

i32 LoadLoadingPictures() {
  LoadUiPicture(LoadingPictureName, SlotLoading, 0);
  return LoadUiPicture(LoadGamePictureName, SlotLoadGame, LoadGamePictureYOffset);
}

i32 LoadMenuPictures() {
  i32 ok = 1;
  for (const UiPictureSlot& p : UiPictureSlots) {
    if (p.slot == SlotLoading || p.slot == SlotLoadGame) continue;
    ResampleFillBlack = p.fillBlack;
    if (!LoadUiPicture(p.file, p.slot, p.yOffset)) ok = 0;
    ResampleFillBlack = 0;
  }
  ResetMenuState(&MainMenu);
  ResetMenuState(&PauseMenu);
  return ok;
}

void ResetMenuState(MenuList* menu) {
  menu->current = static_cast<i32>(menu->first);
  menu->pressed = menu->hovered = menu->keyItem = NoItem;
}

void UpdateMainMenuItems() {
  if (IsCheckpointValid() && StoredCheckpoint.Skill == GameSettings[SettingSkill]) {
    MainMenu.first = 0;
    MainMenu.hide = 0;
  } else {
    MainMenu.first = 1;
    MainMenu.hide = 1;
    if (MainMenu.current < 1) MainMenu.current = 1;
  }
  MainMenu.count = 8;
  if (MainMenu.current >= static_cast<i32>(MainMenu.count)) MainMenu.current = static_cast<i32>(MainMenu.first);
}

i32 HitTestMenu(const MenuList* menu, i32 x, i32 y) {
  const u32 count = menu->count < MenuListCapacity ? menu->count : MenuListCapacity;
  for (u32 i = 0; i < count; ++i) {
    const u32 slot = menu->items[i].slot;
    if (slot >= static_cast<u32>(J24SpriteCount)) return NoItem;
    // An empty slot's rectangle {0, 0, 0, 0} would contain the screen's corner.
    if (!HasPicture(slot)) continue;
    Rect r;
    GetJ24Rect(&J24Sprites[slot], &r);
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return static_cast<i32>(i);
  }
  return NoItem;
}

i32 MenuItemFrame(const MenuList* menu, i32 item) {
  if (item == menu->pressed && item == menu->hovered) return ItemFramePressed;
  if (item == menu->pressed) return ItemFrameCurrent;
  if (item == menu->keyItem) return ItemFramePressed;
  if (item == menu->current) return ItemFrameCurrent;
  if (item == menu->hovered && menu->pressed == NoItem && menu->keyKey == NoItem) return ItemFrameHovered;
  return ItemFrameNormal;
}

u32 HandleMenuListInput(MenuList* menu, WindowHandle, u32 message, WParam wParam, LParam lParam) {
  if (IsMouseMessage(message) || IsKeyMessage(message)) MenuIdleTicks = 0;
  const i32 first = static_cast<i32>(menu->first);
  const i32 x = platform::LParamX(lParam);
  const i32 y = platform::LParamY(lParam);
  switch (message) {
    case platform::WM_ACTIVATEAPP:
      ClearMenuClicks(menu);
      return 0;
    case platform::WM_LBUTTONDOWN: {
      // Compared signed: a click on no item (-1) selects nothing.
      const i32 i = HitTestMenu(menu, x, y);
      if (i != NoItem && i >= first) {
        menu->current = menu->pressed = menu->hovered = i;
        PlayMenuSound(MenuSound);
      }
      menu->keyItem = menu->keyKey = NoItem;
      return 1;
    }
    case platform::WM_LBUTTONUP: {
      const i32 i = HitTestMenu(menu, x, y);
      if (i != NoItem && i >= first && i == menu->pressed) {
        // A click stands for Enter on the item it selected.
        platform::PostMessage(MainWindow, platform::WM_KEYDOWN, platform::VK_RETURN, -1);
        platform::PostMessage(MainWindow, platform::WM_KEYUP, platform::VK_RETURN, -1);
        PlayMenuSound(MenuSound);
      }
      ClearMenuClicks(menu);
      return 1;
    }
    case platform::WM_MOUSEMOVE: {
      const i32 i = HitTestMenu(menu, x, y);
      if (i == NoItem || i < first) {
        menu->hovered = NoItem;
      } else if (i != menu->hovered) {
        menu->hovered = i;
        PlayMenuSound(MenuSound);
      }
      return 1;
    }
    case platform::WM_KEYDOWN: {
      menu->pressed = menu->keyItem = menu->keyKey = NoItem;
      u32 key = static_cast<u32>(wParam);
      if (key == platform::VK_TAB) key = platform::IsVirtualKeyDown(platform::VK_SHIFT) ? platform::VK_UP : platform::VK_DOWN;
      if (key == platform::VK_RETURN || key == platform::VK_SPACE) {
        menu->keyItem = menu->current;
        menu->keyKey = static_cast<i32>(key);
        PlayMenuSound(MenuSound);
      } else if (key == platform::VK_ESCAPE) {
        menu->keyKey = static_cast<i32>(key);
        PlayMenuSound(MenuSound);
      } else if (key == platform::VK_UP) {
        MoveCurrent(menu, -1);
        PlayMenuSound(MenuSound);
      } else if (key == platform::VK_DOWN) {
        MoveCurrent(menu, 1);
        PlayMenuSound(MenuSound);
      }
      return 0;
    }
    case platform::WM_KEYUP: {
      const u32 key = static_cast<u32>(wParam);
      if (key == platform::VK_RETURN || key == platform::VK_SPACE) {
        const bool sameItem = menu->keyKey == static_cast<i32>(key) && menu->keyItem == menu->current;
        menu->keyItem = menu->keyKey = NoItem;
        if (sameItem && menu->current >= first && menu->current < static_cast<i32>(menu->count) &&
            menu->current < MenuListCapacity) {
          const i32 command = menu->items[menu->current].command;
          if (command != 0 && command != NoCommand) {
            PlayMenuSound(MenuSound);
            platform::SendMessage(MainWindow, platform::WM_COMMAND, static_cast<WParam>(command), 0);
          }
        }
        return 1;
      }
      if (key == platform::VK_ESCAPE && menu->keyKey == static_cast<i32>(platform::VK_ESCAPE)) {
        PaletteDirty = 1;
        if (menu == &PauseMenu) platform::SendMessage(MainWindow, platform::WM_COMMAND, CommandResume, 0);
        return 1;
      }
      menu->keyItem = menu->keyKey = NoItem;
      return 0;
    }
    default:
      return 0;
  }
}

u32 HandleHelpScreenInput(WindowHandle, u32 message, WParam wParam, LParam lParam) {
  if (message == platform::WM_LBUTTONDOWN) {
    const i32 x = static_cast<i32>(platform::LParamX(lParam) * Screen.inverseScale + 0.5);
    const i32 y = static_cast<i32>(platform::LParamY(lParam) * Screen.inverseScale + 0.5);
    auto inside = [&](const DesignArea& a) { return x >= a.left && y >= a.top && x < a.right && y < a.bottom; };
    if (inside(HelpManualLinkArea)) {
      PlayMenuSound(MenuSound);
      OpenSitePage(SiteManualPage);
    } else if (inside(HelpCloseButtonArea)) {
      PlayMenuSound(MenuSound);
      HideHelpScreen();
    }
    return 1;
  }
  // The release of the F1 that opened the screen leaves it up.
  if (message == platform::WM_KEYUP && wParam != platform::VK_F1) {
    HideHelpScreen();
    return 1;
  }
  return 0;
}

u32 HandleSelectGameInput(WindowHandle, u32 message, WParam wParam, LParam lParam) {
  const i32 x = platform::LParamX(lParam);
  const i32 y = platform::LParamY(lParam);
  switch (message) {
    case platform::WM_ACTIVATEAPP:
      PlayArmed = 0;
      return 0;
    case platform::WM_KEYDOWN:
      if (wParam == platform::VK_ESCAPE) CloseSelectGameScreen();
      return 1;
    case platform::WM_LBUTTONDOWN: {
      SetJ24Frame(&J24Sprites[SlotSelectHelpStrip], SelectHelpFrameHint);
      if (PictureContains(SlotPlayButton, x, y)) {
        PlayMenuSound(MenuSound);
        PlayArmed = 1;
        return 1;
      }
      for (i32 s = 0; s < SkillCount; ++s) {
        if (PictureContains(SlotSkillFirst + static_cast<u32>(s), x, y)) {
          SelectedSkill = s;
          PlayMenuSound(MenuSound);
        }
      }
      for (i32 m = 0; m < MissionCount; ++m) {
        if (!PictureContains(SlotMissionFirst + static_cast<u32>(m), x, y)) continue;
        if (IsMissionAvailable(m)) {
          PlayMenuSound(MenuSound);
          SelectedMission = m;
        } else {
          SetJ24Frame(&J24Sprites[SlotSelectHelpStrip], SelectHelpFrameLocked);
          PlayMenuSound(RefusalSound);
        }
        break;
      }
      return 1;
    }
    case platform::WM_LBUTTONUP:
      if (PlayArmed && PictureContains(SlotPlayButton, x, y)) {
        GameSettings[SettingSkill] = static_cast<u32>(SelectedSkill) >= 3 ? 0 : SelectedSkill;
        CloseSelectGameScreen();
        platform::SendMessage(MainWindow, platform::WM_COMMAND, CommandNewGameAtMission,
                              static_cast<LParam>(SelectedMission));
      }
      PlayArmed = 0;
      return 1;
    default:
      return 0;
  }
}

u32 RouteUiInput(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  if (SplashShown || TitleShown) return 0;
  if (HelpScreenShown) return HandleHelpScreenInput(window, message, wParam, lParam);
  if (SelectGameShown) return HandleSelectGameInput(window, message, wParam, lParam);
  UpdateMainMenuItems();
  if (MainMenuShown) return HandleMenuListInput(&MainMenu, window, message, wParam, lParam);
  if (PauseMenuShown) return HandleMenuListInput(&PauseMenu, window, message, wParam, lParam);
  return 0;
}

void DrawMenuList(MenuList* menu, u32 active) {
  if (!active) return;
  const u32 count = menu->count < MenuListCapacity ? menu->count : MenuListCapacity;
  for (u32 i = 0; i < count; ++i) {
    if (menu->hide == 1 && i < menu->first) continue;
    const u32 slot = menu->items[i].slot;
    if (slot >= static_cast<u32>(J24SpriteCount)) break;
    DrawSlotAtFrame(slot, MenuItemFrame(menu, static_cast<i32>(i)));
  }
}

void DrawSelectGameScreen() {
  DrawSlotAtFrame(SlotSelectGameBackdrop, 0);
  DrawSlotAtFrame(SlotMissionCaption, 0);
  for (i32 m = 0; m < MissionCount; ++m) {
    const i32 frame = m == SelectedMission ? 3 : (IsMissionAvailable(m) ? 1 : 0);
    DrawSlotAtFrame(SlotMissionFirst + static_cast<u32>(m), frame);
  }
  DrawSlotAtFrame(SlotSkillCaption, J24Sprites[SlotSkillCaption].currentFrame);
  DrawSlotAtFrame(SlotSelectHelpStrip, J24Sprites[SlotSelectHelpStrip].currentFrame);
  for (i32 s = 0; s < SkillCount; ++s) DrawSlotAtFrame(SlotSkillFirst + static_cast<u32>(s), s == SelectedSkill ? 3 : 0);
  i32 cx = 0;
  i32 cy = 0;
  platform::GetCursorPos(&cx, &cy);
  DrawSlotAtFrame(SlotPlayButton, PlayArmed && PictureContains(SlotPlayButton, cx, cy) ? 2 : 0);
}

void DrawUiScreen() {
  if (SplashShown || TitleShown) return;
  if (HelpScreenShown) {
    DrawSlotAtFrame(SlotHelpScreen, 0);
  } else if (SelectGameShown) {
    DrawSelectGameScreen();
  } else if (MainMenuShown) {
    UpdateMainMenuItems();
    DrawSlotAtFrame(SlotSelectGameBackdrop, 0);
    DrawMenuList(&MainMenu, 1);
  } else {
    UpdateMainMenuItems();
    DrawMenuList(&PauseMenu, PauseMenuShown);
  }
}

void ShowPauseMenu() {
  FullRedrawCountdown = 3;
  RefreshCursorPosition();
  PauseMenuShown = 1;
  PauseMenu.current = 1;
}

void HidePauseMenu() {
  FullRedrawCountdown = 3;
  PauseMenuShown = 0;
  RefreshCursorPosition();
  MenuResumeDelay = MenuResumeFrames;
}

void ShowHelpScreen() {
  if (SplashShown || SelectGameShown) return;
  HelpScreenShown = 1;
  FullRedrawCountdown = 3;
  RefreshCursorPosition();
}

void HideHelpScreen() {
  FullRedrawCountdown = 3;
  MenuResumeDelay = MenuResumeFrames;
  HelpScreenShown = 0;
}

void OpenSelectGameScreen() {
  if (SplashShown || HelpScreenShown) return;
  SetJ24Frame(&J24Sprites[SlotSelectHelpStrip], SelectHelpFrameHint);
  SelectGameShown = 1;
  FullRedrawCountdown = 3;
  RefreshCursorPosition();
  SelectedSkill = GameSettings[SettingSkill];
  SelectedMission = 0;
  PlayArmed = 0;
}

void CloseSelectGameScreen() {
  FullRedrawCountdown = 3;
  MenuResumeDelay = MenuResumeFrames;
  SelectGameShown = 0;
}

u32 IsMissionAvailable(i32 index) {
  if (index == 0) return 1;
  return index < GameSettings[SettingMissionsReached] ? 1u : 0u;
}

i32 ShowLoadGamePicture() {
  DrawSlotIntoBackground(SlotSelectGameBackdrop);
  DrawSlotIntoBackground(SlotLoadGame);
  FullRedrawCountdown = 3;
  PresentFrame();
  PresentFrame();
  return PresentFrame();
}

void TickLoadingPicture() {
  const u32 now = platform::GetTickMs();
  if (now - LastLoadingTickMs <= LoadingTickMs) return;
  J24Sprite* loading = &J24Sprites[SlotLoading];
  SetJ24Frame(loading, loading->currentFrame == 1 ? 2 : 1);
  DrawSlotIntoBackground(SlotLoading);
  FullRedrawCountdown = 3;
  PresentFrame();
  LastLoadingTickMs = now;
}

i32 ShowLoadingDoneFrame() {
  SetJ24Frame(&J24Sprites[SlotLoading], 0);
  DrawSlotIntoBackground(SlotLoading);
  FullRedrawCountdown = 3;
  return PresentFrame();
}
