#include "shell/Startup.h"

#include <cstdio>
#include <cstring>

#include "core/GameFile.h"
#include "core/Random.h"
#include "core/Trace.h"
#include "enemies/UnitTypes.h"
#include "graphics/DisplayDevice.h"
#include "graphics/FrameComposition.h"
#include "graphics/J24Sprite.h"
#include "graphics/Palette.h"
#include "graphics/RollingBall.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "platform/Backend.h"
#include "platform/System.h"
#include "resources/StringTable.h"
#include "shell/CommandLine.h"
#include "shell/FrameClock.h"
#include "shell/FrameStep.h"
#include "shell/GameWindow.h"
#include "shell/InputDevices.h"
#include "shell/LevelLoadThread.h"
#include "shell/MainWindow.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "sound/SoundTable.h"
#include "table/ConstantsFile.h"
#include "table/GameState.h"
#include "table/TableAssets.h"
#include "ui/PictureMenus.h"
#include "ui/SaveData.h"
#include "ui/WebPage.h"

ImageRecord TitlePicture;
ImageRecord PlayfieldPicture;
ImageRecord MissionCompletePicture;
ImageRecord GameOverPicture;
ImageRecord YouWonPicture;

namespace {

u32 GameWindowClassRegistered;

// A start-up step that cannot be done without: one line naming it, the display and the
// input released, the same line in a message box on the desktop (a start from a menu has
// no terminal to show it), and a failure status.
i32 FailStartup(const char* what) {
  std::fprintf(stderr, "ostrevan2: %s\n", what);
  ReleaseDirectInput();
  ShutdownDirectDraw();
  platform::StopPlatform();
  char title[WindowTitleCapacity];
  platform::LoadString(WindowTitleString, title, sizeof title);
  platform::ShowErrorMessage(title, what);
  return 1;
}

// Another copy runs: it was asked to come forward, and this one ends quietly.
i32 LeaveForRunningCopy() {
  platform::StopPlatform();
  return 0;
}

u32 ReadPlatformTicks() { return platform::GetTickMs(); }

// Loads a picture and converts it to the screen format; a picture that fails is left
// empty, so it is simply not shown.
i32 LoadScreenPicture(ImageRecord* image, const char* name) {
  FreeImageRecord(image);
  if (!LoadJpegImage(image, name)) return 0;
  if (ConvertImageToScreenFormat(image, &Screen)) return 1;
  FreeImageRecord(image);
  return 0;
}

i32 MountDataArchive() {
  if (MountArchive(DataArchiveName)) return 1;
  char installPath[platform::InstallPathCapacity];
  if (!ReadInstallPath(installPath)) return 0;
  if (!platform::SetWorkingDirectory(installPath)) return 0;
  return MountArchive(DataArchiveName);
}

}  // namespace

i32 ReadInstallPath(char* out) { return platform::ReadInstallPathSetting(out, platform::InstallPathCapacity); }

i32 ActivatePreviousInstance() { return platform::ActivateRunningInstance(GameWindowClassName) ? 1 : 0; }

i32 RegisterGameWindowClass() {
  // The platform makes the one window of the class when it is created; the class is the
  // name another copy looks for and the window procedure.
  GameWindowClassRegistered = 1;
  return 1;
}

i32 CreateGameWindow(const char* title) {
  if (!GameWindowClassRegistered) return 0;
  MainWindow = platform::CreateMainWindow(GameWindowClassName, title, Screen.width, Screen.height, GameWindowProc);
  if (!MainWindow) return 0;
  if (!InitDirectDraw()) return 0;
  return SetVideoModeForPixelMode(Screen.width, Screen.height, Screen.pixelMode);
}

