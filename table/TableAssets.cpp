#include "table/TableAssets.h"

#include <cstring>

#include "core/Random.h"
#include "enemies/BonusDrops.h"
#include "enemies/Effects.h"
#include "enemies/LevelScript.h"
#include "enemies/Projectiles.h"
#include "enemies/ScriptRunner.h"
#include "enemies/UnitTypes.h"
#include "graphics/BackgroundComposition.h"
#include "graphics/BallSprite.h"
#include "graphics/Blitters.h"
#include "graphics/DepthMap.h"
#include "graphics/Font.h"
#include "graphics/J24Sprite.h"
#include "graphics/MapsFile.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "graphics/TextSprite.h"
#include "shell/LevelLoadThread.h"
#include "shell/Startup.h"
#include "table/Ball.h"
#include "table/ConstantsFile.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/Score.h"
#include "table/Surface.h"
#include "table/TableElement.h"
#include "ui/PictureMenus.h"

const char BackgroundFiles[BackgroundFileCount][BackgroundFileNameSize] = {
    "RES\\TGA\\BG_0001.JPG", "RES\\TGA\\BG_0002.JPG", "RES\\TGA\\BG_0003.JPG", "RES\\TGA\\BG_0004.JPG",
    "RES\\TGA\\BG_0005.JPG", "RES\\TGA\\BG_0006.JPG", "", "",
};
ImageRecord LevelBackgroundPicture;

namespace {

constexpr i32 BallInstanceCount = 3;
constexpr f32 BallMeasureCentre = 63.0f;  // the disc's centre in the design frames

bool HasName(const char* name) { return name != nullptr && name[0] != '\0'; }

// Loads an animation into a slot, freeing what the slot held; 0 for a slot beyond the table.
i32 LoadSlot(u32 slot, const char* file, const char* maskFile) {
  if (slot >= static_cast<u32>(J24SpriteCount)) return 0;
  J24Sprite* sprite = &J24Sprites[slot];
  FreeJ24Sprite(sprite);
  return LoadJ24Sprite(sprite, file, maskFile, 0, 0);
}

bool HasAnimation(const TableElement& e) {
  return HasName(e.AnimationFile) && e.AnimationSlot < static_cast<u32>(J24SpriteCount);
}

bool HasFlipperAnimation(const Flipper& f) {
  return HasName(f.AnimationFile) && f.AnimationSlot < static_cast<u32>(J24SpriteCount);
}

// A flipper's extra animations, in order up to the first slot beyond the table or empty name.
template <typename Fn>
void ForEachExtraAnimation(const Flipper& f, Fn fn) {
  for (const FlipperExtraAnimation& extra : f.ExtraAnimations) {
    if (extra.slot >= static_cast<u32>(J24SpriteCount) || !HasName(extra.file)) break;
    fn(extra);
  }
}

// The flipper's picture and its extra animations into their slots; 1 when all loaded.
i32 LoadFlipperAnimations(const Flipper& f) {
  i32 ok = 1;
  if (HasFlipperAnimation(f) && !LoadSlot(f.AnimationSlot, f.AnimationFile, f.AnimationMaskFile)) ok = 0;
  ForEachExtraAnimation(f, [&](const FlipperExtraAnimation& extra) {
    if (!LoadSlot(extra.slot, extra.file, extra.maskFile)) ok = 0;
  });
  return ok;
}

// The flipper's surface mask at table size: never scaled, never remapped, its codes kept.
i32 LoadFlipperMask(Flipper* f) {
  FreeSprite(&f->MaskObject);
  f->MaskInstance = SpriteInstance{};
  if (!LoadSpriteFile(&f->MaskObject, f->MaskFile) || !UnpackAllFrames(&f->MaskObject)) {
    FreeSprite(&f->MaskObject);
    return 0;
  }
  SetInstanceSprite(&f->MaskObject, &f->MaskInstance);
  SetInstancePosition(&f->MaskInstance, f->Box.x, f->Box.y, -1);
  HideInstance(&f->MaskInstance);
  return 1;
}

// The ball sprite in slot 0, with the shade tables built from its own palette.
i32 LoadBallSpriteAndShades() {
  u8 captured[SpritePaletteSize] = {};
  const u32 remap = RemapToOverridePalette;
  RemapToOverridePalette = 1;
  PaletteCapture = captured;
  const i32 ok = LoadBallSprite(&SpriteObjects[0], BallSpriteFileName);
  RemapToOverridePalette = remap;
  PaletteCapture = nullptr;
  BuildShadeTables(captured, 0);
  return ok;
}

void PlaceBallInstances() {
  for (i32 i = 0; i < BallInstanceCount; ++i) {
    SpriteInstance* instance = &SpriteInstances[BallInstanceFirst + i];
    SetInstanceSprite(&SpriteObjects[0], instance);
    SetInstanceFrame(instance, 0);
    SetInstanceBallFlags(instance, 1);
    SetInstanceZBuffer(instance, PlayfieldDepth.data);
    SetInstancePosition(instance, ParkedBallX, ParkedBallY, ParkedBallDepth);
  }
}


// The enemy side at start-up: the script's sequence steps and levels, the enemy sprites,
// then the shots, effects, unit types and capsules, which test what loaded.
i32 LoadEnemySideAssets() {
  i32 ok = 1;
  if (!InitSequenceStepBuffer()) ok = 0;
  if (!LoadLevelScript()) ok = 0;
  if (!LoadEnemySprites()) ok = 0;
  TickLoadingPicture();
  if (!InitProjectiles()) ok = 0;
  if (!InitEffects()) ok = 0;
  if (!InitUnitTypes()) ok = 0;
  if (!InitBonusDrops()) ok = 0;
  return ok;
}

}  // namespace

