#include "table/BodyState.h"

BodyState ProjectileBodies[ProjectileBodyCount] = {UncarriedBody(), UncarriedBody(), UncarriedBody(), UncarriedBody()};
i32 CurrentBody;
u32 SteppingProjectiles;
u32 MirroredZone;
