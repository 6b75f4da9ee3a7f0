// Shared set-up of the web-call tests: libcurl started once, proxies and endpoint overrides cleared.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "http_test_server.h"
#include "net/http_client.h"

namespace korvane::net::testing {

using korvane::testing::HttpAnswer;
using korvane::testing::HttpTestServer;

// Every variable that could send a loopback request elsewhere or point it at another server.
inline void clearNetworkEnvironment() {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                           "no_proxy", "NO_PROXY", "KORVANE_UPDATE_URL", "KORVANE_IPLOCATION_URL", "KORVANE_CA_FILE"}) {
    ::unsetenv(name);
  }
}

class NetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    clearNetworkEnvironment();
    ASSERT_TRUE(initHttp());
  }
  void TearDown() override { clearNetworkEnvironment(); }
};

inline HttpAnswer answer(int status, std::string body = {}) {
  HttpAnswer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

inline HttpAnswer silentAnswer() {
  HttpAnswer a;
  a.silent = true;
  return a;
}

} // namespace korvane::net::testing
