/*
 * Sets up a scratch folder and a small data archive, then runs the real start-up and message loop
 * against the null back end, so that tests can look at the presented frames. The pictures are
 * single solid colours, which lets one sampled pixel tell which of them is on the screen. A
 * GameFolder has to exist before StartGame, because its constructor resets the platform and the
 * shell and enters the folder where the archive is looked for. RunLoopUntil then turns the loop on
 * the manual clock and records the main window's messages through a hook that is set only while it
 * runs.
 */
#include "GameTestKit.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "core/ArchiveTools.h"
#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/JpegPicture.h"
#include "graphics/SpriteFile.h"
#include "platform/System.h"
#include "platform/null/NullBackend.h"
#include "shell/FrameStep.h"
#include "shell/MainWindow.h"
#include "TableFixture.h"
#include "table/TableAssets.h"
#include "shell/Startup.h"
#include "table/GameState.h"

namespace {

// Encodes a full-screen picture of one colour and returns an empty vector if encoding fails, which
// WriteArchive takes as a failure. The bytes are copied so that the encoder's buffer can be freed
// here.
std::vector<u8> SolidJpeg(PictureColour colour) {
  ImageRecord image{};
  image.width = 1024;
  image.height = 768;
  image.pixelMode = 4;
  image.pixels = MemAlloc(1024u * 768u * 4u);
  u32* pixels = static_cast<u32*>(image.pixels);
  // Red is in the upper of the three used bytes: 200, 40, 40 becomes 0xC82828. FramePixel takes
  // presented pixels apart in the same order.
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

// The prompt's two colours, among the game's own palette entries (10..245).
constexpr i32 PromptFirstIndex = 100;

std::vector<u8> PromptSprite() {
  SpriteObject object{};
  // Seven bytes, so the terminating zero is copied along with the six letters.
  std::memcpy(object.magic, "SPRITE", 7);
  object.version = 1;
  object.bitsPerPixel = 8;
  object.paletteDepth = 1;  // eight-bit palette bytes
  object.paletteCount = 1;
  object.cachedFrame = -1;
  if (!AllocFrameTable(&object, 2)) return {};
  for (i32 i = 0; i < 2; ++i) {
    SpriteFrame& frame = object.frames[i];
    frame.width = PromptWidth;
    frame.height = PromptHeight;
    frame.pixelCount = frame.storedSize = PromptWidth * PromptHeight;
    // The frames use only indices 100 and 101, so none of their pixels equals the key index.
    frame.keyIndex = 0;
    frame.pixels = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(frame.pixelCount)));
    // Each frame is filled with its own index, 100 for the first and 101 for the second, so the
    // palette entry alone decides its colour.
    std::memset(frame.pixels, PromptFirstIndex + i, static_cast<std::size_t>(frame.pixelCount));
  }
  object.palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  std::memset(object.palette, 0, SpritePaletteSize);
  for (i32 i = 0; i < 2; ++i) {
    // Three bytes per entry: index 100 takes bytes 300 to 302 and index 101 takes bytes 303 to
    // 305.
    object.palette[(PromptFirstIndex + i) * 3] = PromptColours[i].r;
    object.palette[(PromptFirstIndex + i) * 3 + 1] = PromptColours[i].g;
    object.palette[(PromptFirstIndex + i) * 3 + 2] = PromptColours[i].b;
  }
  u8* bytes = nullptr;
  u32 size = 0;
  std::vector<u8> out;
  if (EncodeSpriteFile(&object, SpritePackRaw, 1, nullptr, 0, &bytes, &size)) out.assign(bytes, bytes + size);
  MemFree(bytes);
  FreeSprite(&object);
  return out;
}

void UnmountEverything() {
  for (ArchiveSlot& slot : ArchiveSlots) {
    // An open stream marks a slot in use; the others are passed over.
    if (slot.stream != nullptr) UnmountArchive(slot.path);
  }
}

}  // namespace

GameFolder::GameFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ov2-game-XXXXXX").string();
  // mkdtemp replaces the X letters in the string itself, so it needs a writable buffer. On failure
  // path_ stays empty, and the working directory is then left as it is.
  const char* made = mkdtemp(pattern.data());
  path_ = made ? made : "";
  previous_ = std::filesystem::current_path().string();
  if (!path_.empty()) std::filesystem::current_path(path_);
  unsetenv("OV2_INSTALL_PATH");
  UnmountEverything();
  platform::null::Install();
  // Frames come at a display's 60 Hz, as for a player, not one a loop turn.
  platform::null::SetPresentPacingHz(GameFrameRateHz);
  ResetShellState();
  // The tests share one process, so these globals would otherwise keep the values of an earlier
  // test.
  AttractMode = 0;
  GameEnded = 0;
  PlayDelayMs = 0;
  BallsLeft = 0;
}

