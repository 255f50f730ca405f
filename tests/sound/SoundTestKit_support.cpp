/*
 * Reads and writes test files, runs shell commands, decodes streams to floats and measures how far
 * two decodings differ. The program lookup, the removal of temporary folders and the reference
 * decoder all go through RunCommand, which hands back raw output bytes. DecodeStreamToFloats
 * opens, drains and closes a decoder that is called without a handle, and it shares one static
 * frame buffer between calls, so decode one stream at a time.
 */
#include "SoundTestKit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sound/SoundDecoder.h"

// A file that can't be opened gives the same empty result as an empty file, so callers that care
// have to check the size.
std::vector<u8> ReadFileBytes(const std::string& path) {
  std::vector<u8> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  u8 buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

void WriteFileBytes(const std::string& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::string SharedVectorPath(const std::string& name) { return std::string(OV2_SHARED_DIR) + "/mpeg-vectors/" + name; }

std::string MakeTempFolder() {
  char pattern[] = "/tmp/ov2-sound-XXXXXX";
  char* made = mkdtemp(pattern);
  return made != nullptr ? std::string(made) : std::string("/tmp");
}

void RemoveTempFolder(const std::string& path) {
  // The prefix test matters when MakeTempFolder fell back to plain "/tmp": that path doesn't
  // match, so the shared folder is left alone.
  if (path.rfind("/tmp/ov2-sound-", 0) == 0) RunCommand("rm -rf " + Quote(path));
}

bool HaveProgram(const char* name) {
  int status = 0;
  RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::vector<u8> RunCommand(const std::string& command, int* status) {
  const ToolRun run = RunCommandLine(command);
  if (status != nullptr) *status = run.status;
  return std::vector<u8>(run.out.begin(), run.out.end());
}

DecodedFloats DecodeStreamToFloats(const std::vector<u8>& stream) {
  DecodedFloats d;
  if (!OpenSoundStreamMemory(stream.data(), u32(stream.size()))) return d;
  d.opened = true;
  SoundStreamInfo info;
  GetSoundStreamInfo(&info);
  d.channels = info.channels;
  d.sampleRate = info.sampleRate;
  d.layer = info.layer;
  static f32 frame[MaxFrameValues];
  u32 bytes;
  while ((bytes = DecodeSoundFrame(frame)) > 0) {
    // The decoder returns bytes and a float takes 4, so 4608 bytes are 1152 values. The first
    // frame alone sets frameValues.
    if (d.frameValues == 0) d.frameValues = bytes / 4;
    d.values.insert(d.values.end(), frame, frame + bytes / 4);
  }
  CloseSoundStream();
  return d;
}

std::vector<f32> ReferenceFloats(const std::string& path) {
  std::vector<u8> bytes = RunCommand("mpg123 --no-gapless -q -e f32 -s " + Quote(path) + " 2>/dev/null");
  // The division drops an incomplete float at the end of the output. A failed command with no
  // output gives an empty vector.
  std::vector<f32> values(bytes.size() / 4);
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

Comparison CompareAligned(const std::vector<f32>& ours, const std::vector<f32>& reference, u32 frameValues) {
  Comparison best;
  bool have = false;
  for (i64 offset = -2; offset <= 2; offset++) {
    i64 shift = offset * i64(frameValues);
    // With no frame size each shift would be 0, so the unshifted comparison is enough.
    if (offset != 0 && frameValues == 0) continue;
    // A negative offset skips values of ours and a positive one skips reference values: offset -1
    // with 1152 values per frame compares ours[1152] with reference[0].
    size_t oursStart = shift < 0 ? size_t(-shift) : 0;
    size_t refStart = shift > 0 ? size_t(shift) : 0;
    // Skipping offsets without overlap keeps n above 0 for the division below. If none overlaps,
    // the result has rms 0 and compared 0, so check compared before trusting a small error.
    if (oursStart >= ours.size() || refStart >= reference.size()) continue;
    size_t n = std::min(ours.size() - oursStart, reference.size() - refStart);
    f64 sum = 0, worst = 0;
    for (size_t i = 0; i < n; i++) {
      f64 d = f64(ours[oursStart + i]) - f64(reference[refStart + i]);
      sum += d * d;
      worst = std::max(worst, std::fabs(d));
    }
    Comparison c{std::sqrt(sum / f64(n)), worst, offset, n};
    if (!have || c.rms < best.rms) best = c;
    have = true;
  }
  return best;
}

Comparison ComparePcm16(const std::vector<f32>& ours, const std::vector<i16>& reference) {
  Comparison c;
  size_t n = std::min(ours.size(), reference.size());
  f64 sum = 0;
  for (size_t i = 0; i < n; i++) {
    f64 v = f64(ours[i]) * 32768.0;
    // Full scale 1.0 becomes 32768, one more than 16 bits can hold, and is clipped to 32767 before
    // the subtraction.
    v = std::min(32767.0, std::max(-32768.0, v));
    f64 d = v - f64(reference[i]);
    sum += d * d;
    c.maxError = std::max(c.maxError, std::fabs(d));
  }
  c.compared = n;
  c.rms = n != 0 ? std::sqrt(sum / f64(n)) : 0;
  return c;
}
