// Reading and writing the constants file.
#include "table/ConstantsFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Cdata.h"
#include "core/Memory.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"

namespace {

inline constexpr u32 LineBufferSize = 256;
inline constexpr f64 DegreesPerRadian = 180.0 / 3.14159265358979323846;

bool IsLineEnd(u8 c) { return c == '\r' || c == '\n' || c == 0; }
bool IsBlank(u8 c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// i32 of a number truncated toward zero, saturating at the ends of the range.
i32 SaturatingInt(f64 value) {
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<i32>(value);
}

f32 ToRadians(f32 degrees) { return AngleFromDegrees(static_cast<f64>(degrees)); }

// The first word of the line from *at, upper-cased; false when the line has none.
bool NextWord(const char* line, u32* at, char* word, u32 wordSize) {
  u32 i = *at;
  while (IsBlank(static_cast<u8>(line[i]))) ++i;
  if (line[i] == 0) return false;
  u32 n = 0;
  while (line[i] != 0 && !IsBlank(static_cast<u8>(line[i]))) {
    if (n + 1 < wordSize) word[n++] = line[i];
    ++i;
  }
  word[n] = 0;
  *at = i;
  return true;
}

// The number at the start of the word, read in the C locale's decimal notation; false when
// none is there or it is not finite.
bool ReadNumber(const char* word, f32* value) {
  const char* begin = word;
  if (*begin == '+') {
    ++begin;
    if (*begin == '+' || *begin == '-') return false;
  }
  const char* end = begin + std::strlen(begin);
  f32 v = 0.0f;
  const auto result = std::from_chars(begin, end, v, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr == begin) return false;
  if (!std::isfinite(v)) return false;
  *value = v;
  return true;
}

void UpperCase(char* word) {
  for (u8* p = reinterpret_cast<u8*>(word); *p != 0; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<u8>(*p - 'a' + 'A');
  }
}

void StoreBallMaxSpeed(f32 v) {
  for (BodyState& ball : Balls) ball.maxSpeed = v;
  for (f32& entry : SurfaceTables.SURFNONLINEARMINSPEED) entry = v;
}

void StorePlain(const PhysicsKeyword& k, f32 v) {
  if (k.rule == PhysicsRule::Positive && !(v > 0.0f)) return;  // a divisor keeps its value
  switch (k.value) {
    case PhysicsValue::Real:
      PhysicsConstants.*k.real = v;
      if (k.rule == PhysicsRule::AtLeast200 && PhysicsConstants.*k.real < 200.0f) PhysicsConstants.*k.real = 200.0f;
      break;
    case PhysicsValue::Angle:
      PhysicsConstants.*k.real = ToRadians(v);
      break;
    case PhysicsValue::Int:
      PhysicsConstants.*k.integer = SaturatingInt(v);
      break;
    case PhysicsValue::IntRounded:
      PhysicsConstants.*k.integer = SaturatingInt(static_cast<f64>(v) + 0.5);
      break;
    case PhysicsValue::Flag:
      PhysicsConstants.*k.integer = v > 0.5f ? 1 : 0;
      break;
    case PhysicsValue::BallPlaneMu:
      for (BodyState& ball : Balls) ball.planeMu = v;
      break;
    case PhysicsValue::BallPlaneG:
      for (BodyState& ball : Balls) ball.planeG = v;
      break;
    case PhysicsValue::BallMaxSpeed:
      StoreBallMaxSpeed(v);
      break;
    case PhysicsValue::DefaultMaxNormalSpeed:
      SurfaceTables.MAXNORMALSPEEDS[SurfaceDefaultEntry] = v;
      break;
    case PhysicsValue::DefaultMaxTangent:
      SurfaceTables.MAXTANGENT[SurfaceDefaultEntry] = ToRadians(v);
      break;
  }
}

// The kind after a family prefix: decimal 0..255 without leading zeros; -1 otherwise.
i32 FamilyKind(const char* digits) {
  if (digits[0] < '0' || digits[0] > '9') return -1;
  if (digits[0] == '0' && digits[1] != 0) return -1;
  i32 n = 0;
  for (const char* p = digits; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return -1;
    n = n * 10 + (*p - '0');
    if (n > 255) return -1;
  }
  return n;
}

void StoreFamily(const SurfaceFamily& family, i32 kind, f32 v) {
  switch (family.value) {
    case SurfaceFamilyValue::Real:
      (SurfaceTables.*family.real)[kind] = v;
      break;
    case SurfaceFamilyValue::Angle:
      (SurfaceTables.*family.real)[kind] = ToRadians(v);
      break;
    case SurfaceFamilyValue::Int:
      (SurfaceTables.*family.integer)[kind] = SaturatingInt(v);
      break;
    case SurfaceFamilyValue::IntNotBelow0: {
      const i32 n = SaturatingInt(v);
      (SurfaceTables.*family.integer)[kind] = n < 0 ? 0 : n;
      break;
    }
  }
}

// A keyword that names no plain constant: a family prefix followed by a kind, or nothing.
void StoreFamilyKeyword(const char* keyword, f32 v) {
  for (const SurfaceFamily& family : SurfaceFamilies) {
    const u32 n = static_cast<u32>(std::strlen(family.prefix));
    if (std::strncmp(keyword, family.prefix, n) != 0) continue;
    const i32 kind = FamilyKind(keyword + n);
    if (kind < 0) continue;
    StoreFamily(family, kind, v);
    return;
  }
}

void ApplyLine(const char* line, i32* commentDepth) {
  char keyword[LineBufferSize];
  char number[LineBufferSize];
  u32 at = 0;
  if (!NextWord(line, &at, keyword, sizeof keyword)) return;
  UpperCase(keyword);
  if (keyword[0] == '/' || keyword[0] == '#') return;
  if (std::strcmp(keyword, "COMMENTBEGIN") == 0) {
    ++*commentDepth;
    return;
  }
  if (std::strcmp(keyword, "COMMENTEND") == 0) {
    if (*commentDepth > 0) --*commentDepth;
    return;
  }
  if (*commentDepth > 0) return;
  f32 v = 0.0f;
  if (!NextWord(line, &at, number, sizeof number) || !ReadNumber(number, &v)) return;
  for (const PhysicsKeyword& k : PhysicsKeywords) {
    if (std::strcmp(keyword, k.keyword) == 0) {
      StorePlain(k, v);
      return;
    }
  }
  StoreFamilyKeyword(keyword, v);
}

void CopySoundScales() {
  SoundPosition.SOUNDPANOSCALE = PhysicsConstants.SOUNDPANOSCALE;
  SoundPosition.SOUNDVOLUMESCALE = PhysicsConstants.SOUNDVOLUMESCALE;
  SoundPosition.SOUNDSPEEDSCALE = PhysicsConstants.SOUNDSPEEDSCALE;
}

i32 ReadText(const u8* text, u32 size) {
  i32 commentDepth = 0;
  u32 i = 0;
  while (i < size) {
    // Line ends (CR, LF and stray NUL bytes) between lines are skipped.
    while (i < size && IsLineEnd(text[i])) ++i;
    if (i >= size) break;
    char line[LineBufferSize] = {};
    u32 n = 0;
    while (i < size && !IsLineEnd(text[i])) {
      if (n >= ConstantsLineLimit) return 0;
      line[n++] = static_cast<char>(text[i++]);
    }
    ApplyLine(line, &commentDepth);
  }
  return 1;
}

}  // namespace

i32 ReadPhysicsConstants(const u8* text, u32 size) {
  const i32 result = text ? ReadText(text, size) : 0;
  CopySoundScales();
  return result;
}

i32 LoadPhysicsConstants() {
  u32 size = 0;
  u8* text = LoadCdataFile(ConstantsOverrideFileName, &size);
  if (!text) text = LoadCdataFile(ConstantsFileName, &size);
  if (!text) {
    CopySoundScales();
    return 0;
  }
  const i32 result = ReadPhysicsConstants(text, size);
  MemFree(text);
  return result;
}

void ResetPhysicsConstants() {
  PhysicsConstants = BuiltInPhysicsConstants;
  ResetSurfaceTables();
  BodyState fresh = UncarriedBody();
  InitBody(&fresh);
  for (BodyState& ball : Balls) {
    ball.planeMu = fresh.planeMu;
    ball.planeG = fresh.planeG;
    ball.maxSpeed = fresh.maxSpeed;
  }
  CopySoundScales();
}

namespace {

struct TextOut {
  char* text;
  u32 capacity;
  u32 length;
};

enum class Digits : u8 { Integer, Real, Degrees };

// Reals with the digits that bring an f32 back; degrees (converted from radians) with the
// seven that the conversion back can carry, so that 85 reads "85".
void Append(TextOut* out, const char* keyword, const char* suffix, f64 value, Digits digits) {
  char line[LineBufferSize];
  const char* format = digits == Digits::Integer ? "%s%s %.0f\n" : digits == Digits::Real ? "%s%s %.9g\n" : "%s%s %.7g\n";
  const int n = std::snprintf(line, sizeof line, format, keyword, suffix, value);
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) {
    if (out->length + 1 < out->capacity) out->text[out->length] = line[i];
    ++out->length;
  }
  if (out->capacity > 0) out->text[out->length + 1 < out->capacity ? out->length : out->capacity - 1] = 0;
}

f64 PlainValue(const PhysicsKeyword& k, Digits* digits) {
  *digits = Digits::Real;
  switch (k.value) {
    case PhysicsValue::Real: return PhysicsConstants.*k.real;
    case PhysicsValue::Angle: *digits = Digits::Degrees; return PhysicsConstants.*k.real * DegreesPerRadian;
    case PhysicsValue::Int:
    case PhysicsValue::IntRounded:
    case PhysicsValue::Flag: *digits = Digits::Integer; return PhysicsConstants.*k.integer;
    case PhysicsValue::BallPlaneMu: return Balls[0].planeMu;
    case PhysicsValue::BallPlaneG: return Balls[0].planeG;
    case PhysicsValue::BallMaxSpeed: return Balls[0].maxSpeed;
    case PhysicsValue::DefaultMaxNormalSpeed: return SurfaceTables.MAXNORMALSPEEDS[SurfaceDefaultEntry];
    case PhysicsValue::DefaultMaxTangent:
      *digits = Digits::Degrees;
      return SurfaceTables.MAXTANGENT[SurfaceDefaultEntry] * DegreesPerRadian;
  }
  return 0.0;
}

}  // namespace

