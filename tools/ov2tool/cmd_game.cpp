// ov2tool game run GAMEDIR --events FILE --until MS [--repeat MS] [--png OUT] [--mode W H BPP]
//   [--save FILE | --live-save FILE] [--slow-save MS] [--keep-save OUT]:
// runs the game's own start-up and message loop on the null back end over the data in
// GAMEDIR, with input from a script on the manual clock, until the clock reaches MS. Prints
// "started" once the start-up is done, "command ID LPARAM" for every command that reaches
// the game window, a "state" line, and as its last line the screen flags as name=value
// pairs; writes the last frame as PNG and, with --keep-save, the run's save-data file as it
// was left.
//
// The run saves into a scratch copy of --save FILE (or of defaults); with --live-save FILE it
// reads and writes FILE itself, as the game does its own file (a program killed mid-run
// leaves that file as the game left it). With --repeat MS the script is played again every
// MS milliseconds (each line's time offset by the repetition) until the run ends; every line
// of the script must come before MS. With --slow-save MS every save waits MS milliseconds of
// real time once its file is open and after each part it writes, as on a slow disk, so that
// a run killed at a random moment is often killed inside a save.
//
// Script lines (times in milliseconds on the game's clock, positions in the mode's pixels):
//   MS key NAME      the key goes down at MS and up 20 ms later, unless a keyup follows
//   MS keyup NAME
//   MS click X Y     the mouse moves there, the left button goes down and 20 ms later up
//   MS move X Y
//   MS text WORD     the characters of WORD are typed (a text input, as dialogs read it)
//   MS command ID [LPARAM]  the game window is sent the command (from the outer loop)
//   MS score N       the game's score becomes N (to reach the high-score entry)
// NAME is a virtual key without its VK_ prefix: RETURN, ESCAPE, UP, DOWN, LEFT, RIGHT, SPACE, BACK,
// HOME, END, DELETE,
// TAB, PAUSE, F1..F12, a letter or a digit. Empty lines and lines from "#" on are ignored.
// A line never comes before the command above it has been carried out: when the game takes
// longer over a command than the script allows (a game starting, a dialog), the lines after
// it come that much later. A command also waits while the level loader is busy, since the
// game would drop it. A dialog still open when the next command is due gives up.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PngOut.h"
#include "ToolCommand.h"
#include "core/Memory.h"
#include "platform/Keyboard.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"
#include "shell/FrameStep.h"
#include "shell/GameCommands.h"
#include "shell/LevelLoadThread.h"
#include "shell/MainWindow.h"
#include "table/GameFlow.h"
#include "table/GameState.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"
#include "ui/SaveData.h"

namespace {

constexpr const char* kUsage =
    "ov2tool game run GAMEDIR --events FILE --until MS [--repeat MS] [--png OUT] [--mode W H BPP] [--save FILE | "
    "--live-save FILE] [--slow-save MS] [--keep-save OUT]   run the game "
    "on the null back end over GAMEDIR with scripted input (lines \"MS key NAME\", \"MS keyup NAME\", \"MS click X "
    "Y\", \"MS move X Y\", \"MS text WORD\", \"MS command ID [LPARAM]\", \"MS score N\"), played again every "
    "--repeat MS, until the clock reaches MS; prints \"started\", each command, the final state and screen flags, "
    "writes the last frame as PNG and with --keep-save OUT the save-data file; --live-save FILE saves into FILE itself; "
    "--slow-save MS stretches every save by MS ms (real time) at each step";

constexpr f64 ReleaseAfterMs = 20.0;
constexpr f64 LongestRunMs = 3600.0 * 1000.0;

struct NamedKey {
  const char* name;
  u32 virtualKey;
};
constexpr NamedKey NamedKeys[] = {
    {"RETURN", platform::VK_RETURN}, {"ESCAPE", platform::VK_ESCAPE}, {"UP", platform::VK_UP},
    {"DOWN", platform::VK_DOWN},     {"LEFT", platform::VK_LEFT},     {"RIGHT", platform::VK_RIGHT},
    {"SPACE", platform::VK_SPACE},   {"TAB", platform::VK_TAB},       {"PAUSE", platform::VK_PAUSE},
    {"BACK", platform::VK_BACK},     {"HOME", platform::VK_HOME},     {"END", platform::VK_END},
    {"DELETE", platform::VK_DELETE},
};

// The virtual key of a name, 0 when there is none.
u32 VirtualKeyOfName(const std::string& name) {
  for (const NamedKey& k : NamedKeys) {
    if (name == k.name) return k.virtualKey;
  }
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
    return static_cast<u32>(name[0]);
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    const int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12 && std::to_string(n) == name.substr(1)) return platform::VK_F1 + static_cast<u32>(n - 1);
  }
  return 0;
}

