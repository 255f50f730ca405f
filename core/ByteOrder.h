// Little-endian fields of the game's files: reads and writes of 16- and 32-bit values at a byte
// address, by explicit shifts so the result does not depend on the machine's byte order.
// Floats travel as the bits of their 32-bit word. The caller has checked that the bytes exist.
#pragma once

#include <cstring>

#include "core/Types.h"

inline u16 GetU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

inline i16 GetI16(const u8* p) { return static_cast<i16>(GetU16(p)); }

inline u32 GetU32(const u8* p) {
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}

inline i32 GetI32(const u8* p) { return static_cast<i32>(GetU32(p)); }

inline f32 GetF32(const u8* p) {
  const u32 bits = GetU32(p);
  f32 value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void PutU16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}

inline void PutU32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  p[2] = static_cast<u8>(v >> 16);
  p[3] = static_cast<u8>(v >> 24);
}

inline void PutI32(u8* p, i32 v) { PutU32(p, static_cast<u32>(v)); }

inline void PutF32(u8* p, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(p, bits);
}
