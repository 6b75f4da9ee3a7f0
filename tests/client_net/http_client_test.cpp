// The shared HTTP client against the loopback test server: what it sends, and each way a request fails.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "net_test_support.h"

namespace korvane::net {
namespace {

using namespace std::chrono_literals;
using testing::NetTest;
using testing::answer;

class HttpClientTest : public NetTest {};

TEST_F(HttpClientTest, GetSendsHeadersAndUserAgentAndReturnsBody) {
  testing::HttpTestServer server;
  ASSERT_TRUE(server.start());
  server.setAnswer("/page", answer(200, "hello"));

  HttpRequest request;
  // The query string reaches the server unchanged as part of the request target.
  request.url = server.baseUrl() + "/page?x=1";
  request.allowedSchemes = "http";
  request.userAgent = "Agent/1.0";
  // Extra header lines are sent as given, next to the User-Agent.
  request.headers = {"Pragma: no-cache", "X-Extra: yes"};
  const HttpResponse response = httpFetch(request);

  EXPECT_EQ(response.result, HttpResult::Ok) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "hello");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/page?x=1");
  EXPECT_EQ(requests[0].header("User-Agent"), "Agent/1.0");
  EXPECT_EQ(requests[0].header("Pragma"), "no-cache");
  EXPECT_EQ(requests[0].header("X-Extra"), "yes");
}

TEST_F(HttpClientTest, HeadFollowsRedirectsWithinTheAllowedSchemes) {
  testing::HttpTestServer server;
  ASSERT_TRUE(server.start());
  // One relative and one absolute redirect, both within http, so all three requests are made.
  server.setRedirect("/a", "/b");
  server.setRedirect("/b", server.baseUrl() + "/c");
  server.setAnswer("/c", answer(200, "body not sent for HEAD"));

  HttpRequest request;
  request.url = server.baseUrl() + "/a";
  request.method = HttpMethod::Head;
  request.allowedSchemes = "http,https";
  request.maxRedirects = 5;
  request.maxBodyBytes = 4; // the announced length of a body that HEAD never reads does not count
  const HttpResponse response = httpFetch(request);

  EXPECT_EQ(response.result, HttpResult::Ok) << response.error;
  EXPECT_EQ(response.body, "");
  // Each hop is sent as HEAD again, and the final body stays empty.
  EXPECT_EQ(server.targets(), (std::vector<std::string>{"HEAD /a", "HEAD /b", "HEAD /c"}));
}

// Each failure ends in its own result, and no body is handed out.
TEST_F(HttpClientTest, FailuresTable) {
  testing::HttpTestServer server;
  ASSERT_TRUE(server.start());
  server.setAnswer("/missing", answer(404, "gone"));
  server.setAnswer("/error", answer(500, "oops"));
  server.setAnswer("/big", answer(200, std::string(101, 'x')));
  // 100 bytes fit the 100-byte limit and 101 do not, so the limit is inclusive.
  server.setAnswer("/fits", answer(200, std::string(100, 'x')));
  server.setRedirect("/moved", "/fits");
  server.setRedirect("/to-file", "file:///etc/hostname");
  server.setRedirect("/loop", "/loop");
  // The silent answer never replies, so only the time-out can end the request.
  server.setAnswer("/silent", testing::silentAnswer());

  struct Case {
    const char* target;
    long maxRedirects;
    HttpResult expected;
    std::size_t requestsMade;
  };
  // "/to-file" is refused after one request because its target scheme is outside the list. "/loop"
  // allows 5 redirects and makes 6 requests: the first one plus five followed before giving up.
  const Case cases[] = {
      {"/fits", 0, HttpResult::Ok, 1},
      {"/missing", 0, HttpResult::HttpError, 1},
      {"/error", 0, HttpResult::HttpError, 1},
      {"/big", 0, HttpResult::TooLarge, 1},
      {"/moved", 0, HttpResult::HttpError, 1}, // a redirect not followed is no success
      {"/moved", 1, HttpResult::Ok, 2},
      {"/to-file", 5, HttpResult::SchemeRefused, 1},
      {"/loop", 5, HttpResult::TooManyRedirects, 6},
      {"/silent", 0, HttpResult::TimedOut, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " redirects " + std::to_string(c.maxRedirects));
    // The server keeps one request log across the table, so each case counts only its own
    // requests.
    const std::size_t before = server.requests().size();
    HttpRequest request;
    request.url = server.baseUrl() + c.target;
    request.allowedSchemes = "http,https";
    request.maxRedirects = c.maxRedirects;
    request.maxBodyBytes = 100;
    // A short total time-out keeps the silent case quick.
    request.totalTimeout = 300ms;
    const HttpResponse response = httpFetch(request);
    EXPECT_EQ(response.result, c.expected) << httpResultName(response.result) << ": " << response.error;
    // Every failure must carry an error text and no body.
    if (c.expected != HttpResult::Ok) {
      EXPECT_EQ(response.body, "");
      EXPECT_FALSE(response.error.empty());
    }
    EXPECT_EQ(server.requests().size() - before, c.requestsMade);
  }
}

TEST_F(HttpClientTest, SchemeOutsideTheListIsRefusedBeforeAnyConnection) {
  testing::HttpTestServer server;
  ASSERT_TRUE(server.start());
  server.setAnswer("/page", answer(200, "x"));
  HttpRequest request;
  request.url = server.baseUrl() + "/page"; // http, but only https allowed
  request.allowedSchemes = "https";
  EXPECT_EQ(httpFetch(request).result, HttpResult::SchemeRefused);
  request.url = "file:///etc/hostname";
  request.allowedSchemes = "http,https";
  EXPECT_EQ(httpFetch(request).result, HttpResult::SchemeRefused);
  // Neither refusal reached the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, TlsNeedsTheAuthorityAndTheRightHost) {
  // true starts a TLS server whose certificate comes from its own test authority.
  testing::HttpTestServer server(true);
  ASSERT_TRUE(server.start());
  server.setAnswer("/secure", answer(200, "secret"));

  HttpRequest request;
  request.url = server.baseUrl() + "/secure";
  // The test authority's file lets the client verify the server certificate.
  request.caFile = server.caFile();
  HttpResponse response = httpFetch(request);
  EXPECT_EQ(response.result, HttpResult::Ok) << response.error;
  EXPECT_EQ(response.body, "secret");

  // The system's authorities do not know the test authority.
  request.caFile.clear();
  EXPECT_EQ(httpFetch(request).result, HttpResult::TlsError);

  // The certificate is made for 127.0.0.1 only.
  request.caFile = server.caFile();
  request.url = "https://localhost:" + std::to_string(server.port()) + "/secure";
  response = httpFetch(request);
  EXPECT_EQ(response.result, HttpResult::TlsError) << response.error;
  // Only the first request reached the server; both failing ones ended in the TLS handshake.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpClientTest, StopEndsAWaitingTransferAtOnce) {
  testing::HttpTestServer server;
  ASSERT_TRUE(server.start());
  server.setAnswer("/silent", testing::silentAnswer());

  std::stop_source stop;
  HttpRequest request;
  request.url = server.baseUrl() + "/silent";
  request.allowedSchemes = "http";
  request.stop = stop.get_token();
  // The fetch runs on another thread so this one can stop it while it waits.
  auto pending = std::async(std::launch::async, [&] { return httpFetch(request); });
  // Stopping only after the server holds the request means the transfer is already waiting for an
  // answer.
  ASSERT_TRUE(server.waitForRequests(1, 10s));
  stop.request_stop();
  // The 30 s time-out of the request is far away; only the stop can end it this soon.
  ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(pending.get().result, HttpResult::Stopped);

  // A token stopped before the call sends nothing.
  EXPECT_EQ(httpFetch(request).result, HttpResult::Stopped);
  EXPECT_EQ(server.requests().size(), 1u);
}

} // namespace
} // namespace korvane::net
