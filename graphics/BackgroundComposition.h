// Background composition. The table picture and the flipper, element and flipper-light
// animations are rendered with black where there is no table; once per stage the stage's
// background picture is added into them wherever the playfield depth map holds the
// no-surface code, so that the background shows around the table and through its openings
// without any work per frame.
#pragma once

#include "core/Types.h"

struct DepthFrames;
struct ImageRecord;
struct J24Sprite;

inline constexpr i32 ComposedFlipperCount = 4;
inline constexpr i32 ComposedElementMax = 256;
inline constexpr i32 FlipperLightsCycle = 12;
// For frame i of the flipper lights, the depth frame of the lower right flipper, entry i mod 12.
inline constexpr i32 FlipperLightsRightFrame[FlipperLightsCycle] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 6, 7};

extern f32 BlendWeightA;  // 1.0
extern f32 BlendWeightB;  // 1.0

// The animations of one stage's composition, gathered by the table code: the four
// flippers with their depth frames, the animated table elements in order, and the
// flipper lights (null entries are skipped).
struct LevelBackgroundParts {
  J24Sprite* flipperAnims[ComposedFlipperCount];
  const DepthFrames* flipperDepths[ComposedFlipperCount];
  J24Sprite* elementAnims[ComposedElementMax];
  i32 elementCount;
  J24Sprite* flipperLights;
};

// Bakes the background picture into the flippers' frames (with their depth frames pasted
// into PlayfieldDepth), the elements' frames, the flipper lights (lights mode, with the
// lower flippers' depth frames) and the table picture, in that order.
void ComposeLevelBackground(const LevelBackgroundParts* parts, const ImageRecord* background, ImageRecord* playfield);

// Rewrites every frame of the sprite in place where PlayfieldDepth holds 32768 under it,
// after pasting depth frame i of depthFrames (or, in lights mode, frame i / 12 of
// depthFrames, the lower left flipper's, and frame FlipperLightsRightFrame[i mod 12] of
// rightFrames, the lower right flipper's). Frame pixels outside the screen, the depth map
// or the background are left alone; the key is left alone and a black pixel takes the
// background's.
void PreblendAnimFrames(J24Sprite* sprite, const DepthFrames* depthFrames, const ImageRecord* background,
                        u32 lightsMode, const DepthFrames* rightFrames);

// Adds the source picture into the destination wherever PlayfieldDepth holds 32768 (a black
// destination pixel takes the source's); nothing unless both have pixels, the same size and
// mode, and PlayfieldDepth has that size.
void BlendLayerThroughMask(ImageRecord* destination, const ImageRecord* source);

// min(trunc(a x BlendWeightA + b x BlendWeightB + 0.5), 255), at least 0.
u8 BlendChannel(u8 a, u8 b);
