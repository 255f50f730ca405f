// ov2tool table play ARCHIVE --minutes M --seed S (--attract | --autoplay): the game's own
// start-up and message loop on the null back end with the manual clock, over the data
// archive, for M minutes of game time (fractions allowed).
//
// --attract leaves the menu idle so that the computer's demonstration games run one after
// another. --autoplay plays real games through the select-game screen's start (command 150)
// at every mission in turn, on every skill, with the computer player working the flippers;
// its scratch save file has every mission unlocked. A game ends by itself (game over or the
// last level won), when its mission is complete (the stage changed), or when its share of
// the run is used up: then the tool quits it to the main menu (command 112, which saves and
// reads the file back) and starts the next. A round plays the six missions on skill 0, then
// on skill 1, then on skill 2; each start's share is the time left divided among the starts
// left in the round, a game on skill 0 counting twice; after a round the next one begins. The high-score entry after a game over is skipped (nobody types a name).
//
// Printed before the last lines: one line per level record and skill that was played,
// "level=I skill=S plays=.. wins=.. mean_win_s=.. mean_play_s=.. drains=.. drains_per_play=..";
// then what was never seen. The last line is "games=... launches=... drains=... saves=...
// flips=... longest_still_ms=... nan=... levels=... stages=... loader_runs=...
// frames_while_loading=... save_writes=... saves_lost=... stage_max=... unit_types_seen=...
// capsule_kinds_seen=... bosses_seen=...". The exit status is 0 only when no ball sat still
// for more than 5 s outside the flipper cradles, no ball position or speed was ever not a
// number, no frame ran while the level loader owned the table, every save read back whole,
// and, in attract mode, every demonstration game that ended was followed by another; in
// autoplay also every mission and skill was started, stage 6 was reached and every unit
// type, every boss and every capsule kind of the data set was seen.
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
#include "enemies/BonusDrops.h"
#include "enemies/EnemyEvents.h"
#include "enemies/LevelScript.h"
#include "enemies/Projectiles.h"
#include "enemies/UnitTypes.h"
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

constexpr const char* kUsage = "ov2tool table play ARCHIVE --minutes M --seed S (--attract | --autoplay)";

constexpr u32 PlayRefreshHz = 60;
constexpr f64 StillLimitMs = 5000.0;
constexpr f32 StillDistance = 0.5f;        // a ball that moved less than this in a frame is still
constexpr f64 RestartGraceMs = 20000.0;    // a game that ends this close to the end need not restart
constexpr f64 TitleKeyAtMs = 500.0;
constexpr f64 PlayFrameGapMs = 100.0;      // play frames further apart than this were interrupted
constexpr f64 AutoplayRestartMs = 1000.0;  // after a game, the menu stays this long before the next
constexpr i32 SkillCount = 3;
constexpr i32 StartsPerRound = CommandMissionCount * SkillCount;
constexpr i32 LastStage = 6;

// The bosses: the eye, the ball pair (two types, one boss), the walker, the scorpion and the
// nest.
constexpr i32 BossCount = 5;
i32 BossOf(i32 type) {
  switch (type) {
    case TypeEye: return 0;
    case TypeBallNear:
    case TypeBallFar: return 1;
    case TypeLegs: return 2;
    case TypeScorpion: return 3;
    case TypeNest: return 4;
    default: return -1;
  }
}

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
  u32 saveWrites;         // saves the game made and read back
  u32 savesLost;          // saves that did not read back whole
  u32 stageMax;
  u32 starts;             // autoplay: games started at a mission
  u32 quits;              // autoplay: games the tool quit to the menu
  u8 typeSeen[UnitTemplateCount];
  u8 capsuleSeen[BonusKindCount];
  u8 bossSeen[BossCount];
  u8 startSeen[StartsPerRound];
};

// One level record on one skill.
struct LevelFigures {
  u32 plays;
  u32 wins;
  f64 winMs;   // table time of the won plays
  f64 playMs;  // table time of every play
  u32 drains;
  u32 kills;
  u32 shots;
  u32 batted;  // shots a flipper struck back
  u32 shieldHits;
};

// The level being played: opened at its first play frame, closed as won by the next level
// and as lost by the end of the game.
struct OpenPlay {
  u32 open;
  i32 index;
  i32 skill;
  f64 ms;
  u32 drains;
  u32 kills;
  u32 shots;
  u32 batted;
  u32 shieldHits;
};

