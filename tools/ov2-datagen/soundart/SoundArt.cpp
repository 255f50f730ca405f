/*
 * Builds the game's sound files from the SoundFiles table and writes them to disk. MakeSoundAssets
 * has all speech lines spoken in one batch, then worker threads make each effect or music track,
 * match it to the channel count of its encoding, convert it to 16 bits, encode it and scramble the
 * bytes. The table index ties name, sound and result together throughout. A step that fails leaves
 * an empty sound or stream, which travels on to WriteSoundAssets and is reported there, while the
 * other files are still made.
 */
#include "SoundArt.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "EffectsArt.h"
#include "MusicArt.h"
#include "SoundSynth.h"
#include "SpeechArt.h"
#include "core/FormatKeys.h"

namespace soundart {

namespace {
constexpr MpegChannels Mono = MpegChannels::Mono;
constexpr MpegChannels Stereo = MpegChannels::Stereo;
constexpr MpegChannels Joint = MpegChannels::JointStereo;
constexpr MpegChannels Dual = MpegChannels::DualChannel;
constexpr SoundSource Effect = SoundSource::Effect;
constexpr SoundSource Speech = SoundSource::Speech;
constexpr SoundSource Music = SoundSource::Music;
}  // namespace

// name, source, {layer, rate, channel mode, kbit/s, checksum}. The Layer II rates pick all
// four allocation tables (27 and 30 subbands at the higher bit rates per channel, 8 and 12
// at the lowest).
const SoundFileSpec SoundFiles[SoundFileCount] = {
    {"RES\\WAVE\\MECH\\Rebounds.WAC", Effect, {3, 44100, Mono, 64, 1}},
    {"RES\\WAVE\\MECH\\WALLS.WAC", Effect, {2, 32000, Mono, 48, 0}},
    {"RES\\WAVE\\MECH\\FlippersUp.WAC", Effect, {3, 22050, Mono, 32, 0}},
    {"RES\\WAVE\\MECH\\FlippersDown.WAC", Effect, {2, 48000, Mono, 48, 1}},
    {"RES\\WAVE\\EFFECTS\\Menu.wac", Effect, {3, 24000, Mono, 40, 1}},
    {"RES\\WAVE\\EFFECTS\\MenuWrong.wac", Effect, {2, 44100, Mono, 64, 0}},
    {"RES\\WAVE\\EFFECTS\\alarm.wac", Effect, {3, 32000, Stereo, 96, 0}},
    {"RES\\WAVE\\EFFECTS\\Display.wac", Effect, {3, 16000, Mono, 32, 0}},
    {"RES\\WAVE\\EFFECTS\\Bonus.wac", Effect, {2, 48000, Stereo, 160, 1}},
    {"RES\\WAVE\\SPEECH\\extralife.wac", Speech, {3, 22050, Mono, 48, 0}},
    {"RES\\WAVE\\SPEECH\\Fireball.wac", Speech, {3, 44100, Mono, 64, 1}},
    {"RES\\WAVE\\SPEECH\\multiball.wac", Speech, {2, 44100, Mono, 64, 0}},
    {"RES\\WAVE\\SPEECH\\Repair.wac", Speech, {3, 16000, Mono, 24, 0}},
    {"RES\\WAVE\\SPEECH\\Shield collected.wac", Speech, {3, 24000, Mono, 40, 1}},
    {"RES\\WAVE\\SPEECH\\Level complete.wac", Speech, {2, 32000, Mono, 48, 1}},
    {"RES\\WAVE\\SPEECH\\Area Cleared.wac", Speech, {3, 32000, Mono, 48, 0}},
    {"RES\\WAVE\\SPEECH\\Mission complete.wac", Speech, {3, 22050, Joint, 64, 0}},
    {"RES\\WAVE\\SPEECH\\Explode.wac", Speech, {2, 48000, Mono, 48, 0}},
    {"RES\\WAVE\\SPEECH\\Freeze collected.wac", Speech, {3, 22050, Mono, 32, 1}},
    {"RES\\WAVE\\SPEECH\\Time extend collected.wac", Speech, {3, 48000, Mono, 64, 0}},
    {"RES\\WAVE\\SPEECH\\Gameover.wac", Speech, {2, 44100, Stereo, 128, 0}},
    {"RES\\WAVE\\SPEECH\\YouWon.wac", Speech, {3, 24000, Joint, 56, 0}},
    {"RES\\WAVE\\SPEECH\\Great.wac", Speech, {3, 16000, Mono, 32, 1}},
    {"RES\\WAVE\\SPEECH\\Excellent.wac", Speech, {2, 32000, Mono, 64, 0}},
    {"RES\\WAVE\\SPEECH\\Beginning1.wac", Speech, {3, 44100, Joint, 112, 1}},
    {"RES\\WAVE\\GUNS\\RayGun01.wac", Effect, {3, 44100, Mono, 80, 0}},
    {"RES\\WAVE\\GUNS\\RayGun02.wac", Effect, {3, 22050, Mono, 48, 1}},
    {"RES\\WAVE\\GUNS\\RayGun03.wac", Effect, {2, 48000, Mono, 96, 0}},
    {"RES\\WAVE\\GUNS\\RayGun04.wac", Effect, {3, 32000, Mono, 56, 1}},
    {"RES\\WAVE\\GUNS\\RayGun05.wac", Effect, {2, 44100, Mono, 96, 1}},
    {"RES\\WAVE\\GUNS\\Explosion01.wac", Effect, {2, 44100, Dual, 224, 0}},
    {"RES\\WAVE\\GUNS\\Explosion02.wac", Effect, {3, 44100, Joint, 128, 0}},
    {"RES\\WAVE\\GUNS\\Explosion03.wac", Effect, {3, 24000, Stereo, 80, 1}},
    {"RES\\WAVE\\GUNS\\S_Expl01.wac", Effect, {3, 22050, Mono, 40, 0}},
    {"RES\\WAVE\\GUNS\\S_Expl02.wac", Effect, {2, 32000, Mono, 56, 1}},
    {"RES\\WAVE\\GUNS\\S_Expl03.wac", Effect, {3, 48000, Mono, 64, 0}},
    {"RES\\WAVE\\EFFECTS\\AddEnemy.wac", Effect, {3, 48000, Joint, 128, 1}},
    {"RES\\WAVE\\EFFECTS\\defenders.wac", Effect, {2, 32000, Stereo, 192, 0}},
    {"RES\\WAVE\\EFFECTS\\WIND.WAC", Effect, {2, 32000, Mono, 64, 0}},
    {"RES\\WAVE\\EFFECTS\\DISSOLVE.WAC", Music, {3, 22050, Joint, 64, 0}},
    {"RES\\WAVE\\EFFECTS\\SILVERS.WAC", Music, {3, 24000, Stereo, 64, 1}},
    {"RES\\WAVE\\EFFECTS\\HIDDEN.WAC", Music, {2, 32000, Joint, 128, 0}},
    {"RES\\WAVE\\EFFECTS\\SECRET.WAC", Music, {3, 32000, Joint, 96, 0}},
};

namespace {

// What each spoken file says; the greeting opens every start of the game.
struct SpokenFile {
  // Must equal the name in SoundFiles character for character, case included. A speech file
  // without a matching row is never spoken and ends up with no bytes.
  const char* name;
  SpeechLine line;
};
const SpokenFile SpokenFiles[] = {
    {"RES\\WAVE\\SPEECH\\extralife.wac", {"Extra ball!", 42, 150}},
    {"RES\\WAVE\\SPEECH\\Fireball.wac", {"Fireball!", 44, 145}},
    {"RES\\WAVE\\SPEECH\\multiball.wac", {"Multiball!", 46, 150}},
    {"RES\\WAVE\\SPEECH\\Repair.wac", {"Repair.", 40, 150}},
    {"RES\\WAVE\\SPEECH\\Shield collected.wac", {"Shield collected.", 40, 160}},
    {"RES\\WAVE\\SPEECH\\Level complete.wac", {"Level complete.", 40, 150}},
    {"RES\\WAVE\\SPEECH\\Area Cleared.wac", {"Area cleared.", 40, 150}},
    {"RES\\WAVE\\SPEECH\\Mission complete.wac", {"Mission complete.", 38, 140}},
    {"RES\\WAVE\\SPEECH\\Explode.wac", {"Explode!", 44, 150}},
    {"RES\\WAVE\\SPEECH\\Freeze collected.wac", {"Freeze collected.", 40, 160}},
    {"RES\\WAVE\\SPEECH\\Time extend collected.wac", {"Time extend collected.", 40, 165}},
    {"RES\\WAVE\\SPEECH\\Gameover.wac", {"Game over.", 34, 130}},
    {"RES\\WAVE\\SPEECH\\YouWon.wac", {"You won!", 46, 140}},
    {"RES\\WAVE\\SPEECH\\Great.wac", {"Great!", 48, 150}},
    {"RES\\WAVE\\SPEECH\\Excellent.wac", {"Excellent!", 48, 150}},
    {"RES\\WAVE\\SPEECH\\Beginning1.wac", {"Welcome, pilot. The table is yours. Defend it!", 40, 150}},
};

// Everything but Mono counts as two channels, dual channel included. It has to agree with the
// encoder's own count, which splits the samples into frames by it.
u32 Channels(const MpegEncoding& e) { return e.mode == MpegChannels::Mono ? 1 : 2; }

// The synthesized sound of one effect file at its encoding's rate and channel count.
Pcm MakeEffect(const SoundFileSpec& wanted) {
  const std::string n = wanted.name;
  const u32 rate = wanted.encoding.sampleRate;
  // Compares the end of the name, case included. None of the tails below is the end of another, so
  // the order of the tests does not matter.
  auto is = [&](const char* tail) { return n.size() >= std::string(tail).size() && n.ends_with(tail); };
  Pcm p;
  if (is("Rebounds.WAC")) p = MakeRebound(rate);
  else if (is("WALLS.WAC")) p = MakeWallHit(rate);
  else if (is("FlippersUp.WAC")) p = MakeFlipperUp(rate);
  else if (is("FlippersDown.WAC")) p = MakeFlipperDown(rate);
  else if (is("Menu.wac")) p = MakeMenuBlip(rate);
  else if (is("MenuWrong.wac")) p = MakeMenuRefusal(rate);
  else if (is("alarm.wac")) p = MakeAlarm(rate);
  else if (is("Display.wac")) p = MakeDisplayOn(rate);
  else if (is("Bonus.wac")) p = MakeBonusChime(rate);
  else if (is("AddEnemy.wac")) p = MakeEnemyWarpIn(rate);
  else if (is("defenders.wac")) p = MakeDefendersDown(rate);
  else if (is("WIND.WAC")) p = MakeWindLoop(rate, 6.0f);
  else if (is("S_Expl01.wac")) p = MakeSmallExplosion(rate, 1);
  else if (is("S_Expl02.wac")) p = MakeSmallExplosion(rate, 2);
  else if (is("S_Expl03.wac")) p = MakeSmallExplosion(rate, 3);
  else if (is("Explosion01.wac")) p = MakeExplosion(rate, Channels(wanted.encoding), 1);
  else if (is("Explosion02.wac")) p = MakeExplosion(rate, Channels(wanted.encoding), 2);
  else if (is("Explosion03.wac")) p = MakeExplosion(rate, Channels(wanted.encoding), 3);
  else if (is("RayGun01.wac")) p = MakeRayGun(rate, 1);
  else if (is("RayGun02.wac")) p = MakeRayGun(rate, 2);
  else if (is("RayGun03.wac")) p = MakeRayGun(rate, 3);
  else if (is("RayGun04.wac")) p = MakeRayGun(rate, 4);
  else if (is("RayGun05.wac")) p = MakeRayGun(rate, 5);
  // Still empty when no tail matched, which the caller treats as a sound that could not be made.
  // Only the explosions are told the channel count; MatchChannels adapts the rest.
  return p;
}

i32 MusicTrackOf(const std::string& name) {
  if (name.ends_with("DISSOLVE.WAC")) return 0;
  if (name.ends_with("SILVERS.WAC")) return 1;
  if (name.ends_with("HIDDEN.WAC")) return 2;
  // SECRET.WAC lands here, and so would a new music file until it gets a test of its own.
  return 3;
}

// A sound with the channel count its encoding needs: mono sources are spread, stereo ones
// folded down.
Pcm MatchChannels(Pcm p, u32 channels) {
  if (p.channels == channels) return p;
  Pcm out = MakeSilence(p.rate, channels, 0);
  // Sized from the frame count instead of a duration in seconds, which could round to a frame more
  // or less.
  out.samples.resize(static_cast<size_t>(p.Frames()) * channels);
  for (u32 i = 0; i < p.Frames(); ++i) {
    if (channels == 1) {
      // The average keeps the level: two samples of 0.8 give 0.8, where a plain sum would give 1.6
      // and exceed full scale.
      out.samples[i] = 0.5f * (p.At(i, 0) + p.At(i, 1));
    } else {
      // This branch reads the source as mono, one sample per frame, and writes it to both sides.
      out.At(i, 0) = p.samples[i];
      out.At(i, 1) = p.samples[i];
    }
  }
  return out;
}

std::vector<u8> Scrambled(std::vector<u8> stream) {
  // XOR with one fixed byte undoes itself, so the same pass restores the stream. The length is
  // unchanged, and an empty stream stays empty, which the check for failed files relies on.
  for (u8& b : stream) b ^= SoundScrambleByte;
  return stream;
}

}  // namespace

std::vector<SoundAsset> MakeSoundAssets() {
  // Both vectors get their full size before any thread starts. Each thread then writes only to the
  // entries of its own files, so no lock is needed and nothing is reallocated under another
  // thread.
  std::vector<SoundAsset> assets(SoundFileCount);
  std::vector<Pcm> sounds(SoundFileCount);
  // Every line is spoken first, in one batch, then treated at its file's rate.
  std::vector<SpeechLine> lines;
  // Runs parallel to lines: entry k is the index of the file that line k belongs to. The two must
  // grow together, because the voices are matched to files by k alone.
  std::vector<u32> lineFile;
  for (u32 i = 0; i < SoundFileCount; ++i) {
    assets[i].name = SoundFiles[i].name;
    for (const SpokenFile& s : SpokenFiles) {
      // The strings are compared by content, not by pointer, as the two tables hold separate
      // literals.
      if (SoundFiles[i].source == SoundSource::Speech && std::string(s.name) == SoundFiles[i].name) {
        lines.push_back(s.line);
        lineFile.push_back(i);
      }
    }
  }
  // Done before the threads start, so the workers find the speech sounds already in place.
  const std::vector<Pcm> voices = SpeakLines(lines);
  for (size_t k = 0; k < voices.size(); ++k) {
    const u32 i = lineFile[k];
    // A line that could not be spoken leaves its sound empty, and the worker then skips that file.
    // Resampling comes before the voice treatment, which thus runs at the file's final rate.
    if (!voices[k].samples.empty())
      sounds[i] = AnnouncerVoice(Resample(voices[k], SoundFiles[i].encoding.sampleRate), Channels(SoundFiles[i].encoding));
  }
  // The rest is made and encoded file by file on a few threads; each file depends only on
  // its own row, so the bytes do not depend on the order.
  auto work = [&](u32 i) {
    const SoundFileSpec& wanted = SoundFiles[i];
    // Speech matches neither this test nor the next and keeps the sound stored above.
    if (wanted.source == SoundSource::Effect) sounds[i] = MakeEffect(wanted);
    if (wanted.source == SoundSource::Music) sounds[i] = MakeMusicTrack(MusicTrackOf(wanted.name), wanted.encoding.sampleRate);
    // The asset keeps its name but gets no bytes, which marks it as failed.
    if (sounds[i].samples.empty()) return;
    // Moving the samples out frees the large buffer once this file is done, instead of holding all
    // sounds until the end. It also means that work can run only once for each file.
    const Pcm ready = MatchChannels(std::move(sounds[i]), Channels(wanted.encoding));
    // Scrambling has to come last, since the encoder needs the plain samples and the XOR applies
    // to the finished stream.
    assets[i].bytes = Scrambled(EncodeMpegAudio(wanted.encoding, ToPcm16(ready)));
  };
  // hardware_concurrency may return 0 when the count is unknown; the outer max then still gives
  // one thread. The upper limit is four.
  const u32 threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  // Thread t takes every threads-th file, counted from the end of the table. With four threads the
  // first picks are files 42, 41, 40 and 39, the four music rows, so each thread starts with one
  // long job. t is captured by value because the loop goes on changing it while the threads run.
  for (u32 t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // Music first (the longest), then the rest, striped over the threads.
      for (u32 k = t; k < SoundFileCount; k += threads) work(SoundFileCount - 1 - k);
    });
  // The threads use local variables by reference, so all of them must finish before the function
  // returns.
  for (std::thread& th : pool) th.join();
  return assets;
}

