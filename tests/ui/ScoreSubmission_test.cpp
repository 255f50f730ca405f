#include "ui/ScoreSubmission.h"

#include "WebTestSupport.h"
#include "core/ByteOrder.h"
#include "core/Crc32.h"
#include "ui/SaveData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// The site's side: the letter tables and the byte mix as the receiving page uses them.
constexpr const char* LowLetters = "Qm7tKa2ZpW9cHx4R";
constexpr const char* HighLetters = "e8NbV3rJu5GyLd0S";

u8 SiteMix(u32 i, u32 seed) { return static_cast<u8>(((i ^ (i << 3) ^ (i >> 2)) & 255) ^ (seed >> (8 * (i % 4)))); }

// Turns 208 letters back into the record's 104 bytes; false on a letter outside the tables.
bool DecodeSubmission(const std::string& letters, std::vector<u8>* record) {
  if (letters.size() != 208) return false;
  record->assign(104, 0);
  for (int i = 0; i < 104; ++i) {
    const char* low = std::strchr(LowLetters, letters[2 * i]);
    const char* high = std::strchr(HighLetters, letters[2 * i + 1]);
    if (low == nullptr || high == nullptr || letters[2 * i] == 0 || letters[2 * i + 1] == 0) return false;
    (*record)[i] = static_cast<u8>((low - LowLetters) | ((high - HighLetters) << 4));
  }
  const u32 seed = GetU32(record->data() + 100);
  for (u32 i = 0; i < 100; ++i) (*record)[i] ^= SiteMix(i, seed);
  return true;
}

std::string Encode(HighScoreSubmission record, u32 seed) {
  char text[212];
  if (EncodeScoreSubmission(&record, text, sizeof(text), seed) == 0) return "";
  return text;
}
}  // namespace

TEST(ScoreSubmission, FirstLettersAndSeedLettersMatchAHandComputedExample) {
  HighScoreSubmission record;
  FillScoreSubmission(&record, 0, "", 0, 0, 0, "", 0);
  const std::string text = Encode(record, 0x11223344u);
  ASSERT_EQ(text.size(), 208u);
  // Byte 0: 600 & 255 = 0x58, mixed with (0 ^ 0 ^ 0) ^ 0x44 -> 0x1C: low 12 'H', high 1 '8'.
  // Byte 1: 0x02 ^ ((1 ^ 8 ^ 0) ^ 0x33 = 0x3A) = 0x38: 'p' 'b'.
  // Byte 2: 0x00 ^ ((2 ^ 16 ^ 0) ^ 0x22 = 0x30) = 0x30: 'Q' 'b'.
  // Byte 3: 0x00 ^ ((3 ^ 24 ^ 0) ^ 0x11 = 0x0A) = 0x0A: '9' 'e'.
  // Byte 4: version 0x64 ^ ((4 ^ 32 ^ 1) ^ 0x44 = 0x61) = 0x05: 'a' 'e'.
  EXPECT_EQ(text.substr(0, 10), "H8pbQb9eae");
  // The seed is sent in the clear: 0x44 'K' 'V', 0x33 't' 'b', 0x22 '7' 'N', 0x11 'm' '8'.
  EXPECT_EQ(text.substr(200), "KVtb7Nm8");
}

TEST(ScoreSubmission, DecodingGivesBackTheRecordWithItsCrc) {
  HighScoreSubmission record;
  FillScoreSubmission(&record, 123456, "Ace", 3, 2, 1, "tester", 4242);
  const u32 seed = 0xCAFEF00Du;
  char text[212];
  ASSERT_EQ(EncodeScoreSubmission(&record, text, sizeof(text), seed), 1u);
  EXPECT_EQ(record.Seed, seed);

  std::vector<u8> decoded;
  ASSERT_TRUE(DecodeSubmission(text, &decoded));
  std::vector<u8> expected(104, 0);
  auto poke = [&](std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<u8>(v >> (8 * i));
  };
  poke(0, 600);
  poke(4, 100);
  std::memcpy(&expected[8], "tester", 6);
  poke(60, 4242);
  std::memcpy(&expected[64], "Ace", 3);
  poke(76, 123456);
  poke(80, 3);
  poke(84, 2);
  poke(88, 1);
  poke(96, ComputeCrc32(expected.data(), 96, 0));
  poke(100, seed);
  EXPECT_EQ(decoded, expected);
  EXPECT_EQ(GetU32(decoded.data() + 96), ComputeCrc32(decoded.data(), 96, 0));
  EXPECT_EQ(record.Crc, GetU32(decoded.data() + 96));
}

TEST(ScoreSubmission, SeedFollowsTheClock) {
  HighScoreSubmission record;
  FillScoreSubmission(&record, 5000, "Ace", 1, 1, 0, "", 0);
  const std::string early = Encode(record, 1000u ^ 0x71C3A95Eu);
  const std::string late = Encode(record, 1017u ^ 0x71C3A95Eu);
  EXPECT_NE(early, late);
  std::vector<u8> a, b;
  ASSERT_TRUE(DecodeSubmission(early, &a));
  ASSERT_TRUE(DecodeSubmission(late, &b));
  EXPECT_EQ(GetU32(a.data() + 100), 1000u ^ 0x71C3A95Eu);
  EXPECT_EQ(GetU32(b.data() + 100), 1017u ^ 0x71C3A95Eu);
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + 100, b.begin()));  // same record underneath
}

