#include "enemies/HueWobble.h"

#include <cmath>
#include <cstring>

#include "core/MathUtil.h"

void ResetHueWobble(HueWobble* wobble) {
  std::memset(wobble, 0, sizeof *wobble);
  wobble->restAmplitude = 20.0f;
  wobble->baseSpeed = 10.0f;
  wobble->amplitudeDecay = 100.0f;
  wobble->speedDecay = 200.0f;
  wobble->amplitude = 20.0f;
  wobble->speed = 10.0f;
  wobble->rising = 1;
}

void UpdateHueWobble(HueWobble* w, u32 ms, f32 dt) {
  // A kick lands when its wave arrives; the stronger swing wins.
  for (HueWobbleSlot& slot : w->slots) {
    if (!slot.active) continue;
    if (slot.delayMs > ms) {
      slot.delayMs -= ms;
      continue;
    }
    slot.active = 0;
    if (slot.amplitude > w->amplitude) {
      w->amplitude = slot.amplitude;
      w->speed = slot.speed;
      w->rising = slot.speed > 0.0f ? 1u : 0u;
    }
  }
  if (w->amplitude > w->restAmplitude) {
    w->amplitude -= dt * w->amplitudeDecay;
    if (w->amplitude < w->restAmplitude) w->amplitude = w->restAmplitude;
  }
  if (std::fabs(w->speed) > w->baseSpeed) {
    // Toward 0 without passing it, then no slower than the resting speed, same sense.
    const bool positive = w->speed > 0.0f;
    const f32 slower = std::fabs(w->speed) - dt * w->speedDecay;
    const f32 magnitude = slower < w->baseSpeed ? w->baseSpeed : slower;
    w->speed = positive ? magnitude : -magnitude;
  }
  const f32 swing = std::fabs(w->speed) * dt;
  if (w->rising) {
    w->hue += swing;
    if (w->speed > 0.0f) {
      if (w->hue > w->amplitude) {
        w->hue = w->amplitude;
        w->rising = 0;
      }
    } else if (w->hue > 0.0f) {
      w->hue = 0.0f;
      w->rising = 0;
      w->speed = -w->baseSpeed;
      w->amplitude = w->restAmplitude;
    }
  } else {
    w->hue -= swing;
    if (w->speed > 0.0f) {
      if (w->hue < 0.0f) {
        w->hue = 0.0f;
        w->rising = 1;
        w->speed = w->baseSpeed;
        w->amplitude = w->restAmplitude;
      }
    } else if (w->hue < -w->amplitude) {
      w->hue = -w->amplitude;
      w->rising = 1;
    }
  }
}

i32 QueueHueWobble(HueWobble* w, const HueWobbleSlot& kick, f32 distance) {
  for (HueWobbleSlot& slot : w->slots) {
    if (slot.active) continue;
    slot.amplitude = kick.amplitude;
    slot.speed = kick.speed;
    slot.waveSpeed = kick.waveSpeed;
    slot.active = 1;
    slot.delayMs = 0;
    if (kick.waveSpeed > 0.001f) {
      slot.delayMs = static_cast<u32>(TruncSaturated(static_cast<f64>(distance) / kick.waveSpeed * 1000.0, 0, UINT32_MAX));
    }
    return 1;
  }
  return 0;
}
