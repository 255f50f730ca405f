#include "ui/GameDialogs.h"

#include <cstdio>
#include <cstring>

#include "core/NumberText.h"
#include "graphics/DisplayDevice.h"
#include "platform/System.h"
#include "resources/DialogTemplates.h"
#include "shell/GameCommands.h"
#include "shell/GameWindow.h"
#include "shell/MainWindow.h"
#include "shell/UiScreenFlags.h"
#include "sound/SoundSlots.h"
#include "ui/SaveData.h"
#include "ui/WebPage.h"

using platform::LParam;
using platform::WindowHandle;
using platform::WParam;

u32 DialogResolution;
u32 DialogDepthMode;
u32 DialogColourClass;
u32 OptionsAllowModeChange;
ControlBinding SavedControlBindings[ControlSetCount][ControlActionCount];
i32 HighScoreEntryRow = -1;
i32 HighScoreEntryScore;

namespace {

constexpr u32 TextSize = 256;

void EnterModal() { ModalDialogDepth += 1; }
void LeaveModal() {
  if (ModalDialogDepth > 0) ModalDialogDepth -= 1;
}

u32 CommandId(WParam wParam) { return platform::LowWord(wParam); }
u32 Notification(WParam wParam) { return platform::HighWord(wParam); }

// The palette work every procedure does on activation and painting: the dialog's palette,
// the game window repainted and told to realize its own.
void KeepPaletteRealized(WindowHandle dialog) {
  RealizeDialogPalette(dialog);
  platform::InvalidateRect(MainWindow, 0);
  platform::PostMessage(MainWindow, platform::WM_COMMAND, CommandRealizePalette, 0);
  PaletteRefreshPending = 1;
}

// The other open dialogs that show through this one when the palette changes.
void InvalidateShowingThrough(DialogTemplate self) {
  DialogTemplate under = DialogTemplateCount;
  if (self == DialogKeyboard || self == DialogNewVideoMode) under = DialogOptions;
  if (self == DialogRestoreKeys || self == DialogKeys) under = DialogKeyboard;
  if (self == DialogResetScore) under = DialogTop;
  if (under != DialogTemplateCount && OpenDialogWindows[under]) platform::InvalidateRect(OpenDialogWindows[under], 0);
}

// The shared messages of every procedure; 1 when the message was one of them (*result set).
u32 HandleSharedMessage(WindowHandle dialog, DialogTemplate self, u32 message, WParam wParam, i32* result) {
  switch (message) {
    case platform::WM_ACTIVATE:
      if (wParam == platform::WA_INACTIVE) return 0;
      KeepPaletteRealized(dialog);
      *result = 0;
      return 1;
    case platform::WM_PAINT:
      KeepPaletteRealized(dialog);
      *result = 0;
      return 1;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED: {
      if (message == WM_PALETTECHANGED && static_cast<WindowHandle>(wParam) == dialog) {
        platform::PostMessage(MainWindow, platform::WM_COMMAND, CommandRealizePalette, 0);
        PaletteRefreshPending = 1;
        *result = 0;
        return 1;
      }
      const u32 realized = RealizeDialogPalette(dialog);
      if (realized) {
        platform::InvalidateRect(dialog, 0);
        platform::InvalidateRect(MainWindow, 0);
        InvalidateShowingThrough(self);
      }
      platform::PostMessage(MainWindow, platform::WM_COMMAND, CommandRealizePalette, 0);
      PaletteRefreshPending = 1;
      *result = static_cast<i32>(realized);
      return 1;
    }
    default: return 0;
  }
}

// WM_INITDIALOG's shared part: centred, and the handle kept.
void StartShared(WindowHandle dialog, DialogTemplate self) {
  CenterWindowOnParent(dialog);
  if (self != DialogTemplateCount) OpenDialogWindows[self] = dialog;
}

void EndShared(WindowHandle dialog, DialogTemplate self, i32 result) {
  if (self != DialogTemplateCount) OpenDialogWindows[self] = 0;
  platform::EndDialog(dialog, result);
}

// A dialog with a parent: DialogBoxParam's failure is -1; callers read anything but 1 as Cancel.
i32 RunDialog(const platform::DialogResource* resource, WindowHandle parent, platform::DialogProc procedure,
              DialogTemplate self) {
  const i32 result = platform::DialogBoxParam(resource, parent, procedure, 0);
  if (self != DialogTemplateCount) OpenDialogWindows[self] = 0;
  return result;
}

// The question dialogs: OK 1, Cancel 2.
i32 QuestionProc(WindowHandle dialog, DialogTemplate self, u32 message, WParam wParam) {
  i32 result = 0;
  if (HandleSharedMessage(dialog, self, message, wParam, &result)) return result;
  if (message == platform::WM_INITDIALOG) {
    StartShared(dialog, self);
    return 1;
  }
  if (message == platform::WM_COMMAND && (CommandId(wParam) == platform::IDOK || CommandId(wParam) == platform::IDCANCEL)) {
    EndShared(dialog, self, static_cast<i32>(CommandId(wParam)));
    return 1;
  }
  return 0;
}

// ---- Options ------------------------------------------------------------------------------

u32 ColourClassOfMode(u32 pixelMode) {
  if (pixelMode == PixelMode8) return ColourClass256;
  return pixelMode <= 2 ? ColourClassHigh : ColourClassTrue;
}

void ClampDialogMode() {
  ValidateVideoMode(&DialogResolution, &DialogDepthMode);
  DialogColourClass = ColourClassOfMode(DialogDepthMode);
}

u32 ClampLevel(i32 level) {
  if (level < 0) return 0;
  return level > static_cast<i32>(OptionsVolumeLevels) ? OptionsVolumeLevels : static_cast<u32>(level);
}

void StoreVolume(WindowHandle dialog, u32 id) {
  const i32 level = static_cast<i32>(ClampLevel(static_cast<i32>(
      platform::SendMessage(platform::GetDlgItem(dialog, id), platform::TBM_GETPOS, 0, 0))));
  const u32 effects = id == IdOptionsEffectsVolume;
  const i32 word = effects ? SettingEffectsVolume : SettingGameVolume;
  if (GameSettings[word] == level) return;
  GameSettings[word] = level;
  // The preview plays with its group switched on for the request.
  const i32 onWord = effects ? SettingEffectsSound : SettingGameSound;
  const i32 wasOn = GameSettings[onWord];
  GameSettings[onWord] = 1;
  PlaySoundAt(effects ? EffectsPreviewSound : GamePreviewSound, SoundCentreX, SoundBaseY, 0, 1, 0);
  GameSettings[onWord] = wasOn;
}

void InitOptions(WindowHandle dialog) {
  StartShared(dialog, DialogOptions);
  platform::CheckDlgButton(dialog, IdOptionsEffectsSound, GameSettings[SettingEffectsSound] ? 1u : 0u);
  platform::CheckDlgButton(dialog, IdOptionsGameSound, GameSettings[SettingGameSound] ? 1u : 0u);
  platform::CheckDlgButton(dialog, IdOptionsDisplayNudge, GameSettings[SettingDisplayNudge] ? 1u : 0u);
  DialogResolution = static_cast<u32>(GameSettings[SettingResolution]);
  DialogDepthMode = static_cast<u32>(GameSettings[SettingColourDepth]);
  ClampDialogMode();
  UpdateVideoModeRadios(dialog, DialogResolution, DialogColourClass);
  const u32 ids[2] = {IdOptionsEffectsVolume, IdOptionsGameVolume};
  const i32 words[2] = {SettingEffectsVolume, SettingGameVolume};
  for (u32 i = 0; i < 2; ++i) {
    const WindowHandle bar = platform::GetDlgItem(dialog, ids[i]);
    platform::SendMessage(bar, platform::TBM_SETRANGE, 1, platform::MakeLParam(0, OptionsVolumeLevels));
    // A level of 10 from the file shows (and stays, unless moved) as the silent end.
    platform::SendMessage(bar, platform::TBM_SETPOS, 1, static_cast<LParam>(ClampLevel(GameSettings[words[i]])));
  }
  if (!OptionsAllowModeChange) {
    for (u32 i = 0; i < 3; ++i) {
      platform::EnableWindow(platform::GetDlgItem(dialog, IdOptionsResolutionFirst + i), 0);
      platform::EnableWindow(platform::GetDlgItem(dialog, IdOptionsDepthFirst + i), 0);
    }
  }
}

u32 CheckedIndex(WindowHandle dialog, u32 first) {
  for (u32 i = 0; i < 3; ++i) {
    if (platform::IsDlgButtonChecked(dialog, first + i)) return i;
  }
  return 0xFFFFFFFFu;
}

void OptionsOk(WindowHandle dialog) {
  GameSettings[SettingEffectsSound] = static_cast<i32>(platform::IsDlgButtonChecked(dialog, IdOptionsEffectsSound));
  GameSettings[SettingGameSound] = static_cast<i32>(platform::IsDlgButtonChecked(dialog, IdOptionsGameSound));
  GameSettings[SettingDisplayNudge] = static_cast<i32>(platform::IsDlgButtonChecked(dialog, IdOptionsDisplayNudge));
  const u32 ids[2] = {IdOptionsEffectsVolume, IdOptionsGameVolume};
  const i32 words[2] = {SettingEffectsVolume, SettingGameVolume};
  for (u32 i = 0; i < 2; ++i) {
    GameSettings[words[i]] = static_cast<i32>(
        ClampLevel(static_cast<i32>(platform::SendMessage(platform::GetDlgItem(dialog, ids[i]), platform::TBM_GETPOS, 0, 0))));
  }
  const u32 resolution = CheckedIndex(dialog, IdOptionsResolutionFirst);
  if (resolution < 3) DialogResolution = resolution;
  const u32 colourClass = CheckedIndex(dialog, IdOptionsDepthFirst);
  if (colourClass > 2 || !DepthForColourClass(DialogResolution, colourClass, &DialogDepthMode)) {
    ValidateVideoMode(&DialogResolution, &DialogDepthMode);
  }
  ValidateVideoMode(&DialogResolution, &DialogDepthMode);
  if (DialogResolution != static_cast<u32>(GameSettings[SettingResolution]) ||
      DialogDepthMode != static_cast<u32>(GameSettings[SettingColourDepth])) {
    if (ShowNewVideoModeDialog(dialog) == 1) {
      GameSettings[SettingResolution] = static_cast<i32>(DialogResolution);
      GameSettings[SettingColourDepth] = static_cast<i32>(DialogDepthMode);
      RestartRequested = 1;
    }
  }
  SaveSaveData();
  EndShared(dialog, DialogOptions, 1);
}

void OptionsCommand(WindowHandle dialog, u32 id) {
  if (id >= IdOptionsResolutionFirst && id < IdOptionsResolutionFirst + 3) {
    DialogResolution = id - IdOptionsResolutionFirst;
    ClampDialogMode();
    UpdateVideoModeRadios(dialog, DialogResolution, DialogColourClass);
  } else if (id >= IdOptionsDepthFirst && id < IdOptionsDepthFirst + 3) {
    if (id == IdOptionsDepthFirst) {
      DialogDepthMode = PixelMode8;
    } else if (id == IdOptionsDepthFirst + 1) {
      if (DialogDepthMode != 1 && DialogDepthMode != 2) DialogDepthMode = 2;
    } else if (DialogDepthMode != 3 && DialogDepthMode != 4) {
      DialogDepthMode = 4;
    }
    ClampDialogMode();
    UpdateVideoModeRadios(dialog, DialogResolution, DialogColourClass);
  } else if (id == IdOptionsChangeControls) {
    std::memcpy(SavedControlBindings, ControlBindings, sizeof SavedControlBindings);
    if (ShowControlsDialog(dialog) != 1) std::memcpy(ControlBindings, SavedControlBindings, sizeof ControlBindings);
  } else if (id == platform::IDOK) {
    OptionsOk(dialog);
  } else if (id == platform::IDCANCEL) {
    // The volumes moved here stay (they were stored as they moved); the rest is dropped.
    EndShared(dialog, DialogOptions, 2);
  }
}

// ---- Controls --------------------------------------------------------------------------------

// The binding a button id stands for: set 1 above id 1100, action the tens digit.
void BindingOfId(u32 id, u32* set, u32* action) {
  *set = id % 1000 > 100 ? 1u : 0u;
  *action = (id / 10) % 10;
}

void ShowBindingOn(WindowHandle dialog, u32 id) {
  u32 set = 0;
  u32 action = 0;
  BindingOfId(id, &set, &action);
  char text[BindingTextCapacity];
  FormatBindingText(ControlBindings[set][action].device, ControlBindings[set][action].code, text);
  platform::SetDlgItemText(dialog, id, text);
}

constexpr u32 BindingButtons[] = {1001, 1011, 1021, 1031, 1041};

void ShowAllBindings(WindowHandle dialog) {
  for (u32 id : BindingButtons) ShowBindingOn(dialog, id);
}

u32 IsBindingId(u32 id) {
  // The five buttons of set 0, Start (1051), and set 1's 1101..1151, which have no buttons.
  if (id >= 1001 && id <= 1051 && id % 10 == 1) return 1;
  return id >= 1101 && id <= 1151 && id % 10 == 1 ? 1u : 0u;
}

// ---- High scores -----------------------------------------------------------------------------

void FillScoreRows(WindowHandle dialog) {
  i32 t = 0;
  for (i32 row = 0; row < HighScoreRows; ++row) {
    const u32 r = static_cast<u32>(row);
    const u32 entry = row == HighScoreEntryRow;
    platform::ShowWindow(platform::GetDlgItem(dialog, IdTopNameFirst + r), entry ? 0u : 1u);
    platform::ShowWindow(platform::GetDlgItem(dialog, IdTopEditFirst + r), entry ? 1u : 0u);
    if (entry) {
      // The rows below show the table as it will be after the insertion.
      platform::SetDlgItemText(dialog, IdTopScoreFirst + r, FormatThousands("", HighScoreEntryScore));
      continue;
    }
    const HighScoreEntry& e = HighScoreTable[t];
    platform::SetDlgItemText(dialog, IdTopNameFirst + r, e.Name);
    platform::SetDlgItemText(dialog, IdTopEditFirst + r, e.Name);
    platform::SetDlgItemText(dialog, IdTopScoreFirst + r, e.Score != 0 ? FormatThousands("", e.Score) : "");
    ++t;
  }
}

void InitTop(WindowHandle dialog) {
  StartShared(dialog, DialogTop);
  FillScoreRows(dialog);
  if (HighScoreEntryRow < 0) {
    platform::SetFocus(platform::GetDlgItem(dialog, platform::IDOK));
    return;
  }
  const WindowHandle edit = platform::GetDlgItem(dialog, IdTopEditFirst + static_cast<u32>(HighScoreEntryRow));
  platform::SendMessage(edit, platform::EM_LIMITTEXT, EnteredNameMaxBytes, 0);
  char proposed[PlayerNameSize];
  CopyPlayerName(proposed, PlayerNameSize, LastPlayerName, EnteredNameMaxBytes);
  platform::SetDlgItemText(dialog, IdTopEditFirst + static_cast<u32>(HighScoreEntryRow), proposed);
  platform::EnableWindow(platform::GetDlgItem(dialog, IdTopResetScores), 0);
  platform::SetFocus(edit);
}

void TopCommand(WindowHandle dialog, WParam wParam) {
  const u32 id = CommandId(wParam);
  if (id >= IdTopEditFirst && id < IdTopEditFirst + HighScoreRows) {
    if (Notification(wParam) == platform::EN_SETFOCUS) platform::DetachInputMethod(dialog);
    if (Notification(wParam) == platform::EN_KILLFOCUS) platform::RestoreInputMethod(dialog);
    return;
  }
  if (id == platform::IDOK) {
    if (HighScoreEntryRow >= 0 && HighScoreEntryRow < HighScoreRows) {
      char name[PlayerNameSize];
      platform::GetDlgItemText(dialog, IdTopEditFirst + static_cast<u32>(HighScoreEntryRow), name, sizeof name);
      SetEnteredPlayerName(name);
    }
    EndShared(dialog, DialogTop, 1);
  } else if (id == platform::IDCANCEL) {
    EndShared(dialog, DialogTop, 2);
  } else if (id == IdTopResetScores) {
    if (ShowResetScoresDialog(dialog) == 1) {
      HighScoreEntryRow = -1;
      ClearHighScores();
      FillScoreRows(dialog);
      SaveSaveData();
    }
  }
}

}  // namespace

