#include "ui/WebPage.h"

#include "WebTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
std::vector<std::string> OpeningOf(const std::string& address) {
  return {"minimise", "sleep 500", "open " + address, "sleep 500"};
}
}  // namespace

TEST(WebPages, SitePagesOpenAtTheirAddressesWithTheWindowMinimised) {
  RecordingWebHooks hooks;
  ASSERT_EQ(SetSiteAddress("https://games.example.test/"), 1u);
  struct Case {
    const char* page;
    const char* address;
  };
  const Case cases[] = {
      {SiteHomePage, "https://games.example.test/"},
      {SiteManualPage, "https://games.example.test/manual/ov2.html"},
      {SiteMoreGamesPage, "https://games.example.test/index.php?refering_game=ov2"},
      {SiteScorePage, "https://games.example.test/hisco.php?sc="},
  };
  for (const Case& c : cases) {
    WebEvents.clear();
    EXPECT_EQ(OpenSitePage(c.page), 1u) << c.address;
    EXPECT_EQ(WebEvents, OpeningOf(c.address));
  }
}

TEST(WebPages, UnsetSiteOpensNothingAndLeavesTheWindow) {
  RecordingWebHooks hooks;
  EXPECT_EQ(SetSiteAddress(""), 0u);
  char address[WebAddressCapacity] = "stale";
  EXPECT_EQ(BuildSiteAddress(SiteManualPage, address, sizeof(address)), 0u);
  EXPECT_STREQ(address, "");
  EXPECT_EQ(OpenSitePage(SiteManualPage), 0u);
  EXPECT_TRUE(WebEvents.empty());
}

TEST(WebPages, OnlyHttpAddressesEndingInASlashAreAccepted) {
  struct Case {
    const char* address;
    u32 accepted;
  };
  const std::string longest = "https://" + std::string(SiteAddressCapacity - 10, 'a') + "/";  // 255 characters
  const std::string tooLong = "https://" + std::string(SiteAddressCapacity - 9, 'a') + "/";
  const Case cases[] = {
      {"https://example.test/", 1},
      {"http://example.test/games/ov2/", 1},
      {"https://example.test:8080/a-b_c~d/", 1},
      {"https://example.test", 0},           // no closing slash
      {"https:///", 0},                      // no host
      {"https://", 0},
      {"ftp://example.test/", 0},
      {"HTTPS://example.test/", 0},
      {"javascript:alert(1)//", 0},
      {"file:///etc/", 0},
      {"https://exa mple.test/", 0},
      {"https://example.test/\"quoted\"/", 0},
      {"https://example.test/a\\b/", 0},
      {"https://example.test/\n/", 0},
      {"https://example.test/<x>/", 0},
      {"https://example.test/\xC3\xA9/", 0},
      {"", 0},
      {nullptr, 0},
      {longest.c_str(), 1},
      {tooLong.c_str(), 0},
  };
  RecordingWebHooks hooks;
  for (const Case& c : cases) {
    const std::string shown = c.address != nullptr ? c.address : "(null)";
    EXPECT_EQ(IsValidSiteAddress(c.address), c.accepted) << shown;
    ASSERT_EQ(SetSiteAddress("https://previous.example.test/"), 1u);
    EXPECT_EQ(SetSiteAddress(c.address), c.accepted) << shown;
    // A refused address leaves the site unset, not at its previous value.
    EXPECT_EQ(std::string(WebSiteSettings.SiteAddress), c.accepted != 0 ? shown : std::string()) << shown;
  }
}

TEST(WebPages, SettingsComeFromTheEnvironment) {
  struct Case {
    const char* site;  // null: the variable is unset
    const char* user;
    const char* number;
    const char* expectedSite;
    const char* expectedUser;
    u32 expectedNumber;
  };
  const std::string longUser(60, 'u');
  const std::string cutUser(51, 'u');
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "", "", 0},
      {"https://scores.example.test/", "tester", "4242", "https://scores.example.test/", "tester", 4242},
      {"https://scores.example.test", "Jo\x01hn", "12a", "", "Jo", 0},
      {"http://a.test/", longUser.c_str(), "4294967295", "http://a.test/", cutUser.c_str(), 4294967295u},
      {"http://a.test/", "", "4294967296", "http://a.test/", "", 0},
      {"http://a.test/", "x", "-1", "http://a.test/", "x", 0},
  };
  for (const Case& c : cases) {
    auto set = [](const char* name, const char* value) {
      if (value != nullptr) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    };
    set("OV2_SITE_URL", c.site);
    set("OV2_SUBMIT_USER", c.user);
    set("OV2_SUBMIT_NUMBER", c.number);
    LoadWebSettings();
    const std::string shown = c.site != nullptr ? c.site : "(unset)";
    EXPECT_STREQ(WebSiteSettings.SiteAddress, c.expectedSite) << shown;
    EXPECT_STREQ(WebSiteSettings.SubmitUserName, c.expectedUser) << shown;
    EXPECT_EQ(WebSiteSettings.SubmitUserNumber, c.expectedNumber) << shown;
  }
  ::unsetenv("OV2_SITE_URL");
  ::unsetenv("OV2_SUBMIT_USER");
  ::unsetenv("OV2_SUBMIT_NUMBER");
}

TEST(WebPages, OpenUrlGoesThroughTheOpener) {
  {
    RecordingWebHooks hooks;
    EXPECT_EQ(OpenUrl("https://example.test/x"), 1u);
    EXPECT_EQ(WebEvents, std::vector<std::string>{"open https://example.test/x"});
  }
  // Until the program sets an opener, nothing is opened and failure is reported.
  EXPECT_EQ(OpenUrl("https://example.test/x"), 0u);
}