struct PlayOptions {
  bool attract;
  bool autoplay;
  u32 seed;
};

PlayStats Stats;
PlayOptions Options;
LevelFigures Figures[LevelCount][SkillCount];
OpenPlay Current;

// Autoplay: the start running and when it began.
struct AutoplayState {
  u32 next;           // the next start of the round, 0..17
  u32 running;        // a game started by the tool is on
  u32 startStage;
  f64 startedAtMs;
  f64 budgetMs;
  f64 menuSinceMs;
};
AutoplayState Auto;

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
f64 LastPlayFrameMs = -1.0e12;

i32 SkillNow() {
  const i32 skill = GameSettings[SettingSkill];
  return skill >= 0 && skill < SkillCount ? skill : 0;
}

void ClosePlay(bool won) {
  if (!Current.open) return;
  LevelFigures& f = Figures[Current.index][Current.skill];
  f.plays += 1;
  f.playMs += Current.ms;
  f.drains += Current.drains;
  f.kills += Current.kills;
  f.shots += Current.shots;
  f.batted += Current.batted;
  f.shieldHits += Current.shieldHits;
  if (won) {
    f.wins += 1;
    f.winMs += Current.ms;
  }
  Current = OpenPlay{};
}

void NoteGameEnd() {
  ClosePlay(false);
  Stats.gameEnds += 1;
  Stats.endWaiting = 1;
  Stats.lastEndMs = platform::null::TimeMs();
}

void WatchFlow(GameFlowEvent event, i32) {
  switch (event) {
    case FlowNewGame:
      ClosePlay(false);
      Stats.games += 1;
      Stats.endWaiting = 0;
      break;
    case FlowBallDrained:
      Stats.drains += 1;
      if (Current.open) Current.drains += 1;
      break;
    case FlowNextLevel:
      // The level played so far was completed; a level opened but never played (the first
      // level of a new game) is not counted.
      Stats.levels += 1;
      if (Current.open && Current.ms > 0.0) ClosePlay(true);
      Current = OpenPlay{};
      break;
    case FlowStartAtStage:
    case FlowContinueGame: Current = OpenPlay{}; break;
    case FlowStageChange: Stats.stages += 1; break;
    case FlowLoaderStarted: Stats.loaderRuns += 1; break;
    case FlowGameLost:
    case FlowGameWon:
    case FlowFirstLevelMissing: NoteGameEnd(); break;
    case FlowEndGame: ClosePlay(false); break;
    case FlowEnterIdleState:
      // The demonstration game stopped at its level or stage limit.
      if (AttractMode && !Stats.endWaiting) NoteGameEnd();
      ClosePlay(false);
      break;
    default: break;
  }
}

void WatchEnemies(EnemyEventKind kind, i32 id, f32, f32, f32, f32) {
  switch (kind) {
    case EnemyCapsuleEvent:
      if (id >= 0 && id < BonusKindCount) Stats.capsuleSeen[id] = 1;
      break;
    case EnemyKillEvent: Current.kills += 1; break;
    case EnemyShotEvent: Current.shots += 1; break;
    case EnemyShieldEvent: Current.shieldHits += 1; break;
    default: break;
  }
}

// Shots struck back by a flipper, each counted once.
u8 ShotBatted[ProjectileCount];
void WatchShots() {
  for (i32 i = 0; i < ProjectileCount; ++i) {
    const Projectile& shot = Projectiles[i];
    const u8 batted = shot.active && shot.battedBack ? 1 : 0;
    if (batted && !ShotBatted[i]) Current.batted += 1;
    ShotBatted[i] = batted;
  }
}

// The type a unit shows now: a unit that changed type in flight (damage stages, rings)
// carries the sprite of its new type.
i32 ShownType(const UnitRecord& unit) {
  if (unit.type >= 0 && unit.type < UnitTemplateCount && UnitTypeTemplates[unit.type].spriteSlot == unit.templ.spriteSlot) {
    return unit.type;
  }
  for (i32 t = 0; t < UnitTemplateCount; ++t) {
    if (UnitTypeTemplates[t].loaded && UnitTypeTemplates[t].spriteSlot == unit.templ.spriteSlot) return t;
  }
  return -1;
}

