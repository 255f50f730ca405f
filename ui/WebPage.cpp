/*
 * Holds the web site settings and opens the site's pages in the browser. OpenSitePage joins the
 * site address and a page name, then OpenWebAddress minimizes the game window and passes the
 * result to the opener. Settings are read from the environment on first need, and the Loaded flag,
 * which both setters raise, stops a later read from replacing them. The opener, minimizer and
 * sleep are replaceable function pointers, and a null one is skipped.
 */
#include "ui/WebPage.h"

#include "platform/System.h"
#include "platform/Window.h"
#include "ui/SaveData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
u32 OpenInBrowser(const char* address) { return platform::OpenUrl(address) != 0 ? 1u : 0u; }

constexpr u32 WebPagePauseMs = 500;

// The characters of a web address that need no escaping and mean nothing to a shell word
// split (no space, quote, backslash, angle bracket or control character).
u32 IsAddressChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return 1;
  // strchr also finds the string's closing NUL, so c = 0 has to be excluded separately.
  return std::strchr("-._~:/?#[]@!$&()*+,;=%", c) != nullptr && c != 0 ? 1 : 0;
}

void EnsureWebSettings() {
  if (WebSiteSettings.Loaded == 0) LoadWebSettings();
}
}  // namespace

UrlOpenerFn UrlOpener = OpenInBrowser;
MinimizeWindowFn MinimizeMainWindow = platform::MinimizeMainWindow;
WebPageSleepFn WebPageSleep = platform::SleepMs;
WebSettings WebSiteSettings;

u32 OpenUrl(const char* address) {
  if (address == nullptr || UrlOpener == nullptr) return 0;
  return UrlOpener(address);
}

// Accepts only an http or https address that fits SiteAddressCapacity with its NUL, names a host,
// ends in a slash and uses plain address characters.
u32 IsValidSiteAddress(const char* address) {
  if (address == nullptr) return 0;
  const std::size_t length = std::strlen(address);
  if (length == 0 || length >= static_cast<std::size_t>(SiteAddressCapacity)) return 0;
  std::size_t host = 0;
  if (std::strncmp(address, "http://", 7) == 0) {
    host = 7;
  } else if (std::strncmp(address, "https://", 8) == 0) {
    host = 8;
  } else {
    return 0;
  }
  if (host >= length || address[host] == '/') return 0;  // no host
  // BuildSiteAddress appends the page with no separator, so the slash must already be there.
  if (address[length - 1] != '/') return 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (IsAddressChar(address[i]) == 0) return 0;
  }
  return 1;
}

// A refused address leaves the site unset yet marked as loaded, so the environment is not
// consulted again.
u32 SetSiteAddress(const char* address) {
  WebSiteSettings.Loaded = 1;
  std::memset(WebSiteSettings.SiteAddress, 0, sizeof(WebSiteSettings.SiteAddress));
  if (IsValidSiteAddress(address) == 0) return 0;
  std::snprintf(WebSiteSettings.SiteAddress, sizeof(WebSiteSettings.SiteAddress), "%s", address);
  return 1;
}

void SetSubmissionUser(const char* name, u32 number) {
  WebSiteSettings.Loaded = 1;
  CopyPlayerName(WebSiteSettings.SubmitUserName, SubmitUserNameSize, name, SubmitUserNameSize - 1);
  WebSiteSettings.SubmitUserNumber = number;
}

void LoadWebSettings() {
  const char* site = std::getenv("OV2_SITE_URL");
  SetSiteAddress(site);
  u32 number = 0;
  const char* text = std::getenv("OV2_SUBMIT_NUMBER");
  if (text != nullptr && text[0] != 0) {
    u64 value = 0;
    for (const char* p = text; *p != 0; ++p) {
      // Testing value before it is multiplied keeps it far inside 64 bits however many digits
      // follow. One stray character, as in "12x", makes the whole number 0.
      if (*p < '0' || *p > '9' || value > 0xFFFFFFFFull) {
        value = 0;
        break;
      }
      value = value * 10 + static_cast<u64>(*p - '0');
    }
    // Catches a last digit that passes the limit: 4294967296 leaves the loop intact and becomes 0
    // here.
    number = value > 0xFFFFFFFFull ? 0 : static_cast<u32>(value);
  }
  SetSubmissionUser(std::getenv("OV2_SUBMIT_USER"), number);
}

u32 BuildSiteAddress(const char* page, char* out, i32 outSize) {
  EnsureWebSettings();
  if (out == nullptr || outSize <= 0) return 0;
  out[0] = 0;
  if (WebSiteSettings.SiteAddress[0] == 0) return 0;
  const int n = std::snprintf(out, static_cast<std::size_t>(outSize), "%s%s", WebSiteSettings.SiteAddress,
                              page != nullptr ? page : "");
  // snprintf returns the length it wanted, so n equal to outSize already means a lost character. A
  // cut address is emptied rather than returned.
  if (n < 0 || n >= outSize) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

// The window is minimized before the browser is called, with a half-second pause on each side of
// the call. The opener's result is dropped.
void OpenWebAddress(const char* address) {
  if (MinimizeMainWindow != nullptr) MinimizeMainWindow();
  if (WebPageSleep != nullptr) WebPageSleep(WebPagePauseMs);
  OpenUrl(address);
  if (WebPageSleep != nullptr) WebPageSleep(WebPagePauseMs);
}

// Returns 0 before touching the window when no site is set or the address does not fit.
u32 OpenSitePage(const char* page) {
  char address[WebAddressCapacity];
  if (BuildSiteAddress(page, address, sizeof(address)) == 0) return 0;
  OpenWebAddress(address);
  return 1;
}
