#include "table/BallCollision.h"

#include <cmath>
#include <initializer_list>

#include "enemies/Effects.h"
#include "shell/FrameClock.h"
#include "sound/SoundSlots.h"
#include "table/CollisionMap.h"

u32 LastBallClickMs;

namespace {

constexpr i32 SparkEffectType = 15;
constexpr u32 ClickSound = 4;

bool Overlap(const BodyState& a, const BodyState& b, f32 r) {
  return DistanceSquared(a.x, a.y, b.x, b.y) < (2.0f * r) * (2.0f * r);
}

// Away from the other coordinate; equal coordinates push toward `tie`.
f32 Away(f32 own, f32 other, f32 tie) {
  if (own > other) return 1.0f;
  if (own < other) return -1.0f;
  return tie;
}

bool FreeAt(i32 layer, i32 x, i32 y) { return IsMapCellFree(layer, x, y) != 0; }

bool FarEnough(f32 x, f32 y, f32 ox, f32 oy, f32 r) { return DistanceSquared(x, y, ox, oy) > (2.0f * r) * (2.0f * r); }

// Keeps the exchange of one overlapping pair: both velocities swap their parts along the
// line of centres and are pulled toward their mean.
void ExchangeVelocities(BodyState* a, BodyState* b, f32 ax, f32 ay, f32 bx, f32 by) {
  const f32 total = std::fabs(a->vx) + std::fabs(a->vy) + std::fabs(b->vx) + std::fabs(b->vy);
  if (!(total > BallExchangeMinSpeed)) return;
  f32 nx = bx - ax;
  f32 ny = by - ay;
  const f32 len = std::sqrt(nx * nx + ny * ny);
  if (len > 0.0f) {
    nx /= len;
    ny /= len;
  } else {
    nx = 1.0f;  // the direction 0 when the centres coincide
    ny = 0.0f;
  }
  const f32 meanX = 0.5f * (a->vx + b->vx);
  const f32 meanY = 0.5f * (a->vy + b->vy);
  const f32 alongA = a->vx * nx + a->vy * ny;
  const f32 alongB = b->vx * nx + b->vy * ny;
  const f32 avx = a->vx + (alongB - alongA) * nx;
  const f32 avy = a->vy + (alongB - alongA) * ny;
  const f32 bvx = b->vx + (alongA - alongB) * nx;
  const f32 bvy = b->vy + (alongA - alongB) * ny;
  a->vx = meanX + BallExchangeDamping * (avx - meanX);
  a->vy = meanY + BallExchangeDamping * (avy - meanY);
  b->vx = meanX + BallExchangeDamping * (bvx - meanX);
  b->vy = meanY + BallExchangeDamping * (bvy - meanY);
}

}  // namespace

f32 DistanceSquared(f32 x1, f32 y1, f32 x2, f32 y2) { return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2); }

u32 IsBallSqueezed(const BodyState* balls, i32 i) {
  const BodyState& ball = balls[i];
  const f32 reach = 2.0f * (static_cast<f32>(ball.radius) + BallContactMargin);
  bool left = false;
  bool right = false;
  for (i32 j = 0; j < BallCount; ++j) {
    if (j == i || !balls[j].active) continue;
    if (DistanceSquared(ball.x, ball.y, balls[j].x, balls[j].y) > reach * reach) continue;
    if (balls[j].x < ball.x) left = true;
    if (balls[j].x > ball.x) right = true;
  }
  return left && right ? 1 : 0;
}

u32 OverlapsOtherBall(const BodyState* balls, f32 x, f32 y, i32 i) {
  const f32 d = 2.0f * static_cast<f32>(balls[i].radius);
  for (i32 j = 0; j < BallCount; ++j) {
    if (j == i || !balls[j].active) continue;
    if (DistanceSquared(x, y, balls[j].x, balls[j].y) < d * d) return 1;
  }
  return 0;
}

u32 IsPathFree(i32 layer, f32 x, f32 y, f32 tx, f32 ty) {
  for (i32 k = 1; k <= 20; ++k) {
    const f32 t = static_cast<f32>(k) / 20.0f;
    if (!IsMapCellFree(layer, TableCell(x + (tx - x) * t), TableCell(y + (ty - y) * t))) return 0;
  }
  return 1;
}

