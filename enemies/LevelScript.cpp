#include "enemies/LevelScript.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/MathUtil.h"
#include "core/Memory.h"

LevelRecord Levels[LevelCount];
LevelRecord CurrentLevel;
CustomSequence CustomSequences[CustomSequenceCount];
SequenceStepBuffer SequenceSteps;
MissionLoopRecord MissionLoop = {6, 108, 5};

char LevelName[LevelTextChars];
char MissionTexts[4][LevelTextChars];
f32 BonusProbability;
u32 LevelTimeLimit;
u32 LevelTimeLeft;

LevelScriptLintFn LevelScriptLint = nullptr;

namespace {

constexpr u32 NoTimeLimitMs = 1000000000u;
constexpr i64 DefaultTimeLimitMs = 120000;
constexpr i32 MaxEndTimeMs = 5000;
constexpr i32 MaxSweepMs = 3000;
constexpr i32 DefaultStartX = 510;
constexpr i32 DefaultStartY = 200;
constexpr u32 CPathPointsLimit = 54;

// The fresh record each LEVEL entry is compiled into before it is copied into its slot; kept
// off the stack (a record is about 190 KB).
LevelRecord CompileScratch;

const char* LintFile = "";

void ReportIgnored(const ScriptReader* reader, const char* reason) {
  if (LevelScriptLint != nullptr) LevelScriptLint(LintFile, reader->lineNumber, reason, reader->line);
}

void ReportFile(const char* file, const char* reason) {
  if (LevelScriptLint != nullptr) LevelScriptLint(file, 0, reason, "");
}

const char* Token(const ScriptReader* reader, int i) {
  return (i >= 0 && static_cast<u32>(i) < reader->tokenCount) ? reader->tokens[i] : "";
}

bool Present(const ScriptReader* reader, int i) { return Token(reader, i)[0] != '\0'; }

bool IsKeyword(const ScriptReader* reader, const char* keyword) {
  return std::strcmp(Token(reader, 0), keyword) == 0;
}

// Reads and splits the next line with tokens that lies outside COMMENTBEGIN / COMMENTEND
// blocks (which nest, in both kinds of file); false at the end of the text.
bool ReadScriptStatement(ScriptReader* reader, i32* commentDepth) {
  while (ReadScriptLine(reader, 1)) {
    SplitScriptLine(reader);
    if (reader->tokenCount == 0) continue;
    if (IsKeyword(reader, "COMMENTBEGIN")) {
      ++*commentDepth;
      continue;
    }
    if (IsKeyword(reader, "COMMENTEND")) {
      if (*commentDepth > 0) --*commentDepth;
      continue;
    }
    if (*commentDepth > 0) continue;
    return true;
  }
  return false;
}

// Argument readers. A missing argument reads as 0; a present one that fails its check refuses
// the line (false).
bool ArgInteger(const ScriptReader* reader, int i, i32* out) {
  if (!Present(reader, i)) {
    *out = 0;
    return true;
  }
  return ParseInteger(Token(reader, i), out) == 1;
}

bool ArgCount(const ScriptReader* reader, int i, i32* out) {
  if (!Present(reader, i)) {
    *out = 0;
    return true;
  }
  return ParseCount(Token(reader, i), out) == 1;
}

bool ArgUnsigned(const ScriptReader* reader, int i, i32* out) {
  if (!Present(reader, i)) {
    *out = 0;
    return true;
  }
  return ParseUnsigned(Token(reader, i), out) == 1;
}

bool ArgReal(const ScriptReader* reader, int i, f32* out) {
  if (!Present(reader, i)) {
    *out = 0.0f;
    return true;
  }
  return ParseReal(Token(reader, i), out) == 1;
}

// Optional arguments take their default when absent.
bool OptInteger(const ScriptReader* reader, int i, i32 absent, i32* out) {
  if (!Present(reader, i)) {
    *out = absent;
    return true;
  }
  return ParseInteger(Token(reader, i), out) == 1;
}

bool OptReal(const ScriptReader* reader, int i, f32 absent, f32* out) {
  if (!Present(reader, i)) {
    *out = absent;
    return true;
  }
  return ParseReal(Token(reader, i), out) == 1;
}

// Copies at most 63 characters and fills the rest of the 64-byte field with NULs.
void CopyText(char* dest, const char* text) {
  int i = 0;
  for (; i < LevelTextChars - 1 && text[i] != '\0'; ++i) dest[i] = text[i];
  for (; i < LevelTextChars; ++i) dest[i] = '\0';
}

// A script's path index: 0..15 names a custom path, anything else means none (-1).
i32 PathIndexOrNone(i32 path) { return (path >= 0 && path < LevelPathCount) ? path : -1; }

// A wait in ms, kept to 0 .. 2^31 - 1 so that neither a negative nor a huge time wraps into a
// wait of weeks or a negative word.
i32 WaitMs(f64 ms) { return static_cast<i32>(TruncSaturated(ms, 0, INT32_MAX)); }

// DELETE's sweep time: 1 s when absent; negative and longer than 3 s become 3 s.
i32 SweepMs(f32 seconds) {
  const f64 ms = static_cast<f64>(seconds) * 1000.0;
  if (!(ms >= 0.0) || ms > MaxSweepMs) return MaxSweepMs;
  return static_cast<i32>(ms);
}

// A path phase wrapped into 0 <= p < 1; the f32 rounding of a tiny negative phase to 1.0
// wraps on to 0.
f32 WrapPhase(f32 phase) {
  const f64 p = static_cast<f64>(phase);
  f64 frac = p - std::trunc(p);
  if (frac < 0.0) frac += 1.0;
  f32 wrapped = static_cast<f32>(frac);
  if (wrapped >= 1.0f) wrapped = 0.0f;
  return wrapped;
}

// Places a path spawn on the level's path at the phase: [8], [9] = the path origin plus the
// path point, moved by (dx, dy). false when the path cannot be followed.
bool PlaceOnPath(const LevelRecord* record, i32 path, f32 phase, i32 dx, i32 dy, ScriptCommand* command) {
  if (path < 0 || path >= LevelPathCount) return false;
  const PathRecord* p = &record->paths[path];
  if (p->pointCount < 2 || p->pointCount > 255) return false;
  if (!std::isfinite(phase)) return false;
  const f32 wrapped = WrapPhase(phase);
  f32 px = 0.0f;
  f32 py = 0.0f;
  if (!EvalPath(p, 0.0f, 1, wrapped, &px, &py, nullptr, nullptr)) return false;
  const PathOrigin origin = record->pathOrigins[path];
  const i64 x = TruncSaturated(static_cast<f64>(origin.x) + px, INT32_MIN, INT32_MAX) + dx;
  const i64 y = TruncSaturated(static_cast<f64>(origin.y) + py, INT32_MIN, INT32_MAX) + dy;
  command->words[8] = static_cast<i32>(x < INT32_MIN ? INT32_MIN : (x > INT32_MAX ? INT32_MAX : x));
  command->words[9] = static_cast<i32>(y < INT32_MIN ? INT32_MIN : (y > INT32_MAX ? INT32_MAX : y));
  SetCommandReal(command, 13, wrapped);
  command->words[14] = path;
  return true;
}

// A record holds a compiled level once CompileLevelFile has written its command 0, the first
// thing it does.
bool IsCompiled(const LevelRecord* record) { return record->commands[0].words[0] != 0; }

void ClearStepBuffer() {
  SequenceSteps.stepCount = 0;
  if (SequenceSteps.steps != nullptr) {
    std::memset(SequenceSteps.steps, 0, sizeof(SequenceStep) * SequenceStepCapacity);
  }
}

u16 ClampStepMs(i32 ms) { return static_cast<u16>(ms < 0 ? 0 : (ms > 65535 ? 65535 : ms)); }

}  // namespace

