#include "sound/SoundSlots.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/GameFile.h"
#include "core/Memory.h"
#include "platform/System.h"
#include "sound/WaveFile.h"
#include "ui/SaveData.h"

SoundSlot SoundSlots[SoundSlotCount];
char SoundSlotFiles[SoundSlotCount][SoundSlotFileSize];
u32 SoundStarted;
u32 Make3DBuffers = 1;
u32 LastSpeechTime;
SoundPlacement SoundPosition = {UnloadedMapWidth, UnloadedMapHeight, 4.0f, 0.03f, 1.0f};

namespace {

// 1 once the platform's audio was opened (it reports success also without a sound card, and
// then nothing is ever heard).
u32 SoundDevice;

template <typename T>
T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// The pan of a position: NaN is centred, and the value is clamped before it becomes an
// integer, so that a position far off the table cannot overflow the conversion.
i32 PanFromPosition(f32 pan) {
  if (std::isnan(pan)) return 0;
  return static_cast<i32>(Clamp(pan, static_cast<f32>(platform::PanLeft), static_cast<f32>(platform::PanRight)));
}

// A volume made 0 when positive; NaN is silent.
i32 VolumeFromPosition(f32 volume) {
  if (std::isnan(volume)) return platform::VolumeSilent;
  return static_cast<i32>(Clamp(volume, static_cast<f32>(platform::VolumeSilent), 0.0f));
}

f32 PositionPan(f32 x) {
  const i32 halfWidth = SoundPosition.mapWidth / 2;
  return (x - static_cast<f32>(halfWidth)) * SoundPosition.SOUNDPANOSCALE;
}

// The attenuation by distance from the bottom of the table (100 pixels below the map).
f32 PositionAttenuation(f32 y) {
  return SoundPosition.SOUNDVOLUMESCALE * (static_cast<f32>(SoundPosition.mapHeight + 100) - y);
}

// Gives the slot's buffer and memory sample back and zeroes its format; the decoded sound
// and the file name stay.
void ReleaseSlotSample(SoundSlot* s) {
  if (s->buffer != 0) {
    platform::StopSoundBuffer(s->buffer);
    platform::ReleaseSoundBuffer(s->buffer);
  }
  MemFree(s->memorySample);
  s->buffer = 0;
  s->memorySample = nullptr;
  s->stereo = 0;
  s->sampleRate = 0;
  s->byteSize = 0;
}

// The regions to fill: from the buffer's write cursor (one or two when they wrap), or the
// whole memory sample as one.
struct FillRegions {
  u8* first;
  u32 firstSize;
  u8* second;
  u32 secondSize;
};

i32 LockForFill(SoundSlot* s, u32 byteCount, FillRegions* r) {
  *r = FillRegions{};
  if (s->buffer != 0) {
    if (byteCount == 0) return 0;  // a lock of 0 bytes would mean the whole buffer
    void* a = nullptr;
    void* b = nullptr;
    if (!platform::LockSoundBuffer(s->buffer, 0, byteCount, platform::SoundLockFromWriteCursor, &a, &r->firstSize, &b,
                                   &r->secondSize)) {
      return 0;
    }
    r->first = static_cast<u8*>(a);
    r->second = static_cast<u8*>(b);
    return 1;
  }
  if (s->memorySample != nullptr) {
    r->first = s->memorySample;
    r->firstSize = s->byteSize;
    return 1;
  }
  return 0;
}

i32 UnlockAfterFill(SoundSlot* s) { return s->buffer != 0 ? platform::UnlockSoundBuffer(s->buffer) : 1; }

// The start of a restore: the slot must have a buffer, which is restored.
i32 RestoreSlotBuffer(u32 slot) {
  const platform::SoundBufferHandle b = SoundSlots[slot].buffer;
  return b != 0 && platform::RestoreSoundBuffer(b) ? 1 : 0;
}

}  // namespace

i32 InitSound() {
  SoundDevice = platform::OpenAudio() ? 1 : 0;
  if (!SoundDevice) return 0;
  SoundStarted = 1;
  // The platform mixes every buffer into 16-bit stereo at the device's rate: there is no
  // primary buffer, cooperative level or listener to set up.
  for (SoundSlot& s : SoundSlots) s.buffer = 0;
  LastSpeechTime = 0;
  return 1;
}

void ShutdownSound() {
  StopAllSounds();
  for (SoundSlot& s : SoundSlots) {
    if (s.buffer != 0) platform::ReleaseSoundBuffer(s.buffer);
    s.buffer = 0;
  }
  if (SoundDevice) platform::CloseAudio();
  SoundDevice = 0;
  SoundStarted = 0;
}