i32 ShowFullScreenPicture(const ImageRecord* image) {
  if (Screen.background == nullptr || Screen.layer == nullptr || image == nullptr || image->pixels == nullptr) return 0;
  if (static_cast<u32>(image->width) != Screen.width || static_cast<u32>(image->height) != Screen.height) return 0;
  // A picture that is not in the screen's pixel format would be copied as the wrong
  // number of bytes per pixel.
  if (image->pixelMode != Screen.pixelMode) return 0;
  const std::size_t bytes = static_cast<std::size_t>(Screen.width) * Screen.height * Screen.bytesPerPixel;
  std::memcpy(Screen.background, image->pixels, bytes);
  std::memcpy(Screen.layer, image->pixels, bytes);
  FullRedrawCountdown = 3;
  return 1;
}

i32 LoadPlayfieldPicture() { return LoadScreenPicture(&PlayfieldPicture, PlayfieldPictureName); }

i32 ShowTitlePicture() {
  LoadScreenPicture(&TitlePicture, TitlePictureName);
  ShowFullScreenPicture(&TitlePicture);
  return PresentFrame();
}

void WarmUpMemory() {
  for (int round = 0; round < 2; ++round) {
    platform::SleepMs(10);
    TouchSpriteFrames();
    TouchJ24Frames();
    WarmUpPlayfield();
  }
}

i32 RunStartup(const char* commandLine) {
  InitTrace();
  // The texts of the game: the save file's default names are read from them below.
  InstallGameStrings();
  // The archive first: without it nothing else is worth starting.
  if (!MountDataArchive()) return FailStartup("the data archive OSTREVA2.DAT was not found or could not be read");
  if (!platform::StartPlatform()) {
    const char* why = platform::PlatformStartFailure();
    return FailStartup(why[0] ? why : "the display and input could not be started");
  }
  SetTickCountSource(ReadPlatformTicks);
  SeedRuntimeRandom();
  SeedRandomFromClock();
  LoadWebSettings();  // the site of the web pages, from the environment

  ScanCommandLine(commandLine);

  Screen.width = DesignWidth;
  Screen.height = DesignHeight;
  Screen.pixelMode = PixelMode565;

  ScanDisplayModes();
  LoadSaveData();
  CurrentCheckpoint = StoredCheckpoint;

  u32 resolution = static_cast<u32>(GameSettings[SettingResolution]);
  u32 depth = static_cast<u32>(GameSettings[SettingColourDepth]);
  ValidateVideoMode(&resolution, &depth);
  GameSettings[SettingResolution] = static_cast<i32>(resolution);
  GameSettings[SettingColourDepth] = static_cast<i32>(depth);
  u32 width = DesignWidth;
  u32 height = DesignHeight;
  if (resolution < ResolutionCount) {
    width = ResolutionWidths[resolution];
    height = ResolutionHeights[resolution];
  }
  u32 pixelMode = depth;
  if (LowVideoModeRequested) {
    // The saved mode is reset at the next save.
    GameSettings[SettingResolution] = 0;
    GameSettings[SettingColourDepth] = 0;
    width = ResolutionWidths[0];
    height = ResolutionHeights[0];
    pixelMode = PixelMode8;
  }

  if (!RestartMode && ActivatePreviousInstance()) return LeaveForRunningCopy();
  if (!platform::CreateInstanceLock(SingleInstanceLockName)) return LeaveForRunningCopy();

  char title[WindowTitleCapacity];
  platform::LoadString(WindowTitleString, title, sizeof title);
  LoadPhysicsConstants();

  if (!RegisterGameWindowClass()) return FailStartup("the game window class could not be registered");

  BackBufferCount = 1;
  Screen.width = width;
  Screen.height = height;
  Screen.pixelMode = pixelMode;
  InitScreenFormat(&Screen);

  if (!CreateGameWindow(title)) return FailStartup("the game window or its display mode could not be set up");

  LoadPaletteFile(GamePaletteName, GamePalette);
  // In the 8-bit mode every sprite is remapped to the game palette as it loads.
  OverridePalette = GamePalette;
  RemapToOverridePalette = Screen.pixelMode == PixelMode8 ? 1u : 0u;
  LoadBallMap(0, BallMapName);
  LoadBallMap(1, BallMapReflectionName);

  InitRenderer();
  HelpScreenShownHook = [] { return HelpScreenShown; };
  DrawUiScreenHook = DrawUiScreen;
  CreateGdiDisplayObjects();
  if (!AllocInverseColourTables()) return FailStartup("the inverse colour tables could not be allocated");
  BuildInverseColourTable(GamePalette, SavedInverseColourTable);
  RestoreInverseColourTable();

  SetBackgroundColourIndex(10, 10);

  // The start-up picture stays up while everything else loads.
  LoadScreenPicture(&TitlePicture, StartupPictureName);
  ShowFullScreenPicture(&TitlePicture);
  PresentFrame();

  LoadLoadingPictures();
  LoadPlayfieldPicture();
  TickLoadingPicture();
  LoadScreenPicture(&MissionCompletePicture, MissionCompletePictureName);
  TickLoadingPicture();
  LoadScreenPicture(&GameOverPicture, GameOverPictureName);
  LoadScreenPicture(&YouWonPicture, YouWonPictureName);
  TickLoadingPicture();

  if (!LoadTableAssets()) return FailStartup("the table assets could not be loaded");
  TickLoadingPicture();

  if (!CreateKeyboardDevice(MainWindow)) return FailStartup("the keyboard could not be opened");
  SetKeyboardAcquired(1);

  InitSound();
  TickLoadingPicture();
  SoundTableRowTick = TickLoadingPicture;
  LoadSoundEffects();
  PlaySoundAt(StartupGreetingSound, SoundCentreX, SoundBaseY, 0, 1, 0);
  TickLoadingPicture();

  LoadLevelBackground(0);
  ComposeTableBackground();
  TickLoadingPicture();

  WarmUpMemory();
  ShowLoadingDoneFrame();

  platform::BeginTimerPeriod(1);
  platform::SetTimer(MainWindow, UiTimerId, UiTimerMs);
  return -1;
}

