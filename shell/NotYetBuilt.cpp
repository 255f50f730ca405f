// Stand-ins for parts of the game not built yet (see NotYetBuilt.h).
#include "shell/NotYetBuilt.h"
