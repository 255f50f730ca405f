// Stand-ins for parts of the game not built yet (see NotYetBuilt.h): each does nothing,
// loaders report success and queries report "no".
#include "shell/NotYetBuilt.h"

#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/UiScreenFlags.h"
#include "ui/PictureMenus.h"
#include "ui/SaveData.h"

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
// Of the table's assets only the title prompt, which the title picture shows, and the menu
// pictures; the stand-in reports success also when they are missing.
i32 LoadTableAssets() {
  if (LoadSpriteFile(&SpriteObjects[TitlePromptInstance], TitlePromptSpriteName)) {
    SetInstanceSprite(&SpriteObjects[TitlePromptInstance], &SpriteInstances[TitlePromptInstance]);
  }
  LoadMenuPictures();
  return 1;
}
i32 LoadLevelBackground(i32) { return 1; }
void WarmUpPlayfield() {}

// Enemy shots and effects.
Projectile Projectiles[ProjectileCount];
void DestroyProjectile(i32, i32) {}
void SpawnEffect(i32, f32, f32, f32, i32, i32, i32, i32) {}

// The accelerators.
const platform::Accelerator GameAccelerators[] = {{platform::VK_F1, 106}};
const u32 GameAcceleratorCount = 1;

// ---- Menus and commands ----------------------------------------------------------------

u32 ResumedGame;
i32 Level;
i32 Stage;
i32 SubLevel;
u32 Score;
u32 PendingBonus;
MenuStandInRecord MenuStandInCalls;

namespace {
void RecordMenuCall(MenuStandInCall call) {
  MenuStandInCalls.count[call] += 1;
  if (MenuStandInCalls.orderCount < MenuStandInLogSize) MenuStandInCalls.order[MenuStandInCalls.orderCount++] = call;
}
}  // namespace

void ResetMenuStandIns() {
  MenuStandInCalls = MenuStandInRecord{};
  ResumedGame = 0;
  Level = 0;
  Stage = 0;
  SubLevel = 0;
  Score = 0;
  PendingBonus = 0;
}

void NewGame() {
  RecordMenuCall(CallNewGame);
  MenuStandInCalls.mainMenuAtNewGame = MainMenuShown;
  // A fresh game: stage 1, four spare balls.
  Score = 0;
  PendingBonus = 0;
  Stage = 1;
  SubLevel = 0;
  BallsLeft = 4;
}
i32 ContinueGame() {
  RecordMenuCall(CallContinueGame);
  return 1;
}
i32 StartAtStage(i32 stage) {
  RecordMenuCall(CallStartAtStage);
  MenuStandInCalls.startStage = stage;
  return 1;
}
void EndGame(i32 won) {
  RecordMenuCall(CallEndGame);
  MenuStandInCalls.endGameWon = won;
}
void ResetBonusTimers() { RecordMenuCall(CallResetBonusTimers); }

