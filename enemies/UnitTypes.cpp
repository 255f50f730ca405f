#include "enemies/UnitTypes.h"

#include <cstring>

#include "core/Colour.h"
#include "core/Memory.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"

namespace {

constexpr EnemySpriteFile BuiltInSpriteFiles[EnemySpriteFileCount] = {
    // unit ships
    {"RES\\ANIM\\SSHIPS\\S_CRABBY.IMG", 250, 0},
    {"RES\\ANIM\\SSHIPS\\S_ANT.IMG", 251, 0},
    {"RES\\ANIM\\SSHIPS\\S_SNAKE.IMG", 252, 0},
    {"RES\\ANIM\\SSHIPS\\S_CLAW.IMG", 253, 0},
    {"RES\\ANIM\\SSHIPS\\S_BOMB.IMG", 254, 0},
    {"RES\\ANIM\\SSHIPS\\S_DFNDR.IMG", 269, 0},
    {"RES\\ANIM\\SSHIPS\\S_ONESID.I00", 271, 0},
    {"RES\\ANIM\\SSHIPS\\S_ONESID.I01", 272, 0},
    {"RES\\ANIM\\SSHIPS\\S_ONESID.I02", 273, 0},
    {"RES\\ANIM\\SSHIPS\\S_ONESID.I03", 274, 0},
    {"RES\\ANIM\\SSHIPS\\S_PUSHER.I00", 275, 0},
    {"RES\\ANIM\\SSHIPS\\S_PUSHER.I01", 276, 0},
    {"RES\\ANIM\\SSHIPS\\S_PUSHER.I02", 277, 0},
    {"RES\\ANIM\\SSHIPS\\S_PUSHER.I03", 278, 0},
    {"RES\\ANIM\\SSHIPS\\S_MULTI.I04", 280, 0},
    {"RES\\ANIM\\SSHIPS\\S_MULTI.I03", 281, 0},
    {"RES\\ANIM\\SSHIPS\\S_MULTI.I02", 282, 0},
    {"RES\\ANIM\\SSHIPS\\S_MULTI.I01", 283, 0},
    {"RES\\ANIM\\SSHIPS\\S_MULTI.I00", 284, 0},
    {"RES\\ANIM\\SSHIPS\\S_PWRUP.IMG", 287, 0},
    {"RES\\ANIM\\SSHIPS\\S_RING.IMG", 288, 0},
    // boss units and their parts
    {"RES\\ANIM\\SSHIPS\\M_EYE.IMG", 225, 0},
    {"RES\\ANIM\\SSHIPS\\M_EYE1.IMG", 226, 0},
    {"RES\\ANIM\\SSHIPS\\M_BALL_N.IMG", 227, 0},
    {"RES\\ANIM\\SSHIPS\\M_BALL_P.IMG", 228, 0},
    {"RES\\ANIM\\SSHIPS\\M_CLEGS.IMG", 229, 0},
    {"RES\\ANIM\\SSHIPS\\M_SCORPI.IMG", 230, 0},
    {"RES\\ANIM\\SSHIPS\\M_NEST.IMG", 231, 0},
    {"RES\\ANIM\\SSHIPS\\M_N_H1.IMG", 232, 0},
    {"RES\\ANIM\\SSHIPS\\M_N_H2.IMG", 233, 0},
    {"RES\\ANIM\\SSHIPS\\M_N_H3.IMG", 234, 0},
    // explosions and flashes
    {"RES\\ANIM\\EXPLS\\EXPLOS.IMG", 100, 0},
    {"RES\\ANIM\\EXPLS\\EXPLOS1.IMG", 101, 0},
    {"RES\\ANIM\\EXPLS\\EXPLOS2.IMG", 104, 0},
    {"RES\\ANIM\\EXPLS\\FL_FLIP2.IMG", 102, 0},
    {"RES\\ANIM\\EXPLS\\FL_FLIPP.IMG", 103, 0},
    // coloured orbs
    {"RES\\ANIM\\BONUSES\\S_BLUE.IMG", 110, 0},
    {"RES\\ANIM\\BONUSES\\S_GREEN.IMG", 111, 0},
    {"RES\\ANIM\\BONUSES\\S_ORANGE.IMG", 112, 0},
    {"RES\\ANIM\\BONUSES\\S_RED.IMG", 113, 0},
    {"RES\\ANIM\\BONUSES\\S_YELLOW.IMG", 114, 0},
    // flash and trails
    {"RES\\ANIM\\EXPLS\\FL_GREEN.IMG", 115, 0},
    {"RES\\ANIM\\EXPLS\\B_TRAIL.IMG", 116, 0},
    {"RES\\ANIM\\EXPLS\\FB_TRAIL.IMG", 117, 0},
    // shots
    {"RES\\ANIM\\SHOTS\\A_MAGENT.IMG", 150, 0},
    {"RES\\ANIM\\SHOTS\\A_GREEN.IMG", 151, 0},
    {"RES\\ANIM\\SHOTS\\A_GOLDEN.IMG", 152, 0},
    {"RES\\ANIM\\SHOTS\\A_RED.IMG", 153, 0},
    {"RES\\ANIM\\SHOTS\\M_RED.IMG", 154, 0},
    // bonus capsules
    {"RES\\ANIM\\BONUSES\\BON_EL.IMG", 350, 0},
    {"RES\\ANIM\\BONUSES\\BON_MB2.IMG", 351, 0},
    {"RES\\ANIM\\BONUSES\\BON_FB.IMG", 352, 0},
    {"RES\\ANIM\\BONUSES\\BON_SH.IMG", 353, 0},
    {"RES\\ANIM\\BONUSES\\BON_RE.IMG", 354, 0},
    {"RES\\ANIM\\BONUSES\\BON_ICE.IMG", 355, 0},
    {"RES\\ANIM\\BONUSES\\BON_FAT.IMG", 356, 0},
    {"RES\\ANIM\\BONUSES\\BON_TIME.IMG", 357, 0},
};

// The animation ranges of one type: six ranges first-last/ms, with the repeats of each.
struct RangeRow {
  i32 first[6];
  i32 last[6];
  u32 ms[6];
  u32 repeats[6];
};

// The fighting values of one type.
struct ValueRow {
  f32 hitPoints;
  f32 hitRadius;
  f32 scatterRatio;
  f32 reboundSpeed;
  u32 points;
  u32 projectileType;
  u32 attacks;
  i32 shotOffsetX;
  i32 shotOffsetY;
  u32 hitEffect;
  i32 deathEffect;
  u32 explosions;
  u32 deathSound;
  u32 periodicMs;
};

constexpr ValueRow SmallShip = {10, 40, 1, 4, 100, 3, 0, 0, 0, 3, 0, 1, 85, 30000};

constexpr RangeRow Uniform(i32 first, i32 last, u32 ms) {
  return {{first, first, first, first, first, first}, {last, last, last, last, last, last}, {ms, ms, ms, ms, ms, ms},
          {0, 0, 0, 0, 10, 10}};
}
// The large units: one rest frame, 50 ms ranges from range 2 on.
constexpr RangeRow BossRanges = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {100, 100, 50, 50, 50, 50}, {0, 0, 0, 0, 0, 0}};

