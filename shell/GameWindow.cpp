#include "shell/GameWindow.h"

#include "enemies/LevelScript.h"
#include "graphics/DisplayDevice.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteInstance.h"
#include "platform/Display.h"
#include "platform/System.h"
#include "shell/CommandLine.h"
#include "shell/FrameStep.h"
#include "shell/GameCommands.h"
#include "shell/InputDevices.h"
#include "shell/LevelLoadThread.h"
#include "shell/MainWindow.h"
#include "table/InfoPanels.h"
#include "ui/GameDialogs.h"
#include "shell/PlayerControls.h"
#include "table/Flipper.h"
#include "table/GameFlow.h"
#include "table/GameState.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "ui/PictureMenus.h"
#include "ui/SaveData.h"

using platform::LParam;
using platform::LResult;
using platform::WindowHandle;
using platform::WParam;

i32 UiTickCount = 0;
u32 MusicState = 0;
u32 TitleBlinkPhase = 1;
u32 FirstActivation = 1;

u32 IsIndexedDisplayMode() { return Screen.pixelMode == PixelMode8 ? 1u : 0u; }

void RealizeGdiPaletteInWindow() { platform::RealizePalette(); }

u32 RealizeGamePalette() {
  if (!GdiPalette.created && IsIndexedDisplayMode()) CreateGdiDisplayObjects();
  // The window's palette is the display's own: realizing it changes no entry, so there
  // is nothing to repaint.
  return platform::RealizePalette();
}

void HandleLeftButtonDown(i32, i32) {}
void HandleRightButtonDown(i32, i32) {}

namespace {

void StopGameSounds() {
  StopSound(SoundWindLoop);
  for (u32 track = MusicTrackFirst; track <= MusicTrackBoss; ++track) StopSound(track);
}

void StopRotationTracks() {
  for (u32 track = MusicTrackFirst; track < MusicTrackBoss; ++track) StopSound(track);
}

void PlayMusicTrack(u32 track, u32 loop) { PlaySoundAt(track, SoundCentreX, MusicSoundY, 0, 0, loop); }

// The order in which re-activation looks for an open dialog to bring back to the front.
constexpr DialogTemplate DialogActivationOrder[] = {
    DialogAbout,    DialogResetScore,    DialogTop,     DialogKeys,      DialogRestoreKeys,
    DialogKeyboard, DialogNewVideoMode, DialogOptions, DialogSendScore,
};

WindowHandle FirstOpenDialog() {
  for (DialogTemplate d : DialogActivationOrder) {
    if (OpenDialogWindows[d]) return OpenDialogWindows[d];
  }
  return platform::NoWindow;
}

u32 GdiSnapshotExists() { return GdiSnapshot.pixels != nullptr ? 1u : 0u; }

u32 KeptStickyKeysFlags;
u32 StickyKeysKept;

// Work of window events that the main thread leaves until the level loader is done: the
// loader writes the countdown and the buffers that a redraw or a palette change presents.
enum DeferredWork : u32 { DeferredRedraw = 1, DeferredPalette = 2 };
u32 DeferredLoaderWork;

void RequestFullRedraw() {
  if (IsLevelLoadBusy()) {
    DeferredLoaderWork |= DeferredRedraw;
  } else {
    FullRedrawCountdown = 3;
  }
}

void ApplyActivationPalette() {
  if (IsIndexedDisplayMode() && !GdiSnapshotExists()) ApplyGamePalette(0);
  if (IsIndexedDisplayMode()) RealizeGdiPaletteInWindow();
}

LResult HandleDisplayMoved(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  PaletteDirty = 1;
  RequestFullRedraw();
  // The window keeps the size the platform gives it (the desktop, or the mode's size),
  // and a minimised one repaints itself when it comes back.
  return platform::DefWindowProc(window, message, wParam, lParam);
}

LResult HandlePaletteQuery() {
  PaletteDirty = 1;
  if (GdiSnapshotExists()) return static_cast<LResult>(RealizeGamePalette());
  ReattachPalette();
  return 1;
}

// Keys and clicks that reach play: nothing while the loader runs or the splash is up,
// the title goes on the first one. 1 when the message was used up that way.
u32 TakeInputBeforePlay() {
  if (IsLevelLoadBusy() || SplashShown) return 1;
  if (TitleShown) {
    DismissTitle();
    return 1;
  }
  return 0;
}

}  // namespace

