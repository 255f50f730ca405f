// Any bytes as a constants file. Nothing may crash; the stored values keep their rules
// (finite, divisors above 0, the nudge distance at least 200, delays not negative), and the
// constants written back out read again into the same reals.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "table/Ball.h"
#include "table/ConstantsFile.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckRules() {
  const PhysicsConstantsRecord& c = PhysicsConstants;
  for (const PhysicsKeyword& k : PhysicsKeywords) {
    if (k.real) Require(std::isfinite(c.*k.real));
  }
  Require(c.MAXFLIPPERRADIUS > 0.0f && c.MAXREBOUNDDISTANCE > 0.0f && c.MAXFCFLIPPERRADIUS > 0.0f);
  Require(c.MAXNUDGEDISTANCE >= 200.0f);
  for (const BodyState& b : Balls) {
    Require(b.maxSpeed > 0.0f && std::isfinite(b.planeMu) && std::isfinite(b.planeG));
  }
  for (i32 k = 0; k < SurfaceKindCount; ++k) {
    Require(SurfaceTables.SURFACEDELAY[k] >= 0);
    for (const SurfaceFamily& f : SurfaceFamilies) {
      if (f.real) Require(std::isfinite((SurfaceTables.*f.real)[k]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetPhysicsConstants();
  ResetBalls();
  const i32 result = ReadPhysicsConstants(data, static_cast<u32>(size));
  Require(result == 0 || result == 1);
  CheckRules();

  const PhysicsConstantsRecord read = PhysicsConstants;
  std::vector<char> text(WritePhysicsConstants(nullptr, 0, ConstantsListing::File) + 1);
  WritePhysicsConstants(text.data(), static_cast<u32>(text.size()), ConstantsListing::File);
  ResetPhysicsConstants();
  Require(ReadPhysicsConstants(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size() - 1)) == 1);
  for (const PhysicsKeyword& k : PhysicsKeywords) {
    if (k.real && k.value == PhysicsValue::Real) Require(PhysicsConstants.*k.real == read.*k.real);
  }
  CheckRules();
  return 0;
}
