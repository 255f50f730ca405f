// The 43 sound files of the data set, under the names the game's sound table loads
// ("RES\WAVE\..."): each one synthesized (effects, music) or spoken (announcements),
// encoded as an MPEG audio stream and scrambled with the sound files' XOR byte. The files
// are spread over Layer II and Layer III, mono and stereo, MPEG-1 and the low sampling
// rates, with and without checksums, so that every start runs the whole decoder.
#pragma once

#include <string>
#include <vector>

#include "MpegEncoder.h"
#include "core/Types.h"

namespace soundart {

enum class SoundSource : u32 { Effect, Speech, Music };

struct SoundFileSpec {
  const char* name;  // the archive name, backslashes as the game writes them
  SoundSource source;
  MpegEncoding encoding;
};

inline constexpr u32 SoundFileCount = 43;
extern const SoundFileSpec SoundFiles[SoundFileCount];

struct SoundAsset {
  std::string name;
  std::vector<u8> bytes;  // scrambled, as stored
};

// Every sound file, in the order of SoundFiles; empty when a file could not be made (the
// speech synthesizer or an encoder failed). Deterministic: the same bytes every call.
std::vector<SoundAsset> MakeSoundAssets();
// Writes every sound file below outDir (RES/WAVE/...); 1 when all were made and written.
i32 WriteSoundAssets(const std::string& outDir);

}  // namespace soundart
