// The constants file: what each kind of line stores, the comment rules, the line limit,
// the lines the reader refuses, the two file names, and the writer read back.
#include "table/ConstantsFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TableTestKit.h"
#include "core/GameFile.h"
#include "sound/SoundSlots.h"
#include "table/Ball.h"
#include "table/PhysicsConstants.h"
#include "table/Surface.h"

namespace {

constexpr f32 DegToRad = 3.14159265358979323846f / 180.0f;

i32 Read(const std::string& text) {
  return ReadPhysicsConstants(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()));
}

struct Case {
  const char* name;
  std::string text;
  i32 result;
  std::function<void()> check;
};

TEST(ConstantsFile, EachKindOfLineStoresWhatItNames) {
  const PhysicsConstantsRecord& c = PhysicsConstants;
  const SurfaceTableSet& t = SurfaceTables;
  const std::vector<Case> cases = {
      {"nudge distance raised to 200", "MAXNUDGEDISTANCE 50\n", 1, [&] { EXPECT_EQ(c.MAXNUDGEDISTANCE, 200.0f); }},
      {"nudge distance above 200 kept", "MAXNUDGEDISTANCE 350\n", 1, [&] { EXPECT_EQ(c.MAXNUDGEDISTANCE, 350.0f); }},
      {"family limits", "MUWALL0 0.5\nMUWALL255 0.25\nMUWALL07 9\nMUWALL256 9\nMUWALL-1 9\nMUWALL 9\n", 1,
       [&] {
         EXPECT_EQ(t.MUWALL[0], 0.5f);
         EXPECT_EQ(t.MUWALL[255], 0.25f);
         EXPECT_EQ(t.MUWALL[7], SurfaceUnset) << "leading zero";
         for (i32 k = 1; k < 255; ++k) ASSERT_EQ(t.MUWALL[k], SurfaceUnset) << k;
       }},
      {"lower-case keyword", "maxtangent 10\nMaxTangent5 20\n", 1,
       [&] {
         EXPECT_FLOAT_EQ(t.MAXTANGENT[255], 10.0f * DegToRad);
         EXPECT_FLOAT_EQ(t.MAXTANGENT[5], 20.0f * DegToRad);
         EXPECT_FLOAT_EQ(GetSurfaceMaxTangent(300), 10.0f * DegToRad);
       }},
      {"plain name before a family of the same prefix", "MAXNORMALSPEED 0.7\nMAXNORMALSPEEDS3 0.9\n", 1,
       [&] {
         EXPECT_EQ(t.MAXNORMALSPEEDS[255], 0.7f);
         EXPECT_EQ(t.MAXNORMALSPEEDS[3], 0.9f);
       }},
      {"nested comment blocks", "COMMENTBEGIN\nCOMMENTBEGIN\nCOMMENTEND\nPLANEG 0.1\nCOMMENTEND\nPLANEMU 0.02\n", 1,
       [&] {
         for (const BodyState& b : Balls) EXPECT_EQ(b.planeG, 0.03f);
         for (const BodyState& b : Balls) EXPECT_EQ(b.planeMu, 0.02f) << "after the block";
       }},
      {"an end with no open block", "COMMENTEND\nCOMMENTEND\nPLANEG 0.1\n", 1,
       [&] { EXPECT_EQ(Balls[2].planeG, 0.1f); }},
      {"a commented block opener opens nothing", "#COMMENTBEGIN\n/COMMENTBEGIN x\nNUDGESPEED 0.4\n", 1,
       [&] { EXPECT_EQ(c.NUDGESPEED, 0.4f); }},
      {"comment keywords", "#NUDGESPEED 0.4\n//NUDGEMULTI 3\n  # x\n", 1,
       [&] {
         EXPECT_EQ(c.NUDGESPEED, 0.1f);
         EXPECT_EQ(c.NUDGEMULTI, 10.0f);
       }},
      {"flag at 0.5 and 0.51", "HARDBALLSHOT 0.5\nSPLITBALLONFIELD 0.51\n", 1,
       [&] {
         EXPECT_EQ(c.HARDBALLSHOT, 0);
         EXPECT_EQ(c.SPLITBALLONFIELD, 1);
       }},
      {"rounded and truncated integers", "BUMPERLITTIME 2.6\nMAXFLIPPERCOUNTER 7.9\nAIPRESSTIME -2.6\n", 1,
       [&] {
         EXPECT_EQ(c.BUMPERLITTIME, 3);
         EXPECT_EQ(c.MAXFLIPPERCOUNTER, 7);
         EXPECT_EQ(c.AIPRESSTIME, -2);
       }},
      {"angles in degrees", "REFLECTIONMINANGLE 90\n", 1,
       [&] { EXPECT_FLOAT_EQ(c.REFLECTIONMINANGLE, 3.14159265f / 2.0f); }},
      {"delay not below 0, multiplier kept negative", "SURFACEDELAY3 -20\nRANDOMMULT3 -20\n", 1,
       [&] {
         EXPECT_EQ(t.SURFACEDELAY[3], 0);
         EXPECT_EQ(t.RANDOMMULT[3], -20);
         EXPECT_EQ(GetSurfaceRandomMult(3), t.RANDOMMULT[255]) << "negative reads as the default";
       }},
      {"ball speed before a family line", "BALLMAXSPEED 12\nSURFNONLINEARMINSPEED4 3\n", 1,
       [&] {
         for (const BodyState& b : Balls) EXPECT_EQ(b.maxSpeed, 12.0f);
         EXPECT_EQ(t.SURFNONLINEARMINSPEED[4], 3.0f);
         EXPECT_EQ(t.SURFNONLINEARMINSPEED[0], 12.0f);
         EXPECT_EQ(t.SURFNONLINEARMINSPEED[255], 12.0f);
       }},
      {"ball speed after a family line", "SURFNONLINEARMINSPEED4 3\nBALLMAXSPEED 12\n", 1,
       [&] { EXPECT_EQ(t.SURFNONLINEARMINSPEED[4], 12.0f); }},
      {"a later line wins", "NUDGEMULTI 3\nNUDGEMULTI 4\n", 1, [&] { EXPECT_EQ(c.NUDGEMULTI, 4.0f); }},
      {"a number with trailing text and a sign", "NUDGEMULTI +3.5abc\nNUDGESPEED 1e-2\n", 1,
       [&] {
         EXPECT_EQ(c.NUDGEMULTI, 3.5f);
         EXPECT_EQ(c.NUDGESPEED, 0.01f);
       }},
      {"CR, LF, blanks and tabs", "\r\n\r\n\tNUDGEMULTI\t 3 \r\r\nBUMPERSPEED 5", 1,
       [&] {
         EXPECT_EQ(c.NUDGEMULTI, 3.0f);
         EXPECT_EQ(c.BUMPERSPEED, 5.0f) << "the last line needs no line end";
       }},
      {"unknown keywords ignored", "NOTAKEYWORD 5\nMUWALLX 3\n", 1, [&] {}},
      // Lines the reader refuses rather than applying a value it never read.
      {"no number", "NUDGEMULTI 3\nNUDGEMULTI\nNUDGEMULTI x\n", 1, [&] { EXPECT_EQ(c.NUDGEMULTI, 3.0f); }},
      {"a line of blanks", "NUDGEMULTI 3\n   \nBUMPERSPEED 5\n", 1,
       [&] {
         EXPECT_EQ(c.NUDGEMULTI, 3.0f);
         EXPECT_EQ(c.BUMPERSPEED, 5.0f);
       }},
      {"not finite", "NUDGEMULTI nan\nNUDGESPEED inf\nBUMPERSPEED 1e39\nMUWALL3 -inf\n", 1,
       [&] {
         EXPECT_EQ(c.NUDGEMULTI, 10.0f);
         EXPECT_EQ(c.NUDGESPEED, 0.1f);
         EXPECT_EQ(c.BUMPERSPEED, 4.0f);
         EXPECT_EQ(t.MUWALL[3], SurfaceUnset);
       }},
      {"huge numbers saturate in integers", "MAXTILTCOUNTER 1e30\nMAXFLIPPERCOUNTER -1e30\nAIRANDOMK 3e9\nRANDOMMULT9 1e20\n", 1,
       [&] {
         EXPECT_EQ(c.MAXTILTCOUNTER, 2147483647);
         EXPECT_EQ(c.MAXFLIPPERCOUNTER, -2147483647 - 1);
         EXPECT_EQ(c.AIRANDOMK, 2147483647);
         EXPECT_EQ(t.RANDOMMULT[9], 2147483647);
       }},
      {"divisors of 0 or less keep their value",
       "MAXFLIPPERRADIUS 0\nMAXREBOUNDDISTANCE -5\nMAXFCFLIPPERRADIUS 0\nMINFLIPPERRADIUS 0\n", 1,
       [&] {
         EXPECT_EQ(c.MAXFLIPPERRADIUS, 50.0f);
         EXPECT_EQ(c.MAXREBOUNDDISTANCE, 60.0f);
         EXPECT_EQ(c.MAXFCFLIPPERRADIUS, 200.0f);
         EXPECT_EQ(c.MINFLIPPERRADIUS, 0.0f) << "not a divisor";
       }},
      {"a ball speed of 0 is ignored entirely", "SURFNONLINEARMINSPEED4 3\nBALLMAXSPEED 0\n", 1,
       [&] {
         for (const BodyState& b : Balls) EXPECT_EQ(b.maxSpeed, 20.0f);
         EXPECT_EQ(t.SURFNONLINEARMINSPEED[4], 3.0f);
         EXPECT_EQ(t.SURFNONLINEARMINSPEED[5], 0.0f);
       }},
      {"a NUL byte is skipped like a line end", std::string("NUDGEMULTI 3\0BUMPERSPEED 5\n\0\0", 30), 1,
       [&] {
         EXPECT_EQ(c.NUDGEMULTI, 3.0f);
         EXPECT_EQ(c.BUMPERSPEED, 5.0f);
       }},
      {"the sound scales reach the positional sound", "SOUNDPANOSCALE 2\nSOUNDVOLUMESCALE 0.5\nSOUNDSPEEDSCALE 3\n", 1,
       [&] {
         EXPECT_EQ(SoundPosition.SOUNDPANOSCALE, 2.0f);
         EXPECT_EQ(SoundPosition.SOUNDVOLUMESCALE, 0.5f);
         EXPECT_EQ(SoundPosition.SOUNDSPEEDSCALE, 3.0f);
       }},
      {"a line of 250 bytes is read", "NUDGEMULTI 3" + std::string(238, ' ') + "\nBUMPERSPEED 5\n", 1,
       [&] {
         EXPECT_EQ(c.NUDGEMULTI, 3.0f);
         EXPECT_EQ(c.BUMPERSPEED, 5.0f);
       }},
      {"a line of 251 bytes ends the read", "NUDGEMULTI 3\nNUDGESPEED 7" + std::string(239, ' ') + "\nBUMPERSPEED 5\n", 0,
       [&] {
         EXPECT_EQ(c.NUDGEMULTI, 3.0f) << "the lines before it stay";
         EXPECT_EQ(c.NUDGESPEED, 0.1f);
         EXPECT_EQ(c.BUMPERSPEED, 4.0f) << "nothing after it is read";
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ResetTableState();
    EXPECT_EQ(Read(k.text), k.result);
    k.check();
  }
  ResetTableState();
}

TEST(ConstantsFile, LineLengthLimitIsCountedInBytesBeforeTheLineEnd) {
  for (u32 length : {249u, 250u, 251u, 400u}) {
    ResetTableState();
    std::string line = "NUDGEMULTI 3";
    line.resize(length, ' ');
    EXPECT_EQ(Read(line), length <= 250 ? 1 : 0) << length;
  }
}

TEST(ConstantsFile, TheDiskOverrideIsReadBeforeTheArchiveName) {
  TableScratchFolder folder;
  ResetTableState();
  EXPECT_EQ(LoadPhysicsConstants(), 0) << "no file";
  EXPECT_EQ(PhysicsConstants.NUDGEMULTI, 10.0f);

  ASSERT_TRUE(WriteScratchFile("RES/OSTREVA2.CDA", CdataImageOf("NUDGEMULTI 3\nBUMPERSPEED 5\n")));
  EXPECT_EQ(LoadPhysicsConstants(), 1);
  EXPECT_EQ(PhysicsConstants.NUDGEMULTI, 3.0f);

  ASSERT_TRUE(WriteScratchFile("OSTREVA2.CDC", CdataImageOf("NUDGEMULTI 4\n")));
  ResetTableState();
  EXPECT_EQ(LoadPhysicsConstants(), 1);
  EXPECT_EQ(PhysicsConstants.NUDGEMULTI, 4.0f);
  EXPECT_EQ(PhysicsConstants.BUMPERSPEED, 4.0f) << "only the override was read";

  // A plain text under the container's name is refused like a damaged container.
  ASSERT_TRUE(WriteScratchFile("OSTREVA2.CDC", std::vector<u8>{'N', 'U', 'D', 'G', 'E', 'M', 'U', 'L', 'T', 'I', ' ', '9'}));
  ResetTableState();
  EXPECT_EQ(LoadPhysicsConstants(), 1);
  EXPECT_EQ(PhysicsConstants.NUDGEMULTI, 3.0f) << "fell back to the archive name";
  ResetTableState();
}

TEST(ConstantsFile, WrittenFileReadsBackIntoTheSameValues) {
  ResetTableState();
  const std::string source =
      "ONESIDEENERGYFACTOR 0.35\nHARDBALLSHOT 1\nMAXTILTCOUNTER -12\nMAXDELTANORMAFLIPA 33.3\n"
      "PLANEMU 0.004\nPLANEG 0.05\nBALLMAXSPEED 18\nMAXNORMALSPEED 0.3\nMAXTANGENT 12\n"
      "AISHOTPRESSY -1700\nBALLSTARTDX -2.5\nMUWALL3 0.2\nMAXTANGENT7 3\nSURFACEDELAY9 4\n"
      "RANDOMMULT255 2\nSURFNONLINEARMINSPEED4 0\nSURFNONLINEARMINREFL6 0.7\nKREFLECTION12 1.1\n";
  ASSERT_EQ(Read(source), 1);
  const PhysicsConstantsRecord constants = PhysicsConstants;
  const SurfaceTableSet tables = SurfaceTables;
  const BodyState ball = Balls[0];

  std::vector<char> text(WritePhysicsConstants(nullptr, 0, ConstantsListing::File) + 1);
  WritePhysicsConstants(text.data(), static_cast<u32>(text.size()), ConstantsListing::File);
  ResetTableState();
  ASSERT_EQ(Read(text.data()), 1);

  for (const PhysicsKeyword& k : PhysicsKeywords) {
    SCOPED_TRACE(k.keyword);
    if (k.integer) {
      EXPECT_EQ(PhysicsConstants.*k.integer, constants.*k.integer);
    } else if (k.real && k.value == PhysicsValue::Angle) {
      EXPECT_NEAR(PhysicsConstants.*k.real, constants.*k.real, 1e-6);
    } else if (k.real) {
      EXPECT_EQ(PhysicsConstants.*k.real, constants.*k.real);
    }
  }
  EXPECT_EQ(Balls[0].planeMu, ball.planeMu);
  EXPECT_EQ(Balls[0].planeG, ball.planeG);
  EXPECT_EQ(Balls[0].maxSpeed, ball.maxSpeed);
  for (i32 kind = 0; kind < SurfaceKindCount; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(SurfaceTables.MUWALL[kind], tables.MUWALL[kind]);
    EXPECT_NEAR(SurfaceTables.MAXTANGENT[kind], tables.MAXTANGENT[kind], 1e-6);
    EXPECT_EQ(SurfaceTables.SURFACEDELAY[kind], tables.SURFACEDELAY[kind]);
    EXPECT_EQ(SurfaceTables.RANDOMMULT[kind], tables.RANDOMMULT[kind]);
    EXPECT_EQ(SurfaceTables.SURFNONLINEARMINSPEED[kind], tables.SURFNONLINEARMINSPEED[kind]);
    EXPECT_EQ(SurfaceTables.SURFNONLINEARMINREFL[kind], tables.SURFNONLINEARMINREFL[kind]);
    EXPECT_EQ(SurfaceTables.KREFLECTION[kind], tables.KREFLECTION[kind]);
    EXPECT_EQ(SurfaceTables.MAXNORMALSPEEDS[kind], tables.MAXNORMALSPEEDS[kind]);
  }
  ResetTableState();
}

TEST(ConstantsFile, ListingShowsOnlyEntriesThatDifferFromTheStartState) {
  ResetTableState();
  ASSERT_EQ(Read("MUWALL3 0.2\nSURFACEDELAY9 4\n"), 1);
  std::vector<char> text(WritePhysicsConstants(nullptr, 0, ConstantsListing::Listing) + 1);
  WritePhysicsConstants(text.data(), static_cast<u32>(text.size()), ConstantsListing::Listing);
  const std::string listing(text.data());
  EXPECT_EQ(listing.find("ONESIDEENERGYFACTOR 0\n"), 0u) << "the first plain keyword comes first";
  EXPECT_NE(listing.find("\nMUWALL3 0.200000003\n"), std::string::npos);
  EXPECT_NE(listing.find("\nSURFACEDELAY9 4\n"), std::string::npos);
  EXPECT_NE(listing.find("\nMAXTANGENT 0\n"), std::string::npos);
  EXPECT_NE(listing.find("\nMAXDELTANORMAFLIPA 85"), std::string::npos) << "angles in degrees";
  i32 lines = 0;
  for (char ch : listing) lines += ch == '\n';
  EXPECT_EQ(lines, PhysicsKeywordCount + 2);

  // A small buffer gets a cut, terminated text and the full length back.
  char small[16];
  EXPECT_EQ(WritePhysicsConstants(small, sizeof small, ConstantsListing::Listing), listing.size());
  EXPECT_EQ(std::string(small), listing.substr(0, 15));
  ResetTableState();
}

}  // namespace