GameFolder::~GameFolder() {
  platform::StopPlatform();
  UnmountEverything();
  // The folder is left before it is deleted, and the archives in it were closed above.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  // The form with an error code does not throw when something cannot be removed, which matters in
  // a destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

bool GameFolder::WriteArchive(const std::string& folder, const std::vector<std::string>& leaveOut) const {
  // The pictures are static because encoding them is slow work that gives the same bytes every
  // time; later calls reuse them.
  static const std::vector<u8> startup = SolidJpeg(StartupColour);
  static const std::vector<u8> title = SolidJpeg(TitleColour);
  static const std::vector<u8> playfield = SolidJpeg(PlayfieldColour);
  static const std::vector<u8> other = SolidJpeg({128, 128, 128});
  static const std::vector<u8> prompt = PromptSprite();
  // A palette of grey ramps with the three picture colours among the game's entries.
  static std::vector<u8> palette = [] {
    std::vector<u8> p(768);
    for (u32 i = 0; i < 256; ++i) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = static_cast<u8>(i);
    const PictureColour named[] = {StartupColour, TitleColour, PlayfieldColour};
    for (u32 k = 0; k < 3; ++k) {
      // Entries 20 to 22 give up their grey for the picture colours. For example, bytes 60 to 62
      // become 200, 40, 40.
      p[(20 + k) * 3] = named[k].r;
      p[(20 + k) * 3 + 1] = named[k].g;
      p[(20 + k) * 3 + 2] = named[k].b;
    }
    return p;
  }();
  if (startup.empty() || title.empty() || playfield.empty() || prompt.empty()) return false;
  // The entries only point at the bytes, so the vectors behind them have to live until
  // WriteArchiveFile has returned.
  std::vector<ArchiveSource> entries = {
      {StartupPictureName, startup.data(), static_cast<u32>(startup.size())},
      {TitlePictureName, title.data(), static_cast<u32>(title.size())},
      {PlayfieldPictureName, playfield.data(), static_cast<u32>(playfield.size())},
      {MissionCompletePictureName, other.data(), static_cast<u32>(other.size())},
      {GameOverPictureName, other.data(), static_cast<u32>(other.size())},
      {YouWonPictureName, other.data(), static_cast<u32>(other.size())},
      {GamePaletteName, palette.data(), static_cast<u32>(palette.size())},
      {TitlePromptSpriteName, prompt.data(), static_cast<u32>(prompt.size())},
  };
  for (const NamedFile& f : MinimalTableFiles()) {
    if (f.bytes.empty()) return false;
    entries.push_back({f.name.c_str(), f.bytes.data(), static_cast<u32>(f.bytes.size())});
  }
  // Names are compared exactly, including case; a name that matches no entry has no effect.
  std::erase_if(entries, [&](const ArchiveSource& e) {
    return std::find(leaveOut.begin(), leaveOut.end(), std::string(e.name)) != leaveOut.end();
  });
  const std::string where = (folder.empty() ? path_ : folder) + "/" + DataArchiveName;
  return WriteArchiveFile(where.c_str(), entries.data(), static_cast<u32>(entries.size())) != 0;
}

namespace {
// The run being recorded, or null outside RunLoopUntil. The hook gets only the message, so it
// finds its target here.
LoopRun* WatchedRun;
void WatchMessage(const platform::Message* message) {
  if (WatchedRun == nullptr || message->window != MainWindow) return;
  WatchedRun->messages.push_back(message->message);
  // The command id is in the low word of wParam, so the upper half is cut off before it is stored.
  if (message->message == platform::WM_COMMAND) WatchedRun->commands.push_back(platform::LowWord(message->wParam));
}
}  // namespace

LoopRun RunLoopUntil(f64 untilMs) {
  LoopRun run{};
  WatchedRun = &run;
  MessageLoopWatch = WatchMessage;
  // The time is checked before each turn, so a time already reached runs no turn at all, and the
  // last turn may end somewhat past it.
  while (platform::null::TimeMs() < untilMs) {
    // If this count rises during the turn, the loop waited with nothing left to wake it. The clock
    // would then never reach untilMs, so the run ends early without quit.
    const u32 stalls = platform::null::StalledWaitCount();
    if (RunMessageLoopTurn(&run.exitCode)) {
      run.quit = 1;
      break;
    }
    if (platform::null::StalledWaitCount() != stalls) break;  // nothing can ever arrive
  }
  // The hook and the pointer are cleared because run is a local, and a later message must not be
  // written to it.
  MessageLoopWatch = nullptr;
  WatchedRun = nullptr;
  return run;
}

PictureColour FramePixel(i32 x, i32 y) {
  u32 width = 0;
  u32 height = 0;
  const u32* frame = platform::null::LastFrame(&width, &height);
  // No frame yet, or a point outside it, gives black. Negative values are rejected before the
  // casts, which would turn them into large unsigned numbers.
  if (frame == nullptr || x < 0 || y < 0 || static_cast<u32>(x) >= width || static_cast<u32>(y) >= height) {
    return {0, 0, 0};
  }
  // Rows follow each other without gaps: the middle of a 1024-wide frame is 384 * 1024 + 512 =
  // 393728.
  const u32 p = frame[static_cast<std::size_t>(y) * width + static_cast<u32>(x)];
  return {static_cast<u8>(p >> 16), static_cast<u8>(p >> 8), static_cast<u8>(p)};
}

bool IsNear(PictureColour a, PictureColour b, i32 tolerance) {
  // Each channel is compared on its own. Cutting eight bits down to five loses up to 7, which the
  // default tolerance of 12 covers.
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

i32 StartGame(const char* commandLine) { return RunStartup(commandLine); }

bool FileExists(const std::string& path) {
  struct stat info;
  // True for anything that stat can find, including a folder.
  return stat(path.c_str(), &info) == 0;
}

// A file that cannot be opened and an empty file both give an empty vector; a caller that has to
// tell them apart needs FileExists.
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
