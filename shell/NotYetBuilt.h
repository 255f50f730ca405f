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

// The accelerator table "ACCELERATORS_1": F1 sends command 106.
extern const platform::Accelerator GameAccelerators[];
extern const u32 GameAcceleratorCount;

// ---- Menus and commands ------------------------------------------------------------------
// The game flow the commands start and end games with. Each
// stand-in records its calls (in MenuStandInCalls) so the command tests can check them.

extern u32 ResumedGame;  // 1 when the game was continued or started at a mission
extern i32 Level;        // from 1
extern i32 Stage;        // the mission 1..6
extern i32 SubLevel;
extern u32 Score;
extern u32 PendingBonus;

void NewGame();
i32 ContinueGame();
i32 StartAtStage(i32 stage);
void EndGame(i32 won);
void ResetBonusTimers();

enum MenuStandInCall : u32 {
  CallNewGame,
  CallContinueGame,
  CallStartAtStage,
  CallEndGame,
  CallResetBonusTimers,
  MenuStandInCallKinds
};
inline constexpr u32 MenuStandInLogSize = 64;
struct MenuStandInRecord {
  u32 count[MenuStandInCallKinds];
  u32 order[MenuStandInLogSize];  // the calls in order (the first MenuStandInLogSize)
  u32 orderCount;
  i32 startStage;          // StartAtStage's argument
  i32 endGameWon;          // EndGame's argument
  u32 mainMenuAtNewGame;   // MainMenuShown when NewGame was called
};
extern MenuStandInRecord MenuStandInCalls;
void ResetMenuStandIns();
