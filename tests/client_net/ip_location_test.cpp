// The IP location: the country on the page, which addresses may be asked for, and the look-up
// against the loopback server.
#include <gtest/gtest.h>

#include <chrono>

#include "net/ip_location.h"
#include "net_test_support.h"

namespace korvane::net {
namespace {

using namespace std::chrono_literals;

TEST(CountryFromPage, Table) {
  struct Case {
    const char* name;
    std::string page;
    std::string country;
  };
  // The country is the text between one skipped character after the first case-sensitive "Country
  // Name:" and the next "<br>". A zero byte ends the page, and invalid UTF-8 becomes U+FFFD. A
  // missing label, a missing "<br>" or an empty country gives "".
  const Case cases[] = {
      {"label, blank, country, <br>", "<p>Country Name: Germany<br>City: Berlin<br>", "Germany"},
      {"no label", "<p>Country: Germany<br>", ""},
      {"no <br> after the label", "<br>Country Name: Germany", ""},
      {"<br> right after the label", "Country Name:<br>Germany<br>", ""},
      {"empty country", "Country Name: <br>", ""},
      {"any one character after the label", "Country Name:\tFrance<br>", "France"},
      {"multi-byte separator is one character", "Country Name:\xC2\xA0" "Espa\xC3\xB1" "a<br>", "Espa\xC3\xB1" "a"},
      {"multi-byte country name", "Country Name: \xC3\x96sterreich<br>", "\xC3\x96sterreich"},
      {"invalid UTF-8 reads as U+FFFD", "Country Name: Ab\xFF" "c<br>", "Ab\xEF\xBF\xBD" "c"},
      {"zero byte before the label", std::string("junk\0Country Name: Germany<br>", 31), ""},
      {"zero byte after the country", std::string("Country Name: Peru<br>\0Country Name: Chile<br>", 46), "Peru"},
      {"the first label counts", "Country Name: Peru<br>Country Name: Chile<br>", "Peru"},
      {"label at the very end", "Country Name:", ""},
      {"label in another case", "country name: Germany<br>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(countryFromPage(c.page), c.country);
  }
}

// Records each box shown as "title | text".
class RecordingBox final : public LocationBox {
 public:
  void showInformation(std::string_view text, std::string_view title) override {
    shown.push_back(std::string(title) + " | " + std::string(text));
  }
  std::vector<std::string> shown;
};

class IpLocationTest : public testing::NetTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    // Answers the look-up path with a page naming one country.
    server.setAnswer("/iplocation/", testing::answer(200, "<html>IP: x<br>Country Name: Germany<br></html>"));
    ::setenv("KORVANE_IPLOCATION_URL", (server.baseUrl() + "/iplocation/?ip=").c_str(), 1);
  }
  testing::HttpTestServer server;
};

TEST_F(IpLocationTest, OnlyAddressLiteralsAndTheEmptyTextAreSent) {
  using namespace std::string_literals;
  struct Case {
    std::string ip;
    bool sent;
  };
  // Only plain IPv4 or IPv6 literals and the empty text pass. Spaces, query or path characters,
  // host names, zone ids, line breaks and embedded zero bytes are refused. A refused address sends
  // no request.
  const Case cases[] = {
      {"1.2.3.4", true},     {"::1", true},          {"2001:db8::1", true},  {"", true},
      {"1.2.3", false},      {"1.2.3.4 ", false},    {"1.2.3.4&x=1", false}, {"1.2.3.4/24", false},
      {"localhost", false},  {"1.2.3.4#x", false},   {"fe80::1%eth0", false}, {"1.2.3.4\r\nX: y", false},
      // The address parser stops at a zero byte; the text after it must not ride along.
      {"1.2.3.4\0/../x"s, false}, {"::1\0"s, false}, {"\0"s, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Zero bytes are shown escaped so the trace stays readable.
    for (const char ch : c.ip) shown += ch == '\0' ? std::string("\\0") : std::string(1, ch);
    SCOPED_TRACE("ip \"" + shown + "\"");
    EXPECT_EQ(ipLookupAllowed(c.ip), c.sent);
    const std::size_t before = server.requests().size();
    const std::string country = lookupIpCountry(c.ip);
    const auto requests = server.requests();
    if (c.sent) {
      EXPECT_EQ(country, "Germany");
      ASSERT_EQ(requests.size(), before + 1);
      // The address is appended to the configured URL as is.
      EXPECT_EQ(requests.back().target, std::string("/iplocation/?ip=") + c.ip);
    } else {
      EXPECT_EQ(country, "");
      EXPECT_EQ(requests.size(), before);
    }
  }
}

TEST_F(IpLocationTest, ShowsTheCountryWithTheTitleAfterOneNoCacheGet) {
  RecordingBox box;
  showLocation("1.2.3.4", "Peter", box);
  EXPECT_EQ(box.shown, (std::vector<std::string>{"Peter | Location: Germany"}));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/iplocation/?ip=1.2.3.4");
  // A fixed browser-style User-Agent is sent along with both no-cache headers.
  EXPECT_EQ(requests[0].header("User-Agent"),
            "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:23.0) Gecko/20130406 Firefox/23.0");
  EXPECT_EQ(requests[0].header("Pragma"), "no-cache");
  EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
}

TEST_F(IpLocationTest, FailuresShowCouldNotRetrieveLocation) {
  // Four server-side failures: no country on the page, an error status, no answer at all, and a
  // body over kIpLocationMaxBytes. The fifth address is refused before any request.
  server.setAnswer("/iplocation/?ip=10.0.0.1", testing::answer(200, "<html>no country here</html>"));
  server.setAnswer("/iplocation/?ip=10.0.0.2", testing::answer(500, "Country Name: Germany<br>"));
  server.setAnswer("/iplocation/?ip=10.0.0.3", testing::silentAnswer());
  server.setAnswer("/iplocation/?ip=10.0.0.4",
                   testing::answer(200, "Country Name: Germany<br>" + std::string(kIpLocationMaxBytes, ' ')));
  IpLocationConfig config = IpLocationConfig::fromEnvironment();
  // Shortened so the silent case times out quickly.
  config.totalTimeout = 300ms;
  for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "not an ip"}) {
    SCOPED_TRACE(ip);
    RecordingBox box;
    showLocation(ip, "Peter", box, config);
    // Every failure shows the same text under a fixed title instead of the caller's.
    EXPECT_EQ(box.shown, (std::vector<std::string>{"Korvane | Could not retrieve location."}));
  }
}

TEST_F(IpLocationTest, RedirectsAreFollowedUpToFive) {
  server.setRedirect("/iplocation/?ip=10.0.0.5", "/iplocation/?ip=1.2.3.4");
  server.setRedirect("/loop", "/loop");
  // One redirect to another look-up path is followed to its country.
  EXPECT_EQ(lookupIpCountry("10.0.0.5"), "Germany");
  ::setenv("KORVANE_IPLOCATION_URL", (server.baseUrl() + "/loop?ip=").c_str(), 1);
  server.setRedirect("/loop?ip=1.2.3.4", "/loop?ip=1.2.3.4");
  const std::size_t before = server.requests().size();
  EXPECT_EQ(lookupIpCountry("1.2.3.4"), "");
  // The first request plus five redirects, after which the look-up gives up with no country.
  EXPECT_EQ(server.requests().size() - before, 6u);
}

} // namespace
} // namespace korvane::net
