// ov2tool table constants, run as a program: on the generated data set its listing agrees
// with the hand-written source in data/, and its exit status follows the reader's result.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TableTestKit.h"
#include "ToolRunKit.h"
#include "core/ArchiveTools.h"
#include "table/PhysicsConstants.h"

namespace {

ToolRun ListConstants(const std::string& archive) { return RunOv2tool("table constants " + Quote(archive)); }

// The value lines of a constants text, by keyword, as a reader of the format sees them:
// comment keywords, comment blocks and lines without a number left out; a later line wins.
std::map<std::string, double> ValueLines(const std::string& text, std::vector<std::string>* order = nullptr) {
  std::map<std::string, double> values;
  std::istringstream in(text);
  std::string line;
  int depth = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword)) continue;
    for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (keyword[0] == '#' || keyword[0] == '/') continue;
    if (keyword == "COMMENTBEGIN") {
      ++depth;
      continue;
    }
    if (keyword == "COMMENTEND") {
      if (depth > 0) --depth;
      continue;
    }
    double value = 0;
    if (depth > 0 || !(words >> value)) continue;
    values[keyword] = value;
    if (order) order->push_back(keyword);
  }
  return values;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the file's number becomes for a keyword of this kind, in the listing's units.
double AsStored(PhysicsValue kind, double number) {
  switch (kind) {
    case PhysicsValue::Int: return std::trunc(number);
    case PhysicsValue::IntRounded: return std::trunc(number + 0.5);
    case PhysicsValue::Flag: return number > 0.5 ? 1 : 0;
    default: return number;
  }
}

TEST(ConstantsTool, ListingOfTheGeneratedDataSetAgreesWithItsSource) {
  const ToolRun run = ListConstants(std::string(OV2_BINARY_DIR) + "/game/OSTREVA2.DAT");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::map<std::string, double> source = ValueLines(ReadText(std::string(OV2_SOURCE_DIR) + "/data/physics-constants.txt"));
  ASSERT_FALSE(source.empty());
  std::vector<std::string> order;
  const std::map<std::string, double> listed = ValueLines(run.out, &order);

  // Every plain keyword once, in the order they are matched, then the changed entries.
  ASSERT_GE(order.size(), static_cast<size_t>(PhysicsKeywordCount));
  for (i32 i = 0; i < PhysicsKeywordCount; ++i) EXPECT_EQ(order[i], PhysicsKeywords[i].keyword) << i;

  for (const PhysicsKeyword& k : PhysicsKeywords) {
    SCOPED_TRACE(k.keyword);
    const double shown = listed.at(k.keyword);
    auto it = source.find(k.keyword);
    if (it != source.end()) {
      EXPECT_NEAR(shown, AsStored(k.value, it->second), 1e-4 * (1 + std::fabs(it->second)));
    } else if (k.integer) {
      EXPECT_EQ(shown, BuiltInPhysicsConstants.*k.integer) << "left at its built-in value";
    } else if (k.real && k.value == PhysicsValue::Real) {
      EXPECT_FLOAT_EQ(static_cast<f32>(shown), BuiltInPhysicsConstants.*k.real) << "left at its built-in value";
    }
  }
  // The family lines are exactly the source's (none of its entries equals the start state),
  // with the two defaults that plain keywords set shown as entry 255 of their tables.
  std::vector<std::string> families(order.begin() + PhysicsKeywordCount, order.end());
  std::vector<std::string> expected;
  std::map<std::string, double> entries = source;
  if (source.count("MAXTANGENT") && source.at("MAXTANGENT") != 0) entries["MAXTANGENT255"] = source.at("MAXTANGENT");
  if (source.count("MAXNORMALSPEED") && static_cast<f32>(source.at("MAXNORMALSPEED")) != 0.2f) {
    entries["MAXNORMALSPEEDS255"] = source.at("MAXNORMALSPEED");
  }
  for (const auto& [keyword, value] : entries) {
    bool plain = false;
    for (const PhysicsKeyword& k : PhysicsKeywords) plain = plain || keyword == k.keyword;
    if (plain) continue;
    expected.push_back(keyword);
    ASSERT_EQ(listed.count(keyword), 1u) << keyword;
    EXPECT_NEAR(listed.at(keyword), value, 1e-4 * (1 + std::fabs(value))) << keyword;
  }
  EXPECT_EQ(families.size(), expected.size());
}

TEST(ConstantsTool, ExitsWithFailureWhenTheReaderFails) {
  TableScratchFolder folder;
  const std::vector<u8> good = CdataImageOf("NUDGEMULTI 3\n");
  const std::vector<u8> tooLong = CdataImageOf("NUDGEMULTI 3\nNUDGESPEED 7" + std::string(300, ' ') + "\n");
  const std::vector<u8> other = CdataImageOf("NOTHING 1\n");
  struct Case {
    const char* name;
    const char* entry;
    const std::vector<u8>* bytes;
    int status;
  } cases[] = {
      {"constants read", "RES\\OSTREVA2.CDA", &good, 0},
      {"a line too long", "RES\\OSTREVA2.CDA", &tooLong, 1},
      {"no constants file", "RES\\OTHER.CDA", &other, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ArchiveSource entry{c.entry, c.bytes->data(), static_cast<u32>(c.bytes->size())};
    ASSERT_EQ(WriteArchiveFile("TEST.DAT", &entry, 1), 1);
    const ToolRun run = ListConstants("TEST.DAT");
    EXPECT_EQ(run.status, c.status);
    const std::map<std::string, double> listed = ValueLines(run.out);
    EXPECT_EQ(listed.at("NUDGEMULTI"), c.status == 0 || c.bytes == &tooLong ? 3.0 : 10.0) << "lines before the failure count";
  }
}

}  // namespace
