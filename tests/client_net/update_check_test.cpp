// The update check: the decision table over update descriptions, and the checker thread against
// the loopback HTTPS server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "net/update_check.h"
#include "net_test_support.h"

namespace korvane::net {
namespace {

using namespace std::chrono_literals;

// Expects blanks to be trimmed only at the two ends, and tabs to be deleted wherever they are;
// "\t1.2\t.2\t" loses all three tabs, so it becomes "1.2.2".
TEST(CleanUpdateLine, BlanksAtTheEndsThenEveryTab) {
  EXPECT_EQ(cleanUpdateLine("  1.2.2  "), "1.2.2");
  EXPECT_EQ(cleanUpdateLine("\t1.2\t.2\t"), "1.2.2");
  EXPECT_EQ(cleanUpdateLine(" \t 1.2.2"), " 1.2.2"); // the tab shields the inner blank from the trim
  EXPECT_EQ(cleanUpdateLine("a b"), "a b");
}

// ASCII text as UTF-16LE bytes.
std::string utf16le(std::string_view ascii) {
  // Each input byte is followed by a zero byte, which is a correct UTF-16LE unit only for ASCII
  // input: "ab" becomes 'a', 0, 'b', 0.
  std::string out;
  for (const char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// The expectations imply a running version of 1.2.2. True means 1.2.2 is listed in a releases
// block and is not the last entry. Any release block makes the whole answer false if it names an
// unlisted or empty version, comes before its version is listed, or is still open at end of file.
TEST(UpdateAvailable, DecisionTable) {
  struct Case {
    const char* name;
    std::string bytes;
    bool expected;
  };
  // The UTF-8 mark is expected to be skipped. The UTF-16 and UTF-32 marks make the answer false
  // even when readable 8-bit lines follow them.
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"running version is the last", "releases{\r\n1.2.0\r\n1.2.1\r\n1.2.2\r\n}\r\n", false},
      {"a newer release follows", "releases{\r\n1.2.2\r\n1.2.3\r\n}\r\n", true},
      {"running version unlisted", "releases{\r\n1.2.0\r\n1.2.3\r\n}\r\n", false},
      {"running version listed again last", "releases{\r\n1.2.2\r\n1.2.3\r\n1.2.2\r\n}\r\n", false},
      {"UTF-16 with byte-order mark", "\xFF\xFE" + utf16le("releases{\r\n1.2.2\r\n1.2.3\r\n}\r\n"), false},
      // Byte-order marks of other encodings in front of 8-bit lines that would otherwise be read.
      {"UTF-16LE mark", "\xFF\xFE\r\nreleases{\r\n1.2.2\r\n1.2.3\r\n}\r\n", false},
      {"UTF-16BE mark", "\xFE\xFF\r\nreleases{\r\n1.2.2\r\n1.2.3\r\n}\r\n", false},
      {"UTF-32BE mark", std::string("\0\0\xFE\xFF", 4) + "\r\nreleases{\r\n1.2.2\r\n1.2.3\r\n}\r\n", false},
      {"no mark", "\r\nreleases{\r\n1.2.2\r\n1.2.3\r\n}\r\n", true},
      {"UTF-8 with byte-order mark", bom + "releases{\n1.2.2\n1.2.3\n}\n", true},
      {"Releases, a tab and a brace", "Releases\t{\r\n1.2.2\r\n1.2.3\r\n}\r\n", true},
      {"RELEASES, blanks and a brace", "  RELEASES  {  \r\n  1.2.2\r\n1.2.3  \r\n}\r\n", true},
      {"something after the brace", "releases{x\r\n1.2.2\r\n1.2.3\r\n}\r\n", false},
      {"LF only", "releases{\n1.2.2\n1.2.3\n}\n", true},
      {"CR only", "releases{\r1.2.2\r1.2.3\r}\r", true},
      {"blank lines skipped", "\r\nreleases{\r\n\r\n1.2.2\r\n   \r\n1.2.3\r\n\r\n}\r\n", true},
      {"tabs inside a version", "releases{\r\n1.\t2.2\r\n1.2.3\r\n}\r\n", true},
      {"blank inside a version is kept", "releases{\r\n1. 2.2\r\n1.2.3\r\n}\r\n", false},
      {"ANSI byte in a later version", "releases{\r\n1.2.2\r\n1.2.3\xE9\r\n}\r\n", true},
      {"ANSI byte in the running version's place", "releases{\r\n1.2.2\xE9\r\n1.2.3\r\n}\r\n", false},
      {"end of file inside the releases block", "releases{\r\n1.2.2\r\n1.2.3", true},
      {"empty releases block", "releases{\r\n}\r\n", false},
      {"no releases block", "release:1.2.2{\r\n}\r\n", false},
      {"empty file", "", false},
      {"release block of a listed version",
       "releases{\r\n1.2.2\r\n1.2.3\r\n}\r\nrelease:1.2.3{\r\nDownloadFile: a.exe, b.exe\r\n}\r\n", true},
      {"release block of an unlisted version",
       "releases{\r\n1.2.2\r\n1.2.3\r\n}\r\nrelease:1.2.4{\r\nDownloadFile: a.exe, b.exe\r\n}\r\n", false},
      {"release block before its release is listed",
       "release:1.2.3{\r\n}\r\nreleases{\r\n1.2.2\r\n1.2.3\r\n}\r\n", false},
      {"release block with an empty version", "releases{\r\n1.2.2\r\n1.2.3\r\n}\r\nrelease: \t{\r\n}\r\n", false},
      {"release block with blanks around its version",
       "releases{\r\n1.2.2\r\n1.2.3\r\n}\r\nRELEASE: 1.2.3 {\r\n}\r\n", true},
      {"end of file inside a release block", "releases{\r\n1.2.2\r\n1.2.3\r\n}\r\nrelease:1.2.3{\r\nCopyFile: a, b\r\n", false},
      {"known and unknown command lines",
       "releases{\r\n1.2.2\r\n1.2.3\r\n}\r\nrelease:1.2.3{\r\nshellexecute: a, b, c, d\r\nDeleteFiles: x\r\n"
       "FormatDisk: c\r\nno colon here\r\n\r\n}\r\n",
       true},
      {"a brace argument does not end the block early",
       "releases{\r\n1.2.2\r\n1.2.3\r\n}\r\nrelease:1.2.3{\r\nDeleteFile: }\r\n", false},
      {"lines outside blocks skipped", "# comment\r\n}\r\nreleases{\r\n1.2.2\r\n1.2.3\r\n}\r\nrelease:\r\n", true},
      {"two releases blocks make one list", "releases{\r\n1.2.2\r\n}\r\nreleases{\r\n1.2.3\r\n}\r\n", true},
  };
  // SCOPED_TRACE puts the case name into any failure message, so one loop can check the whole
  // table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(updateAvailable(c.bytes), c.expected);
  }
}

TEST(UpdateCheckConfig, EnvironmentOverridesTheCompiledDefaults) {
  // Starts from a cleared environment so the compiled default URL and the empty CA file are what
  // get checked.
  testing::clearNetworkEnvironment();
  UpdateCheckConfig config = UpdateCheckConfig::fromEnvironment();
  EXPECT_EQ(config.url, "https://update.korvane.org/update/x86/updatescript.ini");
  EXPECT_EQ(config.caFile, "");
  ::setenv("KORVANE_UPDATE_URL", "https://127.0.0.1:1/u.ini", 1);
  ::setenv("KORVANE_CA_FILE", "/tmp/ca.pem", 1);
  // Each variable replaces its own field: the URL comes from KORVANE_UPDATE_URL and the CA file
  // from KORVANE_CA_FILE.
  config = UpdateCheckConfig::fromEnvironment();
  EXPECT_EQ(config.url, "https://127.0.0.1:1/u.ini");
  EXPECT_EQ(config.caFile, "/tmp/ca.pem");
  // Clears again so the overrides set here cannot reach later tests in this process.
  testing::clearNetworkEnvironment();
}

// Each test gets a started loopback server that answers the update path with kNewer. The
// environment points the default config at that server and its CA file, and NetTest::TearDown
// clears those variables after every test.
class UpdateCheckerTest : public testing::NetTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    // The default answer describes a newer release, so a run that succeeds must call the callback
    // exactly once.
    server.setAnswer("/update/x86/updatescript.ini", testing::answer(200, kNewer));
    ::setenv("KORVANE_UPDATE_URL", (server.baseUrl() + "/update/x86/updatescript.ini").c_str(), 1);
    ::setenv("KORVANE_CA_FILE", server.caFile().c_str(), 1);
  }

  // Runs one check to its end; the number of callback calls.
  int runCheck(UpdateCheckConfig config = UpdateCheckConfig::fromEnvironment()) {
    // The callback runs on the checker's thread, so the counter is atomic. join() waits for that
    // thread, so the count returned is final.
    std::atomic<int> calls{0};
    UpdateChecker checker([&] { ++calls; }, std::move(config));
    checker.join();
    return calls;
  }

  // A tab before the brace and 1.2.3 after 1.2.2: the decision table expects true for this shape.
  static constexpr const char* kNewer = "releases\t{\r\n1.2.2\r\n1.2.3\r\n}\r\n";
  testing::HttpTestServer server{true};
};