// ---- Shared operations -------------------------------------------------------------------------

void CenterWindowOnParent(WindowHandle dialog) {
  platform::WindowRect self{};
  if (!platform::GetWindowRect(dialog, &self)) return;
  i32 screenWidth = 0;
  i32 screenHeight = 0;
  platform::GetScreenSize(&screenWidth, &screenHeight);
  platform::WindowRect parent{0, 0, screenWidth, screenHeight};
  // The parent is the dialog that opened this one, or the game window.
  const WindowHandle owner = platform::GetWindowOwner(dialog);
  if (owner != 0) platform::GetWindowRect(owner, &parent);
  const i32 width = self.right - self.left;
  const i32 height = self.bottom - self.top;
  const i32 x = parent.left + ((parent.right - parent.left) - width) / 2;
  const i32 y = parent.top + ((parent.bottom - parent.top) - height) / 2;
  if (x >= 0 && y >= 0 && x + width <= screenWidth && y + height <= screenHeight) platform::SetWindowPos(dialog, x, y);
}

u32 RealizeDialogPalette(WindowHandle) {
  if (!IsIndexedDisplayMode()) return 0;
  RealizeGdiPaletteInWindow();
  return 1;
}

u32 GetKeyDisplayName(u32 scanCode, char* buffer, u32 size) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';
  // Only codes of the keyboard table have names; anything else from the file is unknown.
  if (scanCode < 256) {
    if ((platform::GetUserDefaultLangID() & 0x3FF) == 17) {
      if (platform::LoadString(StringKeyNameFirst + scanCode, buffer, size) > 0) return 1;
    } else {
      u32 keyLParam = scanCode << 16;
      if (scanCode > 128) keyLParam = (keyLParam | (1u << 24)) & ~(1u << 23);
      if (platform::GetKeyNameText(static_cast<LParam>(keyLParam), buffer, size) > 0) return 1;
    }
  }
  platform::LoadString(StringKeyUnknown, buffer, size);
  return 0;
}