i32 IsUsableBackground(i32 n) { return IsBackgroundIndex(n) && HasName(BackgroundFiles[n]) ? 1 : 0; }

i32 LoadTableAssets() {
  ResetSurfaceTables();
  ResetBalls();
  LaunchBall(0, 0);
  LoadPhysicsConstants();

  ReadMapsFile(BallBlendFileName, BallBlendTable);
  TickLoadingPicture();

  const i32 playfield = LoadPlayfieldAndFlippers();
  LoadGameAssets();  // a missing element, script or font leaves only that part out

  SetScalingOrigin(0, 0);
  ResampleKeyThreshold = 3;

  const i32 ball = LoadBallSpriteAndShades();
  TickLoadingPicture();
  const i32 centre = static_cast<i32>(BallMeasureCentre * Screen.scale) - 1;
  MeasureFrameRowExtents(&SpriteObjects[0], centre, centre);
  PlaceBallInstances();

  TickLoadingPicture();
  const i32 menus = LoadMenuPictures();
  TickLoadingPicture();
  TickLoadingPicture();
  return playfield && ball && menus ? 1 : 0;
}

i32 LoadPlayfieldAndFlippers() {
  i32 ok = 1;
  if (!LoadDepthMap(PlayfieldDepthFileName, &PlayfieldDepth)) ok = 0;
  if (!LoadSurfaceMaps()) ok = 0;
  TickLoadingPicture();

  // The masks keep their table-pixel size and their surface codes.
  const u32 remap = RemapToOverridePalette;
  const u32 scaled = Screen.scaled;
  const u32 fileColourTables = FileColourTables;
  RemapToOverridePalette = 0;
  Screen.scaled = 0;
  FileColourTables = 0;
  for (i32 i = 0; i < FlipperCount; ++i) {
    Flipper* f = &Flippers[i];
    f->MaxPhase = FlipperMaxPhase;
    const i32 source = f->GeometrySource;
    if (source >= 0 && source < FlipperCount) {
      // Only a real flipper lends its geometry; -1 means the flipper has a mask of its own.
      f->Pivot = Flippers[source].Pivot;
      f->Box = Flippers[source].Box;
      f->CradleBox = Flippers[source].CradleBox;
    } else if (!LoadFlipperMask(f)) {
      ok = 0;
    }
    TickLoadingPicture();
  }
  RemapToOverridePalette = remap;
  Screen.scaled = scaled;
  FileColourTables = fileColourTables;

  for (Flipper& f : Flippers) {
    if (!LoadFlipperAnimations(f)) ok = 0;
    if (HasName(f.DepthFile) && !LoadDepthFrames(f.DepthFile, &f.DepthFrames)) ok = 0;
  }
  BuildFlipperKeyPhaseSets();
  TickLoadingPicture();

  if (!LoadSlot(FlipperLightsSlot, FlipperLightsFile, nullptr)) ok = 0;
  return ok;
}

