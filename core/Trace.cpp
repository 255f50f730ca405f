#include "core/Trace.h"

namespace {
TraceSink CurrentTraceSink = nullptr;
}

void InitTrace() {}

void TraceMessage(const char* text) {
  if (CurrentTraceSink != nullptr && text != nullptr) CurrentTraceSink(text);
}

void SetTraceSink(TraceSink sink) { CurrentTraceSink = sink; }
