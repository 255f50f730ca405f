#include "enemies/UnitCounters.h"

#include "enemies/UnitTypes.h"

namespace {

bool IsCountedUnit(const UnitRecord* unit) { return IsLiveUnit(unit) && !IsBackgroundUnit(unit); }

bool IsDestructible(const UnitRecord* unit) { return IsCountedUnit(unit) && unit->templ.hitPoints < IndestructibleHitPoints; }

}  // namespace

i32 CountMarkedUnits() {
  i32 n = 0;
  for (const UnitRecord& unit : Units) n += IsCountedUnit(&unit) && unit.marked ? 1 : 0;
  return n;
}

i32 CountEnemiesLeft() {
  i32 n = 0;
  for (const UnitRecord& unit : Units) n += IsCountedUnit(&unit) && unit.type != TypeDefender ? 1 : 0;
  return n;
}

i32 CountDestructibleUnitsInGroup(i32 group) {
  i32 n = 0;
  for (const UnitRecord& unit : Units) n += IsDestructible(&unit) && unit.group == group ? 1 : 0;
  return n;
}

i32 CountDestructibleUnitsOfType(i32 type) {
  i32 n = 0;
  for (const UnitRecord& unit : Units) n += IsDestructible(&unit) && unit.type == type ? 1 : 0;
  return n;
}

i32 CountDestructibleUnits() {
  i32 n = 0;
  for (const UnitRecord& unit : Units) n += IsDestructible(&unit) ? 1 : 0;
  return n;
}