i32 LoadGameAssets() {
  i32 ok = 1;
  Background = 0;
  for (i32 i = 0; i < ElementCount; ++i) {
    TableElement& e = ElementTemplate[i];
    if (HasAnimation(e) && !LoadSlot(e.AnimationSlot, e.AnimationFile, e.AnimationMaskFile)) ok = 0;
    if (HasName(e.DepthFile) && !LoadDepthFrames(e.DepthFile, &e.ElementDepthFrames)) ok = 0;
    if (e.Partner >= 0 && e.Partner < ElementCount) {
      e.X = ElementTemplate[e.Partner].X;
      e.Y = -ElementTemplate[e.Partner].Y;
    }
    TickLoadingPicture();
  }

  FreeSprite(&SpriteObjects[TitlePromptInstance]);
  if (LoadSpriteFile(&SpriteObjects[TitlePromptInstance], TitlePromptSpriteName)) {
    SetInstanceSprite(&SpriteObjects[TitlePromptInstance], &SpriteInstances[TitlePromptInstance]);
  } else {
    ok = 0;
  }

  CopyElementsFromTemplate();
  TickLoadingPicture();

  if (!LoadEnemySideAssets()) ok = 0;
  if (!LoadAllFonts()) ok = 0;
  if (!ActivateLevel(1, CurrentSkill())) ok = 0;
  ResetLevelScript(1);
  return ok;
}

i32 LoadLevelBackground(i32 n) {
  if (!IsUsableBackground(n)) return 0;
  FreeImageRecord(&LevelBackgroundPicture);
  if (LoadJpegImage(&LevelBackgroundPicture, BackgroundFiles[n]) &&
      ConvertImageToScreenFormat(&LevelBackgroundPicture, &Screen)) {
    return 1;
  }
  FreeImageRecord(&LevelBackgroundPicture);
  return 0;
}

i32 ReloadElementAnimations() {
  i32 ok = 1;
  for (const TableElement& e : ElementTemplate) {
    if (HasAnimation(e) && !LoadSlot(e.AnimationSlot, e.AnimationFile, e.AnimationMaskFile)) ok = 0;
  }
  return ok;
}

i32 ReloadFlipperAnimations() {
  i32 ok = 1;
  for (const Flipper& f : Flippers) {
    if (!LoadFlipperAnimations(f)) ok = 0;
  }
  if (!LoadSlot(FlipperLightsSlot, FlipperLightsFile, nullptr)) ok = 0;
  return ok;
}

void WarmUpPlayfield() {
  if (IsLevelLoadBusy()) return;
  for (i32 i = 0; i < 40000; ++i) {
    const i32 y = RuntimeRandom(static_cast<i32>(SurfaceMap.height));
    const i32 x = RuntimeRandom(static_cast<i32>(SurfaceMap.width));
    GetSurfaceAt(0, x, y);
  }
  TouchDepthMap(&PlayfieldDepth);
  for (const Flipper& f : Flippers) {
    if (HasName(f.DepthFile)) TouchDepthFrames(&f.DepthFrames);
  }
}

void GatherLevelBackgroundParts(LevelBackgroundParts* parts) {
  *parts = LevelBackgroundParts{};
  for (i32 i = 0; i < FlipperCount && i < ComposedFlipperCount; ++i) {
    const Flipper& f = Flippers[i];
    parts->flipperAnims[i] = f.AnimationSlot < static_cast<u32>(J24SpriteCount) ? &J24Sprites[f.AnimationSlot] : nullptr;
    parts->flipperDepths[i] = &f.DepthFrames;
  }
  for (i32 i = 0; i < ElementCount && parts->elementCount < ComposedElementMax; ++i) {
    const TableElement& e = ElementTemplate[i];
    if (e.Type == ElementEnd) break;
    if (HasAnimation(e)) parts->elementAnims[parts->elementCount++] = &J24Sprites[e.AnimationSlot];
  }
  parts->flipperLights = &J24Sprites[FlipperLightsSlot];
}

void ComposeTableBackground() {
  LevelBackgroundParts parts;
  GatherLevelBackgroundParts(&parts);
  ComposeLevelBackground(&parts, &LevelBackgroundPicture, &PlayfieldPicture);
}

void FreeTableAssets() {
  FreeDepthMap(&PlayfieldDepth);
  FreeSurfaceMaps();
  for (Flipper& f : Flippers) {
    FreeSprite(&f.MaskObject);
    f.MaskInstance = SpriteInstance{};
    FreeDepthFrames(&f.DepthFrames);
  }
  for (TableElement& e : ElementTemplate) FreeDepthFrames(&e.ElementDepthFrames);
  CopyElementsFromTemplate();
  for (J24Sprite& sprite : J24Sprites) FreeJ24Sprite(&sprite);
  for (Font* font : {&BigFont, &MessageFont, &DigitFont1024, &DigitFont800, &DigitFont640}) FreeFont(font);
  FreeImageRecord(&LevelBackgroundPicture);
}
