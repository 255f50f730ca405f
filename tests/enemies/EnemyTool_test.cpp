// ov2tool enemies run as a program on a small archive built here: a level index, level
// scripts and the first ship's sprite. Every tick line is read back with Python's json module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LevelScriptTestUtil.h"
#include "core/ArchiveTools.h"
#include "core/Memory.h"
#include "graphics/SpriteFile.h"

using namespace levelscript_test;

namespace {

const std::string kTool = std::string(OV2_BINARY_DIR) + "/tools/ov2tool/ov2tool";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A ship sprite of 6 x 40 small frames, as the first unit type needs.
std::vector<u8> ShipSprite() {
  SpriteObject object{};
  std::memcpy(object.magic, "SPRITE", 7);
  object.version = 1;
  object.bitsPerPixel = 8;
  object.paletteDepth = 1;
  object.paletteCount = 1;
  object.cachedFrame = -1;
  EXPECT_EQ(AllocFrameTable(&object, 240), 1);
  for (i32 i = 0; i < 240; ++i) {
    SpriteFrame& f = object.frames[i];
    f.width = f.height = 4;
    f.pixelCount = f.storedSize = 16;
    f.pixels = static_cast<u8*>(MemAlloc(16));
    std::memset(f.pixels, 20 + i % 6, 16);
  }
  object.palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  for (u32 i = 0; i < SpritePaletteSize; ++i) object.palette[i] = static_cast<u8>(i);
  u8* bytes = nullptr;
  u32 size = 0;
  EXPECT_EQ(EncodeSpriteFile(&object, SpritePackRaw, 1, nullptr, 0, &bytes, &size), 1);
  std::vector<u8> out(bytes, bytes + size);
  MemFree(bytes);
  FreeSprite(&object);
  return out;
}

class EnemyTool : public RunFolder {
 protected:
  // An archive of the index, level 0 (empty), level 1 and the ship.
  void WriteArchive(const std::string& level1) {
    const std::string index = "LEVEL RES\\L0.SCT\nLEVEL RES\\L1.SCT\nNAME \"One\"\nENDTIME 500\n";
    const std::string level0 = "ACTIONS\nENDLEVEL\n";
    const std::vector<u8> ship = ShipSprite();
    auto text = [](const std::string& s) { return reinterpret_cast<const u8*>(s.data()); };
    const ArchiveSource entries[] = {
        {"RES\\RQ2LEVEL.SCC", text(index), static_cast<u32>(index.size())},
        {"RES\\L0.SCC", text(level0), static_cast<u32>(level0.size())},
        {"RES\\L1.SCC", text(level1), static_cast<u32>(level1.size())},
        {"RES\\ANIM\\SSHIPS\\S_CRABBY.IMG", ship.data(), static_cast<u32>(ship.size())},
    };
    ASSERT_EQ(WriteArchiveFile("TEST.DAT", entries, 4), 1);
  }
  int Run(const std::string& arguments) {
    return std::system(("'" + kTool + "' enemies run TEST.DAT " + arguments + " > out.txt 2> err.txt").c_str());
  }
  std::string LastLine() {
    std::string text = ReadText("out.txt");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
  }
};

// The tick lines as facts: every line is JSON, and each unit's first tick at its home.
constexpr char kTicks[] = R"PY(
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()[:-1]
ticks = [json.loads(l) for l in lines]
home = {}
for t in ticks:
    for u in t["units"]:
        if u["state"] == 0 and u["index"] not in home:
            home[u["index"]] = (t["ms"], u["x"], u["y"], u["type"], u["hp"])
print(len(ticks), ticks[0]["ms"], sorted(home.items()))
)PY";