void SetRanges(UnitTypeTemplate* t, const RangeRow& r) {
  for (int k = 0; k < AnimationRangeCount; ++k) {
    t->ranges[k] = AnimationRange{r.first[k], r.last[k], r.ms[k], 0, r.repeats[k]};
  }
}

void SetValues(UnitTypeTemplate* t, const ValueRow& v) {
  t->hitPoints = v.hitPoints;
  t->hitRadius = v.hitRadius;
  t->scatterRatio = v.scatterRatio;
  t->reboundSpeed = v.reboundSpeed;
  t->points = v.points;
  t->projectileType = v.projectileType;
  t->attacks = v.attacks;
  t->shotOffsetX = v.shotOffsetX;
  t->shotOffsetY = v.shotOffsetY;
  t->hitEffect = v.hitEffect;
  t->deathEffect = v.deathEffect;
  t->explosions = v.explosions;
  t->deathSound = v.deathSound;
  t->periodicMs = v.periodicMs;
}

void SetRow(UnitTypeTemplate* t, u32 slot, u32 framesPerRow, u32 rows, const RangeRow& ranges, const ValueRow& values) {
  t->spriteSlot = slot;
  t->framesPerRow = framesPerRow;
  t->rows = rows;
  SetRanges(t, ranges);
  SetValues(t, values);
}

