// One moving body of the table: the three balls and the four bodies lent to enemy shots
// are all stepped by the same body physics. A plain record of 32-bit fields, copied whole
// (the frame step keeps copies of the three balls to blend their sprites).
#pragma once

#include "core/Types.h"
#include "graphics/BallPose.h"

struct BodyState {
  f32 x;  // position in table pixels, y growing downward
  f32 y;
  f32 z;  // height above the table; 0 for balls
  f32 prevX;  // the position before the last step
  f32 prevY;
  f32 vx;  // velocity in pixels per sub-step
  f32 vy;
  f32 vz;
  f32 maxSpeed;  // speed cap
  i32 radius;
  f32 planeMu;  // friction taken off the speed each step
  f32 planeG;   // gravity added to vy each step
  f32 pushX;    // push from touching balls, added at the start of the next step
  f32 pushY;
  f32 flatTolerance;  // radians: floors within this of level pull no gravity
  i32 layer;          // collision layer, 0 in play
  i32 kind;           // surface kind of the last contact or position; 23 after a launch
  i32 active;         // 1 while in play; an inactive body is not stepped
  i32 holdSteps;      // sub-steps still to wait on a delaying surface
  i32 carryFlipper;   // flipper 0..3 carrying the body, -1 none
  i32 carryStartPhase;
  i32 carrySteps;
  f32 catchX;  // where the carry began
  f32 catchY;
  i32 rolling;         // 1 while rolling along a surface
  f32 surfaceAngle;    // outward normal of that surface
  f32 rollSpeedX;      // ball-texture roll and spin rates
  f32 rollSpeedY;
  f32 spinSpeed;
  u32 drainMs;         // time spent in the drain
  i32 launchLane;      // 1 from a launch until the ball first stands on open table
  BallPose pose;       // the ball texture's pose
  i32 shotIndex;       // the enemy shot a lent body carries
  u32 fireballMs;      // fireball time left
};

// What one step of a body reports.
inline constexpr i32 BodyStepNothing = 0;   // inactive, waiting, free flight or rolling on
inline constexpr i32 BodyStepWall = 2;      // wall contact
inline constexpr i32 BodyStepFlipper = 5;   // struck by a flipper
inline constexpr i32 BodyStepKicked = 6;    // kicked by a bumper or a kicker

inline constexpr i32 BallCount = 3;
inline constexpr i32 ProjectileBodyCount = 4;

// A body at program start: zero everywhere but carried by no flipper.
constexpr BodyState UncarriedBody() {
  BodyState body{};
  body.carryFlipper = -1;
  return body;
}

// The four bodies that carry enemy shots through the flipper zones.
extern BodyState ProjectileBodies[ProjectileBodyCount];

// The index of the ball being stepped or probed; outside 0..2 no ball (no launch lane,
// no roll cache).
extern i32 CurrentBody;
// 1 while the shot-carrying bodies are stepped: shots-only cells pass only then.
extern u32 SteppingProjectiles;
// 1 while a ball of the upper, mirrored zone is stepped or probed: the flipper queries
// then report no flipper.
extern u32 MirroredZone;
