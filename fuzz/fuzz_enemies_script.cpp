// Any bytes as level-script text: compiled once as a level file and once as a level index
// whose LEVEL entries name a level file holding the same bytes. Nothing may crash, and the
// compiled records keep their limits.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/ScriptReader.h"
#include "enemies/LevelScript.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// Kept off the stack: both are large.
LevelRecord Scratch;
ScriptReader Reader;
int DirtyLevels = LevelCount;  // levels the previous input may have written
std::string Folder;

void RemoveFolder() {
  std::remove("F.SCC");
  std::error_code error;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
  std::filesystem::remove(Folder, error);
}

void CheckRecord(const LevelRecord& level) {
  for (const ScriptCommand& command : level.commands) {
    const i32 op = command.words[0];
    Require(op >= OpEndLevel && op <= OpDrawRamp);
    Require(command.words[14] >= -1 && command.words[14] < LevelPathCount);
    if (op == OpAddUnit) {
      const f32 phase = CommandReal(&command, 13);
      Require(phase >= 0.0f && phase < 1.0f);
    }
    if (op == OpDelete) Require(command.words[7] >= 0 && command.words[7] <= 3000);
  }
  for (int i = 0; i < LevelPathCount; ++i) {
    Require(level.points[i].pointCount < 54);
    Require(level.paths[i].pointCount < 54);
  }
  for (i32 slot : level.sequenceSlot) Require(slot >= -1 && slot < CustomSequenceCount);
  for (i32 type : level.enemySubst) Require((type >= 0 && type < UnitTypeCount) || (type >= 1000 && type <= 1009));
  Require(level.endTimeMs >= 0 && level.endTimeMs <= 5000);
}

void CheckSequences() {
  for (const CustomSequence& sequence : CustomSequences) {
    Require((sequence.steps == nullptr) == (sequence.stepCount == 0));
    Require(sequence.stepCount <= static_cast<u32>(SequenceStepMax));
    f64 sum = 0.0;
    for (u32 i = 0; i < sequence.stepCount; ++i) {
      Require(sequence.steps[i].kind <= 2);
      sum += sequence.steps[i].ms;
    }
    Require(sum == sequence.totalMs);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A private, empty working folder: the only file a LEVEL entry can open is the one written
  // below.
  Folder = (std::filesystem::temp_directory_path() / "ov2-fuzz-script-XXXXXX").string();
  if (mkdtemp(Folder.data()) == nullptr || chdir(Folder.c_str()) != 0) std::abort();
  std::atexit(RemoveFolder);
  if (!InitSequenceStepBuffer()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;

  // As a level file.
  FreeCustomSequences();
  InitLevelRecord(&Scratch);
  Scratch.commands[0].words[0] = OpWaitBallsLow;
  Require(OpenScriptText(&Reader, data, static_cast<u32>(size)) == 1);
  CompileLevelText(&Scratch, &Reader, "FUZZ.SCC");
  CloseScriptFile(&Reader);
  CheckRecord(Scratch);
  CheckSequences();

  // As an index. Path separators are taken out so that LEVEL entries stay in the working
  // folder, where "F.SCC" holds the input.
  FILE* file = std::fopen("F.SCC", "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  std::string index(reinterpret_cast<const char*>(data), size);
  for (char& c : index) {
    if (c == '/' || c == '\\') c = '_';
  }
  FreeCustomSequences();
  for (int i = 0; i < DirtyLevels && i < LevelCount; ++i) InitLevelRecord(&Levels[i]);
  Require(OpenScriptText(&Reader, index.data(), static_cast<u32>(index.size())) == 1);
  ParseLevelScript(&Reader);
  CloseScriptFile(&Reader);
  const i32 found = FindMissionStart();
  Require(MissionLoop.loopLevelCount >= 1);
  Require(found == 0 || (MissionLoop.loopStartLevel >= 1 && MissionLoop.loopStartLevel < LevelCount));

  int compiled = 0;
  while (compiled < LevelCount && Levels[compiled].commands[0].words[0] != 0) ++compiled;
  DirtyLevels = compiled + 1;
  for (int i = 0; i < compiled; ++i) {
    Require(Levels[i].run.valid == 1);
    CheckRecord(Levels[i]);
  }
  CheckSequences();
  for (i32 skill = 0; skill < 3; ++skill) {
    if (ActivateLevel(skill, skill)) Require(LevelTimeLimit >= 2000 && LevelTimeLeft == LevelTimeLimit);
  }
  return 0;
}