f32 CommandReal(const ScriptCommand* command, int word) {
  f32 value;
  std::memcpy(&value, &command->words[word], sizeof value);
  return value;
}

void SetCommandReal(ScriptCommand* command, int word, f32 value) {
  std::memcpy(&command->words[word], &value, sizeof value);
}

i32 LookUpUnitType(const LevelRecord* level, i32 typeNumber) {
  if (typeNumber < 0 || typeNumber >= UnitTypeCount) return -1;
  const i32 type = level->enemySubst[typeNumber];
  return (type >= 0 && type < UnitTypeCount) ? type : -1;
}

i32 IsBackgroundIndex(i32 background) { return background >= 0 && background < 8 ? 1 : 0; }

i32 InitSequenceStepBuffer() {
  if (SequenceSteps.steps == nullptr) {
    SequenceSteps.steps = static_cast<SequenceStep*>(MemAlloc(sizeof(SequenceStep) * SequenceStepCapacity));
    if (SequenceSteps.steps == nullptr) return 0;
  }
  ClearStepBuffer();
  return 1;
}

void FreeCustomSequences() {
  for (CustomSequence& sequence : CustomSequences) {
    MemFree(sequence.steps);
    sequence = CustomSequence{};
  }
}

void InitLevelRecord(LevelRecord* record) {
  std::memset(record, 0, sizeof *record);
  for (auto& point : record->restorePoints) {
    for (i32& value : point) value = -1;
  }
  for (int i = 0; i < LevelPathCount; ++i) {
    for (int k = 0; k < PathTriggerCount; ++k) {
      record->points[i].triggerSegment[k] = -1;
      record->paths[i].triggerSegment[k] = -1;
    }
  }
  for (int i = 0; i < UnitTypeCount; ++i) record->enemySubst[i] = i;
  for (i32& slot : record->sequenceSlot) slot = -1;
  record->background = -1;
  record->bossLevel = 0;
  record->run.enemyAttack = 1.0f;
  record->run.enemyDefence = 1.0f;
  record->timeS = -1;
  record->endTimeMs = 1000;
}

