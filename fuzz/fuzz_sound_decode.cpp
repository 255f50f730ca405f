// Fuzz target: a whole compressed sound decoded from memory as the sound loader does.
#include <cstddef>
#include <cstdint>

#include "sound/SoundDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  DecodedSound sound;
  if (DecodeSoundMemory(data, static_cast<u32>(size), &sound, size & 1)) {
    volatile i16 sink = sound.pcmBytes >= 2 ? sound.pcm[sound.pcmBytes / 2 - 1] : 0;
    (void)sink;
  }
  FreeDecodedSound(&sound);
  return 0;
}
