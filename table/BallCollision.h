// The balls against each other: after every sub-step, touching balls push each other
// apart, overlapping ones are rewound to their contact and exchange their speeds along the
// line of centres, and balls resting together in a corner are calmed.
#pragma once

#include "core/Types.h"
#include "table/BodyState.h"

// The game time of the last spark of a ball-ball impact.
extern u32 LastBallClickMs;

inline constexpr f32 BallContactMargin = 0.1f;
inline constexpr f32 BallCornerDamping = 0.6f;
inline constexpr f32 BallCornerRestSpeed = 0.1f;
inline constexpr f32 BallExchangeDamping = 0.9f;
inline constexpr f32 BallExchangeMinSpeed = 0.1f;
inline constexpr f32 BallSparkSpeed = 1.0f;
inline constexpr u32 BallSparkIntervalMs = 100;
inline constexpr i32 BallBackOffParts = 20;

// Settles every touching pair of the three balls; 1 when at least one pair overlapped.
i32 CollideBalls(BodyState* balls);
// Another active ball touches ball i on its left and another on its right.
u32 IsBallSqueezed(const BodyState* balls, i32 i);
// An active ball other than i has its centre closer than two of i's radii to (x, y).
u32 OverlapsOtherBall(const BodyState* balls, f32 x, f32 y, i32 i);
// The 20 points from (x, y) to (tx, ty), the last the target, all lie on free cells.
u32 IsPathFree(i32 layer, f32 x, f32 y, f32 tx, f32 ty);
// Moves the body onto a free cell farther than 2r from (ox, oy); 0 when none is near.
u32 FindSpotAwayFromBall(BodyState* body, f32 ox, f32 oy, f32 r);
f32 DistanceSquared(f32 x1, f32 y1, f32 x2, f32 y2);

// Frees balls that stick together (nothing in the game calls it). Every call adds each
// ball's displacement and speed since the last call; with unstick set, a ball that moved
// less than a quarter of its accumulated speed steps along a tenth of its accumulated
// displacement, up to 10 times, onto free cells clear of the other balls, and the sums
// start again.
void UnstickBalls(BodyState* balls, i32 unstick);
