// One blocking HTTP(S) request into memory over libcurl, shared by the update check, the IP
// location and the trigger URL calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane::net {

enum class HttpMethod { Get, Head };

// Environment variable naming a PEM file of authorities that the update check and the IP
// location trust instead of the system's (tests use a test authority).
inline constexpr char kCaFileVariable[] = "KORVANE_CA_FILE";

// Body cap of a request unless it names its own: the largest answer any caller expects.
inline constexpr std::size_t kDefaultMaxBodyBytes = 1024 * 1024;

struct HttpRequest {
  std::string url;
  HttpMethod method = HttpMethod::Get;
  // Extra request headers, each "Name: value".
  std::vector<std::string> headers;
  // Empty sends no User-Agent header.
  std::string userAgent;
  // libcurl's comma-separated scheme list; applies to the first URL and to every redirect.
  std::string allowedSchemes = "https";
  // 0 follows no redirect (a 3xx answer is then a failure).
  long maxRedirects = 0;
  std::chrono::milliseconds connectTimeout{10000};
  // The whole transfer, redirects included.
  std::chrono::milliseconds totalTimeout{30000};
  // A longer body (announced or received) fails the request with TooLarge.
  std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
  // PEM file of the certificate authorities to trust instead of the system's; empty keeps the
  // system's. Peer and host name are always verified.
  std::string caFile;
  // A stop request ends the transfer at once with Stopped.
  std::stop_token stop;
};

enum class HttpResult {
  Ok = 0,
  SchemeRefused,     // the URL or a redirect names a scheme outside allowedSchemes
  TooManyRedirects,  // more than maxRedirects
  TimedOut,          // connect or total time-out
  TooLarge,          // body over maxBodyBytes
  HttpError,         // a status outside 200-299
  TlsError,          // certificate, host name or handshake
  Stopped,           // the stop token was triggered
  Failed,            // anything else: bad URL, name resolution, refused connection, ...
};

struct HttpResponse {
  HttpResult result = HttpResult::Failed;
  long status = 0;     // the last HTTP status received, 0 when none
  std::string body;    // empty for HEAD and for failures
  std::string error;   // libcurl's text for a failure, for logs
};

// Loads and starts libcurl once per process, at the first call from any thread (libcurl's start
// is thread-safe since 7.84, and this runs it once); httpFetch calls it, so that a run without web
// requests never loads libcurl and the libraries it needs. Later calls do nothing. False when
// libcurl cannot be loaded or started.
bool initHttp();

// Proxies come from the environment (http_proxy, https_proxy, no_proxy), as libcurl reads them.
// Blocks the calling thread; safe to call from several threads at once.
HttpResponse httpFetch(const HttpRequest& request);

// A short English name of the result, for logs and test messages.
const char* httpResultName(HttpResult result);

} // namespace korvane::net
