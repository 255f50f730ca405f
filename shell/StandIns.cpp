#include "shell/StandIns.h"

u32 AttractMode;
