// Stand-ins for parts of the game not built yet (see NotYetBuilt.h): each does nothing,
// loaders report success and queries report "no".
#include "shell/NotYetBuilt.h"

#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"

// Body physics and balls: nothing moves, nothing is drawn.
BodyState Balls[BallCount];
BodyState ProjectileBodies[ProjectileBodyCount];
i32 CurrentBody;
u32 SteppingProjectiles;
u32 MirroredZone;
i32 StepBodyPhysics(BodyState*, f32) { return 0; }
void CollideBalls(BodyState*) {}
void UpdateBallSprites() {}
void ParkBallSprites() {}

// Game state and game flow.
u32 GameEnded;
u32 PlayDelayMs;
i32 BallsLeft;
void ResetTableForNewGame() {}
void EnterIdleState() {}
void BallDrained(i32) {}
u32 UpdateDrainTimer(i32) { return 0; }
void BallRulesTick(BodyState*) {}
void FrameTimersTick() {}
void UpdateNudge() {}
void ComFlipperTick(i32) {}
void HideInfoPanels() {}

// Flippers.
void StepFlippers(u32, u32, i32) {}
void ResetFlippers() {}
u32 UpdateFlipperFrames(i32) { return 0; }
void UpdateFlipperLights(u32, u32) {}
void PlayFlipperSounds() {}
u32 CanFlipperHit(i32) { return 0; }

// Table assets and the physics constants.
i32 LoadPhysicsConstants() { return 1; }
// Of the table's assets only the title prompt, which the title picture shows; the stand-in
// reports success also when it is missing.
i32 LoadTableAssets() {
  if (LoadSpriteFile(&SpriteObjects[TitlePromptInstance], TitlePromptSpriteName)) {
    SetInstanceSprite(&SpriteObjects[TitlePromptInstance], &SpriteInstances[TitlePromptInstance]);
  }
  return 1;
}
i32 LoadLevelBackground(i32) { return 1; }
void WarmUpPlayfield() {}

// Enemy shots and effects.
Projectile Projectiles[ProjectileCount];
void DestroyProjectile(i32, i32) {}
void SpawnEffect(i32, f32, f32, f32, i32, i32, i32, i32) {}

// Picture menus, dialogs and commands: no menu takes input, no command does anything.
u32 RouteUiInput(platform::WindowHandle, u32, platform::WParam, platform::LParam) { return 0; }
void ShowPauseMenu() {}
void LoadLoadingPictures() {}
void TickLoadingPicture() {}
void ShowLoadingDoneFrame() {}
void ShowDummyDialog() {}
void HandleGameCommand(platform::WindowHandle, u32, platform::WParam, platform::LParam) {}
