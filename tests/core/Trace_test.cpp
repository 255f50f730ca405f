#include "core/Trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Received;
void Collect(const char* text) { Received.push_back(text); }

TEST(Trace, SinkSeesEveryMessage) {
  InitTrace();
  TraceMessage("before any sink");  // goes nowhere
  SetTraceSink(Collect);
  TraceMessage("DDSetMode Fail 1");
  TraceMessage("DDSetMode Fail 4");
  TraceMessage(nullptr);
  SetTraceSink(nullptr);
  TraceMessage("after the sink is gone");
  EXPECT_EQ(Received, (std::vector<std::string>{"DDSetMode Fail 1", "DDSetMode Fail 4"}));
}

}  // namespace
