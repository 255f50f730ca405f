// Feeds arbitrary bytes to the packed-block decoders and the packed-stream reader, and
// checks what they promise: failure or output within the room given, the keyed decoders
// agreeing with the plain one, and PackBlock round trips of whatever came out.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/PackedBlock.h"
#include "core/PackedStream.h"

namespace {

constexpr i32 Room = 1 << 20;

void Check(bool ok) {
  if (!ok) std::abort();
}

// PackBlock into exactly n bytes, then back.
void CheckPackRoundTrip(const u8* data, i32 n) {
  std::vector<u8> packed(static_cast<std::size_t>(n));
  const i32 result = PackBlock(data, n, packed.data());
  if (result <= 0) {
    Check(result == -n && (n == 0 || std::memcmp(packed.data(), data, static_cast<std::size_t>(n)) == 0));
    return;
  }
  Check(result <= n);
  std::vector<u8> back(static_cast<std::size_t>(n));
  Check(UnpackBlock(packed.data(), result, back.data(), n) == n);
  Check(std::memcmp(back.data(), data, static_cast<std::size_t>(n)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  const i32 n = static_cast<i32>(size);
  static std::vector<u8> out(Room);
  static std::vector<u8> keyed(Room);

  // The input as one packed block.
  const i32 written = UnpackBlock(data, n, out.data(), Room);
  Check(written >= -1 && written <= Room);
  if (written >= 0) {
    // The exact room is enough, one byte less is not.
    std::vector<u8> exact(static_cast<std::size_t>(written));
    Check(UnpackBlock(data, n, exact.data(), written) == written);
    Check(written == 0 || std::memcmp(exact.data(), out.data(), static_cast<std::size_t>(written)) == 0);
    if (written > 0) {
      std::vector<u8> shorter(static_cast<std::size_t>(written - 1));
      Check(UnpackBlock(data, n, shorter.data(), written - 1) == -1);
    }
    // The keyed decoder writes exactly the bytes that are not the key.
    const u8 key = n > 0 ? data[n - 1] : 254;
    std::memset(keyed.data(), key ^ 0x5A, static_cast<std::size_t>(written));
    Check(UnpackBlockWithKey(data, n, keyed.data(), written, key) == written);
    for (i32 i = 0; i < written; ++i) Check(keyed[i] == (out[i] == key ? (key ^ 0x5A) : out[i]));
    CheckPackRoundTrip(out.data(), written);
  } else {
    Check(UnpackBlockKeyed(data, n, keyed.data(), Room) == -1);
  }

  // The input as a packed stream.
  const i32 streamed = UnpackBuffer(data, n, out.data(), Room);
  Check(streamed >= -1 && streamed <= Room);
  if (streamed > 0) Check(UnpackBuffer(data, n, keyed.data(), streamed - 1) == -1);

  // The input as data to pack.
  CheckPackRoundTrip(data, n);
  return 0;
}
