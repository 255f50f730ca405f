#include "sound/SoundTable.h"

#include "sound/SoundDecoder.h"
#include "sound/SoundSlots.h"

namespace {

constexpr SoundTableRow Row(i32 slot, const char* file) {
  SoundTableRow r{slot, 1, {}, 0, 0, 0, 0};
  for (u32 i = 0; file[i] != '\0' && i + 1 < SoundTableNameSize; ++i) r.file[i] = file[i];
  return r;
}

constexpr SoundTableRow EndRow() {
  SoundTableRow r{};
  r.slot = -1;
  return r;
}

}  // namespace

const SoundTableRow SoundEffectTable[SoundTableRowCount] = {
    Row(0, "RES\\WAVE\\MECH\\Rebounds.WAC"),
    Row(1, "RES\\WAVE\\MECH\\WALLS.WAC"),
    Row(2, "RES\\WAVE\\MECH\\Rebounds.WAC"),
    Row(3, "RES\\WAVE\\MECH\\WALLS.WAC"),
    Row(4, "RES\\WAVE\\MECH\\WALLS.WAC"),
    Row(5, "RES\\WAVE\\MECH\\WALLS.WAC"),
    Row(9, "RES\\WAVE\\MECH\\WALLS.WAC"),
    Row(20, "RES\\WAVE\\EFFECTS\\Menu.wac"),
    Row(21, "RES\\WAVE\\MECH\\FlippersUp.WAC"),
    Row(22, "RES\\WAVE\\MECH\\FlippersDown.WAC"),
    Row(24, "RES\\WAVE\\MECH\\FlippersUp.WAC"),
    Row(25, "RES\\WAVE\\MECH\\FlippersDown.WAC"),
    Row(26, "RES\\WAVE\\EFFECTS\\MenuWrong.wac"),
    Row(30, "RES\\WAVE\\EFFECTS\\alarm.wac"),
    Row(31, "RES\\WAVE\\EFFECTS\\Display.wac"),
    Row(32, "RES\\WAVE\\EFFECTS\\Bonus.wac"),
    Row(50, "RES\\WAVE\\SPEECH\\extralife.wac"),
    Row(51, "RES\\WAVE\\SPEECH\\Fireball.wac"),
    Row(52, "RES\\WAVE\\SPEECH\\multiball.wac"),
    Row(53, "RES\\WAVE\\SPEECH\\Repair.wac"),
    Row(54, "RES\\WAVE\\SPEECH\\Shield collected.wac"),
    Row(55, "RES\\WAVE\\SPEECH\\Level complete.wac"),
    Row(56, "RES\\WAVE\\SPEECH\\Area Cleared.wac"),
    Row(57, "RES\\WAVE\\SPEECH\\Mission complete.wac"),
    Row(58, "RES\\WAVE\\SPEECH\\Explode.wac"),
    Row(59, "RES\\WAVE\\SPEECH\\Freeze collected.wac"),
    Row(60, "RES\\WAVE\\SPEECH\\Time extend collected.wac"),
    Row(61, "RES\\WAVE\\SPEECH\\Gameover.wac"),
    Row(62, "RES\\WAVE\\SPEECH\\YouWon.wac"),
    Row(63, "RES\\WAVE\\SPEECH\\Great.wac"),
    Row(64, "RES\\WAVE\\SPEECH\\Excellent.wac"),
    Row(69, "RES\\WAVE\\SPEECH\\Beginning1.wac"),
    Row(70, "RES\\WAVE\\GUNS\\RayGun01.wac"),
    Row(71, "RES\\WAVE\\GUNS\\RayGun02.wac"),
    Row(72, "RES\\WAVE\\GUNS\\RayGun03.wac"),
    Row(73, "RES\\WAVE\\GUNS\\RayGun04.wac"),
    Row(74, "RES\\WAVE\\GUNS\\RayGun05.wac"),
    Row(80, "RES\\WAVE\\GUNS\\Explosion01.wac"),
    Row(81, "RES\\WAVE\\GUNS\\Explosion02.wac"),
    Row(82, "RES\\WAVE\\GUNS\\Explosion03.wac"),
    Row(85, "RES\\WAVE\\GUNS\\S_Expl01.wac"),
    Row(86, "RES\\WAVE\\GUNS\\S_Expl02.wac"),
    Row(87, "RES\\WAVE\\GUNS\\S_Expl03.wac"),
    Row(88, "RES\\WAVE\\EFFECTS\\AddEnemy.wac"),
    Row(89, "RES\\WAVE\\EFFECTS\\defenders.wac"),
    Row(100, "RES\\WAVE\\EFFECTS\\WIND.WAC"),
    Row(200, "RES\\WAVE\\EFFECTS\\DISSOLVE.WAC"),
    Row(201, "RES\\WAVE\\EFFECTS\\SILVERS.WAC"),
    Row(202, "RES\\WAVE\\EFFECTS\\HIDDEN.WAC"),
    Row(203, "RES\\WAVE\\EFFECTS\\SECRET.WAC"),
    EndRow(),
};

void (*SoundTableRowTick)() = nullptr;

i32 LoadSoundEffects() {
  i32 result = 1;
  for (const SoundTableRow& row : SoundEffectTable) {
    if (SoundTableRowTick != nullptr) SoundTableRowTick();
    if (row.file[0] == '\0') continue;
    // A row's slot comes from the program, but a bad one must not reach past the slots.
    if (row.slot < 0 || static_cast<u32>(row.slot) >= SoundSlotCount) {
      result = 0;
      continue;
    }
    const u32 slot = static_cast<u32>(row.slot);
    Make3DBuffers = row.use3D;
    if (row.compressed) {
      DecodedSound* decoded = &SoundSlots[slot].decoded;
      // A slot loaded again gives its old samples back before they are replaced.
      FreeDecodedSound(decoded);
      if (!DecodeSoundFile(row.file, decoded, 0)) result = 0;
      UploadDecodedSound(decoded, slot, 0, row.memoryOnly);
    } else if (row.emptyBuffer) {
      if (!CreateEmptySlot(slot, EmptySlotBytes, 0, row.memoryOnly)) result = 0;
    } else if (!LoadSoundSlot(row.file, slot, 0, row.memoryOnly)) {
      result = 0;
    }
  }
  Make3DBuffers = 1;
  return result;
}
