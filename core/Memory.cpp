#include "core/Memory.h"

#include <cstdlib>

// A request of 0 bytes still gives a distinct non-null block, so an empty asset loads as a
// valid empty buffer.
void* MemAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void MemFree(void* block) { std::free(block); }