TEST(ScoreSubmission, NamesAreCutToTheirFields) {
  struct Case {
    const char* player;
    const char* user;
    std::string expectedPlayer;
    std::string expectedUser;
  };
  const std::string longUser(70, 'u');
  const Case cases[] = {
      {"ElevenChars", "", "ElevenChars", ""},
      {"TwelveCharsX", "", "TwelveChars", ""},
      {"Jos\xC3\xA9", longUser.c_str(), "Jos", std::string(51, 'u')},
  };
  for (const Case& c : cases) {
    HighScoreSubmission record;
    FillScoreSubmission(&record, 1, c.player, 1, 1, 0, c.user, 0);
    std::vector<u8> decoded;
    ASSERT_TRUE(DecodeSubmission(Encode(record, 77), &decoded));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&decoded[64])), c.expectedPlayer) << c.player;
    EXPECT_EQ(decoded[75], 0) << c.player;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&decoded[8])), c.expectedUser) << c.player;
    EXPECT_EQ(decoded[59], 0) << c.player;
  }
}

TEST(ScoreSubmission, EncoderStaysInsideItsBuffer) {
  HighScoreSubmission record;
  FillScoreSubmission(&record, 99, "Ace", 2, 5, 1, "", 0);
  // Exactly the 209 bytes the text needs, on the heap so that the sanitizers see any overrun.
  std::unique_ptr<char[]> exact(new char[209]);
  ASSERT_EQ(EncodeScoreSubmission(&record, exact.get(), 209, 4321), 1u);
  EXPECT_EQ(std::strlen(exact.get()), 208u);
  for (int i = 0; i < 208; ++i) {
    const char c = exact[i];
    EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << i;
  }
  std::unique_ptr<char[]> small(new char[208]);
  std::memset(small.get(), 'x', 208);
  EXPECT_EQ(EncodeScoreSubmission(&record, small.get(), 208, 4321), 0u);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(EncodeScoreSubmission(&record, small.get(), 0, 4321), 0u);
}

TEST(ScoreSubmission, MixUsesThePositionAndTheSeedByte) {
  for (u32 i = 0; i < 100; ++i) {
    EXPECT_EQ(MixSubmissionByte(i, 0x8899AABBu), SiteMix(i, 0x8899AABBu)) << i;
  }
  // Position 37: (37 ^ 296 ^ 9) & 255 = 0x04, XOR byte 1 of the seed (0xAA) = 0xAE.
  EXPECT_EQ(MixSubmissionByte(37, 0x8899AABBu), 0xAE);
}

namespace {
u32 FixedClockMs() { return 12345678u; }
}  // namespace

TEST(ScoreSubmission, SubmitOpensTheScorePageWithTheEncodedRecord) {
  RecordingWebHooks hooks;
  const SubmissionClockFn savedClock = SubmissionClockMs;
  SubmissionClockMs = FixedClockMs;
  ASSERT_EQ(SetSiteAddress("https://scores.example.test/ov2/"), 1u);
  SetSubmissionUser("tester", 4242);
  GameSettings[SettingSkill] = 2;

  EXPECT_EQ(SubmitHighScore(250000, "Maximilian!!", 4, 7), 1u);
  ASSERT_EQ(WebEvents.size(), 4u);
  EXPECT_EQ(WebEvents[0], "minimise");
  EXPECT_EQ(WebEvents[1], "sleep 500");
  EXPECT_EQ(WebEvents[3], "sleep 500");
  const std::string prefix = "open https://scores.example.test/ov2/hisco.php?sc=";
  ASSERT_EQ(WebEvents[2].compare(0, prefix.size(), prefix), 0) << WebEvents[2];
  std::vector<u8> decoded;
  ASSERT_TRUE(DecodeSubmission(WebEvents[2].substr(prefix.size()), &decoded));
  EXPECT_EQ(GetU32(decoded.data() + 100), 12345678u ^ 0x71C3A95Eu);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&decoded[8])), "tester");
  EXPECT_EQ(GetU32(decoded.data() + 60), 4242u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&decoded[64])), "Maximilian!");
  EXPECT_EQ(GetU32(decoded.data() + 76), 250000u);
  EXPECT_EQ(GetU32(decoded.data() + 80), 4u);
  EXPECT_EQ(GetU32(decoded.data() + 84), 7u);
  EXPECT_EQ(GetU32(decoded.data() + 88), 2u);
  EXPECT_EQ(GetU32(decoded.data() + 96), ComputeCrc32(decoded.data(), 96, 0));

  // Without a site nothing is opened and the window is left alone.
  WebEvents.clear();
  SetSiteAddress(nullptr);
  EXPECT_EQ(SubmitHighScore(250000, "Ace", 4, 7), 0u);
  EXPECT_TRUE(WebEvents.empty());
  SubmissionClockMs = savedClock;
}