// The built-in table, rebuilt whole at every ResetUnitTypes.
void BuildTemplates(UnitTypeTemplate* table) {
  std::memset(table, 0, sizeof(UnitTypeTemplate) * UnitTemplateCount);
  // Rows that no sprite file fills keep a small ship's values; they never become live.
  for (int t = 0; t < 82; ++t) SetRow(&table[t], NoSpriteSlot, 1, 40, Uniform(0, 0, 100), SmallShip);

  SetRow(&table[0], 250, 6, 40, {{0, 0, 1, 2, 4, 2}, {0, 0, 1, 3, 5, 3}, {100, 100, 25, 50, 50, 50}, {0, 0, 0, 0, 10, 10}},
         {10, 40, 1, 4, 100, 0, 1, 0, 0, 3, 1, 1, 85, 40000});
  SetRow(&table[1], 251, 5, 40, {{0, 0, 1, 3, 3, 2}, {0, 0, 1, 4, 4, 2}, {100, 100, 50, 50, 50, 50}, {0, 0, 0, 0, 10, 5}},
         {10, 40, 1, 4, 100, 1, 2, 0, 0, 3, 1, 1, 86, 30000});
  SetRow(&table[2], 252, 4, 40, {{0, 0, 1, 2, 3, 2}, {0, 0, 1, 3, 3, 2}, {100, 100, 50, 50, 50, 50}, {0, 0, 0, 0, 10, 5}},
         {10, 40, 1, 4, 100, 2, 3, 0, 0, 3, 0, 1, 87, 30000});
  SetRow(&table[3], 253, 5, 40, {{0, 0, 1, 3, 3, 1}, {0, 0, 2, 4, 4, 2}, {100, 100, 50, 50, 50, 50}, {0, 0, 0, 0, 10, 5}},
         {10, 40, 1, 4, 100, 3, 3, 0, 0, 3, 0, 1, 85, 30000});
  SetRow(&table[4], 254, 4, 40, {{0, 1, 1, 1, 1, 1}, {0, 3, 3, 3, 3, 3}, {100, 100, 100, 100, 100, 100}, {0, 0, 0, 0, 10, 10}},
         {10, 40, 1, 4, 100, 3, 0, 0, 0, 3, 0, 1, 80, 30000});
  SetRow(&table[18], 269, 3, 40, Uniform(0, 2, 100), {5000, 10, 1, 6, 100, 0, 0, 0, 0, 3, 1, 0, 86, 30000});
  SetRow(&table[19], 269, 3, 40, Uniform(0, 2, 100), {200, 40, 1, 3, 100, 0, 0, 0, 0, 3, 1, 0, 86, 30000});
  SetRow(&table[20], 269, 3, 40, {{0, 0, 0, 0, 0, 0}, {2, 2, 2, 2, 2, 2}, {70, 50, 70, 70, 70, 70}, {0, 0, 0, 0, 10, 10}},
         {1e31f, 40, 1, 4, 100, 0, 0, 0, 0, 3, -1, 0, 87, 30000});
  table[20].background = 1;
  for (int k = 0; k < 4; ++k) {
    SetRow(&table[21 + k], 271 + k, 2, 40, {{0, 0, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1}, {100, 100, 100, 100, 100, 100}, {0, 0, 0, 0, 10, 10}},
           SmallShip);
    SetRow(&table[25 + k], 275 + k, 3, 40, Uniform(1, 2, 100), {200, 40, 1, 4, 100, 3, 0, 0, 0, 3, 0, 1, 85, 30000});
  }
  for (int k = 0; k < 5; ++k) {
    ValueRow stage = SmallShip;
    stage.hitPoints = 10.0f * static_cast<f32>(k + 1);
    SetRow(&table[30 + k], 280 + k, 1, 40, Uniform(0, 0, 100), stage);
  }
  SetRow(&table[37], 287, 8, 40, Uniform(0, 7, 100), SmallShip);
  SetRow(&table[38], 288, 8, 40, Uniform(0, 7, 100), {10, 40, 1, 4, 1000, 3, 0, 0, 0, 3, 3, 1, 85, 30000});
  RangeRow nestPart = BossRanges;
  nestPart.first[4] = 28;
  nestPart.last[4] = 34;
  SetRow(&table[75], 232, 40, 1, nestPart, {250, 100, 1, 4, 10000, 5, 2, 0, 0, 3, 1, 6, 81, 30000});
  SetRow(&table[76], 225, 57, 1, BossRanges, {500, 50, 1, 1, 10000, 6, 2, 0, 0, 3, 1, 6, 81, 30000});
  SetRow(&table[77], 227, 48, 1, BossRanges, {50, 50, 1, 1, 10000, 5, 2, 0, 0, 1, 1, 6, 81, 30000});
  SetRow(&table[78], 228, 33, 1, BossRanges, {50, 100, 0.5f, 4, 10000, 5, 2, 0, 70, 1, 1, 6, 82, 30000});
  SetRow(&table[79], 229, 40, 1, BossRanges, {250, 100, 1, 2, 10000, 4, 2, 0, 0, 3, 1, 6, 82, 30000});
  SetRow(&table[80], 230, 64, 1, BossRanges, {1000, 100, 1, 2, 10000, 5, 2, 110, 40, 1, 1, 6, 82, 30000});
  SetRow(&table[81], 231, 72, 1, BossRanges, {500, 70, 1, 2, 10000, 5, 2, 110, 40, 3, 1, 6, 82, 30000});

  // The rows whose slots no sprite file fills; rows 82 to 99 stay all zero.
  for (int k = 0; k < 8; ++k) table[10 + k].spriteSlot = 260 + k;
  table[35].spriteSlot = 285;
  table[36].spriteSlot = 286;
  for (int k = 0; k < 8; ++k) table[50 + k].spriteSlot = 200 + k;
  table[60].spriteSlot = 210;
  for (int k = 0; k < 5; ++k) table[70 + k].spriteSlot = 220 + k;

  for (int t = 0; t < 82; ++t) {
    for (DamageGroup& group : table[t].damageGroups) {
      group.factor = 1.0f;
      group.frames[0] = -1;
    }
  }
  // The bosses' weak frames take five times the damage.
  for (int t = TypeLegs; t <= TypeNest; ++t) {
    DamageGroup& weak = table[t].damageGroups[0];
    weak.factor = 5.0f;
    for (int f = 26; f <= 36; ++f) weak.frames[f - 26] = f;
    weak.frames[11] = -1;
  }
}

