// What the shell calls in parts of the game that are not built yet: stand-ins under the
// names those parts will give them. Each does nothing (a loader reports success, a query
// reports "no"), holds only what the shell itself reads, and goes away when its owner
// exists.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"
#include "table/Ball.h"

// ---- The table's moving bodies (body physics, ball-ball collisions) --------------------

// One step of a body: 0 nothing touched, 2 a wall contact, 5 struck by a flipper, 6 kicked
// by a bumper or a kicker.
i32 StepBodyPhysics(BodyState* body, f32 timeFactor);
void CollideBalls(BodyState* balls);

// ---- Game state and game flow ----------------------------------------------------------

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

// ---- Table assets ------------------------------------------------------------------------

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

// The accelerator table "ACCELERATORS_1": F1 sends command 106.
extern const platform::Accelerator GameAccelerators[];
extern const u32 GameAcceleratorCount;