i32 WriteSoundAssets(const std::string& outDir) {
  i32 ok = 1;
  for (const SoundAsset& a : MakeSoundAssets()) {
    // Reports the file and goes on, so one failure does not keep the remaining files from being
    // written.
    if (a.bytes.empty()) {
      std::fprintf(stderr, "ov2-datagen: could not make %s\n", a.name.c_str());
      ok = 0;
      continue;
    }
    std::string path = outDir + "/" + a.name;
    // Table names use backslashes, which are ordinary characters in a Linux file name. With outDir
    // "out", the second row becomes out/RES/WAVE/MECH/WALLS.WAC.
    for (char& c : path)
      if (c == '\\') c = '/';
    std::error_code error;
    // The error_code form does not throw. Its result is not examined, because a missing directory
    // shows up as a failed fopen on the next line.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A short write counts as a failure too, not only a file that cannot be opened.
    if (f == nullptr || std::fwrite(a.bytes.data(), 1, a.bytes.size(), f) != a.bytes.size()) ok = 0;
    // fwrite may leave data in the buffer, so a full disk can show itself only at fclose. The null
    // test comes first, as fclose must not be given a null pointer.
    if (f != nullptr && std::fclose(f) != 0) ok = 0;
    if (!ok) std::fprintf(stderr, "ov2-datagen: could not write %s\n", path.c_str());
  }
  return ok;
}

}  // namespace soundart
