#include "table/TableHarness.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/GameFile.h"
#include "core/Memory.h"
#include "core/Random.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/ScreenImage.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "shell/FrameClock.h"
#include "shell/FrameStep.h"
#include "shell/PlayerControls.h"
#include "shell/UiScreenFlags.h"
#include "table/Ball.h"
#include "table/CollisionMap.h"
#include "table/ConstantsFile.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"
#include "table/TableElement.h"

u64 HarnessSubSteps = 0;

namespace {

constexpr f32 EnergyReferenceY = 2000.0f;
constexpr f32 Tan30 = 0.57735027f;
// The fixture's flipper bodies (the ball's free space around them): 22 pixels from the
// pivot's axis narrowing to 17 at the tip, ringed by 3 pixels of shield.
constexpr f32 FlipperBodyAtPivot = 22.0f;
constexpr f32 FlipperBodyAtTip = 17.0f;
constexpr f32 FlipperShieldRing = 3.0f;

std::string MountedArchive;
u64 DrawsAtSeed = 0;

void Say(char* message, u32 size, const char* format, ...) {
  if (!message || size == 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, size, format, args);
  va_end(args);
}

// Loads one flipper's surface mask as the table's loader does: no palette remap, no
// scaling and no colour tables, so the mask keeps its table-pixel size and its surface
// codes; unpacked and attached to the flipper's never-drawn mask instance.
template <typename LoadFn>
i32 LoadFlipperMaskWith(i32 index, LoadFn load) {
  Flipper& f = Flippers[index];
  const u32 remap = RemapToOverridePalette;
  const u32 scaled = Screen.scaled;
  const u32 colourTables = FileColourTables;
  RemapToOverridePalette = 0;
  Screen.scaled = 0;
  FileColourTables = 0;
  FreeSprite(&f.MaskObject);
  i32 ok = load(&f.MaskObject);
  if (ok) ok = UnpackAllFrames(&f.MaskObject);
  RemapToOverridePalette = remap;
  Screen.scaled = scaled;
  FileColourTables = colourTables;
  f.MaxPhase = FlipperMaxPhase;
  f.MaskInstance = SpriteInstance{};
  if (!ok) {
    FreeSprite(&f.MaskObject);
    return 0;
  }
  SetInstanceSprite(&f.MaskObject, &f.MaskInstance);
  SetInstancePosition(&f.MaskInstance, f.Box.x, f.Box.y, -1);
  return 1;
}

// ---- The fixture table ------------------------------------------------------------------

struct Canvas {
  u8* pixels;
  i32 width;
  i32 height;
  void Set(i32 x, i32 y, u8 kind) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[y * width + x] = kind;
  }
  void Rect(i32 x0, i32 y0, i32 x1, i32 y1, u8 kind) {
    for (i32 y = y0; y <= y1; ++y) {
      for (i32 x = x0; x <= x1; ++x) Set(x, y, kind);
    }
  }
};

