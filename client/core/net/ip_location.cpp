// The IP-location request and the country on its page.
#include "net/ip_location.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>

#include "net/http_client.h"
#include "platform/text_encoding.h"

namespace korvane::net {
namespace {

// The country follows this label on the page and ends at kCountryEnd.
constexpr std::string_view kCountryLabel = "Country Name:";
constexpr std::string_view kCountryEnd = "<br>";

// Byte length of the UTF-8 sequence that starts at text[at] (text is valid UTF-8).
std::size_t codePointBytes(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // Lead bytes below 0x80 are ASCII, 0xC0 to 0xDF start two bytes, 0xE0 to 0xEF three and the rest
  // four; 0xC3, for example, gives 2. The min keeps a sequence cut off by the end of the text
  // inside it.
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(length, text.size() - at);
}

} // namespace

IpLocationConfig IpLocationConfig::fromEnvironment() {
  IpLocationConfig config;
  // An empty variable counts as unset and keeps the compiled URL.
  if (const char* url = std::getenv(kIpLocationUrlVariable); url && *url) config.url = url;
  if (const char* caFile = std::getenv(kCaFileVariable); caFile && *caFile) config.caFile = caFile;
  return config;
}

bool ipLookupAllowed(std::string_view ip) {
  // Empty appends nothing, so the configured URL is fetched as it stands.
  if (ip.empty()) return true;
  // inet_pton takes the whole text: no blanks, ports, prefixes, zones or query characters.
  if (ip.size() > INET6_ADDRSTRLEN) return false;
  // inet_pton reads up to a zero byte; what follows one would still reach the URL.
  if (ip.find('\0') != std::string_view::npos) return false;
  // inet_pton needs a zero-terminated string, which a string_view does not give.
  const std::string text(ip);
  // Large enough for the binary address of either family.
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, text.c_str(), address) == 1 || inet_pton(AF_INET6, text.c_str(), address) == 1;
}

std::string countryFromPage(std::string_view page) {
  // Without a zero byte, find gives npos and the whole page is kept.
  page = page.substr(0, page.find('\0'));
  const std::string text = platform::utf16ToUtf8(platform::utf8ToUtf16(page));
  const std::size_t label = text.find(kCountryLabel);
  if (label == std::string::npos) return {};
  const std::size_t afterLabel = label + kCountryLabel.size();
  if (afterLabel >= text.size()) return {};
  // Skips one code point after the label, such as the blank in "Country Name: France<br>", so the
  // result is "France".
  const std::size_t start = afterLabel + codePointBytes(text, afterLabel);
  const std::size_t end = text.find(kCountryEnd, afterLabel);
  // For "Country Name:<br>" the end is found at afterLabel, before start, and the result is empty.
  if (end == std::string::npos || end < start) return {};
  return text.substr(start, end - start);
}

std::string lookupIpCountry(std::string_view ip, const IpLocationConfig& config) {
  if (!ipLookupAllowed(ip)) return {};
  HttpRequest request;
  request.url = config.url + std::string(ip);
  request.method = HttpMethod::Get;
  request.userAgent = kIpLocationUserAgent;
  request.headers = {"Pragma: no-cache", "Cache-Control: no-cache"};
  // Both schemes are allowed because the default URL is plain http; redirects are held to them
  // too.
  request.allowedSchemes = "http,https";
  request.maxRedirects = kIpLocationMaxRedirects;
  request.connectTimeout = config.connectTimeout;
  request.totalTimeout = config.totalTimeout;
  request.maxBodyBytes = kIpLocationMaxBytes;
  request.caFile = config.caFile;
  const HttpResponse response = httpFetch(request);
  if (response.result != HttpResult::Ok) return {};
  return countryFromPage(response.body);
}

void showLocation(std::string_view ip, std::string_view title, LocationBox& box, const IpLocationConfig& config) {
  const std::string country = lookupIpCountry(ip, config);
  // A country field that is empty on the page also gets the failure box.
  if (country.empty()) {
    box.showInformation(kLocationFailedText, kLocationFailedTitle);
  } else {
    box.showInformation("Location: " + country, title);
  }
}

} // namespace korvane::net
