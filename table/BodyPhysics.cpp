#include "table/BodyPhysics.h"

#include <cmath>

#include "core/MathUtil.h"
#include "sound/SoundSlots.h"
#include "table/CollisionMap.h"
#include "table/Flipper.h"
#include "table/GameState.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"
#include "table/TableElement.h"

namespace {

constexpr f32 HalfPi = 0.5f * Pi;
constexpr f32 RollKeepAngle = 135.0f * Pi / 180.0f;
constexpr f32 EnergyReferenceY = 2000.0f;

f32 Length(f32 x, f32 y) { return std::sqrt(x * x + y * y); }

f32 Normalized(f32 a) {
  NormalizeAngle(&a);
  return a;
}

// A speed cap that is safe to divide by.
f32 SpeedCapOf(const BodyState& body) { return body.maxSpeed > 0.0f ? body.maxSpeed : 1e-6f; }

i32 Cell(f32 v) { return TableCell(v); }

bool CellFree(i32 layer, f32 x, f32 y) { return IsMapCellFree(layer, Cell(x), Cell(y)) != 0; }

f32 GravityOf(const BodyState& body, i32 kind, f32 vy) {
  f32 g = body.planeG + GetSurfacePlaneGravity(kind);
  if (!(vy <= -0.3f)) g += PhysicsConstants.ADDGDOWN;
  return g;
}

// The outward normal at a position: the contour walk at the moved body, else at the start,
// else at the contact point of the move (first blocked, then last free).
f32 NormalNearWall(const BodyState& moved, f32 startX, f32 startY, i32 kind) {
  f32 angle = HalfPi;
  if (EstimateSurfaceAngle(moved.layer, kind, Cell(moved.x), Cell(moved.y), &angle)) return angle;
  if (EstimateSurfaceAngle(moved.layer, kind, Cell(startX), Cell(startY), &angle)) return angle;
  f32 freeX = moved.x;
  f32 freeY = moved.y;
  f32 blockedX = moved.x;
  f32 blockedY = moved.y;
  FindContactPoint(moved.layer, startX, startY, &freeX, &freeY, &blockedX, &blockedY);
  if (EstimateSurfaceAngle(moved.layer, kind, Cell(blockedX), Cell(blockedY), &angle)) return angle;
  EstimateSurfaceAngle(moved.layer, kind, Cell(freeX), Cell(freeY), &angle);
  return angle;
}

// A body at rest on a near-level floor rolls 0.2 pixels toward an edge within reach (and,
// with speed, gains 0.2 of speed that way); without an edge a body given speed stops. The
// roll moves it only onto free table: a pixel of the floor in the way holds it.
void RollOffEdge(BodyState* L, bool withSpeed) {
  const i32 roll = FindRollDirection(L->layer, Cell(L->x), Cell(L->y));
  if (roll == 0) {
    if (withSpeed) {
      L->vx = 0.0f;
      L->vy = 0.0f;
    }
    return;
  }
  const f32 toX = L->x + 0.2f * static_cast<f32>(roll);
  if (!CellFree(L->layer, toX, L->y)) return;
  L->x = toX;
  if (withSpeed) L->vx += 0.2f * static_cast<f32>(roll);
}

struct StrikeResult {
  bool struck = false;
  bool cancelled = false;
  f32 vx = 0.0f;
  f32 vy = 0.0f;
};

// A ball meeting a flipper's surface: a moving flipper strikes (or, falling, may catch) it
// and may carry it; a flipper standing at the top is knocked back by a hard hit.
StrikeResult StrikeWithFlipper(i32 f, BodyState* L, f32 A, f32 vn) {
  const PhysicsConstantsRecord& k = PhysicsConstants;
  StrikeResult result;
  i32 pivotX = 0;
  i32 pivotY = 0;
  GetFlipperPivot(f, &pivotX, &pivotY);
  if (!IsFlipperMoving(f)) {
    if (GetFlipperPhase(f) == FlipperMaxPhase && CellFree(L->layer, L->x, L->y - 5.0f)) {
      const f32 d = Length(L->x - static_cast<f32>(pivotX), L->y - static_cast<f32>(pivotY));
      if (vn * d > k.MINFLIPRETURNSPEED) {
        SetFlipperPhase(f, 27);
        SetFlipperHoldTime(f, k.FLIPRETURNCOUNTER);
      }
    }
    return result;
  }
  const bool pressed = IsFlipperPressed(f) != 0;
  const f32 c = std::cos(A);
  const f32 n = std::sin(A);
  const f32 ptX = L->x - static_cast<f32>(L->radius) * c;
  const f32 ptY = L->y + static_cast<f32>(L->radius) * n;
  const f32 D = Length(ptX - static_cast<f32>(pivotX), ptY - static_cast<f32>(pivotY));
  f32 r = D - k.MINFLIPPERRADIUS;
  if (r < 0.0f) r = 0.0f;
  if (r > k.MAXFLIPPERRADIUS) r = k.MAXFLIPPERRADIUS;
  f32 radiusK = 1.0f - r / k.MAXFLIPPERRADIUS;
  if (radiusK < k.MINFLIPPERRADIUSK) radiusK = k.MINFLIPPERRADIUSK;
  const f32 beta = DirectionOf(ptX - static_cast<f32>(pivotX), ptY - static_cast<f32>(pivotY));

  f32 ux = L->vx;
  f32 uy = L->vy;
  f32 q = 1.0f;
  bool caught = false;
  if (!pressed) {
    ux *= k.FLIPPERDOWNREFLECTION * radiusK;
    uy *= k.FLIPPERDOWNREFLECTION * radiusK;
    if (CellFree(L->layer, L->x, L->y - 5.0f) && L->vy > k.BALLCATCHSPEEDY) {
      caught = true;
      q = k.FLIPPERCATCHDECAY;
      ux *= k.BALLCATCHDECAY;
      uy *= k.BALLCATCHDECAY;
    }
  } else if (L->carryFlipper >= 0) {
    ux *= k.FLIPPERUPREFLECTION * radiusK;
    uy *= k.FLIPPERUPREFLECTION * radiusK;
  }

  const f32 unBefore = ux * c - uy * n;
  f32 un = unBefore > 0.0f ? 0.0f : unBefore;
  f32 m = 1.0f;
  if (-unBefore > k.MAXBALLNORMALSPEED) {
    f32 F = 1.0f - std::fabs(un) / SpeedCapOf(*L);
    if (F < k.BALLSPEEDDECAY) F = k.BALLSPEEDDECAY;
    ux *= F;
    uy *= F;
    un = ux * c - uy * n;
    if (un > 0.0f) un = 0.0f;
    SlowFlipper(f);
    m = F < k.FLIPPERSPEEDDECAY ? k.FLIPPERSPEEDDECAY : F;
  }
  const f32 ut = -ux * n - uy * c;

  const f32 w = GetFlipperSpeed(f) * (IsFlipperRising(f) ? k.FLIPPERSPEEDUP : k.FLIPPERSPEEDDOWN);
  f32 qx = r * w * m * q * std::sin(beta);
  f32 qy = r * w * m * q * std::cos(beta);
  if (GetFlipperSideFlag(f)) {
    qx = -qx;
    qy = -qy;
  }
  if (!pressed) {
    qx = -qx;
    qy = -qy;
  }
  f32 qn = qx * c - qy * n;
  if (qn < 0.0f) qn = 0.0f;
  if (qn > k.MAXFLIPPERNORMALSPEED + un) qn = k.MAXFLIPPERNORMALSPEED + un;

  const f32 h = GetFlipperHardness(f, L->carrySteps);
  const f32 outN = 2.0f * qn - un;
  const f32 outT = ut;
  result.vx = outN * c * h - outT * n;
  result.vy = -(outN * n * h + outT * c);
  result.struck = true;

  const i32 direction = GetFlipperDirection(f);
  const bool freeAbove = CellFree(L->layer, L->x, L->y - static_cast<f32>(direction));
  const bool freeBelow = CellFree(L->layer, L->x, L->y + static_cast<f32>(direction));
  const bool wrongSide = (A < Pi && direction == -1) || (A > Pi && direction == 1);
  if ((!pressed && freeAbove && !caught) || (pressed && freeBelow) || (pressed && wrongSide)) {
    result.struck = false;
    result.cancelled = true;
    return result;
  }

  SetFlipperHoldTime(f, k.MAXFLIPPERCOUNTER);
  const bool left = GetFlipperSideFlag(f) != 0;
  bool mayCarry = left ? (k.MAXFLIPPERNORMALANGLE < A && A < Pi) : (A < Pi - k.MAXFLIPPERNORMALANGLE);
  const f32 strikeAngle = Normalized(beta - DirectionOf(result.vx, result.vy));
  const f32 normalAngle = Normalized(A - beta);
  if ((strikeAngle >= k.MAXDELTAFLIPANEWBALLA && strikeAngle <= TwoPi - k.MAXDELTAFLIPANEWBALLA) ||
      (normalAngle >= k.MAXDELTANORMAFLIPA && normalAngle <= TwoPi - k.MAXDELTANORMAFLIPA)) {
    mayCarry = false;
  }
  if (!mayCarry) {
    L->carryFlipper = -1;
  } else if (L->carryFlipper < 0) {
    L->catchX = L->x;
    L->catchY = L->y;
    L->carryFlipper = f;
  }
  L->carryStartPhase = GetFlipperPhase(f);

  if (pressed && r > k.MINFCFLIPPERRADIUS && GetFlipperPhase(f) < 14 && std::fabs(L->vy) < k.MAXFCBALLSPEED) {
    f32 share = (D - k.MINFCFLIPPERRADIUS) / k.MAXFCFLIPPERRADIUS;
    if (share > 1.0f) share = 1.0f;
    f32 extra = GetFlipperSpeed(f) * -k.MAXFCFLIPPERDX * share;
    if (left) extra = -extra;
    result.vx += extra;
  }
  return result;
}

}  // namespace

