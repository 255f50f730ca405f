// A recording stand-in for the window and browser hooks of the web pages: every minimise,
// pause and opening is appended to WebEvents in order.
#pragma once

#include "ui/WebPage.h"

#include <string>
#include <vector>

extern std::vector<std::string> WebEvents;

class RecordingWebHooks {
 public:
  RecordingWebHooks();
  ~RecordingWebHooks();

 private:
  UrlOpenerFn opener_;
  MinimizeWindowFn minimize_;
  WebPageSleepFn sleep_;
};
