// Sound buffers and their mixer. Each buffer holds one static sample (PCM, mono or
// stereo, 8-bit unsigned or 16-bit signed, any rate) and plays once or looping, with a
// volume and a pan in hundredths of a decibel. Everything is mixed into 16-bit stereo at the
// device's rate (MixRate unless the device asks for another) by MixFrames, with a
// band-limited resampler; the device's callback calls it and tests call it offline.
//
// Semantics: a volume v (-10000..0) scales by 10^(v/2000), -10000 is silence; a pan p
// (-10000 left .. 10000 right) attenuates only the opposite side by 10^(-|p|/2000), so
// -10000 silences the right side. Play on a playing buffer changes only its looping flag;
// stop keeps the position; a one-shot that reaches its end stops and rewinds to 0.
// Without an audio device every call is a harmless no-op that reports success and no
// buffer ever plays.
#pragma once

#include "core/Types.h"

namespace platform {

// The mixing rate asked of the device, and the one used without a device.
inline constexpr u32 MixRate = 48000;
inline constexpr u32 MaxSoundBuffers = 512;
inline constexpr i32 VolumeSilent = -10000;
inline constexpr i32 VolumeFull = 0;
inline constexpr i32 PanLeft = -10000;
inline constexpr i32 PanRight = 10000;

inline constexpr u32 SoundPlayLooping = 1;     // PlaySoundBuffer flag
inline constexpr u32 SoundStatusPlaying = 1;   // GetSoundBufferStatus bits
inline constexpr u32 SoundStatusLooping = 4;
inline constexpr u32 SoundLockFromWriteCursor = 1;  // LockSoundBuffer flag

using SoundBufferHandle = u32;  // 0: none

struct SoundFormat {
  u32 sampleRate;     // 1..192000
  u32 channels;       // 1 or 2
  u32 bitsPerSample;  // 8 or 16
};

// One buffer as the mixer sees it. The mixer advances position and stops one-shots.
struct SoundBufferState {
  u32 inUse;
  SoundFormat format;
  u8* data;
  u32 byteSize;
  u32 frameCount;   // byteSize / (channels x bytes per sample)
  u32 playing;
  u32 looping;
  u32 positionFrame;
  u32 positionFraction;  // of a frame, in 1/2^32
  i32 volume;
  i32 pan;
};

// Adds every playing buffer into frames stereo frames at outputRate, resampled from each
// buffer's own rate, and writes the saturated sum (out holds 2 x frames samples).
void MixFrames(SoundBufferState* buffers, u32 count, i16* out, u32 frames, u32 outputRate);
// The gains that a volume and pan give the left and right channel.
void ComputeChannelGains(i32 volume, i32 pan, f32* left, f32* right);

// The device. OpenAudio reports 1 also when there is no device (then nothing plays).
i32 OpenAudio();
void CloseAudio();
u32 IsAudioDeviceOpen();
// The rate MixAudio mixes at: the device's, set by the back end when it opens one.
u32 MixingRate();
void SetMixingRate(u32 rate);
// Mixes the platform's buffers; the device's callback calls it.
void MixAudio(i16* out, u32 frames);

// 0 for a bad format or size, or when no buffer is free. The data starts silent.
SoundBufferHandle CreateSoundBuffer(const SoundFormat* format, u32 byteSize);
void ReleaseSoundBuffer(SoundBufferHandle buffer);
// Gives the bytes from offset (or from the play position with SoundLockFromWriteCursor),
// as one region or, when they wrap past the end, two. bytes 0 means the whole buffer.
i32 LockSoundBuffer(SoundBufferHandle buffer, u32 offset, u32 bytes, u32 flags, void** region1, u32* size1,
                    void** region2, u32* size2);
i32 UnlockSoundBuffer(SoundBufferHandle buffer);
i32 PlaySoundBuffer(SoundBufferHandle buffer, u32 flags);
i32 StopSoundBuffer(SoundBufferHandle buffer);
i32 SetSoundBufferPosition(SoundBufferHandle buffer, u32 bytePosition);
i32 GetSoundBufferPosition(SoundBufferHandle buffer, u32* bytePosition);
i32 SetSoundBufferVolume(SoundBufferHandle buffer, i32 volume);  // 0 outside -10000..0
i32 SetSoundBufferPan(SoundBufferHandle buffer, i32 pan);        // 0 outside -10000..10000
i32 GetSoundBufferStatus(SoundBufferHandle buffer, u32* status);
// Buffers are never lost here; restoring succeeds and keeps the data.
i32 RestoreSoundBuffer(SoundBufferHandle buffer);

}  // namespace platform