void FreeHueTables(UnitTypeTemplate* t) {
  MemFree(t->hueTables16);
  MemFree(t->hueTables32);
  t->hueTables16 = nullptr;
  t->hueTables32 = nullptr;
}

// The first state of a unit record, as start-up and the resets leave it.
void ClearUnitFields(UnitRecord* unit) {
  unit->customPathIndex = -1;
  unit->overlayPathIndex = -1;
  unit->inUse = 0;
  unit->bonusOnDeath = -1;
  unit->flyInLeft = 0.0f;
  unit->displayX = unit->displayY = 0.0f;
  unit->flyInX = unit->flyInY = 0.0f;
  unit->sequenceActive = 0;
  unit->marked = 0;
  unit->animFrame = 0;
  unit->animRepeat = 0;
  unit->animBackward = 0;
  unit->pendingDamage = 0.0f;
  unit->damageDelayMs = 0;
}

u8 ClampChannel(i32 v) { return static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

u32 PackColour(const u8 rgb[3], bool reduce) {
  u32 r = rgb[0];
  u32 g = rgb[1];
  u32 b = rgb[2];
  if (reduce) {
    r >>= 8 - Screen.redBits;
    g >>= 8 - Screen.greenBits;
    b >>= 8 - Screen.blueBits;
  }
  return ((r << Screen.redShift) & Screen.redMask) | ((g << Screen.greenShift) & Screen.greenMask) |
         ((b << Screen.blueShift) & Screen.blueMask);
}

void HueShifted(const u8* palette, i32 j, f32 degrees, u8 out[3]) {
  f32 hsv[3];
  RgbToHsv(hsv, palette + 3 * j);
  hsv[0] += degrees;
  if (hsv[0] >= 360.0f) hsv[0] -= 360.0f;
  HsvToRgb(out, hsv);
}

bool IsTrueColourMode() { return Screen.pixelMode == PixelMode24 || Screen.pixelMode == PixelMode32; }

}  // namespace

EnemySpriteFile EnemySpriteFiles[EnemySpriteFileCount];
UnitTypeTemplate UnitTypeTemplates[UnitTemplateCount];
UnitRecord Units[UnitCount];

// The tables start as built in, before anything runs.
static const bool TablesBuilt = [] {
  std::memcpy(EnemySpriteFiles, BuiltInSpriteFiles, sizeof EnemySpriteFiles);
  BuildTemplates(UnitTypeTemplates);
  return true;
}();

i32 LoadEnemySprites() {
  i32 result = 1;
  for (EnemySpriteFile& row : EnemySpriteFiles) {
    row.loaded = 0;
    if (row.path[0] == '\0' || row.spriteSlot >= static_cast<u32>(SpriteObjectCount)) continue;
    if (LoadSpriteFile(&SpriteObjects[row.spriteSlot], row.path)) {
      row.loaded = 1;
    } else {
      result = 0;
    }
  }
  return result;
}

u32 IsSpriteSlotLoaded(u32 slot) {
  if (slot >= static_cast<u32>(SpriteObjectCount)) return 0;
  for (const EnemySpriteFile& row : EnemySpriteFiles) {
    if (row.spriteSlot == slot) return row.loaded;
  }
  return 0;
}

