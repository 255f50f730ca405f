#include "GameTestKit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/ArchiveTools.h"
#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/JpegPicture.h"
#include "platform/System.h"
#include "platform/null/NullBackend.h"
#include "shell/FrameStep.h"
#include "shell/MainWindow.h"
#include "shell/NotYetBuilt.h"
#include "shell/Startup.h"
#include "shell/StandIns.h"

namespace {

std::vector<u8> SolidJpeg(PictureColour colour) {
  ImageRecord image{};
  image.width = 1024;
  image.height = 768;
  image.pixelMode = 4;
  image.pixels = MemAlloc(1024u * 768u * 4u);
  u32* pixels = static_cast<u32*>(image.pixels);
  const u32 value = (u32{colour.r} << 16) | (u32{colour.g} << 8) | colour.b;
  for (u32 i = 0; i < 1024u * 768u; ++i) pixels[i] = value;
  u8* bytes = nullptr;
  u32 size = 0;
  std::vector<u8> out;
  if (EncodeJpegImage(&image, 95, &bytes, &size)) out.assign(bytes, bytes + size);
  MemFree(bytes);
  FreeImageRecord(&image);
  return out;
}

void UnmountEverything() {
  for (ArchiveSlot& slot : ArchiveSlots) {
    if (slot.stream != nullptr) UnmountArchive(slot.path);
  }
}

}  // namespace

GameFolder::GameFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ov2-game-XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  path_ = made ? made : "";
  previous_ = std::filesystem::current_path().string();
  if (!path_.empty()) std::filesystem::current_path(path_);
  unsetenv("OV2_INSTALL_PATH");
  UnmountEverything();
  platform::null::Install();
  ResetShellState();
  AttractMode = 0;
  GameEnded = 0;
  PlayDelayMs = 0;
  BallsLeft = 0;
}

GameFolder::~GameFolder() {
  platform::StopPlatform();
  UnmountEverything();
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

bool GameFolder::WriteArchive(const std::string& folder) const {
  static const std::vector<u8> startup = SolidJpeg(StartupColour);
  static const std::vector<u8> title = SolidJpeg(TitleColour);
  static const std::vector<u8> playfield = SolidJpeg(PlayfieldColour);
  static const std::vector<u8> other = SolidJpeg({128, 128, 128});
  // A palette of grey ramps with the three picture colours among the game's entries.
  static std::vector<u8> palette = [] {
    std::vector<u8> p(768);
    for (u32 i = 0; i < 256; ++i) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = static_cast<u8>(i);
    const PictureColour named[] = {StartupColour, TitleColour, PlayfieldColour};
    for (u32 k = 0; k < 3; ++k) {
      p[(20 + k) * 3] = named[k].r;
      p[(20 + k) * 3 + 1] = named[k].g;
      p[(20 + k) * 3 + 2] = named[k].b;
    }
    return p;
  }();
  if (startup.empty() || title.empty() || playfield.empty()) return false;
  const ArchiveSource entries[] = {
      {StartupPictureName, startup.data(), static_cast<u32>(startup.size())},
      {TitlePictureName, title.data(), static_cast<u32>(title.size())},
      {PlayfieldPictureName, playfield.data(), static_cast<u32>(playfield.size())},
      {MissionCompletePictureName, other.data(), static_cast<u32>(other.size())},
      {GameOverPictureName, other.data(), static_cast<u32>(other.size())},
      {YouWonPictureName, other.data(), static_cast<u32>(other.size())},
      {GamePaletteName, palette.data(), static_cast<u32>(palette.size())},
  };
  const std::string where = (folder.empty() ? path_ : folder) + "/" + DataArchiveName;
  return WriteArchiveFile(where.c_str(), entries, sizeof entries / sizeof entries[0]) != 0;
}

namespace {
LoopRun* WatchedRun;
void WatchMessage(const platform::Message* message) {
  if (WatchedRun == nullptr || message->window != MainWindow) return;
  WatchedRun->messages.push_back(message->message);
  if (message->message == platform::WM_COMMAND) WatchedRun->commands.push_back(platform::LowWord(message->wParam));
}
}  // namespace

LoopRun RunLoopUntil(f64 untilMs) {
  LoopRun run{};
  WatchedRun = &run;
  MessageLoopWatch = WatchMessage;
  while (platform::null::TimeMs() < untilMs) {
    const u32 stalls = platform::null::StalledWaitCount();
    if (RunMessageLoopTurn(&run.exitCode)) {
      run.quit = 1;
      break;
    }
    if (platform::null::StalledWaitCount() != stalls) break;  // nothing can ever arrive
  }
  MessageLoopWatch = nullptr;
  WatchedRun = nullptr;
  return run;
}

i32 StartGame(const char* commandLine) { return RunStartup(commandLine); }

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::vector<u8> ReadFileBytes(const std::string& path) {
  std::vector<u8> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    u8 buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}
