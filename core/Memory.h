// The one allocation pair of the game's own code: every buffer a loader returns comes
// from MemAlloc and goes back through MemFree.
#pragma once

#include <cstddef>

void* MemAlloc(std::size_t size);
void MemFree(void* block);  // null is ignored
