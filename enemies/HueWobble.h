// The colour wobble of an enemy unit: its hue swings slowly between 0 and a resting 20
// degrees, and an explosion nearby sends a wave (a kick queued in one of four slots, landing
// after the wave has travelled) that swings it by up to 180 degrees before it settles again.
#pragma once

#include "core/Types.h"

inline constexpr i32 HueWobbleSlotCount = 4;

struct HueWobbleSlot {
  f32 amplitude;
  f32 speed;
  f32 waveSpeed;  // table pixels per second
  u32 active;
  u32 delayMs;
};

struct HueWobble {
  f32 restAmplitude;
  f32 baseSpeed;
  f32 amplitudeDecay;  // per second
  f32 speedDecay;      // per second
  f32 hue;             // the output, in degrees
  f32 amplitude;
  f32 speed;  // degrees per second, signed
  u32 rising;
  HueWobbleSlot slots[HueWobbleSlotCount];
};

// The values of a new or restored unit: rest 20 degrees at 10 degrees per second, rising from
// 0, no kick queued.
void ResetHueWobble(HueWobble* wobble);
// Advances the wobble by ms (the slots' delays) and dt seconds (the swing).
void UpdateHueWobble(HueWobble* wobble, u32 ms, f32 dt);
// Queues a kick (its amplitude, speed and wave speed) that lands when its wave has run the
// distance; 1 when a free slot took it, 0 when all four are busy and the kick is lost.
i32 QueueHueWobble(HueWobble* wobble, const HueWobbleSlot& kick, f32 distance);
