// The ball sprite: the shaded sphere frames of "RES\ANIM\BALL.IMG" in SpriteObjects slot 0,
// each with an opacity mask, plus the scratch buffer in which a frame is textured before it
// is drawn; and the measurements of its frames that the ball-sprite update reads for the
// texture radius.
#pragma once

#include "core/Types.h"
#include "graphics/SpriteFile.h"

inline constexpr const char* BallSpriteFileName = "RES\\ANIM\\BALL.IMG";
inline constexpr i32 BallSpriteMaxFrames = 1024;
inline constexpr i32 BallMeasuredFrames = 256;  // frames the measurements cover
inline constexpr i32 BallMaskLayer = SpriteLayerCount - 1;

struct BallPoint {
  i32 x;
  i32 y;
};

// Ball geometry: the refraction centre in screen and design pixels of a frame, its radius,
// and whether scaled ball frames are cut to a circle.
extern BallPoint RefractionCentre;
extern BallPoint RefractionCentreDesign;
extern i32 RefractionRadius;
extern u32 CircleCutSwitch;

// Per frame: the half width of the ball on the measuring row, and the radius measured on
// the design frames.
extern i32 BallRowExtents[BallMeasuredFrames];
extern i32 BallFrameRadii[BallMeasuredFrames];

// Loads a SPRITE file as the ball: unpacked, cut to circles in scaled modes, every frame
// with its opacity mask (1 where the pixel is not 0) in its last layer, and one scratch
// buffer as large as the largest frame. More than 1024 frames, a failed load or an
// allocation failure leave the object zeroed (0).
i32 LoadBallSprite(SpriteObject* object, const char* name);

// For each measured frame with hotspot (0, 0) holding the point (clamped to frame 0): the
// distance from the point to the nearest key pixel of its row, right or left, plus 2 (the
// larger of the two); 0 when the row has no key pixel.
void MeasureFrameRowExtents(const SpriteObject* object, i32 x, i32 y);
// For each measured frame with hotspot (0, 0) holding RefractionCentreDesign: the first key
// pixel right of the centre on its row, at column c, gives radius c - centre x - 2. Run on
// the design frames while the ball sprite loads.
void MeasureFrameRadii(SpriteObject* object);
// Turns into key every pixel outside the circle of its frame's radius x screen scale about
// RefractionCentreDesign x screen scale (truncated), where the resampled ball lies.
void CutFramesToCircle(SpriteObject* object);

// Stores the design centre, and the centre and radius scaled to the screen (truncated).
void SetRefractionGeometry(i32 x, i32 y, i32 radius);
// The object's refraction map: per pixel of the largest frame, the i32 screen offset
// (row x screen width + column) from which the ball refracts the table behind it. 0 when
// the object has no frames or the allocation fails.
i32 BuildRefractionMap(SpriteObject* object);
// Fills the key runs inside each row of each frame's first layer, scanning outward from the
// refraction centre's column, with the colour beyond them (key: the frame's key index).
void FillFrameGaps(SpriteObject* object);
// The value of the pixel nearest to (x, y) by the sum of absolute coordinate differences
// among the pixels that are not the key; -1 when every pixel is the key.
i32 NearestOpaquePixel(const u8* pixels, i32 width, i32 height, i32 x, i32 y, u8 key);
