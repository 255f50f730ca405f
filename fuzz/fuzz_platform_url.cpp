// The check in front of the browser: whatever the text, an address that passes is an
// http or https address with a host and no byte that a command line or the browser
// could take for something else.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/System.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* address = text.c_str();  // stops at the first NUL, as every caller's text does
  if (!platform::IsOpenableUrl(address)) return 0;
  const std::size_t length = std::strlen(address);
  const bool https = length >= 8 && strncasecmp(address, "https://", 8) == 0;
  const bool http = length >= 7 && strncasecmp(address, "http://", 7) == 0;
  if (!https && !http) std::abort();
  const std::size_t host = https ? 8 : 7;
  if (length <= host || address[host] == '/') std::abort();
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(address[i]);
    if (c <= 0x20 || c >= 0x7F) std::abort();
  }
  return 0;
}
