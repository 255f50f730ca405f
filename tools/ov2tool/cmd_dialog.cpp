// ov2tool dialog render (--all | NAME) WxHxBPP OUTDIR: opens each of the game's dialogs
// with its own procedure on the null back end in that display mode, over a backdrop of the
// mode's colours, prints the dialog and every control, and writes OUTDIR/NAME.png.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "PngOut.h"
#include "ToolCommand.h"
#include "core/Memory.h"
#include "graphics/DisplayDevice.h"
#include "graphics/ScreenFormat.h"
#include "platform/Dialog.h"
#include "platform/Display.h"
#include "platform/null/NullBackend.h"
#include "resources/StringTable.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "ui/GameDialogs.h"
#include "ui/SaveData.h"

namespace {

constexpr const char* kUsage =
    "ov2tool dialog render (--all | NAME) WxHxBPP OUTDIR   draw the game's dialogs (OPTIONS, KEYBOARDDIALOG, "
    "KEYSDIALOG, RESTOREKEYS, NEWVIDEOMODE, TOPDIALOG, RESETSCORE, ABOUT, SENDSCORE, DUMMY) in a display mode, print "
    "every dialog and control, and write OUTDIR/NAME.png";

platform::LResult BackdropProc(platform::WindowHandle window, u32 message, platform::WParam wParam, platform::LParam lParam) {
  return platform::DefWindowProc(window, message, wParam, lParam);
}

bool ParseMode(const char* text, u32* width, u32* height, u32* bits) {
  unsigned w = 0;
  unsigned h = 0;
  unsigned b = 0;
  char end = 0;
  if (std::sscanf(text, "%ux%ux%u%c", &w, &h, &b, &end) != 3) return false;
  *width = w;
  *height = h;
  *bits = b;
  return true;
}

// A backdrop in the mode's own pixels: a dark blue gradient with a lighter diagonal band, so
// the panel's translucency shows.
void PresentBackdrop() {
  u8* pixels = nullptr;
  u32 pitch = 0;
  if (!platform::LockBackBuffer(&pixels, &pitch)) return;
  const u32 bytes = Screen.bytesPerPixel;
  for (u32 y = 0; y < Screen.height; ++y) {
    for (u32 x = 0; x < Screen.width; ++x) {
      const u32 band = ((x + y) / 24) % 4 == 0 ? 40u : 0u;
      const u32 r = 20 + band;
      const u32 g = 40 + y * 80 / Screen.height + band;
      const u32 b = 90 + x * 120 / Screen.width + band;
      u8* p = pixels + static_cast<u64>(y) * pitch + static_cast<u64>(x) * bytes;
      switch (Screen.pixelMode) {
        case PixelMode8: *p = static_cast<u8>(10 + ((x / 8 + y / 8) % 192)); break;
        case PixelMode555: {
          const u16 v = static_cast<u16>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
          std::memcpy(p, &v, 2);
          break;
        }
        case PixelMode565: {
          const u16 v = static_cast<u16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
          std::memcpy(p, &v, 2);
          break;
        }
        case PixelMode24:
          p[0] = static_cast<u8>(b);
          p[1] = static_cast<u8>(g);
          p[2] = static_cast<u8>(r);
          break;
        default: {
          const u32 v = (r << 16) | (g << 8) | b;
          std::memcpy(p, &v, 4);
          break;
        }
      }
    }
  }
  platform::UnlockBackBuffer();
  platform::FlipBuffers();
}

void PrintLine(const char* line, void*) { std::printf("%s\n", line); }

// A few rows, so the table shows names and scores aligned as the game draws them.
void FillSampleScores() {
  const char* names[4] = {"Ada", "Grace", "Linus", "Barbara"};
  const i32 scores[4] = {1250000, 986400, 40500, 7200};
  for (u32 i = 0; i < 4; ++i) {
    SetEnteredPlayerName(names[i]);
    InsertHighScore(scores[i], "", static_cast<i32>(8 - i), 0);
  }
  SetEnteredPlayerName("Player 1");
}

int RenderOne(const GameDialogEntry& entry, const std::string& folder) {
  const platform::WindowHandle dialog = platform::CreateDialogParam(entry.resource, MainWindow, entry.procedure, 0);
  if (dialog == 0) return ToolFail("dialog render: %s cannot be made", entry.resource->name);
  // The invisible dialog moves itself off the screen; here it is drawn where it would open.
  platform::WindowRect r{};
  platform::GetWindowRect(dialog, &r);
  if (r.left < 0 || r.top < 0) {
    platform::SetWindowPos(dialog, (static_cast<i32>(Screen.width) - (r.right - r.left)) / 2,
                           (static_cast<i32>(Screen.height) - (r.bottom - r.top)) / 2);
  }
  platform::DescribeDialog(dialog, PrintLine, nullptr);
  platform::RedrawDialogs();
  u32 width = 0;
  u32 height = 0;
  const u32* frame = platform::null::LastFrame(&width, &height);
  const std::string path = folder + "/" + entry.resource->name + ".png";
  const int ok = frame != nullptr && WriteXrgbPng(path.c_str(), frame, width, height);
  platform::CloseModelessDialog(dialog);
  for (platform::WindowHandle& open : OpenDialogWindows) open = 0;
  return ok ? 0 : ToolFail("dialog render: cannot write '%s'", path.c_str());
}

int RunDialogCommand(int argc, char** argv) {
  if (argc != 5 || std::strcmp(argv[1], "render") != 0) return ToolFail("usage: %s", kUsage);
  u32 width = 0;
  u32 height = 0;
  u32 bits = 0;
  if (!ParseMode(argv[3], &width, &height, &bits)) return ToolFail("dialog render: the mode is WIDTHxHEIGHTxBITS");
  const bool all = std::strcmp(argv[2], "--all") == 0;
  std::error_code error;
  std::filesystem::create_directories(argv[4], error);
  if (error) return ToolFail("dialog render: cannot make '%s'", argv[4]);

  platform::null::Install();
  ResetShellState();
  ResetGameDialogState();
  MainWindow = platform::CreateMainWindow(nullptr, "dialogs", width, height, BackdropProc);
  if (MainWindow == 0 || !InitDirectDraw() || !SetVideoMode(width, height, bits)) {
    return ToolFail("dialog render: %s is not one of the fifteen modes", argv[3]);
  }
  InstallGameStrings();
  InitSaveDefaults();
  FillSampleScores();
  PresentBackdrop();
  OptionsAllowModeChange = 1;

  int status = 0;
  u32 drawn = 0;
  for (const GameDialogEntry& entry : GameDialogs) {
    if (!all && std::strcmp(entry.resource->name, argv[2]) != 0) continue;
    status |= RenderOne(entry, argv[4]);
    ++drawn;
  }
  platform::StopPlatform();
  if (drawn == 0) return ToolFail("dialog render: no dialog is named '%s'", argv[2]);
  std::fflush(stdout);
  return status;
}

ToolCommand kCmdDialog("dialog", kUsage, RunDialogCommand);

}  // namespace