u32 FindSpotAwayFromBall(BodyState* body, f32 ox, f32 oy, f32 r) {
  const i32 layer = body->layer;
  const i32 x = TableCell(body->x);
  const i32 y = TableCell(body->y);
  auto qualifies = [&](i32 cx, i32 cy) {
    return FreeAt(layer, cx, cy) && FarEnough(static_cast<f32>(cx), static_cast<f32>(cy), ox, oy, r);
  };
  if (FreeAt(layer, x, y) && FarEnough(body->x, body->y, ox, oy, r)) return 1;
  auto take = [&](i32 cx, i32 cy) {
    body->prevX = body->x;
    body->prevY = body->y;
    body->x = static_cast<f32>(cx);
    body->y = static_cast<f32>(cy);
    return 1u;
  };
  const i32 near[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& d : near) {
    if (qualifies(x + d[0], y + d[1])) return take(x + d[0], y + d[1]);
  }
  const i32 span = static_cast<i32>(std::trunc(2.0f * r));
  for (i32 k = 1; k <= span; ++k) {
    if (qualifies(x + k, y)) return take(x + k, y);
    if (qualifies(x - k, y)) return take(x - k, y);
  }
  for (i32 k = 1; k <= span; ++k) {
    for (i32 side : {1, -1}) {
      for (i32 down = 1; down <= k; ++down) {
        if (qualifies(x + side * k, y + down)) return take(x + side * k, y + down);
      }
    }
  }
  const i32 far[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& d : far) {
    for (i32 k = 1; k <= 10; ++k) {
      if (qualifies(x + k * d[0], y + k * d[1])) return take(x + k * d[0], y + k * d[1]);
    }
  }
  return 0;
}

i32 CollideBalls(BodyState* balls) {
  i32 result = 0;
  bool moved[BallCount] = {};
  for (i32 i = 0; i < BallCount; ++i) {
    balls[i].pushX = 0.0f;
    balls[i].pushY = 0.0f;
  }
  i32 limit = BallBackOffParts;
  for (i32 i = 0; i < BallCount; ++i) {
    for (i32 j = i + 1; j < BallCount; ++j) {
      BodyState& a = balls[i];
      BodyState& b = balls[j];
      if (!a.active || !b.active || a.layer != b.layer) continue;
      const f32 r = static_cast<f32>(a.radius);
      const f32 d2 = DistanceSquared(a.x, a.y, b.x, b.y);
      const f32 reach = 2.0f * (r + BallContactMargin);
      if (d2 < reach * reach) {
        // Push apart, through next sub-step's velocities.
        const f64 angle = std::atan2(static_cast<f64>(b.y - a.y), static_cast<f64>(a.x - b.x));
        const f32 c = static_cast<f32>(std::fabs(std::cos(angle)));
        const f32 s = static_cast<f32>(std::fabs(std::sin(angle)));
        const f32 e = 3.0f * a.planeMu;
        a.pushX += Away(a.x, b.x, -1.0f) * (c * a.planeG + e);
        a.pushY += Away(a.y, b.y, 1.0f) * (s * a.planeG);
        b.pushX += Away(b.x, a.x, 1.0f) * (c * b.planeG + e);
        b.pushY += Away(b.y, a.y, -1.0f) * (s * b.planeG);
        // Calm a pair resting together in a corner.
        const f32 midX = 0.5f * (a.x + b.x);
        const f32 midY = 0.5f * (a.y + b.y) - 1.0f;
        if (IsNearBlockedCell(a.layer, TableCell(a.x), TableCell(a.y)) &&
            IsNearBlockedCell(b.layer, TableCell(b.x), TableCell(b.y)) &&
            !IsNearBlockedCell(a.layer, TableCell(midX), TableCell(midY))) {
          for (BodyState* ball : {&a, &b}) {
            ball->vx *= BallCornerDamping;
            ball->vy *= BallCornerDamping;
            ball->pushX = 0.0f;
            ball->pushY = 0.0f;
            if (std::fabs(ball->vx) + std::fabs(ball->vy) < BallCornerRestSpeed) {
              ball->vx = 0.0f;
              ball->vy = 0.0f;
            }
          }
        }
      }
      if (!(d2 < (2.0f * r) * (2.0f * r))) continue;
      // Overlap: the click, the spark, the back-off and the exchange.
      result = 1;
      moved[i] = moved[j] = true;
      const f32 w = std::fabs(a.vx - b.vx) + std::fabs(a.vy - b.vy);
      if (w > 0.05f * a.maxSpeed) PlaySoundAtSpeed(ClickSound, a.x, a.y, 0, w - a.maxSpeed, 1, 0);
      if (w > BallSparkSpeed && GameClock.GameTimeMs - LastBallClickMs > BallSparkIntervalMs) {
        SpawnEffect(SparkEffectType, 0.5f * (a.x + b.x), 0.5f * (a.y + b.y), a.z, 0, 1, -1, 0);
        LastBallClickMs = GameClock.GameTimeMs;
      }
      f32 contactAX = a.x;
      f32 contactAY = a.y;
      f32 contactBX = b.x;
      f32 contactBY = b.y;
      for (i32 part = 1; part < BallBackOffParts; ++part) {
        const f32 t = static_cast<f32>(part) / static_cast<f32>(BallBackOffParts);
        contactAX = a.prevX + (a.x - a.prevX) * t;
        contactAY = a.prevY + (a.y - a.prevY) * t;
        contactBX = b.prevX + (b.x - b.prevX) * t;
        contactBY = b.prevY + (b.y - b.prevY) * t;
        if (DistanceSquared(contactAX, contactAY, contactBX, contactBY) < (2.0f * r) * (2.0f * r)) {
          if (part < limit) limit = part - 1;
          break;
        }
      }
      ExchangeVelocities(&a, &b, contactAX, contactAY, contactBX, contactBY);
    }
  }
  for (i32 i = 0; i < BallCount; ++i) {
    if (balls[i].active && IsBallSqueezed(balls, i)) {
      balls[i].pushX = 0.0f;
      balls[i].pushY = 0.0f;
    }
  }
  for (i32 i = 0; i < BallCount; ++i) {
    if (!moved[i]) continue;
    BodyState& ball = balls[i];
    const f32 t = static_cast<f32>(limit) / static_cast<f32>(BallBackOffParts);
    ball.x = ball.prevX + t * (ball.x - ball.prevX);
    ball.y = ball.prevY + t * (ball.y - ball.prevY);
  }
  for (i32 i = 0; i < BallCount; ++i) {
    if (!moved[i]) continue;
    BodyState& ball = balls[i];
    const f32 targets[3][2] = {{ball.x + ball.vx + ball.pushX, ball.y + ball.vy + ball.pushY},
                               {ball.x + ball.pushX, ball.y + ball.pushY},
                               {ball.x + ball.pushX, ball.y}};
    for (const auto& target : targets) {
      if (IsPathFree(ball.layer, ball.x, ball.y, target[0], target[1]) &&
          !OverlapsOtherBall(balls, target[0], target[1], i)) {
        ball.x = target[0];
        ball.y = target[1];
        break;
      }
    }
  }
  for (i32 i = 0; i < BallCount; ++i) {
    for (i32 j = i + 1; j < BallCount; ++j) {
      if (!balls[i].active || !balls[j].active) continue;
      const f32 r = static_cast<f32>(balls[i].radius);
      if (!Overlap(balls[i], balls[j], r)) continue;
      if (!FindSpotAwayFromBall(&balls[j], balls[i].x, balls[i].y, r)) {
        FindSpotAwayFromBall(&balls[i], balls[j].x, balls[j].y, r);
      }
    }
  }
  return result;
}

