#include "shell/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, OnlyTheTwoSwitchesAreRecognised) {
  struct Case {
    const char* text;
    u32 lowVideo;
    u32 restart;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"/0", 1, 0},
      {"/R", 0, 1},
      {"/r", 0, 0},
      {"/0R", 1, 1},
      {"/0r", 1, 0},
      {"/R0", 0, 1},
      {"x /0 y", 1, 0},
      {"/0 /R", 1, 1},
      {"/R /0", 1, 1},
      {"0 R", 0, 0},
      {"//R", 0, 1},
      {"/", 0, 0},
      {"-0 -R --restart", 0, 0},
      {"/1/R", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RestartMode = 0;
    LowVideoModeRequested = 0;
    ScanCommandLine(c.text);
    EXPECT_EQ(LowVideoModeRequested, c.lowVideo);
    EXPECT_EQ(RestartMode, c.restart);
  }
  RestartMode = 0;
  LowVideoModeRequested = 0;
  ScanCommandLine(nullptr);
  EXPECT_EQ(RestartMode + LowVideoModeRequested, 0u);
}

TEST(CommandLine, ArgumentsAreJoinedWithSpaces) {
  const char* argv[] = {"ostrevan2", "x", "/0", "y"};
  char text[64];
  EXPECT_EQ(JoinCommandLine(4, argv, text, sizeof text), 6u);
  EXPECT_STREQ(text, "x /0 y");
  EXPECT_EQ(JoinCommandLine(1, argv, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");
  char small[4];
  EXPECT_EQ(JoinCommandLine(4, argv, small, sizeof small), 3u);
  EXPECT_STREQ(small, "x /");
  // A switch split from its slash by the join is not one: "/" "R" reads as "/ R".
  const char* split[] = {"ostrevan2", "/", "R"};
  JoinCommandLine(3, split, text, sizeof text);
  RestartMode = 0;
  ScanCommandLine(text);
  EXPECT_EQ(RestartMode, 0u);
}

}  // namespace
