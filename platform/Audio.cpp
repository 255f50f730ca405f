// The platform's sound buffers and the calls on them.
#include "platform/Audio.h"

#include <cstring>

#include "core/Memory.h"
#include "platform/Backend.h"
#include "platform/LayerInternal.h"

namespace platform {
namespace {

SoundBufferState Buffers[MaxSoundBuffers];
u32 DeviceOpen;
u32 DeviceRate = MixRate;

// Keeps the device's callback out while buffer state changes.
struct AudioLock {
  AudioLock() { CurrentBackend().lockAudio(); }
  ~AudioLock() { CurrentBackend().unlockAudio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

SoundBufferState* FindBuffer(SoundBufferHandle buffer) {
  if (buffer == 0 || buffer > MaxSoundBuffers) return nullptr;
  SoundBufferState* b = &Buffers[buffer - 1];
  return b->inUse ? b : nullptr;
}

u32 BlockAlign(const SoundBufferState& b) { return b.format.channels * (b.format.bitsPerSample / 8); }

void Record(u32 call, SoundBufferHandle buffer, i32 value) {
  if (CurrentBackend().recordSoundCall) CurrentBackend().recordSoundCall(call, buffer, value);
}

}  // namespace

namespace internal {

void ResetAudioState() {
  for (SoundBufferState& b : Buffers) MemFree(b.data);
  std::memset(Buffers, 0, sizeof Buffers);
  DeviceOpen = 0;
  DeviceRate = MixRate;
}

}  // namespace internal

i32 OpenAudio() {
  if (!DeviceOpen) DeviceOpen = CurrentBackend().openAudio() ? 1 : 0;
  return 1;
}

void CloseAudio() {
  if (!DeviceOpen) return;
  CurrentBackend().closeAudio();
  DeviceOpen = 0;
  for (SoundBufferState& b : Buffers) b.playing = 0;
}

u32 IsAudioDeviceOpen() { return DeviceOpen; }

u32 MixingRate() { return DeviceRate; }

void SetMixingRate(u32 rate) {
  AudioLock lock;
  DeviceRate = rate >= 8000 && rate <= 192000 ? rate : MixRate;
}

void MixAudio(i16* out, u32 frames) { MixFrames(Buffers, MaxSoundBuffers, out, frames, DeviceRate); }

SoundBufferHandle CreateSoundBuffer(const SoundFormat* format, u32 byteSize) {
  if (format == nullptr || format->sampleRate == 0 || format->sampleRate > 192000 ||
      (format->channels != 1 && format->channels != 2) ||
      (format->bitsPerSample != 8 && format->bitsPerSample != 16)) {
    return 0;
  }
  const u32 blockAlign = format->channels * (format->bitsPerSample / 8);
  if (byteSize < blockAlign || byteSize > 0x7FFFFFFFu) return 0;
  u32 slot = MaxSoundBuffers;
  for (u32 i = 0; i < MaxSoundBuffers; ++i) {
    if (!Buffers[i].inUse) {
      slot = i;
      break;
    }
  }
  if (slot == MaxSoundBuffers) return 0;
  u8* data = static_cast<u8*>(MemAlloc(byteSize));
  if (data == nullptr) return 0;
  std::memset(data, format->bitsPerSample == 8 ? 0x80 : 0, byteSize);
  {
    AudioLock lock;
    Buffers[slot] = SoundBufferState{1, *format, data, byteSize, byteSize / blockAlign, 0, 0, 0, 0, VolumeFull, 0};
  }
  Record(SoundCallCreate, slot + 1, static_cast<i32>(byteSize));
  return slot + 1;
}

void ReleaseSoundBuffer(SoundBufferHandle buffer) {
  SoundBufferState* b = FindBuffer(buffer);
  if (b == nullptr) return;
  Record(SoundCallRelease, buffer, 0);
  u8* data = nullptr;
  {
    AudioLock lock;
    data = b->data;
    *b = SoundBufferState{};
  }
  MemFree(data);
}

i32 LockSoundBuffer(SoundBufferHandle buffer, u32 offset, u32 bytes, u32 flags, void** region1, u32* size1,
                    void** region2, u32* size2) {
  SoundBufferState* b = FindBuffer(buffer);
  if (b == nullptr || region1 == nullptr || size1 == nullptr) return 0;
  u32 start = offset;
  if (flags & SoundLockFromWriteCursor) {
    AudioLock lock;  // the callback moves the position
    start = b->positionFrame * BlockAlign(*b);
  }
  if (bytes == 0) bytes = b->byteSize;
  if (start >= b->byteSize || bytes > b->byteSize) return 0;
  const u32 first = bytes < b->byteSize - start ? bytes : b->byteSize - start;
  if (first < bytes && (region2 == nullptr || size2 == nullptr)) return 0;
  *region1 = b->data + start;
  *size1 = first;
  if (region2 != nullptr && size2 != nullptr) {
    *region2 = first < bytes ? b->data : nullptr;
    *size2 = bytes - first;
  }
  return 1;
}

i32 UnlockSoundBuffer(SoundBufferHandle buffer) { return FindBuffer(buffer) ? 1 : 0; }

i32 PlaySoundBuffer(SoundBufferHandle buffer, u32 flags) {
  SoundBufferState* b = FindBuffer(buffer);
  if (b == nullptr) return 0;
  Record(SoundCallPlay, buffer, static_cast<i32>(flags));
  if (!DeviceOpen) return 1;
  AudioLock lock;
  b->looping = (flags & SoundPlayLooping) ? 1 : 0;
  b->playing = b->frameCount ? 1 : 0;
  return 1;
}

i32 StopSoundBuffer(SoundBufferHandle buffer) {
  SoundBufferState* b = FindBuffer(buffer);
  if (b == nullptr) return 0;
  Record(SoundCallStop, buffer, 0);
  AudioLock lock;
  b->playing = 0;
  return 1;
}

i32 SetSoundBufferPosition(SoundBufferHandle buffer, u32 bytePosition) {
  SoundBufferState* b = FindBuffer(buffer);
  if (b == nullptr) return 0;
  const u32 frame = bytePosition / BlockAlign(*b);
  if (frame >= b->frameCount) return 0;
  Record(SoundCallSetPosition, buffer, static_cast<i32>(bytePosition));
  AudioLock lock;
  b->positionFrame = frame;
  b->positionFraction = 0;
  return 1;
}

i32 GetSoundBufferPosition(SoundBufferHandle buffer, u32* bytePosition) {
  SoundBufferState* b = FindBuffer(buffer);
  if (b == nullptr || bytePosition == nullptr) return 0;
  AudioLock lock;
  *bytePosition = b->positionFrame * BlockAlign(*b);
  return 1;
}

i32 SetSoundBufferVolume(SoundBufferHandle buffer, i32 volume) {
  SoundBufferState* b = FindBuffer(buffer);
  if (b == nullptr || volume < VolumeSilent || volume > VolumeFull) return 0;
  Record(SoundCallSetVolume, buffer, volume);
  AudioLock lock;
  b->volume = volume;
  return 1;
}

i32 SetSoundBufferPan(SoundBufferHandle buffer, i32 pan) {
  SoundBufferState* b = FindBuffer(buffer);
  if (b == nullptr || pan < PanLeft || pan > PanRight) return 0;
  Record(SoundCallSetPan, buffer, pan);
  AudioLock lock;
  b->pan = pan;
  return 1;
}

i32 GetSoundBufferStatus(SoundBufferHandle buffer, u32* status) {
  SoundBufferState* b = FindBuffer(buffer);
  if (b == nullptr || status == nullptr) return 0;
  AudioLock lock;
  *status = b->playing ? (SoundStatusPlaying | (b->looping ? SoundStatusLooping : 0u)) : 0u;
  return 1;
}

i32 RestoreSoundBuffer(SoundBufferHandle buffer) { return FindBuffer(buffer) ? 1 : 0; }

}  // namespace platform
