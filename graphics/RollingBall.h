// The textured rolling ball: a ball map (an 8-bit texture) wrapped over the shaded ball
// sprite as if painted on a rolling sphere. Each sub-step rolls and spins each ball's
// texture pose by its spin rates, the ball maps' colours cycle over time, and the textured
// draw blends every texel with the sphere pixel beneath it through BallBlendTable.
#pragma once

#include "core/Types.h"
#include "graphics/BallPose.h"
#include "graphics/Canvas.h"
#include "graphics/ScreenImage.h"

inline constexpr u32 BallMapSlotCount = 4;
inline constexpr i32 BallCycleCapacity = 235;  // entries of a colour-cycle list
inline constexpr i32 BallLookupSize = 128;     // rows and distance columns of the lookups
inline constexpr i32 BallMaxRadius = 127;      // a larger pose radius is drawn as this
inline constexpr u32 BallMapOutsideTexel = 10; // the surface kind "outside the map"
inline constexpr f32 BallCycleStepSeconds = 0.01f;
inline constexpr f32 BallPoseRateFactor = 1.5f;

// The two ball maps the game loads; slot 1 is worn while a fireball runs.
inline constexpr const char* BallMapFileName = "RES\\TGA\\BALLMAP.LSC";
inline constexpr const char* FireBallMapFileName = "RES\\TGA\\BALLMAPR.LSC";

struct BallMapSlot {
  ScreenPicture picture;  // the current, colour-cycled texture
  u32 cycleInitialised;
  f32 timeAccumulator;  // seconds since the last step
  i32 cycleLength;
  u8 cycleList[BallCycleCapacity];
  u8 usedColours[256];  // 1 for every palette index in the texture
  u32 direction;        // 1 forward, 0 backward
  i32 step;
  u8* remapTables;  // cycleLength tables of 256: table k maps a loaded index to its colour at step k
  ScreenPicture loaded;  // the texture as loaded
};

extern BallMapSlot BallMapSlots[BallMapSlotCount];

// [i][j] = sqrt(i^2 + j^2).
extern f32 BallDistanceTable[BallLookupSize][BallLookupSize];
// [i][j] = (i / j)^2 + 0.25 for j below 128 (+infinity in column 0, NaN at [0][0]); 0 beyond.
extern f32 BallSphereTable[BallLookupSize][2 * BallLookupSize];

// The canvases of one textured draw: the buffer being textured and the ball's shape mask.
extern Canvas BallCanvas;
extern Canvas BallMaskCanvas;

// Loads a SCREEN file (no palette) into a slot below 4 and builds both lookup tables; a
// reload starts the slot's colour cycle afresh. 0 with the slot empty on any failure.
i32 LoadBallMap(u32 slot, const char* name);
// Releases one slot, or every slot.
void FreeBallMap(u32 slot);
void FreeBallMaps();
void BuildBallLookupTables();

// Advances the colour cycle of a slot by the time passed: at most one step per call, and
// none until more than 0.01 s have gathered. The cycle is built at the first call: the
// texture's colours brightest first, then back again, at most 235 entries. 0 for an empty
// slot or a cycle that does not match the texture.
i32 CycleBallMapColours(u32 slot, f32 seconds);
// Brightest first by red + green + blue of GamePalette, then by green, then red, then the
// higher index: negative when a goes first.
i32 CompareByBrightness(u8 a, u8 b);

// The texture turns under the ball by the ball's spin rates, once per physics sub-step. A
// pose whose slot holds no map is left alone.
void RollBallMapX(BallPose* pose, f32 rate);
void RollBallMapY(BallPose* pose, f32 rate);
void SpinBallMap(BallPose* pose, f32 rate);
// Angle into [0, 2 pi); u and v each brought back once by the map's width or height when
// beyond half of it.
void WrapBallPose(BallPose* pose, const ScreenPicture* picture);

// Textures the ball of the pose into a width x height 8-bit frame, where the mask is not the
// key: sets up BallCanvas and BallMaskCanvas and draws. Nothing without BallBlendTable.
void RenderBallIntoCanvas(const u8* mask, u8* destination, u32 width, u32 height, u8 key, const BallPose* pose);
// The sphere mapping into the current BallCanvas, masked by BallMaskCanvas.
void DrawTexturedBall(const BallPose* pose, u8 key);
// The texel at (x, y); 10 outside the picture or when it has no pixels.
u32 GetBallMapTexel(const ScreenPicture* picture, i32 x, i32 y);

// The entry 10..245 of GamePalette nearest to entry `index` by the sum of absolute channel
// differences among those whose `taken` byte is 0 (the lowest wins a tie); -1 when none.
i32 NearestFreePaletteIndex(u32 index, const u8* taken);
