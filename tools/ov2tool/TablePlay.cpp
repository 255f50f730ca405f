// ov2tool table play ARCHIVE --minutes M --seed S (--attract | --autoplay) [--level-seconds N]:
// the game's own start-up and message loop on the null back end with the manual clock, over
// the data archive, for M minutes of game time. --attract leaves the menu idle so that the
// computer's demonstration games run one after another; --autoplay starts mission 1 and lets
// the computer player work the flippers of a real game, starting a new one after each game
// over (without the high-score entry, which waits for a name). --level-seconds ends every
// level's script after N seconds of play (the levels of the data set end only when their
// enemies are destroyed).
//
// The last line is "games=... launches=... drains=... saves=... flips=... longest_still_ms=...
// nan=... levels=... stages=... loader_runs=... frames_while_loading=..."; the exit status is 0
// only when no ball sat still for more than 5 s outside the flipper cradles, no ball position
// or speed was ever not a number, no frame ran while the level loader owned the table, every
// demonstration game that ended was followed by another, and (with --level-seconds and
// --autoplay) the stage changed at least once.
#include "TablePlay.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ToolCommand.h"
#include "core/Random.h"
#include "enemies/LevelScript.h"
#include "platform/Keyboard.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"
#include "shell/FrameClock.h"
#include "shell/FrameStep.h"
#include "shell/GameCommands.h"
#include "shell/LevelLoadThread.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/UiScreenFlags.h"
#include "table/Ball.h"
#include "table/BallRules.h"
#include "table/ComPlayer.h"
#include "table/Flipper.h"
#include "table/GameFlow.h"
#include "table/GameState.h"
#include "ui/SaveData.h"

