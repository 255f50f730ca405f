// ov2tool script: compiles a level index and its level files through the game's own compiler
// and prints the compiled records as JSON.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ToolCommand.h"
#include "core/GameFile.h"
#include "enemies/LevelScript.h"

namespace {

struct IgnoredLine {
  std::string file;
  u32 line;
  std::string reason;
  std::string text;
};

std::vector<IgnoredLine>& IgnoredLines() {
  static std::vector<IgnoredLine> lines;
  return lines;
}

void CollectIgnoredLine(const char* file, u32 line, const char* reason, const char* text) {
  IgnoredLines().push_back(IgnoredLine{file, line, reason, text});
}

// A JSON string: quotes, backslashes and control characters escaped; bytes of 0x80 and above
// are written as the Latin-1 characters they stand for, so the output is always valid JSON.
void PrintString(FILE* out, const char* text) {
  std::fputc('"', out);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    const unsigned char c = *p;
    if (c == '"' || c == '\\') {
      std::fputc('\\', out);
      std::fputc(c, out);
    } else if (c == '\n') {
      std::fputs("\\n", out);
    } else if (c == '\t') {
      std::fputs("\\t", out);
    } else if (c == '\r') {
      std::fputs("\\r", out);
    } else if (c < 0x20 || c >= 0x7F) {
      std::fprintf(out, "\\u%04x", c);
    } else {
      std::fputc(c, out);
    }
  }
  std::fputc('"', out);
}

// Reals with enough digits to round-trip an f32; not-a-number and infinities are null.
void PrintReal(FILE* out, f64 value) {
  if (!std::isfinite(value)) {
    std::fputs("null", out);
    return;
  }
  std::fprintf(out, "%.9g", value);
}

const char* OpcodeName(i32 opcode) {
  static const char* const names[] = {
      "ENDLEVEL",      "LOOP",           "ENDLOOP",         "ENDLOOPON",        "ADDUNIT",      "HIDDENADDCUNIT",
      "RESETRELPATHPOS", "RESETXPATHPOS", "RESETYPATHPOS",  "MOVE",             "MOVERINGS",    "MOVEDEFENDERS",
      "DELETERINGS",   "DELETEDEFENDERS", "TRANSFORMTORINGS", "MOVECPATH",      "SETCPATH",     "SETCPATH2",
      "WAIT",          "WAITMASK",       "FIRE",            "FIREFAST",         "RETURN",       "RESTORE",
      "DELETE",        "PATHTIME",       "RESTORETIME",     "STARTPOS",         "SETCSEQ",      "TRANSFORMTOTYPE",
      "WAITBALLSLOW",  "DRAWRAMP",
  };
  return opcode >= 0 && opcode < static_cast<i32>(std::size(names)) ? names[opcode] : "UNKNOWN";
}

bool IsZeroCommand(const ScriptCommand& command) {
  for (i32 w : command.words) {
    if (w != 0) return false;
  }
  return true;
}

void PrintPath(FILE* out, int index, const PathRecord& path, const PathOrigin& origin) {
  std::fprintf(out, "{\"index\": %d, \"origin\": [%d, %d], \"triggers\": [", index, origin.x, origin.y);
  bool first = true;
  for (i32 trigger : path.triggerSegment) {
    if (trigger == -1) continue;
    std::fprintf(out, "%s%d", first ? "" : ", ", trigger);
    first = false;
  }
  std::fputs("], \"points\": [", out);
  for (u32 i = 0; i < path.pointCount && i < PathPointMax; ++i) {
    std::fputs(i == 0 ? "[" : ", [", out);
    PrintReal(out, path.point[i][0]);
    std::fputs(", ", out);
    PrintReal(out, path.point[i][1]);
    std::fputc(']', out);
  }
  std::fputs("]}", out);
}

void PrintLevel(FILE* out, int slot, const LevelRecord& level) {
  std::fprintf(out, "    {\"slot\": %d, \"name\": ", slot);
  PrintString(out, level.name);
  std::fputs(", \"file\": ", out);
  PrintString(out, level.file);
  std::fprintf(out, ", \"timeS\": %d, \"endTimeMs\": %d, \"background\": %d, \"bossLevel\": %u, \"restoreShield\": %d,\n",
               level.timeS, level.endTimeMs, level.background, level.bossLevel, level.restoreShield);
  std::fputs("     \"missions\": [", out);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) std::fputs(", ", out);
    PrintString(out, level.mission[i]);
  }
  std::fputs("],\n     \"bonusesProb\": ", out);
  PrintReal(out, level.bonusesProb);
  std::fputs(", \"enemyAttack\": ", out);
  PrintReal(out, level.run.enemyAttack);
  std::fputs(", \"enemyDefence\": ", out);
  PrintReal(out, level.run.enemyDefence);
  std::fprintf(out, ", \"start\": [%d, %d],\n     \"substitutions\": [", level.startX, level.startY);
  bool first = true;
  for (int i = 0; i < UnitTypeCount; ++i) {
    if (level.enemySubst[i] == i) continue;
    std::fprintf(out, "%s{\"type\": %d, \"becomes\": %d}", first ? "" : ", ", i, level.enemySubst[i]);
    first = false;
  }
  std::fputs("],\n     \"paths\": [", out);
  first = true;
  for (int i = 0; i < LevelPathCount; ++i) {
    if (level.paths[i].pointCount == 0) continue;
    std::fputs(first ? "\n       " : ",\n       ", out);
    PrintPath(out, i, level.paths[i], level.pathOrigins[i]);
    first = false;
  }
  std::fputs("],\n     \"sequences\": [", out);
  first = true;
  for (int i = 0; i < LevelSequenceCount; ++i) {
    if (level.sequenceSlot[i] < 0) continue;
    std::fprintf(out, "%s{\"index\": %d, \"slot\": %d}", first ? "" : ", ", i, level.sequenceSlot[i]);
    first = false;
  }
  int count = LevelCommandCount;
  while (count > 0 && IsZeroCommand(level.commands[count - 1])) --count;
  std::fputs("],\n     \"commands\": [", out);
  for (int i = 0; i < count; ++i) {
    const ScriptCommand& command = level.commands[i];
    std::fprintf(out, "%s\n       {\"index\": %d, \"op\": %d, \"name\": \"%s\", \"words\": [", i == 0 ? "" : ",", i,
                 command.words[0], OpcodeName(command.words[0]));
    for (int k = 0; k < ScriptCommandWords; ++k) {
      if (k > 0) std::fputs(", ", out);
      if (k == 10 || k == 13) {
        PrintReal(out, CommandReal(&command, k));
      } else {
        std::fprintf(out, "%d", command.words[k]);
      }
    }
    std::fputs("]}", out);
  }
  std::fputs("]}", out);
}

