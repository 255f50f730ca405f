// What the shell calls in parts of the game that are not built yet: stand-ins under the
// names those parts will give them. Each does nothing (a loader reports success, a query
// reports "no"), holds only what the shell itself reads, and goes away when its owner
// exists. Every part is built now: nothing stands in.
#pragma once

#include "core/Types.h"
#include "platform/Window.h"
#include "table/Ball.h"
