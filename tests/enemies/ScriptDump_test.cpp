// ov2tool script dump, run as a program on fixture scripts; its JSON is read back with
// Python's json module, so the test also proves the output is valid JSON.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "LevelScriptTestUtil.h"
#include "core/ArchiveTools.h"
#include "core/Cdata.h"
#include "core/Memory.h"

using namespace levelscript_test;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int RunShell(const std::string& command) { return std::system(command.c_str()); }

const std::string kTool = std::string(OV2_BINARY_DIR) + "/tools/ov2tool/ov2tool";

// Prints what the test compares, one fact per line.
constexpr char kSummary[] = R"PY(
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
print("levels", [(l["slot"], l["name"]) for l in d["levels"]])
one = d["levels"][1]
print("file", one["file"], "time", one["timeS"], "background", one["background"], "boss", one["bossLevel"])
print("missions", one["missions"])
print("factors", one["bonusesProb"], one["enemyAttack"], one["enemyDefence"], "start", one["start"])
print("subst", one["substitutions"])
print("paths", [(p["index"], p["origin"], p["triggers"], p["points"]) for p in one["paths"]])
print("sequences", one["sequences"])
print("ops", [c["name"] for c in one["commands"]])
print("wait", one["commands"][3]["words"][1], "pathtime", one["commands"][4]["words"][10])
print("spawn", one["commands"][2]["words"][8:10], one["commands"][2]["words"][13:15])
print("custom", [(s["slot"], s["stepCount"], s["totalMs"], [(t["kind"], t["frame"], t["ms"], t["time"]) for t in s["steps"]]) for s in d["customSequences"]])
print("loop", d["missionLoop"])
print("ignored", [(i["file"], i["line"], i["reason"], i["text"]) for i in d["ignored"]])
)PY";

class ScriptDump : public RunFolder {};

TEST_F(ScriptDump, PrintsTheCompiledLevelsAndNamesEveryIgnoredLine) {
  WriteFile("RES\\RQ2LEVEL.SCC",
            "LEVEL RES\\L0.SCT\nNAME \"Back\\slash\tX\"\n"
            "LEVEL RES\\NONE.SCT\n"
            "LEVEL RES\\L1.SCT\nNAME \"One\"\nTIME 60\nBACKGROUND 2\nBOSSLEVEL\nMISSION 2 \"Second line\"\n"
            "BONUSESPROB 1.5\nENEMYATTACK 2\nENEMYDEFENCE 0.5\nENEMYSUBST 4 1002\nFROB 1\nENDTIME 9000\n");
  WriteFile("RES\\L0.SCC", "ACTIONS\nENDLEVEL\n");
  WriteFile("RES\\L1.SCC",
            "STARTPOS 300 -20\n"
            "CPATHPOINTS 0 2 0 0 10 0 1\n"
            "CPATH 3 0 100 50 2 1\n"
            "CSEQUENCE 0\nSHOWFRAME 4 100\nFIRE\nENDCSEQUENCE\n"
            "ACTIONS\n"
            "ADDUNIT 1 0 200 150\n"
            "ADDUNITCPATH 2 1 3 0.5\n"
            "WAIT 1.5\n"
            "PATHTIME 2.5\n"
            "ADDUNIT Q 1 2 3\n"
            "ENDLEVEL\n");
  ASSERT_EQ(RunShell("'" + kTool + "' script dump 'RES\\RQ2LEVEL.SCC' --lint > out.json 2> lint.txt"), 0);
  ASSERT_EQ(RunShell("python3 -c '" + std::string(kSummary) + "' out.json > summary.txt"), 0) << ReadText("out.json");

  const std::string expected =
      "levels [(0, 'Back\\\\slash\\tX'), (1, 'One')]\n"
      "file RES\\L1.SCC time 60 background 2 boss 1\n"
      "missions ['', 'Second line', '', '']\n"
      "factors 1.5 2 0.5 start [300, -20]\n"
      "subst [{'type': 4, 'becomes': 1002}]\n"
      "paths [(3, [100, 50], [1], [[0, 0], [20, 0]])]\n"
      "sequences [{'index': 0, 'slot': 0}]\n"
      "ops ['WAITBALLSLOW', 'ADDUNIT', 'ADDUNIT', 'WAIT', 'PATHTIME', 'ENDLEVEL']\n"
      "wait 1500 pathtime 2.5\n"
      "spawn [120, 50] [0.5, 3]\n"
      "custom [(0, 3, 100, [(1, 4, 100, 100), (2, 255, 0, 100), (0, 0, 0, 100)])]\n"
      "loop {'found': False, 'loopFromStage': 6, 'loopStartLevel': 108, 'loopLevelCount': 5}\n"
      "ignored [('RES\\\\RQ2LEVEL.SCC', 3, 'level file not found', 'LEVEL RES\\\\NONE.SCT'), "
      "('RES\\\\L1.SCC', 13, 'argument refused', 'ADDUNIT Q 1 2 3'), "
      "('RES\\\\RQ2LEVEL.SCC', 14, 'unknown keyword', 'FROB 1'), "
      "('RES\\\\RQ2LEVEL.SCC', 15, 'argument refused', 'ENDTIME 9000')]\n";
  EXPECT_EQ(ReadText("summary.txt"), expected);
  EXPECT_EQ(ReadText("lint.txt"),
            "RES\\RQ2LEVEL.SCC:3: level file not found: LEVEL RES\\NONE.SCT\n"
            "RES\\L1.SCC:13: argument refused: ADDUNIT Q 1 2 3\n"
            "RES\\RQ2LEVEL.SCC:14: unknown keyword: FROB 1\n"
            "RES\\RQ2LEVEL.SCC:15: argument refused: ENDTIME 9000\n");

  // Without --lint nothing goes to stderr.
  ASSERT_EQ(RunShell("'" + kTool + "' script dump 'RES\\RQ2LEVEL.SCC' > again.json 2> quiet.txt"), 0);
  EXPECT_EQ(ReadText("quiet.txt"), "");
  EXPECT_EQ(ReadText("again.json"), ReadText("out.json"));
}

