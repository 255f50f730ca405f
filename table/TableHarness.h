// A headless table: the physics sub-steps of a play frame, run without a window, sound or
// enemies over a surface map and the flipper masks, with the game generator seeded and its
// draws counted. The table comes from a data archive (the surface map, the four flipper
// masks and the constants file the game reads) or is the built-in fixture table, made in
// memory with the game's own writers: a floor, a 30 degree slope, walls, two kickers, a
// bumper, the two lower flippers with masks on their fixed geometry, and a launch lane at
// each launcher.
#pragma once

#include "core/Types.h"
#include "table/BodyState.h"

inline constexpr f64 HarnessSubStepMs = 6.6;

// The fixture table, in table pixels: the surface map is the ball centre's free space, so
// every wall below is already grown by the ball's radius.
inline constexpr u32 FixtureMapWidth = 1024;
inline constexpr u32 FixtureMapHeight = 2040;
inline constexpr u8 FixtureWallKind = 40;      // a plain wall with the default constants
inline constexpr i32 FixtureTopY = 40;         // the top wall ends here
inline constexpr i32 FixtureLaneTopY = 110;    // the lanes open into the top of the table here
inline constexpr i32 FixtureGateRows = 4;      // the lanes' gates, at their tops
inline constexpr i32 FixtureLaneFloorY = 2030; // the lanes' floors lie just below
inline constexpr i32 FixtureLeftLaneX0 = 269;  // lane cells, inclusive
inline constexpr i32 FixtureLeftLaneX1 = 285;
inline constexpr i32 FixtureRightLaneX0 = 740;
inline constexpr i32 FixtureRightLaneX1 = 756;
inline constexpr i32 FixturePlayLeftX = 306;   // the playfield between the lane walls
inline constexpr i32 FixturePlayRightX = 719;
inline constexpr i32 FixtureSlopeInnerLeftX = 424;  // the 30 degree slopes end beside the pivots
inline constexpr i32 FixtureSlopeInnerRightX = 600;
inline constexpr i32 FixtureSlopeInnerY = 1902;
inline constexpr i32 FixtureBumperX = 512;
inline constexpr i32 FixtureBumperY = 700;
inline constexpr i32 FixtureBumperRadius = 22;
// A post whose flat top is the fixture's level floor: too narrow for a ball to rest on.
inline constexpr i32 FixturePostX0 = 498;
inline constexpr i32 FixturePostX1 = 526;
inline constexpr i32 FixturePostY0 = 1300;
inline constexpr i32 FixturePostY1 = 1330;

// Sub-steps run since the table was made.
extern u64 HarnessSubSteps;

// Puts the constants, balls, flippers, maps, elements and the body globals back at their
// start: no table.
void ResetHarnessTable();
// Mounts the archive and loads the table the game would load from it: the constants file,
// the surface map and the four flipper masks. 0 with a message (and no table) when the
// archive cannot be mounted or a file is missing or bad.
i32 LoadHarnessTable(const char* archive, char* message, u32 messageSize);
// Makes the fixture table; 0 when a writer or a loader refused.
i32 BuildHarnessFixture();
// Frees the table and unmounts the archive it came from.
void FreeHarnessTable();

// Seeds the game generator with a run's seed and starts counting its draws.
void SeedHarnessRandom(u32 seed);
u64 HarnessRandomDraws();

// One physics sub-step of a play frame with the flipper buttons held as given, 6.6 ms of
// game time. A ball that stands on open table leaves its launch lane.
void RunHarnessSubStep(u32 leftHeld, u32 rightHeld);

// Whether the ball's cell is blocked while a free cell lies within its radius: the state a
// sub-step must never end in (a ball a flipper carries excepted: the carry holds it on the
// flipper's edge). Probed as the frame step probes it (mirrored above the table).
u32 IsBlockedEnding(i32 ball);
// Whether a ball's step on a plain wall (result 2) left it with more energy, 0.5 |v|^2 +
// G (2000 - y), than it began with, both measured in the coordinates the step worked in
// (mirrored above the table).
u32 IsWallEnergyGain(const BodyState* before, const BodyState* after, i32 result);
