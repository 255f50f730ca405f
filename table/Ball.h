// The three balls: making and placing them, launching one from either launcher, mapping
// table points into the view space of the pre-rendered table, and turning the balls into
// sprites each frame (position, size by depth, texture pose, colour cycling and the trail
// of small effects behind every ball).
#pragma once

#include "core/Types.h"
#include "table/BodyState.h"

// Ball 0 is the main ball, 1 and 2 the extra balls of multi-ball play; sprite instances
// 0..2 show them.
extern BodyState Balls[BallCount];
// Per ball, the game time of its last trail effect.
extern u32 LastTrailMs[BallCount];

// The table rectangle and the view rectangle it maps to.
inline constexpr f32 ViewTableLeft = 24.0f;
inline constexpr f32 ViewTableRight = 933.0f;
inline constexpr f32 ViewTableTop = 31.0f;
inline constexpr f32 ViewTableBottom = 1961.0f;
inline constexpr f32 ViewLeft = -906.215f;
inline constexpr f32 ViewRight = 788.68f;
inline constexpr f32 ViewTop = 3034.822f;
inline constexpr f32 ViewBottom = -566.636f;
inline constexpr f32 ViewHeightOffset = 20.0f;
// The view y of the smallest and of the largest ball frame.
inline constexpr f32 BallFrameFarViewY = 2947.448f;
inline constexpr f32 BallFrameNearViewY = -573.885f;
inline constexpr i32 BallFrameCount = 50;

// The two launchers: side 0 the right one, any other side the left one.
inline constexpr f32 RightLauncherX = 748.0f;
inline constexpr f32 LeftLauncherX = 277.0f;
inline constexpr f32 LauncherY = 2030.0f;

// Where parked ball sprites wait, out of sight.
inline constexpr i32 ParkedBallX = -3392;
inline constexpr i32 ParkedBallY = -3218;
inline constexpr i32 ParkedBallDepth = -15500;

// Trail effects, and the interval between two of them by speed (|vx| + |vy|).
inline constexpr i32 TrailEffect = 18;
inline constexpr i32 FireTrailEffect = 19;
u32 BallTrailIntervalMs(f32 speedSum);

// A fresh body at (0, 0): still, capped at 20, radius 13, the ball's friction and gravity,
// active. Fields it does not name keep their values.
void InitBody(BodyState* body);
// Puts a body at (x, y), previous position too, on the table and still in its texture;
// the velocity stays.
void PlaceBall(BodyState* body, i32 x, i32 y);
// Every ball made fresh; balls 1 and 2 inactive.
void ResetBalls();
// Starts a ball from a launcher with the tuned launch velocity (two draws of the game
// generator, x first). Any ball outside 0..2 is ignored.
void LaunchBall(i32 side, i32 ball);
void ParkBallSprites();
// A table point in the view space of the table camera.
void ProjectTablePoint(f32 x, f32 y, f32 z, f32 out[3]);
// The ball frame (0 smallest, far up the table) for a view y.
i32 BallFrameForViewY(f32 viewY);
// Places the ball sprites for this frame; nothing while the main menu is up.
void UpdateBallSprites();
