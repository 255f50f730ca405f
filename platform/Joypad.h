// Joypads: how many the system has, and one position read of a pad.
#pragma once

#include "core/Types.h"

namespace platform {

inline constexpr u32 JoypadAxisCentre = 32768;
inline constexpr u32 JoypadPovCentred = 0xFFFF;

struct JoypadPosition {
  u32 x;        // 0..65535, 32768 centred
  u32 y;        // 0..65535, 32768 centred, larger is down
  u32 buttons;  // bit b: button b + 1 held
  u32 pov;      // point of view in hundredths of a degree clockwise from up; JoypadPovCentred
};

// The number of joypads connected now (the pads are numbered 0.. in that order).
u32 CountJoypads();
// 1 and the position, or 0 when the pad is not there (then *out is zeroed).
i32 ReadJoypad(u32 index, JoypadPosition* out);

}  // namespace platform