f32 DistanceToSegment(f32 px, f32 py, f32 ax, f32 ay, f32 bx, f32 by, f32* along) {
  const f32 dx = bx - ax;
  const f32 dy = by - ay;
  const f32 length2 = dx * dx + dy * dy;
  f32 t = length2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  *along = t;
  const f32 ex = px - (ax + t * dx);
  const f32 ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// A rounded bar of kind between two points, `radius` pixels either side of its axis.
void PaintBar(Canvas* c, f32 ax, f32 ay, f32 bx, f32 by, f32 radius, u8 kind) {
  const i32 x0 = static_cast<i32>(std::floor((ax < bx ? ax : bx) - radius));
  const i32 x1 = static_cast<i32>(std::ceil((ax > bx ? ax : bx) + radius));
  const i32 y0 = static_cast<i32>(std::floor((ay < by ? ay : by) - radius));
  const i32 y1 = static_cast<i32>(std::ceil((ay > by ? ay : by) + radius));
  for (i32 y = y0; y <= y1; ++y) {
    for (i32 x = x0; x <= x1; ++x) {
      f32 t = 0.0f;
      if (DistanceToSegment(static_cast<f32>(x), static_cast<f32>(y), ax, ay, bx, by, &t) <= radius) c->Set(x, y, kind);
    }
  }
}

void PaintFixtureMap(Canvas* c) {
  const i32 w = c->width;
  const i32 h = c->height;
  c->Rect(0, 0, w - 1, h - 1, FixtureWallKind);
  // The top of the table, its corners cut at 45 degrees so that a ball leaving a lane is
  // turned toward the middle.
  const i32 topBottomY = FixtureLaneTopY + 20;
  for (i32 y = FixtureTopY; y < topBottomY; ++y) {
    for (i32 x = FixtureLeftLaneX0; x <= FixtureRightLaneX1; ++x) {
      if (x > y + (FixtureRightLaneX0 - FixtureTopY) || x < (FixtureLeftLaneX1 + FixtureTopY) - y) continue;
      c->Set(x, y, SurfaceOpen);
    }
  }
  // The playfield between the lane walls, open down to the bottom edge (the drain).
  c->Rect(FixturePlayLeftX, topBottomY, FixturePlayRightX, h - 1, SurfaceOpen);
  // The lane walls, their tops falling toward the playfield so that nothing rests on them.
  for (i32 x = FixtureLeftLaneX1 + 1; x < FixturePlayLeftX; ++x) {
    c->Rect(x, FixtureLaneTopY + (x - FixtureLeftLaneX1 - 1), x, topBottomY - 1, FixtureWallKind);
  }
  for (i32 x = FixturePlayRightX + 1; x < FixtureRightLaneX0; ++x) {
    c->Rect(x, FixtureLaneTopY + (FixtureRightLaneX0 - 1 - x), x, topBottomY - 1, FixtureWallKind);
  }
  // The launch lanes: launch-start cells at the launcher, passable lane floors above, and
  // at the top a sling gate that lets only a launched ball through.
  const i32 lanes[2][2] = {{FixtureLeftLaneX0, FixtureLeftLaneX1}, {FixtureRightLaneX0, FixtureRightLaneX1}};
  for (const auto& lane : lanes) {
    c->Rect(lane[0], FixtureLaneTopY, lane[1], FixtureLaneTopY + FixtureGateRows - 1, SurfaceSlingGate);
    c->Rect(lane[0], FixtureLaneTopY + FixtureGateRows, lane[1], 999, SurfacePassableB);
    c->Rect(lane[0], 1000, lane[1], 1989, SurfacePassableA);
    c->Rect(lane[0], 1990, lane[1], FixtureLaneFloorY, SurfaceLaunchStart);
  }
  // The 30 degree slopes from the side walls down to the flipper pivots.
  for (i32 x = FixturePlayLeftX; x <= FixtureSlopeInnerLeftX; ++x) {
    const i32 top = FixtureSlopeInnerY - static_cast<i32>(std::floor(static_cast<f32>(FixtureSlopeInnerLeftX - x) * Tan30));
    c->Rect(x, top, x, h - 1, FixtureWallKind);
  }
  for (i32 x = FixtureSlopeInnerRightX; x <= FixturePlayRightX; ++x) {
    const i32 top = FixtureSlopeInnerY - static_cast<i32>(std::floor(static_cast<f32>(x - FixtureSlopeInnerRightX) * Tan30));
    c->Rect(x, top, x, h - 1, FixtureWallKind);
  }
  // Two kickers above the slopes, near the kicker elements, and a bumper up the middle.
  PaintBar(c, 345.0f, 1700.0f, 392.0f, 1780.0f, 14.0f, SurfaceKicker);
  PaintBar(c, 679.0f, 1700.0f, 632.0f, 1780.0f, 14.0f, SurfaceKicker);
  PaintBar(c, FixtureBumperX, FixtureBumperY, FixtureBumperX, FixtureBumperY, FixtureBumperRadius, SurfaceBumper);
  // The post with the level floor on top.
  c->Rect(FixturePostX0, FixturePostY0, FixturePostX1, FixturePostY1, FixtureWallKind);
}

// The value of a lower flipper's mask at (x, y) in table pixels for a phase.
u8 FlipperMaskValue(const Flipper& f, i32 phase, i32 x, i32 y) {
  const FlipperPoint tip = f.TipPath[phase];
  f32 t = 0.0f;
  const f32 d = DistanceToSegment(static_cast<f32>(x), static_cast<f32>(y), static_cast<f32>(f.Pivot.x),
                                  static_cast<f32>(f.Pivot.y), static_cast<f32>(tip.x), static_cast<f32>(tip.y), &t);
  const f32 body = FlipperBodyAtPivot + (FlipperBodyAtTip - FlipperBodyAtPivot) * t;
  if (d <= body) return SurfaceFlipper;
  if (d <= body + FlipperShieldRing) return SurfaceShield;
  return 0;
}

// A flipper's mask as a SPRITE file: one frame per phase, each exactly its box.
i32 EncodeFixtureMask(i32 index, u8** bytes, u32* size) {
  const Flipper& f = Flippers[index];
  SpriteObject mask{};
  std::memcpy(mask.magic, "SPRITE", 7);
  mask.version = 1;
  mask.bitsPerPixel = 8;
  mask.paletteCount = 1;
  mask.cachedFrame = -1;
  if (!AllocFrameTable(&mask, FlipperPhaseCount)) return 0;
  i32 ok = 1;
  for (i32 phase = 0; phase < FlipperPhaseCount && ok; ++phase) {
    SpriteFrame& frame = mask.frames[phase];
    frame.width = f.Box.w;
    frame.height = f.Box.h;
    frame.pixelCount = f.Box.w * f.Box.h;
    frame.storedSize = frame.pixelCount;
    frame.pixels = static_cast<u8*>(MemAlloc(static_cast<u32>(frame.pixelCount)));
    if (!frame.pixels) {
      ok = 0;
      break;
    }
    for (i32 dy = 0; dy < f.Box.h; ++dy) {
      for (i32 dx = 0; dx < f.Box.w; ++dx) {
        frame.pixels[dy * f.Box.w + dx] = FlipperMaskValue(f, phase, f.Box.x + dx, f.Box.y + dy);
      }
    }
  }
  mask.palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  if (mask.palette) {
    for (u32 i = 0; i < SpritePaletteSize; ++i) mask.palette[i] = static_cast<u8>(i / 3);
  } else {
    ok = 0;
  }
  if (ok) ok = EncodeSpriteFile(&mask, SpritePackBlocks, 1, nullptr, 0, bytes, size);
  FreeSprite(&mask);
  return ok;
}

// The fixture's constants: a launch straight up its lanes, hard enough to leave them;
// glancing contacts slide along a wall rather than bounce off it, and every wall spreads
// its normals a little.
constexpr const char FixtureConstants[] =
    "BALLSTARTDX 0\n"
    "BALLSTARTDY -18\n"
    "BALLSTARTDXRAND 0.2\n"
    "BALLSTARTDYRAND 0.2\n"
    "MAXTANGENT 20\n"
    "RANDOMMULT255 4\n";

}  // namespace