i32 SaveStickyKeys() {
  StickyKeysKept = platform::GetStickyKeysFlags(&KeptStickyKeysFlags) ? 1u : 0u;
  return static_cast<i32>(StickyKeysKept);
}

void DisableStickyKeys() {
  if (StickyKeysKept) platform::SetStickyKeysFlags(0);
}

void RestoreStickyKeys() {
  if (StickyKeysKept) platform::SetStickyKeysFlags(KeptStickyKeysFlags);
}

void DisableImeForWindow(WindowHandle window) { platform::DetachInputMethod(window); }
void RestoreImeForWindow(WindowHandle window) { platform::RestoreInputMethod(window); }

void DismissTitle() {
  TitleShown = 0;
  HideInstance(&SpriteInstances[TitlePromptInstance]);
  ShowFullScreenPicture(&PlayfieldPicture);
  ResetFlippers();
  ResetTableForNewGame();
}

void StopAttractMode() {
  if (MainMenuShown || !AttractMode) return;
  StopGameSounds();
  MainMenuShown = 1;
  HideInfoPanels();
  EnterIdleState();
  FullRedrawCountdown = 3;
}

void UpdateMusic() {
  if (MainMenuShown) {
    if (!PauseMenuShown && !StartupPending && !SplashShown && ModalDialogDepth == 0) {
      PlayMusicTrack(MusicTrackMenu, 1);
    }
    return;
  }
  if (IsLevelLoadBusy() || PauseMenuShown || StartupPending || SplashShown || TitleShown || ModalDialogDepth) return;
  PlaySoundAt(SoundWindLoop, SoundCentreX, SoundBaseY, 0, 0, 1);
  if (CurrentLevel.bossLevel) {
    StopRotationTracks();
    PlayMusicTrack(MusicTrackBoss, 0);
    return;
  }
  StopSound(MusicTrackBoss);
  if (MusicState == 0) {
    if (!IsSoundPlaying(MusicTrackFirst)) {
      MusicState = 1;
      StopRotationTracks();
      PlayMusicTrack(MusicTrackFirst + 1, 0);
    }
  } else if (MusicState == 1) {
    if (!IsSoundPlaying(MusicTrackFirst + 1)) {
      MusicState = 2;
      PlayMusicTrack(MusicTrackFirst + 2, 0);
    }
  } else if (MusicState == 2) {
    if (!IsSoundPlaying(MusicTrackFirst + 2)) {
      MusicState = 0;
      PlayMusicTrack(MusicTrackFirst, 0);
    }
  }
}

void RunDeferredLoaderWork() {
  if (IsLevelLoadBusy()) return;
  const u32 work = DeferredLoaderWork;
  DeferredLoaderWork = 0;
  if (work & DeferredRedraw) FullRedrawCountdown = 3;
  if (work & DeferredPalette) ApplyActivationPalette();
  platform::PresentDeferredFrame();
}

void HandleActivateApp(WindowHandle, u32, u32 active, u32) {
  if (OpenDialogWindows[DialogKeys]) {
    platform::PostMessage(OpenDialogWindows[DialogKeys], platform::WM_COMMAND, platform::IDCANCEL, 0);
  }
  RequestFullRedraw();
  if (active) {
    if (!FirstActivation && !IsLevelLoadBusy()) WarmUpMemory();
    if (IsLevelLoadBusy()) {
      DeferredLoaderWork |= DeferredPalette;
    } else {
      ApplyActivationPalette();
    }
    // The main window stays behind an open dialog, which the modal loop keeps the input of.
    if (const WindowHandle dialog = FirstOpenDialog()) platform::ActivateWindow(dialog);
    AppActive = 1;
    SaveStickyKeys();
    DisableStickyKeys();
    FirstActivation = 0;
    SetKeyboardAcquired(1);
    DetectJoypads();
  } else {
    AppActive = 0;
    SetKeyboardAcquired(0);
    RestoreStickyKeys();
  }
}