void FormatBindingText(u32 device, u32 code, char* out) {
  out[0] = '\0';
  char format[BindingTextCapacity];
  char name[BindingTextCapacity];
  if (device == InputDeviceKeyboard) {
    platform::LoadString(StringKeyboardBinding, format, sizeof format);
    GetKeyDisplayName(code, name, sizeof name);
  } else if (device == InputDeviceJoypad1 || device == InputDeviceJoypad2) {
    platform::LoadString(device == InputDeviceJoypad1 ? StringJoypad1Binding : StringJoypad2Binding, format, sizeof format);
    platform::LoadString(code < 64 ? StringJoypadInputFirst + code : StringJoypadUnknown, name, sizeof name);
  } else {
    return;
  }
  // The format's one "%s" takes the name; a format without it shows as it is.
  const char* mark = std::strstr(format, "%s");
  if (mark == nullptr) {
    std::snprintf(out, BindingTextCapacity, "%s", format);
    return;
  }
  std::snprintf(out, BindingTextCapacity, "%.*s%s%s", static_cast<int>(mark - format), format, name, mark + 2);
}

void UpdateVideoModeRadios(WindowHandle dialog, u32 resolution, u32 colourClass) {
  if (resolution > 2) resolution = 0;
  if (colourClass > 2) colourClass = 0;
  const u32 allow = OptionsAllowModeChange;
  for (u32 r = 0; r < 3; ++r) {
    u32 any = 0;
    for (u32 k = 0; k < 3; ++k) {
      u32 depth = 0;
      any |= DepthForColourClass(r, k, &depth) ? 1u : 0u;
    }
    const u32 enable = r == resolution ? 1u : any;
    platform::EnableWindow(platform::GetDlgItem(dialog, IdOptionsResolutionFirst + r), enable && allow);
  }
  for (u32 k = 0; k < 3; ++k) {
    u32 depth = 0;
    const u32 offered = DepthForColourClass(resolution, k, &depth) ? 1u : 0u;
    platform::EnableWindow(platform::GetDlgItem(dialog, IdOptionsDepthFirst + k), offered && allow);
  }
  platform::CheckRadioButton(dialog, IdOptionsResolutionFirst, IdOptionsResolutionFirst + 2, IdOptionsResolutionFirst + resolution);
  platform::CheckRadioButton(dialog, IdOptionsDepthFirst, IdOptionsDepthFirst + 2, IdOptionsDepthFirst + colourClass);
}