i32 BuildHueShiftedTable16(u16* table, const u8* palette, f32 degrees) {
  if (table == nullptr || Screen.pixelMode != PixelMode565) return 0;
  for (i32 j = 0; j < HueTableEntries; ++j) {
    u8 rgb[3];
    HueShifted(palette, j, degrees, rgb);
    table[j] = static_cast<u16>(PackColour(rgb, true));
  }
  return 1;
}

i32 BuildHueShiftedTable32(u32* table, const u8* palette, f32 degrees) {
  if (table == nullptr || !IsTrueColourMode()) return 0;
  for (i32 j = 0; j < HueTableEntries; ++j) {
    u8 rgb[3];
    HueShifted(palette, j, degrees, rgb);
    table[j] = PackColour(rgb, false);
  }
  return 1;
}

i32 BuildShadedPaletteTable(void* table, const u8* palette, i32 dr, i32 dg, i32 db) {
  if (table == nullptr) return 1;
  const bool sixteen = Screen.pixelMode == PixelMode565 || Screen.pixelMode == PixelMode555;
  if (!sixteen && !IsTrueColourMode()) return 1;
  for (i32 j = 0; j < HueTableEntries; ++j) {
    u8 rgb[3] = {ClampChannel(palette[3 * j] + dr), ClampChannel(palette[3 * j + 1] + dg),
                 ClampChannel(palette[3 * j + 2] + db)};
    if (sixteen) {
      // Half a step of the lost precision first, so the reduction rounds.
      const u32 bits[3] = {Screen.redBits, Screen.greenBits, Screen.blueBits};
      for (int c = 0; c < 3; ++c) {
        const i32 half = bits[c] < 8 ? (1 << (7 - bits[c])) : 0;
        rgb[c] = ClampChannel(rgb[c] + half);
      }
      static_cast<u16*>(table)[j] = static_cast<u16>(PackColour(rgb, true));
    } else {
      static_cast<u32*>(table)[j] = PackColour(rgb, false);
    }
  }
  return 1;
}

i32 InitUnitTypes() {
  for (i32 t = 0; t < UnitTemplateCount; ++t) {
    UnitTypeTemplate* templ = &UnitTypeTemplates[t];
    FreeHueTables(templ);
    templ->loaded = IsSpriteSlotLoaded(templ->spriteSlot);
    if (!templ->loaded) continue;
    const SpriteObject* object = &SpriteObjects[templ->spriteSlot];
    if (object->palette != nullptr) std::memcpy(templ->palette, object->palette, sizeof templ->palette);
    if (Screen.pixelMode == PixelMode565) {
      templ->hueTables16 = static_cast<u16*>(MemAlloc(sizeof(u16) * HueTableCount * HueTableEntries));
      if (templ->hueTables16 != nullptr) {
        for (i32 k = 0; k < HueTableCount; ++k) {
          BuildHueShiftedTable16(templ->hueTables16 + k * HueTableEntries, templ->palette, 4.0f * static_cast<f32>(k));
        }
      }
    } else if (IsTrueColourMode()) {
      templ->hueTables32 = static_cast<u32*>(MemAlloc(sizeof(u32) * HueTableCount * HueTableEntries));
      if (templ->hueTables32 != nullptr) {
        for (i32 k = 0; k < HueTableCount; ++k) {
          BuildHueShiftedTable32(templ->hueTables32 + k * HueTableEntries, templ->palette, 4.0f * static_cast<f32>(k));
        }
      }
    }
  }
  for (i32 i = 0; i < UnitCount; ++i) {
    UnitRecord* unit = &Units[i];
    unit->instance = static_cast<u32>(UnitInstanceFirst + i);
    ClearUnitFields(unit);
  }
  return 1;
}

void ResetUnits(i32 all) {
  for (UnitRecord& unit : Units) {
    if (!all && IsBackgroundUnit(&unit)) continue;
    ClearUnitFields(&unit);
    if (unit.instance >= static_cast<u32>(UnitInstanceFirst) && unit.instance < static_cast<u32>(SpriteInstanceCount)) {
      SpriteInstance* instance = &SpriteInstances[unit.instance];
      HideInstance(instance);
      instance->colourTable = nullptr;
    }
  }
}

void ResetUnitTypes() {
  for (UnitTypeTemplate& templ : UnitTypeTemplates) FreeHueTables(&templ);
  std::memcpy(EnemySpriteFiles, BuiltInSpriteFiles, sizeof EnemySpriteFiles);
  BuildTemplates(UnitTypeTemplates);
  std::memset(Units, 0, sizeof Units);
  for (i32 i = 0; i < UnitCount; ++i) {
    Units[i].instance = static_cast<u32>(UnitInstanceFirst + i);
    ClearUnitFields(&Units[i]);
  }
}
