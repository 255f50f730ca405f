#include "WebTestSupport.h"

std::vector<std::string> WebEvents;

namespace {
u32 RecordOpen(const char* address) {
  WebEvents.push_back(std::string("open ") + address);
  return 1;
}
void RecordMinimize() { WebEvents.push_back("minimise"); }
void RecordSleep(u32 ms) { WebEvents.push_back("sleep " + std::to_string(ms)); }
}  // namespace

RecordingWebHooks::RecordingWebHooks() : opener_(UrlOpener), minimize_(MinimizeMainWindow), sleep_(WebPageSleep) {
  UrlOpener = RecordOpen;
  MinimizeMainWindow = RecordMinimize;
  WebPageSleep = RecordSleep;
  WebEvents.clear();
}

RecordingWebHooks::~RecordingWebHooks() {
  UrlOpener = opener_;
  MinimizeMainWindow = minimize_;
  WebPageSleep = sleep_;
}