void ResetHarnessTable() {
  ResetPhysicsConstants();
  ResetBalls();
  for (i32 i = 0; i < FlipperCount; ++i) {
    FreeSprite(&Flippers[i].MaskObject);
    Flippers[i] = BuiltInFlipper(i);
  }
  BuildFlipperKeyPhaseSets();
  LastButtonState[0] = LastButtonState[1] = 0;
  FreeSurfaceMaps();
  for (BodyState& b : ProjectileBodies) b = UncarriedBody();
  CopyElementsFromTemplate();
  for (u32& t : BonusTimers) t = 0;
  CurrentBody = 0;
  SteppingProjectiles = 0;
  MirroredZone = 0;
  LastFlipperIndex = -1;
  LeftFlipperHeld = RightFlipperHeld = 0;
  MainMenuShown = 0;
  ResetRollDirectionCache();
  HarnessSubSteps = 0;
  GameClock = FrameClock{};
}

void FreeHarnessTable() {
  ResetHarnessTable();
  if (!MountedArchive.empty()) UnmountArchive(MountedArchive.c_str());
  MountedArchive.clear();
}

i32 LoadHarnessTable(const char* archive, char* message, u32 messageSize) {
  FreeHarnessTable();
  if (!MountArchive(archive)) {
    Say(message, messageSize, "cannot mount archive '%s'", archive);
    return 0;
  }
  MountedArchive = archive;
  if (LoadPhysicsConstants() != 1) {
    Say(message, messageSize, "the constants file could not be read to its end");
    FreeHarnessTable();
    return 0;
  }
  if (!LoadSurfaceMaps()) {
    Say(message, messageSize, "cannot load the surface map %s", SurfaceMapFileName);
    FreeHarnessTable();
    return 0;
  }
  for (i32 i = 0; i < FlipperCount; ++i) {
    const char* name = Flippers[i].MaskFile;
    if (!LoadFlipperMaskWith(i, [name](SpriteObject* o) { return LoadSpriteFile(o, name); })) {
      Say(message, messageSize, "cannot load the flipper mask %s", name);
      FreeHarnessTable();
      return 0;
    }
  }
  return 1;
}