// ---- Procedures -------------------------------------------------------------------------------

i32 OptionsDialogProc(WindowHandle dialog, u32 message, WParam wParam, LParam lParam) {
  i32 result = 0;
  if (HandleSharedMessage(dialog, DialogOptions, message, wParam, &result)) return result;
  switch (message) {
    case platform::WM_INITDIALOG: InitOptions(dialog); return 1;
    case platform::WM_VSCROLL: {
      const u32 id = platform::GetDlgCtrlID(static_cast<WindowHandle>(lParam));
      if (id == IdOptionsEffectsVolume || id == IdOptionsGameVolume) StoreVolume(dialog, id);
      return 1;
    }
    case platform::WM_COMMAND: OptionsCommand(dialog, CommandId(wParam)); return 1;
    default: return 0;
  }
}

i32 KeyboardDialogProc(WindowHandle dialog, u32 message, WParam wParam, LParam) {
  i32 result = 0;
  if (HandleSharedMessage(dialog, DialogKeyboard, message, wParam, &result)) return result;
  if (message == platform::WM_INITDIALOG) {
    StartShared(dialog, DialogKeyboard);
    ShowAllBindings(dialog);
    return 1;
  }
  if (message != platform::WM_COMMAND) return 0;
  const u32 id = CommandId(wParam);
  if (IsBindingId(id)) {
    u32 set = 0;
    u32 action = 0;
    BindingOfId(id, &set, &action);
    if (ShowKeyCaptureDialog(dialog, set, action) == 1 && platform::GetDlgItem(dialog, id)) ShowBindingOn(dialog, id);
    if (const WindowHandle button = platform::GetDlgItem(dialog, id)) {
      platform::SendMessage(dialog, platform::WM_NEXTDLGCTL, static_cast<WParam>(button), 1);
    }
  } else if (id == IdKeyboardRestoreDefaults) {
    if (ShowRestoreKeysDialog(dialog) == 1) {
      std::memcpy(ControlBindings, DefaultControlBindings, sizeof ControlBindings);
      ShowAllBindings(dialog);
    }
  } else if (id == platform::IDOK) {
    EndShared(dialog, DialogKeyboard, 1);
  } else if (id == platform::IDCANCEL) {
    EndShared(dialog, DialogKeyboard, 0);
  }
  return 1;
}

