/*
 * Pins down the random number generators: exact values for known states, ranges over many draws,
 * and seeding. State is global, so each test sets the state or seed it depends on before drawing.
 * Edge draws are reached by computing the state that comes just before them, and seeding is made
 * repeatable by putting a fake tick counter in place of the clock.
 */
#include "core/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// The state that makes the next NextRandom return r (with the low 16 bits of the new state
// 0): the step run backwards through the inverse of the multiplier modulo 2^32.
u32 StateBefore(u32 r) {
  u32 inverse = 214013u;
  // Each round doubles the number of correct low bits. An odd number is its own inverse modulo 8,
  // so the count goes 3, 6, 12, 24, 48 and passes 32 in the fourth round; the fifth changes
  // nothing. Unsigned wraparound does the modulo.
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  return ((r << 16) - 2531011u) * inverse;
}

u32 FakeTicks = 0;
u32 ReadFakeTicks() { return FakeTicks; }

TEST(Random, GoldenSequenceFromStateZero) {
  RandomState = 0;
  EXPECT_EQ(NextRandom(), 38u);
  // From state 0 only the added constant remains. Its upper half, 2531011 / 65536, is the 38 drawn
  // above.
  EXPECT_EQ(RandomState, 2531011u);
  EXPECT_EQ(NextRandom(), 7719u);
  RandomState = 0;
  EXPECT_EQ(PickRandomInt(10), 8) << "38 mod 10";
  EXPECT_EQ(PickRandomInt(1000), 719) << "7719 mod 1000";
}

TEST(Random, StateBeforeHelperIsRight) {
  for (u32 r : {0u, 1u, 12345u, 32767u}) {
    RandomState = StateBefore(r);
    EXPECT_EQ(NextRandom(), r);
  }
}

