// The impact walls' sound: a ball that bounces off a kind-15 wall low on the table, fast
// enough, is heard (sound 3, panned by its x, placed at a fifth of its height above the
// table and louder with speed); a slow bounce, a grazing touch, a wall high up or any other
// wall is silent. Heard through the null audio device.
#include <gtest/gtest.h>

#include <cmath>

#include "TableTestKit.h"
#include "platform/Backend.h"
#include "platform/null/NullBackend.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/BodyPhysics.h"
#include "table/BodyState.h"
#include "table/Surface.h"
#include "ui/SaveData.h"

namespace {

constexpr u32 ImpactSoundId = 3;
constexpr u8 PlainWall = 40;
constexpr i32 WallX = 600;  // the walls of the cases stand from this column on

class ImpactSound : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::null::Install();
    ASSERT_TRUE(platform::StartPlatform());
    ASSERT_EQ(InitSound(), 1);
    ASSERT_EQ(CreateEmptySlot(ImpactSoundId, 44100, 0, 0), 1);
    InitSaveDefaults();
    GameSettings[SettingGameSound] = 1;
    GameSettings[SettingGameVolume] = 0;
    savedPlacement_ = SoundPosition;
    NewTable();
  }
  void TearDown() override {
    ShutdownSound();
    platform::StopPlatform();
    ResetTableState();
    SoundPosition = savedPlacement_;
  }

  // An open table with nothing sounding; the test paints its walls.
  static void NewTable() {
    ResetTableState();
    MakeSurfaceMap(1024, 2040, 0);
    SoundPosition = SoundPlacement{1024, 2040, 4.0f, 0.03f, 1.0f};
    StopSound(ImpactSoundId);
    platform::null::ClearSoundCalls();
  }

  // Ball 0 at (x, y) moving (vx, vy) with neither gravity nor friction, so that the bounce
  // keeps exactly the wall's reflection of its speed.
  static BodyState& ThrowBall(f32 x, f32 y, f32 vx, f32 vy) {
    SurfaceTables.MUWALL[SurfaceDefaultEntry] = 0.0f;
    BodyState& b = SetMovingBall(0, x, y, vx, vy);
    b.planeG = 0.0f;
    b.planeMu = 0.0f;
    CurrentBody = 0;
    return b;
  }

  static bool Heard() { return IsSoundPlaying(ImpactSoundId) == 1; }
  static i32 LastValue(u32 call) {
    const platform::SoundBufferHandle buffer = SoundSlots[ImpactSoundId].buffer;
    const platform::null::SoundCall* calls = platform::null::SoundCalls();
    i32 value = 0x7FFFFFFF;
    for (u32 i = 0; i < platform::null::SoundCallCount(); ++i) {
      if (calls[i].buffer == buffer && calls[i].call == call) value = calls[i].value;
    }
    return value;
  }

  SoundPlacement savedPlacement_{};
};

// A ball running right into a wall face at x = WallX; the wall is 0.6 reflective, so a bounce
// leaves at 0.6 of the speed and is heard only above a twentieth of the speed cap (1).
TEST_F(ImpactSound, ABounceOffAnImpactWallLowOnTheTableIsHeardWhenFastEnough) {
  struct Case {
    const char* what;
    u8 kind;
    f32 y;
    f32 speed;
    bool heard;
  } cases[] = {
      {"fast, on an impact wall", SurfaceSoundWall, 1670.0f, 4.0f, true},
      {"just fast enough: leaves at 1.02", SurfaceSoundWall, 1670.0f, 1.7f, true},
      {"just too slow: leaves at 0.99", SurfaceSoundWall, 1670.0f, 1.65f, false},
      {"slow", SurfaceSoundWall, 1670.0f, 1.0f, false},
      {"at the top of the sounding band", SurfaceSoundWall, 1660.5f, 4.0f, true},
      {"at the foot of the sounding band", SurfaceSoundWall, 1679.5f, 4.0f, true},
      {"below the sounding band", SurfaceSoundWall, 1690.0f, 4.0f, false},
      {"high up, where the wall reads as a quiet one", SurfaceSoundWall, 1650.0f, 4.0f, false},
      {"a plain wall", PlainWall, 1670.0f, 4.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewTable();
    PaintRect(WallX, 0, 1023, 2039, c.kind);
    BodyState& b = ThrowBall(WallX - c.speed + 0.5f, c.y, c.speed, 0.0f);
    EXPECT_EQ(StepBodyPhysics(&b, 1.0f), BodyStepWall);
    EXPECT_NEAR(b.vx, -0.6f * c.speed, 1e-3f) << "bounced straight back";
    EXPECT_EQ(Heard(), c.heard);
  }
}

// Where and how loud: pan from x, the place a fifth of the ball's height above the table's
// top edge, and the speed term the departing speed less half the cap.
TEST_F(ImpactSound, TheBounceIsPlacedAboveTheTableAndLouderWithSpeed) {
  i32 volumes[2] = {};
  const f32 speeds[2] = {3.0f, 12.0f};
  for (i32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(speeds[i]);
    NewTable();
    PaintRect(WallX, 0, 1023, 2039, SurfaceSoundWall);
    BodyState& b = ThrowBall(WallX - speeds[i] + 0.5f, 1670.0f, speeds[i], 0.0f);
    ASSERT_EQ(StepBodyPhysics(&b, 1.0f), BodyStepWall);
    ASSERT_TRUE(Heard());
    const f32 s = std::hypot(b.vx, b.vy);
    EXPECT_NEAR(s, 0.6f * speeds[i], 1e-3f);
    EXPECT_NEAR(LastValue(platform::SoundCallSetPan), (b.x - 512.0f) * 4.0f, 1.0f);
    // Placed at (x, -0.2 y): 0.03 per pixel below the line 100 pixels under the table's foot.
    const f32 attenuation = 0.03f * (2040.0f + 100.0f + 0.2f * b.y);
    volumes[i] = LastValue(platform::SoundCallSetVolume);
    EXPECT_NEAR(volumes[i], (s - 10.0f) - attenuation, 1.0f);
  }
  EXPECT_GT(volumes[1], volumes[0] + 4) << "the faster bounce is louder";
}

// A touch along the wall below its normal-speed limit is not a bounce, however fast the
// ball runs along it.
TEST_F(ImpactSound, AGrazingTouchIsSilent) {
  PaintRect(0, 1675, 1023, 2039, SurfaceSoundWall);
  BodyState& b = ThrowBall(300.0f, 1674.9f, 6.0f, 0.15f);
  EXPECT_EQ(StepBodyPhysics(&b, 1.0f), BodyStepWall);
  EXPECT_FALSE(Heard());
  EXPECT_GT(b.vx, 3.0f) << "still running along the wall";
}

}  // namespace