namespace {

struct UnstickSums {
  f32 dx;
  f32 dy;
  f32 speed;
  f32 lastX;
  f32 lastY;
  bool seen;
};
UnstickSums Unstick[BallCount];

}  // namespace

void UnstickBalls(BodyState* balls, i32 unstick) {
  for (i32 i = 0; i < BallCount; ++i) {
    UnstickSums& u = Unstick[i];
    const BodyState& ball = balls[i];
    if (u.seen) {
      u.dx += ball.x - u.lastX;
      u.dy += ball.y - u.lastY;
    }
    u.speed += std::sqrt(ball.vx * ball.vx + ball.vy * ball.vy);
    u.lastX = ball.x;
    u.lastY = ball.y;
    u.seen = true;
  }
  if (!unstick) return;
  for (i32 i = 0; i < BallCount; ++i) {
    UnstickSums& u = Unstick[i];
    BodyState& ball = balls[i];
    if (ball.active && std::sqrt(u.dx * u.dx + u.dy * u.dy) < 0.25f * u.speed) {
      for (i32 step = 0; step < 10; ++step) {
        const f32 x = ball.x + 0.1f * u.dx;
        const f32 y = ball.y + 0.1f * u.dy;
        if (!IsMapCellFree(ball.layer, TableCell(x), TableCell(y)) || OverlapsOtherBall(balls, x, y, i)) break;
        ball.x = x;
        ball.y = y;
      }
    }
    u = UnstickSums{};
  }
}
