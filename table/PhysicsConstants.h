// The table's physics and gameplay constants: one record of named scalars with built-in
// values that the constants file may override, and the list of the file's plain keywords in
// the order they are matched, with how each number is stored.
#pragma once

#include "core/Types.h"

// The number of the file in degrees, stored in radians.
constexpr f32 AngleFromDegrees(f64 degrees) {
  return static_cast<f32>(degrees * (3.14159265358979323846 / 180.0));
}

struct PhysicsConstantsRecord {
  f32 ONESIDEENERGYFACTOR;
  f32 STARTLEVELENERGYFACTOR;
  f32 MOVEDPASSIVEENERGYFACTOR;
  i32 HARDBALLSHOT;
  f32 BOMBHITENERGY;
  f32 BOMBHITRADIUS;
  f32 BOMBHITDELAYK;
  f32 ROCKETHITENERGY;
  f32 ROCKETHITRADIUS;
  f32 ROCKETHITDELAYK;
  f32 SHOOTERHITENERGY;
  f32 SHOOTERHITRADIUS;
  i32 MAXTILTCOUNTER;
  i32 MAXFLIPPERCOUNTER;
  i32 MULTIBALLSTART;
  i32 SPLITBALLONFIELD;
  f32 FLIPPERSPEEDUP;
  f32 FLIPPERSPEEDDOWN;
  f32 FLIPPERHARD;
  f32 FLIPPERHARDUPUPPER;
  i32 MINFLIPPERPHASECOUNTERUPUPPER;
  i32 MINFLIPPERSPEEDCOUNTERUPUPPER;
  f32 FLIPPERHARDDOWN;
  f32 PLANEADDMU;
  f32 MINFLIPPERRADIUS;
  f32 MAXFLIPPERRADIUS;
  f32 MINFLIPPERRADIUSK;
  f32 MAXFLIPPERNORMALSPEED;
  f32 MAXBALLNORMALSPEED;
  f32 BALLSPEEDDECAY;
  f32 FLIPPERSPEEDDECAY;
  f32 FLIPPERCATCHDECAY;
  f32 BALLCATCHDECAY;
  f32 BALLCATCHSPEEDY;
  i32 MINFLIPPERSPEEDCOUNTER;
  i32 MAXFLIPPERSPEEDCOUNTER;
  i32 RESETFLIPPERSPEEDCOUNTER;
  i32 MAXFLIPPERSPEEDPHASE;
  f32 MAXFLIPPERSPEED;
  f32 MAXDELTANORMAFLIPA;
  f32 MAXDELTAFLIPANEWBALLA;
  f32 MAXFLIPPERNORMALANGLE;
  f32 MAXBALLRANGE;
  f32 MAXCBCFRANGE;
  f32 MINFCFLIPPERRADIUS;
  f32 MAXFCFLIPPERRADIUS;
  f32 MAXFCFLIPPERDX;
  f32 MAXFCBALLSPEED;
  f32 MAXFFLIPPERRADIUS;
  f32 MINFFLIPPERRADIUS;
  f32 MAXFFLIPPERANGLE;
  f32 MINFLIPRETURNSPEED;
  i32 FLIPRETURNCOUNTER;
  f32 FLIPPERUPREFLECTION;
  f32 FLIPPERDOWNREFLECTION;
  f32 FLIPPERUPPERREFLECTION;
  f32 MAXREBOUNDDISTANCE;
  f32 REBOUNDFORCEDECAY;
  f32 MAXBUMPERSPEED;
  f32 BUMPERSPEED;
  f32 REBOUNDSPEED;
  f32 ADDGDOWN;
  f32 NUDGESPEED;
  f32 NUDGEMULTI;
  f32 MAXNUDGEDISTANCE;
  f32 MAXPLUNGERSPEED;
  f32 MINPLUNGERSPEED;
  f32 RANDOMANGLE;
  f32 REFLECTIONMINANGLE;
  f32 KREFLECTIONROLL;
  i32 BUMPERLITTIME;
  i32 MAXRELEASETIME0;
  i32 MAXRELEASETIME1;
  i32 AIBEFORESHOTTIME;
  i32 AIPRESSTIME;
  i32 AIRELEASETIME;
  i32 AISHOTPRESSY;
  i32 AISHOTPRESSTIME;
  i32 AISHOTRELEASETIME;
  i32 AISHOTPRESS2TIME;
  i32 AISHOTRELEASE2TIME;
  i32 AIRANDOMK;
  i32 AIMINAXISDIST;
  f32 BALLSTARTDX;
  f32 BALLSTARTDY;
  f32 BALLSTARTDXRAND;
  f32 BALLSTARTDYRAND;
  f32 SOUNDSCALE;
  f32 SOUNDPANOSCALE;
  f32 SOUNDVOLUMESCALE;
  f32 SOUNDSPEEDSCALE;
};

extern PhysicsConstantsRecord PhysicsConstants;

// The built-in values, in force until a constants file names a value.
extern const PhysicsConstantsRecord BuiltInPhysicsConstants;

// How a keyword's number is stored.
enum class PhysicsValue : u8 {
  Real,        // f32 as read
  Angle,       // degrees, stored as f32 radians
  Int,         // i32, truncated toward zero
  IntRounded,  // i32, the number plus 0.5 truncated
  Flag,        // i32, 1 above 0.5, else 0
  BallPlaneMu,            // into each ball's planeMu
  BallPlaneG,             // into each ball's planeG
  BallMaxSpeed,           // into each ball's maxSpeed and every SURFNONLINEARMINSPEED entry
  DefaultMaxNormalSpeed,  // into the default entry of MAXNORMALSPEEDS
  DefaultMaxTangent,      // degrees, into the default entry of MAXTANGENT
};

// What a number must satisfy beyond its conversion.
enum class PhysicsRule : u8 {
  None,
  Positive,    // a divisor: a number of 0 or less keeps the previous value
  AtLeast200,  // raised to 200 when below
};

struct PhysicsKeyword {
  const char* keyword;
  PhysicsValue value;
  f32 PhysicsConstantsRecord::*real;     // the member of a Real or Angle keyword
  i32 PhysicsConstantsRecord::*integer;  // the member of an Int, IntRounded or Flag keyword
  PhysicsRule rule;
};

inline constexpr i32 PhysicsKeywordCount = 96;
extern const PhysicsKeyword PhysicsKeywords[PhysicsKeywordCount];