TEST_F(EnemyTool, RunsALevelToItsEndAndSummarisesIt) {
  WriteArchive("ACTIONS\nPATHTIME 2\nADDUNIT 0 0 500 600\nADDUNIT 0 1 300 600\nWAIT 1\nENDLEVEL\n");
  ASSERT_EQ(Run("--level 1 --ms 10000"), 0) << ReadText("err.txt");
  // Five commands in the first tick (the balls-low test, PATHTIME, two spawns, WAIT); the
  // ships are home after 118 updates of 17 ms (2006); the wait's 1000 ms run from the next
  // tick, 59 of them (3009); the end delay counts the script's last tick, 30 of 17 ms (3502).
  EXPECT_EQ(LastLine(),
            "script_end_ms=3009 level_end_ms=3502 end_delay_ms=500 max_commands_per_tick=5 budget_waits=0 "
            "fallback_types=0 units_spawned=2 arrivals_checked=2 arrivals_off=0");
  ASSERT_EQ(std::system(("python3 -c '" + std::string(kTicks) + "' out.txt > facts.txt").c_str()), 0);
  EXPECT_EQ(ReadText("facts.txt"), "206 17 [(0, (2006, 500.0, 600.0, 0, 10.0)), (1, (2006, 300.0, 600.0, 0, 10.0))]\n");
}

TEST_F(EnemyTool, FailsWhenALevelDoesNotEndOrASpawnFellBack) {
  struct Case {
    const char* name;
    const char* level;
    const char* arguments;
    const char* error;
  };
  const Case cases[] = {
      {"unloaded type", "ACTIONS\nADDUNIT 3 0 500 600\nENDLEVEL\n", "--level 1 --ms 5000", "fell back"},
      {"no end in time", "ACTIONS\nWAIT 9\nENDLEVEL\n", "--level 1 --ms 2000", "did not end"},
      {"a loop that never waits", "ACTIONS\nADDUNIT 0 0 500 600\nLOOP 2000000000\nFIRE 0\nENDLOOP\nENDLEVEL\n",
       "--level 1 --ms 200", "did not end"},
      {"a level never compiled", "ACTIONS\nENDLEVEL\n", "--level 7 --ms 2000", "not compiled"},
      {"a bad frame time", "ACTIONS\nENDLEVEL\n", "--level 1 --frame-ms 0 --ms 2000", "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteArchive(c.level);
    EXPECT_NE(Run(c.arguments), 0);
    EXPECT_NE(ReadText("err.txt").find(c.error), std::string::npos) << ReadText("err.txt");
  }
}

TEST_F(EnemyTool, TimedHitsDestroyEveryUnitAndTheLevelEnds) {
  WriteArchive("ACTIONS\nPATHTIME 2\nADDUNIT 0 0 500 600\nADDUNIT 0 1 300 600\nWAIT 1\nLOOP 0\nWAIT 0.1\nENDLOOP\nENDLEVEL\n");
  ASSERT_EQ(Run("--level 1 --skill 0 --hit-every 250"), 0) << ReadText("err.txt");
  EXPECT_EQ(LastLine(), "levels_ended=1/1 destroyed_eq_spawned=1/1 max_capsules=0 silent_attackers=0 slots_left=0");
  const std::string out = ReadText("out.txt");
  EXPECT_NE(out.find("level=1 spawned=2 destroyed=2 kills=2 points=200"), std::string::npos) << out;
  // Hits too rare to destroy anything: the level ends with its ships still there.
  EXPECT_NE(Run("--level 1 --skill 0 --ms 20000 --hit-every 100000000"), 0);
  EXPECT_NE(ReadText("err.txt").find("kept destructible units"), std::string::npos) << ReadText("err.txt");
  WriteArchive("ACTIONS\nWAIT 9\nENDLEVEL\n");
  EXPECT_NE(Run("--level 1 --ms 2000 --hit-every 250"), 0);
  EXPECT_NE(ReadText("err.txt").find("did not end"), std::string::npos) << ReadText("err.txt");
  EXPECT_NE(Run("--level 7 --hit-every 250"), 0);
  EXPECT_NE(ReadText("err.txt").find("not compiled"), std::string::npos) << ReadText("err.txt");
}

}  // namespace