i32 AppendSequenceStep(u8 kind, u8 frame, u16 ms) {
  if (SequenceSteps.steps == nullptr || SequenceSteps.stepCount >= SequenceStepMax) return 0;
  SequenceStep& step = SequenceSteps.steps[SequenceSteps.stepCount++];
  step.kind = kind;
  step.frame = frame;
  step.ms = ms;
  step.time = 0.0f;
  return 1;
}

i32 ParseSequenceLine(ScriptReader* reader) {
  if (SequenceSteps.steps == nullptr || SequenceSteps.stepCount >= SequenceStepMax) {
    ReportIgnored(reader, "sequence buffer full");
    return 0;
  }
  if (IsKeyword(reader, "SHOWFRAME")) {
    i32 frame = 0;
    i32 ms = 0;
    if (!ArgCount(reader, 1, &frame) || !ArgCount(reader, 2, &ms)) {
      ReportIgnored(reader, "argument refused");
      return 1;
    }
    AppendSequenceStep(1, static_cast<u8>(frame), ClampStepMs(ms));
    return 1;
  }
  if (IsKeyword(reader, "DELAY")) {
    f32 seconds = 0.0f;
    if (!ArgReal(reader, 1, &seconds) || !(seconds > 0.0f && seconds <= 64.0f)) {
      ReportIgnored(reader, "argument refused");
      return 1;
    }
    AppendSequenceStep(1, 255, static_cast<u16>(static_cast<f64>(seconds) * 1000.0));
    return 1;
  }
  if (IsKeyword(reader, "FIRE")) {
    AppendSequenceStep(2, 255, 0);
    return 1;
  }
  if (IsKeyword(reader, "SHOWANIM")) {
    i32 first = 0;
    i32 last = 0;
    i32 ms = 0;
    i32 repeats = 0;
    if (!ArgCount(reader, 1, &first) || !ArgCount(reader, 2, &last) || !ArgCount(reader, 3, &ms) ||
        !ArgCount(reader, 4, &repeats)) {
      ReportIgnored(reader, "argument refused");
      return 1;
    }
    const i64 step = first > last ? -1 : 1;
    for (i32 r = 0; r < repeats; ++r) {
      for (i64 f = first;; f += step) {
        if (!AppendSequenceStep(1, static_cast<u8>(f), ClampStepMs(ms))) {
          ReportIgnored(reader, "sequence buffer full");
          return 0;
        }
        if (f == last) break;
      }
    }
    return 1;
  }
  if (IsKeyword(reader, "ENDCSEQUENCE")) {
    // The end step is the zeroed step behind the last one built.
    ++SequenceSteps.stepCount;
    return 0;
  }
  ReportIgnored(reader, "unknown keyword");
  return 1;
}

