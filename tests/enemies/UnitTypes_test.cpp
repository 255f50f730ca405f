// Unit types and sprites: the loaded test of sprite slots, the hue tables by display mode and
// the unit resets.
#include <gtest/gtest.h>

#include "EnemyTestKit.h"
#include "enemies/UnitTypes.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteInstance.h"

using namespace enemy_test;

namespace {

void SetMode(u32 mode) {
  Screen = ScreenFormat{};
  Screen.width = DesignWidth;
  Screen.height = DesignHeight;
  Screen.pixelMode = mode;
  InitScreenFormat(&Screen);
}

TEST(UnitTypes, TheFirstRowNamingASlotAnswersTheLoadedTest) {
  ResetUnitTypes();
  EnemySpriteFiles[1].spriteSlot = 250;  // a second row for the first ship's slot
  EnemySpriteFiles[1].loaded = 1;
  EXPECT_EQ(IsSpriteSlotLoaded(250), 0u);
  EnemySpriteFiles[0].loaded = 1;
  EXPECT_EQ(IsSpriteSlotLoaded(250), 1u);
  EXPECT_EQ(IsSpriteSlotLoaded(260), 0u);   // no row names it
  EXPECT_EQ(IsSpriteSlotLoaded(1000), 0u);  // beyond the sprite slots
  InitUnitTypes();
  EXPECT_EQ(UnitTypeTemplates[0].loaded, 1u);
  EXPECT_EQ(UnitTypeTemplates[10].loaded, 0u);  // slot 260
  EXPECT_EQ(UnitTypeTemplates[5].loaded, 0u);   // beyond the slots
  ResetUnitTypes();
}

TEST(UnitTypes, HueTablesExistOnlyInTheDeepColourModes) {
  struct Case {
    u32 mode;
    bool tables16;
    bool tables32;
  };
  const Case cases[] = {{PixelMode8, false, false}, {PixelMode555, false, false}, {PixelMode565, true, false},
                        {PixelMode24, false, true}, {PixelMode32, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetMode(c.mode);
    ResetUnitTypes();
    EnemySpriteFiles[0].loaded = 1;
    // Built twice: the second build frees the first (the sanitizer build sees a leak otherwise).
    InitUnitTypes();
    InitUnitTypes();
    EXPECT_EQ(UnitTypeTemplates[0].hueTables16 != nullptr, c.tables16);
    EXPECT_EQ(UnitTypeTemplates[0].hueTables32 != nullptr, c.tables32);
    EXPECT_EQ(UnitTypeTemplates[1].hueTables16, nullptr);  // not loaded
    ResetUnitTypes();
  }
}

TEST(UnitTypes, HueShiftTurnsColoursInTheScreenFormat) {
  u8 palette[768] = {255, 0, 0, 0, 0, 255};
  u16 table16[256];
  u32 table32[256];
  SetMode(PixelMode565);
  ASSERT_EQ(BuildHueShiftedTable16(table16, palette, 120.0f), 1);
  EXPECT_EQ(table16[0], 0x07E0);  // red turned 120 degrees is green
  EXPECT_EQ(table16[1], 0xF800);  // blue turned 120 degrees is red
  EXPECT_EQ(BuildHueShiftedTable32(table32, palette, 120.0f), 0);
  SetMode(PixelMode32);
  ASSERT_EQ(BuildHueShiftedTable32(table32, palette, 240.0f), 1);
  EXPECT_EQ(table32[0], 0x000000FFu);
  EXPECT_EQ(BuildHueShiftedTable16(table16, palette, 0.0f), 0);
  SetMode(PixelMode8);
}

TEST(UnitTypes, ALevelResetKeepsBackgroundUnits) {
  ResetUnitTypes();
  Units[0].inUse = 1;
  Units[0].type = TypeBackgroundDefender;
  Units[0].templ = UnitTypeTemplates[TypeBackgroundDefender];
  Units[0].hp = 1e31f;
  Units[1].inUse = 1;
  Units[1].type = 0;
  Units[1].templ = UnitTypeTemplates[0];
  Units[1].customPathIndex = 3;
  ResetUnits(0);
  EXPECT_EQ(Units[0].inUse, 1u);
  EXPECT_EQ(Units[0].type, TypeBackgroundDefender);
  EXPECT_EQ(Units[1].inUse, 0u);
  EXPECT_EQ(Units[1].customPathIndex, -1);
  ResetUnits(1);
  EXPECT_EQ(Units[0].inUse, 0u);
  EXPECT_EQ(Units[0].instance, static_cast<u32>(UnitInstanceFirst));
}

}  // namespace