u32 WritePhysicsConstants(char* text, u32 capacity, ConstantsListing listing) {
  TextOut out{text, capacity, 0};
  if (capacity > 0) text[0] = 0;
  for (const PhysicsKeyword& k : PhysicsKeywords) {
    Digits digits = Digits::Real;
    f64 v = PlainValue(k, &digits);
    // A negative rounded integer n is read back from n - 0.5 (n itself would read as n + 1).
    if (listing == ConstantsListing::File && k.value == PhysicsValue::IntRounded && v < 0.0) {
      digits = Digits::Real;
      v -= 0.5;
    }
    Append(&out, k.keyword, "", v, digits);
  }
  const SurfaceTableSet start = StartSurfaceTables();
  for (const SurfaceFamily& family : SurfaceFamilies) {
    for (i32 kind = 0; kind < SurfaceKindCount; ++kind) {
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, "%d", kind);
      if (family.real) {
        const f32 now = (SurfaceTables.*family.real)[kind];
        f32 base = (start.*family.real)[kind];
        // In a file the BALLMAXSPEED line above has already filled this table.
        if (listing == ConstantsListing::File && family.real == &SurfaceTableSet::SURFNONLINEARMINSPEED &&
            Balls[0].maxSpeed > 0.0f) {
          base = Balls[0].maxSpeed;
        }
        if (std::memcmp(&now, &base, sizeof now) == 0) continue;
        const bool angle = family.value == SurfaceFamilyValue::Angle;
        Append(&out, family.prefix, suffix, angle ? now * DegreesPerRadian : now, angle ? Digits::Degrees : Digits::Real);
      } else {
        const i32 now = (SurfaceTables.*family.integer)[kind];
        if (now == (start.*family.integer)[kind]) continue;
        Append(&out, family.prefix, suffix, now, Digits::Integer);
      }
    }
  }
  return out.length;
}