TEST(Random, PickRandomIntRangeAndSteps) {
  RandomState = 12345;
  for (int i = 0; i < 1000; ++i) {
    const u32 before = RandomState;
    EXPECT_EQ(PickRandomInt(1), 0);
    // No state can map to itself: that would need 214012 * state to equal an odd number modulo
    // 2^32, and the product is even. The comparison therefore shows reliably that a step was
    // taken.
    EXPECT_NE(RandomState, before) << "n = 1 still takes a step";
  }
  for (i32 n : {0, -5, INT32_MIN}) {
    const u32 before = RandomState;
    EXPECT_EQ(PickRandomInt(n), 0);
    EXPECT_EQ(RandomState, before) << "n = " << n << " takes no step";
  }
  std::set<i32> seen;
  for (int i = 0; i < 2000; ++i) {
    const i32 v = PickRandomInt(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7u);
  // Beyond the 15-bit output every draw is the raw value.
  RandomState = StateBefore(32767);
  EXPECT_EQ(PickRandomInt(100000), 32767);
}

TEST(Random, FloatDrawsReachBothEnds) {
  RandomState = StateBefore(0);
  EXPECT_EQ(PickRandomFloat(10.0f), 0.0f);
  RandomState = StateBefore(32767);
  EXPECT_EQ(PickRandomFloat(10.0f), 10.0f);
  RandomState = StateBefore(0);
  // The signed draw runs downwards: the lowest raw value gives the positive end and the highest
  // the negative end.
  EXPECT_EQ(PickRandomSigned(200.0f), 200.0f);
  RandomState = StateBefore(32767);
  EXPECT_EQ(PickRandomSigned(200.0f), -200.0f);
  RandomState = StateBefore(16384);
  // The 32768 raw values have no exact middle. One raw step is 400 / 32767, about 0.012, so 16384
  // lands half a step below zero, near -0.006.
  EXPECT_NEAR(PickRandomSigned(200.0f), 0.0f, 0.02f);

  RandomState = 99;
  for (int i = 0; i < 100000; ++i) {
    const f32 f = PickRandomFloat(10.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 10.0f);
    const f32 s = PickRandomSigned(200.0f);
    ASSERT_GE(s, -200.0f);
    ASSERT_LE(s, 200.0f);
  }
}

TEST(Random, SeedsComeFromTheTickSource) {
  SetTickCountSource(ReadFakeTicks);
  FakeTicks = 1000;
  SeedRandomFromClock();
  const u32 first = RandomState;
  FakeTicks = 1001;
  SeedRandomFromClock();
  // Comparing two seeds one tick apart tests the sum without repeating the offset here.
  EXPECT_EQ(RandomState, first + 1) << "the seed is the tick count plus a fixed offset";

  FakeTicks = 4242;
  EXPECT_EQ(SeedRuntimeRandom(), 4242u);
  std::vector<i32> a;
  for (int i = 0; i < 20; ++i) a.push_back(RuntimeRandom(1000));
  EXPECT_EQ(SeedRuntimeRandom(), 4242u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(RuntimeRandom(1000), a[i]) << "same seed, same draws";
  for (i32 v : a) {
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 1000);
  }
  EXPECT_EQ(RuntimeRandom(0), 0);
  EXPECT_EQ(RuntimeRandom(-3), 0);
  EXPECT_EQ(RuntimeRandom(1), 0);
  // The tick source is global, so the fake one must not stay in place for later tests.
  SetTickCountSource(nullptr);
}

TEST(Random, ShiftRegisterGenerator) {
  // Feedback of bits 31, 6, 4, 2, 1, 0 into bit 31 as the register shifts right.
  struct Step {
    u32 before;
    u32 bit;
    u32 after;
  };
  // The new bit is the parity of the set taps. For 3, bits 1 and 0 cancel, so 0 is shifted in and
  // 3 becomes 1; for 0x40 one tap is set, so 1 enters at the top.
  const Step steps[] = {
      {0x00000001u, 1, 0x80000000u},
      {0x80000000u, 1, 0xC0000000u},
      {0x00000003u, 0, 0x00000001u},
      {0x00000040u, 1, 0x80000020u},
      {0x00000054u, 1, 0x8000002Au},  // bits 6, 4, 2: three taps set
      {0x00000008u, 0, 0x00000004u},  // bit 3 is no tap
      {0x00000000u, 0, 0x00000000u},
  };
  for (const Step& s : steps) {
    u32 r = s.before;
    EXPECT_EQ(StepShiftRegister(&r), s.bit) << std::hex << s.before;
    EXPECT_EQ(r, s.after) << std::hex << s.before;
  }

  // A draw is 15 feedback bits, the first one highest.
  ShiftRegisterRandomState.registers[0] = 1;
  // Starting from 1, the first two feedback bits are both 1 (see the first two steps above), so
  // the top two of the 15 bits read 3.
  EXPECT_EQ(ShiftRegisterRandom() >> 13, 3u);

  SetTickCountSource(ReadFakeTicks);
  FakeTicks = 77;
  SeedShiftRegisterRandom();
  const ShiftRegisterState seeded = ShiftRegisterRandomState;
  std::set<u32> registers(seeded.registers, seeded.registers + 4);
  EXPECT_EQ(registers.size(), 4u) << "each register has its own seed";
  // The tick count equal to the last register's constant would zero that register.
  FakeTicks = seeded.registers[3] ^ 77;
  // With 77 ticks the last register became its constant xor 77. Applying 77 again yields the
  // constant, and a tick count equal to it would cancel to 0.
  SeedShiftRegisterRandom();
  for (u32 r : ShiftRegisterRandomState.registers) EXPECT_NE(r, 0u) << "a zero register would never change";
  SetTickCountSource(nullptr);

  // Goes back to the state seeded with 77 ticks, so the draws below are the same on each run.
  ShiftRegisterRandomState = seeded;
  std::set<i32> seen;
  for (int i = 0; i < 3000; ++i) {
    ASSERT_LE(ShiftRegisterRandom(), 32767u);
    const i32 v = PickShiftRegisterInt(5);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 5);
    seen.insert(v);
    const f32 f = PickShiftRegisterFloat(3.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 3.0f);
    const f32 s = PickShiftRegisterSigned(3.0f);
    ASSERT_GE(s, -3.0f);
    ASSERT_LE(s, 3.0f);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(PickShiftRegisterInt(0), 0);
}

}  // namespace