void WatchUnits() {
  for (const UnitRecord& unit : Units) {
    if (!IsLiveUnit(&unit)) continue;
    const i32 t = ShownType(unit);
    if (t < 0) continue;
    Stats.typeSeen[t] = 1;
    const i32 boss = BossOf(t);
    if (boss >= 0) Stats.bossSeen[boss] = 1;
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

void WatchBalls(bool moving, f64 now) {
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

void WatchPlayFrame(PlayFramePoint point) {
  if (IsLevelLoadBusy()) Stats.framesWhileLoading += 1;
  if (point == PlayFramePresenting) return;
  if (Options.autoplay && !AttractMode) ComFlipperTick(0);
  const u32 held[2] = {LeftFlipperHeld, RightFlipperHeld};
  for (u32 side = 0; side < 2; ++side) {
    if (held[side] && !HeldBefore[side]) Stats.flips += 1;
    HeldBefore[side] = held[side];
  }
  const f64 now = GameClock.ClockNowMs;
  // Time spent in menus or loading between two play frames is no time on the table.
  const bool consecutive = now - LastPlayFrameMs <= PlayFrameGapMs;
  LastPlayFrameMs = now;
  const bool moving = consecutive && PlayDelayMs == 0 && GameEnded == 0 && !IsLevelLoadBusy();
  if (GameEnded == 0) {
    if (!Current.open) {
      Current = OpenPlay{};
      Current.open = 1;
      Current.index = LevelIndexFor(Level, 0);
      Current.skill = SkillNow();
    }
    if (moving) Current.ms += GameClock.FrameDeltaMs;
    if (Stage > Stats.stageMax) Stats.stageMax = Stage;
    WatchUnits();
    WatchShots();
  }
  WatchBalls(moving, now);
}

// A load report no load writes: still there after a quit to the menu, the save failed and
// nothing was read back.
constexpr u32 NoLoadReport = 0xFFFFFFFFu;

// The file read back whole: its head accepted and its saved game intact. A saved game that
// is intact but holds nothing to continue (no score yet) is refused as out of range, and
// that is no loss.
bool SaveReadBackWhole() {
  return LastSaveLoad.Head == SaveHeadAccepted &&
         (LastSaveLoad.Checkpoint == SaveCheckpointAccepted || LastSaveLoad.Checkpoint == SaveCheckpointOutOfRange);
}

u32 StartMission(u32 start) { return start % CommandMissionCount; }
i32 StartSkill(u32 start) { return static_cast<i32>(start / CommandMissionCount); }
u32 StartShare(u32 start) { return StartSkill(start) == 0 ? 2u : 1u; }

// The quit to the menu saves and reads the file back; it must come back whole.
void QuitToMenu() {
  LastSaveLoad.Head = NoLoadReport;
  platform::SendMessage(MainWindow, platform::WM_COMMAND, CommandQuitToMainMenu, 0);
  Stats.quits += 1;
  Stats.saveWrites += 1;
  if (!SaveReadBackWhole()) Stats.savesLost += 1;
}

// Autoplay, once per loop turn: quits a game whose mission is done or whose share is used
// up, and a second after the main menu is back starts the next mission and skill. Nobody is
// there to type a name: the high-score entry after a game over is skipped.
void StepAutoplay(f64 untilMs) {
  if (GameOverPending) GameOverPending = 0;
  if (IsLevelLoadBusy() || SplashShown || TitleShown) {
    Auto.menuSinceMs = -1.0;
    return;
  }
  const f64 now = platform::null::TimeMs();
  if (!MainMenuShown) {
    Auto.menuSinceMs = -1.0;
    if (!Auto.running || GameEnded) return;
    const bool missionDone = Stage > Auto.startStage;
    if (missionDone || now - Auto.startedAtMs >= Auto.budgetMs) {
      QuitToMenu();
      Auto.running = 0;
    }
    return;
  }
  Auto.running = 0;
  if (Auto.menuSinceMs < 0.0) Auto.menuSinceMs = now;
  if (now - Auto.menuSinceMs < AutoplayRestartMs) return;
  Auto.menuSinceMs = -1.0;
  const u32 start = Auto.next;
  Auto.next = (Auto.next + 1) % StartsPerRound;
  // The careful games of skill 0 are the long ones that reach the bosses: each has twice
  // the share of a game on skill 1 or 2.
  u32 sharesLeft = 0;
  for (u32 s = start; s < StartsPerRound; ++s) sharesLeft += StartShare(s);
  Auto.budgetMs = (untilMs - now) * StartShare(start) / sharesLeft;
  Auto.startedAtMs = now;
  Auto.startStage = StartMission(start) + 1;
  Auto.running = 1;
  Stats.starts += 1;
  Stats.startSeen[start] = 1;
  // As the select-game screen's play button: the chosen skill first, then the start.
  GameSettings[SettingSkill] = StartSkill(start);
  platform::PostMessage(MainWindow, platform::WM_COMMAND, CommandNewGameAtMission,
                        static_cast<platform::LParam>(StartMission(start)));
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

// Minutes of game time: a number above 0 and at most a day, fractions allowed.
bool ParseMinutes(const char* text, f64* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const f64 v = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !(v > 0.0) || v > 24.0 * 60.0) return false;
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

// The run's save file before start-up: the defaults, with every mission unlocked for
// autoplay. 1 when written.
u32 WriteScratchSave() {
  InitSaveDefaults();
  if (Options.autoplay) GameSettings[SettingMissionsReached] = LastStage;
  return SaveSaveData();
}

// After the run the file must read back whole and still hold the unlocked missions.
void CheckFinalSave() {
  LoadSaveData();
  const bool whole = SaveReadBackWhole();
  const bool unlocked = !Options.autoplay || GameSettings[SettingMissionsReached] >= LastStage;
  Stats.saveWrites += 1;
  if (!whole || !unlocked) Stats.savesLost += 1;
}

u32 Count(const u8* seen, i32 n) {
  u32 count = 0;
  for (i32 i = 0; i < n; ++i) count += seen[i] ? 1u : 0u;
  return count;
}

void PrintLevelFigures() {
  for (i32 index = 0; index < LevelCount; ++index) {
    for (i32 skill = 0; skill < SkillCount; ++skill) {
      const LevelFigures& f = Figures[index][skill];
      if (f.plays == 0) continue;
      std::printf("level=%d skill=%d plays=%u wins=%u mean_win_s=%.1f mean_play_s=%.1f drains=%u drains_per_play=%.2f "
                  "kills=%u shots=%u batted=%u shield_hits=%u\n",
                  index, skill, f.plays, f.wins, f.wins ? f.winMs / 1000.0 / f.wins : 0.0, f.playMs / 1000.0 / f.plays, f.drains,
                  static_cast<f64>(f.drains) / f.plays, f.kills, f.shots, f.batted, f.shieldHits);
    }
  }
}

// Lists what the data set has and the run never showed.
void PrintUnseen() {
  std::printf("unseen unit_types=");
  const char* sep = "";
  for (i32 t = 0; t < UnitTemplateCount; ++t) {
    if (UnitTypeTemplates[t].loaded && !Stats.typeSeen[t]) {
      std::printf("%s%d", sep, t);
      sep = ",";
    }
  }
  std::printf(" capsule_kinds=");
  sep = "";
  for (i32 k = 0; k < BonusKindCount; ++k) {
    if (BonusKinds[k].loaded && !Stats.capsuleSeen[k]) {
      std::printf("%s%d", sep, k);
      sep = ",";
    }
  }
  std::printf(" bosses=");
  sep = "";
  static constexpr i32 BossTypes[BossCount] = {TypeEye, TypeBallNear, TypeLegs, TypeScorpion, TypeNest};
  for (i32 b = 0; b < BossCount; ++b) {
    if (!Stats.bossSeen[b]) {
      std::printf("%s%d", sep, BossTypes[b]);
      sep = ",";
    }
  }
  std::printf("\n");
}

}  // namespace

int RunTablePlay(int argc, char** argv) {
  if (argc < 3) return ToolFail("usage: %s", kUsage);
  const char* archive = argv[2];
  f64 minutes = 0.0;
  unsigned long seed = 0;
  bool haveMinutes = false;
  bool haveSeed = false;
  Options = PlayOptions{};
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--minutes" && i + 1 < argc) {
      if (!ParseMinutes(argv[++i], &minutes)) return ToolFail("table play: bad --minutes");
      haveMinutes = true;
    } else if (a == "--seed" && i + 1 < argc) {
      if (!ParseCount(argv[++i], 0xFFFFFFFFul, &seed)) return ToolFail("table play: bad --seed");
      haveSeed = true;
    } else if (a == "--attract") {
      Options.attract = true;
    } else if (a == "--autoplay") {
      Options.autoplay = true;
    } else {
      return ToolFail("usage: %s", kUsage);
    }
  }
  if (!haveMinutes || !haveSeed || Options.attract == Options.autoplay) return ToolFail("usage: %s", kUsage);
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
  std::memset(Figures, 0, sizeof Figures);
  Current = OpenPlay{};
  Auto = AutoplayState{};
  Auto.menuSinceMs = -1.0;
  std::memset(Watched, 0, sizeof Watched);
  std::memset(ShotBatted, 0, sizeof ShotBatted);
  HeldBefore[0] = HeldBefore[1] = 0;
  LastPlayFrameMs = -1.0e12;
  BallSaverKicks = 0;
  if (!WriteScratchSave()) {
    platform::SetWorkingDirectory(previous.c_str());
    return ToolFail("table play: cannot write the run's save file");
  }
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
  EnemyEventHook = WatchEnemies;
  const f64 untilMs = minutes * 60000.0;
  i32 exitCode = 0;
  bool quit = false;
  while (platform::null::TimeMs() < untilMs) {
    const u32 stalls = platform::null::StalledWaitCount();
    if (RunMessageLoopTurn(&exitCode)) {
      quit = true;
      break;
    }
    if (platform::null::StalledWaitCount() != stalls) break;
    if (Options.autoplay) StepAutoplay(untilMs);
  }
  JoinLevelLoadThread();
  ClosePlay(false);
  GameFlowWatch = nullptr;
  PlayFrameWatch = nullptr;
  EnemyEventHook = nullptr;
  if (quit) {
    RunShutdown(exitCode);
  } else {
    platform::StopPlatform();
  }
  CheckFinalSave();
  platform::SetWorkingDirectory(previous.c_str());

  // An end too close to the run's end to have been followed by a new game is not counted.
  if (Stats.endWaiting && untilMs - Stats.lastEndMs > RestartGraceMs) Stats.unrestartedEnds += 1;
  u32 typesLive = 0;
  for (const UnitTypeTemplate& t : UnitTypeTemplates) typesLive += t.loaded ? 1u : 0u;
  u32 kindsLive = 0;
  for (const BonusKind& k : BonusKinds) kindsLive += k.loaded ? 1u : 0u;
  const u32 typesSeen = Count(Stats.typeSeen, UnitTemplateCount);
  const u32 kindsSeen = Count(Stats.capsuleSeen, BonusKindCount);
  const u32 bossesSeen = Count(Stats.bossSeen, BossCount);
  const u32 startsSeen = Count(Stats.startSeen, StartsPerRound);

  PrintLevelFigures();
  std::printf("game_ends=%u unrestarted_ends=%u starts=%u start_kinds=%u quits=%u\n", Stats.gameEnds, Stats.unrestartedEnds,
              Stats.starts, startsSeen, Stats.quits);
  std::printf("longest_still x=%.1f y=%.1f kind=%d level=%u until_ms=%.0f\n", Stats.stillX, Stats.stillY, Stats.stillKind,
              Stats.stillLevel, Stats.stillAtMs);
  std::printf("live unit_types=%u capsule_kinds=%u bosses=%d\n", typesLive, kindsLive, BossCount);
  PrintUnseen();
  std::printf("games=%u launches=%u drains=%u saves=%u flips=%u longest_still_ms=%.0f nan=%u levels=%u stages=%u "
              "loader_runs=%u frames_while_loading=%u save_writes=%u saves_lost=%u stage_max=%u unit_types_seen=%u "
              "capsule_kinds_seen=%u bosses_seen=%u\n",
              Stats.games, Stats.launches, Stats.drains, BallSaverKicks, Stats.flips, Stats.longestStillMs, Stats.nan,
              Stats.levels, Stats.stages, Stats.loaderRuns, Stats.framesWhileLoading, Stats.saveWrites, Stats.savesLost,
              Stats.stageMax, typesSeen, kindsSeen, bossesSeen);
  std::fflush(stdout);
  bool pass = Stats.longestStillMs <= StillLimitMs && Stats.nan == 0 && Stats.framesWhileLoading == 0 && Stats.games > 0 &&
              Stats.savesLost == 0;
  if (Options.attract && Stats.unrestartedEnds != 0) pass = false;
  if (Options.autoplay) {
    if (startsSeen != StartsPerRound || Stats.stageMax < LastStage) pass = false;
    if (typesSeen != typesLive || kindsSeen != kindsLive || bossesSeen != BossCount) pass = false;
  }
  if (quit) pass = false;  // nothing in the run asks the game to leave
  return pass ? 0 : 1;
}