TEST_F(UpdateCheckerTest, NewerReleaseOverHttpsCallsTheCallbackOnce) {
  EXPECT_EQ(runCheck(), 1);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/update/x86/updatescript.ini");
}

TEST_F(UpdateCheckerTest, EveryFailureEndsWithoutTheCallback) {
  testing::HttpTestServer plain;
  ASSERT_TRUE(plain.start());
  plain.setAnswer("/update/x86/updatescript.ini", testing::answer(200, kNewer));
  // A 404 carrying a body that would otherwise report an update checks that the status alone
  // decides.
  server.setAnswer("/missing", testing::answer(404, kNewer));
  // The body is longer than kUpdateMaxBytes by the length of kNewer. The trailing line of blanks
  // is skipped as a line outside any block, so only the size can reject it.
  server.setAnswer("/oversize", testing::answer(200, std::string(kNewer) + std::string(kUpdateMaxBytes, ' ')));
  // Sends a redirect from the CA-checked server to the plain one; the last check confirms the
  // plain server recorded no request.
  server.setRedirect("/to-http", plain.baseUrl() + "/update/x86/updatescript.ini");
  // A relative redirect stays on the same server and is the one case expected to end with a
  // callback.
  server.setRedirect("/moved", "/update/x86/updatescript.ini");
  server.setAnswer("/current", testing::answer(200, "releases{\r\n1.2.2\r\n}\r\n"));

  struct Case {
    const char* name;
    std::string url;
    bool withCa;
    int calls;
  };
  const Case cases[] = {
      {"redirect within https is followed", server.baseUrl() + "/moved", true, 1},
      {"no test authority", server.baseUrl() + "/update/x86/updatescript.ini", false, 0},
      {"404", server.baseUrl() + "/missing", true, 0},
      {"body over 1 MiB", server.baseUrl() + "/oversize", true, 0},
      {"redirect to http", server.baseUrl() + "/to-http", true, 0},
      {"plain http", plain.baseUrl() + "/update/x86/updatescript.ini", true, 0},
      {"no newer release", server.baseUrl() + "/current", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh config, not one read from the environment: without the test CA file the server's
    // certificate is not accepted, and no call follows.
    UpdateCheckConfig config;
    config.url = c.url;
    if (c.withCa) config.caFile = server.caFile();
    EXPECT_EQ(runCheck(config), c.calls);
  }
  EXPECT_TRUE(plain.requests().empty());
}

TEST_F(UpdateCheckerTest, SilentServerEndsAtTheTimeOut) {
  server.setAnswer("/update/x86/updatescript.ini", testing::silentAnswer());
  UpdateCheckConfig config = UpdateCheckConfig::fromEnvironment();
  // Shortens the total time-out so that the silent answer ends the check quickly. Exactly one
  // request shows there was no retry.
  config.totalTimeout = 300ms;
  EXPECT_EQ(runCheck(config), 0);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(UpdateCheckerTest, StopEndsAWaitingCheckAtOnce) {
  server.setAnswer("/update/x86/updatescript.ini", testing::silentAnswer());
  std::atomic<int> calls{0};
  const auto started = std::chrono::steady_clock::now();
  {
    UpdateChecker checker([&] { ++calls; });
    // Waiting until the request has arrived makes sure destruction interrupts a check that is
    // really in flight.
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    // Destruction stops and joins; the 30 s time-out is never reached.
  }
  // Finishing well under 10 s shows that the destructor did not wait for the check's own time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace korvane::net