void PlaySoundAt(u32 id, f32 x, f32 y, u32, u32 restartIfPlaying, u32 loop) {
  if (id >= SoundSlotCount) return;
  if (id >= SpeechFirstId && id <= SpeechLastId) {
    if (platform::GetTickMs() - LastSpeechTime < SpeechGapMs) return;
    LastSpeechTime = platform::GetTickMs();
  }
  const i32 pan = PanFromPosition(PositionPan(x));
  const i32 volume = VolumeFromPosition(-PositionAttenuation(y));
  PlaySoundPanned(id, pan, volume, restartIfPlaying, loop);
}

void PlaySoundAtSpeed(u32 id, f32 x, f32 y, u32, f32 speed, u32 restartIfPlaying, u32 loop) {
  if (id >= SoundSlotCount) return;
  const i32 pan = PanFromPosition(PositionPan(x));
  const i32 volume = VolumeFromPosition(speed * SoundPosition.SOUNDSPEEDSCALE - PositionAttenuation(y));
  PlaySoundPanned(id, pan, volume, restartIfPlaying, loop);
}

i32 PlaySoundPanned(u32 slot, i32 pan, i32 volume, u32 restartIfPlaying, u32 loop) {
  if (!SoundStarted) return 1;
  if (slot >= SoundSlotCount) return 0;
  const bool game = slot < GameGroupEnd;
  const i32 on = GameSettings[game ? SettingGameSound : SettingEffectsSound];
  const i32 level = GameSettings[game ? SettingGameVolume : SettingEffectsVolume];
  if (on == 0 || level >= SilentVolumeLevel) return 1;
  pan = Clamp(pan, platform::PanLeft, platform::PanRight);
  volume = static_cast<i32>(Clamp<i64>(static_cast<i64>(volume) - static_cast<i64>(level) * VolumeLevelStep,
                                       platform::VolumeSilent, platform::VolumeFull));
  const platform::SoundBufferHandle b = SoundSlots[slot].buffer;
  if (b == 0) return 1;
  u32 status = 0;
  if (!platform::GetSoundBufferStatus(b, &status)) return 0;
  if (!(status & platform::SoundStatusPlaying)) {
    return platform::SetSoundBufferPan(b, pan) && platform::SetSoundBufferVolume(b, volume) &&
                   platform::PlaySoundBuffer(b, loop ? platform::SoundPlayLooping : 0)
               ? 1
               : 0;
  }
  if (!restartIfPlaying) return 1;
  // A restart begins at the start and never loops.
  return platform::StopSoundBuffer(b) && platform::SetSoundBufferPosition(b, 0) && platform::SetSoundBufferPan(b, pan) &&
                 platform::SetSoundBufferVolume(b, volume) && platform::PlaySoundBuffer(b, 0)
             ? 1
             : 0;
}

i32 StopSound(u32 slot) {
  if (!SoundStarted) return 1;
  if (slot >= SoundSlotCount) return 0;
  const platform::SoundBufferHandle b = SoundSlots[slot].buffer;
  if (b == 0) return 1;
  u32 status = 0;
  if (!platform::GetSoundBufferStatus(b, &status)) return 0;
  if (!(status & platform::SoundStatusPlaying)) return 1;
  return platform::StopSoundBuffer(b) && platform::SetSoundBufferPosition(b, 0) ? 1 : 0;
}

i32 StopAllSounds() {
  for (const SoundSlot& s : SoundSlots) {
    if (s.buffer == 0) continue;
    u32 status = 0;
    if (!platform::GetSoundBufferStatus(s.buffer, &status)) return 0;
    if ((status & platform::SoundStatusPlaying) && !platform::StopSoundBuffer(s.buffer)) return 0;
  }
  return 1;
}

i32 IsSoundPlaying(u32 slot) {
  if (!SoundStarted || slot >= SoundSlotCount) return 0;
  const platform::SoundBufferHandle b = SoundSlots[slot].buffer;
  u32 status = 0;
  if (b == 0 || !platform::GetSoundBufferStatus(b, &status)) return 0;
  return (status & platform::SoundStatusPlaying) ? 1 : 0;
}

i32 CreateSlotBuffer(u32 slot, u32 byteSize, u32 sampleRate, u16 bitsPerSample, u16 blockAlign, u32 stereo,
                     u32 memoryOnly) {
  if (slot >= SoundSlotCount || !SoundDevice) return 0;
  const platform::SoundFormat format{sampleRate, stereo ? 2u : 1u, bitsPerSample};
  if (blockAlign != format.channels * (bitsPerSample / 8u)) return 0;
  SoundSlot* s = &SoundSlots[slot];
  // A slot loaded again gives its old sample back first.
  ReleaseSlotSample(s);
  s->stereo = stereo ? 1 : 0;
  s->sampleRate = sampleRate;
  s->byteSize = byteSize;
  if (memoryOnly) {
    s->memorySample = byteSize ? static_cast<u8*>(MemAlloc(byteSize)) : nullptr;
  } else {
    s->buffer = platform::CreateSoundBuffer(&format, byteSize);
  }
  if (s->memorySample == nullptr && s->buffer == 0) {
    ReleaseSlotSample(s);
    return 0;
  }
  return 1;
}