i32 StoreCustomSequence(LevelRecord* record, i32 index) {
  if (SequenceSteps.stepCount == 0 || SequenceSteps.steps == nullptr || index < 0 || index >= LevelSequenceCount) {
    return 0;
  }
  int slot = -1;
  for (int i = 0; i < CustomSequenceCount; ++i) {
    if (CustomSequences[i].stepCount == 0 && CustomSequences[i].steps == nullptr) {
      slot = i;
      break;
    }
  }
  if (slot < 0) return 0;
  const u32 count = SequenceSteps.stepCount;
  auto* steps = static_cast<SequenceStep*>(MemAlloc(sizeof(SequenceStep) * count));
  if (steps == nullptr) return 0;
  f64 sum = 0.0;
  for (u32 i = 0; i < count; ++i) {
    sum += SequenceSteps.steps[i].ms;
    SequenceSteps.steps[i].time = static_cast<f32>(sum);
  }
  std::memcpy(steps, SequenceSteps.steps, sizeof(SequenceStep) * count);
  CustomSequences[slot].stepCount = count;
  CustomSequences[slot].totalMs = sum;
  CustomSequences[slot].steps = steps;
  record->sequenceSlot[index] = slot;
  return 1;
}

namespace {

// Fills an action command from its line. Result: 1 the command is added, 0 the line is ignored
// (its reason already told to the lint hook).
i32 FillActionCommand(ScriptReader* reader, LevelRecord* record, ScriptCommand* command) {
  i32* w = command->words;
  const ScriptReader* r = reader;
  bool ok = true;
  i32 path = -1;
  f32 seconds = 0.0f;

  if (IsKeyword(r, "LOOP")) {
    w[0] = OpLoop;
    ok = ArgCount(r, 1, &w[1]);
  } else if (IsKeyword(r, "ENDLOOP") || IsKeyword(r, "ENDLOOPON")) {
    w[0] = IsKeyword(r, "ENDLOOP") ? OpEndLoop : OpEndLoopOn;
    for (int k = 1; k <= 4; ++k) ok = ok && OptInteger(r, k, -1, &w[k]);
  } else if (IsKeyword(r, "ADDUNIT")) {
    w[0] = OpAddUnit;
    ok = ArgInteger(r, 1, &w[5]) && ArgInteger(r, 2, &w[1]) && ArgInteger(r, 3, &w[8]) &&
         ArgInteger(r, 4, &w[9]) && OptInteger(r, 5, -1, &w[6]);
  } else if (IsKeyword(r, "ADDCUNIT") || IsKeyword(r, "HIDDENADDCUNIT")) {
    const bool hidden = IsKeyword(r, "HIDDENADDCUNIT");
    w[0] = hidden ? OpHiddenAddUnit : OpAddUnit;
    ok = ArgInteger(r, 1, &w[5]) && ArgInteger(r, 2, &w[1]) && ArgInteger(r, 3, &w[8]) &&
         ArgInteger(r, 4, &w[9]) && ArgInteger(r, 5, &path) && (hidden || OptInteger(r, 6, -1, &w[6]));
    w[14] = PathIndexOrNone(path);
  } else if (IsKeyword(r, "ADDUNITCPATH") || IsKeyword(r, "ADDUNITCPATHXY")) {
    const bool offset = IsKeyword(r, "ADDUNITCPATHXY");
    const int p = offset ? 2 : 0;  // token shift of the arguments after dx, dy
    i32 dx = 0;
    i32 dy = 0;
    f32 phase = 0.0f;
    w[0] = OpAddUnit;
    ok = ArgInteger(r, 1, &w[5]) && ArgInteger(r, 2, &w[1]) && (!offset || ArgInteger(r, 3, &dx)) &&
         (!offset || ArgInteger(r, 4, &dy)) && ArgInteger(r, 3 + p, &path) && ArgReal(r, 4 + p, &phase) &&
         OptInteger(r, 5 + p, -1, &w[6]);
    if (!ok) {
      ReportIgnored(reader, "argument refused");
      return 0;
    }
    if (!PlaceOnPath(record, path, phase, dx, dy, command)) {
      ReportIgnored(reader, "path not defined");
      return 0;
    }
  } else if (IsKeyword(r, "RESETRELPATHPOS") || IsKeyword(r, "RESETXPATHPOS") || IsKeyword(r, "RESETYPATHPOS") ||
             IsKeyword(r, "MOVERINGS") || IsKeyword(r, "MOVEDEFENDERS") || IsKeyword(r, "DELETERINGS") ||
             IsKeyword(r, "MOVECPATH") || IsKeyword(r, "FIRE") || IsKeyword(r, "FIREFAST") ||
             IsKeyword(r, "RETURN")) {
    struct GroupOp {
      const char* keyword;
      i32 opcode;
    };
    static const GroupOp groupOps[] = {
        {"RESETRELPATHPOS", OpResetRelPathPos}, {"RESETXPATHPOS", OpResetXPathPos},
        {"RESETYPATHPOS", OpResetYPathPos},     {"MOVERINGS", OpMoveRings},
        {"MOVEDEFENDERS", OpMoveDefenders},     {"DELETERINGS", OpDeleteRings},
        {"MOVECPATH", OpMoveCPath},             {"FIRE", OpFire},
        {"FIREFAST", OpFireFast},               {"RETURN", OpReturn},
    };
    for (const GroupOp& op : groupOps) {
      if (IsKeyword(r, op.keyword)) w[0] = op.opcode;
    }
    ok = ArgInteger(r, 1, &w[1]);
  } else if (IsKeyword(r, "MOVE")) {
    w[0] = OpMove;
    ok = ArgInteger(r, 1, &w[1]) && ArgInteger(r, 2, &w[8]) && ArgInteger(r, 3, &w[9]);
  } else if (IsKeyword(r, "DELETEDEFENDERS")) {
    w[0] = OpDeleteDefenders;
  } else if (IsKeyword(r, "TRANSFORMTORINGS")) {
    w[0] = OpTransformToRings;
    ok = ArgCount(r, 1, &w[5]) && ArgInteger(r, 2, &w[1]) && OptInteger(r, 3, -1, &w[2]) &&
         OptInteger(r, 4, -1, &w[3]) && OptInteger(r, 5, -1, &w[4]);
  } else if (IsKeyword(r, "SETCPATH")) {
    w[0] = OpSetCPath;
    ok = ArgInteger(r, 1, &w[1]) && ArgInteger(r, 2, &path);
    w[14] = PathIndexOrNone(path);
  } else if (IsKeyword(r, "SETCPATH2")) {
    w[0] = OpSetCPath2;
    ok = ArgInteger(r, 1, &w[1]) && OptInteger(r, 2, -1, &path) && OptInteger(r, 3, 1, &w[5]);
    w[14] = PathIndexOrNone(path);
  } else if (IsKeyword(r, "WAIT") || IsKeyword(r, "WAITMASK")) {
    w[0] = IsKeyword(r, "WAIT") ? OpWait : OpWaitMask;
    ok = ArgReal(r, 1, &seconds) && ArgInteger(r, 2, &w[5]);
    w[1] = WaitMs(static_cast<f64>(seconds) * 1000.0 + 0.5);
  } else if (IsKeyword(r, "RESTORE")) {
    w[0] = OpRestore;
    ok = ArgInteger(r, 1, &w[1]) && ArgInteger(r, 2, &w[5]) && ArgInteger(r, 4, &w[8]) && ArgInteger(r, 5, &w[9]);
    if (ParseInteger(Token(r, 3), &w[7]) != 1) w[7] = -1;
  } else if (IsKeyword(r, "DELETE")) {
    w[0] = OpDelete;
    ok = ArgInteger(r, 1, &w[1]) && OptReal(r, 2, 1.0f, &seconds);
    w[7] = SweepMs(seconds);
  } else if (IsKeyword(r, "DELETEALL")) {
    w[0] = OpDelete;
    w[1] = -1;
    ok = OptReal(r, 1, 1.0f, &seconds);
    w[7] = SweepMs(seconds);
  } else if (IsKeyword(r, "PATHTIME") || IsKeyword(r, "RESTORETIME")) {
    w[0] = IsKeyword(r, "PATHTIME") ? OpPathTime : OpRestoreTime;
    ok = ArgReal(r, 1, &seconds) && !(seconds < 0.0f);
    SetCommandReal(command, 10, seconds);
  } else if (IsKeyword(r, "STARTPOS")) {
    w[0] = OpStartPos;
    ok = ArgInteger(r, 1, &w[8]) && ArgInteger(r, 2, &w[9]);
  } else if (IsKeyword(r, "SETCSEQ")) {
    w[0] = OpSetCSeq;
    ok = ArgInteger(r, 1, &w[1]) && ArgInteger(r, 2, &w[5]);
  } else if (IsKeyword(r, "RESETCSEQ")) {
    w[0] = OpSetCSeq;
    ok = ArgInteger(r, 1, &w[1]);
    w[5] = -1;
  } else if (IsKeyword(r, "TRANSFORMTOTYPE")) {
    w[0] = OpTransformToType;
    ok = ArgInteger(r, 1, &w[1]) && ArgInteger(r, 2, &w[5]);
  } else if (IsKeyword(r, "DRAWRAMP")) {
    w[0] = OpDrawRamp;
  } else {
    ReportIgnored(reader, "unknown keyword");
    return 0;
  }
  if (!ok) {
    ReportIgnored(reader, "argument refused");
    return 0;
  }
  return 1;
}

}  // namespace

