// What the shell calls in parts of the game that are not built yet: stand-ins under the
// names those parts will give them. Each does nothing (a loader reports success, a query
// reports "no"), holds only what the shell itself reads, and goes away when its owner
// exists.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"
#include "table/Ball.h"

// ---- Game state and game flow ----------------------------------------------------------

void ResetTableForNewGame();
void EnterIdleState();
void BallDrained(i32 ball);
u32 UpdateDrainTimer(i32 ball);  // 1 when the ball has drained
void BallRulesTick(BodyState* balls);
void FrameTimersTick();
void ComFlipperTick(i32 player);
void HideInfoPanels();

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