LResult HandleCloseRequest(WindowHandle, u32, WParam, LParam) {
  // A level loader that is still running owns the screen: wait for it to finish first.
  JoinLevelLoadThread();
  if (!AppActive) {
    LimitCheckpointSpareBalls(BallsLeft);
    SaveSaveData();
    platform::PostMessage(MainWindow, platform::WM_DESTROY, 0, 0);
  } else if (MainMenuShown) {
    SaveSaveData();
    platform::PostMessage(MainWindow, platform::WM_DESTROY, 0, 0);
  } else {
    StopGameSounds();
    ShowPauseMenu();
  }
  return 0;
}

LResult HandleEndSession(WindowHandle window, u32, WParam, LParam) {
  // As the pause menu's quit to the desktop: the game is left, the saved game keeps no
  // more spare balls than are left, the file is written and the program ends. Run at
  // once, not posted: a command that arrives while the level loader runs is dropped.
  JoinLevelLoadThread();
  HandleGameCommand(window, platform::WM_COMMAND, CommandQuitToDesktop, 0);
  return 0;
}

void RunUiTimerTick() {
  if (TitleShown) {
    SpriteInstance* prompt = &SpriteInstances[TitlePromptInstance];
    SetInstancePosition(prompt, TitlePromptX, TitlePromptY, 1);
    if (TitleBlinkPhase == 1) AdvanceInstanceFrame(prompt);
    TitleBlinkPhase ^= 1;
  }
  if (KeyCaptureActive) CaptureControlBinding();
  if (!IsLevelLoadBusy() && GameOverPending) {
    FullRedrawCountdown = 3;
    PresentFrame();
    PresentFrame();
    PresentFrame();
    GameOverPending = 0;
    platform::SendMessage(MainWindow, platform::WM_COMMAND, CommandHighScoreEntry, 0);
  }
  UiTickCount += 1;
  UpdateMusic();
  if (PaletteRefreshPending) {
    PaletteRefreshPending = 0;
    if (IsIndexedDisplayMode()) RealizeGdiPaletteInWindow();
  }
  if (DummyDialogPending) {
    DummyDialogPending = 0;
    if (IsIndexedDisplayMode()) ShowDummyDialog();
  }
  if (UiTickCount > UiCursorNudgeTicks) {
    RefreshCursorPosition();
    UiTickCount = 0;
  }
  if (HelpScreenShown || SelectGameShown) MenuIdleTicks = 0;
  if (AppActive && !SplashShown && !TitleShown && ModalDialogDepth == 0 && MainMenuShown) {
    MenuIdleTicks += 1;
    if (MenuIdleTicks > MenuIdleTickLimit) {
      platform::PostMessage(MainWindow, platform::WM_COMMAND, CommandAttractMode, 0);
      MenuIdleTicks = 0;
    }
  } else {
    MenuIdleTicks = 0;
  }
  if (SplashShown && AppActive) {
    ResetFlippers();
    ResetTableForNewGame();
    SplashShown = 0;
    if (!RestartMode) {
      TitleShown = 1;
      ShowTitlePicture();
    } else {
      // After the program's own restart the table and the main menu come up directly.
      ShowFullScreenPicture(&PlayfieldPicture);
      ResetFlippers();
      ResetTableForNewGame();
    }
  }
}