i32 FillSlotFromFile(SoundSlot* slot, GameFile* file, u32 byteCount, i32 filePosition) {
  if (slot == nullptr || file == nullptr) return 0;
  if (filePosition != -1 && SeekGameFile(file, filePosition, SEEK_SET) != 0) return 0;
  FillRegions r;
  if (!LockForFill(slot, byteCount, &r)) return 0;
  i32 ok = 1;
  if (r.firstSize > 0 && ReadGameFile(r.first, r.firstSize, 1, file) != 1) ok = 0;
  if (ok && r.second != nullptr && r.secondSize > 0 && ReadGameFile(r.second, r.secondSize, 1, file) != 1) ok = 0;
  if (!UnlockAfterFill(slot)) ok = 0;
  return ok;
}

i32 FillSlotFromMemory(SoundSlot* slot, const void* source, u32 byteCount) {
  if (slot == nullptr || source == nullptr) return 0;
  FillRegions r;
  if (!LockForFill(slot, byteCount, &r)) return 0;
  const u8* from = static_cast<const u8*>(source);
  // The regions never take more than the source holds.
  i32 ok = 0;
  if (r.firstSize <= byteCount) {
    std::memcpy(r.first, from, r.firstSize);
    ok = 1;
    if (r.second != nullptr && r.secondSize > 0) {
      if (static_cast<u64>(r.firstSize) + r.secondSize <= byteCount) {
        std::memcpy(r.second, from + r.firstSize, r.secondSize);
      } else {
        ok = 0;
      }
    }
  }
  if (!UnlockAfterFill(slot)) ok = 0;
  return ok;
}

i32 LoadWaveIntoSlot(const char* name, u32 slot, u32 restore, u32 memoryOnly) {
  if (slot >= SoundSlotCount || name == nullptr) return 0;
  GameFile file;
  if (!OpenGameFile(name, "rb", &file)) return 0;
  WaveFormat wave;
  i32 ok = ReadWaveHeader(&file, &wave);
  bool made = false;
  if (ok) {
    if (restore) {
      ok = RestoreSlotBuffer(slot);
    } else {
      ok = CreateSlotBuffer(slot, wave.dataSize, wave.sampleRate, wave.bitsPerSample, wave.blockAlign,
                            wave.channels > 1 ? 1 : 0, memoryOnly);
      made = ok != 0;
    }
  }
  if (ok) ok = FillSlotFromFile(&SoundSlots[slot], &file, wave.dataSize, -1);
  // A sample made here and not filled is given back: the slot stays empty.
  if (!ok && made) ReleaseSlotSample(&SoundSlots[slot]);
  CloseGameFile(&file);
  return ok;
}

i32 UploadDecodedSound(DecodedSound* decoded, u32 slot, u32 restore, u32 memoryOnly) {
  if (slot >= SoundSlotCount || decoded == nullptr || decoded->pcmBytes == 0 || decoded->pcm == nullptr) return 0;
  const u32 stereo = decoded->channels > 1 ? 1 : 0;
  const u16 blockAlign = stereo ? 4 : 2;
  if (restore) {
    if (!RestoreSlotBuffer(slot)) return 0;
  } else if (!CreateSlotBuffer(slot, decoded->pcmBytes, decoded->sampleRate, 16, blockAlign, stereo, memoryOnly)) {
    return 0;
  }
  return FillSlotFromMemory(&SoundSlots[slot], decoded->pcm, decoded->pcmBytes);
}

i32 CreateEmptySlot(u32 slot, u32 byteSize, u32 restore, u32 memoryOnly) {
  if (slot >= SoundSlotCount) return 0;
  if (restore) return RestoreSlotBuffer(slot);
  return CreateSlotBuffer(slot, byteSize, EmptySlotRate, 16, 2, 0, memoryOnly);
}

i32 LoadSoundSlot(const char* name, u32 slot, u32 restore, u32 memoryOnly) {
  if (slot >= SoundSlotCount) return 0;
  char* entry = SoundSlotFiles[slot];
  if (!restore) {
    if (name == nullptr) return 0;
    std::snprintf(entry, SoundSlotFileSize, "%s", name);
  }
  DecodedSound* decoded = &SoundSlots[slot].decoded;
  if (decoded->pcm != nullptr && decoded->pcmBytes != 0) UploadDecodedSound(decoded, slot, restore, memoryOnly);
  return LoadWaveIntoSlot(entry, slot, restore, memoryOnly);
}