i32 ParseActionLine(ScriptReader* reader, LevelRecord* record, i32* commandIndex) {
  if (*commandIndex < 0 || *commandIndex >= LevelCommandCount) {
    ReportIgnored(reader, "command table full");
    return 0;
  }
  ScriptCommand command{};
  command.words[6] = -1;
  command.words[14] = -1;
  if (IsKeyword(reader, "ENDLEVEL")) {
    command.words[0] = OpEndLevel;
    record->commands[(*commandIndex)++] = command;
    return 0;
  }
  if (FillActionCommand(reader, record, &command)) record->commands[(*commandIndex)++] = command;
  return 1;
}

void CompileLevelText(LevelRecord* record, ScriptReader* reader, const char* fileName) {
  const char* outerFile = LintFile;
  LintFile = fileName;
  i32 commentDepth = 0;
  bool inSequence = false;
  i32 sequenceIndex = 0;
  bool inActions = false;
  i32 nextCommand = 1;
  u32 sequenceLine = 0;

  while (ReadScriptStatement(reader, &commentDepth)) {

    if (inSequence) {
      if (!ParseSequenceLine(reader)) {
        if (!StoreCustomSequence(record, sequenceIndex)) ReportIgnored(reader, "sequence not stored");
        inSequence = false;
      }
      continue;
    }
    if (IsKeyword(reader, "CSEQUENCE")) {
      i32 n = 0;
      if (!ArgCount(reader, 1, &n) || n >= LevelSequenceCount) {
        ReportIgnored(reader, "argument refused");
        continue;
      }
      inSequence = true;
      sequenceIndex = n;
      sequenceLine = reader->lineNumber;
      ClearStepBuffer();
      continue;
    }
    if (inActions) {
      if (!ParseActionLine(reader, record, &nextCommand)) inActions = false;
      continue;
    }
    if (IsKeyword(reader, "ACTIONS")) {
      inActions = true;
      continue;
    }
    if (IsKeyword(reader, "STARTPOS")) {
      i32 x = 0;
      i32 y = 0;
      if (ParseInteger(Token(reader, 1), &x) == 1 && ParseInteger(Token(reader, 2), &y) == 1) {
        record->startX = x;
        record->startY = y;
      } else {
        record->startX = DefaultStartX;
        record->startY = DefaultStartY;
        ReportIgnored(reader, "argument refused, start 510 200 used");
      }
      continue;
    }
    if (IsKeyword(reader, "CPATHPOINTS")) {
      i32 n = 0;
      i32 count = 0;
      if (!ArgUnsigned(reader, 1, &n) || n < 0 || n >= LevelPathCount || !ArgUnsigned(reader, 2, &count) ||
          count < 0 || static_cast<u32>(count) >= CPathPointsLimit) {
        ReportIgnored(reader, "argument refused");
        continue;
      }
      PathRecord* table = &record->points[n];
      table->pointCount = static_cast<u32>(count);
      for (i32& trigger : table->triggerSegment) trigger = -1;
      bool pointsOk = true;
      for (int i = 0; i < count; ++i) {
        f32 x = 0.0f;
        f32 y = 0.0f;
        if (ParseReal(Token(reader, 3 + 2 * i), &x) != 1 || ParseReal(Token(reader, 4 + 2 * i), &y) != 1) {
          pointsOk = false;
          break;
        }
        table->point[i][0] = x;
        table->point[i][1] = y;
      }
      if (!pointsOk) {
        table->pointCount = 0;
        ReportIgnored(reader, "points refused, table emptied");
      }
      int k = 0;
      for (u32 t = 3 + 2 * static_cast<u32>(count); t < reader->tokenCount && k < PathTriggerCount; ++t) {
        i32 segment = 0;
        if (ParseInteger(reader->tokens[t], &segment) == 1) table->triggerSegment[k++] = segment;
      }
      continue;
    }
    if (IsKeyword(reader, "CPATH")) {
      i32 d = 0;
      i32 s = 0;
      i32 x = 0;
      i32 y = 0;
      f32 xs = 0.0f;
      f32 ys = 0.0f;
      if (!ArgUnsigned(reader, 1, &d) || d < 0 || d >= LevelPathCount || !ArgUnsigned(reader, 2, &s) || s < 0 ||
          s >= LevelPathCount || record->points[s].pointCount < 1 || record->points[s].pointCount > 255 ||
          !ArgInteger(reader, 3, &x) || !ArgInteger(reader, 4, &y) || !ArgReal(reader, 5, &xs) ||
          !ArgReal(reader, 6, &ys)) {
        ReportIgnored(reader, "argument refused");
        continue;
      }
      PathRecord* path = &record->paths[d];
      *path = record->points[s];
      for (u32 i = 0; i < path->pointCount; ++i) {
        path->point[i][0] *= xs;
        path->point[i][1] *= ys;
      }
      record->pathOrigins[d] = PathOrigin{x, y};
      continue;
    }
    ReportIgnored(reader, "unknown keyword");
  }
  if (inSequence && LevelScriptLint != nullptr) {
    LevelScriptLint(LintFile, sequenceLine, "sequence not closed", "CSEQUENCE");
  }
  LintFile = outerFile;
}

