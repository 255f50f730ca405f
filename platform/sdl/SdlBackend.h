// The SDL2 back end of the platform layer, and its table from SDL's key positions to the
// keyboard's scan codes. This header does not include SDL.
#pragma once

#include "core/Types.h"
#include "platform/Backend.h"

namespace platform::sdl {

const Backend* SdlBackend();

// One key position: SDL's scancode (a USB usage) and the PC set-1 scan code.
struct ScancodeMapping {
  i32 sdlScancode;
  u32 scanCode;
};
const ScancodeMapping* ScancodeTable(u32* count);
u32 ScanCodeFromSdlScancode(i32 sdlScancode);       // 0 when the key has none
u32 ScanCodeForSdlKeyName(const char* scancodeName);  // by SDL's name of the position ("Left Shift")
// The virtual key of an SDL key event: letters and digits follow the layout (the key's
// symbol), other keys their position.
u32 VirtualKeyFromSdl(i32 sdlScancode, i32 sdlKeycode);

}  // namespace platform::sdl