f32 DirectionOf(f32 vx, f32 vy) { return Normalized(static_cast<f32>(std::atan2(-vy, vx))); }

i32 StepBodyPhysics(BodyState* body, f32 dt) {
  const PhysicsConstantsRecord& k = PhysicsConstants;
  // 1. Inactive or waiting.
  if (!body->active) return BodyStepNothing;
  if (body->holdSteps >= 1) {
    body->holdSteps -= 1;
    return BodyStepNothing;
  }
  // 2. Push from touching balls, then the move.
  body->vx += body->pushX;
  body->vy += body->pushY;
  const BodyState B = *body;
  BodyState L = B;
  const f32 startX = B.x;
  const f32 startY = B.y;
  L.x = B.x + dt * B.vx;
  L.y = B.y + dt * B.vy;

  // 3. The ball texture's roll and spin.
  {
    const f32 speed = Length(L.vx, L.vy);
    if (std::fabs(L.vy) > 0.05f) L.rollSpeedX -= L.vy * 0.002f * dt;
    if (std::fabs(L.vx) > 0.05f) L.spinSpeed += L.vx * 0.002f * dt;
    if (L.rolling && speed > 0.05f) {
      const f32 turn = 2.0f * speed * 0.002f * dt;
      const bool forward = (L.surfaceAngle > Pi && L.vx <= 0.0f) || (L.surfaceAngle <= Pi && L.vx > 0.0f);
      L.rollSpeedY += forward ? turn : -turn;
    }
    const f32 decay = std::pow(0.9f, dt);
    L.rollSpeedX *= decay;
    L.rollSpeedY *= decay;
    L.spinSpeed *= decay;
  }

  // 4. A carried ball stays on its flipper's edge until the stroke is over.
  if (L.carryFlipper >= 0) {
    L.carrySteps += 1;
    const i32 f = L.carryFlipper;
    i32 pivotX = 0;
    i32 pivotY = 0;
    GetFlipperPivot(f, &pivotX, &pivotY);
    const bool ends = GetFlipperPhase(f) <= L.carryStartPhase || L.carrySteps >= k.MAXFLIPPERSPEEDPHASE ||
                      Length(B.vx, B.vy) >= k.MAXFLIPPERSPEED ||
                      Length(L.x - L.catchX, L.y - L.catchY) >= k.MAXBALLRANGE ||
                      Length(L.x - static_cast<f32>(pivotX), L.y - static_cast<f32>(pivotY)) >= k.MAXCBCFRANGE ||
                      !KeepOnFlipperSurface(&L.x, &L.y, startX, startY);
    if (ends) {
      L.carryFlipper = -1;
      L.carrySteps = 0;
    }
  } else {
    L.carrySteps = 0;
  }

  // 5. The kinds here and at the previous position.
  i32 K = GetSurfaceAt(L.layer, Cell(L.x), Cell(L.y));
  L.kind = K;
  const i32 Kp = GetSurfaceAt(L.layer, Cell(B.prevX), Cell(B.prevY));

  // 6. Near a wall?
  const bool W = IsNearBlockedCellAlt(L.layer, Cell(L.x), Cell(L.y)) != 0;
  const f32 vinX = L.vx;
  const f32 vinY = L.vy;
  f32 A = HalfPi;

  if (W) {
    // 7a. The wall's normal.
    A = NormalNearWall(L, startX, startY, K);
    // 7b. Rolling along it.
    const f32 s = Length(L.vx, L.vy);
    if (L.rolling && s >= 0.1f) {
      if (CellFree(L.layer, L.x, L.y)) {
        const f32 d = DirectionOf(L.vx, L.vy);
        if (GetAngleDistance(d, A) <= RollKeepAngle) {
          const f32 slide = ChooseSlideAngle(d, A);
          L.vx = s * std::cos(slide);
          L.vy = -s * std::sin(slide);
          ClampBodyEnergy(&B, &L);
        } else {
          L.rolling = 0;
        }
      } else if (ReflectAroundContact(&B, &L, A)) {
        ClampBodyEnergy(&B, &L);
      } else {
        L.rolling = 0;
      }
    } else if (L.rolling) {
      L.rolling = 0;
    }
    if (L.rolling) L.surfaceAngle = A;
    // 7c. Gravity along a floor; none on a floor within the flat tolerance.
    const f32 g = GravityOf(L, K, L.vy);
    if (A > 0.00314f && A < 3.13845f) {
      if (std::fabs(A - HalfPi) > L.flatTolerance) {
        const f32 along = dt * g * std::cos(A);
        L.vx += along * std::sin(A);
        L.vy += along * std::cos(A);
      }
    } else {
      L.vy += dt * g;
    }
  } else {
    // 8. Free flight.
    L.rolling = 0;
    L.vy += dt * GravityOf(L, K, L.vy);
  }

  // 9. Friction and the speed cap.
  const f32 s0 = Length(L.vx, L.vy);
  const bool R = IsPointOnRestingFlipper(L.x, L.y) != 0;
  f32 mu = L.planeMu;
  if (R) mu += k.PLANEADDMU;
  if (W) mu += GetSurfaceWallFriction(K);
  {
    f32 s = s0 > mu ? s0 - mu * dt : 0.0f;
    if (s > L.maxSpeed) s = L.maxSpeed;
    if (s0 <= 0.00001f) {
      L.vx = 0.0f;
      L.vy = 0.0f;
    } else {
      L.vx *= s / s0;
      L.vy *= s / s0;
    }
  }
  const f32 stepSpeed = Length(L.vx, L.vy);
  const f32 din = DirectionOf(B.vx, B.vy);

  if (!L.rolling && !CellFree(L.layer, L.x, L.y)) {
    // 10a. Back to the last free point of the move.
    if (!(K == SurfaceFlipper && Kp == SurfaceFlipper)) {
      f32 blockedX = 0.0f;
      f32 blockedY = 0.0f;
      FindContactPoint(L.layer, startX, startY, &L.x, &L.y, &blockedX, &blockedY);
      K = GetSurfaceAt(L.layer, Cell(blockedX), Cell(blockedY));
      L.kind = K;
    } else if (!FindFreeVerticalSpot(L.layer, startX, startY, &L.x, &L.y)) {
      FindFreeVerticalSpot(L.layer, B.prevX, B.prevY, &L.x, &L.y);
    }
    // 10b. The wall's normal there.
    bool pushed = false;
    if (!EstimateSurfaceAngle(L.layer, K, Cell(L.x), Cell(L.y), &A)) {
      if (!CellFree(L.layer, L.x, L.y)) {
        PushOutOfWall(&B, &L);
        pushed = true;
      }
      EstimateSurfaceAngle(L.layer, K, Cell(L.x), Cell(L.y), &A);
    }
    // 10c. Mirror direction, deflection and the normal speed.
    f32 Dr = Normalized(2.0f * A + Pi - din);
    const f32 E = Normalized(din - Dr);
    f32 s = Length(L.vx, L.vy);
    if (s > L.maxSpeed) s = L.maxSpeed;
    const f32 halfE = E <= Pi ? E / 2.0f : (E - TwoPi) / 2.0f;
    const f32 vn = std::fabs(std::sin(halfE) * s);
    // 10d. Delaying surfaces hold the ball.
    const i32 delay = GetSurfaceDelay(K);
    if (vn > 0.1f && delay > 0) {
      const f64 steps = std::trunc(10.0 * vn / SpeedCapOf(L) * delay);
      i32 hold = steps >= delay ? delay : static_cast<i32>(steps);
      if (hold < 1) hold = 1;
      L.holdSteps = hold;
    }
    // 10e. Flipper.
    StrikeResult strike;
    if (K == SurfaceFlipper) strike = StrikeWithFlipper(LastFlipperIndex, &L, A, vn);
    // 10f. Bumper.
    bool bumped = false;
    f32 kickX = 0.0f;
    f32 kickY = 0.0f;
    if (K == SurfaceBumper && s < k.MAXBUMPERSPEED) {
      bumped = true;
      kickX = k.BUMPERSPEED * std::cos(A);
      kickY = -k.BUMPERSPEED * std::sin(A);
    }
    // 10g. Bounce, reflect or slide.
    bool slide = false;
    bool kicked = false;
    bool reflected = false;
    const bool bounce = strike.cancelled || (strike.struck && L.carryFlipper >= 0) || vn >= GetSurfaceMaxNormalSpeed(K);
    if (!bounce) {
      const f32 T = GetSurfaceMaxTangent(K);
      if (T <= E && E <= TwoPi - T) {
        s *= GetSurfaceReflectionAtSpeed(K, s);
        L.rolling = 0;
      } else {
        slide = true;
        L.rolling = 1;
        L.surfaceAngle = A;
        const f32 turn = E < T ? E / 2.0f : -(TwoPi - E) / 2.0f;
        Dr = Normalized(Dr + turn);
        s *= std::fabs(std::cos(turn));
      }
      s = s > mu + L.planeMu ? s - (mu + L.planeMu) : 0.0f;
    } else {
      // 10h. Bounce: sling gates, kickers, and the reflection's loss.
      L.vx = vinX;
      L.vy = vinY;
      s = Length(vinX, vinY);
      if (K == SurfaceSlingGate) {
        const i32 cx = Cell(L.x);
        if ((cx < SlingSplitX && BonusTimers[LeftSlingTimer] == 0) ||
            (cx > SlingSplitX && BonusTimers[RightSlingTimer] == 0)) {
          K = SurfaceOpen;
        }
      }
      if (K == SurfaceKicker || K == SurfaceSlingGate) {
        f32 rcX = L.x;
        f32 rcY = L.y;
        NearestKicker(&rcX, &rcY);
        const f32 range = k.MAXREBOUNDDISTANCE;
        f32 d = Length(startX - rcX, startY - rcY);
        if (d > range) d = range;
        f32 strength = std::fabs(range - d) * k.REBOUNDSPEED / range;
        if (K == SurfaceSlingGate) strength *= 0.5f;
        const f32 floor = k.REBOUNDSPEED * k.REBOUNDFORCEDECAY;
        if (strength < floor) strength = floor;
        kicked = true;
        kickX = strength * std::cos(A);
        kickY = -strength * std::sin(A);
      }
      if (Normalized(Dr - din) <= k.REFLECTIONMINANGLE) {
        s *= k.KREFLECTIONROLL;
      } else {
        s *= GetSurfaceReflectionAtSpeed(K, s);
        reflected = true;
      }
      const f32 loss = GetSurfaceAbsReflection(K) + L.planeMu + mu;
      s = s > loss ? s - loss : 0.0f;
    }
    // 10i. The new velocity.
    L.vx = s * std::cos(Dr);
    L.vy = -s * std::sin(Dr);
    if (strike.struck) {
      L.vx = strike.vx;
      L.vy = strike.vy;
      if (L.carryFlipper >= 0) slide = false;
    }
    if (bumped) {
      L.vx += kickX;
      L.vy += kickY;
      slide = false;
      L.rolling = 0;
    }
    if (kicked) {
      L.vx += kickX;
      L.vy += kickY;
      slide = false;
      L.rolling = 0;
    } else if (L.kind == SurfaceKicker || L.kind == SurfaceLaunchStart) {
      L.kind = SurfaceOpen;
    }
    // 10j. Out of the wall along the normal.
    if (!PushAlongAngle(&L, A)) {
      PushOutOfWall(&B, &L);
      pushed = true;
    }
    if (pushed || (K == SurfaceFlipper && Kp != SurfaceFlipper)) slide = false;
    // 10k. A sliding body moves along the surface at once, but only onto free table: where
    // the surface's pixels step into its path it stays at the contact.
    if (slide) {
      const f32 toX = s >= 2.0f ? startX + L.vx : L.x + L.vx;
      const f32 toY = s >= 2.0f ? startY + L.vy : L.y + L.vy;
      if (CellFree(L.layer, toX, toY)) {
        L.x = toX;
        L.y = toY;
      }
    }
    // 10l. A nearly stopped body on a level floor rolls off a near edge.
    if (s < 0.01f && std::fabs(A - HalfPi) < L.flatTolerance && !R) {
      RollOffEdge(&L, false);
    }
    // 10m. Write back.
    const f32 G = L.planeG + (L.vy <= -0.3f ? 0.0f : k.ADDGDOWN);
    const f32 e0 = 0.5f * (B.vx * B.vx + B.vy * B.vy) + G * (EnergyReferenceY - B.y);
    *body = L;
    body->prevX = startX;
    body->prevY = startY;
    // 10n. Sounds of a reflected contact.
    if (reflected && s > 0.05f * body->maxSpeed) {
      if (K == SurfaceSlingGate) {
        PlaySoundAt(2, body->x, body->y, 0, 1, 0);
      } else if (K == SurfaceSoundWall && body->y < 1680.0f) {
        PlaySoundAtSpeed(3, body->x, -0.2f * body->y, 0, s - 0.5f * body->maxSpeed, 1, 0);
      }
    }
    // 10o. The result; a plain wall contact never leaves the body with more energy than it
    // had (kinetic plus height against the reference line).
    if (strike.struck) return BodyStepFlipper;
    if (bumped || kicked) return BodyStepKicked;
    const f32 e1 = 0.5f * (body->vx * body->vx + body->vy * body->vy) + G * (EnergyReferenceY - body->y);
    if (e1 > e0) {
      const f32 bound = 2.0f * (e0 - G * (EnergyReferenceY - body->y));
      for (i32 i = 0; i < 50 && !(body->vx * body->vx + body->vy * body->vy < bound); ++i) {
        body->vx *= 0.99f;
        body->vy *= 0.99f;
      }
      // Damping takes back only speed. When the contact's push-out lifted the body higher
      // than its energy reaches (a tenth of a pixel off the wall, a pixel step of the
      // contour), it stays where it started, no faster than it came.
      const f32 v2 = body->vx * body->vx + body->vy * body->vy;
      if (0.5f * v2 + G * (EnergyReferenceY - body->y) > e0 && CellFree(L.layer, startX, startY)) {
        body->x = startX;
        body->y = startY;
        const f32 limit = B.vx * B.vx + B.vy * B.vy;
        if (v2 > limit) {
          const f32 scale = v2 > 0.0f ? 0.99f * std::sqrt(limit / v2) : 0.0f;
          body->vx *= scale;
          body->vy *= scale;
        }
      }
    }
    return BodyStepWall;
  }

  // 11. No blocked contact.
  if (W && stepSpeed < 0.01f && std::fabs(A - HalfPi) < L.flatTolerance && !R) RollOffEdge(&L, true);
  if (L.rolling) {
    ClampBodyEnergy(&B, &L);
    const f32 c = std::fabs(std::cos(din - DirectionOf(L.vx, L.vy)));
    L.vx *= c;
    L.vy *= c;
  }
  *body = L;
  body->prevX = startX;
  body->prevY = startY;
  return BodyStepNothing;
}
