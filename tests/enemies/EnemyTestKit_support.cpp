#include "EnemyTestKit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LevelScriptTestUtil.h"
#include "enemies/LevelScript.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitTypes.h"
#include "enemies/UnitUpdate.h"
#include "shell/FrameClock.h"
#include "shell/NotYetBuilt.h"
#include "table/GameState.h"
#include "table/Surface.h"
#include "ui/SaveData.h"

namespace enemy_test {

namespace {

void Record(EnemyEventKind kind, i32 id, f32 x, f32 y, f32 tx, f32 ty) { Tape().push_back({kind, id, x, y, tx, ty}); }

}  // namespace

std::vector<TapeEvent>& Tape() {
  static std::vector<TapeEvent> tape;
  return tape;
}

int CountEvents(EnemyEventKind kind, i32 id) {
  int n = 0;
  for (const TapeEvent& e : Tape()) n += e.kind == kind && e.id == id ? 1 : 0;
  return n;
}

void ResetEnemies(const std::vector<i32>& loadedTypes, i32 skill) {
  ResetUnitTypes();
  for (i32 t : loadedTypes) UnitTypeTemplates[t].loaded = 1;
  GameSettings[SettingSkill] = skill;
  for (BodyState& ball : Balls) ball = BodyState{};
  FreezeTime = 0;
  ResumedGame = 0;
  LevelTimeLeft = 1000000000u;
  GameClock = FrameClock{};
  GameClock.GameTimeMs = 1000;
  LastHitWasPathUnit = 0;
  EyeAllOpen = EyeTurnMs = EyeTurn = 0;
  Tape().clear();
  EnemyEventHook = Record;
}

void StartLevel(const std::string& text) {
  if (SequenceSteps.steps == nullptr) ASSERT_EQ(InitSequenceStepBuffer(), 1);
  levelscript_test::ResetAllLevels();
  auto record = levelscript_test::MakeRecord();
  levelscript_test::CompileText(record.get(), text);
  record->run.valid = 1;
  Levels[1] = *record;
  ASSERT_EQ(ActivateLevel(1, GameSettings[SettingSkill]), 1);
  LevelTimeLeft = 1000000000u;
  ResetLevelScript(1);
}

i32 Tick(u32 ms, int checksPerFrame) {
  GameClock.FrameMs = ms;
  GameClock.FrameDeltaMs = ms;
  GameClock.GameTimeMs += ms;
  UpdateUnits();
  i32 ended = 0;
  for (int i = 0; i < checksPerFrame; ++i) ended = CheckLevelEnd();
  return ended;
}

int LiveUnits() {
  int n = 0;
  for (const UnitRecord& unit : Units) n += IsLiveUnit(&unit) ? 1 : 0;
  return n;
}

int LiveUnitsOfType(i32 type) {
  int n = 0;
  for (const UnitRecord& unit : Units) n += IsLiveUnit(&unit) && unit.type == type ? 1 : 0;
  return n;
}

}  // namespace enemy_test
