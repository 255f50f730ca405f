#include "core/ByteSet.h"

#include <cstdarg>
#include <cstring>

void MakeByteSet(ByteSet* set, int first, ...) {
  ClearByteSet(set);
  // The first value never ends the list, even when negative; every further one does.
  AddToByteSet(set, first);
  va_list values;
  va_start(values, first);
  for (;;) {
    const int value = va_arg(values, int);
    if (value < 0) break;
    AddToByteSet(set, value);
  }
  va_end(values);
}

void ClearByteSet(ByteSet* set) { std::memset(set->members, 0, sizeof set->members); }

void AddToByteSet(ByteSet* set, int value) {
  if (value >= 0 && value < 256) set->members[value] = 1;
}

void RemoveFromByteSet(ByteSet* set, int value) {
  if (value >= 0 && value < 256) set->members[value] = 0;
}

i32 IsInByteSet(const ByteSet* set, int value) {
  return (value >= 0 && value < 256 && set->members[value] != 0) ? 1 : 0;
}

void MergeByteSet(ByteSet* set, const ByteSet* other) {
  for (int v = 0; v < 256; ++v) {
    if (other->members[v] != 0) set->members[v] = 1;
  }
}

void SubtractByteSet(ByteSet* set, const ByteSet* other) {
  for (int v = 0; v < 256; ++v) {
    if (other->members[v] != 0) set->members[v] = 0;
  }
}
