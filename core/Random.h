// The game's own pseudo-random generator (a 32-bit linear congruential generator with a
// 15-bit output) and its integer and float draws, a thin wrapper over the runtime library's
// generator, and a dormant shift-register generator. Each is seeded once at start-up from
// the millisecond tick count and runs for the whole process.
#pragma once

#include "core/Types.h"

extern u32 RandomState;
// Steps of the game generator since program start; headless runs read it to count the
// draws a stretch of play took.
extern u64 RandomDraws;

// The millisecond tick count the generators are seeded from. The default reads the
// system's monotonic clock; start-up or a test may install its own source (null restores
// the default).
using TickCountSource = u32 (*)();
void SetTickCountSource(TickCountSource source);
u32 ReadTickCount();

void SeedRandomFromClock();     // RandomState = tick count + a fixed offset
u32 NextRandom();               // one generator step; 0..32767
i32 PickRandomInt(i32 n);       // 0..n-1; 0 without a step when n < 1
f32 PickRandomFloat(f32 x);     // 0..x, both ends reachable
f32 PickRandomSigned(f32 x);    // -x..x

u32 SeedRuntimeRandom();        // seeds the runtime generator with the tick count, returns it
i32 RuntimeRandom(i32 n);       // runtime rand() mod n; 0 when n < 1

// Four 32-bit linear-feedback shift registers; draws come bit by bit from the first one.
struct ShiftRegisterState {
  u32 registers[4];
};
extern ShiftRegisterState ShiftRegisterRandomState;

void SeedShiftRegisterRandom();  // each register = tick count XOR its own fixed constant
// One step of a register: shifts it right by one and feeds the XOR of bits 31, 6, 4, 2, 1
// and 0 into bit 31; returns that bit.
u32 StepShiftRegister(u32* shiftRegister);
u32 ShiftRegisterRandom();  // 15 steps of the first register, 0..32767
i32 PickShiftRegisterInt(i32 n);
f32 PickShiftRegisterFloat(f32 x);
f32 PickShiftRegisterSigned(f32 x);