i32 KeysDialogProc(WindowHandle dialog, u32 message, WParam wParam, LParam) {
  if (message == platform::WM_ACTIVATE) CaptureGraceTicks = CaptureGraceStart;
  i32 result = 0;
  if (HandleSharedMessage(dialog, DialogKeys, message, wParam, &result)) return result;
  if (message == platform::WM_INITDIALOG) {
    StartShared(dialog, DialogKeys);
    char prompt[TextSize];
    if (platform::LoadString(StringCapturePromptFirst + (CaptureAction < 16 ? CaptureAction : 0), prompt, sizeof prompt)) {
      platform::SetDlgItemText(dialog, IdKeysPrompt, prompt);
    }
    return 1;
  }
  if (message == platform::WM_COMMAND) {
    // Only the capture's IDOK and IDCANCEL (or the Cancel button) end it: keys never reach it.
    if (CommandId(wParam) == platform::IDOK) EndShared(dialog, DialogKeys, 1);
    if (CommandId(wParam) == platform::IDCANCEL) EndShared(dialog, DialogKeys, 0);
    return 1;
  }
  return 0;
}

i32 RestoreKeysDialogProc(WindowHandle dialog, u32 message, WParam wParam, LParam) {
  return QuestionProc(dialog, DialogRestoreKeys, message, wParam);
}