i32 CompileLevelFile(LevelRecord* record) {
  record->commands[0] = ScriptCommand{};
  record->commands[0].words[0] = OpWaitBallsLow;
  record->commands[0].words[6] = -1;
  record->commands[0].words[14] = -1;
  const std::size_t length = std::strlen(record->file);
  if (length > 0) record->file[length - 1] = 'C';
  ScriptReader reader;
  std::memset(&reader, 0, sizeof reader);
  if (!OpenScriptFile(&reader, record->file)) return 0;
  CompileLevelText(record, &reader, record->file);
  CloseScriptFile(&reader);
  return 1;
}

void ParseLevelScript(ScriptReader* reader) {
  int slot = 0;
  i32 commentDepth = 0;
  while (ReadScriptStatement(reader, &commentDepth)) {

    LevelRecord* level = &Levels[slot];
    bool ok = true;
    if (IsKeyword(reader, "LEVEL")) {
      if (IsCompiled(level)) {
        level->run.valid = 1;
        if (++slot >= LevelCount) {
          ReportIgnored(reader, "level table full");
          return;
        }
      }
      InitLevelRecord(&CompileScratch);
      CopyText(CompileScratch.file, Token(reader, 1));
      if (CompileLevelFile(&CompileScratch)) {
        Levels[slot] = CompileScratch;
      } else {
        ReportIgnored(reader, "level file not found");
      }
    } else if (IsKeyword(reader, "NAME")) {
      CopyText(level->name, Token(reader, 1));
    } else if (IsKeyword(reader, "MISSION")) {
      i32 n = 0;
      ok = ArgCount(reader, 1, &n) && n >= 1 && n <= 4;
      if (ok) CopyText(level->mission[n - 1], Token(reader, 2));
    } else if (IsKeyword(reader, "BOSSMISSION")) {
      i32 n = 0;
      i32 a = 0;
      i32 b = 0;
      ok = ArgCount(reader, 1, &n) && n >= 1 && n <= 16 && ArgInteger(reader, 2, &a) && ArgInteger(reader, 3, &b);
    } else if (IsKeyword(reader, "TIME")) {
      ok = ArgInteger(reader, 1, &level->timeS);
    } else if (IsKeyword(reader, "ENDTIME")) {
      i32 ms = 0;
      ok = ArgInteger(reader, 1, &ms) && ms >= 0 && ms <= MaxEndTimeMs;
      if (ok) level->endTimeMs = ms;
    } else if (IsKeyword(reader, "RESTORESHIELD")) {
      ok = ArgInteger(reader, 1, &level->restoreShield);
    } else if (IsKeyword(reader, "BACKGROUND")) {
      ok = ArgInteger(reader, 1, &level->background);
    } else if (IsKeyword(reader, "BOSSLEVEL")) {
      level->bossLevel = 1;
    } else if (IsKeyword(reader, "BONUSESPROB")) {
      ok = ArgReal(reader, 1, &level->bonusesProb);
    } else if (IsKeyword(reader, "ENEMYATTACK")) {
      ok = ArgReal(reader, 1, &level->run.enemyAttack);
    } else if (IsKeyword(reader, "ENEMYDEFENCE")) {
      ok = ArgReal(reader, 1, &level->run.enemyDefence);
    } else if (IsKeyword(reader, "ENEMYSUBST")) {
      i32 i = 0;
      i32 j = 0;
      ok = ArgInteger(reader, 1, &i) && ArgInteger(reader, 2, &j) && i >= 0 && i < UnitTypeCount &&
           ((j >= 0 && j < UnitTypeCount) || (j >= 1000 && j <= 1009));
      if (ok) level->enemySubst[i] = j;
    } else {
      ReportIgnored(reader, "unknown keyword");
      continue;
    }
    if (!ok) ReportIgnored(reader, "argument refused");
  }
  if (IsCompiled(&Levels[slot])) Levels[slot].run.valid = 1;
}

