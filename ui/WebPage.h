// Opening the game's web site in the browser: the About box (the bare address), the help
// screen's manual, the main menu's more-games page and a new best score's report. The site's
// address is a setting, unset by default; while it is unset nothing is opened at all.
#pragma once

#include "core/Types.h"

// The pages under the site's address.
inline constexpr const char* SiteHomePage = "";
inline constexpr const char* SiteManualPage = "manual/ov2.html";
inline constexpr const char* SiteMoreGamesPage = "index.php?refering_game=ov2";
inline constexpr const char* SiteScorePage = "hisco.php?sc=";

// The way out to the machine: the browser opener (returns its success flag), minimising the
// game window, and the pauses around the opening. They go to the platform layer; tests put
// recorders in their place.
using UrlOpenerFn = u32 (*)(const char* address);
using MinimizeWindowFn = void (*)();
using WebPageSleepFn = void (*)(u32 milliseconds);
extern UrlOpenerFn UrlOpener;
extern MinimizeWindowFn MinimizeMainWindow;
extern WebPageSleepFn WebPageSleep;

// Opens the address in the browser through UrlOpener; its success flag (callers ignore it).
u32 OpenUrl(const char* address);

inline constexpr i32 SiteAddressCapacity = 256;
inline constexpr i32 SubmitUserNameSize = 52;
inline constexpr i32 WebAddressCapacity = 512;

struct WebSettings {
  char SiteAddress[SiteAddressCapacity];  // empty = unset
  char SubmitUserName[SubmitUserNameSize];
  u32 SubmitUserNumber;
  u32 Loaded;  // 1 once the settings were read or set
};
extern WebSettings WebSiteSettings;

// A site address is "http://" or "https://", a host, and ends in "/"; only the characters
// allowed in a web address, at most SiteAddressCapacity - 1 of them.
u32 IsValidSiteAddress(const char* address);
// 1 when the address was accepted; otherwise the site becomes unset and 0 is returned.
u32 SetSiteAddress(const char* address);
// The identity sent with a score: the name is cut to 51 bytes of printable ASCII.
void SetSubmissionUser(const char* name, u32 number);
// Reads the settings from the environment: OV2_SITE_URL (the site's address),
// OV2_SUBMIT_USER and OV2_SUBMIT_NUMBER (decimal); unset or invalid values mean none.
void LoadWebSettings();

// The site's address followed by page into out; 0 when the site is unset or out too small.
u32 BuildSiteAddress(const char* page, char* out, i32 outSize);
// Opens an address with the game window minimised and 500 ms pauses before and after.
void OpenWebAddress(const char* address);
// Opens a page of the site that way; 0 (and nothing done, the window not minimised) while
// the site is unset.
u32 OpenSitePage(const char* page);