i32 NewVideoModeDialogProc(WindowHandle dialog, u32 message, WParam wParam, LParam) {
  return QuestionProc(dialog, DialogNewVideoMode, message, wParam);
}

i32 ResetScoreDialogProc(WindowHandle dialog, u32 message, WParam wParam, LParam) {
  return QuestionProc(dialog, DialogResetScore, message, wParam);
}

i32 SendScoreDialogProc(WindowHandle dialog, u32 message, WParam wParam, LParam) {
  return QuestionProc(dialog, DialogSendScore, message, wParam);
}

i32 TopDialogProc(WindowHandle dialog, u32 message, WParam wParam, LParam) {
  i32 result = 0;
  if (HandleSharedMessage(dialog, DialogTop, message, wParam, &result)) return result;
  if (message == platform::WM_INITDIALOG) {
    InitTop(dialog);
    return 0;  // the focus is set
  }
  if (message == platform::WM_COMMAND) {
    TopCommand(dialog, wParam);
    return 1;
  }
  return 0;
}

i32 AboutDialogProc(WindowHandle dialog, u32 message, WParam wParam, LParam) {
  i32 result = 0;
  if (HandleSharedMessage(dialog, DialogAbout, message, wParam, &result)) return result;
  if (message == platform::WM_INITDIALOG) {
    StartShared(dialog, DialogAbout);
    char text[TextSize];
    if (platform::LoadString(StringVersion, text, sizeof text)) platform::SetDlgItemText(dialog, IdAboutVersion, text);
    platform::SetDlgItemText(dialog, IdAboutSite, WebSiteSettings.SiteAddress);
    return 1;
  }
  if (message != platform::WM_COMMAND) return 0;
  const u32 id = CommandId(wParam);
  if (id == IdAboutSite && Notification(wParam) == platform::STN_CLICKED) {
    OpenSitePage(SiteHomePage);
    platform::InvalidateRect(MainWindow, 0);
  } else if (id == platform::IDOK || id == platform::IDCANCEL) {
    EndShared(dialog, DialogAbout, static_cast<i32>(id));
  }
  return 1;
}

