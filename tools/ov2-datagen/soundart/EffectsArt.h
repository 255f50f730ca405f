// The synthesized sound effects of the data set: table mechanics, menu blips, alarms,
// bonus chimes, ray guns, explosions and the wind loop. Each is made at the rate it is
// encoded at, normalised just below full scale.
#pragma once

#include "SoundSynth.h"

namespace soundart {

Pcm MakeRebound(u32 rate);        // a bright knock: element hits and the ball saver
Pcm MakeWallHit(u32 rate);        // a dull thud: the ball against walls and other balls
Pcm MakeFlipperUp(u32 rate);      // the solenoid's clack
Pcm MakeFlipperDown(u32 rate);    // the softer fall back
Pcm MakeMenuBlip(u32 rate);       // a rising two-note blip
Pcm MakeMenuRefusal(u32 rate);    // a low double buzz
Pcm MakeAlarm(u32 rate);          // a two-tone warning, stereo
Pcm MakeDisplayOn(u32 rate);      // a powering-up hum under a rising arpeggio
Pcm MakeBonusChime(u32 rate);     // a shimmer of bells, stereo
Pcm MakeEnemyWarpIn(u32 rate);    // a rising warble that crosses the stereo field
Pcm MakeDefendersDown(u32 rate);  // a falling zap with a burst, stereo
// The wind: a noise bed with slow gusts, looped seamlessly by the game. Its level dips
// smoothly to silence over the edges so that the loop's seam is a lull, never a click.
Pcm MakeWindLoop(u32 rate, f32 seconds);
Pcm MakeRayGun(u32 rate, i32 variant);                    // variant 1..5
Pcm MakeExplosion(u32 rate, u32 channels, i32 variant);  // large, variant 1..3
Pcm MakeSmallExplosion(u32 rate, i32 variant);           // variant 1..3

}  // namespace soundart
