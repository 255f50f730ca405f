// Counts over the 100 enemy units that the level script asks for: marked units, enemies
// left, and the destructible units of a group or a type. A live unit is one in use and not
// destroyed; background units are never counted.
#pragma once

#include "core/Types.h"

// Units with this many hit points or more are not counted as destructible.
inline constexpr f32 IndestructibleHitPoints = 1e6f;

i32 CountMarkedUnits();
// Live units that are neither background units nor plain defenders (type 19).
i32 CountEnemiesLeft();
i32 CountDestructibleUnitsInGroup(i32 group);
i32 CountDestructibleUnitsOfType(i32 type);
i32 CountDestructibleUnits();