i32 FindMissionStart() {
  i32 start = -1;
  i32 count = 0;
  i32 stage = 0;
  i32 lastBackground = -1;
  for (int level = 1; level < LevelCount && Levels[level].run.valid; ++level) {
    if (start >= 0) ++count;
    const i32 background = Levels[level].background;
    if (IsBackgroundIndex(background) && background != lastBackground) {
      lastBackground = background;
      ++stage;
      if (stage == MissionLoop.loopFromStage && start < 0) {
        start = level;
        count = 1;
      }
    }
  }
  if (start >= 0 && count > 0) {
    MissionLoop.loopStartLevel = start;
    MissionLoop.loopLevelCount = count;
    return 1;
  }
  MissionLoop.loopStartLevel = 108;
  MissionLoop.loopLevelCount = 5;
  return 0;
}

i32 LoadLevelScriptFile(const char* indexName) {
  FreeCustomSequences();
  for (LevelRecord& level : Levels) InitLevelRecord(&level);
  ScriptReader reader;
  std::memset(&reader, 0, sizeof reader);
  if (!OpenScriptFile(&reader, indexName)) {
    ReportFile(indexName, "file not found");
    return FindMissionStart();  // no levels: the fallback loop, so the loop count is never 0
  }
  const char* outerFile = LintFile;
  LintFile = indexName;
  ParseLevelScript(&reader);
  LintFile = outerFile;
  CloseScriptFile(&reader);
  return FindMissionStart();
}

