// The pose of the rolling ball's texture on a ball sprite: which ball map, the radius and
// centre of the ball in the frame, and the texture's position and turn. Carried by every
// sprite instance and applied while the radius is at least 1.
#pragma once

#include "core/Types.h"

struct BallPose {
  i32 slot;
  i32 radius;
  i32 centreX;
  i32 centreY;
  f32 u;
  f32 v;
  f32 angle;
};