i32 DummyDialogProc(WindowHandle dialog, u32 message, WParam wParam, LParam) {
  i32 result = 0;
  if (HandleSharedMessage(dialog, DialogTemplateCount, message, wParam, &result)) return result;
  if (message == platform::WM_INITDIALOG) {
    CenterWindowOnParent(dialog);
    platform::SetWindowPos(dialog, -1000, -1000);
    platform::PostMessage(dialog, platform::WM_COMMAND, platform::IDCANCEL, 0);
    return 1;
  }
  if (message == platform::WM_COMMAND && (CommandId(wParam) == platform::IDCANCEL || CommandId(wParam) == platform::IDOK)) {
    platform::EndDialog(dialog, static_cast<i32>(CommandId(wParam)));
    return 1;
  }
  return 0;
}

// ---- Openers ----------------------------------------------------------------------------------

void ShowOptionsDialog(u32 allowModeChange) {
  if (OpenDialogWindows[DialogOptions]) return;
  OptionsAllowModeChange = allowModeChange ? 1u : 0u;
  RestartRequested = 0;
  EnterModal();
  SetGdiSnapshot(1);
  RunDialog(&OptionsTemplate, MainWindow, OptionsDialogProc, DialogOptions);
  SetGdiSnapshot(0);
  LeaveModal();
}

