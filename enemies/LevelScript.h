// The level script: the level index and the per-level script files are compiled once at
// start-up into 256 level records (command lists, custom paths, unit-type substitutions,
// custom animation sequences); a level start copies one record into CurrentLevel, which the
// script runner executes.
#pragma once

#include "core/ScriptReader.h"
#include "core/Types.h"
#include "enemies/UnitPath.h"

inline constexpr int LevelCount = 256;
inline constexpr int LevelCommandCount = 2048;
inline constexpr int ScriptCommandWords = 15;
inline constexpr int LevelPathCount = 16;
inline constexpr int LevelSequenceCount = 32;
inline constexpr int UnitTypeCount = 100;
inline constexpr int RestorePointCount = 100;
inline constexpr int LevelTextChars = 64;
inline constexpr int CustomSequenceCount = 256;
inline constexpr int SequenceStepCapacity = 8192;
inline constexpr int SequenceStepMax = 8191;
inline constexpr char LevelIndexFile[] = "RES\\RQ2LEVEL.SCC";

// Opcodes of the compiled commands (word 0).
enum ScriptOpcodes : i32 {
  OpEndLevel = 0,
  OpLoop = 1,
  OpEndLoop = 2,
  OpEndLoopOn = 3,
  OpAddUnit = 4,
  OpHiddenAddUnit = 5,
  OpResetRelPathPos = 6,
  OpResetXPathPos = 7,
  OpResetYPathPos = 8,
  OpMove = 9,
  OpMoveRings = 10,
  OpMoveDefenders = 11,
  OpDeleteRings = 12,
  OpDeleteDefenders = 13,
  OpTransformToRings = 14,
  OpMoveCPath = 15,
  OpSetCPath = 16,
  OpSetCPath2 = 17,
  OpWait = 18,
  OpWaitMask = 19,
  OpFire = 20,
  OpFireFast = 21,
  OpReturn = 22,
  OpRestore = 23,
  OpDelete = 24,
  OpPathTime = 25,
  OpRestoreTime = 26,
  OpStartPos = 27,
  OpSetCSeq = 28,
  OpTransformToType = 29,
  OpWaitBallsLow = 30,
  OpDrawRamp = 31,
};

// One compiled command: [0] opcode, [1] .. [14] arguments. Words [10] (a time in seconds) and
// [13] (a path phase) hold f32 bit patterns; read and write them with CommandReal and
// SetCommandReal.
struct ScriptCommand {
  i32 words[ScriptCommandWords];
};

f32 CommandReal(const ScriptCommand* command, int word);
void SetCommandReal(ScriptCommand* command, int word, f32 value);

// The script's run state, written by the runner; the compiler sets only enemyAttack,
// enemyDefence and valid.
struct ScriptRunState {
  u32 pc;
  u32 waiting;
  u32 waitMs;
  u32 waitRedrawsRamp;
  u32 loopStart;
  i32 iteration;
  i32 loopCount;
  f32 enemyAttack;
  f32 enemyDefence;
  u32 valid;
  u32 loopMode;
  u32 loopEnded;
  u32 allDestroyed;
  u32 scriptEnded;
  u32 msSinceEnd;
  u32 restorePointIndex;
};

struct PathOrigin {
  i32 x;
  i32 y;
};

struct LevelRecord {
  char name[LevelTextChars];
  char file[LevelTextChars];
  i32 timeS;
  u32 playMs;
  i32 endTimeMs;
  i32 background;
  u32 bossLevel;
  i32 restoreShield;
  char mission[4][LevelTextChars];
  f32 bonusesProb;
  i32 startX;
  i32 startY;
  i32 restorePoints[RestorePointCount][4];
  ScriptCommand commands[LevelCommandCount];
  ScriptRunState run;
  PathRecord points[LevelPathCount];  // CPATHPOINTS tables, used only while compiling
  PathRecord paths[LevelPathCount];   // CPATH results, followed by the units
  PathOrigin pathOrigins[LevelPathCount];
  i32 enemySubst[UnitTypeCount];
  i32 sequenceSlot[LevelSequenceCount];
};

// One step of a custom animation sequence: kind 0 end, 1 show frame, 2 fire; frame 255 keeps
// the current frame; time is the step's end from the start of the sequence in ms.
struct SequenceStep {
  u8 kind;
  u8 frame;
  u16 ms;
  f32 time;
};

struct CustomSequence {
  u32 stepCount;
  f64 totalMs;
  SequenceStep* steps;  // MemAlloc block of stepCount steps
};

// The build buffer of the sequence being compiled.
struct SequenceStepBuffer {
  SequenceStep* steps;  // MemAlloc block of SequenceStepCapacity steps
  u32 stepCount;
};

struct MissionLoopRecord {
  i32 loopFromStage;
  i32 loopStartLevel;
  i32 loopLevelCount;
};

extern LevelRecord Levels[LevelCount];
extern LevelRecord CurrentLevel;
extern CustomSequence CustomSequences[CustomSequenceCount];
extern SequenceStepBuffer SequenceSteps;
extern MissionLoopRecord MissionLoop;

// What a level start hands to the game flow and the info panels.
extern char LevelName[LevelTextChars];
extern char MissionTexts[4][LevelTextChars];
extern f32 BonusProbability;
extern u32 LevelTimeLimit;
extern u32 LevelTimeLeft;

// Developer hook, null in the game: told about every script line the compiler ignores, with
// the file, the line number (0 for a whole file) and a short reason.
using LevelScriptLintFn = void (*)(const char* file, u32 line, const char* reason, const char* text);
extern LevelScriptLintFn LevelScriptLint;

i32 InitSequenceStepBuffer();
void FreeCustomSequences();
// Compiles the level index "RES\RQ2LEVEL.SCC" and every level file it names; 1 when the index
// was read and the looping stage was found.
i32 LoadLevelScript();
// The same for an index of another name (developer tools, tests).
i32 LoadLevelScriptFile(const char* indexName);
// Level start: copies level n into CurrentLevel and sets the level time, scaled for the
// skill 0..2; 0 when level n was not compiled.
i32 ActivateLevel(i32 n, i32 skill);
i32 NextRestorePoint(i32* x, i32* y, i32* a, i32* b);

// The unit type that a command's type number stands for in the level, or -1 when it names
// no unit (a number outside 0..99, or a substitute outside 0..99).
i32 LookUpUnitType(const LevelRecord* level, i32 typeNumber);
// 1 for the background indices 0..7 that can make up a stage; -1 (unset) and every other
// value are not backgrounds.
i32 IsBackgroundIndex(i32 background);

// The compiler's steps.
void InitLevelRecord(LevelRecord* record);
void ParseLevelScript(ScriptReader* reader);
i32 CompileLevelFile(LevelRecord* record);
// Compiles the lines of an open level file into a record prepared by CompileLevelFile's
// first step; the file name is used only for the lint hook.
void CompileLevelText(LevelRecord* record, ScriptReader* reader, const char* fileName);
i32 ParseActionLine(ScriptReader* reader, LevelRecord* record, i32* commandIndex);
i32 ParseSequenceLine(ScriptReader* reader);
i32 AppendSequenceStep(u8 kind, u8 frame, u16 ms);
i32 StoreCustomSequence(LevelRecord* record, i32 index);
i32 FindMissionStart();
