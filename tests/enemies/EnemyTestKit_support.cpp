#include "table/Ball.h"
#include "EnemyTestKit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LevelScriptTestUtil.h"
#include "enemies/BonusDrops.h"
#include "enemies/Effects.h"
#include "enemies/HueWobble.h"
#include "enemies/LevelScript.h"
#include "enemies/Projectiles.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitTypes.h"
#include "enemies/UnitUpdate.h"
#include "graphics/ScreenImage.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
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

namespace {

std::vector<u32>& MadeSlots() {
  static std::vector<u32> slots;
  return slots;
}

}  // namespace

void ReadyEnemySide(const std::vector<u32>& slots, i32 frames) {
  FreeEnemySide();
  ResetSpriteInstances();
  for (u32 slot : slots) {
    for (EnemySpriteFile& row : EnemySpriteFiles) {
      if (row.spriteSlot == slot) row.loaded = 1;
    }
    SpriteObject* object = &SpriteObjects[slot];
    *object = SpriteObject{};
    object->cachedFrame = -1;
    ASSERT_EQ(AllocFrameTable(object, frames), 1);
    for (i32 i = 0; i < frames; ++i) object->frames[i].width = object->frames[i].height = 1;
    MadeSlots().push_back(slot);
  }
  InitEffects();
  InitProjectiles();
  InitBonusDrops();
  ClearEffects();
  ClearProjectiles();
  ClearBonusDrops();
  FreeScreenPicture(&SurfaceMap);
  ASSERT_EQ(AllocScreenPicture(&SurfaceMap, 1024, 2048), 1);
  std::memset(SurfaceMap.pixels, 0, static_cast<size_t>(1024) * 2048);
}

void FreeEnemySide() {
  for (u32 slot : MadeSlots()) FreeSprite(&SpriteObjects[slot]);
  MadeSlots().clear();
  FreeScreenPicture(&SurfaceMap);
}

i32 PlaceUnit(i32 index, i32 type, f32 x, f32 y) {
  UnitRecord& unit = Units[index];
  unit = UnitRecord{};
  unit.inUse = 1;
  unit.bonusOnDeath = -1;
  unit.type = type;
  unit.templ = UnitTypeTemplates[type];
  unit.instance = static_cast<u32>(UnitInstanceFirst + index);
  unit.x = unit.homeX = x;
  unit.y = unit.homeY = y;
  unit.hp = unit.templ.hitPoints;
  unit.state = UnitIdle;
  unit.customPathIndex = unit.overlayPathIndex = -1;
  ResetHueWobble(&unit.hue);
  return index;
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