i32 ShowControlsDialog(WindowHandle parent) {
  if (OpenDialogWindows[DialogKeyboard]) return 0;
  return RunDialog(&KeyboardTemplate, parent, KeyboardDialogProc, DialogKeyboard);
}

i32 ShowKeyCaptureDialog(WindowHandle parent, u32 set, u32 action) {
  KeyCaptureActive = 1;
  CaptureGraceTicks = CaptureGraceStart;
  CaptureSet = set;
  CaptureAction = action;
  CaptureEscapeDown = 0;
  const i32 result = RunDialog(&KeysTemplate, parent, KeysDialogProc, DialogKeys);
  KeyCaptureActive = 0;
  CaptureGraceTicks = 0;
  if (OpenDialogWindows[DialogKeyboard]) platform::ActivateWindow(OpenDialogWindows[DialogKeyboard]);
  return result == 1 ? 1 : 0;
}

i32 ShowRestoreKeysDialog(WindowHandle parent) {
  return RunDialog(&RestoreKeysTemplate, parent, RestoreKeysDialogProc, DialogRestoreKeys);
}

i32 ShowNewVideoModeDialog(WindowHandle parent) {
  return RunDialog(&NewVideoModeTemplate, parent, NewVideoModeDialogProc, DialogNewVideoMode);
}

void ShowHighScoresDialog(i32 row, i32 score) {
  if (row > 9) return;
  HighScoreEntryRow = row;
  HighScoreEntryScore = score;
  EnterModal();
  SetGdiSnapshot(1);
  RunDialog(&TopTemplate, MainWindow, TopDialogProc, DialogTop);
  SetGdiSnapshot(0);
  LeaveModal();
}

i32 ShowResetScoresDialog(WindowHandle parent) {
  return RunDialog(&ResetScoreTemplate, parent, ResetScoreDialogProc, DialogResetScore);
}

i32 ShowAboutDialog(WindowHandle parent) {
  EnterModal();
  SetGdiSnapshot(1);
  const i32 result = RunDialog(&AboutTemplate, parent, AboutDialogProc, DialogAbout);
  SetGdiSnapshot(0);
  LeaveModal();
  return result;
}

i32 ShowSendScoreDialog(WindowHandle parent) {
  EnterModal();
  SetGdiSnapshot(1);
  const i32 result = RunDialog(&SendScoreTemplate, parent, SendScoreDialogProc, DialogSendScore);
  SetGdiSnapshot(0);
  LeaveModal();
  return result;
}

i32 ShowDummyDialog() {
  SetGdiSnapshot(1);
  const i32 result = platform::DialogBoxParam(&DummyTemplate, MainWindow, DummyDialogProc, 0);
  SetGdiSnapshot(0);
  return result;
}

const GameDialogEntry GameDialogs[GameDialogCount] = {
    {&OptionsTemplate, OptionsDialogProc},         {&KeyboardTemplate, KeyboardDialogProc},
    {&KeysTemplate, KeysDialogProc},               {&RestoreKeysTemplate, RestoreKeysDialogProc},
    {&NewVideoModeTemplate, NewVideoModeDialogProc}, {&TopTemplate, TopDialogProc},
    {&ResetScoreTemplate, ResetScoreDialogProc},   {&AboutTemplate, AboutDialogProc},
    {&SendScoreTemplate, SendScoreDialogProc},     {&DummyTemplate, DummyDialogProc},
};

void ResetGameDialogState() {
  DialogResolution = 0;
  DialogDepthMode = 0;
  DialogColourClass = 0;
  OptionsAllowModeChange = 0;
  std::memset(SavedControlBindings, 0, sizeof SavedControlBindings);
  HighScoreEntryRow = -1;
  HighScoreEntryScore = 0;
}
