// The accelerator table "ACCELERATORS_1": F1 sends command 106 (the help screen).
#pragma once

#include "core/Types.h"
#include "platform/Window.h"

extern const platform::Accelerator GameAccelerators[];
extern const u32 GameAcceleratorCount;