TEST_F(ScriptDump, ReadsTheScriptsFromAnArchive) {
  const std::string index = "LEVEL RES\\A.SCT\nNAME \"Packed\"\nLEVEL RES\\A.SCT\nNAME \"Twice\"\n";
  const std::string level = "ACTIONS\nFIRE 3\nENDLEVEL\n";
  u32 wrappedSize = 0;
  u8* wrapped = WrapCdataImage(reinterpret_cast<const u8*>(level.data()), static_cast<u32>(level.size()), 77, 0,
                               &wrappedSize);
  ASSERT_NE(wrapped, nullptr);
  const ArchiveSource entries[] = {
      {"RES\\RQ2LEVEL.SCC", reinterpret_cast<const u8*>(index.data()), static_cast<u32>(index.size())},
      {"RES\\A.SCC", wrapped, wrappedSize},
  };
  ASSERT_EQ(WriteArchiveFile("SCRIPTS.DAT", entries, 2), 1);
  MemFree(wrapped);

  // Not on disk: only the archive holds the index.
  EXPECT_NE(RunShell("'" + kTool + "' script dump 'RES\\RQ2LEVEL.SCC' > out.json 2> err.txt"), 0);
  ASSERT_EQ(RunShell("'" + kTool + "' script dump --archive SCRIPTS.DAT 'RES\\RQ2LEVEL.SCC' > out.json"), 0);
  const char* summary =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "print([(l[\"name\"], l[\"commands\"][1][\"name\"], l[\"commands\"][1][\"words\"][1]) for l in d[\"levels\"]])\n";
  ASSERT_EQ(RunShell("python3 -c '" + std::string(summary) + "' out.json > summary.txt"), 0);
  EXPECT_EQ(ReadText("summary.txt"), "[('Packed', 'FIRE', 3), ('Twice', 'FIRE', 3)]\n");
  EXPECT_NE(RunShell("'" + kTool + "' script dump --archive MISSING.DAT 'RES\\RQ2LEVEL.SCC' > out.json 2> err.txt"), 0);
}

TEST_F(ScriptDump, FailsWithOneLineWithoutAnIndex) {
  EXPECT_NE(RunShell("'" + kTool + "' script dump 'RES\\RQ2LEVEL.SCC' > out.json 2> err.txt"), 0);
  const std::string err = ReadText("err.txt");
  EXPECT_NE(err.find("RES\\RQ2LEVEL.SCC"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_NE(RunShell("'" + kTool + "' script > out.json 2> err.txt"), 0);
  EXPECT_NE(RunShell("'" + kTool + "' script dump A B > out.json 2> err.txt"), 0);
}

}  // namespace
