// The built-in sound table's shape and the loader's walk over it when files are missing.
#include <cstring>
#include <set>
#include <string>

#include "SlotTestKit.h"
#include "sound/SoundSlots.h"
#include "sound/SoundTable.h"

namespace {

TEST(SoundTable, FiftyRowsInAscendingSlotOrderThenTheEndMarker) {
  std::set<std::string> names;
  // Starting at -1 lets slot 0 pass the strict comparison, which also rules out two rows with the
  // same slot.
  i32 previous = -1;
  for (u32 r = 0; r < 50; ++r) {
    SCOPED_TRACE(r);
    const SoundTableRow& row = SoundEffectTable[r];
    EXPECT_GT(row.slot, previous);
    EXPECT_LT(row.slot, 256);
    previous = row.slot;
    EXPECT_EQ(row.compressed, 1u);
    EXPECT_EQ(row.use3D, 0u);
    EXPECT_EQ(row.emptyBuffer, 0u);
    EXPECT_EQ(row.memoryOnly, 0u);
    // strnlen stops at the field's size, so a name without a terminator gives SoundTableNameSize
    // and the assert ends the test before std::string could read past the field.
    const size_t length = strnlen(row.file, SoundTableNameSize);
    ASSERT_LT(length, SoundTableNameSize);
    EXPECT_EQ(std::string(row.file).rfind("RES\\WAVE\\", 0), 0u);
    names.insert(row.file);
  }
  // Seven rows repeat an earlier file: 2 repeats 0, then 3, 4, 5 and 9 repeat 1, 24 repeats 21 and
  // 25 repeats 22, so 50 rows leave 43 names.
  EXPECT_EQ(names.size(), 43u);
  EXPECT_EQ(SoundEffectTable[50].slot, -1);
  EXPECT_EQ(SoundEffectTable[50].file[0], '\0');
  SoundTableRow zero{};
  for (u32 r = 51; r < SoundTableRowCount; ++r)
    EXPECT_EQ(std::memcmp(&SoundEffectTable[r], &zero, sizeof zero), 0) << r;

  // The rows that share one file; ids 11 and 29 have none.
  auto fileOf = [](i32 slot) -> std::string {
    // The zeroed rows after the end marker also carry slot 0, and the name test keeps them from
    // counting as a match.
    for (const SoundTableRow& row : SoundEffectTable)
      if (row.slot == slot && row.file[0] != '\0') return row.file;
    return "";
  };
  EXPECT_EQ(fileOf(0), fileOf(2));
  for (i32 s : {3, 4, 5, 9}) EXPECT_EQ(fileOf(1), fileOf(s));
  EXPECT_EQ(fileOf(21), fileOf(24));
  EXPECT_EQ(fileOf(22), fileOf(25));
  EXPECT_EQ(fileOf(11), "");
  EXPECT_EQ(fileOf(29), "");
  EXPECT_EQ(fileOf(69), "RES\\WAVE\\SPEECH\\Beginning1.wac");
}

u32 Ticks;

class SoundTableLoading : public SoundEngineTest {
 protected:
  void SetUp() override {
    SoundEngineTest::SetUp();
    Ticks = 0;
    // The counter sits at namespace scope so that the lambda needs no capture.
    SoundTableRowTick = [] { ++Ticks; };
  }
  void TearDown() override {
    // The hook is global and would otherwise go on counting in later tests.
    SoundTableRowTick = nullptr;
    SoundEngineTest::TearDown();
  }
};

TEST_F(SoundTableLoading, MissingFilesLeaveEverySlotEmptyAndTheLoaderGoesOn) {
  // Cleared first, so the 1 expected below has to come from the load.
  Make3DBuffers = 0;
  EXPECT_EQ(LoadSoundEffects(), 0);
  EXPECT_EQ(Ticks, SoundTableRowCount);  // once per row, used or not
  EXPECT_EQ(Make3DBuffers, 1u);
  for (const SoundSlot& s : SoundSlots) {
    EXPECT_EQ(s.buffer, 0u);
    EXPECT_EQ(s.decoded.pcm, nullptr);
  }
  PlaySoundAt(StartupGreetingId, SoundCentreX, SoundBaseY, 0, 1, 0);
  EXPECT_EQ(IsSoundPlaying(StartupGreetingId), 0);
}

}  // namespace