i32 BuildHarnessFixture() {
  FreeHarnessTable();
  ReadPhysicsConstants(reinterpret_cast<const u8*>(FixtureConstants), sizeof FixtureConstants - 1);
  // The surface map goes through the SCREEN writer and reader.
  ScreenPicture painted{};
  if (!AllocScreenPicture(&painted, FixtureMapWidth, FixtureMapHeight)) return 0;
  Canvas canvas{painted.pixels, static_cast<i32>(painted.width), static_cast<i32>(painted.height)};
  PaintFixtureMap(&canvas);
  u8* bytes = nullptr;
  u32 size = 0;
  i32 ok = EncodeScreenFile(&painted, nullptr, &bytes, &size);
  FreeScreenPicture(&painted);
  if (ok) ok = ParseScreenFile(bytes, size, nullptr, &SurfaceMap);
  MemFree(bytes);
  // The two lower flippers' masks go through the SPRITE writer and the game's loader; the
  // upper flippers have none, so the map answers in their boxes.
  for (i32 i = 0; i < 2 && ok; ++i) {
    bytes = nullptr;
    size = 0;
    ok = EncodeFixtureMask(i, &bytes, &size);
    if (ok) ok = LoadFlipperMaskWith(i, [bytes, size](SpriteObject* o) { return LoadSpriteFromMemory(o, bytes, size); });
    MemFree(bytes);
  }
  // Both slings run, so the lane gates stay shut to balls in play.
  BonusTimers[LeftSlingTimer] = 1;
  BonusTimers[RightSlingTimer] = 1;
  if (!ok) FreeHarnessTable();
  return ok;
}

void SeedHarnessRandom(u32 seed) {
  RandomState = seed;
  DrawsAtSeed = RandomDraws;
}

u64 HarnessRandomDraws() { return RandomDraws - DrawsAtSeed; }

void RunHarnessSubStep(u32 leftHeld, u32 rightHeld) {
  LeftFlipperHeld = leftHeld ? 1 : 0;
  RightFlipperHeld = rightHeld ? 1 : 0;
  RunPhysicsSubStep();
  HarnessSubSteps += 1;
  GameClock.ClockNowMs = static_cast<f64>(HarnessSubSteps) * HarnessSubStepMs;
  GameClock.GameTimeMs = static_cast<u32>(GameClock.ClockNowMs + 0.5);
  // The launch lane ends where the ball first stands on open table.
  for (BodyState& ball : Balls) {
    if (ball.active && ball.launchLane && ball.kind == SurfaceOpen) ball.launchLane = 0;
  }
}

u32 IsBlockedEnding(i32 index) {
  if (index < 0 || index >= BallCount) return 0;
  const BodyState& ball = Balls[index];
  // A carried ball is held on its flipper's edge pixels by design.
  if (!ball.active || ball.carryFlipper >= 0) return 0;
  const i32 saved = CurrentBody;
  CurrentBody = index;
  const bool mirrored = ball.y < 0.0f;
  if (mirrored) MirroredZone = 1;
  const i32 x = TableCell(ball.x);
  const i32 y = TableCell(mirrored ? -ball.y : ball.y);
  u32 result = 0;
  if (!IsMapCellFree(ball.layer, x, y)) {
    const i32 reach = ball.radius;
    for (i32 dy = -reach; dy <= reach && !result; ++dy) {
      for (i32 dx = -reach; dx <= reach; ++dx) {
        if (dx * dx + dy * dy > reach * reach) continue;
        if (IsMapCellFree(ball.layer, x + dx, y + dy)) {
          result = 1;
          break;
        }
      }
    }
  }
  MirroredZone = 0;
  CurrentBody = saved;
  return result;
}

u32 IsWallEnergyGain(const BodyState* before, const BodyState* after, i32 result) {
  if (result != BodyStepWall) return 0;
  // A flipper that moves, or moved in this sub-step, is no plain wall: it may push the ball
  // even when it does not strike.
  if (before->y >= 0.0f && after->kind == SurfaceFlipper) {
    const i32 f = FindMovingPart(TableCell(after->x), TableCell(after->y));
    if (f >= 0 && (IsFlipperMoving(f) || Flippers[f].Phase != Flippers[f].PreviousPhase)) return 0;
  }
  // The step ran on the mirrored table when the ball began above the top edge, and took
  // its gravity term from the vertical speed it ended with.
  const f32 sign = before->y < 0.0f ? -1.0f : 1.0f;
  const f32 g = after->planeG + (sign * after->vy <= -0.3f ? 0.0f : PhysicsConstants.ADDGDOWN);
  const f32 vx0 = before->vx + before->pushX;
  const f32 vy0 = before->vy + before->pushY;
  const f32 e0 = 0.5f * (vx0 * vx0 + vy0 * vy0) + g * (EnergyReferenceY - sign * before->y);
  const f32 e1 = 0.5f * (after->vx * after->vx + after->vy * after->vy) + g * (EnergyReferenceY - sign * after->y);
  return e1 > e0 + 1e-5f * (1.0f + std::fabs(e0)) ? 1u : 0u;
}
