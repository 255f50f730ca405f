#include "core/Random.h"

#include <chrono>
#include <cstdlib>

namespace {

// Added to the tick count when the game generator is seeded.
constexpr u32 RandomSeedOffset = 0x3C6EF372u;
// XORed with the tick count to seed the four shift registers.
constexpr u32 ShiftRegisterSeeds[4] = {0x9E3779B9u, 0x7F4A7C15u, 0x85EBCA6Bu, 0xC2B2AE35u};

// 1/32767 as the generators' f32 scale, so that the largest draw reaches x.
constexpr f32 RandomScale = 3.051851e-5f;

u32 ReadSystemTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<u32>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TickCountSource CurrentTickSource = ReadSystemTickCount;

f32 ScaleDraw(u32 r, f32 x) {
  return static_cast<f32>(static_cast<f64>(r) * static_cast<f64>(x) * static_cast<f64>(RandomScale));
}

f32 ScaleSignedDraw(u32 r, f32 x) {
  const f32 span = 2.0f * x;
  return static_cast<f32>(static_cast<f64>(x) -
                          static_cast<f64>(r) * static_cast<f64>(span) * static_cast<f64>(RandomScale));
}

}  // namespace

u32 RandomState = 0;
u64 RandomDraws = 0;
ShiftRegisterState ShiftRegisterRandomState = {};

void SetTickCountSource(TickCountSource source) {
  CurrentTickSource = source != nullptr ? source : ReadSystemTickCount;
}

u32 ReadTickCount() { return CurrentTickSource(); }

void SeedRandomFromClock() { RandomState = ReadTickCount() + RandomSeedOffset; }

u32 NextRandom() {
  ++RandomDraws;
  RandomState = RandomState * 214013u + 2531011u;
  return (RandomState >> 16) & 0x7FFFu;
}

i32 PickRandomInt(i32 n) {
  if (n < 1) return 0;
  return static_cast<i32>(NextRandom() % static_cast<u32>(n));
}

f32 PickRandomFloat(f32 x) { return ScaleDraw(NextRandom(), x); }

f32 PickRandomSigned(f32 x) { return ScaleSignedDraw(NextRandom(), x); }

u32 SeedRuntimeRandom() {
  const u32 ticks = ReadTickCount();
  std::srand(ticks);
  return ticks;
}

i32 RuntimeRandom(i32 n) {
  if (n < 1) return 0;
  return std::rand() % n;
}

void SeedShiftRegisterRandom() {
  const u32 ticks = ReadTickCount();
  for (int i = 0; i < 4; ++i) {
    u32 seed = ticks ^ ShiftRegisterSeeds[i];
    // An all-zero register would stay zero for ever.
    if (seed == 0) seed = ShiftRegisterSeeds[i];
    ShiftRegisterRandomState.registers[i] = seed;
  }
}

u32 StepShiftRegister(u32* shiftRegister) {
  const u32 r = *shiftRegister;
  const u32 bit = ((r >> 31) ^ (r >> 6) ^ (r >> 4) ^ (r >> 2) ^ (r >> 1) ^ r) & 1u;
  *shiftRegister = (r >> 1) | (bit << 31);
  return bit;
}

u32 ShiftRegisterRandom() {
  u32 value = 0;
  for (int i = 0; i < 15; ++i) value = (value << 1) | StepShiftRegister(&ShiftRegisterRandomState.registers[0]);
  return value;
}

i32 PickShiftRegisterInt(i32 n) {
  if (n < 1) return 0;
  return static_cast<i32>(ShiftRegisterRandom() % static_cast<u32>(n));
}

f32 PickShiftRegisterFloat(f32 x) { return ScaleDraw(ShiftRegisterRandom(), x); }

f32 PickShiftRegisterSigned(f32 x) { return ScaleSignedDraw(ShiftRegisterRandom(), x); }
