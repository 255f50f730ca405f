// Helpers of the enemy-unit tests: a level compiled from script text into CurrentLevel, the
// unit tables back to their first state with chosen types loaded, frame ticks with a manual
// game clock, and a tape of the sounds, effects and shots the units asked for.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "enemies/EnemyEvents.h"

namespace enemy_test {

struct TapeEvent {
  EnemyEventKind kind;
  i32 id;
  f32 x, y, tx, ty;
};

// What the units asked for since the last ResetEnemies.
std::vector<TapeEvent>& Tape();
int CountEvents(EnemyEventKind kind, i32 id);

// Every enemy table to its first state; the listed types count as loaded; skill 0..2; no
// ball active; no freeze; an unlimited level time; the game clock at 1000 ms.
void ResetEnemies(const std::vector<i32>& loadedTypes = {0}, i32 skill = 2);
// Compiles a level file's text (ACTIONS block and all) into level 1 and activates it.
void StartLevel(const std::string& text);
// One frame of ms: the game clock advances, the units update, and the level-end check runs
// checksPerFrame times (as the ball rules do per sub-step); 1 when the level has ended.
i32 Tick(u32 ms = 17, int checksPerFrame = 1);
// Ticks until the predicate holds or the time runs out; the ms ticked.
template <typename Predicate>
u32 TickUntil(Predicate done, u32 limitMs, u32 ms = 17) {
  u32 elapsed = 0;
  while (!done() && elapsed < limitMs) {
    Tick(ms);
    elapsed += ms;
  }
  return elapsed;
}

// The shots, effects and capsules: the sprite slots listed get an object of that many
// frames and count as loaded, the three tables are initialised and emptied, the sprite
// instances reset, and the surface map is an open table of 1024 x 2048.
void ReadyEnemySide(const std::vector<u32>& slots, i32 frames = 96);
// Frees what ReadyEnemySide made.
void FreeEnemySide();
// A unit placed directly: in use, idle, at (x, y) with its type's hit points.
i32 PlaceUnit(i32 index, i32 type, f32 x, f32 y);

int LiveUnits();
int LiveUnitsOfType(i32 type);

}  // namespace enemy_test
