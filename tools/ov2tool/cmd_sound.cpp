// ov2tool sound: decode a compressed sound file the way the game does.
#include <cstdio>
#include <cstring>
#include <vector>

#include "ToolCommand.h"
#include "core/GameFile.h"
#include "core/Memory.h"
#include "sound/SoundDecoder.h"

namespace {
const char* const DecodeUsage = "usage: ov2tool sound decode [--plain] [--format f32|s16] IN OUT";

bool ReadPlainFile(const char* path, std::vector<u8>* bytes) {
  std::FILE* f = OpenDiskFile(path, "rb");
  if (f == nullptr) return false;
  u8 buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

int RunDecode(int argc, char** argv) {
  bool plain = false, floats = true;
  const char* files[2] = {nullptr, nullptr};
  int fileCount = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plain") == 0) {
      plain = true;
    } else if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc) {
      const char* format = argv[++i];
      if (std::strcmp(format, "f32") == 0) floats = true;
      else if (std::strcmp(format, "s16") == 0) floats = false;
      else return ToolFail("unknown format '%s' (f32 or s16)", format);
    } else if (fileCount < 2 && argv[i][0] != '-') {
      files[fileCount++] = argv[i];
    } else {
      return ToolFail("%s", DecodeUsage);
    }
  }
  if (fileCount != 2) return ToolFail("%s", DecodeUsage);

  std::vector<u8> stream;
  if (plain && !ReadPlainFile(files[0], &stream)) return ToolFail("cannot read '%s'", files[0]);
  std::vector<u8> output;
  u32 rate = 0, channels = 0;
  u64 samples = 0;
  if (floats) {
    // The decoder's float output, before the scaling and dither of the 16-bit conversion.
    i32 opened = plain ? OpenSoundStreamMemory(stream.data(), u32(stream.size())) : OpenSoundStream(files[0]);
    if (!opened) return ToolFail("'%s' holds no MPEG audio stream the decoder takes", files[0]);
    SoundStreamInfo info;
    GetSoundStreamInfo(&info);
    rate = info.sampleRate;
    channels = info.channels;
    static f32 frame[MaxFrameValues];
    u32 bytes;
    while ((bytes = DecodeSoundFrame(frame)) > 0) {
      const u8* p = reinterpret_cast<const u8*>(frame);
      output.insert(output.end(), p, p + bytes);  // little-endian floats on this machine
    }
    CloseSoundStream();
    samples = output.size() / 4 / channels;
  } else {
    // The 16-bit block as the game uploads it, silence at its end included.
    DecodedSound sound;
    i32 ok = plain ? DecodeSoundMemory(stream.data(), u32(stream.size()), &sound, 0) : DecodeSoundFile(files[0], &sound, 0);
    if (!ok || sound.pcm == nullptr) {
      FreeDecodedSound(&sound);
      return ToolFail("'%s' holds no MPEG audio stream the decoder takes", files[0]);
    }
    rate = sound.sampleRate;
    channels = sound.channels;
    const u8* p = reinterpret_cast<const u8*>(sound.pcm);
    output.assign(p, p + sound.pcmBytes);
    samples = sound.pcmBytes / 2 / channels;
    FreeDecodedSound(&sound);
  }
  std::FILE* out = OpenDiskFile(files[1], "wb");
  if (out == nullptr) return ToolFail("cannot write '%s'", files[1]);
  bool written = std::fwrite(output.data(), 1, output.size(), out) == output.size();
  written = std::fclose(out) == 0 && written;
  if (!written) return ToolFail("cannot write '%s'", files[1]);
  std::printf("%u %u %llu\n", rate, channels, static_cast<unsigned long long>(samples));
  return 0;
}

int RunSound(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "decode") == 0) return RunDecode(argc, argv);
  return ToolFail("%s", DecodeUsage);
}

ToolCommand kCmd("sound", "ov2tool sound decode [--plain] [--format f32|s16] IN OUT", RunSound);
}  // namespace
