// What the shell calls in parts of the game that are not built yet: stand-ins under the
// names those parts will give them. Each does nothing (a loader reports success, a query
// reports "no"), holds only what the shell itself reads, and goes away when its owner
// exists.
#pragma once

#include "core/Types.h"
#include "graphics/BallPose.h"
#include "platform/Window.h"

// ---- The table's moving bodies (body physics, balls) ----------------------------------

// The fields of one moving body that the frame step reads and writes: position, previous
// position, speed in table pixels per sub-step, the catch point of a carrying flipper, the
// carrying flipper (-1 none), the active flag, the three ball-texture rates with the
// texture's pose and, for a body lent to an enemy shot, the shot's index and the surface
// kind of its last contact.
struct BodyState {
  f32 x;
  f32 y;
  f32 z;
  f32 prevX;
  f32 prevY;
  f32 vx;
  f32 vy;
  f32 catchX;
  f32 catchY;
  i32 carryFlipper;
  u32 active;
  f32 rollRateX;
  f32 rollRateY;
  f32 spinRate;
  BallPose pose;  // the ball texture's pose
  i32 shotIndex;
  u32 surfaceKind;
};

inline constexpr i32 BallCount = 3;
inline constexpr i32 ProjectileBodyCount = 4;
extern BodyState Balls[BallCount];
extern BodyState ProjectileBodies[ProjectileBodyCount];

// Globals of the body physics that the frame step writes.
extern i32 CurrentBody;
extern u32 SteppingProjectiles;
extern u32 MirroredZone;

// One integration step of a body; 0 nothing touched, 1 a contact, 2 a wall contact.
i32 StepBodyPhysics(BodyState* body, f32 timeFactor);
void CollideBalls(BodyState* balls);
void UpdateBallSprites();
void ParkBallSprites();

// ---- Game state and game flow ----------------------------------------------------------

extern u32 GameEnded;
extern u32 PlayDelayMs;
extern i32 BallsLeft;

void ResetTableForNewGame();
void EnterIdleState();
void BallDrained(i32 ball);
u32 UpdateDrainTimer(i32 ball);  // 1 when the ball has drained
void BallRulesTick(BodyState* balls);
void FrameTimersTick();
void UpdateNudge();
void ComFlipperTick(i32 player);
void HideInfoPanels();

// ---- Flippers --------------------------------------------------------------------------

void StepFlippers(u32 button, u32 held, i32 stepArgument);
void ResetFlippers();
u32 UpdateFlipperFrames(i32 force);
void UpdateFlipperLights(u32 frameMs, u32 framesChanged);
void PlayFlipperSounds();
u32 CanFlipperHit(i32 flipperZone);

// ---- Table assets and the physics constants ---------------------------------------------

i32 LoadPhysicsConstants();
inline constexpr const char* TitlePromptSpriteName = "RES\\ANIM\\FM_02.IMG";
i32 LoadTableAssets();
i32 LoadLevelBackground(i32 background);
void WarmUpPlayfield();

// ---- Enemy shots and effects ------------------------------------------------------------

inline constexpr i32 ProjectileCount = 50;
struct Projectile {
  u32 battedBack;
  i32 flipperZone;
};
extern Projectile Projectiles[ProjectileCount];
void DestroyProjectile(i32 shot, i32 withEffect);
void SpawnEffect(i32 type, f32 x, f32 y, f32 z, i32 notify, i32 withSound, i32 notifyValue, i32 rowOffset);

// ---- Picture menus, dialogs and commands -------------------------------------------------

// 1 when the active picture screen took the message.
u32 RouteUiInput(platform::WindowHandle window, u32 message, platform::WParam wParam, platform::LParam lParam);
void ShowPauseMenu();
void LoadLoadingPictures();
void TickLoadingPicture();
void ShowLoadingDoneFrame();
void ShowDummyDialog();
void HandleGameCommand(platform::WindowHandle window, u32 message, platform::WParam wParam, platform::LParam lParam);

