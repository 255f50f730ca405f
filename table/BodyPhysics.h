// One fixed physics sub-step of a moving body: gravity and friction, the speed cap, the
// wall the move runs into, reflecting, sliding or rolling along it, a moving flipper's
// strike or carry, bumper and kicker kicks, waits on delaying surfaces. The same step
// moves the three balls and the four bodies lent to enemy shots.
#pragma once

#include "core/Types.h"
#include "table/BodyState.h"

// Advances the body by one sub-step (dt is 1.0 at every call site); returns one of the
// BodyStep values of table/BodyState.h.
i32 StepBodyPhysics(BodyState* body, f32 dt);

// The direction of a velocity in the physics' angle convention: a with (cos a, -sin a)
// along (vx, vy), 0..2 pi.
f32 DirectionOf(f32 vx, f32 vy);
