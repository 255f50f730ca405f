// Joypad reads through the back end.
#include "platform/Joypad.h"

#include "platform/Backend.h"

namespace platform {

u32 CountJoypads() { return CurrentBackend().countJoypads(); }

i32 ReadJoypad(u32 index, JoypadPosition* out) {
  if (out == nullptr) return 0;
  *out = JoypadPosition{JoypadAxisCentre, JoypadAxisCentre, 0, JoypadPovCentred};
  if (CurrentBackend().readJoypad(index, out)) return 1;
  *out = JoypadPosition{};
  return 0;
}

}  // namespace platform
