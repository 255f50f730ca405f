// A 256-byte membership set: members[v] non-zero means the value v is in the set.
#pragma once

#include "core/Types.h"

struct ByteSet {
  u8 members[256];
};

// Clears the set and adds the values given: the first one when it lies in 0..255, then each
// further one until the first negative value; values of 256 and more are skipped.
void MakeByteSet(ByteSet* set, int first, ...);
void ClearByteSet(ByteSet* set);
void AddToByteSet(ByteSet* set, int value);
void RemoveFromByteSet(ByteSet* set, int value);
i32 IsInByteSet(const ByteSet* set, int value);
void MergeByteSet(ByteSet* set, const ByteSet* other);
void SubtractByteSet(ByteSet* set, const ByteSet* other);