i32 RunShutdown(i32 quitCode) {
  JoinLevelLoadThread();
  platform::EndTimerPeriod(1);
  LimitCheckpointSpareBalls(BallsLeft);
  SaveSaveData();
  ShutdownSound();
  ReleaseDirectInput();
  ShutdownDirectDraw();
  RestoreStickyKeys();
  platform::ReleaseInstanceLock();
  platform::SleepMs(500);
  if (RestartRequested) {
    platform::SleepMs(100);
    // The program's own file with the one argument "/R", started without a shell.
    const char* const arguments[] = {"/R"};
    if (!platform::RestartProgram(arguments, 1)) {
      std::fprintf(stderr, "ostrevan2: the game could not be started again in the new display mode\n");
      return 1;
    }
    return quitCode;
  }
  platform::StopPlatform();
  return quitCode;
}

void ResetShellState() {
  ResetUiScreenFlags();
  ResetPictureMenus();
  RestartMode = 0;
  LowVideoModeRequested = 0;
  GameClock = FrameClock{};
  LastPresentOk = 1;
  FirstIdleTurn = 1;
  FirstPresentPending = 1;
  std::memset(WallHitEffectMs, 0, sizeof WallHitEffectMs);
  UiTickCount = 0;
  MusicState = 0;
  TitleBlinkPhase = 1;
  FirstActivation = 1;
  MainWindow = platform::NoWindow;
  std::memset(OpenDialogWindows, 0, sizeof OpenDialogWindows);
  GameWindowClassRegistered = 0;
  for (ImageRecord* picture : {&TitlePicture, &PlayfieldPicture, &MissionCompletePicture, &GameOverPicture, &YouWonPicture}) {
    FreeImageRecord(picture);
  }
  // What the last start-up loaded and allocated.
  FreeTableAssets();
  ResetUnitTypes();
  for (SpriteObject& object : SpriteObjects) FreeSprite(&object);
  ResetSpriteInstances();
  ShutdownRenderer();
  FreeInverseColourTables();
}

i32 WinMain(const char* commandLine) {
  const i32 startup = RunStartup(commandLine);
  if (startup >= 0) return startup;
  return RunShutdown(RunMessageLoop());
}
