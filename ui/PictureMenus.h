// The screens the game draws itself over the table or the menu backdrop: the main menu, the
// pause menu, the select-game screen (skill and mission), the help screen and the loading
// pictures. Their ".J24" pictures live in fixed J24Sprites slots; each menu keeps its item
// state, turns window messages into menu actions and game commands, and draws the active
// screen into every composed frame. Positions are screen pixels of the pictures, except the
// help screen's hit areas, which are in the 1024 x 768 design space.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"

// ---- Pictures --------------------------------------------------------------------------

struct UiPictureSlot {
  u32 slot;          // J24Sprites slot
  const char* file;  // "RES\UI\..."
  i32 yOffset;       // added to the loaded y after scaling by the screen scale
  u32 fillBlack;     // loaded with ResampleFillBlack set (the full-screen pictures)
};
inline constexpr i32 UiPictureSlotCount = 30;
extern const UiPictureSlot UiPictureSlots[UiPictureSlotCount];

inline constexpr u32 SlotMainMenuFirst = 160;  // 160..167: continue .. quit
inline constexpr u32 SlotPauseMenuFirst = 170;  // 170..174: title .. quit to the desktop
inline constexpr u32 SlotSelectGameBackdrop = 220;
inline constexpr u32 SlotMissionFirst = 221;  // 221..226: missions 0..5
inline constexpr u32 SlotSelectHelpStrip = 229;
inline constexpr u32 SlotSkillCaption = 230;
inline constexpr u32 SlotSkillFirst = 231;  // 231..233: skills 0..2
inline constexpr u32 SlotMissionCaption = 235;
inline constexpr u32 SlotPlayButton = 236;
inline constexpr u32 SlotHelpScreen = 241;
inline constexpr u32 SlotLoading = 251;
inline constexpr u32 SlotLoadGame = 254;

inline constexpr const char* LoadingPictureName = "RES\\UI\\LOADING.J24";
inline constexpr const char* LoadGamePictureName = "RES\\UI\\LOADGAME.J24";
inline constexpr i32 LoadGamePictureYOffset = 300;
inline constexpr u32 LoadingTickMs = 300;  // the loading animation steps no faster than this

inline constexpr i32 UiPicturePathMax = 200;

// Loads a ".J24" picture into a slot and moves it down by trunc(yOffset x screen scale).
// 0 for a slot of 256 or more, a null, empty or over-long path, or a picture that fails.
i32 LoadUiPicture(const char* path, u32 slot, i32 yOffset);
// The loading animation and the load-game picture; the result of the second.
i32 LoadLoadingPictures();
// Every other menu picture (each is tried; 0 when any failed), then both menus reset.
i32 LoadMenuPictures();

// ---- Menus -----------------------------------------------------------------------------

inline constexpr i32 MenuListCapacity = 16;
inline constexpr i32 NoItem = -1;
inline constexpr i32 NoCommand = -1;

struct MenuItem {
  u32 slot;
  i32 command;  // a game command, or NoCommand
};

struct MenuList {
  u32 count;   // items in use
  u32 first;   // first selectable item; the items below it are shown but not chosen
  u32 hide;    // 1: the items below first are not drawn either
  MenuItem items[MenuListCapacity];
  i32 current;  // the item under the keyboard cursor
  i32 pressed;  // the item the left button went down on
  i32 hovered;  // the item under the mouse
  i32 keyItem;  // current when Enter or Space went down
  i32 keyKey;   // the key that went down: Enter, Space or Escape
};

extern MenuList MainMenu;
extern MenuList PauseMenu;

// The select-game screen.
extern i32 SelectedSkill;    // 0..2
extern i32 SelectedMission;  // 0..5
extern u32 PlayArmed;        // the left button went down on the play button

inline constexpr i32 MissionCount = 6;
inline constexpr i32 SkillCount = 3;
inline constexpr i32 SelectHelpFrameHint = 0;
inline constexpr i32 SelectHelpFrameLocked = 3;

// The help screen's hit areas in design coordinates (left and top inclusive, right and
// bottom exclusive).
struct DesignArea {
  i32 left;
  i32 top;
  i32 right;
  i32 bottom;
};
inline constexpr DesignArea HelpManualLinkArea{692, 632, 962, 688};
inline constexpr DesignArea HelpCloseButtonArea{644, 692, 1008, 748};

// Menu frames that run after the pause menu, the help screen or the select-game screen
// closed, so that the click or key that closed it does not reach play.
inline constexpr i32 MenuResumeFrames = 10;

// The clock of the last loading-animation step (milliseconds).
extern u32 LastLoadingTickMs;

// Sounds of the menus.
inline constexpr u32 MenuSound = 20;
inline constexpr u32 RefusalSound = 26;

// The frames a menu item shows.
inline constexpr i32 ItemFrameNormal = 0;
inline constexpr i32 ItemFrameHovered = 1;
inline constexpr i32 ItemFramePressed = 2;
inline constexpr i32 ItemFrameCurrent = 3;

// The menus as they are at program start (their items, nothing selected).
void ResetPictureMenus();
void ResetMenuState(MenuList* menu);
// The continue item is offered only for a saved game of the current skill.
void UpdateMainMenuItems();
// The first item whose picture contains the point (edges included), or NoItem; an item
// whose slot holds no picture is never hit.
i32 HitTestMenu(const MenuList* menu, i32 x, i32 y);
// The frame an item shows now.
i32 MenuItemFrame(const MenuList* menu, i32 item);
// 1 when the message was taken.
u32 HandleMenuListInput(MenuList* menu, platform::WindowHandle window, u32 message, platform::WParam wParam,
                        platform::LParam lParam);
u32 HandleHelpScreenInput(platform::WindowHandle window, u32 message, platform::WParam wParam, platform::LParam lParam);
u32 HandleSelectGameInput(platform::WindowHandle window, u32 message, platform::WParam wParam, platform::LParam lParam);
// Offers a message to the active picture screen; 1 when it took it.
u32 RouteUiInput(platform::WindowHandle window, u32 message, platform::WParam wParam, platform::LParam lParam);

// Draws the active screen into the frame being composed.
void DrawUiScreen();
void DrawMenuList(MenuList* menu, u32 active);
void DrawSelectGameScreen();

void ShowPauseMenu();
void HidePauseMenu();
void ShowHelpScreen();
void HideHelpScreen();
void OpenSelectGameScreen();
void CloseSelectGameScreen();
u32 IsMissionAvailable(i32 index);

// 1 when the saved game can be continued.
u32 IsCheckpointValid();
// Sets the mouse cursor to the position it already has, so that it is drawn again; only
// while the game has the focus and the pointer is over its picture.
void RefreshCursorPosition();

// The picture shown while a game is prepared: the backdrop and the load-game plate drawn
// into the background and presented three times; the last present's result.
i32 ShowLoadGamePicture();
// One step of the loading animation between load steps, at most one per LoadingTickMs.
void TickLoadingPicture();
// The loading picture's last frame; the present's result.
i32 ShowLoadingDoneFrame();