namespace {

constexpr const char* kUsage =
    "ov2tool table play ARCHIVE --minutes M --seed S (--attract | --autoplay) [--level-seconds N]";

constexpr u32 PlayRefreshHz = 60;
constexpr f64 StillLimitMs = 5000.0;
constexpr f32 StillDistance = 0.5f;        // a ball that moved less than this in a frame is still
constexpr f64 RestartGraceMs = 20000.0;    // a game that ends this close to the end need not restart
constexpr f64 TitleKeyAtMs = 500.0;
constexpr f64 PlayFrameGapMs = 100.0;      // play frames further apart than this were interrupted
constexpr f64 AutoplayRestartMs = 1000.0;  // after a game, the menu stays this long before the next

struct PlayStats {
  u32 games;
  u32 launches;
  u32 drains;
  u32 flips;
  f64 longestStillMs;
  f32 stillX;  // where that ball sat
  f32 stillY;
  i32 stillKind;
  u32 stillLevel;
  f64 stillAtMs;
  u32 nan;
  u32 levels;
  u32 stages;
  u32 loaderRuns;
  u32 framesWhileLoading;
  u32 gameEnds;           // lost, won, or the demonstration stopped
  u32 unrestartedEnds;    // ends not followed by another game
  f64 lastEndMs;
  u32 endWaiting;         // a game ended and no new one has started yet
};

struct PlayOptions {
  bool attract;
  bool autoplay;
  u32 levelSeconds;  // 0: levels end only by their scripts
  u32 seed;
};

PlayStats Stats;
PlayOptions Options;

// Per ball: where it was last frame and since when it has not moved.
struct BallWatch {
  u32 wasLaunching;
  f32 x;
  f32 y;
  f64 stillSinceMs;
  u32 tracking;
};
BallWatch Watched[BallCount];
u32 HeldBefore[2];
u32 LevelSeen;
f64 LevelPlayMs;
u32 LevelEndForced;
f64 MenuSinceMs = -1.0;
f64 LastPlayFrameMs = -1.0e12;

void NoteGameEnd() {
  Stats.gameEnds += 1;
  Stats.endWaiting = 1;
  Stats.lastEndMs = platform::null::TimeMs();
}

void WatchFlow(GameFlowEvent event, i32) {
  switch (event) {
    case FlowNewGame:
      Stats.games += 1;
      Stats.endWaiting = 0;
      break;
    case FlowBallDrained: Stats.drains += 1; break;
    case FlowNextLevel: Stats.levels += 1; break;
    case FlowStageChange: Stats.stages += 1; break;
    case FlowLoaderStarted: Stats.loaderRuns += 1; break;
    case FlowGameLost:
    case FlowGameWon:
    case FlowFirstLevelMissing: NoteGameEnd(); break;
    case FlowEnterIdleState:
      // The demonstration game stopped at its level or stage limit.
      if (AttractMode && !Stats.endWaiting) NoteGameEnd();
      break;
    default: break;
  }
}

bool InCradle(const BodyState& ball) {
  if (ball.carryFlipper >= 0) return true;
  for (const Flipper& f : Flippers) {
    const FlipperCradle& c = f.CradleBox;
    if (ball.x >= c.x0 && ball.x <= c.x1 && ball.y >= c.y0 && ball.y <= c.y1) return true;
  }
  return false;
}

void WatchBalls() {
  const f64 now = GameClock.ClockNowMs;
  // Time spent in menus or loading between two play frames is no time on the table.
  const bool consecutive = now - LastPlayFrameMs <= PlayFrameGapMs;
  LastPlayFrameMs = now;
  const bool moving = consecutive && PlayDelayMs == 0 && GameEnded == 0 && !IsLevelLoadBusy();
  for (i32 b = 0; b < BallCount; ++b) {
    const BodyState& ball = Balls[b];
    BallWatch& w = Watched[b];
    if (!ball.active) {
      w.tracking = 0;
      w.wasLaunching = 0;
      continue;
    }
    if (!std::isfinite(ball.x) || !std::isfinite(ball.y) || !std::isfinite(ball.vx) || !std::isfinite(ball.vy)) {
      Stats.nan += 1;
    }
    const u32 launching = ball.launchLane ? 1u : 0u;
    if (launching && !w.wasLaunching) Stats.launches += 1;
    w.wasLaunching = launching;
    if (!moving || InCradle(ball) || !w.tracking || std::fabs(ball.x - w.x) + std::fabs(ball.y - w.y) >= StillDistance) {
      w.tracking = 1;
      w.x = ball.x;
      w.y = ball.y;
      w.stillSinceMs = now;
      continue;
    }
    const f64 still = now - w.stillSinceMs;
    if (still > Stats.longestStillMs) {
      Stats.longestStillMs = still;
      Stats.stillX = ball.x;
      Stats.stillY = ball.y;
      Stats.stillKind = ball.kind;
      Stats.stillLevel = Level;
      Stats.stillAtMs = now;
    }
  }
}

// Ends the running level's script once it has been played for the given seconds.
void ForceLevelEnd() {
  if (Level != LevelSeen) {
    LevelSeen = Level;
    LevelPlayMs = 0.0;
    LevelEndForced = 0;
  }
  if (PlayDelayMs != 0 || GameEnded) return;
  LevelPlayMs += GameClock.FrameDeltaMs;
  if (LevelEndForced || LevelPlayMs < Options.levelSeconds * 1000.0) return;
  LevelEndForced = 1;
  CurrentLevel.run.loopEnded = 1;
  CurrentLevel.run.scriptEnded = 1;
}

void WatchPlayFrame(PlayFramePoint point) {
  if (point == PlayFramePresenting) {
    if (IsLevelLoadBusy()) Stats.framesWhileLoading += 1;
    return;
  }
  if (IsLevelLoadBusy()) Stats.framesWhileLoading += 1;
  if (Options.autoplay && !AttractMode) ComFlipperTick(0);
  const u32 held[2] = {LeftFlipperHeld, RightFlipperHeld};
  for (u32 side = 0; side < 2; ++side) {
    if (held[side] && !HeldBefore[side]) Stats.flips += 1;
    HeldBefore[side] = held[side];
  }
  if (Options.levelSeconds) ForceLevelEnd();
  WatchBalls();
}

// In autoplay the next game starts a second after the main menu is back. Nobody is there
// to type a name: the high-score entry after a game over is skipped.
void RestartAutoplay() {
  if (Options.autoplay && GameOverPending) GameOverPending = 0;
  if (!Options.autoplay || !MainMenuShown || GameOverPending || IsLevelLoadBusy() || SplashShown || TitleShown) {
    MenuSinceMs = -1.0;
    return;
  }
  const f64 now = platform::null::TimeMs();
  if (MenuSinceMs < 0.0) MenuSinceMs = now;
  if (now - MenuSinceMs < AutoplayRestartMs) return;
  MenuSinceMs = -1.0;
  platform::PostMessage(MainWindow, platform::WM_COMMAND, CommandNewGameAtMission, 0);
}

bool ParseCount(const char* text, unsigned long max, unsigned long* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || text[0] == '-' || v > max) return false;
  *out = v;
  return true;
}

// A scratch run folder: the archive under the game's name and the save file, both removed
// at the end.
class RunFolder {
 public:
  explicit RunFolder(const std::string& archive) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ov2-table-play-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    std::error_code error;
    std::filesystem::create_symlink(std::filesystem::absolute(archive, error), std::filesystem::path(path_) / DataArchiveName,
                                    error);
    ok_ = !error;
  }
  ~RunFolder() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace

int RunTablePlay(int argc, char** argv) {
  if (argc < 3) return ToolFail("usage: %s", kUsage);
  const char* archive = argv[2];
  unsigned long minutes = 0;
  unsigned long seed = 0;
  unsigned long levelSeconds = 0;
  bool haveMinutes = false;
  bool haveSeed = false;
  Options = PlayOptions{};
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--minutes" && i + 1 < argc) {
      if (!ParseCount(argv[++i], 24 * 60, &minutes) || minutes == 0) return ToolFail("table play: bad --minutes");
      haveMinutes = true;
    } else if (a == "--seed" && i + 1 < argc) {
      if (!ParseCount(argv[++i], 0xFFFFFFFFul, &seed)) return ToolFail("table play: bad --seed");
      haveSeed = true;
    } else if (a == "--level-seconds" && i + 1 < argc) {
      if (!ParseCount(argv[++i], 24 * 3600, &levelSeconds) || levelSeconds == 0) {
        return ToolFail("table play: bad --level-seconds");
      }
    } else if (a == "--attract") {
      Options.attract = true;
    } else if (a == "--autoplay") {
      Options.autoplay = true;
    } else {
      return ToolFail("usage: %s", kUsage);
    }
  }
  if (!haveMinutes || !haveSeed || Options.attract == Options.autoplay) return ToolFail("usage: %s", kUsage);
  Options.levelSeconds = static_cast<u32>(levelSeconds);
  Options.seed = static_cast<u32>(seed);
  if (!std::filesystem::is_regular_file(archive)) return ToolFail("table play: no archive '%s'", archive);

  RunFolder folder(archive);
  if (!folder.Ok()) return ToolFail("table play: cannot make a run folder");
  const std::string previous = std::filesystem::current_path().string();
  if (!platform::SetWorkingDirectory(folder.Path().c_str())) return ToolFail("table play: cannot enter the run folder");
  const std::string savePath = folder.Path() + "/QMPB_OV2.DAT";

  platform::null::Install();
  // Frames come at a display's rate, as they would on the screen.
  platform::null::SetPresentPacingHz(PlayRefreshHz);
  ResetShellState();
  SetSaveDataPath(savePath.c_str());
  Stats = PlayStats{};
  std::memset(Watched, 0, sizeof Watched);
  HeldBefore[0] = HeldBefore[1] = 0;
  LevelSeen = 0;
  MenuSinceMs = -1.0;
  LastPlayFrameMs = -1.0e12;
  BallSaverKicks = 0;
  // Any key dismisses the title; then the menu idles into the demonstration, or autoplay
  // starts its game.
  platform::null::ScriptEvent({TitleKeyAtMs, platform::null::ScriptKeyDown, static_cast<i32>(platform::ScanSpace), 0});
  platform::null::ScriptEvent({TitleKeyAtMs + 20, platform::null::ScriptKeyUp, static_cast<i32>(platform::ScanSpace), 0});

  const i32 startup = RunStartup("");
  // The game's generator, seeded at start-up from the clock, takes the run's seed instead.
  RandomState = Options.seed;
  if (startup >= 0) {
    platform::SetWorkingDirectory(previous.c_str());
    return ToolFail("table play: the game did not start (exit code %d)", startup);
  }
  GameFlowWatch = WatchFlow;
  PlayFrameWatch = WatchPlayFrame;
  const f64 untilMs = static_cast<f64>(minutes) * 60000.0;
  i32 exitCode = 0;
  bool quit = false;
  while (platform::null::TimeMs() < untilMs) {
    const u32 stalls = platform::null::StalledWaitCount();
    if (RunMessageLoopTurn(&exitCode)) {
      quit = true;
      break;
    }
    if (platform::null::StalledWaitCount() != stalls) break;
    RestartAutoplay();
  }
  JoinLevelLoadThread();
  GameFlowWatch = nullptr;
  PlayFrameWatch = nullptr;
  if (quit) {
    RunShutdown(exitCode);
  } else {
    platform::StopPlatform();
  }
  platform::SetWorkingDirectory(previous.c_str());

  // An end too close to the run's end to have been followed by a new game is not counted.
  if (Stats.endWaiting && untilMs - Stats.lastEndMs > RestartGraceMs) Stats.unrestartedEnds += 1;
  std::printf("game_ends=%u unrestarted_ends=%u\n", Stats.gameEnds, Stats.unrestartedEnds);
  std::printf("longest_still x=%.1f y=%.1f kind=%d level=%u until_ms=%.0f\n", Stats.stillX, Stats.stillY, Stats.stillKind,
              Stats.stillLevel, Stats.stillAtMs);
  std::printf("games=%u launches=%u drains=%u saves=%u flips=%u longest_still_ms=%.0f nan=%u levels=%u stages=%u "
              "loader_runs=%u frames_while_loading=%u\n",
              Stats.games, Stats.launches, Stats.drains, BallSaverKicks, Stats.flips, Stats.longestStillMs, Stats.nan,
              Stats.levels, Stats.stages, Stats.loaderRuns, Stats.framesWhileLoading);
  std::fflush(stdout);
  bool pass = Stats.longestStillMs <= StillLimitMs && Stats.nan == 0 && Stats.framesWhileLoading == 0 && Stats.games > 0;
  if (Options.attract && Stats.unrestartedEnds != 0) pass = false;
  if (Options.autoplay && Options.levelSeconds && Stats.stages == 0) pass = false;
  if (quit) pass = false;  // nothing in the run asks the game to leave
  return pass ? 0 : 1;
}
