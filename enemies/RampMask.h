// The ramp of defender units: every type-18 unit gets a disc of the shots-only surface kind in
// the ramp mask, and two such units closer than 80 pixels are joined by a row of discs, so
// enemy shots (and only they) pass over the bridge the units form.
#pragma once

#include "core/Types.h"
#include "graphics/ScreenImage.h"

inline constexpr u8 RampSurfaceKind = 31;
inline constexpr i32 RampDiscRadius = 30;
inline constexpr i32 RampDiscRadiusSquared = 900;
inline constexpr f32 RampLinkDistanceSquared = 6400.0f;

void ClearRampMask();
// Repaints the whole mask from the live type-18 units.
void DrawRampMask();
// One disc centred on a point; a centre more than 30 pixels outside the mask paints nothing.
void StampRampDisc(i32 cx, i32 cy);
// Discs along the line between two points, the end points excluded; only while the mask has
// the surface map's size.
void DrawRampLink(f32 x0, f32 y0, f32 x1, f32 y1);
// length bytes of row y from column x set to value, clipped to the mask.
void FillMaskSpan(ScreenPicture* mask, i32 x, i32 length, i32 y, u8 value);
