// The sound engine: 256 numbered slots, each one static sample buffer filled once at
// start-up, and the requests that play and stop them. A sound id is a slot index. The game
// logic asks with a table position (PlaySoundAt), which gives the pan and the volume and
// lets speech through at most every 1.6 seconds; PlaySoundPanned applies the player's two
// volume groups and plays the slot. Main thread only.
#pragma once

#include "core/Types.h"
#include "platform/Audio.h"
#include "sound/SoundDecoder.h"

struct GameFile;

inline constexpr u32 SoundSlotCount = 256;
inline constexpr u32 SoundSlotFileSize = 256;  // a slot's file name, NUL included

// Ids below this are the Game group (table mechanics, flippers, menu); the rest Effects.
inline constexpr u32 GameGroupEnd = 30;
// Speech ids, of which at most one is let through per SpeechGapMs.
inline constexpr u32 SpeechFirstId = 50;
inline constexpr u32 SpeechLastId = 65;
inline constexpr u32 SpeechGapMs = 1600;
inline constexpr u32 StartupGreetingId = 69;

// Each volume level step lowers a group by 6 dB; level 9 and above is silent.
inline constexpr i32 VolumeLevelStep = 600;
inline constexpr i32 SilentVolumeLevel = 9;

// Positions the callers pass: centred and non-positional sounds, and the music.
inline constexpr f32 SoundCentreX = 512.0f;
inline constexpr f32 SoundBaseY = 0.0f;
inline constexpr f32 MusicSoundY = 2000.0f;

// The format of an empty slot: 22050 Hz, 16-bit mono.
inline constexpr u32 EmptySlotRate = 22050;

struct SoundSlot {
  u32 stereo;       // 1: two channels
  u32 sampleRate;   // Hz
  u32 byteSize;     // bytes of sample data
  platform::SoundBufferHandle buffer;  // 0 while the slot is empty
  u8* memorySample;  // a memory-only slot's sample (MemAlloc, byteSize bytes); no buffer then
  DecodedSound decoded;  // the compressed sound uploaded into this slot, kept for a refill
};

extern SoundSlot SoundSlots[SoundSlotCount];
// The file each slot was last loaded from by LoadSoundSlot, used again to refill it.
extern char SoundSlotFiles[SoundSlotCount][SoundSlotFileSize];
// 1 once the audio device object was made; until then every request is a no-op.
extern u32 SoundStarted;
// The sound table loader sets it from each row while the row loads and back to 1 after.
// Slot buffers here always have pan and volume control; the flag is kept for the table.
extern u32 Make3DBuffers;
// The millisecond tick of the last speech let through; 0 at start.
extern u32 LastSpeechTime;

// The map size that positions are read against until a surface map is loaded: the
// table's width, so that centred sounds (the greeting, the music) are centred.
inline constexpr i32 UnloadedMapWidth = 1024;
inline constexpr i32 UnloadedMapHeight = 2048;

// What a positional request reads from the table at every call: the surface map's size
// (UnloadedMapWidth x UnloadedMapHeight while no map is loaded) and the three sound scales of the physics constants, at
// their built-in values. The table loader and the constants file keep them current.
struct SoundPlacement {
  i32 mapWidth;
  i32 mapHeight;
  f32 SOUNDPANOSCALE;
  f32 SOUNDVOLUMESCALE;
  f32 SOUNDSPEEDSCALE;
};
extern SoundPlacement SoundPosition;

// 1 done; 0 when no device object was made.
i32 InitSound();
void ShutdownSound();

// Plays a sound at a table position. restartIfPlaying 1 starts a playing sound again from
// its beginning; loop 1 loops it. Speech (ids 50..65) within 1600 ms of the last speech let
// through is dropped.
void PlaySoundAt(u32 id, f32 x, f32 y, u32 ignored, u32 restartIfPlaying, u32 loop);
// The same without the speech throttle and louder with speed (the ball's impacts).
void PlaySoundAtSpeed(u32 id, f32 x, f32 y, u32 ignored, f32 speed, u32 restartIfPlaying, u32 loop);
// Pan and volume in hundredths of a decibel. 1 done or nothing to do, 0 for a slot of 256
// or more or a failing buffer call.
i32 PlaySoundPanned(u32 slot, i32 pan, i32 volume, u32 restartIfPlaying, u32 loop);
// Stops and rewinds a playing slot; a slot that is not playing is left where it stands.
i32 StopSound(u32 slot);
// Stops every playing slot (no rewind); 0 at the first failing call.
i32 StopAllSounds();
i32 IsSoundPlaying(u32 slot);

// Makes the slot's buffer (or, memoryOnly, its memory sample) for byteSize bytes of PCM.
// A slot that already has one releases it first.
i32 CreateSlotBuffer(u32 slot, u32 byteSize, u32 sampleRate, u16 bitsPerSample, u16 blockAlign, u32 stereo,
                     u32 memoryOnly);
// Fills a slot from its buffer's write cursor: byteCount bytes read from the file at
// filePosition (-1: where the file stands), or from source.
i32 FillSlotFromFile(SoundSlot* slot, GameFile* file, u32 byteCount, i32 filePosition);
i32 FillSlotFromMemory(SoundSlot* slot, const void* source, u32 byteCount);

// The loaders. restore 1 refills the slot's existing buffer instead of making a new one.
i32 LoadWaveIntoSlot(const char* name, u32 slot, u32 restore, u32 memoryOnly);
i32 UploadDecodedSound(DecodedSound* decoded, u32 slot, u32 restore, u32 memoryOnly);
i32 CreateEmptySlot(u32 slot, u32 byteSize, u32 restore, u32 memoryOnly);
i32 LoadSoundSlot(const char* name, u32 slot, u32 restore, u32 memoryOnly);