// The key position that gives a virtual key, 0 when none does.
u32 ScanCodeOfVirtualKey(u32 virtualKey) {
  for (u32 scan = 1; scan < platform::KeyStateSize; ++scan) {
    if (platform::VirtualKeyFromScanCode(scan) == virtualKey) return scan;
  }
  return 0;
}

bool ParseWhole(const std::string& text, long min, long max, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

struct ScriptLine {
  f64 atMs;
  std::string kind;
  u32 scanCode;  // key and keyup
  i32 x;         // click and move; command: the id and lParam; score: the score
  i32 y;
  std::string text;  // text
};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

// Reads the script; 0 (with a message) at the first line that is not understood.
int ReadScript(const char* path, std::vector<ScriptLine>* out) {
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return ToolFail("game run: cannot read the events file '%s'", path);
  char buffer[512];
  int number = 0;
  int ok = 1;
  while (ok && std::fgets(buffer, sizeof buffer, f) != nullptr) {
    ++number;
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    ScriptLine s{};
    long ms = 0;
    long x = 0;
    long y = 0;
    if (w.size() < 2 || !ParseWhole(w[0], 0, static_cast<long>(LongestRunMs), &ms)) {
      ok = 0;
    } else if ((w[1] == "key" || w[1] == "keyup") && w.size() == 3) {
      const u32 vk = VirtualKeyOfName(w[2]);
      s.scanCode = vk != 0 ? ScanCodeOfVirtualKey(vk) : 0;
      ok = s.scanCode != 0;
    } else if ((w[1] == "click" || w[1] == "move") && w.size() == 4) {
      ok = ParseWhole(w[2], 0, 4095, &x) && ParseWhole(w[3], 0, 4095, &y);
    } else if (w[1] == "text" && w.size() == 3) {
      s.text = w[2];
      for (char c : s.text) ok = ok && c > 0x20 && c < 0x7F;
    } else if (w[1] == "command" && (w.size() == 3 || w.size() == 4)) {
      ok = ParseWhole(w[2], 0, 0xFFFF, &x) && (w.size() == 3 || ParseWhole(w[3], -1000000, 1000000, &y));
    } else if (w[1] == "score" && w.size() == 3) {
      ok = ParseWhole(w[2], 0, 2000000000, &x);
    } else {
      ok = 0;
    }
    if (!ok) {
      std::fclose(f);
      return ToolFail("game run: %s:%d: not understood: %s", path, number, line.c_str());
    }
    s.atMs = static_cast<f64>(ms);
    s.kind = w[1];
    s.x = static_cast<i32>(x);
    s.y = static_cast<i32>(y);
    out->push_back(s);
  }
  std::fclose(f);
  return 1;
}

bool IsToolAction(const ScriptLine& s) { return s.kind == "command" || s.kind == "score"; }

// Hands the machine the input lines from line `from` up to the next command or score line,
// every time offset by offsetMs.
int ScheduleInput(const std::vector<ScriptLine>& script, std::size_t from, f64 offsetMs) {
  using platform::null::ScriptedEvent;
  std::vector<ScriptedEvent> events;
  for (std::size_t i = from; i < script.size() && !IsToolAction(script[i]); ++i) {
    ScriptLine s = script[i];
    s.atMs += offsetMs;
    if (s.kind == "key") {
      events.push_back({s.atMs, platform::null::ScriptKeyDown, static_cast<i32>(s.scanCode), 0});
      // Released by itself unless the script releases it before pressing it again.
      bool releasedLater = false;
      for (std::size_t j = i + 1; j < script.size(); ++j) {
        if (script[j].scanCode != s.scanCode) continue;
        releasedLater = script[j].kind == "keyup";
        break;
      }
      if (!releasedLater) events.push_back({s.atMs + ReleaseAfterMs, platform::null::ScriptKeyUp, static_cast<i32>(s.scanCode), 0});
    } else if (s.kind == "keyup") {
      events.push_back({s.atMs, platform::null::ScriptKeyUp, static_cast<i32>(s.scanCode), 0});
    } else if (s.kind == "text") {
      for (char c : s.text) events.push_back({s.atMs, platform::null::ScriptChar, static_cast<u8>(c), 0});
    } else {
      events.push_back({s.atMs, platform::null::ScriptMouseMove, s.x, s.y});
      if (s.kind == "click") {
        events.push_back({s.atMs, platform::null::ScriptMouseDown, 0, 0});
        events.push_back({s.atMs + ReleaseAfterMs, platform::null::ScriptMouseUp, 0, 0});
      }
    }
  }
  // The machine delivers them in order of time; equal times keep the script's order.
  std::stable_sort(events.begin(), events.end(), [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.atMs < b.atMs; });
  for (const ScriptedEvent& e : events) {
    if (!platform::null::ScriptEvent(e)) return ToolFail("game run: the events file holds too many events");
  }
  return 1;
}

// Where the script stands: the repetition being played (a period of 0 plays it once), the
// next line, how late the script runs behind its own times (the game took longer over a
// command than the script allowed), and whether the next repetition's first input lines
// are already with the machine.
struct ScriptPlayback {
  f64 endMs;  // the end of the run
  f64 periodMs;
  u32 repetition;
  std::size_t next;
  f64 lateMs;
  bool nextStartScheduled;
};

f64 RepetitionStartMs(const ScriptPlayback& play, u32 repetition) { return play.periodMs * repetition + play.lateMs; }

// When the script's next command or score is due (or the next repetition begins), -1 when
// the script has nothing more to do.
f64 NextToolActionMs(const std::vector<ScriptLine>& script, const ScriptPlayback& play) {
  for (std::size_t i = play.next; i < script.size(); ++i) {
    if (IsToolAction(script[i])) return script[i].atMs + RepetitionStartMs(play, play.repetition);
  }
  return play.periodMs > 0.0 ? RepetitionStartMs(play, play.repetition + 1) : -1.0;
}

// The game's waits wake for the script's next command (a dialog still open then gives up),
// or for the end of the run.
void LimitClockToNextAction(const std::vector<ScriptLine>& script, const ScriptPlayback& play) {
  const f64 next = NextToolActionMs(script, play);
  const f64 limit = next >= 0.0 && next < play.endMs ? next : play.endMs;
  platform::null::SetClockLimitMs(std::max(limit, 1.0));  // 0 would mean no limit
}

// Carries out the script's commands and scores whose time has come; a line never comes
// before the one above it has been carried out, so the input after a command (the keys for
// the dialog it opens) is handed to the machine just before the command, shifted by how late
// the command is. A command waits while the level loader is busy (the game would drop it).
// 0 when the machine's script is full.
int RunToolActions(const std::vector<ScriptLine>& script, ScriptPlayback* play) {
  while (true) {
    const f64 now = platform::null::TimeMs();
    if (play->next == script.size()) {
      if (play->periodMs <= 0.0) return 1;
      if (!play->nextStartScheduled) {
        const f64 start = RepetitionStartMs(*play, play->repetition + 1);
        if (now > start) play->lateMs += now - start;
        if (!ScheduleInput(script, 0, RepetitionStartMs(*play, play->repetition + 1))) return 0;
        play->nextStartScheduled = true;
      }
      if (RepetitionStartMs(*play, play->repetition + 1) > now) return 1;
      ++play->repetition;
      play->next = 0;
      play->nextStartScheduled = false;
    }
    const ScriptLine& s = script[play->next];
    if (!IsToolAction(s)) {
      ++play->next;
      continue;
    }
    const f64 due = s.atMs + RepetitionStartMs(*play, play->repetition);
    if (due > now || IsLevelLoadBusy()) return 1;
    play->lateMs += now - due;
    ++play->next;
    if (!ScheduleInput(script, play->next, RepetitionStartMs(*play, play->repetition))) return 0;
    LimitClockToNextAction(script, *play);
    if (s.kind == "score") {
      Score = static_cast<u32>(s.x);
    } else {
      platform::SendMessage(MainWindow, platform::WM_COMMAND, static_cast<platform::WParam>(s.x), s.y);
    }
  }
}

void PrintCommand(platform::WParam wParam, platform::LParam lParam) {
  std::printf("command %u %ld\n", platform::LowWord(wParam), static_cast<long>(lParam));
}

// --slow-save: each step of a save's write waits this long in real time.
long SlowSaveMs = 0;
void StretchSaveWrite(u64) { std::this_thread::sleep_for(std::chrono::milliseconds(SlowSaveMs)); }

// The game flow's starts and ends during the run.
u32 FlowCounts[FlowEventKinds];
void CountFlowEvent(GameFlowEvent event, i32) {
  if (event < FlowEventKinds) FlowCounts[event] += 1;
}

void PrintState() {
  std::printf("state Skill=%d MissionsReached=%d AttractMode=%u GameEnded=%u Level=%d Stage=%d NewGame=%u "
              "ContinueGame=%u StartAtStage=%u EndGame=%u\n",
              GameSettings[SettingSkill], GameSettings[SettingMissionsReached], AttractMode, GameEnded, Level, Stage,
              FlowCounts[FlowNewGame], FlowCounts[FlowContinueGame], FlowCounts[FlowStartAtStage],
              FlowCounts[FlowEndGame]);
}

void PrintScreenFlags() {
  std::printf("SplashShown=%u TitleShown=%u MainMenuShown=%u PauseMenuShown=%u MenuResumeDelay=%d HelpScreenShown=%u "
              "SelectGameShown=%u ModalDialogDepth=%u AppActive=%u StartupPending=%u InMenuLoop=%u KeyCaptureActive=%u "
              "RestartRequested=%u GameOverPending=%u PaletteDirty=%u PaletteRefreshPending=%u DummyDialogPending=%u "
              "MenuIdleTicks=%d\n",
              SplashShown, TitleShown, MainMenuShown, PauseMenuShown, MenuResumeDelay, HelpScreenShown, SelectGameShown,
              ModalDialogDepth, AppActive, StartupPending, InMenuLoop, KeyCaptureActive, RestartRequested,
              GameOverPending, PaletteDirty, PaletteRefreshPending, DummyDialogPending, MenuIdleTicks);
}

int WriteLastFrame(const char* path) {
  u32 width = 0;
  u32 height = 0;
  const u32* frame = platform::null::LastFrame(&width, &height);
  if (frame == nullptr) return ToolFail("game run: no frame was presented");
  if (!WriteXrgbPng(path, frame, width, height)) return ToolFail("game run: cannot write '%s'", path);
  return 0;
}

// The resolution index and colour depth of a display mode, as the options store them.
bool ModeSettings(const char* w, const char* h, const char* bpp, i32* resolution, i32* depth) {
  long width = 0;
  long height = 0;
  long bits = 0;
  if (!ParseWhole(w, 0, 4096, &width) || !ParseWhole(h, 0, 4096, &height) || !ParseWhole(bpp, 0, 64, &bits)) return false;
  const long sizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  *resolution = -1;
  for (i32 r = 0; r < 3; ++r) {
    if (sizes[r][0] == width && sizes[r][1] == height) *resolution = r;
  }
  *depth = bits == 8 ? 0 : bits == 15 ? 1 : bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : -1;
  return *resolution >= 0 && *depth >= 0;
}

// The run's save-data file: a scratch copy of the given one, or defaults (so the player's own
// file is never written), or a live file the run uses itself; with the display mode asked for.
class ScratchSave {
 public:
  // With live, the run saves into that file itself instead of a scratch copy.
  explicit ScratchSave(const char* live) {
    if (live != nullptr) {
      live_ = live;
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "ov2-game-save-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) {
      close(fd);
      path_ = pattern;
    }
  }
  ~ScratchSave() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  ScratchSave(const ScratchSave&) = delete;
  ScratchSave& operator=(const ScratchSave&) = delete;
  bool Prepare(const char* from, bool setMode, i32 resolution, i32 depth) {
    if (!live_.empty()) {
      if (!SetSaveDataPath(live_.c_str())) return false;
      return !setMode || SetMode(resolution, depth);
    }
    if (path_.empty()) return false;
    if (from != nullptr) {
      std::error_code error;
      std::filesystem::copy_file(from, path_, std::filesystem::copy_options::overwrite_existing, error);
      if (error) return false;
    } else {
      std::remove(path_.c_str());
    }
    if (!SetSaveDataPath(path_.c_str())) return false;
    return !setMode || SetMode(resolution, depth);
  }

 private:
  static bool SetMode(i32 resolution, i32 depth) {
    LoadSaveData();
    CurrentCheckpoint = StoredCheckpoint;
    GameSettings[SettingResolution] = resolution;
    GameSettings[SettingColourDepth] = depth;
    return SaveSaveData() != 0;
  }
  std::string path_;
  std::string live_;
};

int RunGame(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "run") != 0) return ToolFail("usage: %s", kUsage);
  const char* gameDir = argv[2];
  const char* eventsPath = nullptr;
  const char* pngPath = nullptr;
  const char* savePath = nullptr;
  const char* liveSavePath = nullptr;
  const char* keepSavePath = nullptr;
  long untilMs = -1;
  long repeatMs = 0;
  bool setMode = false;
  i32 resolution = 0;
  i32 depth = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--events" && i + 1 < argc) {
      eventsPath = argv[++i];
    } else if (a == "--until" && i + 1 < argc) {
      if (!ParseWhole(argv[++i], 0, static_cast<long>(LongestRunMs), &untilMs)) return ToolFail("game run: bad --until");
    } else if (a == "--repeat" && i + 1 < argc) {
      if (!ParseWhole(argv[++i], 1, static_cast<long>(LongestRunMs), &repeatMs)) return ToolFail("game run: bad --repeat");
    } else if (a == "--slow-save" && i + 1 < argc) {
      if (!ParseWhole(argv[++i], 0, 10000, &SlowSaveMs)) return ToolFail("game run: bad --slow-save");
    } else if (a == "--live-save" && i + 1 < argc) {
      liveSavePath = argv[++i];
    } else if (a == "--png" && i + 1 < argc) {
      pngPath = argv[++i];
    } else if (a == "--save" && i + 1 < argc) {
      savePath = argv[++i];
    } else if (a == "--keep-save" && i + 1 < argc) {
      keepSavePath = argv[++i];
    } else if (a == "--mode" && i + 3 < argc) {
      if (!ModeSettings(argv[i + 1], argv[i + 2], argv[i + 3], &resolution, &depth)) {
        return ToolFail("game run: --mode takes 640 480, 800 600 or 1024 768 and 8, 15, 16, 24 or 32 bits");
      }
      setMode = true;
      i += 3;
    } else {
      return ToolFail("usage: %s", kUsage);
    }
  }
  if (eventsPath == nullptr || untilMs < 0) return ToolFail("usage: %s", kUsage);
  if (savePath != nullptr && liveSavePath != nullptr) return ToolFail("game run: --save and --live-save exclude each other");

  std::vector<ScriptLine> script;
  if (!ReadScript(eventsPath, &script)) return 1;
  for (const ScriptLine& s : script) {
    // A repetition must be over before the next begins, or their input would interleave.
    if (repeatMs > 0 && s.atMs >= static_cast<f64>(repeatMs)) return ToolFail("game run: every line must come before --repeat");
  }
  // Paths given relative to where the tool was started stay valid after the move to GAMEDIR.
  std::error_code error;
  const std::string pngAbsolute = pngPath ? std::filesystem::absolute(pngPath, error).string() : std::string();
  const std::string saveAbsolute = savePath ? std::filesystem::absolute(savePath, error).string() : std::string();
  const std::string keepAbsolute = keepSavePath ? std::filesystem::absolute(keepSavePath, error).string() : std::string();
  const std::string liveAbsolute = liveSavePath ? std::filesystem::absolute(liveSavePath, error).string() : std::string();
  if (!platform::SetWorkingDirectory(gameDir)) return ToolFail("game run: cannot enter '%s'", gameDir);

  platform::null::Install();
  ResetShellState();
  ScratchSave save(liveSavePath ? liveAbsolute.c_str() : nullptr);
  if (!save.Prepare(savePath ? saveAbsolute.c_str() : nullptr, setMode, resolution, depth)) {
    return ToolFail("game run: cannot prepare the save-data file");
  }
  ScriptPlayback play = {static_cast<f64>(untilMs), static_cast<f64>(repeatMs), 0, 0, 0.0, false};
  if (!ScheduleInput(script, 0, 0.0)) return 1;
  // A dialog the script leaves open gives up at the end of the run (after the start-up, at the
  // script's next command).
  platform::null::SetClockLimitMs(static_cast<f64>(untilMs));
  GameCommandWatch = PrintCommand;
  GameFlowWatch = CountFlowEvent;
  SaveWriteWatch = SlowSaveMs > 0 ? StretchSaveWrite : nullptr;

  const i32 startup = RunStartup("");
  if (startup >= 0) return ToolFail("game run: the game did not start (exit code %d)", startup);
  std::printf("started\n");
  std::fflush(stdout);
  i32 exitCode = 0;
  bool quit = false;
  while (platform::null::TimeMs() < static_cast<f64>(untilMs)) {
    if (!RunToolActions(script, &play)) return 1;
    LimitClockToNextAction(script, play);
    const u32 stalls = platform::null::StalledWaitCount();
    if (RunMessageLoopTurn(&exitCode)) {
      quit = true;
      break;
    }
    if (platform::null::StalledWaitCount() != stalls) {
      // Nothing can arrive but the script's next command: the clock moves on to it.
      const f64 next = NextToolActionMs(script, play);
      if (next < 0.0 || next >= static_cast<f64>(untilMs)) break;
      if (next > platform::null::TimeMs()) platform::null::SetTimeMs(next);
    }
  }
  GameCommandWatch = nullptr;
  GameFlowWatch = nullptr;
  PrintState();
  PrintScreenFlags();
  const int pngStatus = pngPath ? WriteLastFrame(pngAbsolute.c_str()) : 0;
  if (quit) RunShutdown(exitCode);
  else platform::StopPlatform();
  SaveWriteWatch = nullptr;
  int keepStatus = 0;
  if (keepSavePath) {
    std::filesystem::copy_file(GetSaveDataPath(), keepAbsolute, std::filesystem::copy_options::overwrite_existing, error);
    if (error) keepStatus = ToolFail("game run: cannot write '%s'", keepAbsolute.c_str());
  }
  std::fflush(stdout);
  return pngStatus ? pngStatus : keepStatus;
}

ToolCommand kCmdGame("game", kUsage, RunGame);

}  // namespace