LResult GameWindowProc(WindowHandle window, u32 message, WParam wParam, LParam lParam) {
  if (HelpScreenShown && RouteUiInput(window, message, wParam, lParam)) return 0;
  if ((MainMenuShown || PauseMenuShown) && !StartupPending && !SplashShown && !TitleShown && !IsLevelLoadBusy() &&
      ModalDialogDepth == 0 && RouteUiInput(window, message, wParam, lParam)) {
    return 0;
  }

  switch (message) {
    case platform::WM_CREATE:
      DisableImeForWindow(window);
      return 0;
    case platform::WM_DESTROY:
      // The loader thread is finished before the devices it draws with go away.
      JoinLevelLoadThread();
      ReleaseDirectInput();
      ShutdownDirectDraw();
      DeleteGdiDisplayObjects();
      RestoreImeForWindow(window);
      platform::PostQuitMessage(0);
      return 0;
    case platform::WM_MOVE:
    case platform::WM_SIZE:
    case WM_DISPLAYCHANGE:
      return HandleDisplayMoved(window, message, wParam, lParam);
    case platform::WM_PAINT:
      if (IsLevelLoadBusy()) return 0;
      PaletteDirty = 1;
      if (GdiSnapshotExists()) {
        // The display shows the snapshot again by itself; only the palette is realized.
        RealizeGdiPaletteInWindow();
        return 0;
      }
      return platform::DefWindowProc(window, message, wParam, lParam);
    case WM_NCPAINT:
      PaletteDirty = 1;
      return 0;
    case platform::WM_CLOSE:
      return HandleCloseRequest(window, message, wParam, lParam);
    case platform::WM_ENDSESSION:
      return HandleEndSession(window, message, wParam, lParam);
    case platform::WM_ACTIVATEAPP:
      PaletteDirty = 1;
      platform::PostMessage(MainWindow, platform::WM_COMMAND, CommandRealizePalette, 0);
      PaletteRefreshPending = 1;
      if (ModalDialogDepth == 0) DummyDialogPending = 1;
      HandleActivateApp(window, message, wParam ? 1u : 0u, static_cast<u32>(lParam));
      return 0;
    case platform::WM_SETCURSOR:
      if (ModalDialogDepth > 0 || MainMenuShown || PauseMenuShown || HelpScreenShown) {
        return platform::DefWindowProc(window, message, wParam, lParam);
      }
      if (AppActive && !InMenuLoop) {
        platform::ShowCursor(0);  // no cursor over play
        return 1;
      }
      return platform::DefWindowProc(window, message, wParam, lParam);
    case platform::WM_KEYDOWN:
      if (TakeInputBeforePlay()) return 0;
      StopAttractMode();
      return 0;
    case platform::WM_KEYUP:
      if (TakeInputBeforePlay()) return 0;
      if (wParam == platform::VK_ESCAPE || wParam == platform::VK_PAUSE) {
        PaletteDirty = 1;
        if (!PauseMenuShown && !MainMenuShown) platform::PostMessage(MainWindow, platform::WM_CLOSE, 0, 0);
      }
      return 0;
    case platform::WM_COMMAND:
      if (GameCommandWatch != nullptr) GameCommandWatch(wParam, lParam);
      if (IsLevelLoadBusy()) return 0;  // dropped, not queued again
      HandleGameCommand(window, message, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_KEYMENU || (wParam & 0xFFF0) == SC_MOVE) return 0;
      return platform::DefWindowProc(window, message, wParam, lParam);
    case platform::WM_TIMER:
      RunUiTimerTick();
      return 0;
    case platform::WM_LBUTTONDOWN:
    case platform::WM_RBUTTONDOWN:
      if (TakeInputBeforePlay()) return 0;
      StopAttractMode();
      if (message == platform::WM_LBUTTONDOWN) {
        HandleLeftButtonDown(platform::LParamX(lParam), platform::LParamY(lParam));
      } else {
        HandleRightButtonDown(platform::LParamX(lParam), platform::LParamY(lParam));
      }
      return 0;
    case WM_ENTERMENULOOP:
      InMenuLoop = 1;
      SetGdiSnapshot(1);
      return platform::DefWindowProc(window, message, wParam, lParam);
    case WM_EXITMENULOOP:
      InMenuLoop = 0;
      SetGdiSnapshot(0);
      return platform::DefWindowProc(window, message, wParam, lParam);
    case WM_QUERYNEWPALETTE:
      return HandlePaletteQuery();
    case WM_PALETTECHANGED:
      PaletteDirty = 1;
      if (static_cast<WindowHandle>(wParam) == MainWindow) return 0;
      return HandlePaletteQuery();
    case MM_MCINOTIFY:
      return 0;
    default:
      return platform::DefWindowProc(window, message, wParam, lParam);
  }
}
