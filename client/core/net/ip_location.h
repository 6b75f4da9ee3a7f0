// The IP location: the country of an IP address from the IP-location web page.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::net {

inline constexpr char kIpLocationUrl[] = "http://ip.korvane.org/iplocation/?ip=";
inline constexpr char kIpLocationUrlVariable[] = "KORVANE_IPLOCATION_URL";
inline constexpr char kIpLocationUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:23.0) Gecko/20130406 Firefox/23.0";

// The page is small; a larger answer is not the page.
inline constexpr std::size_t kIpLocationMaxBytes = 256 * 1024;
inline constexpr long kIpLocationMaxRedirects = 5;
inline constexpr std::chrono::milliseconds kIpLocationConnectTimeout{5000};
inline constexpr std::chrono::milliseconds kIpLocationTotalTimeout{10000};

inline constexpr char kLocationFailedText[] = "Could not retrieve location.";
inline constexpr char kLocationFailedTitle[] = "Korvane";

struct IpLocationConfig {
  std::string url = kIpLocationUrl; // the address is appended
  std::string caFile;               // for an https override; empty: the system's authorities
  std::chrono::milliseconds connectTimeout = kIpLocationConnectTimeout;
  std::chrono::milliseconds totalTimeout = kIpLocationTotalTimeout;

  // The compiled defaults with KORVANE_IPLOCATION_URL and KORVANE_CA_FILE applied.
  static IpLocationConfig fromEnvironment();
};

// The empty text or an IPv4 / IPv6 literal (no zero byte anywhere): what may be put into the
// request's query.
bool ipLookupAllowed(std::string_view ip);

// The country on a location page: the text after "Country Name:" and one more character, up to
// the next "<br>". Read up to the first zero byte as UTF-8 (invalid bytes become U+FFFD); empty
// when the label or the "<br>" is missing.
std::string countryFromPage(std::string_view page);

// Fetches the page for the address and returns its country, or "" when the address is not
// allowed, the page cannot be fetched or holds no country. Blocks the calling thread.
std::string lookupIpCountry(std::string_view ip, const IpLocationConfig& config = IpLocationConfig::fromEnvironment());

// The information box that shows the result (the GUI shows a message box with the information icon).
class LocationBox {
 public:
  virtual ~LocationBox() = default;
  virtual void showInformation(std::string_view text, std::string_view title) = 0;
};

// Looks the address up synchronously on the calling (GUI) thread, then shows "Location: " +
// country titled `title`, or "Could not retrieve location." titled "Korvane".
void showLocation(std::string_view ip, std::string_view title, LocationBox& box,
                  const IpLocationConfig& config = IpLocationConfig::fromEnvironment());

} // namespace korvane::net