i32 LoadLevelScript() { return LoadLevelScriptFile(LevelIndexFile); }

i32 ActivateLevel(i32 n, i32 skill) {
  LevelTimeLeft = NoTimeLimitMs;
  if (n < 0 || n >= LevelCount) n = 0;
  const LevelRecord* level = &Levels[n];
  if (!level->run.valid) return 0;
  std::memcpy(LevelName, level->name, sizeof LevelName);
  std::memcpy(MissionTexts, level->mission, sizeof MissionTexts);
  BonusProbability = level->bonusesProb;

  // In 64 bits and saturated, so no TIME value and no skill factor can wrap the limit.
  i64 limit = level->timeS >= 2 ? static_cast<i64>(level->timeS) * 1000 : DefaultTimeLimitMs;
  if (skill == 1) {
    limit = limit * 15 / 10;
  } else if (skill == 0) {
    limit = limit * 2;
  }
  const u32 limitMs = limit > static_cast<i64>(UINT32_MAX) ? UINT32_MAX : static_cast<u32>(limit);

  CurrentLevel = *level;
  CurrentLevel.run.pc = 0;
  CurrentLevel.run.waiting = 0;
  CurrentLevel.run.waitMs = 0;
  CurrentLevel.run.waitRedrawsRamp = 0;
  CurrentLevel.run.restorePointIndex = 0;
  LevelTimeLimit = limitMs;
  LevelTimeLeft = limitMs;
  return 1;
}

i32 NextRestorePoint(i32* x, i32* y, i32* a, i32* b) {
  u32& index = CurrentLevel.run.restorePointIndex;
  if (index >= RestorePointCount) return 0;
  const i32* entry = CurrentLevel.restorePoints[index];
  if (static_cast<u32>(entry[0]) >= 256) return 0;
  *x = entry[0];
  *y = entry[1];
  *a = entry[2];
  *b = entry[3];
  ++index;
  return 1;
}
