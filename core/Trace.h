// Trace hooks: the start-up and the display-mode code hand their failure texts to
// TraceMessage. The game does nothing with them; a test or a developer build may install a
// sink that receives every text.
#pragma once

using TraceSink = void (*)(const char* text);

void InitTrace();
void TraceMessage(const char* text);
void SetTraceSink(TraceSink sink);  // null: texts go nowhere (the default)
