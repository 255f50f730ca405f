#include "resources/AcceleratorTable.h"

const platform::Accelerator GameAccelerators[] = {{platform::VK_F1, 106}};
const u32 GameAcceleratorCount = sizeof GameAccelerators / sizeof GameAccelerators[0];