void PrintDump(FILE* out, const char* index, i32 loopFound) {
  std::fputs("{\n  \"index\": ", out);
  PrintString(out, index);
  std::fputs(",\n  \"levels\": [\n", out);
  bool first = true;
  for (int i = 0; i < LevelCount; ++i) {
    if (!Levels[i].run.valid) continue;
    if (!first) std::fputs(",\n", out);
    PrintLevel(out, i, Levels[i]);
    first = false;
  }
  std::fputs("\n  ],\n  \"customSequences\": [", out);
  first = true;
  for (int i = 0; i < CustomSequenceCount; ++i) {
    const CustomSequence& sequence = CustomSequences[i];
    if (sequence.steps == nullptr) continue;
    std::fprintf(out, "%s\n    {\"slot\": %d, \"stepCount\": %u, \"totalMs\": ", first ? "" : ",", i, sequence.stepCount);
    PrintReal(out, sequence.totalMs);
    std::fputs(", \"steps\": [", out);
    for (u32 s = 0; s < sequence.stepCount; ++s) {
      const SequenceStep& step = sequence.steps[s];
      std::fprintf(out, "%s{\"kind\": %u, \"frame\": %u, \"ms\": %u, \"time\": ", s == 0 ? "" : ", ", step.kind, step.frame,
                   step.ms);
      PrintReal(out, step.time);
      std::fputc('}', out);
    }
    std::fputs("]}", out);
    first = false;
  }
  std::fprintf(out,
               "],\n  \"missionLoop\": {\"found\": %s, \"loopFromStage\": %d, \"loopStartLevel\": %d, "
               "\"loopLevelCount\": %d},\n  \"ignored\": [",
               loopFound ? "true" : "false", MissionLoop.loopFromStage, MissionLoop.loopStartLevel,
               MissionLoop.loopLevelCount);
  first = true;
  for (const IgnoredLine& line : IgnoredLines()) {
    std::fputs(first ? "\n    {\"file\": " : ",\n    {\"file\": ", out);
    PrintString(out, line.file.c_str());
    std::fprintf(out, ", \"line\": %u, \"reason\": ", line.line);
    PrintString(out, line.reason.c_str());
    std::fputs(", \"text\": ", out);
    PrintString(out, line.text.c_str());
    std::fputc('}', out);
    first = false;
  }
  std::fputs("]\n}\n", out);
}

int RunScript(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "dump") != 0) return ToolFail("usage: ov2tool script dump INDEX [--archive A] [--lint]");
  const char* index = nullptr;
  const char* archive = nullptr;
  bool lint = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--archive") == 0 && i + 1 < argc) {
      archive = argv[++i];
    } else if (std::strcmp(argv[i], "--lint") == 0) {
      lint = true;
    } else if (argv[i][0] != '-' && index == nullptr) {
      index = argv[i];
    } else {
      return ToolFail("usage: ov2tool script dump INDEX [--archive A] [--lint]");
    }
  }
  if (index == nullptr) return ToolFail("usage: ov2tool script dump INDEX [--archive A] [--lint]");
  if (archive != nullptr && !MountArchive(archive)) return ToolFail("cannot mount archive '%s'", archive);
  if (!GameFileExists(index)) return ToolFail("cannot open level index '%s'", index);
  if (!InitSequenceStepBuffer()) return ToolFail("out of memory");

  IgnoredLines().clear();
  LevelScriptLint = CollectIgnoredLine;
  const i32 loopFound = LoadLevelScriptFile(index);
  LevelScriptLint = nullptr;

  PrintDump(stdout, index, loopFound);
  if (lint) {
    for (const IgnoredLine& line : IgnoredLines()) {
      std::fprintf(stderr, "%s:%u: %s: %s\n", line.file.c_str(), line.line, line.reason.c_str(), line.text.c_str());
    }
  }
  FreeCustomSequences();
  return std::fflush(stdout) == 0 ? 0 : ToolFail("cannot write the output");
}

ToolCommand kCmd("script", "ov2tool script dump INDEX [--archive A] [--lint]", RunScript);

}  // namespace
